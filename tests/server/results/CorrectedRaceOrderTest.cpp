// The corrected race order after every lap, row removed, row added and rebuild of small races:
// a lap moves the row up past the rows it beats and stops at the first it does not, even where
// the list above it is out of order (a correction of total time makes a row's corrected figures
// worse at its first crossing, so the row stays above rows it no longer beats); every row of
// the list keeps its place there, so that a lap finds it without a search.
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/LineLap.h"
#include "tests/server/results/StartedRaceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;
constexpr uint8_t kDeleted = 0x01;

struct Entrant {
    const char* className;
    int64_t correctionSeconds;
    int16_t correctionLaps;
    bool deleted;
};

struct Step {
    enum What { kLap, kRemove, kAdd, kChangeClass };
    What what;
    size_t entrant;
    // A lap's crossing, in seconds after the start.
    int64_t seconds;
    // The class a change gives the entrant.
    const char* className;
};

Step Lap(size_t entrant, int64_t seconds) {
    return {Step::kLap, entrant, seconds, nullptr};
}
Step Remove(size_t entrant) {
    return {Step::kRemove, entrant, 0, nullptr};
}
Step Add(size_t entrant) {
    return {Step::kAdd, entrant, 0, nullptr};
}
Step ChangeClass(size_t entrant, const char* className) {
    return {Step::kChangeClass, entrant, 0, className};
}

struct Case {
    const char* name;
    std::vector<Entrant> entrants;
    std::vector<Step> steps;
    // Some step leaves the list out of order: a row's corrected figures got worse.
    bool leavesOutOfOrder;
};

// Corrections before the start: a time correction alone puts a row ahead of every row with the
// same laps until it crosses the line.
const Entrant kPlain{"A", 0, 0, false};
const Entrant kCorrectedTime{"A", 30, 0, false};
const Entrant kCorrectedLaps{"B", 0, 1, false};
const Entrant kDeletedEntrant{"A", 0, 0, true};

const Case kCases[] = {
    {"TimeCorrectionWorseAtFirstCrossing",
     {kPlain, kCorrectedTime, kPlain, kCorrectedTime},
     {Lap(0, 40), Lap(2, 41), Lap(1, 42), Lap(3, 43), Lap(0, 80), Lap(1, 81), Lap(2, 82),
      Lap(3, 83), Lap(3, 120), Lap(1, 121), Lap(0, 122), Lap(2, 123)},
     true},
    {"CorrectedRowLastToCrossGoesToTheTop",
     {kPlain, kPlain, kPlain, kCorrectedTime, kCorrectedLaps},
     {Lap(0, 40), Lap(1, 41), Lap(2, 42), Lap(4, 43), Lap(3, 44), Lap(3, 70), Lap(4, 71),
      Lap(0, 80), Lap(1, 81), Lap(2, 82), Lap(3, 96), Lap(4, 99)},
     true},
    {"LapCorrectionsInTwoClasses",
     {{"A", 0, 1, false}, {"B", 0, -1, false}, {"A", 0, 0, false}, {"B", 0, 2, false}},
     {Lap(0, 40), Lap(1, 41), Lap(2, 42), Lap(3, 43), Lap(1, 70), Lap(1, 100), Lap(0, 101),
      Lap(2, 102), Lap(3, 103), Lap(2, 140), Lap(0, 150)},
     false},
    {"RowsRemovedAndAddedAgain",
     {kPlain, kCorrectedTime, kPlain, kPlain, kCorrectedLaps},
     {Lap(0, 40), Lap(1, 41), Lap(2, 42), Remove(0), Lap(3, 43), Lap(4, 44), Lap(2, 80),
      Add(0), Lap(0, 81), Remove(4), Lap(1, 82), Remove(2), Add(4), Lap(3, 83), Lap(4, 84),
      Add(2), Lap(2, 120), Lap(0, 121), Lap(4, 122)},
     true},
    {"ClassChangesRebuildTheLists",
     {kPlain, kCorrectedTime, {"B", 0, 0, false}, {"B", 45, 0, false}, kCorrectedLaps},
     {Lap(0, 40), Lap(2, 41), ChangeClass(1, "B"), Lap(4, 42), Lap(1, 43), Lap(0, 80),
      ChangeClass(0, "C"), Lap(3, 81), Lap(2, 82), ChangeClass(3, "A"), Lap(1, 90),
      Lap(3, 95), Lap(4, 100), Lap(0, 120)},
     true},
    {"DeletedCompetitorsRowStaysOutOfTheList",
     {kPlain, kDeletedEntrant, kCorrectedTime, kPlain},
     {Lap(1, 30), Lap(0, 40), Lap(2, 41), Lap(1, 60), Lap(3, 42), Lap(1, 61), Remove(1),
      Add(1), Lap(1, 90), Lap(0, 91)},
     true},
};

void PrintTo(const Case& race, std::ostream* out) {
    *out << race.name;
}

class CorrectedRaceOrderTest : public ::testing::TestWithParam<Case>, protected StartedRaceTable {
protected:
    CorrectedRaceOrderTest() {
        m_passings.emplace_back(99999);
        m_passings.back().SetTimeOfDay(kRaceStart);
        m_start = std::make_unique<CLapRow>(nullptr, 9999, &m_table, &m_rules);
        m_start->InitFromPassing(m_passings.back(), nullptr, kGreenFlags, nullptr);
        m_start->ClearElapsedTime();
        const std::vector<Entrant>& entrants = GetParam().entrants;
        m_competitors.resize(entrants.size());
        for (size_t i = 0; i < entrants.size(); ++i) {
            CBaseCompetitor& competitor = m_competitors[i];
            competitor.SetId(static_cast<uint32_t>(i + 1));
            competitor.SetNumber(std::to_string(i + 1));
            competitor.SetStartPosition(static_cast<uint16_t>(i + 1));
            competitor.SetClass(entrants[i].className);
            competitor.SetCorrectionTotalTime(entrants[i].correctionSeconds * kSecond);
            competitor.SetCorrectionLaps(entrants[i].correctionLaps);
            competitor.SetHidden(entrants[i].deleted ? kDeleted : 0);
            AddRow(i);
        }
        m_table.RebuildLists();
        m_expected = SortedRows();
    }

    CResultRow* Row(size_t entrant) const {
        return m_table.FindRow(static_cast<uint32_t>(entrant + 1));
    }

    void AddRow(size_t entrant) {
        m_table.CreateRow(&m_competitors[entrant])->SetReferenceLap(m_start.get());
    }

    // The rows as a full sort leaves them, from the rows by competitor id.
    CResultTable::RowList SortedRows() const {
        CResultTable::RowList rows;
        for (const auto& [id, row] : m_table.GetRowMap()) {
            if ((row->GetCompetitor()->GetHidden() & kDeleted) == 0) {
                rows.push_back(row.get());
            }
        }
        std::stable_sort(rows.begin(), rows.end(), [](CResultRow* a, CResultRow* b) {
            return CResultTable::CompareCorrectedRaceOrder(*a, *b) < 0;
        });
        return rows;
    }

    void Take(const Step& step) {
        switch (step.what) {
        case Step::kLap: {
            m_passings.emplace_back(static_cast<uint32_t>(m_passings.size() + 1));
            CBasePassing& passing = m_passings.back();
            passing.SetTimeOfDay(kRaceStart + step.seconds * kSecond);
            passing.SetTransponderCode(static_cast<uint32_t>(1000 + step.entrant));
            passing.SetTimelineId(257);
            CResultRow* row = Row(step.entrant);
            TakeLineLap(m_table, *row, passing, m_line, kGreenFlags);
            // The row passes the rows above it that it beats, and no other.
            auto at = std::find(m_expected.begin(), m_expected.end(), row);
            if (at != m_expected.end()) {
                for (; at != m_expected.begin() &&
                       CResultTable::CompareCorrectedRaceOrder(*row, **(at - 1)) < 0;
                     --at) {
                    std::iter_swap(at, at - 1);
                }
            }
            break;
        }
        case Step::kRemove: {
            const CResultRow* row = Row(step.entrant);
            m_expected.erase(std::remove(m_expected.begin(), m_expected.end(), row),
                             m_expected.end());
            m_table.RemoveRow(&m_competitors[step.entrant]);
            break;
        }
        case Step::kAdd:
            AddRow(step.entrant);
            if ((m_competitors[step.entrant].GetHidden() & kDeleted) == 0) {
                m_expected.push_back(Row(step.entrant));
            }
            break;
        case Step::kChangeClass:
            m_competitors[step.entrant].SetClass(step.className);
            m_table.RebuildLists();
            m_expected = SortedRows();
            break;
        }
    }

    std::vector<CBaseCompetitor> m_competitors;
    std::deque<CBasePassing> m_passings;
    std::unique_ptr<CLapRow> m_start;
    CResultTable::RowList m_expected;
};

TEST_P(CorrectedRaceOrderTest, EveryRowKeepsItsPlaceInTheOrderALapMovesItTo) {
    const Case& race = GetParam();
    bool outOfOrder = false;
    for (size_t s = 0; s < race.steps.size(); ++s) {
        Take(race.steps[s]);
        const CResultTable::RowList& order = m_table.GetCorrectedRaceOrder();
        ASSERT_EQ(order, m_expected) << "after step " << s;
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(order[i]->GetCorrectedPlace(), i) << "row " << i << " after step " << s;
        }
        outOfOrder = outOfOrder || order != SortedRows();
        // The class lists hold each class's rows once.
        std::map<std::string, size_t> classRows;
        for (const CResultRow* row : order) {
            ++classRows[row->GetCompetitor()->GetClass()];
        }
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClass)) {
            ASSERT_EQ(list->size(), classRows[name]) << name << " after step " << s;
        }
    }
    EXPECT_EQ(outOfOrder, race.leavesOutOfOrder);
}

INSTANTIATE_TEST_SUITE_P(SmallRaces, CorrectedRaceOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
