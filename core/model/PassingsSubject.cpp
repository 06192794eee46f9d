/*
 * Hands each change, with the same list pointer, to the attached observers in turn, and releases
 * them when the subject dies.
 */
#include "core/model/PassingsSubject.h"

#include "core/model/PassingsObserver.h"

CPassingsSubject::~CPassingsSubject() {
    ReleaseObservers();
}

void CPassingsSubject::Notify(int32_t kind, CObjectVector<CBasePassing>* passings,
                              int64_t requestNumber) {
    ForEachObserver([&](CPassingsObserver* observer) {
        observer->OnPassingsChanged(kind, passings, requestNumber);
    });
}
