/*
 * Holds the observers of a client's two-way messages and offers the calls that notify them.
 */
#pragma once

#include "core/model/ObserverList.h"

#include <cstdint>
#include <vector>

class C2WayMessage;
class C2WayMessagesObserver;
class CBase2WayPassing;

// The two-way messages of a client; observers attach through C2WayMessagesObserver::Attach.
class C2WayMessagesSubject {
public:
    C2WayMessagesSubject() = default;
    // Copying is barred because a copy would hold observers that never attached to it.
    C2WayMessagesSubject(const C2WayMessagesSubject&) = delete;
    C2WayMessagesSubject& operator=(const C2WayMessagesSubject&) = delete;
    // Tells every observer that the subject is gone.
    virtual ~C2WayMessagesSubject();

    // Touches only this subject's list; the observer's own list, which its destructor uses to
    // detach, is kept by C2WayMessagesObserver::Attach.
    void Attach(C2WayMessagesObserver* observer) { m_observers.Add(observer); }
    void Detach(C2WayMessagesObserver* observer) { m_observers.Remove(observer); }
    size_t GetObserverCount() const { return m_observers.GetCount(); }

    void NotifyMessages(int32_t kind, const std::vector<C2WayMessage*>& messages);
    void NotifyPassings(int32_t kind, const std::vector<CBase2WayPassing>& passings);

private:
    CObserverList<C2WayMessagesObserver> m_observers;
};
