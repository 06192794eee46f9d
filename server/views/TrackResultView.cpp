/*
 * Lists the stints of each listed competitor as rows. DefineColumns sets the columns and has the
 * first rows built; Rebuild throws the rows away and makes them again from the result rows.
 */
#include "server/views/TrackResultView.h"

#include "server/results/ResultRow.h"
#include "server/results/TrackResult.h"
#include "server/views/TrackResultViewRow.h"

#include <memory>

CTrackResultView::CTrackResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CPitStopInfoView(owner, data) {}

CTrackResultView::~CTrackResultView() = default;

bool CTrackResultView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // The filter is read and all columns are added before the first rows are built.
    // CTrackResultViewRow::FillCells puts its cells in this same order, so a column added here
    // needs its cell at the same place there.
    ReadFilter();
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Stint", 40, 1, false);
    AddCompetitorColumnGroup(false);
    AddColumnGroup("lgLabel_Stint_Columns");
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_StartLap", 40, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_StartTime", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_EndLap", 40, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_EndTime", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_StintTime", 40, 1, false);
    BuildFirstRows();
    return true;
}

bool CTrackResultView::Rebuild() {
    ClearRows();
    // Row ids run on through the whole view while stint numbers restart: competitors with two
    // stints and one get ids 0, 1, 2 and numbers 1, 2, 1.
    uint32_t rowId = 0;
    for (CResultRow* resultRow : ListedRows()) {
        int32_t number = 1;
        for (const auto& stint : resultRow->GetStints()) {
            auto row = std::make_unique<CTrackResultViewRow>(rowId++, *this, resultRow, *stint,
                                                             number++);
            row->FillCells(GetData());
            AddRow(std::move(row));
        }
    }
    return true;
}
