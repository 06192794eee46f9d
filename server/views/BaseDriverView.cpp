/*
 * Builds driver rows by walking the result rows in one order and, within each, its driver results.
 * DefineColumns fixes the order once, BuildRows creates the rows through the derived class's
 * CreateRow, and AddDriverCellColumns supplies the columns that CBaseDriverViewRow::PutDriverCells
 * fills.
 */
#include "server/views/BaseDriverView.h"

#include "core/model/BaseRun.h"
#include "server/results/DriverResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseDriverViewRow.h"
#include "server/views/BaseViewRow.h"

CBaseDriverView::CBaseDriverView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {}

CBaseDriverView::~CBaseDriverView() = default;

bool CBaseDriverView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // A sort type outside the four orders counts as absent, as for every result view.
    int64_t sortType = -1;
    GetParameters().GetInt64("SortType", sortType);
    if (sortType >= kRaceOrder && sortType <= kQualifyingOrderByClass) {
        m_driverOrderKind = static_cast<int>(sortType);
    } else {
        // The table is non-null here because the base call above fails without one. A class filter
        // does not change this order; it only drops rows in BuildRows.
        m_driverOrderKind =
            GetTable()->GetType() == CBaseRun::kTypeRace ? kRaceOrder : kQualifyingOrder;
    }
    return true;
}

void CBaseDriverView::AddDriverCellColumns() {
    AddCompetitorColumnGroup(true);
    AddLaptimeColumns();
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Laps", 40, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TotalTm", 75, 1, true);
}

bool CBaseDriverView::BuildRows() {
    const CResultTable::RowList* list = GetTable()->GetResultRows(m_driverOrderKind);
    if (list == nullptr || list->empty()) {
        return false;
    }
    ClearRows();
    ClearTexts();
    uint32_t number = 1;
    for (CResultRow* resultRow : *list) {
        if (!IsRowShown(*resultRow)) {
            continue;
        }
        for (const auto& [index, driver] : resultRow->GetDriverResults()) {
            // The number advances per row made, not per competitor: shown competitors with 2 and 3
            // drivers get 1 to 5, even with a hidden one between them.
            AddRow(CreateRow(number++, *driver));
        }
    }
    return true;
}
