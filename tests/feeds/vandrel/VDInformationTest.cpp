// The run information records against the run's run-information view, mirrored from hand-made
// view messages, read by a multi-loop client on the stream's TCP port.
#include "feeds/vandrel/VDInformation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "feeds/vandrel/OutputStreamKDSFeed.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace vm = ViewMessages;
using Lines = std::vector<std::string>;

// Feeds CVDInformation hand-made rows of the run-information view and compares the text records a
// TCP client receives, field by field. RunInfo holds the figures, Columns and Row turn them into
// view messages, and ApplyFull or ApplyModified hands these to the view that Attach looked up.
// Records caused by a row are there without a tick, while heartbeats and repeats need Ticks.
// Reading the client's lines also takes them away, so a bare m_client->Lines() marks the point
// from which the next check counts.
const std::string kBar = "\xA6";
// An unset time in a row. The records write it as "0", as the red time of the F body and the time
// to go of the heartbeat show.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// In milliseconds: five ticks make a second and 100 ticks make 20 s. The tick counts in the tests
// depend on this value.
constexpr int32_t kTick = 200;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;
constexpr uint32_t kExtra = 3;

std::string Line(const std::vector<std::string>& fields) {
    return VandrelLine(fields);
}

// The row of the run-information view, in the figures the records read.
struct RunInfo {
    // Times here are microseconds, while the records carry hexadecimal milliseconds: greenTime
    // 600'000'000 is 600000 ms, written 927C0. The time of day is cut to whole seconds instead:
    // 1'700'000'000 s is 6553F100, and the remaining 123456 microseconds are dropped.
    uint32_t flag = kGreen;
    uint32_t flagSpecial = 0;
    int32_t flagLap = 5;
    int64_t timeOfDay = 1'700'000'000'123'456;
    int64_t elapsed = 3'723'456'789;
    // With a run attached, the heartbeat writes this -1 as "0".
    int32_t lapsToGo = -1;
    int64_t timeToGo = kNoTime;
    int64_t greenTime = 600'000'000;
    int32_t greenLaps = 10;
    int64_t yellowTime = 60'000'000;
    int32_t yellowLaps = 2;
    int32_t yellowCount = 1;
    int64_t redTime = kNoTime;
    std::string leaderNo = "7";
    uint32_t leaderId = 0x105;
    double avgSpeed = 123.456;
    int32_t leaderStartLap = 1;
    int64_t leaderStartTime = 65'000'000;
    uint32_t leadChangeCount = 1;
    // Becomes the key of the F record, its third field: 3 here, and 4 once a row brings flagCount
    // 4.
    int32_t flagCount = 3;
};

// A clock cell that stands still at the value.
Bytes ClockCell(int64_t value) {
    return WireBytes().I64(value).I64(kNoTime).U8(1).U8(0).U8(3).U8(0).Text("clock").Get();
}

// The view's columns (a few it has and the records do not read among them), the leader number
// left out when asked.
Bytes Columns(bool withLeaderNo = true) {
    // The order fixes the order of the cells in Row, and the number of each column goes with one
    // kind of cell there, such as 3 with StringCell and 5 with ClockCell. A column added here
    // needs its cell at the same place.
    std::vector<vm::Column> columns = {
        {3, "lgHeader_Track", ""},          {5, "lgHeader_TimeOfDay", ""},
        {5, "lgHeader_ElapsedTime", ""},    {0, "lgHeader_LeadChangeCount", ""},
        {0, "lgHeader_LeaderID", ""},       {3, "lgHeader_LeaderNo", ""},
        {1, "lgHeader_LeaderStartLap", ""}, {4, "lgHeader_LeaderStartTime", ""},
        {2, "lgHeader_AvgSpeed", ""},       {1, "lgHeader_LapsToGo", ""},
        {5, "lgHeader_TimeToGo", ""},       {0, "lgHeader_Flag", ""},
        {0, "lgHeader_FlagSpecial", ""},    {1, "lgHeader_FlagLap", ""},
        {4, "lgHeader_GreenTime", ""},      {4, "lgHeader_YellowTime", ""},
        {4, "lgHeader_RedTime", ""},        {1, "lgHeader_GreenLaps", ""},
        {1, "lgHeader_YellowLaps", ""},     {1, "lgHeader_YellowCount", ""},
        {1, "lgHeader_FlagCount", ""}};
    if (!withLeaderNo) {
        // Index 5 is lgHeader_LeaderNo. Row erases the same index, so the cells after it still
        // fall under their own columns.
        columns.erase(columns.begin() + 5);
    }
    return vm::ColumnBlock({}, columns);
}

// Builds a one-row update with row id 0. Call it with the same withLeaderNo as Columns, or the
// cells from the sixth on shift by one column.
Bytes Row(const RunInfo& r, bool withLeaderNo = true) {
    std::vector<Bytes> cells = {vm::StringCell("Ring"),
                                ClockCell(r.timeOfDay),
                                ClockCell(r.elapsed),
                                vm::DWordCell(r.leadChangeCount),
                                vm::DWordCell(r.leaderId),
                                vm::StringCell(r.leaderNo),
                                vm::IntegerCell(r.leaderStartLap),
                                vm::TimeCell(r.leaderStartTime, "start"),
                                vm::DoubleCell(r.avgSpeed, "speed"),
                                vm::IntegerCell(r.lapsToGo),
                                ClockCell(r.timeToGo),
                                vm::DWordCell(r.flag),
                                vm::DWordCell(r.flagSpecial),
                                vm::IntegerCell(r.flagLap),
                                vm::TimeCell(r.greenTime, "green"),
                                vm::TimeCell(r.yellowTime, "yellow"),
                                vm::TimeCell(r.redTime, "red"),
                                vm::IntegerCell(r.greenLaps),
                                vm::IntegerCell(r.yellowLaps),
                                vm::IntegerCell(r.yellowCount),
                                vm::IntegerCell(r.flagCount)};
    if (!withLeaderNo) {
        cells.erase(cells.begin() + 5);
    }
    return vm::Update({}, {vm::Row(0, 0, vm::Cat(cells))});
}

// The F body of the default row with the letter given.
std::string FlagBody(const std::string& letter, const std::string& greenTime = "927C0") {
    // The green time is a parameter because one test changes it alone. The other figures are
    // RunInfo's defaults: 10 green laps are "A", 60 s of yellow are EA60, the unset red time is
    // "0" and the speed 123.456 is rounded to 123.5.
    return Line({letter, "5", greenTime, "A", "EA60", "2", "0", "1", "7", "1", "123.5"});
}

// Leader number, id, start lap, start time and lead change count; the start time of 65 s is 65000
// ms, hence FDE8.
const std::string kLeaderBody = Line({"7", "105", "1", "FDE8", "1"});

class VDInformationTest : public testing::Test, public RMCommFixture {
protected:
    void SetUp() override {
        Load();
        // Port 0 lets the system choose a free port, so tests running side by side don't collide.
        m_host.SetSettings({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}});
        m_stream.LoadSettings();
        // The client connects next, so the stream has to be listening by then.
        ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
        m_client = std::make_unique<VandrelClient>(m_stream);
        m_banner = m_stream.GetVersionInfo();
    }

    // Attaches the run and gives its view the columns; the V record is taken.
    void Attach(uint32_t runId = kRun, bool withLeaderNo = true) {
        // The run is attached before the view is looked up by name and run id, so that the rows
        // applied to m_view reach m_info.
        m_info.AttachRun(runId);
        CParameters parameters;
        parameters.SetUInt("UniqueID", runId);
        m_view = Comm().GetView("lgView_RunInfo", false, parameters, 0);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(m_view, nullptr);
        ApplyColumns(*m_view, Columns(withLeaderNo));
        EXPECT_EQ(m_client->Lines(), (Lines{Line({"$V", "N", "1", "", VersionBody()})}));
    }

    // Reads m_banner at each call, so a test that changes the stream's version text has to set
    // m_banner too before it compares.
    std::string VersionBody() const { return Line({"1", "5", m_banner}); }

    // The feed's steps while the run is attached.
    Lines Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            // The elapsed time is added before the tick that acts on it. The result also holds any
            // line that was waiting before the first tick, so tests take those lines first when
            // they count.
            m_info.AddElapsed(kTick);
            m_info.OnTick(kTick);
        }
        return m_client->Lines();
    }

    // The records of the kind given among the lines.
    static Lines Only(const Lines& lines, const std::string& letter) {
        Lines kept;
        for (const std::string& line : lines) {
            // The bar after the letter makes the whole first field match, and position 0 keeps a
            // match inside a body from counting.
            if (line.rfind("$" + letter + kBar, 0) == 0) {
                kept.push_back(line);
            }
        }
        return kept;
    }

    // Members are destroyed in reverse order: the client goes first, then m_info, then the stream
    // it refers to, and the environment last.
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    COutputStreamVDFeed m_stream{m_host, "DataFeed", "Vandrel", 0};
    CVDInformation m_info{Comm(), m_stream};
    std::unique_ptr<VandrelClient> m_client;
    CVxView* m_view = nullptr;
    std::string m_banner;
};

// A first row sends the leader as new and the flag as "U", then the full set as "R" in the order
// F, N, V. The version is in that second round although Attach has already taken its first record.
TEST_F(VDInformationTest, TheFirstRowSendsLeaderAndFlagThenEveryRecordAgain) {
    Attach();
    ApplyFull(*m_view, Row({}));
    EXPECT_EQ(m_client->Lines(), (Lines{
                                     Line({"$N", "N", "1", "", kLeaderBody}),
                                     Line({"$F", "U", "3", "", FlagBody("G")}),
                                     Line({"$F", "R", "3", "", FlagBody("G")}),
                                     Line({"$N", "R", "1", "", kLeaderBody}),
                                     Line({"$V", "R", "1", "", VersionBody()}),
                                 }));
    // The same row again: nothing.
    ApplyModified(*m_view, Row({}));
    EXPECT_TRUE(m_client->Lines().empty());
}

TEST_F(VDInformationTest, TheFlagRecordGoesOnlyOnALetterChangeAndItsRepeatCarriesTodaysFigures) {
    Attach();
    ApplyFull(*m_view, Row({}));
    m_client->Lines();

    RunInfo yellow;
    yellow.flag = kYellow;
    yellow.flagCount = 4;
    ApplyModified(*m_view, Row(yellow));
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$F", "N", "4", "", FlagBody("Y")})}));

    // The green time alone: nothing until the repeat, which carries it.
    yellow.greenTime = 601'000'000;
    ApplyModified(*m_view, Row(yellow));
    EXPECT_TRUE(m_client->Lines().empty());
    const Lines repeats = Only(Ticks(102), "F");
    EXPECT_EQ(repeats, (Lines{Line({"$F", "R", "4", "", FlagBody("Y", "92BA8")})}))
        << "the 102nd tick of 200 ms";
    EXPECT_TRUE(Only(Ticks(101), "F").empty());
    EXPECT_EQ(Only(Ticks(1), "F").size(), 1u) << "and every 102 ticks after";

    // The extra flag sends nothing; the cached record keeps being repeated.
    RunInfo extra = yellow;
    extra.flagSpecial = kExtra;
    // The main flag stays yellow and only the special one changes, so the repeat counted below is
    // still that of the yellow record.
    ApplyModified(*m_view, Row(extra));
    EXPECT_TRUE(Only(m_client->Lines(), "F").empty());
    EXPECT_EQ(Only(Ticks(102), "F").size(), 1u);
}

TEST_F(VDInformationTest, AStoppedClockWritesTheLetterCInTheBodies) {
    // The rows and their clock cells are those of the other tests; the attached run is what turns
    // the body's letter into C. The letter change is still found from the row's flag, so yellow
    // sends a new F whose body is unchanged.
    Attach(kOtherRun);
    ApplyFull(*m_view, Row({}));
    EXPECT_EQ(Only(m_client->Lines(), "F").front(), Line({"$F", "U", "3", "", FlagBody("C")}));
    RunInfo yellow;
    yellow.flag = kYellow;
    ApplyModified(*m_view, Row(yellow));
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$F", "N", "3", "", FlagBody("C")})}))
        << "the letter changed, the body still says C";
    EXPECT_EQ(Only(Ticks(5), "H"),
              (Lines{Line({"$H", "N", "2", "", "C", "6553F100", "38D0C0", "0", "0"})}));
}

TEST_F(VDInformationTest, HeartbeatsGoOutEverySecondCountingFromTwo) {
    Attach();
    EXPECT_TRUE(Ticks(10).empty()) << "no row yet: no heartbeat";
    RunInfo row;
    row.lapsToGo = 12;
    row.timeToGo = 90'000'000;
    ApplyFull(*m_view, Row(row));
    m_client->Lines();
    const std::string body = Line({"G", "6553F100", "38D0C0", "C", "15F90"});
    // Ten ticks passed without a row, so a second is already due and the first tick after the row
    // sends it. The next one needs five more: four silent ticks and a fifth that sends number 3.
    EXPECT_EQ(Ticks(1), (Lines{Line({"$H", "N", "2", "", body})}))
        << "the second that had grown without a row is full";
    EXPECT_TRUE(Ticks(4).empty());
    EXPECT_EQ(Ticks(1), (Lines{Line({"$H", "N", "3", "", body})}));
    EXPECT_EQ(Only(Ticks(5), "H"), (Lines{Line({"$H", "N", "4", "", body})}));

    // A reset counts from 2 again.
    m_info.ResetCache();
    EXPECT_EQ(Only(Ticks(5), "H"), (Lines{Line({"$H", "N", "2", "", body})}));
}

TEST_F(VDInformationTest, WithoutARunTheHeartbeatCarriesOnlyTheTimeOfDay) {
    // The environment's clock: it is the process's clock for as long as the stream's server
    // thread reads it, which a clock of the test's own would not be.
    m_environment.Clock().Set(1'700'000'000'900'000);
    // Called directly, with no run attached. The time of day then comes from the clock, with its
    // 0.9 s cut off, the elapsed time is "0", and the laps to go are FFFF rather than the "0" of
    // an attached run without a lap count.
    m_info.SendHeartbeatRecord("");
    m_info.SendHeartbeatRecord("");
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$H", "N", "2", "", "C", "6553F100", "0", "FFFF", "0"}),
                     Line({"$H", "N", "3", "", "C", "6553F100", "0", "FFFF", "0"})}));
    EXPECT_EQ(m_info.GetElapsed(), 0);
}

TEST_F(VDInformationTest, TheFirstLeaderIsNewAndEveryLaterLeadChangeAnUpdate) {
    Attach();
    ApplyFull(*m_view, Row({}));
    m_client->Lines();
    RunInfo second;
    second.leadChangeCount = 2;
    second.leaderNo = "12";
    second.leaderId = 0x10C;
    second.leaderStartLap = 9;
    ApplyModified(*m_view, Row(second));
    EXPECT_EQ(m_client->Lines(),
              (Lines{Line({"$N", "U", "2", "", "12", "10C", "9", "FDE8", "2"})}));
    // Refresh sends the kept records again as "R" with unchanged bodies, so the leader is still
    // number 12 with its count of 2.
    m_info.Refresh();
    EXPECT_EQ(Only(m_client->Lines(), "N"),
              (Lines{Line({"$N", "R", "2", "", "12", "10C", "9", "FDE8", "2"})}));

    // The count is kept over a change of run: the same count on the next run sends no leader.
    m_info.DetachRun();
    Attach();
    ApplyFull(*m_view, Row(second));
    EXPECT_TRUE(Only(m_client->Lines(), "N").size() == 0u);
}

TEST_F(VDInformationTest, ANewBannerGoesOutAsNewWithTheNextRowAndTheVersionRepeats) {
    Attach();
    ApplyFull(*m_view, Row({}));
    m_client->Lines();
    CVxBuffer payload(256);
    FeedCommonSettings common;
    common.enabled = 1;
    common.stopBits = 0;
    common.versionInfo = "7.1.2";
    common.WriteTo(payload);
    // Passes the stream's own repeat rates back, so the 60 s version repeat checked below still
    // holds after the new settings.
    VandrelSettingsApply{{}, {"$", kBar, 1, 1, 1, 0}, m_stream.GetRepeatRates()}.WriteTo(payload);
    payload.Rewind();
    ASSERT_TRUE(m_stream.ReadSettings(payload));
    m_banner = "7.1.2";
    ApplyModified(*m_view, Row({}));
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$V", "N", "1", "", VersionBody()})}));
    // 60 s are 300 ticks and the repeat comes two ticks later, the same two extra ticks as in the
    // 102 of the F record.
    const Lines versions = Only(Ticks(302), "V");
    EXPECT_EQ(versions, (Lines{Line({"$V", "R", "1", "", VersionBody()})})) << "60 s: tick 302";
}

TEST_F(VDInformationTest, TheAverageSpeedHasFourSignificantDigits) {
    Attach();
    struct Case {
        double speed;
        const char* text;
    };
    bool first = true;
    uint32_t flag = kGreen;
    for (const Case& c :
         {Case{123.456, "123.5"}, Case{75, "75"}, Case{10000, "1e+04"}, Case{0.5, "0.5"}}) {
        RunInfo row;
        row.avgSpeed = c.speed;
        row.flag = flag;
        // The flag alternates because an F record goes out only when its letter changes; with a
        // constant flag the second case would find no record.
        flag = flag == kGreen ? kYellow : kGreen;
        (first ? ApplyFull : ApplyModified)(*m_view, Row(row));
        first = false;
        const Lines flags = Only(m_client->Lines(), "F");
        ASSERT_FALSE(flags.empty());
        const std::vector<std::string> fields = SplitFields(flags.front(), kBar);
        // Four frame fields ("$F", the mark, the key and an empty one) plus the eleven of the
        // body, with the speed last.
        ASSERT_EQ(fields.size(), 15u);
        EXPECT_EQ(fields.back(), c.text) << c.speed;
    }
}

TEST_F(VDInformationTest, AMissingColumnGivesEmptyFieldsAndOneLogLine) {
    Attach(kRun, false);
    ApplyFull(*m_view, Row({}, false));
    const Lines lines = m_client->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Line({"$N", "N", "1", "", "", "105", "1", "FDE8", "1"}));
    // Delivers the incomplete columns a second time, to show that the missing name is logged once
    // and not at each delivery.
    ApplyColumns(*m_view, Columns(false));
    const std::vector<std::string> log = m_host.LogTexts("datafeed");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("lgHeader_LeaderNo"), std::string::npos) << log[0];
}

TEST_F(VDInformationTest, AfterAResetTheNextRowSendsTheFlagAndVersionAgainAndDetachingStops) {
    Attach();
    ApplyFull(*m_view, Row({}));
    m_client->Lines();
    m_info.ResetCache();
    // The row itself is unchanged; the reset alone makes the flag and version go out again. The
    // leader is not among them, as its lead change count is still the same.
    ApplyModified(*m_view, Row({}));
    EXPECT_EQ(m_client->Lines(), (Lines{Line({"$F", "U", "3", "", FlagBody("G")}),
                                        Line({"$V", "N", "1", "", VersionBody()})}));
    m_info.DetachRun();
    // 400 ticks are 80 s, longer than the 102 ticks of the flag repeat and the 302 of the version
    // repeat, so either would have shown up.
    EXPECT_TRUE(Ticks(400).empty());
    m_info.Refresh();
    EXPECT_TRUE(m_client->Lines().empty());
}

TEST_F(VDInformationTest, TheResultsInformationStreamWritesTheLeaderInUtf8) {
    FeedHostModule host;
    host.SetSettings({{"KDS/Enable", "1"}, {"KDS/TCPIPPort", "0"}});
    COutputStreamKDSFeed stream(host, "DataFeed", "KDS", 0);
    stream.LoadSettings();
    ASSERT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
    VandrelClient client(stream);
    CVDInformation info(Comm(), stream);
    info.AttachRun(kRun);
    CParameters parameters;
    parameters.SetUInt("UniqueID", kRun);
    CVxView* view = Comm().GetView("lgView_RunInfo", false, parameters, 0);
    ASSERT_NE(view, nullptr);
    ApplyColumns(*view, Columns());
    RunInfo row;
    // The number holds a two-byte letter, which must arrive unchanged, and the broken bar, which
    // is this stream's separator in UTF-8. The bar becomes a space, giving two spaces at the end;
    // left in, it would split the field.
    row.leaderNo = "S\xC3\xA6ther \xC2\xA6";
    ApplyFull(*view, Row(row));
    const Lines lines = client.Lines();
    ASSERT_GE(lines.size(), 2u);
    // The leader is the second line because the version record sent on attaching was not taken
    // here.
    EXPECT_EQ(
        SplitFields(lines[1], "\xC2\xA6"),
        (std::vector<std::string>{"$N", "N", "1", "", "S\xC3\xA6ther  ", "105", "1", "FDE8", "1"}));
}

}  // namespace
