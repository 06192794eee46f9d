/*
 * Builds one row for each pit stop of the competitors that pass the filters. DefineColumns reads
 * the competitor filter, lays out the columns and has the first rows built; Rebuild then starts
 * from nothing each time, taking the result rows from ListedRows and walking the stops of each.
 */
#include "server/views/PitStopInfoView.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/PitStopInfoViewRow.h"

#include <memory>

CPitStopInfoView::CPitStopInfoView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {}

CPitStopInfoView::~CPitStopInfoView() = default;

void CPitStopInfoView::ReadFilter() {
    std::string filter;
    GetParameters().GetString("FilterCompetitors", filter);
    m_filter = CCompetitorFilter(filter);
}

bool CPitStopInfoView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // ListedRows tests against this filter, so it has to be read before the first rows are built.
    ReadFilter();
    AddCompetitorColumnGroup(false);
    AddColumnGroup("lgLabel_Lap_Columns");
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TimeOfDay", 80, 1, true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_LeadLap", 40, 1, true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Lap", 40, 1, true);
    AddPitSectionColumns();
    BuildFirstRows();
    return true;
}

std::vector<CResultRow*> CPitStopInfoView::ListedRows() const {
    std::vector<CResultRow*> listed;
    const CResultTable::RowList* list = GetTable()->GetResultRows(kRaceOrder);
    if (list == nullptr) {
        return listed;
    }
    for (CResultRow* row : *list) {
        const CBaseCompetitor* competitor = row->GetCompetitor();
        // A row needs a competitor and must pass both filters; an empty class filter lets every
        // class through.
        if (competitor == nullptr ||
            !m_filter.Passes(static_cast<uint32_t>(row->GetCompetitorId())) ||
            (!GetClassFilter().empty() && competitor->GetClass() != GetClassFilter())) {
            continue;
        }
        listed.push_back(row);
    }
    return listed;
}

bool CPitStopInfoView::Rebuild() {
    ClearRows();
    uint32_t rowId = 0;
    for (CResultRow* resultRow : ListedRows()) {
        for (const auto& pitStop : resultRow->GetPitStopList()) {
            // Ids simply count up over all competitors: if the first has two stops they get 0 and
            // 1, and the second competitor starts at 2. One more stop for the first moves the
            // later ids up, so an id does not identify a stop across rebuilds.
            auto row = std::make_unique<CPitStopInfoViewRow>(rowId++, *this, resultRow, *pitStop);
            row->FillCells(GetData());
            AddRow(std::move(row));
        }
    }
    return true;
}
