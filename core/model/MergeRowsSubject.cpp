#include "core/model/MergeRowsSubject.h"

#include "core/model/MergeRowsObserver.h"

CMergeRowsSubject::CMergeRowsSubject(const CMergeRowsSubject&) {}

CMergeRowsSubject& CMergeRowsSubject::operator=(const CMergeRowsSubject&) {
    return *this;
}

CMergeRowsSubject::~CMergeRowsSubject() {
    m_observers.ReleaseAll(this);
}

void CMergeRowsSubject::Attach(CMergeRowsObserver* observer) {
    m_observers.Add(observer);
}

void CMergeRowsSubject::Detach(CMergeRowsObserver* observer) {
    m_observers.Remove(observer);
}

void CMergeRowsSubject::Notify(int32_t kind, int64_t requestNumber) {
    m_observers.ForEach([&, this](CMergeRowsObserver* observer) {
        observer->OnMergeRowsChanged(kind, this, requestNumber);
    });
}
