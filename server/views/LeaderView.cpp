/*
 * Lists the spells in the lead from the result table's leader history. DefineColumns adds the
 * competitor columns and then the spell columns in the order in which CLeaderViewRow writes its
 * cells, and calls BuildFirstRows once they stand. Rebuild makes the rows anew and pairs each
 * change of leader with the one after it.
 */
#include "server/views/LeaderView.h"

#include "server/results/NewLeader.h"
#include "server/results/ResultTable.h"
#include "server/views/LeaderViewRow.h"

#include <memory>

CLeaderView::CLeaderView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {}

CLeaderView::~CLeaderView() = default;

bool CLeaderView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    AddCompetitorColumnGroup(true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_FromLap", 50, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_From_Elapsed_Tm", 120, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_Begin_TOD", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_ToLap", 50, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_To_Elapsed_Tm", 120, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_End_TOD", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_TotalLaps", 50, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TotalTm", 80, 1, true);
    BuildFirstRows();
    return true;
}

bool CLeaderView::Rebuild() {
    const std::vector<CNewLeader>& history = GetTable()->GetLeaderHistory();
    if (history.empty()) {
        // Returns before ClearRows, which is what keeps the existing rows.
        return false;
    }
    ClearRows();
    for (size_t index = 0; index < history.size(); ++index) {
        // With three changes, row 0 gets entry 1, row 1 gets entry 2 and row 2 gets null. The rows
        // refer to the history's own elements, so they must not be refilled after those have
        // moved.
        const CNewLeader* next = index + 1 < history.size() ? &history[index + 1] : nullptr;
        auto row = std::make_unique<CLeaderViewRow>(static_cast<uint32_t>(index), *this,
                                                    history[index], next);
        row->FillCells(GetData());
        AddRow(std::move(row));
    }
    return true;
}
