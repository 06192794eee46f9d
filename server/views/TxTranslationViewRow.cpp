/*
 * Fills one translation row with three cells, the last two made from the same id, once as a number
 * and once in printed form.
 */
#include "server/views/TxTranslationViewRow.h"

#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTxTranslation.h"

namespace {

// Room for any printed transponder code.
constexpr size_t kCodeRoom = 32;

}  // namespace

// The id is read from the translation at once, so the pointer must not be null.
CTxTranslationViewRow::CTxTranslationViewRow(CBaseTxTranslation* translation)
    : CBaseViewRow(translation->GetId()), m_translation(translation) {}

CTxTranslationViewRow::~CTxTranslationViewRow() = default;

void CTxTranslationViewRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    PutStringCell(m_translation->GetText());
    PutDWordCell(m_translation->GetId());
    char code[kCodeRoom];
    PutStringCell(FormatTransponderCode(code, sizeof code, m_translation->GetId()));
}
