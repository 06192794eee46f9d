/*
 * Builds a table of counted laps with typed cells, going through the ranking list and, within it,
 * each competitor's laps in stored order. DefineColumns stores the filter and the competitor-info
 * switch before the first rows are built, as Rebuild reads both. Rebuild starts from an empty
 * table but saves work on two levels: a competitor's held rows may be taken over as a whole, and
 * otherwise each row decides in KeepOrFill whether its cells can stay.
 */
#include "server/views/LaptimesView.h"

#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/LaptimesViewRow.h"

#include <memory>

namespace {

constexpr uint8_t kDWord = CBaseViewRow::kTypeDWord;
constexpr uint8_t kInteger = CBaseViewRow::kTypeInteger;
constexpr uint8_t kDouble = CBaseViewRow::kTypeDouble;
constexpr uint8_t kTime = CBaseViewRow::kTypeTime;
constexpr uint8_t kDiff = CBaseViewRow::kTypeDiff;

}  // namespace

CLaptimesView::CLaptimesView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {
    // Every row comes from AddReusedRow or AddReusedRowWithNaturalId.
    KeepRowIdsBetweenBuilds();
}

CLaptimesView::~CLaptimesView() = default;

bool CLaptimesView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    std::string filter;
    GetParameters().GetString("FilterCompetitors", filter);
    m_filter = CCompetitorFilter(filter);
    // Starts at 0, so the competitor's cells stay off unless the parameter sets another number;
    // any value but 0 turns them on.
    int32_t competitorInfo = 0;
    GetParameters().GetInt("AddCompetitorInfo", competitorInfo);
    m_competitorInfo = competitorInfo != 0;

    AddColumn(kDWord, "lgHeader_ResultID", 40, 1, false);
    AddColumn(kTime, "lgHeader_TimeOfDay", 80, 1, true);
    AddColumn(kTime, "lgHeader_PhTime", 80, 1, false);
    AddColumn(kInteger, "lgHeader_LeadLap", 40, 1, true);
    AddColumn(kInteger, "lgHeader_Lap", 40, 1, true);
    AddColumn(kTime, "lgHeader_Laptime", 85, 1, true);
    AddColumn(kDouble, "lgHeader_Speed", 70, 1, false);
    AddColumn(kDiff, "lgHeader_Gap", 70, 1, true);
    AddColumn(kDiff, "lgHeader_Diff", 70, 1, true);
    AddColumn(kInteger, "lgHeader_RMFlags", 40, 0, false);
    AddColumn(kInteger, "lgHeader_Hits", 40, 1, false);
    AddColumn(kInteger, "lgHeader_Strength", 40, 1, false);
    AddColumn(kInteger, "lgHeader_Noise", 40, 1, false);
    AddTrackSectionColumns();
    if (m_competitorInfo) {
        AddCompetitorColumnGroup(false);
    }
    BuildFirstRows();
    return true;
}

namespace {

// A lap, or its fields as the lap memo read them.
template <typename Lap>
bool Listed(const Lap& lap) {
    // A lap has to meet all four conditions. Ruling out -1 also matters to Rebuild, which uses the
    // passing id as the row's id.
    return !lap.IsRemoved() && lap.GetPassingId() != -1 && lap.HasRule(CLapRow::kRuleCounts) &&
           lap.GetLapTime() != CLapRow::kNoTime;
}

}  // namespace

bool CLaptimesView::IsListed(const CLapRow& lap) {
    return Listed(lap);
}

bool CLaptimesView::Rebuild() {
    // Done before the list is looked up, so that a missing list leaves no rows from the last
    // build.
    ClearRows();
    // The class orders have no list: the table goes out empty.
    const CResultTable::RowList* list = GetTable()->GetResultRows(GetOrderKind());
    if (list == nullptr) {
        return true;
    }
    for (CResultRow* resultRow : *list) {
        if (!m_filter.Passes(static_cast<uint32_t>(resultRow->GetCompetitorId()))) {
            continue;
        }
        const CLapValuesMemo::Laps* memo = GetLapMemo(*resultRow);
        const bool keep = BeginCompetitor(resultRow->GetCompetitorId(), memo);
        // The competitor's cells come from its record and the store, which no key covers.
        if (keep && !m_competitorInfo && TakeHeldRows()) {
            // The laps need not be walked when the held rows were taken. If they were not, the
            // loop below adds the rows one by one, still with `keep`.
            continue;
        }
        // Starts anew for each competitor, so a first listed lap is not compared with another
        // competitor's lap.
        const CLapRow* previous = nullptr;
        const CLapRowStore& laps = resultRow->GetLapRows();
        // Counts unlisted laps too, because the memo is indexed like the lap store: if the middle
        // one of three laps is unlisted, the rows get places 0 and 2.
        for (size_t index = 0; index < laps.size(); ++index) {
            // The memo has the lap's fields at hand; the lap itself lies far away.
            const CLapRow& lap = laps[index];
            if (memo != nullptr ? !Listed(memo->GetLapFields(index)) : !Listed(lap)) {
                continue;
            }
            // Belongs to the lap and not to its position, so the row's id does not shift when an
            // earlier lap is added or drops out.
            const int32_t passingId =
                memo != nullptr ? memo->GetLapFields(index).GetPassingId() : lap.GetPassingId();
            CLaptimesViewRow& row = AddReusedRowWithNaturalId<CLaptimesViewRow>(
                *this, passingId, resultRow, lap, previous);
            // Has to come before KeepOrFill, so that a fill finds the memo and place of this lap
            // and not those from the row's last use.
            row.SetLapMemo(memo, index);
            row.KeepOrFill(GetData(), keep);
            // Moves on only for listed laps: with laps 3, 4 and 5 and 4 unlisted, lap 5 is given
            // lap 3 as the one before.
            previous = &lap;
        }
    }
    return true;
}
