#pragma once

#include "core/model/BaseTxTranslation.h"

// A pending change of a transponder translation.
class CModifyTxTranslation : public CBaseTxTranslation {
public:
    CModifyTxTranslation() = default;
    ~CModifyTxTranslation() override;
    CModifyTxTranslation(const CModifyTxTranslation&) = default;
    CModifyTxTranslation& operator=(const CModifyTxTranslation&) = default;

    // Takes over id and text.
    CModifyTxTranslation& operator=(const CBaseTxTranslation& translation);
};
