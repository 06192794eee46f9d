#pragma once

#include "core/model/TxTranslationsObserver.h"
#include "server/views/RecordListView.h"

#include <cstdint>

class CBaseTxTranslation;

// `lgView_TxTranslations`: one row per transponder translation of the data store, in ascending
// transponder number.
//
// Used on the result manager's thread.
class CTxTranslationView : public CRecordListView<CBaseTxTranslation>,
                           public CTxTranslationsObserver {
public:
    CTxTranslationView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CTxTranslationView() override;

    bool DefineColumns() override;
    void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                 int64_t requestNumber) override;

protected:
    CBaseTxTranslation* GetFirstRecord() override;
    CBaseTxTranslation* GetNextRecord() override;
    // Every translation is shown.
    bool IsSkipped(const CBaseTxTranslation& translation) const override;
    uint32_t GetRowIdOf(const CBaseTxTranslation& translation) const override;
    std::unique_ptr<CBaseViewRow> MakeRow(CBaseTxTranslation* translation) override;
};
