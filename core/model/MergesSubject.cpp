#include "core/model/MergesSubject.h"

#include "core/model/MergesObserver.h"

CMergesSubject::CMergesSubject(const CMergesSubject&) {}

CMergesSubject& CMergesSubject::operator=(const CMergesSubject&) {
    return *this;
}

CMergesSubject::~CMergesSubject() {
    m_observers.ReleaseAll(this);
}

void CMergesSubject::Attach(CMergesObserver* observer) {
    m_observers.Add(observer);
}

void CMergesSubject::Detach(CMergesObserver* observer) {
    m_observers.Remove(observer);
}

void CMergesSubject::Notify(int32_t kind, CBaseMerge* merge, int64_t requestNumber) {
    m_observers.ForEach(
        [&](CMergesObserver* observer) { observer->OnMergesChanged(kind, merge, requestNumber); });
}
