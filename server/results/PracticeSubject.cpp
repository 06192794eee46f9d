#include "server/results/PracticeSubject.h"

#include "server/results/PracticeObserver.h"

CPracticeSubject::~CPracticeSubject() {
    ReleaseObservers();
}

void CPracticeSubject::AddObserver(CPracticeObserver* observer) {
    if (observer != nullptr)
        observer->Attach(this);
}

void CPracticeSubject::RemoveObserver(CPracticeObserver* observer) {
    if (observer != nullptr)
        observer->Detach(this);
}

void CPracticeSubject::Notify(int32_t kind, CPracticeRow* row, int32_t extra) {
    ForEachObserver(
        [&](CPracticeObserver* observer) { observer->OnPracticeChanged(kind, this, row, extra); });
}
