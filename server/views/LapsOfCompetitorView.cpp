/*
 * Lists the laps of each competitor that passes the filter, grouped under a title and in the order
 * of the result ranking. Rebuild walks the ranking, takes each competitor's lap values from the
 * memo, and makes a key that decides whether its earlier rows can be kept. Only when they cannot
 * be taken over as a whole does AddCompetitorRows go through the laps one by one.
 */
#include "server/views/LapsOfCompetitorView.h"

#include "core/model/BaseCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/LapsOfCompetitorViewRow.h"

#include <memory>

namespace {

constexpr uint8_t kText = CBaseViewRow::kTypeString;

}  // namespace

namespace {

// A lap, or its fields as the lap memo read them.
template <typename Lap>
bool Listed(const Lap& lap) {
    // One rule for both kinds of argument, whose getters have the same names, so that a list made
    // from the memo holds the same laps as one made from the laps themselves.
    return !lap.IsRemoved() && lap.GetPassingId() != -1 && lap.HasRule(CLapRow::kRuleCounts) &&
           lap.GetLapNumber() != 0;
}

}  // namespace

CLapsOfCompetitorView::CLapsOfCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {
    // Every row comes from AddReusedRow or AddReusedRowWithNaturalId.
    KeepRowIdsBetweenBuilds();
}

CLapsOfCompetitorView::~CLapsOfCompetitorView() = default;

void CLapsOfCompetitorView::ReadFilter() {
    std::string filter;
    GetParameters().GetString("FilterCompetitors", filter);
    m_filter = CCompetitorFilter(filter);
}

bool CLapsOfCompetitorView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    // Has to come before BuildFirstRows, since Rebuild asks the filter about every competitor.
    ReadFilter();
    AddColumn(kText, "lgHeader_Lap", 40, 1, false);
    AddColumn(kText, "lgHeader_Laptime", 60, 1, false);
    AddColumn(kText, "lgHeader_Diff", 60, 1, false);
    AddColumn(kText, "lgHeader_Gap", 60, 1, false);
    AddColumn(kText, "lgHeader_TimeOfDay", 80, 1, false);
    AddTrackSectionColumns();
    BuildFirstRows();
    return true;
}

bool CLapsOfCompetitorView::IsListed(const CLapRow& lap) {
    return Listed(lap);
}

bool CLapsOfCompetitorView::IsListed(const CLapValuesMemo::Laps::LapFields& lap) {
    return Listed(lap);
}

std::string CLapsOfCompetitorView::GroupTitle(const CResultRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    // Without a competitor the group gets an empty title; otherwise number 7 gives "(7) " and the
    // name.
    if (competitor == nullptr) {
        return std::string();
    }
    return "(" + competitor->GetNumber() + ") " +
           competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName);
}

const std::vector<CResultRow*>* CLapsOfCompetitorView::RankingToShow() const {
    const CResultTable::RowList* list = GetTable()->GetResultRows(GetOrderKind());
    // A missing and an empty ranking both become null, so callers need one test.
    return list != nullptr && !list->empty() ? list : nullptr;
}

bool CLapsOfCompetitorView::Rebuild() {
    const std::vector<CResultRow*>* list = RankingToShow();
    if (list == nullptr) {
        // Returns before ClearRows, so the rows of the last build stay.
        return false;
    }
    ClearRows();
    ClearTexts();
    uint32_t groupKey = kFirstGroupKey;
    for (CResultRow* resultRow : *list) {
        if (!m_filter.Passes(static_cast<uint32_t>(resultRow->GetCompetitorId()))) {
            continue;
        }
        SetText(groupKey, GroupTitle(*resultRow));
        const CLapValuesMemo::Laps* memo = GetLapMemo(*resultRow);
        m_rowsKey.clear();
        AppendRowsKey(m_rowsKey, *resultRow, groupKey);
        const bool keep = BeginCompetitor(resultRow->GetCompetitorId(), memo, m_rowsKey);
        if (!keep || !TakeHeldRows()) {
            AddCompetitorRows(*resultRow, groupKey, memo, keep);
        }
        // Moves on by 2 for each competitor shown; one the filter stops uses no key, so the groups
        // stay evenly spaced.
        groupKey += 2;
    }
    return true;
}

void CLapsOfCompetitorView::AppendRowsKey(std::string& key, const CResultRow& /*row*/,
                                          uint32_t groupKey) const {
    // The group key depends on the place in the list: a competitor dropping from first to second
    // gets one 2 higher, so its rows key changes although its laps did not.
    AppendKey(key, groupKey);
}

void CLapsOfCompetitorView::AddCompetitorRows(CResultRow& resultRow, uint32_t groupKey,
                                              const CLapValuesMemo::Laps* memo, bool keep) {
    // The last lap listed, not the one before in the store: laps left out in between are passed
    // over. It is null for the first row.
    const CLapRow* previous = nullptr;
    const CLapRowStore& laps = resultRow.GetLapRows();
    for (size_t index = 0; index < laps.size(); ++index) {
        // The memo has the lap's fields at hand; the lap itself lies far away.
        const CLapRow& lap = laps[index];
        // The memo has one entry per lap in store order, so the same index fits both. That holds
        // only for a memo read from these very laps.
        if (memo != nullptr ? !IsListed(memo->GetLapFields(index)) : !IsListed(lap)) {
            continue;
        }
        const int32_t passingId =
            memo != nullptr ? memo->GetLapFields(index).GetPassingId() : lap.GetPassingId();
        CLapsOfCompetitorViewRow& row = AddReusedRowWithNaturalId<CLapsOfCompetitorViewRow>(
            *this, passingId, &resultRow, lap, previous, groupKey);
        // Set before KeepOrFill, so that the row has the memo at hand there.
        row.SetLapMemo(memo, index);
        row.KeepOrFill(GetData(), keep);
        previous = &lap;
    }
}
