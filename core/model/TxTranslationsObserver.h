#pragma once

#include "core/model/Observer.h"
#include "core/model/TxTranslationsSubject.h"

#include <cstdint>

class CBaseTxTranslation;

// A class that shows transponder translations derives from it, implements the notifications it
// needs and attaches to the subjects it shows. It leaves every subject when it is destroyed.
class CTxTranslationsObserver : public CObserver<CTxTranslationsSubject, CTxTranslationsObserver> {
public:
    ~CTxTranslationsObserver() override { DetachFromAll(); }

    virtual void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                         int64_t requestNumber) = 0;
};
