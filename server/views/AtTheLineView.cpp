/*
 * Shows the latest laps of a run's result table as a sliding window of rows. The table's
 * notifications drive it: a reload rebuilds the window, and a batch of new laps is appended and
 * then trimmed at the front. Both paths create rows through MakeRow, which hands each row the time
 * of the one before it, so rows must be made in crossing order. Changes collect in m_changes until
 * the notification handler sends them.
 */
#include "server/views/AtTheLineView.h"

#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyField.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/AtTheLineViewRow.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint8_t kDWord = CBaseViewRow::kTypeDWord;
constexpr uint8_t kInteger = CBaseViewRow::kTypeInteger;
constexpr uint8_t kDouble = CBaseViewRow::kTypeDouble;
constexpr uint8_t kTime = CBaseViewRow::kTypeTime;
// A flag record's passing kind, as the passing's own bits show it.
constexpr uint32_t kFlagPassingBit = 0x10;

}  // namespace

CAtTheLineView::CAtTheLineView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CAtTheLineView::~CAtTheLineView() = default;

bool CAtTheLineView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // The columns from here on must keep the order in which CAtTheLineViewRow::FillCells and
    // PutFlagCells write their cells.
    AddColumnGroup("lgLabel_Competitor_Columns");
    AddCompetitorNameColumns(true);
    AddFieldColumns(CModifyField::kCompetitorFields);
    AddColumnGroup("lgLabel_Lap_Columns");
    AddColumn(kTime, "lgHeader_LastTm", 85, 1, true);
    AddColumn(kDouble, "lgHeader_LastSpd", 80, 1, false);
    AddColumn(kInteger, "lgHeader_Laps", 40, 1, true);
    AddColumnGroup("lgLabel_Result_Columns");
    AddColumn(kTime, "lgHeader_TotalTm", 75, 1, false);
    AddColumn(kDWord, "lgHeader_Pos", 45, 1, true);
    AddColumn(kDWord, "lgHeader_PosInClass", 45, 1, false);
    AddColumn(kTime, "lgHeader_TimeOfDay", 75, 1, false);
    AddColumn(kTime, "lgHeader_PreviousGap", 75, 1, true);
    AddTrackSectionColumns();
    // While the table is loading no rows are made here; they come with a later notification. Rows
    // built now are the starting state, so their change records are dropped.
    if (!IsLoading()) {
        Rebuild();
        m_changes.Clear();
    }
    return true;
}

void CAtTheLineView::OnResultsChanged2(int32_t code, CResultsSubject* /*subject*/,
                                       int64_t /*requestNumber*/) {
    if (GetTable() == nullptr) {
        return;
    }
    // Removals go out first in both cases, since a rebuilt lap asks for the id its old row may
    // have had. Other codes are ignored.
    if (code == kChangeReloaded) {
        Rebuild();
        m_changes.Send(*this, {kKindRemoved});
        m_changes.SendWholeSet(*this);
    } else if (code == kChangeAdded) {
        AppendNewLaps();
        m_changes.Send(*this, {kKindRemoved, kKindAdded});
    }
}

// ShowHidden and the class filter play no part here: a hidden competitor's lap is left out
// regardless. A lap without a competitor needs both the flag bit and the finished kind.
bool CAtTheLineView::IsLapShown(const CLapRow& lap) {
    const CResultRow* row = lap.GetResultRow();
    const CBaseCompetitor* competitor = row != nullptr ? row->GetCompetitor() : nullptr;
    if (competitor != nullptr) {
        return (competitor->GetHidden() & 0x01) == 0 && !lap.IsRemoved();
    }
    return (lap.GetFlags() & kFlagPassingBit) != 0 && lap.GetFinishKind() == CLapRow::kFinished;
}

void CAtTheLineView::Rebuild() {
    for (auto& row : ForgetAllRows()) {
        m_changes.Removed(std::move(row));
    }
    const CResultTable::LapRowList& laps = GetTable()->GetLapRows();
    // The comparison keeps the unsigned subtraction from wrapping: 100 laps start at 70, 12 laps
    // at 0. The window counts laps here, so if 4 of the last 30 are not shown, 26 rows result.
    const size_t start = laps.size() > m_window ? laps.size() - m_window : 0;
    const CBaseViewRow* previous = nullptr;
    for (size_t index = start; index < laps.size(); ++index) {
        if (IsLapShown(*laps[index])) {
            MakeRow(*laps[index], previous);
            // Only shown laps become the predecessor, so a gap spans the laps skipped in between.
            previous = Rows().back().get();
        }
    }
}

void CAtTheLineView::AppendNewLaps() {
    for (const CLapRow* lap : GetTable()->GetNewLaps()) {
        if (IsLapShown(*lap)) {
            MakeRow(*lap, GetRowCount() != 0 ? Rows().back().get() : nullptr);
        }
    }
    // The window applies after the batch, so a batch larger than the window leaves its newest.
    while (GetRowCount() > m_window) {
        m_changes.Removed(*this, Rows().front().get());
    }
}

void CAtTheLineView::MakeRow(const CLapRow& lap, const CBaseViewRow* previous) {
    // The cast holds because MakeRow creates the rows of this view, all of them as
    // CAtTheLineViewRow.
    const int64_t previousTime =
        previous != nullptr ? static_cast<const CAtTheLineViewRow*>(previous)->GetTimeOfDay()
                            : CBaseViewRow::kNoTime;
    const uint32_t rowId = GetFreeRowId(static_cast<uint32_t>(lap.GetPassingId()));
    auto row = std::make_unique<CAtTheLineViewRow>(rowId, *this, lap, previousTime);
    row->FillCells(GetData());
    m_changes.Added(AddRow(std::move(row)));
}
