// The driver views: a race of two cars with two drivers each played through the replay's data
// manager stand-in, and the order of driver rows as a strict weak ordering.
#include "server/views/DriverResultView.h"
#include "server/views/DriverResultViewRow.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/DriverResult.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace racerun;

// 10:06:30 as a time of day, in the unit of the passings' times.
constexpr int64_t kEnd = 10 * 3600 * kSecond + 6 * 60 * kSecond + 30 * kSecond;

RaceCase DriverCase() {
    return ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) +
                    "/driver-views-two-drivers");
}

// Name, best lap and its lap number, second best and its lap, laps.
struct CaseDriver {
    // Lap times here are whole seconds and are multiplied by kSecond when compared with the cells.
    const char* name;
    int64_t best;
    int32_t bestLap;
    int64_t second;
    int32_t secondLap;
};

// The trace puts the driver's name on each failure, as the checks are called for several rows in a
// row.
void ExpectDriver(const CVxView& view, const CVxViewRow& row, const CaseDriver& driver) {
    SCOPED_TRACE(driver.name);
    EXPECT_EQ(CellText(view, row, "lgHeader_Name"), driver.name);
    EXPECT_EQ(Cell(view, row, "lgHeader_BestTm")->GetInt64(), driver.best * kSecond);
    EXPECT_EQ(Cell(view, row, "lgHeader_In_Lap")->GetInteger(), driver.bestLap);
    EXPECT_EQ(Cell(view, row, "lgHeader_2nd_Best")->GetInt64(), driver.second * kSecond);
    EXPECT_EQ(Cell(view, row, "lgHeader_2nd_Lap")->GetInteger(), driver.secondLap);
}

// Anna's 60 s equals Dan's best below, so their second bests, 61 s and 64 s, have to decide
// between them.
const CaseDriver kAnna = {"Anna", 60, 2, 61, 1};
const CaseDriver kBert = {"Bert", 59, 4, 60, 6};
const CaseDriver kCleo = {"Cleo", 61, 3, 62, 1};
const CaseDriver kDan = {"Dan", 60, 4, 64, 6};

class DriverViewsTest : public testing::Test {
protected:
    // Set before each test of this class, because the limits in the headings are written with the
    // default decimals, as in "1:00.180".
    void SetUp() override { SetDefaultTimeDecimals(3); }
};

TEST_F(DriverViewsTest, TheDriversOfEachCarStandUnderItsNameOrderedByTheirBestLaps) {
    RaceRun run(DriverCase(), {});
    CVxView* view = run.Subscribe("lgView_DriverCompetitors", CParameters());
    run.PlayUntil(kEnd);
    // The one view subscribed in this run, as the server holds it. Its order is needed because the
    // rows are compared by place.
    const CBaseView& server = *run.Loopback().Generator().GetView(0);
    // Run once after the live race and once after a full recalculation, since both ways must lead
    // to the same view.
    const auto check = [&] {
        ASSERT_EQ(view->GetVisibleRows().size(), 4u);
        const auto rows = InServerOrder(server, *view);
        ExpectDriver(*view, *rows[0], kBert);
        ExpectDriver(*view, *rows[1], kAnna);
        ExpectDriver(*view, *rows[2], kDan);
        ExpectDriver(*view, *rows[3], kCleo);
        // The group ties a row to its car: the same number is the key of the attribute with the
        // car's name, so 3 leads to "Team Red". Drivers are ordered within their car, so Bert with
        // 59 s stands before Anna with 60 s.
        EXPECT_EQ(rows[0]->GetGroup(), 3);
        EXPECT_EQ(rows[1]->GetGroup(), 3);
        EXPECT_EQ(rows[2]->GetGroup(), 5);
        EXPECT_EQ(view->GetAttribute(3), "Team Red");
        EXPECT_EQ(view->GetAttribute(5), "Team Blue");
        // Anna drove laps 1-3, Bert 4-6.
        EXPECT_EQ(Cell(*view, *rows[1], "lgHeader_Laps")->GetInteger(), 3);
        // Bert's two best laps, 59 s and 60 s, leave 63 s of these 182 s for his remaining lap.
        EXPECT_EQ(Cell(*view, *rows[0], "lgHeader_TotalTm")->GetInt64(), 182 * kSecond);
    };
    check();
    run.Recalculate();
    check();
}

TEST_F(DriverViewsTest, TheDriverResultsRankAllDriversAndClassifyThemByTheRunsSettings) {
    RaceRun run(DriverCase(), {});
    // The settings belong to the result table of this run, so they do not reach other tests.
    run.Table().GetExtraSettings().SetString("type", "bestlaptime");
    run.Table().GetExtraSettings().SetString("percentage", "102");
    CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
    run.PlayUntil(kEnd);
    const CBaseView& server = *run.Loopback().Generator().GetView(0);
    const auto check = [&] {
        ASSERT_EQ(view->GetVisibleRows().size(), 4u);
        const auto rows = InServerOrder(server, *view);
        // Anna's second best (61 s) puts her before Dan (64 s).
        ExpectDriver(*view, *rows[0], kBert);
        ExpectDriver(*view, *rows[1], kAnna);
        ExpectDriver(*view, *rows[2], kDan);
        ExpectDriver(*view, *rows[3], kCleo);
        // Positions run on over both cars and also over those not classified, starting at 1.
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(Cell(*view, *rows[i], "lgHeader_Pos")->GetDWord(), i + 1);
        }
        // 102 % of 59 s: 1:00.180; Cleo's 61 s is beyond it.
        EXPECT_EQ(view->GetAttribute(0),
                  CLanguages::CurrentText("lgLabel_NotClassified") + " (102% = 1:00.180)");
        // Group 1 holds the classified drivers, group 0 the others. Dan's 60 s lie within the
        // limit of 60.18 s.
        EXPECT_EQ(rows[2]->GetGroup(), 1);
        EXPECT_EQ(rows[3]->GetGroup(), 0);
    };
    check();
    run.Recalculate();
    check();
}

// The classification rules as tables: each row's driver by its best lap and laps.
TEST_F(DriverViewsTest, TheClassificationRules) {
    // Empty strings mean that a setting is left out altogether.
    struct Case {
        const char* type;
        const char* percentage;
        const char* extraKey;
        const char* extraValue;
        std::string text;
        std::vector<int> classified;
    };
    const std::string notClassified = CLanguages::CurrentText("lgLabel_NotClassified");
    // With no type or no percentage for a best lap, everybody is classified and the heading has no
    // limit. For the top two, the limit is taken from the mean of the two best laps: (59 + 60) / 2
    // = 59.5 s, and 101 % of it is 60.095 s, so Cleo's 61 s miss it. For laps, 75 % of three is
    // 2.25, rounded up to 3, and a missing percentage counts as 0. A maxpos of 3 is the first
    // place left out, not the last one kept.
    const std::vector<Case> cases = {
        {"", "", "", "", notClassified, {1, 1, 1, 1}},
        {"bestlaptime", "", "", "", notClassified, {1, 1, 1, 1}},
        {"bestlaptime_topx", "101", "topx", "2",
         notClassified + " (101% " + CLanguages::CurrentText("lgLabel_Top_X") + " 2 = 1:00.095)",
         {1, 1, 1, 0}},
        {"laps", "75", "", "", notClassified + " (75% = 3 " +
                                    CLanguages::CurrentText("lgHeader_Laps") + ")",
         {1, 1, 1, 1}},
        {"laps", "", "", "", notClassified + " (0% = 0 " +
                                  CLanguages::CurrentText("lgHeader_Laps") + ")",
         {1, 1, 1, 1}},
        {"position", "", "maxpos", "3",
         notClassified + " (" + CLanguages::CurrentText("lgLabel_From_Pos") + " 3)",
         {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.percentage);
        // A new run per case, since settings from the case before would otherwise still be in the
        // table.
        RaceRun run(DriverCase(), {});
        // Setting a key to an empty text could differ from leaving it out, and leaving it out is
        // what the case means.
        if (*c.type != '\0') {
            run.Table().GetExtraSettings().SetString("type", c.type);
        }
        if (*c.percentage != '\0') {
            run.Table().GetExtraSettings().SetString("percentage", c.percentage);
        }
        if (*c.extraKey != '\0') {
            run.Table().GetExtraSettings().SetString(c.extraKey, c.extraValue);
        }
        CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
        run.PlayUntil(kEnd);
        ASSERT_EQ(view->GetVisibleRows().size(), 4u);
        EXPECT_EQ(view->GetAttribute(0), c.text);
        std::vector<int> classified;
        for (const CVxViewRow* row :
             InServerOrder(*run.Loopback().Generator().GetView(0), *view)) {
            // Collected in the server's order, so the list reads as one value for each place, from
            // the first down.
            classified.push_back(row->GetGroup());
        }
        EXPECT_EQ(classified, c.classified);
    }
}

// The classification's edge cases over races of one driver per car: the run's settings, the
// text after the not-classified heading, and each place's classification.
TEST_F(DriverViewsTest, TheClassificationAtItsLimits) {
    // The outer list of lapsMs has an entry per car and the inner one its laps in milliseconds.
    struct Case {
        const char* what;
        std::vector<std::vector<int64_t>> lapsMs;
        std::vector<std::pair<const char*, const char*>> settings;
        std::string text;
        std::vector<int> classified;
    };
    // Best laps of 60.0 s, 60.1 s and so on up to 61.0 s, so that the places follow the cars'
    // order. The 70 s laps are too slow to matter.
    std::vector<std::vector<int64_t>> eleven;
    for (int64_t car = 0; car < 11; ++car) {
        eleven.push_back({60'000 + 100 * car, 70'000});
    }
    // The values sit right at each limit: a lap equal to the limit still counts, as 64.200 s does,
    // while one millisecond more does not. Ten laps give 7.5, so eight are needed and seven fail.
    // With maxpos 10 the tenth of eleven is the first one out.
    const std::vector<Case> cases = {
        {"107 % of a best lap of 60.000 s: 64.2 s is within, 64.201 s is not",
         {{60'000, 61'000}, {64'200, 65'000}, {64'201, 66'000}},
         {{"type", "bestlaptime"}, {"percentage", "107"}},
         " (107% = 1:04.200)",
         {1, 1, 0}},
        {"75 % of ten laps are 7.5 laps, rounded up to 8",
         {std::vector<int64_t>(10, 59'000), std::vector<int64_t>(8, 61'000),
          std::vector<int64_t>(7, 62'000)},
         {{"type", "laps"}, {"percentage", "75"}},
         " (75% = 8 " + CLanguages::CurrentText("lgHeader_Laps") + ")",
         {1, 1, 0}},
        {"from position 10: places 1 to 9",
         eleven,
         {{"type", "position"}, {"maxpos", "10"}},
         " (" + CLanguages::CurrentText("lgLabel_From_Pos") + " 10)",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceRun run(RaceOfLaps(DriverCase(), c.lapsMs), {});
        for (const auto& [key, value] : c.settings) {
            run.Table().GetExtraSettings().SetString(key, value);
        }
        CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
        // The clock end comes from the case because the races differ in length.
        run.PlayUntil(run.Case().clockEnd);
        // The views show the race as the last full recalculation left it.
        run.Recalculate();
        EXPECT_EQ(view->GetAttribute(0), CLanguages::CurrentText("lgLabel_NotClassified") + c.text);
        std::vector<std::string> names;
        std::vector<int> classified;
        for (const CVxViewRow* row :
             InServerOrder(*run.Loopback().Generator().GetView(0), *view)) {
            names.push_back(CellText(*view, *row, "lgHeader_Name"));
            classified.push_back(row->GetGroup());
        }
        EXPECT_EQ(classified, c.classified);
        // Ranked by their best laps: car 1 first.
        std::vector<std::string> expectedNames;
        // The drivers are numbered like their cars, so a wrong rank shows as a wrong name at its
        // place.
        for (size_t car = 0; car < c.lapsMs.size(); ++car) {
            expectedNames.push_back("Driver " + std::to_string(car + 1));
        }
        EXPECT_EQ(names, expectedNames);
    }
}

// Car 10: Anna alone, ten laps of 59 s. Car 20: Cleo eight laps of 61 s, then Dan seven of 62 s.
RaceCase TenLapCase() {
    // Starts from the shared case so that run, cars and settings are complete, then swaps the
    // passings.
    RaceCase raceCase = DriverCase();
    // One transponder and one driver leave Anna no one to share her laps with. The other car is
    // not changed here.
    raceCase.competitors[0].transponders = {201};
    raceCase.competitors[0].drivers = {"Anna"};
    std::vector<RaceCasePassing> passings = {raceCase.passings.front()};  // the green flag
    uint32_t id = 2;
    // The time is taken by reference and moves on with each passing, so a second call for the same
    // car goes on where the first ended. That is how Dan takes over from Cleo.
    const auto drive = [&](int64_t& at, uint32_t transponder, int laps, int seconds) {
        for (int lap = 0; lap < laps; ++lap) {
            at += seconds * kSecond;
            RaceCasePassing passing;
            passing.id = id++;
            passing.time = at;
            passing.arrival = at;
            passing.timeline = 257;
            passing.transponder = transponder;
            passings.push_back(passing);
        }
    };
    // Starting 59 s early puts the first passing at 10:00:05 exactly.
    int64_t red = At(10, 0, 5) - 59 * kSecond;  // the first crossing starts lap 1
    // Eleven passings make ten laps, as the first one just opens lap 1.
    drive(red, 201, 11, 59);
    int64_t blue = At(10, 0, 6) - 61 * kSecond;
    // Nine passings for eight laps, for the same reason.
    drive(blue, 211, 9, 61);
    // Seven passings are seven laps here: Cleo's last crossing already opened Dan's first lap.
    drive(blue, 212, 7, 62);
    // The cars were made one after the other, but the race is played in order of arrival. The
    // stable sort keeps passings with equal arrival in the order they were made.
    std::stable_sort(passings.begin(), passings.end(),
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    raceCase.passings = passings;
    // Dan's last passing is at 10:15:28, that is 10:00:06 plus 8 x 61 s and 7 x 62 s, so the clock
    // ends at 10:15:38.
    raceCase.clockEnd = blue + 10 * kSecond;
    return raceCase;
}

TEST_F(DriverViewsTest, ThreeQuartersOfTheBestDriversTenLapsAreEightLaps) {
    RaceRun run(TenLapCase(), {});
    run.Table().GetExtraSettings().SetString("type", "laps");
    run.Table().GetExtraSettings().SetString("percentage", "75");
    CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
    // Later than the last passing at 10:15:28, so the whole race is in.
    run.PlayUntil(At(10, 16, 0));
    // The views show the race as the last full recalculation left it.
    run.Recalculate();
    const auto rows = InServerOrder(*run.Loopback().Generator().GetView(0), *view);
    // Three rows from two cars. Stopping here on another count keeps the loop below from reading
    // past its lists.
    ASSERT_EQ(rows.size(), 3u);
    // 7.5 laps rounded up: Cleo's eight are enough, Dan's seven are not.
    EXPECT_EQ(view->GetAttribute(0), CLanguages::CurrentText("lgLabel_NotClassified") +
                                         " (75% = 8 " + CLanguages::CurrentText("lgHeader_Laps") +
                                         ")");
    const std::vector<std::string> names = {"Anna", "Cleo", "Dan"};
    const std::vector<int32_t> laps = {10, 8, 7};
    const std::vector<int> classified = {1, 1, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(CellText(*view, *rows[i], "lgHeader_Name"), names[i]);
        EXPECT_EQ(Cell(*view, *rows[i], "lgHeader_Laps")->GetInteger(), laps[i]);
        EXPECT_EQ(rows[i]->GetGroup(), classified[i]);
    }
}

TEST_F(DriverViewsTest, DriversOfACarThatDidNotStartGoBelowTheOthersAndAreNotClassified) {
    RaceRun run(DriverCase(), {});
    CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
    run.PlayUntil(kEnd);
    // Car 10 is the one of Anna and Bert. The status is changed in the table directly, so the
    // recalculation after it is what brings it into the view.
    run.TableCompetitor(10)->SetStatus(6);
    run.Recalculate();
    const auto rows = InServerOrder(*run.Loopback().Generator().GetView(0), *view);
    ASSERT_EQ(rows.size(), 4u);
    ExpectDriver(*view, *rows[0], kDan);
    ExpectDriver(*view, *rows[1], kCleo);
    // Bert has the best lap of the race and still stands behind both drivers of the other car: the
    // status is compared before the lap times. Among themselves he and Anna keep their usual
    // order.
    ExpectDriver(*view, *rows[2], kBert);
    ExpectDriver(*view, *rows[3], kAnna);
    // No classification type is set, which would classify everybody; the status alone puts the
    // other two into group 0.
    EXPECT_EQ(rows[1]->GetGroup(), 1);
    EXPECT_EQ(rows[2]->GetGroup(), 0);
    EXPECT_EQ(rows[3]->GetGroup(), 0);
}

// The limits of the classification by best lap and by laps, worked out as the view does.
TEST_F(DriverViewsTest, APercentageOfTheBestLapIsTruncatedToWholeMicroseconds) {
    RaceRun run(DriverCase(), {});
    run.Table().GetExtraSettings().SetString("type", "bestlaptime");
    run.Table().GetExtraSettings().SetString("percentage", "107");
    CVxView* view = run.Subscribe("lgView_DriverResults", CParameters());
    run.PlayUntil(kEnd);
    // 107 % of 59 s is 1:03.130: every driver is within it.
    EXPECT_EQ(view->GetAttribute(0),
              CLanguages::CurrentText("lgLabel_NotClassified") + " (107% = 1:03.130)");
}

// Driver rows over competitors of every status 0-18 with equal times: whatever order they start
// in, sorting gives one order, and the comparison is antisymmetric and transitive.
TEST(DriverResultOrderTest, IsAStrictWeakOrderingForEveryStatus) {
    constexpr int kStatuses = 19;
    // These four lists own the objects. A view row leans on its driver, the driver on its result
    // row and that on its competitor, so they must live to the end of the test. Held by pointer,
    // they keep their addresses while the lists grow, and the rows, declared last, are destroyed
    // first.
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    std::vector<std::unique_ptr<CResultRow>> resultRows;
    std::vector<std::unique_ptr<CDriverResult>> drivers;
    std::vector<std::unique_ptr<CDriverResultViewRow>> rows;
    uint32_t id = 1;
    for (int status = 0; status < kStatuses; ++status) {
        // Three rows per status with start positions 0, 1 and 0, so two of them are equal in
        // status, times and start position and something else has to decide.
        for (int copy = 0; copy < 3; ++copy) {
            auto competitor = std::make_unique<CBaseCompetitor>();
            competitor->SetId(id);
            competitor->SetStatus(static_cast<uint8_t>(status));
            competitor->SetStartPosition(static_cast<uint16_t>(copy % 2));
            auto resultRow = std::make_unique<CResultRow>(nullptr, competitor.get(), nullptr, nullptr);
            auto driver = std::make_unique<CDriverResult>(resultRow.get(), 0, false);
            // The row gets the same id as its competitor, and the id moves on for the next one.
            rows.push_back(std::make_unique<CDriverResultViewRow>(id++, 0, *driver));
            competitors.push_back(std::move(competitor));
            resultRows.push_back(std::move(resultRow));
            drivers.push_back(std::move(driver));
        }
    }
    std::vector<const CBaseViewRow*> order;
    for (const auto& row : rows) {
        order.push_back(row.get());
    }
    const auto less = [](const CBaseViewRow* a, const CBaseViewRow* b) {
        return CDriverResultView::CompareRows(*a, *b);
    };
    // Tries the 57 rows in all pairs and triples. std::sort needs these rules: with a comparison
    // that breaks them its behaviour is undefined.
    for (const CBaseViewRow* a : order) {
        EXPECT_FALSE(less(a, a));
        for (const CBaseViewRow* b : order) {
            EXPECT_FALSE(less(a, b) && less(b, a));
            for (const CBaseViewRow* c : order) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c));
                }
            }
        }
    }
    // A fixed seed gives the same series of shuffles on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    std::vector<const CBaseViewRow*> first;
    for (int round = 0; round < 1000; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        std::sort(order.begin(), order.end(), less);
        if (first.empty()) {
            first = order;
        }
        // Compares pointers, so even two rows with equal values must come out in one fixed order.
        // std::sort does not keep the order of equal elements, and a tie left open would soon
        // differ between rounds.
        ASSERT_EQ(order, first) << "round " << round;
    }
    // Statuses 4, 6 and 7 last, by status.
    const auto statusOf = [](const CBaseViewRow* row) {
        // The cast holds because the list contains driver result rows and nothing else.
        return static_cast<const CBaseDriverViewRow*>(row)->GetDriver().GetCompetitor()->GetStatus();
    };
    std::vector<int> tail;
    // Three statuses with three rows each make the last nine places.
    for (size_t i = order.size() - 9; i < order.size(); ++i) {
        tail.push_back(statusOf(order[i]));
    }
    EXPECT_EQ(tail, (std::vector<int>{4, 4, 4, 6, 6, 6, 7, 7, 7}));
}

}  // namespace
