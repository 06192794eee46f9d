// The run information records of a real race: the server's run information view on a result
// table fed by the replay's data manager stand-in, mirrored by a feed host's result-manager
// client, read by a multi-loop client on the stream's TCP port.
#include "feeds/vandrel/VDInformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "feeds/stream/FeedText.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/feeds/vandrel/VandrelRace.h"

namespace {

using namespace racerun;
using Lines = std::vector<std::string>;

const std::string kBar = "\xA6";

// The records of the letter among the lines, cut into their fields.
std::vector<std::vector<std::string>> Records(const Lines& lines, const std::string& letter) {
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : lines) {
        if (line.rfind("$" + letter + kBar, 0) == 0) {
            records.push_back(SplitFields(line, kBar));
        }
    }
    return records;
}

std::string Hex(const CVxView& view, const CVxViewRow& row, const char* key) {
    return FormatHex(Cell(view, row, key)->GetInteger());
}

std::string HexTime(const CVxView& view, const CVxViewRow& row, const char* key) {
    return FormatHexTime(Cell(view, row, key)->GetInt64(), true);
}

// A two-car race with yellow flags whose run information reaches a multi-loop feed with one
// client listening.
class VDInformationRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(feed.Listen());
        info = std::make_unique<CVDInformation>(feedHost.Comm(), feed.Stream());
        info->AttachRun(race.Case().run.id);
        race.Settle();
    }

    VandrelRace feed{"yellow-flags"};
    RaceRun& race = feed.Race();
    ViewLoopback::Client& feedHost = feed.FeedHost();
    std::unique_ptr<CVDInformation> info;
};

// Green, yellow, green, yellow that does not count, green: two cars over five minutes.
TEST_F(VDInformationRaceTest, TheFlagRecordsFollowTheFlagsOfARaceAndCarryTheViewsFigures) {
    race.PlayUntil(At(10, 5, 40));

    const std::vector<std::vector<std::string>> flags = Records(feed.Client().Lines(), "F");
    std::vector<std::string> updates;
    for (const std::vector<std::string>& flag : flags) {
        updates.push_back(flag[1]);
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"U", "R", "N", "N", "N", "N", "N"}))
        << "the first row (before the start), then green, yellow, green, yellow, green";

    CParameters parameters;
    parameters.SetUInt("UniqueID", race.Case().run.id);
    const CVxView* view = feedHost.Comm().GetView("lgView_RunInfo", false, parameters, 0);
    ASSERT_NE(view, nullptr);
    const CVxViewRow* row = view->FindRow(0);
    ASSERT_NE(row, nullptr);

    // Sent again, the flag record carries the figures of the view's row.
    info->Refresh();
    const std::vector<std::vector<std::string>> again = Records(feed.Client().Lines(), "F");
    ASSERT_EQ(again.size(), 1u);
    const std::vector<std::string>& f = again.front();
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[1], "R");
    EXPECT_EQ(f[2], Hex(*view, *row, "lgHeader_FlagCount"));
    EXPECT_EQ(f[2], "5") << "five flags";
    // The feed host's data holds no run: its clock counts as stopped.
    EXPECT_EQ(f[4], "C");
    EXPECT_EQ(f[5], Hex(*view, *row, "lgHeader_FlagLap"));
    EXPECT_EQ(f[6], HexTime(*view, *row, "lgHeader_GreenTime"));
    EXPECT_EQ(f[7], Hex(*view, *row, "lgHeader_GreenLaps"));
    EXPECT_EQ(f[8], HexTime(*view, *row, "lgHeader_YellowTime"));
    EXPECT_EQ(f[8], FormatHexTime(60 * kSecond, true)) << "yellow for 1:00";
    EXPECT_EQ(f[9], Hex(*view, *row, "lgHeader_YellowLaps"));
    EXPECT_EQ(f[10], HexTime(*view, *row, "lgHeader_RedTime"));
    EXPECT_EQ(f[11], "1") << "one yellow period";
    EXPECT_EQ(f[12], CellText(*view, *row, "lgHeader_LeaderNo"));
    EXPECT_EQ(f[13], Hex(*view, *row, "lgHeader_LeadChangeCount"));
    EXPECT_EQ(f[14], FormatSignificant(Cell(*view, *row, "lgHeader_AvgSpeed")->GetDouble(), 4));
}

// After the last crossing the race runs on under green: the run information's green time grows
// with the clock (the view refills once a clock second), and so does the F record's.
TEST_F(VDInformationRaceTest, TheGreenTimeRunsOnWhenNobodyCrosses) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", race.Case().run.id);
    const CVxView* view = feedHost.Comm().GetView("lgView_RunInfo", false, parameters, 0);
    ASSERT_NE(view, nullptr);

    // Green 10:00:00-10:01:30 and 10:02:30-10:03:30, then again from 10:04:40; the last
    // crossing is at 10:05:26.
    const struct {
        int64_t at;
        int64_t green;
    } steps[] = {{At(10, 5, 40), 210 * kSecond}, {At(10, 6, 40), 270 * kSecond}};
    for (const auto& step : steps) {
        race.PlayUntil(step.at);
        race.Store().CTimerSubject::Notify();
        race.Settle();
        const CVxViewRow* row = view->FindRow(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Cell(*view, *row, "lgHeader_GreenTime")->GetInt64(), step.green);
        feed.Client().Lines();
        info->Refresh();
        const std::vector<std::vector<std::string>> flags = Records(feed.Client().Lines(), "F");
        ASSERT_EQ(flags.size(), 1u);
        ASSERT_GE(flags.front().size(), 7u);
        EXPECT_EQ(flags.front()[6], FormatHexTime(step.green, true));
    }
}

}  // namespace
