#include "core/model/PassingsSubject.h"

#include "core/model/PassingsObserver.h"

CPassingsSubject::CPassingsSubject(const CPassingsSubject& other)
    : m_runId(other.m_runId), m_useUtcTime(other.m_useUtcTime) {}

CPassingsSubject& CPassingsSubject::operator=(const CPassingsSubject& other) {
    m_runId = other.m_runId;
    m_useUtcTime = other.m_useUtcTime;
    return *this;
}

CPassingsSubject::~CPassingsSubject() {
    m_observers.ReleaseAll(this);
}

void CPassingsSubject::Attach(CPassingsObserver* observer) {
    m_observers.Add(observer);
}

void CPassingsSubject::Detach(CPassingsObserver* observer) {
    m_observers.Remove(observer);
}

void CPassingsSubject::Notify(int32_t kind, CObjectVector<CBasePassing>* passings,
                              int64_t requestNumber) {
    m_observers.ForEach([&](CPassingsObserver* observer) {
        observer->OnPassingsChanged(kind, passings, requestNumber);
    });
}
