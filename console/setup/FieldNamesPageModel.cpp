/*
 * Copies the competitor field names and their online bits into editable rows, then turns the rows
 * that differ into pending field modifications. Read also settles whether editing is allowed, and
 * Apply goes by that decision. Apply records the index of each field it modified, so that Discard
 * can drop those same modifications from the store.
 */
#include "console/setup/FieldNamesPageModel.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyField.h"

FieldNamesPageModel::FieldNamesPageModel(CRMComm& comm) : m_comm(comm) {}

void FieldNamesPageModel::Read() {
    constexpr uint32_t kind = CModifyField::kCompetitorFields;
    // Blank rows first: a short list or a missing field then shows nothing left over from an
    // earlier Read.
    m_rows = {};
    m_hasFields = m_comm.GetFieldCount(kind) >= kRows;
    // Names cannot change while a run is being timed: its results already carry them.
    m_editable = m_hasFields && m_comm.GetCurrentRun() == nullptr;
    if (!m_hasFields) {
        return;
    }
    for (int i = 0; i < kRows; ++i) {
        if (const CBaseField* field = m_comm.GetField(kind, i)) {
            m_rows[i].name = field->GetFieldName();
            m_rows[i].shown = (field->GetFlags() & kShownOnline) != 0;
        }
    }
}

void FieldNamesPageModel::Apply() {
    if (!m_editable) {
        return;
    }
    constexpr uint32_t kind = CModifyField::kCompetitorFields;
    for (int i = 0; i < kRows; ++i) {
        const CBaseField* field = m_comm.GetField(kind, i);
        if (field == nullptr) {
            continue;
        }
        const bool shown = (field->GetFlags() & kShownOnline) != 0;
        if (field->GetFieldName() == m_rows[i].name && shown == m_rows[i].shown) {
            continue;
        }
        CModifyField* modified = m_comm.ModifyField(kind, static_cast<uint32_t>(i));
        if (modified == nullptr) {
            continue;
        }
        modified->SetFieldName(m_rows[i].name);
        // Only the online bit changes and the others survive: flags 0x5 become 0x4 when it is
        // cleared, and 0x4 becomes 0x5 when it is set.
        const uint8_t flags = modified->GetFlags();
        modified->SetFlags(m_rows[i].shown ? (flags | kShownOnline)
                                           : static_cast<uint8_t>(flags & ~kShownOnline));
        m_queued.push_back(static_cast<uint32_t>(i));
    }
}

void FieldNamesPageModel::Discard() {
    for (const uint32_t index : m_queued) {
        m_comm.GetStore().DiscardPendingModifications(CData::PendingKind::kField, index);
    }
    m_queued.clear();
}
