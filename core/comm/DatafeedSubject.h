#pragma once

#include "core/model/ObserverList.h"

#include <functional>

class CDatafeedObserver;

// The observers of a feed client; they attach through CDatafeedObserver::Attach.
class CDatafeedSubject {
public:
    CDatafeedSubject() = default;
    CDatafeedSubject(const CDatafeedSubject&) = delete;
    CDatafeedSubject& operator=(const CDatafeedSubject&) = delete;
    // Tells every observer that the subject is gone.
    virtual ~CDatafeedSubject();

    void Attach(CDatafeedObserver* observer) { m_observers.Add(observer); }
    void Detach(CDatafeedObserver* observer) { m_observers.Remove(observer); }

protected:
    void ForEachObserver(const std::function<void(CDatafeedObserver&)>& call);

private:
    CObserverList<CDatafeedObserver> m_observers;
};
