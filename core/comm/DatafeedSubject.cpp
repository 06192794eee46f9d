/*
 * Passes a call to each observer of a feed client and releases them on destruction.
 */
#include "core/comm/DatafeedSubject.h"

#include "core/comm/DatafeedObserver.h"

CDatafeedSubject::~CDatafeedSubject() {
    m_observers.ReleaseAll(this);
}

void CDatafeedSubject::ForEachObserver(const std::function<void(CDatafeedObserver&)>& call) {
    m_observers.ForEach([&call](CDatafeedObserver* observer) { call(*observer); });
}
