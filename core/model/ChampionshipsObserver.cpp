/*
 * Keeps the observer's side of the link to its subjects in one list, through which it attaches,
 * detaches and finally leaves.
 */
#include "core/model/ChampionshipsObserver.h"

#include "core/model/ChampionshipsSubject.h"

CChampionshipsObserver::~CChampionshipsObserver() {
    m_subjects.DetachAll(this);
}

void CChampionshipsObserver::OnSubjectDestroyed(CChampionshipsSubject*) {}

void CChampionshipsObserver::Attach(CChampionshipsSubject* subject) {
    m_subjects.Attach(subject, this);
}

void CChampionshipsObserver::Detach(CChampionshipsSubject* subject) {
    m_subjects.Detach(subject, this);
}

void CChampionshipsObserver::SubjectDestroyed(CChampionshipsSubject* subject) {
    // Forgotten first, so the hook runs with the subject already off the list.
    m_subjects.Forget(subject);
    OnSubjectDestroyed(subject);
}
