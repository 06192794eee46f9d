// The flag history of a run on a real result table: one row per flag with its end at the next
// flag that stands, deleted and extra flags, row ids of flags without a passing, and a view that
// stays quiet while only laps arrive.
#include "server/views/FlagInfoView.h"

#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/replay/RaceCaseReader.h"
#include "tests/server/views/RaceRun.h"
#include "tests/server/views/StoreViewFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times of day in these tests are microseconds since midnight, so a second is a million of them.
constexpr int64_t kSecond = 1'000'000;
constexpr uint16_t kAllRows = 0x8024;

// At(10, 2, 5) is 36,125 seconds after midnight, which gives 36,125,000,000, more than 32 bits
// hold.
int64_t At(int hours, int minutes, int seconds) {
    return ((hours * 60LL + minutes) * 60 + seconds) * kSecond;
}

// A started race of one car (transponder 111) with the passings given, as case entries.
RaceCase Race(const std::string& passings, const std::string& clockEnd) {
    // The passings go into the JSON array as they are, so callers join the entries with commas and
    // leave none at the end. The clock starts one second before the 10:00:00 flag that opens the
    // flag tests.
    const std::string text = R"({
      "format": "tramox-race-case/1", "name": "flags",
      "track": {"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]},
      "run": {"flags": ["running", "startOnFlag"]},
      "competitors": [{"id": 1, "number": "1", "transponders": [111]}],
      "passings": [)" + passings +
                             R"(],
      "clock": {"start": "09:59:59", "end": ")" +
                             clockEnd + R"("}
    })";
    RaceCase raceCase;
    std::string error;
    // Google Test allows ASSERT only in functions returning void. A case that fails to parse is
    // therefore reported here, and the test goes on with whatever was read.
    EXPECT_TRUE(CRaceCaseReader::Read(text, raceCase, error)) << error;
    return raceCase;
}

// The id doubles as the row id the tests expect. The last argument is written as a bare true or
// false, as JSON needs for a boolean.
std::string Flag(uint32_t id, const char* time, const char* flag, const char* finish = "normal",
                 bool deleted = false) {
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"id": %u, "kind": "flag", "time": "%s", "flag": "%s", "finish": "%s",)"
                  R"( "deleted": %s})",
                  id, time, flag, finish, deleted ? "true" : "false");
    return text;
}

// Timeline and transponder must match those declared in Race, or the crossing would not belong to
// its one car.
std::string Crossing(uint32_t id, const char* time) {
    char text[128];
    std::snprintf(text, sizeof text,
                  R"({"id": %u, "time": "%s", "timeline": 257, "transponder": 111})", id, time);
    return text;
}

// Taking the list's size at an earlier moment as the start counts just what was sent since then.
size_t CountAllRows(RaceRun& race, size_t from) {
    size_t count = 0;
    const auto& messages = race.Loopback().GetServerMessages();
    for (size_t index = from; index < messages.size(); ++index) {
        count += messages[index]->GetId() == kAllRows ? 1 : 0;
    }
    return count;
}

class FlagInfoViewTest : public testing::Test {
protected:
    // The expected texts below carry four decimals, such as 10:00:00.0000, and depend on this
    // setting.
    void SetUp() override { SetDefaultTimeDecimals(4); }
};

TEST_F(FlagInfoViewTest, EachFlagEndsAtTheNextFlagThatStands) {
    const std::string passings =
        Flag(1, "10:00:00", "green") + "," + Crossing(2, "10:00:05") + "," +
        Crossing(3, "10:00:50") + "," + Flag(4, "10:01:00", "yellow", "normal", true) + "," +
        Crossing(5, "10:01:20") + "," + Flag(6, "10:01:30", "yellow") + "," +
        Crossing(7, "10:01:50") + "," + Flag(8, "10:02:00", "green", "stop");
    RaceRun race(Race(passings, "10:02:10"));
    CVxView* view = race.Subscribe("lgView_FlagInfo", CParameters());
    // Five seconds past the last flag, so its effect on the yellow before it is in the view.
    race.PlayUntil(At(10, 2, 5));
    EXPECT_EQ(
        mirror::ColumnKeys(*view),
        (std::vector<std::string>{"lgHeader_Flag", "lgHeader_Begin", "lgHeader_End",
                                  "lgHeader_TotalTm", "lgHeader_LeadLap", "lgHeader_TotalLaps",
                                  "lgHeader_Deleted", "lgHeader_RMFlags"}));
    // The extra flag has no row of its own, yet it ends the flag before it.
    EXPECT_EQ(mirror::RowIds(*view), (std::vector<uint32_t>{1, 4, 6}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_Flag"),
              (std::vector<std::string>{"lgLabel_Green_Flag", "lgLabel_Yellow_Flag",
                                        "lgLabel_Yellow_Flag"}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_Begin"),
              (std::vector<std::string>{"10:00:00.0000", "10:01:00.0000", "10:01:30.0000"}));
    // The deleted yellow is no end: green lasts until the yellow that stands.
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_End"),
              (std::vector<std::string>{"10:01:30.0000", "10:01:30.0000", "10:02:00.0000"}));
    // Green runs from 10:00:00 to 10:01:30, which is 90 seconds. The deleted yellow gets a
    // duration too, from its own begin to the same end.
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_TotalTm"),
              (std::vector<std::string>{"1:30.0000", "30.0000", "30.0000"}));
    // The crossing at 10:00:05 completes no lap; those at 10:00:50, 10:01:20 and 10:01:50 complete
    // laps 1, 2 and 3. At the three flags the leader thus has 0, 1 and 2 laps.
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_LeadLap"), (std::vector<std::string>{"0", "1", "2"}));
    // Laps are the lead lap at the flag's end less that at its begin: 2 - 0, 2 - 1 and 3 - 2.
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_TotalLaps"),
              (std::vector<std::string>{"2", "1", "1"}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_Deleted"), (std::vector<std::string>{"0", "1", "0"}));
}

TEST_F(FlagInfoViewTest, TheLastFlagHasNoEnd) {
    const std::string passings = Flag(1, "10:00:00", "green") + "," + Crossing(2, "10:00:05") +
                                 "," + Flag(3, "10:00:30", "red");
    RaceRun race(Race(passings, "10:00:40"));
    CVxView* view = race.Subscribe("lgView_FlagInfo", CParameters());
    race.PlayUntil(At(10, 0, 35));
    EXPECT_EQ(mirror::RowIds(*view), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_Flag"),
              (std::vector<std::string>{"lgLabel_Green_Flag", "lgLabel_Red_Flag"}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_End"),
              (std::vector<std::string>{"10:00:30.0000", ""}));
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_TotalTm"), (std::vector<std::string>{"30.0000", ""}));
    // Green shows 0 because its single crossing completes no lap, while red shows a dash because
    // it has no end to count to.
    EXPECT_EQ(mirror::Texts(*view, "lgHeader_TotalLaps"), (std::vector<std::string>{"0", "-"}));
}

TEST_F(FlagInfoViewTest, ARunWithoutFlagsHasNoRows) {
    RaceRun race(Race(Crossing(1, "10:00:05"), "10:00:10"));
    CVxView* view = race.Subscribe("lgView_FlagInfo", CParameters());
    race.PlayUntil(At(10, 0, 8));
    // The columns are there even without rows, which tells an empty flag history from a view that
    // was not given.
    EXPECT_EQ(view->GetColumnCount(), 8u);
    EXPECT_EQ(view->GetRowCount(), 0u);
}

TEST_F(FlagInfoViewTest, LapsWithoutANewFlagSendNothingAndANewFlagSendsTheWholeList) {
    // Five passings a second for twenty seconds, then a yellow.
    std::string passings = Flag(1, "10:00:00", "green");
    uint32_t id = 2;
    // This makes 100 crossings with ids 2 to 101, from 10:00:10.0 to 10:00:29.8; tenth 36, for
    // instance, gives 10:00:13.6. The yellow then takes id 102.
    for (int tenth = 0; tenth < 200; tenth += 2) {
        char time[16];
        std::snprintf(time, sizeof time, "10:00:%02d.%d", 10 + tenth / 10, tenth % 10);
        passings += "," + Crossing(id++, time);
    }
    passings += "," + Flag(id, "10:00:40", "yellow");
    RaceRun race(Race(passings, "10:00:45"));
    CVxView* view = race.Subscribe("lgView_FlagInfo", CParameters());
    race.PlayUntil(At(10, 0, 9));
    // Taken after the green flag but before the first crossing, so the list sent for green stays
    // out of both counts.
    const size_t before = race.Loopback().GetServerMessages().size();
    // Stops after the last crossing and before the yellow at 10:00:40.
    race.PlayUntil(At(10, 0, 35));
    EXPECT_EQ(CountAllRows(race, before), 0u);
    race.PlayUntil(At(10, 0, 41));
    // Still counted from the same mark, so the laps and the yellow together account for exactly
    // one full list.
    EXPECT_EQ(CountAllRows(race, before), 1u);
    EXPECT_EQ(view->GetRowCount(), 2u);
}

TEST(FlagInfoViewIds, AFlagWithoutPassingOrWithATakenIdCountsDownFrom0xFFFFFFFE) {
    TestView view(nullptr, nullptr, nullptr);
    // The row is added under its id at once, so the next call meets a view that already holds it.
    const auto add = [&view](uint32_t natural) {
        const uint32_t id = view.GetFreeRowId(natural);
        view.AddTestRow(id, [](TestRow&, CBaseDataCommInterface*) {});
        return id;
    };
    EXPECT_EQ(add(7), 7u);
    // 0xFFFFFFFF is the natural id of a flag without a passing and is not used as a row id itself.
    EXPECT_EQ(add(0xFFFFFFFF), 0xFFFFFFFEu);
    // 7 is taken by the first row and 0xFFFFFFFE by the second, so the count goes one further
    // down.
    EXPECT_EQ(add(7), 0xFFFFFFFDu);
    EXPECT_EQ(add(0xFFFFFFFF), 0xFFFFFFFCu);
    // 0xFFFFFFF9 is close to the ids handed out from the top, but it is still free and so is kept.
    EXPECT_EQ(add(0xFFFFFFFE - 5), 0xFFFFFFFEu - 5);
    EXPECT_EQ(view.GetRowCount(), 5u);
}

TEST(FlagInfoViewIds, ARunThatIsNoRunGivesNoView) {
    StoreViewFixture store;
    CParameters parameters;
    parameters.SetString("UniqueID", "12345");
    // No columns at all, against the eight of a run that merely has no flags.
    EXPECT_EQ(store.SubscribeClient("lgView_FlagInfo", parameters)->GetColumnCount(), 0u);
}

}  // namespace
