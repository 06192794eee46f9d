#include "core/model/AnnouncementsSubject.h"

#include "core/model/AnnouncementsObserver.h"

CAnnouncementsSubject::CAnnouncementsSubject(const CAnnouncementsSubject&) {}

CAnnouncementsSubject& CAnnouncementsSubject::operator=(const CAnnouncementsSubject&) {
    return *this;
}

CAnnouncementsSubject::~CAnnouncementsSubject() {
    m_observers.ReleaseAll(this);
}

void CAnnouncementsSubject::Attach(CAnnouncementsObserver* observer) {
    m_observers.Add(observer);
}

void CAnnouncementsSubject::Detach(CAnnouncementsObserver* observer) {
    m_observers.Remove(observer);
}

void CAnnouncementsSubject::Notify(int32_t kind, int64_t requestNumber) {
    m_observers.ForEach([&, this](CAnnouncementsObserver* observer) {
        observer->OnAnnouncementsChanged(kind, this, requestNumber);
    });
}
