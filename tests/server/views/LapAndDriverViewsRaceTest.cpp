// The two race cases of the lap and driver views, each played once through the replay's data
// manager stand-in with every lap and driver view subscribed through the loopback. After the race
// and again after a forced full recalculation every view holds what the case's laps give, and
// its figures agree with the case's expected results, against which the replay itself is checked
// first.
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/replay/RaceCaseValues.h"
#include "server/replay/RaceReplay.h"
#include "server/replay/RaceResultComparer.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace racerun;

// A view of the run and what a client holds of it: per row in the server's order the texts of
// the cells under the keys, joined by "|" ("#id" is the row id, "#group" its caption key, "*"
// every cell).
struct ViewRows {
    std::string name;
    CParameters parameters;
    std::vector<std::string> keys;
    std::vector<std::string> rows;
};

std::vector<std::string> Summary(const CBaseView& server, const CVxView& view,
                                 const std::vector<std::string>& keys) {
    std::vector<std::string> rows;
    for (const CVxViewRow* row : InServerOrder(server, view)) {
        if (row == nullptr) {
            rows.emplace_back("<a row the client lacks>");
            continue;
        }
        EXPECT_EQ(row->GetCellCount(), view.GetColumnCount()) << server.GetName();
        std::vector<std::string> cells;
        for (const std::string& key : keys) {
            if (key == "#id") {
                cells.push_back(std::to_string(row->GetId()));
            } else if (key == "#group") {
                cells.push_back(std::to_string(row->GetGroup()));
            } else if (key == "*") {
                for (size_t i = 0; i < row->GetCellCount(); ++i) {
                    cells.push_back(row->GetCell(static_cast<int32_t>(i))->GetText());
                }
            } else {
                cells.push_back(CellText(view, *row, key.c_str()));
            }
        }
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            text += (i == 0 ? "" : "|") + cells[i];
        }
        rows.push_back(text);
    }
    return rows;
}

CParameters LeadLap(int64_t lap) {
    CParameters parameters;
    parameters.SetInt("LeadLap", lap);
    return parameters;
}

const std::vector<std::string> kLapTimeKeys = {"#id", "lgHeader_Lap", "lgHeader_Laptime"};
const std::vector<std::string> kLapsOfCompKeys = {"#group", "lgHeader_Lap", "lgHeader_Laptime",
                                                  "lgHeader_Gap"};
const std::vector<std::string> kLapsOfCompExKeys = {"#group", "lgHeader_Lap", "lgHeader_Space",
                                                    "lgHeader_Laptime"};
const std::vector<std::string> kDebugKeys = {"No.", "Lap", "Lead", "Laptime"};
const std::vector<std::string> kStandingKeys = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Laps",
                                                "lgHeader_TotalTm", "lgHeader_Gap"};
const std::vector<std::string> kLeaderKeys = {"lgHeader_No", "lgHeader_FromLap", "lgHeader_ToLap",
                                              "lgHeader_TotalLaps"};
const std::vector<std::string> kPitKeys = {"lgHeader_No", "lgHeader_Lap", "lgHeader_Pit_Sec_2"};
const std::vector<std::string> kStintKeys = {"lgHeader_Stint", "lgHeader_No", "lgHeader_Name",
                                             "lgHeader_StartLap", "lgHeader_EndLap"};
const std::vector<std::string> kDriverKeys = {"#group", "lgHeader_Name", "lgHeader_BestTm",
                                              "lgHeader_Laps"};
const std::vector<std::string> kDriverResultKeys = {"lgHeader_Pos", "#group", "lgHeader_Name",
                                                    "lgHeader_BestTm"};

// The lap case: car 1 ahead in laps of 60, 59, 58, 60 and 59 s; car 2 in 62 and 62 s, through
// the pit lane on its third lap (53 s) and then 79 and 62 s; car 3 four laps of 80 s.
std::vector<ViewRows> LapCaseViews() {
    const std::string best = CLanguages::CurrentText("lgHeader_BestTm") + ": ";
    const std::string lap = CLanguages::CurrentText("lgLabel_Lap");
    return {
        {"lgView_LapTimes", CParameters(), kLapTimeKeys,
         {"8|1|1:00.000", "13|2|59.000", "20|3|58.000", "26|4|1:00.000", "32|5|59.000",
          "9|1|1:02.000", "15|2|1:02.000", "21|3|53.000", "28|4|1:19.000", "33|5|1:02.000",
          "10|1|1:20.000", "18|2|1:20.000", "27|3|1:20.000", "34|4|1:20.000"}},
        {"lgView_LapsOfComp", CParameters(), kLapsOfCompKeys,
         {"3|1|1:00.000|", "3|2|59.000|-1.000", "3|3|58.000|-1.000", "3|4|1:00.000|+2.000",
          "3|5|59.000|-1.000", "5|1|1:02.000|", "5|2|1:02.000|", "5|p3|53.000|-9.000",
          "5|4|1:19.000|+26.000", "5|5|1:02.000|-17.000", "7|1|1:20.000|", "7|2|1:20.000|",
          "7|3|1:20.000|", "7|4|1:20.000|"}},
        {"lgView_LapsOfCompEx", CParameters(), kLapsOfCompExKeys,
         {"3|1||1:00.000", "3|2||59.000", "3|3||58.000", "3|4||1:00.000", "3|5||59.000",
          "3||" + best + "58.000|", "3|||", "5|1||1:02.000", "5|2||1:02.000", "5|p3||53.000",
          "5|4||1:19.000", "5|5||1:02.000", "5||" + best + "53.000|", "5|||", "7|1||1:20.000",
          "7|2||1:20.000", "7|3||1:20.000", "7|4||1:20.000", "7||" + best + "1:20.000|",
          "7|||"}},
        {"lgView_DebugLap", CParameters(), kDebugKeys,
         {"1|0|0|", "1|1|1|1:00.000", "1|2|2|59.000", "1|3|3|58.000", "1|4|4|1:00.000",
          "1|5|5|59.000", "1|0|0|", "2|0|0|", "2|1|1|1:02.000", "2|2|2|1:02.000",
          "2|3|3|53.000", "2|4|4|1:19.000", "2|5|5|1:02.000", "2|0|0|", "3|0|0|",
          "3|1|1|1:20.000", "3|2|2|1:20.000", "3|3|4|1:20.000", "3|4|5|1:20.000", "3|0|0|"}},
        // When car 1 completed its third lap car 2 closed its pit lap a second later; car 3 was
        // on its second lap.
        {"lgView_ResultsOfLap", LeadLap(3), kStandingKeys,
         {"1|1|3|2:57.000|", "2|2|3|2:58.000|1.000", "3|3|2|2:42.000|1 " + lap}},
        {"lgView_Lapchart", CParameters(), {"*"},
         {CLanguages::CurrentText("lgHeader_Competitors") + "|0|Ahead (1)|Pitter (2)|Slow (3)",
          "|0|1|2|3", "|1|1|2|3", "|2|1|2|3", "|3|1|2|3", "|4|1|2|3", "|5|1|2|"}},
        // Car 1 took the lead on its first lap.
        {"lgView_LeaderInfo", CParameters(), kLeaderKeys, {"1|1|5|5"}},
        {"lgView_PitInfo", CParameters(), kPitKeys, {"2|2|22.000"}},
        {"lgView_TrackResult", CParameters(), kStintKeys,
         {"1|1|Ahead|0|-", "1|2|Pitter|0|2", "2|2|Pitter|3|-", "1|3|Slow|0|-"}},
        // Cars without drivers have no driver results.
        {"lgView_DriverCompetitors", CParameters(), kDriverKeys, {}},
        {"lgView_DriverResults", CParameters(), kDriverResultKeys, {}},
    };
}

// The driver case: car 10, Anna laps 1-3 (61, 60, 62 s) and Bert laps 4-6 (59, 63, 60 s); car 20,
// Cleo laps 1-3 (62, 62, 61 s) and Dan laps 4-6 (60, 60, 64 s).
std::vector<ViewRows> DriverCaseViews() {
    const std::string best = CLanguages::CurrentText("lgHeader_BestTm") + ": ";
    return {
        {"lgView_LapTimes", CParameters(), kLapTimeKeys,
         {"4|1|1:01.000", "6|2|1:00.000", "8|3|1:02.000", "10|4|59.000", "12|5|1:03.000",
          "14|6|1:00.000", "5|1|1:02.000", "7|2|1:02.000", "9|3|1:01.000", "11|4|1:00.000",
          "13|5|1:00.000", "15|6|1:04.000"}},
        {"lgView_LapsOfComp", CParameters(), kLapsOfCompKeys,
         {"3|1|1:01.000|", "3|2|1:00.000|-1.000", "3|3|1:02.000|+2.000", "3|4|59.000|-3.000",
          "3|5|1:03.000|+4.000", "3|6|1:00.000|-3.000", "5|1|1:02.000|", "5|2|1:02.000|",
          "5|3|1:01.000|-1.000", "5|4|1:00.000|-1.000", "5|5|1:00.000|", "5|6|1:04.000|+4.000"}},
        // A driver heading, the driver's laps, the fastest of them and a blank row per driver.
        {"lgView_LapsOfCompEx", CParameters(), kLapsOfCompExKeys,
         {"3||Anna|", "3|1||1:01.000", "3|2||1:00.000", "3|3||1:02.000",
          "3||" + best + "1:00.000|", "3|||", "3||Bert|", "3|4||59.000", "3|5||1:03.000",
          "3|6||1:00.000", "3||" + best + "59.000|", "3|||", "5||Cleo|", "5|1||1:02.000",
          "5|2||1:02.000", "5|3||1:01.000", "5||" + best + "1:01.000|", "5|||", "5||Dan|",
          "5|4||1:00.000", "5|5||1:00.000", "5|6||1:04.000", "5||" + best + "1:00.000|",
          "5|||"}},
        {"lgView_DebugLap", CParameters(), kDebugKeys,
         {"10|0|0|", "10|1|1|1:01.000", "10|2|2|1:00.000", "10|3|3|1:02.000", "10|4|4|59.000",
          "10|5|5|1:03.000", "10|6|6|1:00.000", "10|0|0|", "20|0|0|", "20|1|1|1:02.000",
          "20|2|2|1:02.000", "20|3|3|1:01.000", "20|4|4|1:00.000", "20|5|5|1:00.000",
          "20|6|6|1:04.000", "20|0|0|"}},
        {"lgView_ResultsOfLap", LeadLap(3), kStandingKeys,
         {"1|10|3|3:03.000|", "2|20|3|3:06.000|3.000"}},
        {"lgView_Lapchart", CParameters(), {"*"},
         {CLanguages::CurrentText("lgHeader_Competitors") + "|0|Team Red (10)|Team Blue (20)",
          "|0|10|20", "|1|10|20", "|2|10|20", "|3|10|20", "|4|10|20", "|5|10|20", "|6|10|20"}},
        {"lgView_LeaderInfo", CParameters(), kLeaderKeys, {"10|1|6|6"}},
        {"lgView_PitInfo", CParameters(), kPitKeys, {}},
        {"lgView_TrackResult", CParameters(), kStintKeys,
         {"1|10|Anna|0|-", "1|20|Cleo|0|-"}},
        // Each car's drivers under its name, ordered by their best laps.
        {"lgView_DriverCompetitors", CParameters(), kDriverKeys,
         {"3|Bert|59.000|3", "3|Anna|1:00.000|3", "5|Dan|1:00.000|3", "5|Cleo|1:01.000|3"}},
        // Anna's second best of 61 s puts her before Dan, whose second best is 64 s.
        {"lgView_DriverResults", CParameters(), kDriverResultKeys,
         {"1|1|Bert|59.000", "2|1|Anna|1:00.000", "3|1|Dan|1:00.000", "4|1|Cleo|1:01.000"}},
    };
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int64_t Duration(const Json::Value& value) {
    return value.isString() ? racecase::ParseDuration(value.asString()).value_or(-1)
                            : value.asInt64();
}

// The case's expected result after the race, once the replay of the case has been found equal
// to it, with a full recalculation giving the same figures.
Json::Value ExpectedResult(const RaceCase& raceCase, const std::string& path) {
    Json::Value expected;
    std::string error;
    EXPECT_TRUE(CRaceResultComparer::Parse(ReadText(path + ".expected.json"), expected, error))
        << error;
    CRaceReplay::Options options;
    options.checkRecalculation = true;
    const CRaceReplay::Result replayed = CRaceReplay::Run(raceCase, options);
    EXPECT_TRUE(replayed.recalculationDifferences.empty());
    Json::Value actual;
    EXPECT_TRUE(CRaceResultComparer::Parse(replayed.text, actual, error)) << error;
    const CRaceResultComparer comparer(
        racecase::DaysOfDate(raceCase.year, raceCase.month, raceCase.day).value_or(0));
    const std::vector<std::string> differences = comparer.Compare(expected, actual);
    for (const std::string& difference : differences) {
        ADD_FAILURE() << difference;
    }
    return expected["snapshots"][0];
}

class LapAndDriverViewsRaceTest : public testing::Test {
protected:
    void SetUp() override { SetDefaultTimeDecimals(3); }
};

TEST_F(LapAndDriverViewsRaceTest, EveryViewHoldsTheCaseLapsAfterTheRaceAndAfterARecalculation) {
    const std::vector<std::pair<std::string, std::vector<ViewRows>>> cases = {
        {"lap-views-pit-lapped", LapCaseViews()},
        {"driver-views-two-drivers", DriverCaseViews()},
    };
    for (const auto& [name, caseViews] : cases) {
        SCOPED_TRACE(name);
        // A structured binding named in the lambda below would not build with clang 14.
        const auto& views = caseViews;
        const std::string path = std::string(TestLocation("TRAMOX_VIEW_RACE_CASES")) + "/" + name;
        const RaceCase raceCase = ReadCase(path);
        const Json::Value expected = ExpectedResult(raceCase, path);
        const Json::Value& classification = expected["classification"];
        const int64_t leaderLaps = expected["run"]["leaderLaps"].asInt64();

        RaceRun run(raceCase, {});
        std::vector<CVxView*> mirrors;
        for (const ViewRows& view : views) {
            mirrors.push_back(run.Subscribe(view.name, view.parameters));
        }
        // The standings when the leader completed the last lap are the expected result's.
        CVxView* atTheEnd = run.Subscribe("lgView_ResultsOfLap", LeadLap(leaderLaps));
        const CViewGenerator& generator = run.Loopback().Generator();

        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            std::map<std::string, const CVxView*> byName;
            for (size_t i = 0; i < views.size(); ++i) {
                SCOPED_TRACE(views[i].name);
                EXPECT_EQ(Summary(*generator.GetView(i), *mirrors[i], views[i].keys),
                          views[i].rows);
                byName[views[i].name] = mirrors[i];
            }
            const auto rows = [&](const char* view) -> const std::vector<CVxViewRow*>& {
                return byName.at(view)->GetVisibleRows();
            };
            const auto countOf = [&](const char* view, const char* key, const std::string& value) {
                return std::count_if(rows(view).begin(), rows(view).end(), [&](const auto* row) {
                    return CellText(*byName.at(view), *row, key) == value;
                });
            };
            ASSERT_EQ(atTheEnd->GetVisibleRows().size(), classification.size());
            const auto standings = InServerOrder(*generator.GetView(views.size()), *atTheEnd);
            int64_t pitStops = 0;
            for (Json::ArrayIndex i = 0; i < classification.size(); ++i) {
                const Json::Value& place = classification[i];
                const std::string number = std::to_string(place["competitor"].asUInt());
                SCOPED_TRACE(number);
                EXPECT_EQ(CellText(*atTheEnd, *standings[i], "lgHeader_No"), number);
                EXPECT_EQ(Cell(*atTheEnd, *standings[i], "lgHeader_Laps")->GetInteger(),
                          place["laps"].asInt());
                EXPECT_EQ(Cell(*atTheEnd, *standings[i], "lgHeader_TotalTm")->GetInt64(),
                          Duration(place["totalTime"]));
                // A lap-time row per lap; the best lap is the one marked so.
                const CVxView& times = *byName.at("lgView_LapTimes");
                int64_t laps = 0;
                for (const CVxViewRow* row : times.GetVisibleRows()) {
                    if (Cell(times, *row, "lgHeader_ResultID")->GetDWord() !=
                        place["competitor"].asUInt()) {
                        continue;
                    }
                    ++laps;
                    if (Cell(times, *row, "lgHeader_Laptime")->GetStyle() != 0) {
                        EXPECT_EQ(Cell(times, *row, "lgHeader_Laptime")->GetInt64(),
                                  Duration(place["bestLap"]));
                    }
                }
                EXPECT_EQ(laps, place["laps"].asInt64());
                // A pit stop row per pit stop, with its pit-lane time; a stint more.
                const int64_t stops = place["pitStops"].asInt64();
                pitStops += stops;
                EXPECT_EQ(countOf("lgView_TrackResult", "lgHeader_No", number), stops + 1);
                const CVxView& pits = *byName.at("lgView_PitInfo");
                std::vector<int64_t> pitTimes;
                for (const CVxViewRow* row : pits.GetVisibleRows()) {
                    if (CellText(pits, *row, "lgHeader_No") == number) {
                        pitTimes.push_back(Cell(pits, *row, "lgHeader_Pit_Sec_2")->GetInt64());
                    }
                }
                EXPECT_EQ(static_cast<int64_t>(pitTimes.size()), stops);
                std::vector<int64_t> expectedPitTimes;
                for (const Json::Value& time : place["pitTimes"]) {
                    expectedPitTimes.push_back(Duration(time));
                }
                if (place.isMember("pitTimes")) {
                    EXPECT_EQ(pitTimes, expectedPitTimes);
                }
                // The drivers' laps add up to the car's; the best of them is the car's best.
                const auto competitor = std::find_if(
                    raceCase.competitors.begin(), raceCase.competitors.end(),
                    [&](const RaceCaseCompetitor& c) { return c.id == place["competitor"].asUInt(); });
                ASSERT_NE(competitor, raceCase.competitors.end());
                if (competitor->drivers.empty()) {
                    continue;
                }
                const CVxView& drivers = *byName.at("lgView_DriverCompetitors");
                int64_t driverLaps = 0;
                int64_t driverBest = INT64_MAX;
                for (const CVxViewRow* row : drivers.GetVisibleRows()) {
                    if (CellText(drivers, *row, "lgHeader_No") == number) {
                        driverLaps += Cell(drivers, *row, "lgHeader_Laps")->GetInteger();
                        driverBest = std::min(driverBest,
                                              Cell(drivers, *row, "lgHeader_BestTm")->GetInt64());
                    }
                }
                EXPECT_EQ(driverLaps, place["laps"].asInt64());
                EXPECT_EQ(driverBest, Duration(place["bestLap"]));
            }
            EXPECT_EQ(static_cast<int64_t>(rows("lgView_PitInfo").size()), pitStops);
            EXPECT_EQ(Cell(*byName.at("lgView_LeaderInfo"), *rows("lgView_LeaderInfo").back(),
                           "lgHeader_ToLap")
                          ->GetInteger(),
                      leaderLaps);
        };
        run.PlayUntil(raceCase.clockEnd);
        check("after the race");
        run.Recalculate();
        check("after a forced full recalculation");
    }
}

}  // namespace
