/*
 * Keeps one row for each unrelated transponder of the result table and sends what changed. A
 * reload replaces the rows and sends the whole set; an addition or change refreshes the rows in
 * place and sends the pending ones. Rebuild and Refresh both use the table untested, so it must be
 * there before they run.
 */
#include "server/views/UnrelatedTxView.h"

#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "server/results/ResultTable.h"
#include "server/results/UnrelatedTx.h"
#include "server/views/UnrelatedTxRow.h"

#include <memory>
#include <vector>

CUnrelatedTxView::CUnrelatedTxView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CUnrelatedTxView::~CUnrelatedTxView() = default;

bool CUnrelatedTxView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    AddColumnGroup("lgLabel_General_Columns");
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Car_Transponders", 100, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TimeOfDay", 100, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Passing_Count", 60, 1, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Timeline", 100, 0, false);
    if (!IsLoading()) {
        Rebuild();
        // The first rows are the starting state, so they must not stay pending and go out later as
        // changes.
        m_changes.Clear();
    }
    return true;
}

void CUnrelatedTxView::OnResultsChanged3(int32_t code, CResultsSubject* /*subject*/,
                                         int64_t /*requestNumber*/) {
    if (GetTable() == nullptr) {
        return;
    }
    if (code == kChangeReloaded) {
        // The whole set goes out as it now is: a client must never be left with a part of it.
        Rebuild();
        m_changes.SendWholeSet(*this);
    } else if (code == kChangeAdded || code == kChangeModified) {
        // Refresh notes the changed rows and fills them first; only then does Send pass them on.
        // Other codes do nothing.
        Refresh();
        m_changes.Send(*this, {kKindRemoved, kKindAdded, kKindModified});
    }
}

void CUnrelatedTxView::Rebuild() {
    std::vector<std::unique_ptr<CBaseViewRow>> rows;
    for (const auto& [transponder, record] : GetTable()->GetUnrelatedTransponders()) {
        auto row = std::make_unique<CUnrelatedTxRow>(GetParameters(), *record, *GetTable());
        row->FillCells(GetData());
        rows.push_back(std::move(row));
    }
    // The new rows are complete and filled before they take the place of the old ones.
    m_changes.ReplaceRows(*this, std::move(rows));
}

void CUnrelatedTxView::Refresh() {
    for (const auto& [transponder, record] : GetTable()->GetUnrelatedTransponders()) {
        auto* row = static_cast<CUnrelatedTxRow*>(FindRow(transponder));
        if (row != nullptr) {
            // Every transponder with a row is marked modified, whether or not its values differ.
            // Rows whose transponder has left the table are not removed here; that takes a
            // rebuild.
            m_changes.Modified(row);
        } else {
            row = static_cast<CUnrelatedTxRow*>(
                AddRow(std::make_unique<CUnrelatedTxRow>(GetParameters(), *record, *GetTable())));
            m_changes.Added(row);
        }
        // An existing row may still point to a record that a recalculation has replaced, so it
        // gets the current one before its cells are read.
        row->SetRecord(*record);
        row->FillCells(GetData());
    }
}
