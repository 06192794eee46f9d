/*
 * Tells the attached observers of section changes, passing itself along so that one observing
 * several tracks can tell them apart.
 */
#include "core/model/SectionsSubject.h"

#include "core/model/SectionsObserver.h"

CSectionsSubject::~CSectionsSubject() {
    ReleaseObservers();
}

void CSectionsSubject::Notify(int32_t kind, CBaseSection* section, int64_t requestNumber) {
    ForEachObserver([&, this](CSectionsObserver* observer) {
        observer->OnSectionsChanged(kind, section, requestNumber, this);
    });
}
