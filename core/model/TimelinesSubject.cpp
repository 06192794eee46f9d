#include "core/model/TimelinesSubject.h"

#include "core/model/TimelinesObserver.h"

CTimelinesSubject::CTimelinesSubject(const CTimelinesSubject&) {}

CTimelinesSubject& CTimelinesSubject::operator=(const CTimelinesSubject&) {
    return *this;
}

CTimelinesSubject::~CTimelinesSubject() {
    m_observers.ReleaseAll(this);
}

void CTimelinesSubject::Attach(CTimelinesObserver* observer) {
    m_observers.Add(observer);
}

void CTimelinesSubject::Detach(CTimelinesObserver* observer) {
    m_observers.Remove(observer);
}

void CTimelinesSubject::Notify(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber) {
    m_observers.ForEach([&, this](CTimelinesObserver* observer) {
        observer->OnTimelinesChanged(kind, timeline, requestNumber, this);
    });
}
