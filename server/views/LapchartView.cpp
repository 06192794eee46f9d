/*
 * Builds the lap chart by collecting the counting laps of all shown competitors, sorting them by
 * lap number and crossing order, and making one row per lap number. DefineColumns settles the mode
 * and the position columns before the first rows are built, since each row takes its width from
 * them. Rebuild first makes a key of everything the cells depend on and leaves the rows alone when
 * it equals the last one. Rows point at laps only during a rebuild: they are filled at its end and
 * then forget them.
 */
#include "server/views/LapchartView.h"

#include "core/foundation/Languages.h"
#include "core/kernel/Client.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/LapchartViewRow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The column count, the chart key and the collecting of laps all ask this, so they agree on who is
// shown. A row without a competitor counts as hidden.
bool IsHidden(const CBaseCompetitor* competitor) {
    return competitor == nullptr || (competitor->GetHidden() & 0x01) != 0;
}

// The laps that enter the chart: made after the warm-up, with a passing, counting as a lap; of
// laps in a row with the same number only the first.
void CollectLaps(const CResultRow& row, std::vector<const CLapRow*>& laps) {
    const CLapRow* taken = nullptr;
    const CLapRowStore& rows = row.GetLapRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        const CLapRow& lap = rows[index];
        if (lap.GetFlagKind() == CLapRow::kWarmUp || lap.GetPassingId() == -1 ||
            !lap.HasRule(CLapRow::kRuleCounts)) {
            continue;
        }
        // Compared with the last lap taken, not the last one seen: numbers 1, 2, 2, 3 give 1, 2,
        // 3, also when a skipped lap stands between the two 2s.
        if (taken != nullptr && taken->GetLapNumber() == lap.GetLapNumber()) {
            continue;
        }
        laps.push_back(&lap);
        taken = &lap;
    }
}

}  // namespace

CLapchartView::CLapchartView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {}

CLapchartView::~CLapchartView() = default;

bool CLapchartView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    m_special = GetParameters().HasValue("SpecialLapchart");
    m_countAfterLoad = IsLoading();
    AddChartColumns();
    BuildFirstRows();
    return true;
}

void CLapchartView::OnResultsChanged(int32_t code, CResultsSubject* subject,
                                     int64_t requestNumber) {
    // Happens once, at the first reload notice after loading has ended. The base class gets the
    // notice afterwards, so that rows it builds take the new position count and follow columns
    // already sent.
    if (m_countAfterLoad && code == kChangeReloaded && !IsLoading()) {
        m_countAfterLoad = false;
        ClearColumns();
        AddChartColumns();
        for (const CClient& client : GetSubscribers()) {
            SendColumns(client);
        }
    }
    CSnapshotResultView::OnResultsChanged(code, subject, requestNumber);
}

void CLapchartView::AddChartColumns() {
    // Counted from 0 each time, as this runs again after a load.
    m_positions = 0;
    if (CCompetitorContainer* competitors = GetTable()->GetCompetitors()) {
        auto& held = competitors->GetCompetitors();
        for (CBaseCompetitor* competitor = held.GetFirst(); competitor != nullptr;
             competitor = held.GetNext()) {
            m_positions += IsHidden(competitor) ? 0 : 1;
        }
    }
    // The columns must match, in number and order, the cells CLapchartViewRow writes. Two
    // positions make four columns in the normal chart (text, lap, 0, 1) and seven in the special
    // one (lap, then Res1, RM1, LBL1, Res2, RM2, LBL2).
    if (!m_special) {
        AddColumn(CBaseViewRow::kTypeString, "lgHeader_Competitors", 35, 0, false);
    }
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Lap", 35, 1, true);
    for (size_t position = 0; position < m_positions; ++position) {
        if (m_special) {
            for (const char* prefix : {"Res", "RM", "LBL"}) {
                const std::string key = prefix + std::to_string(position + 1);
                AddColumn(CBaseViewRow::kTypeDWord, key, 30, 1, false, false, key);
            }
        } else {
            const std::string key = std::to_string(position);
            AddColumn(CBaseViewRow::kTypeString, key, 30, 1, false, false, key);
        }
    }
}

bool CLapchartView::MakeChartKey(std::string& key) {
    // Each text goes in behind its length, so that neighbours cannot run together: "12" and "3A"
    // differ from "1" and "23A".
    const auto appendText = [&key](const std::string& text) {
        AppendKey(key, text.size());
        key += text;
    };
    AppendKey(key, m_positions);
    AppendKey(key, m_special);
    appendText(CLanguages::CurrentText("lgHeader_Competitors"));
    for (const auto& [id, row] : GetTable()->GetRowMap()) {
        const CBaseCompetitor* competitor = row->GetCompetitor();
        const bool hidden = IsHidden(competitor);
        AppendKey(key, id);
        AppendKey(key, hidden);
        // A hidden competitor adds only its id and the flag; its laps are not in the chart, so
        // they need not have been read.
        if (hidden) {
            continue;
        }
        const CLapValuesMemo::Laps* laps = FindLapMemo(*row);
        if (laps == nullptr) {
            // The key is left half made here; Rebuild drops it.
            return false;
        }
        AppendKey(key, laps->GetVersion());
        appendText(competitor->GetNumber());
        appendText(competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName));
    }
    return true;
}

bool CLapchartView::Rebuild() {
    std::string key;
    if (MakeChartKey(key)) {
        if (!m_chartKey.empty() && key == m_chartKey && RowsAsBuilt()) {
            // The same rows again.
            return true;
        }
        m_chartKey = std::move(key);
    } else {
        // An older key left standing could match at a later build, although the rows made now came
        // from other laps.
        m_chartKey.clear();
    }
    ClearRows();
    std::vector<const CLapRow*> laps;
    for (const auto& [key, row] : GetTable()->GetRowMap()) {
        if (!IsHidden(row->GetCompetitor())) {
            CollectLaps(*row, laps);
        }
    }
    // Sorted by their keys held beside them: a run's laps lie far apart in memory, and a sort
    // that read them through the pointers at every comparison would wait on each.
    struct Keyed {
        uint32_t lapNumber;
        int64_t elapsedTime;
        int32_t passingId;
        const CLapRow* lap;
    };
    const auto earlier = [](const Keyed& a, const Keyed& b) {
        return std::tie(a.lapNumber, a.elapsedTime, a.passingId) <
               std::tie(b.lapNumber, b.elapsedTime, b.passingId);
    };
    std::vector<Keyed> keyed;
    keyed.reserve(laps.size());
    uint32_t lastLap = 0;
    for (const CLapRow* lap : laps) {
        keyed.push_back({lap->GetLapNumber(), lap->GetElapsedTime(), lap->GetPassingId(), lap});
        lastLap = std::max(lastLap, lap->GetLapNumber());
    }
    // Counting needs a table as long as the highest lap number, so it is used only while that is
    // in proportion: 100 laps allow numbers up to 416. A single stray high number leads to the
    // plain sort instead of a huge table.
    if (lastLap <= 4 * keyed.size() + 16) {
        // Put in order of lap number by counting, then each lap number's laps by elapsed time
        // and passing id. No two laps have the same keys (a passing is one competitor's), so the
        // order is the one a single sort of them all gives.
        std::vector<size_t> first(static_cast<size_t>(lastLap) + 2, 0);
        for (const Keyed& entry : keyed) {
            ++first[entry.lapNumber + 1];
        }
        // Turns the counts into start places. Lap numbers 1, 1, 2 give counts 0, 0, 2, 1 and sums
        // 0, 0, 2, 3: lap 1 fills places 0 and 1, lap 2 place 2.
        for (size_t lap = 1; lap < first.size(); ++lap) {
            first[lap] += first[lap - 1];
        }
        std::vector<Keyed> byLap(keyed.size());
        // A copy that moves on as entries are placed; first must stay as it is, to bound the sorts
        // below.
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (const Keyed& entry : keyed) {
            byLap[next[entry.lapNumber]++] = entry;
        }
        for (size_t lap = 0; lap + 1 < first.size(); ++lap) {
            std::sort(byLap.begin() + static_cast<std::ptrdiff_t>(first[lap]),
                      byLap.begin() + static_cast<std::ptrdiff_t>(first[lap + 1]), earlier);
        }
        keyed.swap(byLap);
    } else {
        std::sort(keyed.begin(), keyed.end(), earlier);
    }
    // Brings laps into the order of keyed, because the groups are found in keyed and cut out of
    // laps by the same indexes.
    for (size_t index = 0; index < keyed.size(); ++index) {
        laps[index] = keyed[index].lap;
    }
    uint32_t rowId = 0;
    std::vector<const CLapRow*> firstGroup;
    for (size_t start = 0; start < laps.size();) {
        size_t end = start;
        while (end < laps.size() && keyed[end].lapNumber == keyed[start].lapNumber) {
            ++end;
        }
        std::vector<const CLapRow*> group(laps.begin() + static_cast<std::ptrdiff_t>(start),
                                          laps.begin() + static_cast<std::ptrdiff_t>(end));
        const auto lapNumber = static_cast<uint16_t>(keyed[start].lapNumber);
        if (rowId == 0) {
            // Copied before the group is moved into its row, for the heading to use.
            firstGroup = group;
        }
        AddRow(std::make_unique<CLapchartViewRow>(rowId++, *this, lapNumber, std::move(group)));
        // The heading follows the first lap's order; a chart of one lap number has none.
        if (rowId == 1 && end < laps.size() && !m_special) {
            AddRow(std::make_unique<CLapchartViewRow>(rowId++, *this, 0, firstGroup, true));
            // The heading is added second, with row id 1, and moved to the front, so the rows
            // begin with ids 1, 0, 2.
            std::rotate(Rows().begin(), Rows().end() - 1, Rows().end());
        }
        start = end;
    }
    for (const std::unique_ptr<CBaseViewRow>& row : Rows()) {
        row->FillCells(GetData());
        // The laps go with the next recalculation; the row keeps only its cells.
        static_cast<CLapchartViewRow&>(*row).ForgetLaps();
    }
    return true;
}
