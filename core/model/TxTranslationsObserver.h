#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CBaseTxTranslation;
class CTxTranslationsSubject;

// A class that shows transponder translations derives from it, implements the notifications it
// needs and attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTxTranslationsObserver {
public:
    CTxTranslationsObserver() = default;
    CTxTranslationsObserver(const CTxTranslationsObserver&) = delete;
    CTxTranslationsObserver& operator=(const CTxTranslationsObserver&) = delete;
    virtual ~CTxTranslationsObserver();

    virtual void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                         int64_t requestNumber) = 0;
    virtual void OnSubjectDestroyed(CTxTranslationsSubject* subject);

    // Records the subject and has it attach this observer; each pair is kept once. A null
    // subject is ignored.
    void Attach(CTxTranslationsSubject* subject);
    void Detach(CTxTranslationsSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CTxTranslationsSubject* subject);

private:
    CSubjectList<CTxTranslationsSubject> m_subjects;
};
