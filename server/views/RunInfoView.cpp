/*
 * Builds the columns of a one-row run summary and decides when that row is filled again and sent.
 * DefineColumns attaches the observers, adds the fixed columns, a pair per track section and the
 * best possible lap, then makes the row through RefreshRow. Result changes go through RefreshRow,
 * which can create the row and drops changes that miss the leader and the fastest competitor.
 * Track, event, run and timer notices go through RefillRow, which only works on a row that already
 * exists. Both paths do nothing while the view is loading.
 */
#include "server/views/RunInfoView.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/RunInfoViewRow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

struct ColumnDefinition {
    // Null: the column stands in the group before it (none for the first ones).
    const char* group;
    uint8_t type;
    const char* key;
    int32_t width;
    uint8_t alignment;
};

// Clients read the cells by key, so keys, order and types stay as they are.
constexpr ColumnDefinition kColumns[] = {
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_Track", 150, 0},
    {nullptr, CBaseViewRow::kTypeDouble, "lgHeader_Length", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_UseMiles", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_ParentEvent", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_Event", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_Run", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_RunType", 150, 0},
    {nullptr, CBaseViewRow::kTypeDWord, "lgHeader_RunID", 150, 0},
    {nullptr, CBaseViewRow::kTypeDateTime, "lgHeader_DateTime", 100, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_IsRunning", 100, 1},
    {nullptr, CBaseViewRow::kTypeRunningTime, "lgHeader_TimeOfDay", 150, 1},
    {nullptr, CBaseViewRow::kTypeRunningTime, "lgHeader_ElapsedTime", 150, 1},
    {nullptr, CBaseViewRow::kTypeDouble, "lgHeader_TrackTemperature", 60, 1},
    {"lgLabel_Leader", CBaseViewRow::kTypeDWord, "lgHeader_LeadChangeCount", 150, 0},
    {nullptr, CBaseViewRow::kTypeDWord, "lgHeader_LeaderID", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_LeaderNo", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_Leader", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_LeaderStartLap", 150, 0},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_LeaderStartTime", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_Laps", 80, 1},
    {"lgLabel_Result_Columns", CBaseViewRow::kTypeDouble, "lgHeader_AvgSpeed", 80, 1},
    {nullptr, CBaseViewRow::kTypeDouble, "lgHeader_RaceDistance", 80, 1},
    {nullptr, CBaseViewRow::kTypeDiff, "lgLabel_Margin_of_Victory", 80, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_LapsToGo", 50, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_TotalLaps", 50, 1},
    {nullptr, CBaseViewRow::kTypeRunningTime, "lgHeader_TimeToGo", 80, 1},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_Best_Laptime", 80, 1},
    {nullptr, CBaseViewRow::kTypeDouble, "lgHeader_BestSpd", 50, 1},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_BestLapBy", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_In_Lap", 50, 1},
    {"razavLabel_Flag_Columns", CBaseViewRow::kTypeDWord, "lgHeader_Flag", 150, 0},
    {nullptr, CBaseViewRow::kTypeDWord, "lgHeader_FlagSpecial", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_FlagLap", 150, 0},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_FlagTime", 150, 0},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_StartTime", 80, 1},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_GreenTime", 80, 1},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_YellowTime", 80, 1},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_RedTime", 80, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_GreenLaps", 80, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_YellowLaps", 80, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_YellowCount", 80, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_FlagCount", 80, 1},
    {"lgLabel_Competitor_Columns", CBaseViewRow::kTypeInteger, "lgLabel_No_Competitors", 150, 1},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_Staggered", 150, 0},
    {nullptr, CBaseViewRow::kTypeString, "lgHeader_NotQualifiedDescription", 150, 0},
    {nullptr, CBaseViewRow::kTypeTime, "lgHeader_NotQualifiedTime", 150, 0},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_OnTrack", 60, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_InPits", 60, 1},
    {nullptr, CBaseViewRow::kTypeInteger, "lgHeader_Stopped", 60, 1},
};

// Builds the key of a numbered section column, with numbers from 1: the first section gives
// lgHeader_Section1BestTLA and lgHeader_Section1BestTime.
std::string SectionKey(const char* format, int32_t n) {
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

}  // namespace

CRunInfoView::CRunInfoView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CRunInfoView::~CRunInfoView() = default;

bool CRunInfoView::DefineColumns() {
    // The base goes first, and its failure ends the setup before an observer is attached or a
    // column is added.
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    CBaseDataCommInterface* data = GetData();
    CTracksObserver::Attach(data);
    CEventsObserver::Attach(data);
    CRunsObserver::Attach(data);
    CTimerObserver::Attach(data);

    // Forgets the second of the last refill, so that the next tick of a clock past its first
    // second refills the row.
    m_lastTimerSecond = 0;
    for (const ColumnDefinition& column : kColumns) {
        if (column.group != nullptr) {
            AddColumnGroup(column.group);
        }
        AddColumn(column.type, column.key, column.width, column.alignment, false);
    }
    // Counted anew with the columns, since the row is constructed with this number and puts one
    // name cell and one time cell for each pair.
    m_sectionPairCount = 0;
    if (GetSectionCount() > 0) {
        AddColumnGroup("lgLabel_Best_Section_Columns");
        const std::string best = " " + CLanguages::CurrentText("lgLabel_Best");
        const std::string time = " " + CLanguages::CurrentText("lgHeader_Tm");
        for (size_t index = 0; index < GetSectionCount(); ++index) {
            const CBaseSection* section = GetSection(index);
            // A missing section still gets its two columns, with only the suffix as heading.
            // Skipping it would shift the later pairs, because the row takes pair n from section
            // index n - 1.
            const std::string name = section != nullptr ? section->GetShortName() : std::string();
            const int32_t n = m_sectionPairCount + 1;
            AddColumn(CBaseViewRow::kTypeString, SectionKey("lgHeader_Section%dBestTLA", n), 55, 1,
                      false, false, name + best);
            AddColumn(CBaseViewRow::kTypeTime, SectionKey("lgHeader_Section%dBestTime", n), 55, 1,
                      false, false, name + time);
            ++m_sectionPairCount;
        }
    }
    AddColumnGroup("lgLabel_Laptime_Columns");
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_BestPossibleLaptime", 80, 0, false);
    // Comes after the last column, as the row made here copies the pair count and fills cells for
    // the complete layout. While the view is loading no row is made, and a later RefreshRow
    // creates it.
    if (!IsLoading()) {
        RefreshRow(kKindAll);
    }
    return true;
}

// Makes the row on first use, then filters by what changed. With the row in place, kKindAll always
// refills, while another kind refills only if LeaderOrBestLapChanged agrees.
void CRunInfoView::RefreshRow(int kind) {
    if (IsLoading()) {
        return;
    }
    bool created = false;
    if (GetRowCount() == 0) {
        AddRow(std::make_unique<CRunInfoViewRow>(GetParameters(), GetTable(), m_sectionPairCount,
                                                 GetClassFilter()));
        created = true;
    }
    // A row made now is filled and sent whatever changed: it has no cells yet.
    if (kind != kKindAll && !created && !LeaderOrBestLapChanged()) {
        return;
    }
    FindRow(0)->FillCells(GetData());
    // The kind sent tells what happened to the row, not what was asked for. A row made now goes
    // out as kKindAll if that was asked and as kKindAdded otherwise; a row that was there goes out
    // as kKindModified, even for kKindAll.
    SendRowUpdate(created ? (kind == kKindAll ? kKindAll : kKindAdded) : kKindModified);
}

// Compares row pointers with the front of the two order lists, so it sees the leader and the
// fastest as they stand after the change. If passings changed rows 5 and 9 and neither is at a
// front, the answer is false and the update costs no refill.
bool CRunInfoView::LeaderOrBestLapChanged() const {
    const CResultTable& table = *GetTable();
    const CResultTable::RowList& changed = table.GetChangedRows();
    const CResultTable::RowList* race = table.GetResultRows(kRaceOrder);
    const CResultTable::RowList* bestLap = table.GetResultRows(kQualifyingOrder);
    const CResultRow* leader = race != nullptr && !race->empty() ? race->front() : nullptr;
    const CResultRow* fastest = bestLap != nullptr && !bestLap->empty() ? bestLap->front() : nullptr;
    return std::any_of(changed.begin(), changed.end(), [&](const CResultRow* row) {
        // The null test matters when a list is missing or empty: leader or fastest is then null,
        // and a null entry among the changed rows would otherwise count as a match.
        return row != nullptr && (row == leader || row == fastest);
    });
}

void CRunInfoView::SendRowUpdate(int kind) {
    SendToSubscribers(MakeUpdateMessage(kind, GetRowOrder(), nullptr));
}

// Fills and sends without asking what changed, for sources that do not show in the table's changed
// rows, such as the clock or a renamed event. It never creates the row; before RefreshRow has made
// one, the notice is dropped.
void CRunInfoView::RefillRow() {
    CBaseViewRow* row = FindRow(0);
    if (row == nullptr || IsLoading()) {
        return;
    }
    row->FillCells(GetData());
    SendRowUpdate(kKindModified);
}

void CRunInfoView::OnResultsChanged(int32_t code, CResultsSubject* /*subject*/,
                                    int64_t /*requestNumber*/) {
    // A removal leaves the row and its last cells as they are. Other codes pass on as the kind for
    // RefreshRow.
    if (code != kKindRemoved) {
        RefreshRow(code);
    }
}

void CRunInfoView::OnTracksChanged(int32_t /*kind*/, CBaseTrack* /*track*/,
                                   int64_t /*requestNumber*/) {
    // Not compared with the run's own track: a change to any track refills the row.
    RefillRow();
}

void CRunInfoView::OnEventsChanged(int32_t /*kind*/, CBaseEvent* event,
                                   int64_t /*requestNumber*/) {
    // Only the event that the table's run belongs to matters here; without a table there is
    // nothing to compare with and the notice is ignored.
    if (event != nullptr && GetTable() != nullptr && event->GetId() == GetTable()->GetEventId()) {
        RefillRow();
    }
}

void CRunInfoView::OnRunsChanged(int32_t /*kind*/, CBaseRun* run, int64_t /*requestNumber*/) {
    if (run != nullptr && GetTable() != nullptr && run->GetId() == GetTable()->GetId()) {
        RefillRow();
    }
}

// Limits the refills to one per clock second, however often the timer ticks. Times of 12,999,999
// and 13,000,000 microseconds fall in seconds 12 and 13 and refill; further ticks within second 13
// return early. The test is for a different second, not a later one, so a clock set back refills
// as well.
void CRunInfoView::OnTimer(CTimerSubject* /*subject*/) {
    const int64_t second = GetCurrentTimeUs() / kMicrosPerSecond;
    if (second == m_lastTimerSecond) {
        return;
    }
    m_lastTimerSecond = second;
    RefillRow();
}
