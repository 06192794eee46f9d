#include "core/model/ResultsSubject.h"

#include "core/model/ResultsObserver.h"

CResultsSubject::CResultsSubject(const CResultsSubject&) {}

CResultsSubject& CResultsSubject::operator=(const CResultsSubject&) {
    return *this;
}

CResultsSubject::~CResultsSubject() {
    m_observers.ReleaseAll(this);
}

void CResultsSubject::Attach(CResultsObserver* observer) {
    m_observers.Add(observer);
}

void CResultsSubject::Detach(CResultsObserver* observer) {
    m_observers.Remove(observer);
}

void CResultsSubject::Notify(int32_t code, int64_t requestNumber) {
    m_observers.ForEach([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged(code, this, requestNumber);
    });
}

void CResultsSubject::Notify2(int32_t code, int64_t requestNumber) {
    m_observers.ForEach([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged2(code, this, requestNumber);
    });
}

void CResultsSubject::Notify3(int32_t code, int64_t requestNumber) {
    m_observers.ForEach([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged3(code, this, requestNumber);
    });
}

void CResultsSubject::Notify4(int32_t code, int64_t requestNumber) {
    m_observers.ForEach([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged4(code, this, requestNumber);
    });
}
