/*
 * Passes each change on to the attached observers and releases them on destruction, when any
 * derived record is already gone.
 */
#include "core/model/AnnouncementsSubject.h"

#include "core/model/AnnouncementsObserver.h"

CAnnouncementsSubject::~CAnnouncementsSubject() {
    ReleaseObservers();
}

void CAnnouncementsSubject::Notify(int32_t kind, int64_t requestNumber) {
    ForEachObserver([&, this](CAnnouncementsObserver* observer) {
        observer->OnAnnouncementsChanged(kind, this, requestNumber);
    });
}
