#pragma once

#include "core/model/ObserverList.h"

#include <cassert>
#include <cstddef>

// The subject half of a subject/observer pair: the observers of one object, attached by
// CObserver<TSubject, TObserver>::Attach. TSubject derives from it and adds its notifications,
// which call ForEachObserver; its destructor calls ReleaseObservers, so that every observer hears
// of the subject going while it is still a TSubject.
// A copy of the subject starts without observers: they watch an object, not a value.
//
// Used on one thread, the subject's.
template <typename TSubject, typename TObserver>
class CSubject {
public:
    CSubject() = default;
    CSubject(const CSubject&) {}
    CSubject& operator=(const CSubject&) { return *this; }
    virtual ~CSubject() { assert(m_observers.GetCount() == 0); }

    // Called by the observer's Attach and Detach: add the observer when absent, remove it when
    // present. A record may override them to react to its first and last observer.
    virtual void Attach(TObserver* observer) { m_observers.Add(observer); }
    virtual void Detach(TObserver* observer) { m_observers.Remove(observer); }
    size_t GetObserverCount() const { return m_observers.GetCount(); }
    bool HasObserver(const TObserver* observer) const { return m_observers.Contains(observer); }

protected:
    // Calls call(observer) for every observer, in attach order (see CObserverList::ForEach).
    template <typename Call>
    void ForEachObserver(Call&& call) {
        m_observers.ForEach(call);
    }

    // Tells every observer that the subject is gone. Called by TSubject's destructor.
    void ReleaseObservers() { m_observers.ReleaseAll(static_cast<TSubject*>(this)); }

private:
    CObserverList<TObserver> m_observers;
};
