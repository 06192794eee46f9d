// The result table's lists stay in order lap after lap: a row moved up by its lap lands where a
// full sort of the list would put it, in every list, with positions that count down the list.
// Each list's differences are those between neighbours and, added up from the top, to its first
// row. A race of 60 competitors in three classes, some with statuses that rank them last, whose
// laps come at pseudo-random paces so that rows pass, lap and fall behind each other and the
// lead changes hands.
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/LineLap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
constexpr uint32_t kGreenFlags = CLapRow::kGreen << CLapRow::kFlagKindShift;
constexpr size_t kCompetitors = 60;

class ResultTableOrderTest : public ::testing::TestWithParam<int> {
protected:
    ResultTableOrderTest() : m_table(nullptr, nullptr), m_random(20261214) {
        m_rules.SetDefaults();
        m_table.SetRuleTable(&m_rules);
        m_table.SetType(GetParam());
        m_table.SetFlags(CBaseRun::kFlagStarted);
        m_line.SetId(257);
        m_line.SetFlags(CBaseTimeline::kLapCounter);
        const std::array<const char*, 3> classes = {"A", "B", "C"};
        for (size_t i = 0; i < kCompetitors; ++i) {
            CBaseCompetitor& competitor = m_competitors[i];
            competitor.SetId(static_cast<uint32_t>(i + 1));
            competitor.SetNumber(std::to_string(Draw(99)));
            competitor.SetClass(classes[Draw(3)]);
            competitor.SetStartPosition(static_cast<uint16_t>(Draw(kCompetitors)));
            if (Draw(10) == 0) {
                competitor.SetStatus(static_cast<uint8_t>(3 + Draw(5)));
            }
        }
        m_passings.emplace_back(99999);
        m_passings.back().SetTimeOfDay(kRaceStart);
        m_start = std::make_unique<CLapRow>(nullptr, 9999, &m_table, &m_rules);
        m_start->InitFromPassing(m_passings.back(), nullptr, kGreenFlags, nullptr);
        m_start->ClearElapsedTime();
        for (size_t i = 0; i < kCompetitors; ++i) {
            m_table.CreateRow(&m_competitors[i])->SetReferenceLap(m_start.get());
            m_next[i] = kRaceStart + static_cast<int64_t>(Draw(3000)) * 1000;
            m_pace[i] = static_cast<int64_t>(40 + Draw(40)) * kSecond;
        }
        m_table.RebuildLists();
    }

    size_t Draw(size_t below) { return static_cast<size_t>(m_random() % below); }

    // The next crossing of the line: mostly the competitor due first, at times any other.
    void NextLap() {
        size_t i = Draw(kCompetitors);
        if (Draw(4) != 0) {
            i = static_cast<size_t>(std::min_element(m_next.begin(), m_next.end()) -
                                    m_next.begin());
        }
        m_passings.emplace_back(static_cast<uint32_t>(m_passings.size() + 1));
        CBasePassing& passing = m_passings.back();
        passing.SetTimeOfDay(m_next[i]);
        passing.SetTransponderCode(static_cast<uint32_t>(1000 + i));
        passing.SetTimelineId(257);
        m_next[i] += m_pace[i] + static_cast<int64_t>(Draw(5000)) * 1000;
        TakeLineLap(m_table, *m_table.FindRow(static_cast<uint32_t>(i + 1)), passing, m_line,
                    kGreenFlags);
    }

    // The list as a full sort by the comparison would leave it, and its positions.
    static void ExpectSorted(const CResultTable::RowList& list, CResultTable::Comparison compare,
                             int kind, int lap) {
        CResultTable::RowList sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [compare](CResultRow* a, CResultRow* b) { return compare(*a, *b) < 0; });
        ASSERT_EQ(list, sorted) << "list " << kind << " after lap " << lap;
        for (size_t i = 0; i < list.size() && kind >= 0; ++i) {
            ASSERT_EQ(list[i]->GetPosition(kind), i + 1) << "list " << kind << " after lap " << lap;
        }
    }

    // The difference to the row ahead, of every row but the first.
    static void ExpectDifferences(const CResultTable::RowList& list,
                                  CResultTable::DifferenceFunction difference, int kind, int lap) {
        for (size_t i = 1; i < list.size(); ++i) {
            const int64_t d = difference(*list[i - 1], *list[i]);
            ASSERT_EQ(list[i]->GetDifferenceToAhead(kind), d == CResultTable::kNoTime ? 0 : d)
                << "list " << kind << " row " << i << " after lap " << lap;
        }
    }

    // The difference to the first row, of every row, as a walk from the top would add it up:
    // a time adds to the row ahead's, a lap difference takes its laps and keeps its own time.
    static void ExpectDifferencesToLeader(const CResultTable::RowList& list,
                                          CResultTable::DifferenceFunction difference, int kind,
                                          int lap) {
        int64_t ahead = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            int64_t expected = 0;
            if (i > 0) {
                const int64_t d = difference(*list[i - 1], *list[i]);
                if (d == CResultTable::kNoTime) {
                    expected = 0;
                } else if (CResultTable::LapPart(d) == 0) {
                    expected = ahead == CResultTable::kNoTime ? ahead : ahead + d;
                } else {
                    const uint64_t laps =
                        (static_cast<uint64_t>(CResultTable::LapPart(ahead)) +
                         CResultTable::LapPart(d)) &
                        0xFFFF;
                    expected = static_cast<int64_t>((laps << CResultTable::kLapShift) |
                                                    (static_cast<uint64_t>(d) &
                                                     CResultTable::kTimePartMask));
                }
            }
            ASSERT_EQ(list[i]->GetDifferenceToLeader(kind), expected)
                << "list " << kind << " row " << i << " after lap " << lap;
            ahead = expected;
        }
    }

    CTheMatrix m_rules;
    CResultTable m_table;
    CBaseTimeline m_line;
    std::array<CBaseCompetitor, kCompetitors> m_competitors;
    std::deque<CBasePassing> m_passings;
    std::unique_ptr<CLapRow> m_start;
    std::array<int64_t, kCompetitors> m_next{};
    std::array<int64_t, kCompetitors> m_pace{};
    std::minstd_rand m_random;
};

TEST_P(ResultTableOrderTest, EveryListHasTheDifferencesBetweenNeighboursAfterEveryLap) {
    for (int lap = 1; lap <= 1500; ++lap) {
        NextLap();
        ExpectDifferences(*m_table.GetResultRows(CResultRow::kOverall),
                          &CResultTable::RaceDifference, CResultRow::kOverall, lap);
        ExpectDifferences(*m_table.GetResultRows(CResultRow::kOverallBestLap),
                          &CResultTable::BestLapDifference, CResultRow::kOverallBestLap, lap);
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClass)) {
            ExpectDifferences(*list, &CResultTable::RaceDifference, CResultRow::kClass, lap);
        }
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClassBestLap)) {
            ExpectDifferences(*list, &CResultTable::BestLapDifference, CResultRow::kClassBestLap,
                              lap);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_P(ResultTableOrderTest, EveryListHasTheDifferencesToItsFirstRowAfterEveryLap) {
    for (int lap = 1; lap <= 1500; ++lap) {
        NextLap();
        ExpectDifferencesToLeader(*m_table.GetResultRows(CResultRow::kOverall),
                                  &CResultTable::RaceDifference, CResultRow::kOverall, lap);
        ExpectDifferencesToLeader(*m_table.GetResultRows(CResultRow::kOverallBestLap),
                                  &CResultTable::BestLapDifference, CResultRow::kOverallBestLap,
                                  lap);
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClass)) {
            ExpectDifferencesToLeader(*list, &CResultTable::RaceDifference, CResultRow::kClass,
                                      lap);
        }
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClassBestLap)) {
            ExpectDifferencesToLeader(*list, &CResultTable::BestLapDifference,
                                      CResultRow::kClassBestLap, lap);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_P(ResultTableOrderTest, EveryListIsInOrderAfterEveryLap) {
    for (int lap = 1; lap <= 1500; ++lap) {
        NextLap();
        ExpectSorted(*m_table.GetResultRows(CResultRow::kOverall), &CResultTable::CompareRaceOrder,
                     CResultRow::kOverall, lap);
        ExpectSorted(*m_table.GetResultRows(CResultRow::kOverallBestLap),
                     &CResultTable::CompareBestLapOrder, CResultRow::kOverallBestLap, lap);
        ExpectSorted(m_table.GetCorrectedRaceOrder(), &CResultTable::CompareCorrectedRaceOrder,
                     -1, lap);
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClass)) {
            ExpectSorted(*list, &CResultTable::CompareRaceOrder, CResultRow::kClass, lap);
        }
        for (const auto& [name, list] : m_table.GetClassMap(CResultRow::kClassBestLap)) {
            ExpectSorted(*list, &CResultTable::CompareBestLapOrder, CResultRow::kClassBestLap,
                         lap);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
    // The race went on long enough for the lead to change hands.
    EXPECT_GE(m_table.GetLeaderHistory().size(), GetParam() == CBaseRun::kTypeRace ? 3u : 0u);
    // The race went on long enough for the field to spread over several laps.
    const CResultTable::RowList& race = *m_table.GetResultRows(CResultRow::kOverall);
    EXPECT_GE(race.front()->GetLaps(), race[race.size() / 2]->GetLaps() + 1);
}

INSTANTIATE_TEST_SUITE_P(RaceAndPractice, ResultTableOrderTest,
                         ::testing::Values(CBaseRun::kTypeRace, CBaseRun::kTypePractice));

}  // namespace
