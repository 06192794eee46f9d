// The views that rebuild a run lap by lap and event by event: the debug lap rows, the standings
// at a leader lap, the lap chart, the leader spells, the pit stops and the stints, over the race
// with a pit stop, a lapped car and a late passing.
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/TrackResult.h"
#include "server/views/SnapshotResultView.h"
#include "server/views/TrackResultView.h"
#include "server/views/TrackResultViewRow.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace racerun;

constexpr int64_t kEnd = 10 * 3600 * kSecond + 5 * 60 * kSecond + 40 * kSecond;
constexpr int64_t kLap = int64_t{1} << CResultTable::kLapShift;

RaceCase LapCase() {
    return ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) + "/lap-views-pit-lapped");
}

// The case with a fourth car that never crosses a line.
RaceCase LapCaseWithANonStarter() {
    RaceCase raceCase = LapCase();
    RaceCaseCompetitor idle = raceCase.competitors.back();
    idle.id = 4;
    idle.number = "4";
    idle.lastName = "Idle";
    idle.transponders = {104};
    raceCase.competitors.push_back(idle);
    return raceCase;
}

std::vector<std::string> Texts(const CVxView& view, const CVxViewRow& row) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < row.GetCellCount(); ++i) {
        texts.push_back(row.GetCell(static_cast<int32_t>(i))->GetText());
    }
    (void)view;
    return texts;
}

class RaceViewsTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(3); }
};

// What a client holds of a view: the column keys, and per row in the server's order its id,
// group and cell texts.
struct Held {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    bool operator==(const Held&) const = default;
};

Held HeldOf(const CBaseView& server, const CVxView& view) {
    Held held{ColumnKeys(view), {}};
    EXPECT_EQ(view.GetVisibleRows().size(), server.GetRowCount()) << server.GetName();
    for (const CVxViewRow* row : InServerOrder(server, view)) {
        if (row == nullptr) {
            ADD_FAILURE() << server.GetName() << ": a row the client lacks";
            continue;
        }
        EXPECT_EQ(row->GetCellCount(), view.GetColumnCount()) << server.GetName();
        std::vector<std::string> texts = {std::to_string(row->GetId()),
                                          std::to_string(row->GetGroup())};
        for (const std::string& text : Texts(view, *row)) {
            texts.push_back(text);
        }
        held.rows.push_back(std::move(texts));
    }
    return held;
}

// The name and parameters of every lap and driver view.
std::vector<std::pair<std::string, CParameters>> EveryLapAndDriverView() {
    CParameters leadLap;
    leadLap.SetInt("LeadLap", 3);
    return {
        {"lgView_LapTimes", CParameters()},      {"lgView_LapsOfComp", CParameters()},
        {"lgView_LapsOfCompEx", CParameters()},  {"lgView_DebugLap", CParameters()},
        {"lgView_ResultsOfLap", leadLap},        {"lgView_Lapchart", CParameters()},
        {"lgView_LeaderInfo", CParameters()},    {"lgView_PitInfo", CParameters()},
        {"lgView_TrackResult", CParameters()},   {"lgView_DriverCompetitors", CParameters()},
        {"lgView_DriverResults", CParameters()},
    };
}

RaceCase DriverCase() {
    return ReadCase(std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) +
                    "/driver-views-two-drivers");
}

// The bytes of the view's whole row set, texts and rows, as its kind 0 carries them.
std::vector<uint8_t> AllRowBytes(const CBaseView& view) {
    const auto message = view.MakeUpdateMessage(CBaseView::kKindAll, view.GetRowOrder(), nullptr);
    return {message->GetData(), message->GetData() + message->GetLength()};
}

// Every lap and driver view subscribed to one replay shows what each shows subscribed alone,
// after the race and again after a forced full recalculation: over the race with a pit stop and
// a lapped car, and over the race of two drivers per car.
TEST_F(RaceViewsTest, EveryLapAndDriverViewInOneReplayShowsWhatEachShowsAlone) {
    const std::vector<std::pair<std::string, CParameters>> views = EveryLapAndDriverView();
    const RaceCase driverCase = DriverCase();
    for (const RaceCase& raceCase : {LapCase(), driverCase}) {
        SCOPED_TRACE(raceCase.name);
        const auto play = [&](RaceRun& run, const std::function<void()>& check) {
            run.PlayUntil(raceCase.clockEnd);
            check();
            run.Recalculate();
            check();
        };
        std::vector<std::vector<Held>> alone(views.size());
        size_t rows = 0;
        for (size_t i = 0; i < views.size(); ++i) {
            RaceRun run(raceCase, {});
            CVxView* view = run.Subscribe(views[i].first, views[i].second);
            play(run, [&] {
                alone[i].push_back(HeldOf(*run.Loopback().Generator().GetView(0), *view));
                rows += alone[i].back().rows.size();
            });
        }
        EXPECT_GT(rows, 100u);
        RaceRun run(raceCase, {});
        std::vector<CVxView*> mirrors;
        for (const auto& [name, parameters] : views) {
            mirrors.push_back(run.Subscribe(name, parameters));
        }
        size_t phase = 0;
        play(run, [&] {
            for (size_t i = 0; i < views.size(); ++i) {
                SCOPED_TRACE(views[i].first);
                const CBaseView& server = *run.Loopback().Generator().GetView(i);
                ASSERT_EQ(server.GetName(), views[i].first);
                EXPECT_TRUE(HeldOf(server, *mirrors[i]) == alone[i][phase]) << "phase " << phase;
            }
            ++phase;
        });
    }
}

// Views subscribed before the start are rebuilt at every full recalculation, with more rows each
// time as the race goes on, and then with fewer once a line passing is deleted: each sends the
// very bytes a view of its name and parameters built afresh at that moment sends.
TEST_F(RaceViewsTest, ARebuiltViewSendsTheBytesOfAViewBuiltAfresh) {
    const std::vector<std::pair<std::string, CParameters>> views = EveryLapAndDriverView();
    // Each case with a passing on the line in the middle of the race.
    const std::vector<std::pair<RaceCase, uint32_t>> cases = {{LapCase(), 13}, {DriverCase(), 6}};
    for (const auto& [raceCase, deleted] : cases) {
        SCOPED_TRACE(raceCase.name);
        RaceRun run(raceCase, {});
        for (const auto& [name, parameters] : views) {
            run.Subscribe(name, parameters);
        }
        const CViewGenerator& generator = run.Loopback().Generator();
        const auto rowCount = [&] {
            size_t rows = 0;
            for (size_t i = 0; i < views.size(); ++i) {
                rows += generator.GetView(i)->GetRowCount();
            }
            return rows;
        };
        const auto compare = [&](const std::string& when) {
            for (size_t i = 0; i < views.size(); ++i) {
                const CBaseView& rebuilt = *generator.GetView(i);
                SCOPED_TRACE(rebuilt.GetName() + ", " + when);
                std::unique_ptr<CBaseView> fresh =
                    generator.GetRegistry().at(rebuilt.GetName())(nullptr, &run.Store());
                fresh->Initialize(rebuilt.GetParameters(), rebuilt.GetName());
                EXPECT_EQ(fresh->GetRowCount(), rebuilt.GetRowCount());
                EXPECT_TRUE(AllRowBytes(*fresh) == AllRowBytes(rebuilt));
            }
        };
        for (int64_t at = raceCase.passings.front().time; at < raceCase.clockEnd;
             at += 40 * kSecond) {
            run.PlayUntil(at);
            run.Recalculate();
            compare("at " + std::to_string(at / kSecond) + " s");
        }
        run.PlayUntil(raceCase.clockEnd);
        run.Recalculate();
        compare("after the race");
        const size_t before = rowCount();

        RaceCaseChange change;
        change.kind = RaceCaseChange::Kind::Passing;
        change.keys = {"deleted"};
        change.passing.id = deleted;
        change.passing.deleted = true;
        run.Store().ApplyChange(change);
        run.Settle();
        run.Recalculate();
        EXPECT_LT(rowCount(), before);
        compare("after a deleted passing");
    }
}

TEST_F(RaceViewsTest, TheDebugLapRowsAreEveryLapRowOfEveryCompetitorInOrder) {
    RaceRun run(LapCase(), {});
    CVxView* view = run.Subscribe("lgView_DebugLap", CParameters());
    run.PlayUntil(kEnd);
    // Nine fixed columns, five timelines, the time and then the speed of two lap sections.
    ASSERT_EQ(view->GetColumnCount(), 9u + 5u + 2u + 2u);
    EXPECT_EQ(view->GetColumn(9)->GetKey(), "Finish     (257)");
    EXPECT_EQ(view->GetColumn(14)->GetKey(), "Sector 1 " + CLanguages::CurrentText("lgHeader_Tm"));
    EXPECT_EQ(view->GetColumn(16)->GetKey(), "Sector 1");

    // Car 1's six lap rows (lap 0 to 5) and the lap it is on now, then car 2's seven, car 3's six.
    std::vector<int32_t> laps;
    std::vector<std::string> numbers;
    std::set<int32_t> ids;
    const CBaseView& server = *run.Loopback().Generator().GetView(0);
    for (const CVxViewRow* row : InServerOrder(server, *view)) {
        ASSERT_NE(row, nullptr);
        numbers.push_back(CellText(*view, *row, "No."));
        laps.push_back(Cell(*view, *row, "Lap")->GetInteger());
        ids.insert(row->GetId());
        EXPECT_EQ(row->GetCellCount(), view->GetColumnCount());
    }
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "1", "2", "2", "2",
                                        "2", "2", "2", "2", "3", "3", "3", "3", "3", "3"}));
    EXPECT_EQ(laps,
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0, 0, 1, 2, 3, 4, 5, 0, 0, 1, 2, 3, 4, 0}));
    // The laps under way have no passing: each has an id of its own, counting down from the top.
    EXPECT_EQ(ids.size(), view->GetVisibleRows().size());
    EXPECT_NE(view->FindRow(static_cast<int32_t>(0xFFFFFFFE)), nullptr);
    EXPECT_NE(view->FindRow(static_cast<int32_t>(0xFFFFFFFD)), nullptr);
    EXPECT_NE(view->FindRow(static_cast<int32_t>(0xFFFFFFFC)), nullptr);

    const CVxViewRow& best = *view->FindRow(20);
    EXPECT_EQ(Cell(*view, best, "Laptime")->GetStyle(), 3u);
    EXPECT_EQ(Cell(*view, *view->FindRow(8), "Laptime")->GetStyle(), 0u);
    EXPECT_EQ(CellText(*view, best, "ID"), "0x00000001");
    EXPECT_EQ(Cell(*view, best, "Tx TOD")->GetInt64(), At(10, 3, 2));
    EXPECT_EQ(Cell(*view, best, "Elap. Time")->GetInt64(), 177 * kSecond);
    // The lap's passings: the line, and the split 29 s after the previous line.
    EXPECT_EQ(Cell(*view, best, "Finish     (257)")->GetInt64(), At(10, 3, 2));
    EXPECT_EQ(Cell(*view, best, "Split     (2561)")->GetInt64(), At(10, 2, 33));

    run.Recalculate();
    EXPECT_EQ(view->GetVisibleRows().size(), 20u);
}

// A snapshot view whose rows have the natural ids a test gives, as lap rows have passing ids.
class NaturalIdView : public CSnapshotResultView {
public:
    NaturalIdView(CBaseDataCommInterface* data, std::vector<int64_t> naturals)
        : CSnapshotResultView(nullptr, data), m_naturals(std::move(naturals)) {}

    bool DefineColumns() override {
        if (!CBaseResultView::DefineColumns()) {
            return false;
        }
        BuildFirstRows();
        return true;
    }

    bool Rebuild() override {
        ClearRows();
        for (const int64_t natural : m_naturals) {
            AddRow(std::make_unique<TestRow>(TakeRowId(natural), GetParameters(),
                                             [](TestRow&, CBaseDataCommInterface*) {}));
        }
        return true;
    }

private:
    std::vector<int64_t> m_naturals;
};

TEST_F(RaceViewsTest, RowsWithoutAPassingOrWithATakenIdCountDownFromTheTop) {
    struct Case {
        const char* what;
        std::vector<int64_t> naturals;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {"passing ids stay", {8, 13, 20}, {8, 13, 20}},
        {"laps without a passing", {8, -1, 13, -1}, {8, 0xFFFFFFFE, 13, 0xFFFFFFFD}},
        {"a passing id taken twice", {8, 8, 8}, {8, 0xFFFFFFFE, 0xFFFFFFFD}},
        {"a passing id at the top is passed over", {0xFFFFFFFE, -1, 0xFFFFFFFD, -1},
         {0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFB}},
    };
    RaceRun run(LapCase(), {});
    run.Subscribe("lgView_Results", CParameters());
    CParameters parameters;
    parameters.SetUInt("UniqueID", run.Case().run.id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NaturalIdView view(&run.Store(), c.naturals);
        view.Initialize(parameters, "lgView_DebugLap");
        std::vector<uint32_t> ids;
        for (const CBaseViewRow* row : view.GetRowOrder()) {
            ids.push_back(row->GetRowId());
        }
        EXPECT_EQ(ids, c.ids);
        // A rebuild gives the same ids again.
        view.OnResultsChanged(0, nullptr, 0);
        ids.clear();
        for (const CBaseViewRow* row : view.GetRowOrder()) {
            ids.push_back(row->GetRowId());
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(RaceViewsTest, TwelveLapRowsOfACarComeDirectlyAfterTheRowsOfTheCarAhead) {
    // Each car crosses the line eleven times: lap 0, ten laps and the lap under way.
    RaceRun run(RaceOfLaps(LapCase(), {std::vector<int64_t>(10, 61'000),
                                       std::vector<int64_t>(10, 60'000)}),
                {});
    CVxView* view = run.Subscribe("lgView_DebugLap", CParameters());
    run.PlayUntil(run.Case().clockEnd);
    run.Recalculate();
    std::vector<int32_t> laps;
    for (int32_t lap = 0; lap <= 10; ++lap) {
        laps.push_back(lap);
    }
    laps.push_back(0);
    std::vector<std::string> numbers;
    std::vector<int32_t> shown;
    for (const CVxViewRow* row : InServerOrder(*run.Loopback().Generator().GetView(0), *view)) {
        ASSERT_NE(row, nullptr);
        numbers.push_back(CellText(*view, *row, "No."));
        shown.push_back(Cell(*view, *row, "Lap")->GetInteger());
    }
    // Car 2 is ahead.
    ASSERT_EQ(numbers.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 12),
              std::vector<std::string>(12, "2"));
    EXPECT_EQ(std::vector<std::string>(numbers.begin() + 12, numbers.end()),
              std::vector<std::string>(12, "1"));
    EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 12), laps);
    EXPECT_EQ(std::vector<int32_t>(shown.begin() + 12, shown.end()), laps);
}

TEST_F(RaceViewsTest, ATrackWithTwoTimelinesAndNoLapSectionsHasElevenDebugColumns) {
    RaceCase raceCase = LapCase();
    raceCase.track.sections.clear();
    raceCase.track.timelines.resize(2);
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    std::erase_if(passings, [](const RaceCasePassing& passing) {
        return passing.timeline.has_value() && passing.timeline != 257u &&
               passing.timeline != 2561u;
    });
    raceCase.passings = passings;
    RaceRun run(std::move(raceCase), {});
    CVxView* view = run.Subscribe("lgView_DebugLap", CParameters());
    EXPECT_EQ(view->GetColumnCount(), 11u);
}

TEST_F(RaceViewsTest, TheDebugLapViewOfAClassOrderHasNoRows) {
    RaceRun run(LapCase(), {});
    CParameters parameters;
    parameters.SetString("ClassFilter", "");
    parameters.SetInt("SortType", 2);
    CVxView* view = run.Subscribe("lgView_DebugLap", parameters);
    run.PlayUntil(kEnd);
    run.Recalculate();
    EXPECT_EQ(view->GetVisibleRows().size(), 0u);
}

TEST_F(RaceViewsTest, TheStandingsAtALeaderLapAreThoseOfThatLap) {
    RaceRun run(LapCaseWithANonStarter(), {});
    CParameters parameters;
    parameters.SetInt("LeadLap", 3);
    CVxView* view = run.Subscribe("lgView_ResultsOfLap", parameters);
    run.PlayUntil(kEnd);
    // When car 1 completed lap 3 (177 s), car 2 closed its pit lap a second later and car 3 was a
    // lap down, on its second lap (162 s); car 4 had no lap.
    ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3, 4}));
    const auto& rows = view->GetVisibleRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->GetTag(), i + 1);
        EXPECT_EQ(Cell(*view, *rows[i], "lgHeader_Pos")->GetInteger(), static_cast<int32_t>(i + 1));
    }
    EXPECT_EQ(Cell(*view, *rows[0], "lgHeader_Laps")->GetInteger(), 3);
    EXPECT_EQ(Cell(*view, *rows[0], "lgHeader_TotalTm")->GetInt64(), 177 * kSecond);
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Diff"), "");
    EXPECT_EQ(CellText(*view, *rows[0], "lgHeader_Gap"), "");
    EXPECT_EQ(Cell(*view, *rows[1], "lgHeader_TotalTm")->GetInt64(), 178 * kSecond);
    EXPECT_EQ(Cell(*view, *rows[1], "lgHeader_Gap")->GetInt64(), 1 * kSecond);
    EXPECT_EQ(Cell(*view, *rows[1], "lgHeader_Diff")->GetInt64(), 1 * kSecond);
    EXPECT_EQ(Cell(*view, *rows[2], "lgHeader_Laps")->GetInteger(), 2);
    EXPECT_EQ(Cell(*view, *rows[2], "lgHeader_TotalTm")->GetInt64(), 162 * kSecond);
    EXPECT_EQ(Cell(*view, *rows[2], "lgHeader_Gap")->GetInt64(), kLap);
    EXPECT_EQ(Cell(*view, *rows[2], "lgHeader_Diff")->GetInt64(), kLap);
    EXPECT_EQ(CellText(*view, *rows[2], "lgHeader_Gap"),
              "1 " + CLanguages::CurrentText("lgLabel_Lap"));
    // The car without a lap is listed with an empty lap, and the engine says so in its log.
    EXPECT_EQ(Cell(*view, *rows[3], "lgHeader_Laps")->GetInteger(), 0);
    EXPECT_EQ(CellText(*view, *rows[3], "lgHeader_TotalTm"), "");
    EXPECT_EQ(CellText(*view, *rows[3], "lgHeader_Diff"), "");
    const auto log = run.TakeLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& entry) {
        return entry.text.find("Error: no laps at getatleadlap (3)") == 0 &&
               entry.text.find("for competitor: 4") != std::string::npos;
    }));
}

TEST_F(RaceViewsTest, ACompetitorOutOfTheRaceAheadOnLapsShowsNoDifference) {
    RaceRun run(LapCase(), {});
    CParameters parameters;
    parameters.SetInt("LeadLap", 3);
    CVxView* view = run.Subscribe("lgView_ResultsOfLap", parameters);
    run.PlayUntil(kEnd);
    // Car 1 withdrawn: it goes below car 3, which is a lap behind it.
    run.TableCompetitor(1)->SetStatus(7);
    run.Recalculate();
    EXPECT_EQ(view->FindRow(2)->GetTag(), 1);
    EXPECT_EQ(view->FindRow(3)->GetTag(), 2);
    const CVxViewRow& out = *view->FindRow(1);
    EXPECT_EQ(out.GetTag(), 3);
    EXPECT_EQ(Cell(*view, out, "lgHeader_Laps")->GetInteger(), 3);
    EXPECT_EQ(CellText(*view, out, "lgHeader_Diff"), "");
    EXPECT_EQ(CellText(*view, out, "lgHeader_Gap"), "");
    EXPECT_EQ(Cell(*view, *view->FindRow(3), "lgHeader_Gap")->GetInt64(), kLap);
}

TEST_F(RaceViewsTest, LeadLapAbsentOrNotANumberGivesTheStandingsAtTheStart) {
    for (const char* value : {"", "abc"}) {
        SCOPED_TRACE(value);
        RaceRun run(LapCase(), {});
        CParameters parameters;
        if (*value != '\0') {
            parameters.SetString("LeadLap", value);
        }
        CVxView* view = run.Subscribe("lgView_ResultsOfLap", parameters);
        run.PlayUntil(kEnd);
        ASSERT_EQ(RowIds(*view), (std::vector<int32_t>{1, 2, 3}));
        for (const CVxViewRow* row : view->GetVisibleRows()) {
            EXPECT_EQ(Cell(*view, *row, "lgHeader_Laps")->GetInteger(), 0);
        }
    }
}

TEST_F(RaceViewsTest, TheLapChartListsTheCarsOfEachLapInCrossingOrder) {
    RaceRun run(LapCase(), {});
    // The positions are the run's competitors when the chart is made: the table has loaded them.
    run.Subscribe("lgView_Results", CParameters());
    CVxView* view = run.Subscribe("lgView_Lapchart", CParameters());
    run.PlayUntil(kEnd);
    // Two fixed columns and one per car.
    ASSERT_EQ(view->GetColumnCount(), 5u);
    EXPECT_EQ(view->GetColumn(2)->GetKey(), "0");
    EXPECT_EQ(view->GetColumn(4)->GetCaption(), "2");
    const std::vector<std::vector<std::string>> expected = {
        {CLanguages::CurrentText("lgHeader_Competitors"), "0", "Ahead (1)", "Pitter (2)",
         "Slow (3)"},
        {"", "0", "1", "2", "3"},
        {"", "1", "1", "2", "3"},
        {"", "2", "1", "2", "3"},
        {"", "3", "1", "2", "3"},
        {"", "4", "1", "2", "3"},
        {"", "5", "1", "2", ""},
    };
    const auto check = [&] {
        ASSERT_EQ(view->GetVisibleRows().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(Texts(*view, *view->GetVisibleRows()[i]), expected[i]) << i;
        }
    };
    check();
    // The heading is made after the first lap's row.
    EXPECT_EQ(RowIds(*view), (std::vector<int32_t>{1, 0, 2, 3, 4, 5, 6}));
    run.Recalculate();
    run.Recalculate();
    check();
}

TEST_F(RaceViewsTest, ALapChartMadeBeforeItsTableLoadedCountsItsPositionsAfterTheLoad) {
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special);
        RaceRun run(LapCase(), {});
        CParameters parameters;
        if (special) {
            parameters.SetString("SpecialLapchart", "1");
        }
        // The chart is the run's first watcher: the table loads its competitors after the chart
        // is made, and the chart sends its columns again.
        CVxView* view = run.Subscribe("lgView_Lapchart", parameters);
        const CBaseView& server = *run.Loopback().Generator().GetView(0);
        const size_t columns = special ? 1u + 3u * 3u : 2u + 3u;
        EXPECT_EQ(server.GetColumnCount(), columns);
        ASSERT_EQ(view->GetColumnCount(), columns);
        EXPECT_EQ(view->GetColumn(columns - 1)->GetKey(), special ? "LBL3" : "2");
        run.PlayUntil(kEnd);
        run.Recalculate();
        ASSERT_EQ(view->GetVisibleRows().size(), special ? 6u : 7u);
        for (const CVxViewRow* row : view->GetVisibleRows()) {
            EXPECT_EQ(row->GetCellCount(), columns);
        }
        const CVxViewRow& last = *view->GetVisibleRows().back();
        if (special) {
            EXPECT_EQ(Cell(*view, last, "Res2")->GetDWord(), 2u);
        } else {
            EXPECT_EQ(Texts(*view, last), (std::vector<std::string>{"", "5", "1", "2", ""}));
        }
    }
}

TEST_F(RaceViewsTest, TheSpecialLapChartGivesNumbersEvenWhenAskedWithZero) {
    RaceRun run(LapCase(), {});
    run.Subscribe("lgView_Results", CParameters());
    CParameters parameters;
    parameters.SetString("SpecialLapchart", "0");
    CVxView* view = run.Subscribe("lgView_Lapchart", parameters);
    run.PlayUntil(kEnd);
    ASSERT_EQ(view->GetColumnCount(), 1u + 3u * 3u);
    EXPECT_EQ(view->GetColumn(1)->GetKey(), "Res1");
    EXPECT_EQ(view->GetColumn(9)->GetKey(), "LBL3");
    // No heading: laps 0 to 5.
    ASSERT_EQ(view->GetVisibleRows().size(), 6u);
    const CVxViewRow& lap4 = *view->GetVisibleRows()[4];
    EXPECT_EQ(Cell(*view, lap4, "lgHeader_Lap")->GetInteger(), 4);
    EXPECT_EQ(Cell(*view, lap4, "Res3")->GetDWord(), 3u);
    // Car 3 made its fourth lap when the leader had five.
    EXPECT_EQ(Cell(*view, lap4, "LBL3")->GetDWord(), 1u);
    EXPECT_EQ(Cell(*view, lap4, "RM1")->GetDWord() & 0x70000u, 0x10000u);
    const CVxViewRow& lap5 = *view->GetVisibleRows()[5];
    EXPECT_EQ(CellText(*view, lap5, "Res3"), "-");
    EXPECT_EQ(CellText(*view, lap5, "RM3"), "-");
    EXPECT_EQ(Cell(*view, lap5, "LBL3")->GetInteger(), 0);
}

TEST_F(RaceViewsTest, WarmUpLapsAndHiddenCarsStayOutOfTheLapChart) {
    RaceCase raceCase = LapCase();
    // The green flag comes between the first crossings of cars 1 and 2.
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    passings.front().time = At(10, 0, 5) + 500'000;
    passings.front().arrival = passings.front().time;
    std::stable_sort(passings.begin(), passings.end() - 1,
                     [](const auto& a, const auto& b) { return a.arrival < b.arrival; });
    raceCase.passings = passings;
    RaceRun run(std::move(raceCase), {3});
    run.Subscribe("lgView_Results", CParameters());
    CVxView* view = run.Subscribe("lgView_Lapchart", CParameters());
    run.PlayUntil(kEnd);
    // Car 3 hidden: two positions, and its laps are in no row.
    ASSERT_EQ(view->GetColumnCount(), 4u);
    ASSERT_EQ(view->GetVisibleRows().size(), 7u);
    for (const CVxViewRow* row : view->GetVisibleRows()) {
        const std::vector<std::string> texts = Texts(*view, *row);
        EXPECT_TRUE(std::find(texts.begin() + 2, texts.end(), "3") == texts.end());
    }
    // Car 1's crossing of 10:00:05 under the warm-up is not in the chart: its lap 0 is its first
    // crossing under green, a lap after car 2's.
    EXPECT_EQ(Texts(*view, *view->GetVisibleRows()[0]),
              (std::vector<std::string>{CLanguages::CurrentText("lgHeader_Competitors"), "0",
                                        "Pitter (2)", "Ahead (1)"}));
    EXPECT_EQ(Texts(*view, *view->GetVisibleRows()[1]),
              (std::vector<std::string>{"", "0", "2", "1"}));
}

TEST_F(RaceViewsTest, ALapChartRowNeverHasMorePositionsThanColumns) {
    // Car 3 is hidden when the chart is made and shown again later: its laps enter the chart but
    // it has no column.
    RaceRun run(LapCase(), {3});
    run.Subscribe("lgView_Results", CParameters());
    CVxView* view = run.Subscribe("lgView_Lapchart", CParameters());
    ASSERT_EQ(view->GetColumnCount(), 4u);
    run.PlayUntil(kEnd);
    run.TableCompetitor(3)->SetHidden(0);
    run.Recalculate();
    ASSERT_EQ(view->GetVisibleRows().size(), 7u);
    for (const CVxViewRow* row : view->GetVisibleRows()) {
        EXPECT_EQ(row->GetCellCount(), view->GetColumnCount());
    }
    // The mirror read every row after the widest ones: the last lap is whole.
    EXPECT_EQ(Texts(*view, *view->GetVisibleRows().back()),
              (std::vector<std::string>{"", "5", "1", "2"}));
}

TEST_F(RaceViewsTest, OneLeaderFromStartToFinishGivesOneSpell) {
    RaceRun run(LapCase(), {});
    CVxView* view = run.Subscribe("lgView_LeaderInfo", CParameters());
    run.PlayUntil(kEnd);
    ASSERT_EQ(view->GetVisibleRows().size(), 1u);
    const CVxViewRow& spell = *view->GetVisibleRows()[0];
    EXPECT_EQ(spell.GetId(), 0);
    EXPECT_EQ(CellText(*view, spell, "lgHeader_No"), "1");
    const CResultRow& leader = *run.Table().FindRow(1);
    const CNewLeader& record = run.Table().GetLeaderHistory().front();
    EXPECT_EQ(Cell(*view, spell, "lgHeader_FromLap")->GetInteger(),
              static_cast<int32_t>(record.laps));
    EXPECT_EQ(Cell(*view, spell, "lgHeader_ToLap")->GetInteger(), 5);
    EXPECT_EQ(Cell(*view, spell, "lgHeader_To_Elapsed_Tm")->GetInt64(), 296 * kSecond);
    EXPECT_EQ(Cell(*view, spell, "lgHeader_End_TOD")->GetInt64(), At(10, 5, 1));
    EXPECT_EQ(Cell(*view, spell, "lgHeader_TotalLaps")->GetInteger(),
              5 - static_cast<int32_t>(record.laps) + 1);
    EXPECT_EQ(Cell(*view, spell, "lgHeader_TotalTm")->GetInt64(),
              leader.GetLastTimedPassing() - record.lastPassingTime);
}

TEST_F(RaceViewsTest, AChangeOfLeaderEndsTheSpellALapBefore) {
    // Car 2 stays out: from its fourth lap on it is quicker than car 1 and leads.
    RaceCase raceCase = LapCase();
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    std::erase_if(passings, [](const RaceCasePassing& passing) {
        return passing.transponder == 102 && passing.time >= At(10, 2, 30);
    });
    raceCase.passings = passings;
    for (const auto& [time, timeline] : std::vector<std::pair<int64_t, uint32_t>>{
             {At(10, 3, 0), 257}, {At(10, 3, 50), 257}, {At(10, 4, 40), 257}}) {
        RaceCasePassing passing = raceCase.passings[1];
        passing.id = 100 + static_cast<uint32_t>(time / kSecond % 1000);
        passing.time = time;
        passing.arrival = At(10, 5, 35);
        passing.timeline = timeline;
        passing.transponder = 102;
        raceCase.passings.push_back(passing);
    }
    RaceRun run(std::move(raceCase), {});
    CVxView* view = run.Subscribe("lgView_LeaderInfo", CParameters());
    run.PlayUntil(kEnd);
    const auto& history = run.Table().GetLeaderHistory();
    ASSERT_GE(history.size(), 2u);
    ASSERT_EQ(view->GetVisibleRows().size(), history.size());
    for (size_t i = 0; i + 1 < history.size(); ++i) {
        const CVxViewRow& spell = *view->GetVisibleRows()[i];
        EXPECT_EQ(Cell(*view, spell, "lgHeader_ToLap")->GetInteger(),
                  static_cast<int32_t>(history[i + 1].laps) - 1);
        EXPECT_EQ(Cell(*view, spell, "lgHeader_TotalLaps")->GetInteger(),
                  static_cast<int32_t>(history[i + 1].laps - history[i].laps));
    }
    EXPECT_EQ(CellText(*view, *view->GetVisibleRows().back(), "lgHeader_No"), "2");
}

TEST_F(RaceViewsTest, PitStopsAndStintsOfTheRace) {
    RaceRun run(LapCase(), {});
    CVxView* pits = run.Subscribe("lgView_PitInfo", CParameters());
    CVxView* stints = run.Subscribe("lgView_TrackResult", CParameters());
    run.PlayUntil(kEnd);
    // The pit-lane section, order 2, time only.
    ASSERT_GE(pits->FindColumnIndex("lgHeader_Pit_Sec_2"), 0);
    ASSERT_EQ(pits->GetVisibleRows().size(), 1u);
    const CVxViewRow& stop = *pits->GetVisibleRows()[0];
    EXPECT_EQ(CellText(*pits, stop, "lgHeader_No"), "2");
    // Car 2 entered the pit lane on the lap after its second.
    EXPECT_EQ(Cell(*pits, stop, "lgHeader_Lap")->GetInteger(), 2);
    EXPECT_EQ(Cell(*pits, stop, "lgHeader_TimeOfDay")->GetInt64(),
              run.Table().FindRow(2)->GetPitStopList().front()->GetLap()->GetPassingTime());
    EXPECT_EQ(Cell(*pits, stop, "lgHeader_Pit_Sec_2")->GetInt64(), 22 * kSecond);

    // Car 1 one open stint; car 2 one to the pit and one open from the pit exit; car 3 one.
    ASSERT_EQ(stints->GetVisibleRows().size(), 4u);
    const auto& rows = stints->GetVisibleRows();
    std::vector<std::string> numbers;
    std::vector<int32_t> stintNumbers;
    for (const CVxViewRow* row : rows) {
        numbers.push_back(CellText(*stints, *row, "lgHeader_No"));
        stintNumbers.push_back(Cell(*stints, *row, "lgHeader_Stint")->GetInteger());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "2", "3"}));
    EXPECT_EQ(stintNumbers, (std::vector<int32_t>{1, 1, 2, 1}));
    const CVxViewRow& closed = *rows[1];
    EXPECT_NE(CellText(*stints, closed, "lgHeader_EndLap"), "-");
    EXPECT_EQ(Cell(*stints, closed, "lgHeader_EndTime")->GetInt64(), At(10, 2, 58));
    EXPECT_NE(CellText(*stints, closed, "lgHeader_StintTime"), "");
    const CVxViewRow& open = *rows[2];
    EXPECT_EQ(CellText(*stints, open, "lgHeader_EndLap"), "-");
    EXPECT_EQ(CellText(*stints, open, "lgHeader_EndTime"), "");
    EXPECT_EQ(CellText(*stints, open, "lgHeader_StintTime"), "");

    run.Recalculate();
    EXPECT_EQ(pits->GetVisibleRows().size(), 1u);
    EXPECT_EQ(stints->GetVisibleRows().size(), 4u);
}

// A stint that has no start lap has no driver to name: the row names the competitor, as the
// rows of the race's stints name their start laps' drivers.
TEST_F(RaceViewsTest, AStintWithoutAStartLapShowsTheCompetitor) {
    RaceRun run(DriverCase(), {});
    CVxView* view = run.Subscribe("lgView_TrackResult", CParameters());
    run.PlayUntil(run.Case().clockEnd);
    auto& server = dynamic_cast<CTrackResultView&>(*run.Loopback().Generator().GetView(0));
    ASSERT_EQ(view->GetVisibleRows().size(), 2u);
    const CVxViewRow& driven = *InServerOrder(server, *view).front();
    EXPECT_EQ(CellText(*view, driven, "lgHeader_No"), "10");
    EXPECT_EQ(CellText(*view, driven, "lgHeader_Name"), "Anna");

    CResultRow& resultRow = *run.Table().FindRow(10);
    CBasePassing passing(99);
    passing.SetTimeOfDay(At(10, 3, 20));
    CTrackResult stint(&resultRow, &run.Table());
    stint.Start(nullptr, &passing);
    CTrackResultViewRow row(7, server, &resultRow, stint, 2);
    row.FillCells(&run.Store());
    // Read as the client reads a row of the view.
    CVxBuffer buffer(256);
    row.WriteTo(buffer);
    buffer.Rewind();
    int32_t id = 0;
    buffer.GetInt32(id);
    CVxViewRow read(id);
    read.CopyCellTypes(driven);
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(CellText(*view, read, "lgHeader_Stint"), "2");
    EXPECT_EQ(CellText(*view, read, "lgHeader_No"), "10");
    EXPECT_EQ(CellText(*view, read, "lgHeader_Name"), "Team Red");
    EXPECT_EQ(Cell(*view, read, "lgHeader_StartLap")->GetInteger(), 65535);
    EXPECT_EQ(CellText(*view, read, "lgHeader_EndLap"), "-");
    EXPECT_EQ(CellText(*view, read, "lgHeader_EndTime"), "");
}

TEST_F(RaceViewsTest, FilterCompetitorsAndClassFilterTogetherListTheNamedCompetitorsOfTheClass) {
    RaceCase raceCase = LapCase();
    raceCase.competitors[0].className = "A";
    raceCase.competitors[1].className = "B";
    raceCase.competitors[2].className = "A";
    RaceRun run(std::move(raceCase), {});
    CParameters parameters;
    parameters.SetString("FilterCompetitors", "2,3");
    parameters.SetString("ClassFilter", "A");
    CVxView* stints = run.Subscribe("lgView_TrackResult", parameters);
    CVxView* pits = run.Subscribe("lgView_PitInfo", parameters);
    run.PlayUntil(kEnd);
    ASSERT_EQ(stints->GetVisibleRows().size(), 1u);
    EXPECT_EQ(CellText(*stints, *stints->GetVisibleRows()[0], "lgHeader_No"), "3");
    EXPECT_EQ(pits->GetVisibleRows().size(), 0u);
}

}  // namespace
