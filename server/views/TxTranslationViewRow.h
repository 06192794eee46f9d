#pragma once

#include "server/views/BaseViewRow.h"

class CBaseTxTranslation;

// One translation of `lgView_TxTranslations`: the short number shown in place of the
// transponder code, the code and the code's printed form.
class CTxTranslationViewRow : public CBaseViewRow {
public:
    // The translation is not owned.
    explicit CTxTranslationViewRow(CBaseTxTranslation* translation);
    ~CTxTranslationViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    CBaseTxTranslation* m_translation;
};
