#include "core/model/DisplaysSubject.h"

#include "core/model/DisplaysObserver.h"

CDisplaysSubject::CDisplaysSubject(const CDisplaysSubject&) {}

CDisplaysSubject& CDisplaysSubject::operator=(const CDisplaysSubject&) {
    return *this;
}

CDisplaysSubject::~CDisplaysSubject() {
    m_observers.ReleaseAll(this);
}

void CDisplaysSubject::Attach(CDisplaysObserver* observer) {
    m_observers.Add(observer);
}

void CDisplaysSubject::Detach(CDisplaysObserver* observer) {
    m_observers.Remove(observer);
}

void CDisplaysSubject::Notify(int32_t kind, CDisplay* display) {
    m_observers.ForEach(
        [&](CDisplaysObserver* observer) { observer->OnDisplaysChanged(kind, display); });
}

void CDisplaysSubject::NotifyRecordUpdated(CDisplay* display) {
    m_observers.ForEach(
        [&](CDisplaysObserver* observer) { observer->OnDisplayRecordUpdated(display); });
}

void CDisplaysSubject::NotifyRefresh() {
    m_observers.ForEach([](CDisplaysObserver* observer) { observer->OnDisplaysRefresh(); });
}
