#include "core/model/RangesSubject.h"

#include "core/model/RangesObserver.h"

CRangesSubject::CRangesSubject(const CRangesSubject&) {}

CRangesSubject& CRangesSubject::operator=(const CRangesSubject&) {
    return *this;
}

CRangesSubject::~CRangesSubject() {
    m_observers.ReleaseAll(this);
}

void CRangesSubject::Attach(CRangesObserver* observer) {
    m_observers.Add(observer);
}

void CRangesSubject::Detach(CRangesObserver* observer) {
    m_observers.Remove(observer);
}

void CRangesSubject::Notify(int32_t kind, CBaseRange* range, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CRangesObserver* observer) { observer->OnRangesChanged(kind, range, requestNumber); });
}
