/*
 * Shows the transponder translations of the data store as rows and follows their changes. The base
 * class does the walking and updating; the overrides here hand it the records, their row ids and
 * new rows.
 */
#include "server/views/TxTranslationView.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseTxTranslation.h"
#include "server/views/TxTranslationViewRow.h"

CTxTranslationView::CTxTranslationView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CRecordListView<CBaseTxTranslation>(owner, data) {}

CTxTranslationView::~CTxTranslationView() = default;

bool CTxTranslationView::DefineColumns() {
    // The columns are added before FillRows makes rows for them, in the cell order of
    // CTxTranslationViewRow::FillCells.
    CTxTranslationsObserver::Attach(GetData());
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_ShortNr", 60, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_TransponderNr", 110, kAlignRight, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_TransponderNrFormatted", 110, kAlignRight,
              false);
    FillRows();
    return true;
}

void CTxTranslationView::OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                                 int64_t /*requestNumber*/) {
    OnRecordChanged(kind, translation);
}

CBaseTxTranslation* CTxTranslationView::GetFirstRecord() {
    return GetData() != nullptr ? GetData()->GetFirstTxTranslation() : nullptr;
}

CBaseTxTranslation* CTxTranslationView::GetNextRecord() {
    // Relies on GetFirstRecord having returned a translation, which shows that there is a data
    // store.
    return GetData()->GetNextTxTranslation();
}

bool CTxTranslationView::IsSkipped(const CBaseTxTranslation& /*translation*/) const {
    return false;
}

uint32_t CTxTranslationView::GetRowIdOf(const CBaseTxTranslation& translation) const {
    // The translation's id is the transponder number itself. It has to equal the id set by the
    // constructor of CTxTranslationViewRow, so that a change finds its row.
    return translation.GetId();
}

std::unique_ptr<CBaseViewRow> CTxTranslationView::MakeRow(CBaseTxTranslation* translation) {
    return std::make_unique<CTxTranslationViewRow>(translation);
}
