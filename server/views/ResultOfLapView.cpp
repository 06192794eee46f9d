/*
 * Shows the standings at a given lap of the leader. DefineColumns reads the lap and the class
 * filter; Rebuild makes a row per admitted competitor, sorts the rows and walks them from the top
 * to set positions, gaps and differences. A difference builds on that of the row above, so the
 * sort has to come before the walk. Gaps and differences hold whole laps in their high bits and
 * time below them.
 */
#include "server/views/ResultOfLapView.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/ResultOfLapViewRow.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kLapShift = CResultTable::kLapShift;
constexpr int64_t kNoDifference = CLapRow::kNoTime;

bool IsOut(uint8_t status) {
    return status >= 4 && status <= 7;
}

// Competitors out of the race (statuses 4-7) last, by status; then more laps, less time, the
// better start position and the row id, so that every pair of rows has one order.
auto SortKey(const CResultOfLapViewRow& row) {
    const CBaseCompetitor* competitor = row.GetResultRow()->GetCompetitor();
    const uint8_t status = competitor != nullptr ? competitor->GetStatus() : 0;
    const uint16_t start = competitor != nullptr ? competitor->GetStartPosition() : 0;
    // Tuples compare from left to right with the smaller first, so laps are negated: 10 laps gives
    // -10 and sorts before 9 laps with -9. Widening to signed 64 bits comes before the minus, so
    // it cannot wrap as unsigned.
    return std::make_tuple(IsOut(status) ? 1 : 0, IsOut(status) ? status : 0,
                           -static_cast<int64_t>(row.GetLapNumber()), row.GetTotalTime(), start,
                           row.GetRowId());
}

int64_t LapCount(int64_t laps) {
    return laps << kLapShift;
}

}  // namespace

CResultOfLapView::CResultOfLapView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {}

CResultOfLapView::~CResultOfLapView() = default;

bool CResultOfLapView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // Not a number reads as 0: the standings at the start.
    int64_t leadLap = 0;
    GetParameters().GetInt64("LeadLap", leadLap);
    m_leadLap = static_cast<uint16_t>(leadLap);
    GetParameters().GetString("ClassFilter", m_classFilter);

    AddColumnGroup("lgLabel_General_Columns");
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Pos", 45, 1, true);
    AddCompetitorColumnGroup(true);
    AddColumnGroup("lgLabel_Result_Columns");
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_LastTm", 85, 1, false);
    AddColumn(CBaseViewRow::kTypeDouble, "lgHeader_LastSpd", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Laps", 50, 1, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_TotalTm", 95, 1, true);
    AddColumn(CBaseViewRow::kTypeDiff, "lgHeader_Diff", 60, 1, true);
    AddColumn(CBaseViewRow::kTypeDiff, "lgHeader_Gap", 60, 1, true);
    BuildFirstRows();
    return true;
}

bool CResultOfLapView::Rebuild() {
    ClearRows();
    for (const auto& [key, resultRow] : GetTable()->GetRowMap()) {
        const CBaseCompetitor* competitor = resultRow->GetCompetitor();
        // Bit 0 of the hidden value has to equal the view's setting: with show hidden on, the
        // hidden competitors are listed instead of the others, not in addition to them.
        if (competitor == nullptr ||
            ((competitor->GetHidden() & 0x01) != 0) != GetShowHidden() ||
            (!m_classFilter.empty() && competitor->GetClass() != m_classFilter)) {
            continue;
        }
        const CLapRow* lap = resultRow->GetLapAtLeadLap(m_leadLap);
        auto row = std::make_unique<CResultOfLapViewRow>(key, *this, resultRow.get(), lap);
        AddRow(std::move(row));
    }
    std::stable_sort(Rows().begin(), Rows().end(), [](const auto& a, const auto& b) {
        return SortKey(static_cast<const CResultOfLapViewRow&>(*a)) <
               SortKey(static_cast<const CResultOfLapViewRow&>(*b));
    });
    const CResultOfLapViewRow* above = nullptr;
    int16_t position = 1;
    for (CBaseViewRow* base : GetRowOrder()) {
        auto* row = static_cast<CResultOfLapViewRow*>(base);
        row->SetPosition(position++);
        // The top row, and a row where it or the one above has no total time, keeps the gap and
        // difference it was made with.
        if (above != nullptr && row->GetTotalTime() != CLapRow::kNoTime &&
            above->GetTotalTime() != CLapRow::kNoTime) {
            const int64_t lapsBehind =
                static_cast<int64_t>(above->GetLapNumber()) - static_cast<int64_t>(row->GetLapNumber());
            if (lapsBehind < 0 || above->GetDifference() == kNoDifference) {
                // Ahead on laps of the row above (a competitor out of the race moved down): no
                // difference to give, as the result engine gives none.
                row->SetGap(kNoDifference);
                row->SetDifference(kNoDifference);
            } else if (lapsBehind > 0) {
                // If the row above is 1 lap down and this one is 2 laps behind it, the gap is 2
                // laps and the difference 3; a time part in the difference above is dropped.
                row->SetGap(LapCount(lapsBehind));
                row->SetDifference(
                    LapCount(CResultTable::LapPart(above->GetDifference()) + lapsBehind));
            } else {
                // On equal laps the times subtract directly: if the row above is 1 lap and 200
                // units down and this one took 500 units longer, the difference becomes 1 lap and
                // 700 units.
                const int64_t gap = row->GetTotalTime() - above->GetTotalTime();
                row->SetGap(gap);
                row->SetDifference(above->GetDifference() + gap);
            }
        }
        row->FillCells(GetData());
        above = row;
    }
    return true;
}
