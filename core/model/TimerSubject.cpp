#include "core/model/TimerSubject.h"

#include "core/model/TimerObserver.h"

CTimerSubject::CTimerSubject(const CTimerSubject&) {}

CTimerSubject& CTimerSubject::operator=(const CTimerSubject&) {
    return *this;
}

CTimerSubject::~CTimerSubject() {
    m_observers.ReleaseAll(this);
}

void CTimerSubject::Attach(CTimerObserver* observer) {
    m_observers.Add(observer);
}

void CTimerSubject::Detach(CTimerObserver* observer) {
    m_observers.Remove(observer);
}

void CTimerSubject::Notify() {
    m_observers.ForEach([this](CTimerObserver* observer) { observer->OnTimer(this); });
}
