#include "core/model/SectionsSubject.h"

#include "core/model/SectionsObserver.h"

CSectionsSubject::CSectionsSubject(const CSectionsSubject&) {}

CSectionsSubject& CSectionsSubject::operator=(const CSectionsSubject&) {
    return *this;
}

CSectionsSubject::~CSectionsSubject() {
    m_observers.ReleaseAll(this);
}

void CSectionsSubject::Attach(CSectionsObserver* observer) {
    m_observers.Add(observer);
}

void CSectionsSubject::Detach(CSectionsObserver* observer) {
    m_observers.Remove(observer);
}

void CSectionsSubject::Notify(int32_t kind, CBaseSection* section, int64_t requestNumber) {
    m_observers.ForEach([&, this](CSectionsObserver* observer) {
        observer->OnSectionsChanged(kind, section, requestNumber, this);
    });
}
