/*
 * Raises four separate kinds of results notice, each reaching its own operation of every attached
 * observer, and releases the observers on destruction.
 */
#include "core/model/ResultsSubject.h"

#include "core/model/ResultsObserver.h"

CResultsSubject::~CResultsSubject() {
    ReleaseObservers();
}

void CResultsSubject::Notify(int32_t code, int64_t requestNumber) {
    ForEachObserver([&, this](CResultsObserver* observer) {
        // The subject passes itself along, so an observer attached to several runs can tell whose
        // results changed.
        observer->OnResultsChanged(code, this, requestNumber);
    });
}

void CResultsSubject::Notify2(int32_t code, int64_t requestNumber) {
    ForEachObserver([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged2(code, this, requestNumber);
    });
}

void CResultsSubject::Notify3(int32_t code, int64_t requestNumber) {
    ForEachObserver([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged3(code, this, requestNumber);
    });
}

void CResultsSubject::Notify4(int32_t code, int64_t requestNumber) {
    ForEachObserver([&, this](CResultsObserver* observer) {
        observer->OnResultsChanged4(code, this, requestNumber);
    });
}
