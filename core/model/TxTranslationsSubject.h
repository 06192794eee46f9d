#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBaseTxTranslation;
class CTxTranslationsObserver;

// The transponder translations of the data store. Observers derive from CTxTranslationsObserver and
// attach to it. A copy of the subject starts without observers: they watch an object, not a value.
class CTxTranslationsSubject : public CSubject<CTxTranslationsSubject, CTxTranslationsObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CTxTranslationsSubject() override;

    // Called by CTxTranslationsObserver::Attach and CTxTranslationsObserver::Detach: add the
    // observer when absent, remove it when present.

    // Each calls the matching operation of every observer, in attach order.
    void Notify(int32_t kind, CBaseTxTranslation* translation, int64_t requestNumber);
};
