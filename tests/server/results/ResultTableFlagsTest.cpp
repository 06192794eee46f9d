// The result table's flags, race clock and automatic finish on small races. Flag records are
// handed to the table as the intake does; competitors' laps go through their rows, and a new
// leader lap is counted under the current flag. The process clock is a manual one.
#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyRun.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Times in these tests are whole microseconds in int64_t. kNoTime is the table's own marker for
// "no time", kept apart from 0, which is a valid elapsed time at the start.
constexpr int64_t kNoTime = CLapRow::kNoTime;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kMinute = 60 * kSecond;
// Ten in the morning as microseconds since midnight, 36,000,000,000, which is beyond 32 bits. The
// product is 64-bit because kSecond is.
constexpr int64_t kRaceStart = 10 * 3600 * kSecond;
constexpr uint32_t kRunId = 0x42;
// The passing type sits above the two lowest bits of the bits byte, hence the shift. A record of
// this type is what AddFlagRow is given as a flag, and the deleted bit can be or-ed onto it.
constexpr uint8_t kFlagRecord = CBasePassing::kTypeOther << 2;

// Serves integer settings from a map that a test fills in directly. A key that was not set answers
// kNoSetting, so a test can tell an absent setting from one set to 0.
class SettingsStore : public FakeDataStore {
public:
    int64_t GetSettingInt64(const std::string& key) override {
        const auto it = m_settings.find(key);
        return it != m_settings.end() ? it->second : kNoSetting;
    }
    std::map<std::string, int64_t> m_settings;
};

// A passing as the data manager sends it back, read from a DM_AddPassings message.
struct SentPassing {
    // The run id and count stand in the message ahead of the passing. They are kept so that a test
    // can check the envelope as well as the record.
    uint32_t runId = 0;
    uint32_t count = 0;
    CBasePassing passing{0};
};

// Plays the intake around one result table. Flag() files flag records, Cross() feeds line passings
// and keeps the leader's lap count, and Tick() runs the finish check on the rows gathered so far.
// What the table sends out is read back from the fake module, and Echo() closes the loop by
// handing a sent flag back as a new record.
class ResultTableFlagsTest : public ::testing::Test {
protected:
    // The clock starts at 9:59:00, a minute before the race, so a flag at the race start lies in
    // the future until the test moves the clock.
    ResultTableFlagsTest() : m_clock(kRaceStart - kMinute), m_table(&m_module, &m_store) {
        m_rules.SetDefaults();
        m_table.SetRuleTable(&m_rules);
        m_table.SetId(kRunId);
        // As the run's record sets it when read.
        m_table.SetRunId(kRunId);
        // A started race whose clock starts on a flag is the default here. Tests that need another
        // type or start method overwrite these two settings.
        m_table.SetType(CBaseRun::kTypeRace);
        m_table.SetFlags(CBaseRun::kFlagStarted | CBaseRun::kFlagStartOnFlag);
        m_line.SetId(257);
        // Makes the line one where crossings count laps. Cross() passes this line along with each
        // passing.
        m_line.SetFlags(CBaseTimeline::kLapCounter);
        for (size_t i = 0; i < m_competitors.size(); ++i) {
            // Ids run from 1 while array indexes run from 0, so competitor i has id i + 1. Row()
            // and the expected status changes depend on that offset.
            m_competitors[i].SetId(static_cast<uint32_t>(i + 1));
            m_competitors[i].SetNumber(std::to_string(i + 10));
            m_competitors[i].SetStartPosition(static_cast<uint16_t>(i + 1));
        }
    }

    // The time of day `seconds` after the race start.
    static int64_t At(double seconds) { return kRaceStart + std::llround(seconds * kSecond); }

    // A flag record at the time, filed by the table.
    CLapRow* Flag(uint32_t kind, uint32_t finish, int64_t time, bool deleted = false) {
        // Flag ids start at 5000 and crossings at 0, while both share one deque, so ids stay
        // distinct as long as a test uses fewer than 5000 passings. The size is read before the
        // new element is added.
        m_passings.emplace_back(static_cast<uint32_t>(5000 + m_passings.size()));
        CBasePassing& passing = m_passings.back();
        passing.SetBits(static_cast<uint8_t>(kFlagRecord | (deleted ? CBasePassing::kDeleted : 0)));
        // The kind takes the low three bits and the finish kind the bits above. For example,
        // kWarmUp with kFinished gives 0 + 8 * 2 = 16, the value the automatic finish is checked
        // against.
        passing.SetCalculatedBits(kind + 8 * finish);
        passing.SetTime(time);
        // The table decides here whether the flag comes into force at once, waits for its time, or
        // is merely recorded as deleted. The returned row goes into m_lapRows whichever it is,
        // because the finish check is given flags and laps in one list.
        CLapRow* row = m_table.AddFlagRow(passing);
        m_lapRows.push_back(row);
        return row;
    }

    // Rows for the first `count` competitors; each crosses the line on the grid after the
    // green flag at the race start.
    void Grid(size_t count) {
        // The rows have to exist before the green flag is filed, since a flag becomes the
        // reference lap of the rows present at that moment.
        for (size_t i = 0; i < count; ++i) {
            m_table.CreateRow(&m_competitors[i]);
        }
        m_clock.Set(kRaceStart);
        Flag(CLapRow::kGreen, 0, kRaceStart);
        for (size_t i = 0; i < count; ++i) {
            // Competitors cross at 0.5 s, 1.0 s and so on, in grid order. This first crossing does
            // not complete a lap: a later Laps(0, 60, 60, 3) gives laps 1 to 3.
            Cross(i, 0.5 * static_cast<double>(i + 1));
        }
    }

    // Looks the row up by competitor id on each call, so it follows the competitor and not a
    // position in the ranking.
    CResultRow* Row(size_t i) const { return m_table.FindRow(static_cast<uint32_t>(i + 1)); }

    // A passing of competitor i at the line at the given second of the race, with the clock at
    // that moment: the flag is brought up to date, a new leader lap is counted, stamped and kept.
    void Cross(size_t i, double seconds) {
        const int64_t time = At(seconds);
        // The clock moves forward and is not set back. A test can therefore feed one car's laps
        // after another's, or deliver an old crossing late, while the table's present time stays
        // where it was.
        if (m_clock.GetClockTimeUs() < time) {
            m_clock.Set(time);
        }
        // Has to come before AddPassing, which stamps the lap with the current flag word. A flag
        // whose time has been reached would otherwise miss this lap.
        m_table.AdvanceCurrentFlag();
        m_passings.emplace_back(static_cast<uint32_t>(m_passings.size()));
        CBasePassing& passing = m_passings.back();
        passing.SetTimeOfDay(time);
        passing.SetTransponderCode(static_cast<uint32_t>(1000 + i));
        passing.SetTimelineId(257);
        CResultRow* row = Row(i);
        // Receives whether the passing was merged into an existing lap. The fixture does not use
        // the answer, but the call requires the variable.
        bool merged = false;
        CLapRow* lap = row->AddPassing(passing, m_line, m_table.GetCurrentFlagWord(), merged);
        // A fatal assertion ends only this helper, not the test that called it. It keeps the lines
        // below from using a null lap.
        ASSERT_NE(lap, nullptr);
        // True for the first car to reach a new lap number, in order of arrival. With the leader
        // count at 3, a rival's laps 1 to 3 fed afterwards change nothing here.
        if (lap->GetLapNumber() > m_table.GetLeaderLaps()) {
            m_leaderLapRows.push_back(lap);
            m_table.SetLeaderLaps(static_cast<uint16_t>(lap->GetLapNumber()));
            row->SetLapsLed(row->GetLapsLed() + 1);
            // Credits the lap to the flag in force, so it relies on the AdvanceCurrentFlag call
            // above and must run once for each new leader lap.
            m_table.CountFlagLap();
        }
        // The count is stamped after the update above, so a lap that takes the lead carries its
        // own number. The row gets the same value before it is repositioned.
        lap->SetLeaderLaps(m_table.GetLeaderLaps());
        row->SetLeaderLaps(m_table.GetLeaderLaps());
        m_table.RepositionAfterLap(row);
        m_lapRows.push_back(lap);
    }

    // Laps of competitor i every `lapSeconds`, the first completed at `first`.
    void Laps(size_t i, double first, double lapSeconds, int count) {
        // The last crossing falls at first + (count - 1) * lapSeconds. Laps(0, 82, 82, 14) ends at
        // 82 + 13 * 82 = 1148 s, or 19:08.
        for (int lap = 0; lap < count; ++lap) {
            Cross(i, first + lap * lapSeconds);
        }
    }

    // One run of the periodic finish check. It does not move the clock, so a test sets the clock
    // first and then ticks. Crossings alone do not trigger the check.
    void Tick() { m_table.CheckAutoFinish(m_lapRows, m_leaderLapRows); }

    // Searches what the module has gathered since the last ClearSent, in sending order. The sizes
    // that tests compare are therefore running totals and not the messages of the latest step.
    std::vector<CMessage*> SentWithId(uint16_t id) const {
        std::vector<CMessage*> found;
        for (CMessage* message : m_module.Sent()) {
            if (message->GetId() == id) {
                found.push_back(message);
            }
        }
        return found;
    }

    // Reads in the order the message was written: run id, count, passing id, then the passing's
    // body. Just the first passing is read, so tests that care also check the count.
    static SentPassing ReadPassing(CMessage& message) {
        SentPassing sent;
        // Lets the same message be read again. FinishFlagsSent() goes over the full list at each
        // call, so messages are read several times in one test.
        message.Rewind();
        message.GetUInt32(sent.runId).GetUInt32(sent.count);
        uint32_t id = 0;
        message.GetUInt32(id);
        sent.passing.SetId(id);
        sent.passing.Serialize(message, true);
        // Reading past the end of a message shows up here. It is an EXPECT because gtest's ASSERT
        // macros need a function that returns void.
        EXPECT_FALSE(message.Failed());
        return sent;
    }

    // The automatic finish flags queued so far.
    std::vector<SentPassing> FinishFlagsSent() const {
        // Takes in each DM_AddPassings message without checking its finish kind. Tests that use
        // the total must not queue operator flags of their own beforehand.
        std::vector<SentPassing> flags;
        for (CMessage* message : SentWithId(DM_AddPassings)) {
            flags.push_back(ReadPassing(*message));
        }
        return flags;
    }

    // The data manager returns a queued passing with an id of its own.
    CLapRow* Echo(const SentPassing& sent) {
        // Works on a copy stored in the fixture, so the row is built from a passing that outlives
        // the caller's SentPassing.
        m_passings.push_back(sent.passing);
        // Ids from 9000 upward keep returned flags apart from those of Flag() and Cross(). Echoing
        // the same flag twice yields two ids, because the deque has grown in between.
        m_passings.back().SetId(static_cast<uint32_t>(9000 + m_passings.size()));
        CLapRow* row = m_table.AddFlagRow(m_passings.back());
        m_lapRows.push_back(row);
        return row;
    }

    void LapRace(uint16_t distance) {
        m_table.SetFinishMethod(CBaseRun::kFinishLaps);
        m_table.SetRaceDistance(distance);
        // Carries the run's settings into the working state reported by GetTargetLaps and
        // GetAutoFinishState. It must follow the setters, or the finish check goes on with the
        // earlier distance.
        m_table.CopyFinishSettings();
    }

    // Race time is in microseconds and distance in laps. kNoDistance as the distance leaves the
    // race time as the sole limit.
    void TimedRace(uint8_t method, int64_t raceTime, uint16_t distance) {
        m_table.SetFinishMethod(method);
        m_table.SetRaceTime(raceTime);
        m_table.SetRaceDistance(distance);
        m_table.CopyFinishSettings();
    }

    // Members are built in this order, so the manual clock, the module and the store exist before
    // the table that is given pointers to the latter two. Moving m_table up would hand it objects
    // that are not yet constructed.
    CManualClock m_clock;
    FakeModule m_module;
    SettingsStore m_store;
    CTheMatrix m_rules;
    CResultTable m_table;
    CBaseTimeline m_line;
    // Four entries set the upper limit for Grid(). A larger count would index past the array.
    std::array<CBaseCompetitor, 4> m_competitors;
    // A deque leaves references to earlier passings valid when it grows at the end, which a vector
    // does not promise.
    std::deque<CBasePassing> m_passings;
    // Laps and flag rows in order of arrival, not of time. A late crossing therefore stands behind
    // rows with later times.
    std::vector<CLapRow*> m_lapRows;
    // The laps that raised the leader count, one for each new lap number, whichever car drove
    // them.
    std::vector<CLapRow*> m_leaderLapRows;
};

// ---------------------------------------------------------------------------------------------
// Flag rows and the flag in force

TEST_F(ResultTableFlagsTest, FreshTableHasTheInitialFlagAndNoClock) {
    EXPECT_EQ(m_table.GetCurrentFlagRow(), m_table.GetInitialFlagRow());
    EXPECT_EQ(m_table.GetLatestFlagRow(), m_table.GetInitialFlagRow());
    EXPECT_EQ(m_table.GetInitialFlagRow()->GetFlagKind(), CLapRow::kWarmUp);
    // Zero stands for the warm-up kind without a finish kind, so laps taken before the first flag
    // carry an empty flag word.
    EXPECT_EQ(m_table.GetCurrentFlagWord(), 0u);
    EXPECT_EQ(m_table.GetClockRow(), nullptr);
    EXPECT_EQ(m_table.GetElapsedTime(), kNoTime);
    EXPECT_EQ(m_table.GetFinishFlagRow(), nullptr);
    // Covers the eight values that three bits can hold. Kinds without a flag must answer 0 as
    // well, not just the ones in use.
    for (uint32_t kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(m_table.GetFlagCount(kind), 0u);
        EXPECT_EQ(m_table.GetFlagLaps(kind), 0u);
        EXPECT_EQ(m_table.GetFlagDuration(kind), 0);
    }
}

TEST_F(ResultTableFlagsTest, YellowCountAndTimeGrowWithTheClockWhileRunning) {
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kGreen, 0, kRaceStart);
    m_clock.Set(At(60));
    Flag(CLapRow::kYellow, 0, At(60));
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    // The yellow ends the green period at 60 s, so from now on this figure no longer grows with
    // the clock.
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kGreen), 60 * kSecond);
    m_clock.Set(At(70));
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kYellow), 10 * kSecond);
    m_clock.Set(At(85));
    // The open period is measured against the clock at the time of the call: 85 - 60 = 25 s. No
    // tick or crossing is needed in between.
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kYellow), 25 * kSecond);

    m_clock.Set(At(90));
    Flag(CLapRow::kGreen, 0, At(90));
    m_clock.Set(At(200));
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kYellow), 30 * kSecond);
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kGreen), 2u);
    // Two green periods add up, the closed one of 60 s and the open one from 90 s to 200 s: 60 +
    // 110 = 170 s.
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kGreen), 170 * kSecond);
    // Green, yellow and green. The initial flag row is not part of this list.
    EXPECT_EQ(m_table.GetFlagRows().size(), 3u);

    // A stopped run's clock does not run on under the current flag.
    m_table.SetFlags(m_table.GetFlags() & ~CBaseRun::kFlagStarted);
    // Without the started flag the open period drops out and only the closed 60 s remain of the
    // 170 s above.
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kGreen), 60 * kSecond);
}

TEST_F(ResultTableFlagsTest, FlagInTheFutureBecomesCurrentOnTime) {
    m_clock.Set(kRaceStart);
    CLapRow* green = Flag(CLapRow::kGreen, 0, kRaceStart);
    m_clock.Set(At(10));
    CLapRow* yellow = Flag(CLapRow::kYellow, 0, At(15));
    EXPECT_EQ(m_table.GetFlagRows().size(), 2u);
    // The latest flag is the last one filed, even when its time lies ahead, while the current flag
    // is the one in force at the clock's time. The two differ for the next five seconds.
    EXPECT_EQ(m_table.GetLatestFlagRow(), yellow);
    EXPECT_EQ(m_table.GetCurrentFlagRow(), green);
    EXPECT_EQ(m_table.GetClockRow(), green);
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 0u);

    // One microsecond before the flag's time. At() rounds instead of truncating, so the binary
    // fraction cannot shift this by another microsecond.
    m_clock.Set(At(14.999999));
    m_table.AdvanceCurrentFlag();
    EXPECT_EQ(m_table.GetCurrentFlagRow(), green);

    // Reaching the flag's time exactly is enough; the comparison includes the equal case.
    m_clock.Set(At(15));
    m_table.AdvanceCurrentFlag();
    EXPECT_EQ(m_table.GetCurrentFlagRow(), yellow);
    EXPECT_EQ(m_table.GetClockRow(), yellow);
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    // The colour sits in the flag word at kFlagKindShift. This is the word Cross() hands to the
    // rows for each lap.
    EXPECT_EQ(m_table.GetCurrentFlagWord(), CLapRow::kYellow << CLapRow::kFlagKindShift);
    // Counted once, however often the step runs.
    m_table.AdvanceCurrentFlag();
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kGreen), 1u);
}

TEST_F(ResultTableFlagsTest, FlagAfterTheFinishBecomesCurrentOnlyOnTheNextStep) {
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kGreen, 0, kRaceStart);
    m_clock.Set(At(100));
    CLapRow* extra = Flag(CLapRow::kWarmUp, CLapRow::kFinishExtra, At(100));
    // The flag's time equals the clock, which is enough for a green or yellow to take effect on
    // filing. The extra finish kind waits for AdvanceCurrentFlag even so.
    EXPECT_NE(m_table.GetCurrentFlagRow(), extra);
    EXPECT_EQ(m_table.GetLatestFlagRow(), extra);
    m_table.AdvanceCurrentFlag();
    EXPECT_EQ(m_table.GetCurrentFlagRow(), extra);
    // Not a flag period of its own.
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kWarmUp), 0u);
}

TEST_F(ResultTableFlagsTest, DeletedFlagRecordsAreKeptOnlyAmongAllFlagRows) {
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kGreen, 0, kRaceStart, true);
    EXPECT_EQ(m_table.GetAllFlagRowCount(), 1u);
    // A deleted green starts neither a flag period nor the race clock, although the clock time has
    // been reached.
    EXPECT_TRUE(m_table.GetFlagRows().empty());
    EXPECT_EQ(m_table.GetCurrentFlagRow(), m_table.GetInitialFlagRow());
    EXPECT_EQ(m_table.GetClockRow(), nullptr);
    EXPECT_FALSE(m_table.IsFinishFlagSeen());

    Flag(CLapRow::kWarmUp, CLapRow::kFinished, At(1), true);
    // A deleted finish flag still counts as seen while giving no finish row. That is how the
    // automatic finish knows not to add it back after someone has removed it.
    EXPECT_TRUE(m_table.IsFinishFlagSeen());
    EXPECT_EQ(m_table.GetFinishFlagRow(), nullptr);
}

TEST_F(ResultTableFlagsTest, WhiteAndFinishFlagsKeepTheColourInForce) {
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kYellow, 0, kRaceStart);
    m_clock.Set(At(5));
    CLapRow* white = Flag(CLapRow::kWarmUp, CLapRow::kFinishWhite, At(5));
    // The record itself says kWarmUp, meaning no colour of its own. The row takes over the yellow
    // in force, so laps under the white flag still count as run under yellow.
    EXPECT_EQ(white->GetFlagKind(), CLapRow::kYellow);
    EXPECT_EQ(m_table.GetCurrentFlagRow(), white);
    m_clock.Set(At(9));
    CLapRow* finish = Flag(CLapRow::kWarmUp, CLapRow::kFinished, At(9));
    EXPECT_EQ(m_table.GetFinishFlagRow(), finish);
    EXPECT_TRUE(m_table.IsFinishFlagSeen());
    // Periods with a finish kind are no flag periods; the yellow ran for 5 s.
    EXPECT_EQ(m_table.GetFlagCount(CLapRow::kYellow), 1u);
    // Four more seconds passed under yellow with the white flag out, from 5 s to 9 s, and they are
    // not added.
    EXPECT_EQ(m_table.GetFlagDuration(CLapRow::kYellow), 5 * kSecond);
}

// ---------------------------------------------------------------------------------------------
// Race clock

TEST_F(ResultTableFlagsTest, ClockStartsAtGreenAndStandsUnderRed) {
    m_clock.Set(kRaceStart);
    CLapRow* green = Flag(CLapRow::kGreen, 0, kRaceStart);
    EXPECT_EQ(m_table.GetStartRow(), green);
    EXPECT_EQ(m_table.GetClockRow(), green);
    // The flag that starts the clock carries 0 and not kNoTime. Later flags carry the elapsed time
    // reached when they came out.
    EXPECT_EQ(green->GetElapsedTime(), 0);

    m_clock.Set(At(65));
    int64_t now = 0;
    EXPECT_EQ(m_table.GetElapsedTime(&now), 65 * kSecond);
    // The optional argument returns the clock reading that the answer was worked out from, so a
    // caller need not read the clock a second time.
    EXPECT_EQ(now, At(65));

    m_clock.Set(At(100));
    CLapRow* red = Flag(CLapRow::kRed, 0, At(100));
    EXPECT_EQ(m_table.GetClockRow(), red);
    EXPECT_EQ(red->GetElapsedTime(), 100 * kSecond);
    m_clock.Set(At(160));
    EXPECT_EQ(m_table.GetElapsedTime(&now), 100 * kSecond);
    // Under red the elapsed time does not depend on the present, and kNoTime in the argument tells
    // the caller that the clock is standing.
    EXPECT_EQ(now, kNoTime);

    m_clock.Set(At(200));
    Flag(CLapRow::kGreen, 0, At(200));
    m_clock.Set(At(210));
    // Picks up from the time the red flag stored: 100 s plus the 10 s since the second green. The
    // 100 s under red are left out.
    EXPECT_EQ(m_table.GetElapsedTime(), 110 * kSecond);
    // A restart changes the clock row but not the start row, which stays with the first green.
    EXPECT_EQ(m_table.GetStartRow(), green);

    // A stopped run's clock stands at its clock row.
    m_table.SetFlags(m_table.GetFlags() & ~CBaseRun::kFlagStarted);
    // The clock row is now the second green, which holds 100 s. The 10 s run since then are not
    // counted once the run has stopped.
    EXPECT_EQ(m_table.GetElapsedTime(&now), 100 * kSecond);
    EXPECT_EQ(now, kNoTime);
}

TEST_F(ResultTableFlagsTest, RedFlagKeepsTheClockRunningWhenTheRunSaysSo) {
    m_table.SetFlags(m_table.GetFlags() | CBaseRun::kFlagClockRunsDuringRed);
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kGreen, 0, kRaceStart);
    m_clock.Set(At(100));
    Flag(CLapRow::kRed, 0, At(100));
    m_clock.Set(At(130));
    // The 30 s after the red flag are included, against a standing 100 s in the default case.
    EXPECT_EQ(m_table.GetElapsedTime(), 130 * kSecond);
}

TEST_F(ResultTableFlagsTest, OnlyTheStartMethodFlagStartsTheClockAtAFlag) {
    struct Case {
        uint32_t startFlags;
        uint32_t kind;
        bool starts;
    };
    // Yellow starts the clock as green does, while warm-up and red do not. Without the
    // start-on-flag setting even a green leaves the clock alone.
    const Case cases[] = {
        {CBaseRun::kFlagStartOnFlag, CLapRow::kGreen, true},
        {CBaseRun::kFlagStartOnFlag, CLapRow::kYellow, true},
        {CBaseRun::kFlagStartOnFlag, CLapRow::kWarmUp, false},
        {CBaseRun::kFlagStartOnFlag, CLapRow::kRed, false},
        {0, CLapRow::kGreen, false},
        {CBaseRun::kFlagStartStaggered, CLapRow::kGreen, false},
    };
    for (const Case& c : cases) {
        // A new table for each case, since a clock started by one case would hide the result of
        // the next.
        CResultTable table(&m_module, &m_store);
        table.SetRuleTable(&m_rules);
        table.SetFlags(CBaseRun::kFlagStarted | c.startFlags);
        CBasePassing passing(1);
        passing.SetBits(kFlagRecord);
        passing.SetCalculatedBits(c.kind);
        // Filed at the present clock time, so the flag is due at once and a missing start cannot
        // be put down to a flag still in the future.
        passing.SetTime(m_clock.GetClockTimeUs());
        CLapRow* row = table.AddFlagRow(passing);
        // Both rows are checked because the first start sets them together. The printed values
        // identify the failing case in the table.
        EXPECT_EQ(table.GetClockRow() == row, c.starts) << c.startFlags << " " << c.kind;
        EXPECT_EQ(table.GetStartRow() == row, c.starts) << c.startFlags << " " << c.kind;
    }
}

TEST_F(ResultTableFlagsTest, FlagsBecomeTheRowsReferenceLapUnlessTheStartIsStaggered) {
    Grid(2);
    m_clock.Set(At(50));
    CLapRow* yellow = Flag(CLapRow::kYellow, 0, At(50));
    EXPECT_EQ(Row(0)->GetReferenceLap(), yellow);
    EXPECT_EQ(Row(1)->GetReferenceLap(), yellow);

    // Added on top of the start-on-flag setting. In a staggered start the competitors do not share
    // one start, so the new green must leave the yellow in place as their reference lap.
    m_table.SetFlags(m_table.GetFlags() | CBaseRun::kFlagStartStaggered);
    m_clock.Set(At(60));
    Flag(CLapRow::kGreen, 0, At(60));
    EXPECT_EQ(Row(0)->GetReferenceLap(), yellow);
}

TEST_F(ResultTableFlagsTest, LeaderLapsAreCountedUnderTheFlagInForce) {
    Grid(2);
    Laps(0, 60, 60, 3);  // laps 1-3 at 60, 120, 180
    // The rival's laps 1 to 3 arrive when the leader count is already 3, so they add nothing to
    // the green total.
    Laps(1, 62, 60, 3);
    m_clock.Set(At(190));
    Flag(CLapRow::kYellow, 0, At(190));
    Laps(0, 240, 60, 2);  // laps 4-5 under yellow
    EXPECT_EQ(m_table.GetFlagLaps(CLapRow::kGreen), 3u);
    EXPECT_EQ(m_table.GetFlagLaps(CLapRow::kYellow), 2u);
    EXPECT_EQ(m_table.GetFlagLaps(CLapRow::kRed), 0u);
    EXPECT_EQ(m_table.GetFlagLaps(5), 0u);
}

// ---------------------------------------------------------------------------------------------
// Laps and time to go

TEST_F(ResultTableFlagsTest, LapsToGoFollowTheLeader) {
    LapRace(10);
    EXPECT_EQ(m_table.GetLapsToGo(), 10);
    Grid(2);
    Laps(0, 60, 60, 3);
    EXPECT_EQ(m_table.GetLapsToGo(), 7);
    m_table.SetRaceDistance(2);
    m_table.CopyFinishSettings();
    // Three laps are done against a distance of two. The same -1 is the answer below for a
    // distance of 0 or kNoDistance, so callers cannot read it as a number of laps.
    EXPECT_EQ(m_table.GetLapsToGo(), -1);
    for (uint16_t none : {uint16_t{0}, CBaseRun::kNoDistance}) {
        m_table.SetRaceDistance(none);
        m_table.CopyFinishSettings();
        EXPECT_EQ(m_table.GetLapsToGo(), -1);
    }
    // Time and laps count laps only once the time is over.
    TimedRace(CBaseRun::kFinishTimeAndLaps, 20 * kMinute, 10);
    // The distance of 10 is set, yet it has no meaning until the time has run out and the target
    // laps are fixed.
    EXPECT_EQ(m_table.GetLapsToGo(), -1);
}

TEST_F(ResultTableFlagsTest, TimeToGoCountsDownInTimedFinishesOnly) {
    TimedRace(CBaseRun::kFinishTime, 20 * kMinute, CBaseRun::kNoDistance);
    // No elapsed time means that the clock has not started, and the full race time is still to go.
    EXPECT_EQ(m_table.GetTimeToGo(kNoTime), 20 * kMinute);
    EXPECT_EQ(m_table.GetTimeToGo(5 * kMinute), 15 * kMinute);
    int64_t now = At(1);
    // With 21 of 20 minutes gone the answer stops at 0 and does not turn negative. The time
    // argument is cleared because nothing is counting down any more.
    EXPECT_EQ(m_table.GetTimeToGo(21 * kMinute, &now), 0);
    EXPECT_EQ(now, kNoTime);
    for (uint8_t method : {CBaseRun::kFinishNone, CBaseRun::kFinishLaps,
                           CBaseRun::kFinishIndividualOnLaps, CBaseRun::kFinishIndividualOnTime}) {
        // Here the method is changed without CopyFinishSettings, and the answer follows at once.
        // The individual finish on time is among those without a countdown for the race as a
        // whole.
        m_table.SetFinishMethod(method);
        EXPECT_EQ(m_table.GetTimeToGo(5 * kMinute), kNoTime) << int{method};
    }
    for (uint8_t method : {CBaseRun::kFinishTimeAndLaps, CBaseRun::kFinishTimeOrLaps}) {
        m_table.SetFinishMethod(method);
        EXPECT_EQ(m_table.GetTimeToGo(5 * kMinute), 15 * kMinute) << int{method};
    }
    m_table.SetRaceTime(kNoTime);
    // Filled with a real time again, so that the check below proves the call cleared it and does
    // not see the value left from before.
    now = At(1);
    EXPECT_EQ(m_table.GetTimeToGo(5 * kMinute, &now), kNoTime);
    EXPECT_EQ(now, kNoTime);
}

// ---------------------------------------------------------------------------------------------
// Automatic finish

TEST_F(ResultTableFlagsTest, LapRaceGetsItsFinishFlagJustBeforeTheLeadersLastCrossingOnce) {
    LapRace(10);
    Grid(2);
    // This car's laps go in first, so it is the one that brings the leader count to 9. Competitor
    // 0 then draws level on laps, and neither has reached lap 10 at the tick.
    Laps(1, 63, 61, 9);
    Laps(0, 60, 60, 9);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());

    Cross(0, 600);
    EXPECT_EQ(m_table.GetLapsToGo(), 0);
    Tick();
    std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].runId, kRunId);
    EXPECT_EQ(sent[0].count, 1u);
    // The flag lies 1000 microseconds, one millisecond, before the crossing: 599.999 s. Placed at
    // or after 600 s it would not precede the leader's lap, which has to be the first to take the
    // flag.
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(600) - 1000);
    EXPECT_EQ(sent[0].passing.GetRtcTime(), At(600) - 1000);
    EXPECT_EQ(sent[0].passing.GetUtcTime(), At(600) - 1000);
    EXPECT_EQ(sent[0].passing.GetPassingType(), CBasePassing::kTypeOther);
    // Kind 0 plus 8 * 2 for kFinished. The colour is left to the table, which fills in the one in
    // force when the flag returns.
    EXPECT_EQ(sent[0].passing.GetCalculatedBits(), 16u);
    EXPECT_EQ(sent[0].passing.GetDecoderPassingId(), kRunId);
    // Set when the flag is queued, before the data manager answers. This keeps the ticks in
    // between from queuing a second one.
    EXPECT_TRUE(m_table.IsFinishFlagSeen());

    Tick();
    Cross(1, 612);
    Tick();
    EXPECT_EQ(FinishFlagsSent().size(), 1u);

    // Back from the data manager it is the finish flag: the checks end.
    CLapRow* finish = Echo(sent[0]);
    EXPECT_EQ(m_table.GetFinishFlagRow(), finish);
    EXPECT_EQ(finish->GetFinishKind(), CLapRow::kFinished);
    // The distance has been reached, but once the finish flag is filed the answer changes from 0
    // laps to "no laps to go".
    EXPECT_EQ(m_table.GetLapsToGo(), -1);
    EXPECT_FALSE(m_table.IsAutomaticFinishPending());
}

TEST_F(ResultTableFlagsTest, AutomaticFinishFlagIsLoggedWithTheRunId) {
    // The item has priority 100, so the module's limit is raised to let it through to the gathered
    // messages.
    m_module.SetMaxLogPriority(255);
    // Returns 0 when the flag is queued and 1 when it is refused. The second call below gives
    // another time and is still refused, so the time plays no part in it.
    EXPECT_EQ(m_table.AddFinishFlag(At(5)), 0);
    std::vector<CLogItem> items;
    for (const auto& message : m_module.m_sent) {
        if (message->GetId() != FakeModule::kLogItem) {
            continue;
        }
        message->Rewind();
        items.emplace_back();
        items.back().Serialize(*message, true);
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetCategory(), "addflagauto");
    // The two numbers are the colour and the finish kind, 0x00 and 0x02, as separate values and
    // not the packed 16 of the record.
    EXPECT_EQ(items[0].GetText(), "Adding a flag (0x00, 0x02) to the current run (auto finish)");
    EXPECT_EQ(items[0].GetPriority(), 100);
    EXPECT_EQ(items[0].GetUserField(), kRunId);
    EXPECT_EQ(m_table.AddFinishFlag(At(6)), 1);
    EXPECT_EQ(FinishFlagsSent().size(), 1u);
}

TEST_F(ResultTableFlagsTest, PendingAutomaticFinishSurvivesRecalculationsUntilItComesBack) {
    LapRace(3);
    Grid(2);
    Laps(0, 60, 60, 3);
    Tick();
    const std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);

    // Recalculations before the data manager returns the flag forget the finish flag seen, but
    // the flag on its way is not added again.
    for (int recalculation = 0; recalculation < 3; ++recalculation) {
        // A reset clears "seen" but leaves "pending" alone. If it cleared both, the tick below
        // would find lap 3 complete and queue a second finish flag.
        m_table.ResetFlags();
        EXPECT_FALSE(m_table.IsFinishFlagSeen());
        EXPECT_TRUE(m_table.IsAutomaticFinishPending());
        Tick();
        EXPECT_EQ(FinishFlagsSent().size(), 1u);
    }

    Echo(sent[0]);
    // The returned flag now stands in the table, and from here on the filed row does the work that
    // the pending mark did.
    EXPECT_FALSE(m_table.IsAutomaticFinishPending());
    // A recalculation that replays it keeps the finish.
    m_table.ResetFlags();
    Echo(sent[0]);
    Tick();
    EXPECT_EQ(FinishFlagsSent().size(), 1u);
}

TEST_F(ResultTableFlagsTest, DeletedFinishFlagIsNotAddedAgain) {
    LapRace(3);
    Grid(2);
    Laps(0, 60, 60, 3);
    // One second before the leader's third lap at 180 s. The distance has been reached, so the
    // deleted flag is what keeps the check quiet.
    Flag(CLapRow::kWarmUp, CLapRow::kFinished, At(179), true);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    // Also after a recalculation replays the deleted flag.
    m_table.ResetFlags();
    // The replay has to bring the deleted record back as well, because the reset forgets that a
    // finish flag was seen.
    Flag(CLapRow::kWarmUp, CLapRow::kFinished, At(179), true);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
}

// The parameter is the full flags word of the run, which replaces the fixture's word and is not
// added to it.
class NoAutomaticFinishTest : public ResultTableFlagsTest,
                              public ::testing::WithParamInterface<uint32_t> {};

TEST_P(NoAutomaticFinishTest, RunFlagsThatHoldTheFinishBack) {
    LapRace(3);
    Grid(1);
    Laps(0, 60, 60, 3);
    const uint32_t flags = m_table.GetFlags();
    m_table.SetFlags(GetParam());
    // The distance has been completed under these flags too, so the missing finish comes from the
    // flags and not from the laps.
    EXPECT_EQ(m_table.GetLapsToGo(), 0);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    m_table.SetFlags(flags);
    // No new crossing is needed. The check looks at the laps already driven, so a finish that was
    // held back is made up on the next tick.
    Tick();
    EXPECT_EQ(FinishFlagsSent().size(), 1u);
}

// No automatic finish flag asked for; the run stopped.
INSTANTIATE_TEST_SUITE_P(Flags, NoAutomaticFinishTest,
                         ::testing::Values(CBaseRun::kFlagStarted | CBaseRun::kFlagStartOnFlag |
                                               CResultTable::kFlagNoAutomaticFinish,
                                           CBaseRun::kFlagStartOnFlag));

TEST_F(ResultTableFlagsTest, OnlyRacesFinishOnLaps) {
    // Set before the laps are driven. The same two laps then serve for all three types, and the
    // type alone decides the outcome.
    m_table.SetType(CBaseRun::kTypePractice);
    LapRace(2);
    Grid(1);
    Laps(0, 60, 60, 2);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    m_table.SetType(CBaseRun::kTypeQualifying);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    m_table.SetType(CBaseRun::kTypeRace);
    Tick();
    EXPECT_EQ(FinishFlagsSent().size(), 1u);
}

TEST_F(ResultTableFlagsTest, IndividualFinishesGetNoFinishFlagFromTheTable) {
    Grid(1);
    Laps(0, 60, 60, 2);
    m_table.SetRaceDistance(2);
    // Two laps and 120 s are done against limits of 2 laps and 60 s, so a finish for the whole
    // race would be due by either measure.
    m_table.SetRaceTime(kMinute);
    for (uint8_t method : {CBaseRun::kFinishIndividualOnLaps, CBaseRun::kFinishIndividualOnTime,
                           CBaseRun::kFinishNone}) {
        m_table.SetFinishMethod(method);
        m_table.CopyFinishSettings();
        Tick();
        EXPECT_TRUE(FinishFlagsSent().empty()) << int{method};
    }
}

// The target is the lap on which the race should end. With 14 laps done at 20:00 the lap under way
// is 15. Two extra laps make it 15 + 2 = 17, and a distance of 16 under kFinishTime gives 16.
struct TimedCase {
    uint8_t method;
    uint16_t distance;
    uint16_t target;
};

class TimedRaceTest : public ResultTableFlagsTest,
                      public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedRaceTest, TimeOverDuringALapSetsTheTargetLapsAndTheFlagFollowsOnLaps) {
    const TimedCase c = GetParam();
    TimedRace(c.method, 20 * kMinute, c.distance);
    Grid(2);
    // The leader's lap 14 ends at 19:08, lap 15 at 20:30; the other car is a lap down.
    Laps(0, 82, 82, 14);
    Laps(1, 90, 90, 13);
    m_clock.Set(At(1199));
    Tick();
    // One second before the time is over the check still works by the run's own method. The tick
    // must not settle the target early.
    EXPECT_EQ(m_table.GetAutoFinishState(), c.method);
    EXPECT_EQ(m_table.GetTimeToGo(m_table.GetElapsedTime()), 1 * kSecond);

    m_clock.Set(At(1201));
    Tick();
    // Once the time is over the race becomes a lap race to the target, and the time to go has no
    // value any more.
    EXPECT_EQ(m_table.GetAutoFinishState(), CBaseRun::kFinishLaps);
    EXPECT_EQ(m_table.GetTargetLaps(), c.target);
    EXPECT_EQ(m_table.GetTimeToGo(m_table.GetElapsedTime()), kNoTime);
    // With 14 laps done this is 1 for a target of 15 and 3 for a target of 17.
    EXPECT_EQ(m_table.GetLapsToGo(), c.target - 14);
    EXPECT_TRUE(FinishFlagsSent().empty());

    // Ticks after each lap, so a flag sent too early would show as a wrong time below. For a
    // target of 17 the finish crossing is at 17 * 82 = 1394 s.
    for (int lap = 15; lap <= c.target; ++lap) {
        Cross(0, 82.0 * lap);
        Tick();
    }
    const std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(82.0 * c.target) - 1000);
}

INSTANTIATE_TEST_SUITE_P(Methods, TimedRaceTest,
                         ::testing::Values(TimedCase{CBaseRun::kFinishTime, CBaseRun::kNoDistance, 15},
                                           TimedCase{CBaseRun::kFinishTimeAndLaps, 2, 17},
                                           TimedCase{CBaseRun::kFinishTimeAndLaps,
                                                     CBaseRun::kNoDistance, 15},
                                           TimedCase{CBaseRun::kFinishTime, 16, 16},
                                           TimedCase{CBaseRun::kFinishTimeOrLaps,
                                                     CBaseRun::kNoDistance, 15}));

// The leader's crossing of 19:08 reaches the table only at 20:02, after the tick that found the
// time over: the decoder's passings were held up on their way. The lap it completes was done
// before the time ran out, so it is not the finishing lap: the target moves on to the next one,
// as if the crossing had come in time. Its rival's passings came earlier, so the late one is
// still in sequence and forces no recalculation.
struct LateCrossingCase {
    uint8_t method;
    uint16_t distance;
    // The target while the late crossing is on its way, and once it has arrived.
    uint16_t targetBefore;
    // One more than before when the target was counted from the lap under way. A distance of 16
    // under kFinishTime stays 16, since it does not depend on that lap.
    uint16_t targetAfter;
};

class LateLeaderCrossingTest : public ResultTableFlagsTest,
                               public ::testing::WithParamInterface<LateCrossingCase> {};

TEST_P(LateLeaderCrossingTest, CrossingFromBeforeTheTimeThatArrivesLateIsNotTheFinish) {
    const LateCrossingCase c = GetParam();
    TimedRace(c.method, 20 * kMinute, c.distance);
    Grid(2);
    Laps(0, 82, 82, 13);  // the leader's lap 13 ends at 17:46
    Laps(1, 90, 90, 12);  // a lap down, its last at 18:00
    m_clock.Set(At(1201));
    Tick();
    ASSERT_EQ(m_table.GetAutoFinishState(), CBaseRun::kFinishLaps);
    // The table knows of 13 laps, so it takes lap 14 to be the one under way when the time ran
    // out: target 14, or 14 + 2 = 16 with two extra laps.
    EXPECT_EQ(m_table.GetTargetLaps(), c.targetBefore);

    // Ahead of the crossing at 1148 s. Cross() leaves the clock here, which is what makes the
    // passing a late one.
    m_clock.Set(At(1202));
    // Lap 14 equals the first target for the plain timed race. What rules it out is its own time,
    // 1148 s, before the 1200 s of the race, and not the moment it arrived.
    Cross(0, 82.0 * 14);
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty())
        << "the late crossing of 19:08 was taken as the finish of a race of 20:00";
    EXPECT_EQ(m_table.GetTargetLaps(), c.targetAfter);
    EXPECT_EQ(m_table.GetLapsToGo(), c.targetAfter - 14);

    for (int lap = 15; lap <= c.targetAfter; ++lap) {
        Cross(0, 82.0 * lap);
        Tick();
    }
    const std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    // For a target of 15 this is just before 15 * 82 = 1230 s, the same flag as in a race whose
    // crossings all came in time.
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(82.0 * c.targetAfter) - 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, LateLeaderCrossingTest,
    ::testing::Values(LateCrossingCase{CBaseRun::kFinishTime, CBaseRun::kNoDistance, 14, 15},
                      LateCrossingCase{CBaseRun::kFinishTimeAndLaps, 2, 16, 17},
                      LateCrossingCase{CBaseRun::kFinishTimeOrLaps, CBaseRun::kNoDistance, 14,
                                       15},
                      LateCrossingCase{CBaseRun::kFinishTime, 16, 16, 16}));

TEST_F(ResultTableFlagsTest, TimeOrLapsFinishesOnLapsWhenTheDistanceComesFirst) {
    TimedRace(CBaseRun::kFinishTimeOrLaps, 20 * kMinute, 5);
    Grid(1);
    // Five laps are done at 300 s, well short of the 1200 s of race time, so the distance ends the
    // race.
    Laps(0, 60, 60, 5);
    Tick();
    const std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(300) - 1000);
}

TEST_F(ResultTableFlagsTest, PracticeFinishFlagLiesWhereTheClockReachedTheRaceTime) {
    m_table.SetType(CBaseRun::kTypePractice);
    TimedRace(CBaseRun::kFinishTime, 10 * kMinute, CBaseRun::kNoDistance);
    Grid(2);
    Laps(0, 290, 290, 2);  // 4:50, 9:40
    Laps(1, 300, 300, 2);  // 5:00, 10:00 - 1 s below
    Cross(1, 599);
    m_clock.Set(At(599.5));
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    // The clock passes 10:00 between two passings.
    m_clock.Set(At(612));
    Tick();
    std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    // The flag gets the time at which the clock reached 10:00 and not the 10:12 of the tick that
    // noticed it. Unlike in a race, it does not wait for a crossing.
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(600));
    Tick();
    EXPECT_EQ(FinishFlagsSent().size(), 1u);
}

TEST_F(ResultTableFlagsTest, PracticeFinishCountsTheClockNotTheTimeOfDayAcrossARedFlag) {
    m_table.SetType(CBaseRun::kTypeQualifying);
    TimedRace(CBaseRun::kFinishTime, 10 * kMinute, CBaseRun::kNoDistance);
    Grid(1);
    Laps(0, 100, 100, 3);
    m_clock.Set(At(350));
    Flag(CLapRow::kRed, 0, At(350));
    m_clock.Set(At(450));
    Flag(CLapRow::kGreen, 0, At(450));  // the clock stood for 100 s
    // The time of day is 650 s after the start, but the clock shows 350 + 200 = 550 s, below the
    // 600 s limit.
    m_clock.Set(At(650));
    Tick();
    EXPECT_TRUE(FinishFlagsSent().empty());
    m_clock.Set(At(701));
    Tick();
    const std::vector<SentPassing> sent = FinishFlagsSent();
    ASSERT_EQ(sent.size(), 1u);
    // After the restart 600 - 350 = 250 s are left to run, so the limit falls at 450 + 250 = 700
    // s. Counting from the start alone would have put the flag at 600 s.
    EXPECT_EQ(sent[0].passing.GetTimeOfDay(), At(700));
}

// ---------------------------------------------------------------------------------------------
// Operator flags

TEST_F(ResultTableFlagsTest, OperatorFlagsThatRepeatTheFlagInForceAreDropped) {
    struct Case {
        uint32_t currentKind;
        uint32_t currentFinish;
        uint32_t kind;
        uint32_t finish;
        bool taken;
    };
    // A colour is compared with the colour in force even when a white flag lies on top, so yellow
    // over yellow with white is dropped. A finish kind is compared with the finish kind in force,
    // and the colour does not matter there.
    const Case cases[] = {
        {CLapRow::kGreen, 0, CLapRow::kGreen, 0, false},
        {CLapRow::kYellow, 0, CLapRow::kGreen, 0, true},
        {CLapRow::kWarmUp, CLapRow::kFinishWhite, CLapRow::kGreen, 0, true},
        {CLapRow::kGreen, 0, CLapRow::kYellow, 0, true},
        {CLapRow::kYellow, CLapRow::kFinishWhite, CLapRow::kYellow, 0, false},
        {CLapRow::kRed, CLapRow::kFinishWhite, CLapRow::kRed, 0, false},
        {CLapRow::kNotCountingYellow, CLapRow::kFinishWhite, CLapRow::kNotCountingYellow, 0, false},
        {CLapRow::kGreen, CLapRow::kFinishWhite, CLapRow::kRed, 0, true},
        {CLapRow::kGreen, CLapRow::kFinishWhite, CLapRow::kWarmUp, CLapRow::kFinishWhite, false},
        {CLapRow::kGreen, 0, CLapRow::kWarmUp, CLapRow::kFinishWhite, true},
        {CLapRow::kGreen, CLapRow::kFinished, CLapRow::kWarmUp, CLapRow::kFinished, false},
        {CLapRow::kGreen, CLapRow::kFinishWhite, CLapRow::kWarmUp, CLapRow::kFinished, true},
    };
    int64_t request = 100;
    for (const Case& c : cases) {
        CResultTable table(&m_module, &m_store);
        table.SetRuleTable(&m_rules);
        table.SetId(kRunId);
        table.SetRunId(kRunId);
        table.SetFlags(CBaseRun::kFlagStarted);
        // The flag in force: its colour first, then the finish kind on top.
        CBasePassing colour(1);
        colour.SetBits(kFlagRecord);
        colour.SetCalculatedBits(c.currentKind);
        colour.SetTime(At(1));
        table.AddFlagRow(colour);
        CBasePassing finish(2);
        if (c.currentFinish != 0) {
            finish.SetBits(kFlagRecord);
            // Carries no colour of its own, so the row keeps the one filed just before. The two
            // assertions below make sure the starting position is the one the case describes.
            finish.SetCalculatedBits(8 * c.currentFinish);
            finish.SetTime(At(2));
            table.AddFlagRow(finish);
        }
        // Past both flags, so that they are due. In the first case the clock still stands a minute
        // before the race start.
        m_clock.Set(At(3));
        table.AdvanceCurrentFlag();
        ASSERT_EQ(table.GetCurrentFlagRow()->GetFlagKind(), c.currentKind);
        ASSERT_EQ(table.GetCurrentFlagRow()->GetFinishKind(), c.currentFinish);

        // Drops the messages of the previous case, so the count below belongs to this edit alone.
        m_module.ClearSent();
        const uint32_t flags =
            (c.kind << CLapRow::kFlagKindShift) | (c.finish << CLapRow::kFinishKindShift) | 0x10;
        ++request;
        // The return value says whether the flag was taken. A dropped flag must also send nothing,
        // which the message count checks separately.
        EXPECT_EQ(table.ApplyFlagEdit(flags, At(4), request), c.taken)
            << c.currentKind << "/" << c.currentFinish << " -> " << c.kind << "/" << c.finish;
        const std::vector<CMessage*> sent = SentWithId(DM_AddPassings);
        ASSERT_EQ(sent.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            const SentPassing p = ReadPassing(*sent[0]);
            EXPECT_EQ(p.runId, kRunId);
            EXPECT_EQ(p.passing.GetPassingType(), CBasePassing::kTypeOther);
            // The edit arrives in the layout of the table's flag word and leaves as kind plus
            // eight times finish kind, the form that AddFlagRow reads.
            EXPECT_EQ(p.passing.GetCalculatedBits(), c.kind + 8 * c.finish);
            // The operator's time is passed on unchanged, without the millisecond that the
            // automatic finish takes off.
            EXPECT_EQ(p.passing.GetTimeOfDay(), At(4));
            EXPECT_EQ(p.passing.GetUtcTime(), At(4));
            EXPECT_EQ(p.passing.GetDecoderPassingId(), kRunId);
        }
    }
}

// Copies the characters without a terminating zero, so the data block is exactly as long as the
// text.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST_F(ResultTableFlagsTest, StopFlagStopsTheRunAndKeepsThePointsSchemes) {
    const std::string scheme =
        "<POINTS name=\"Club\">\n  <POS pos=\"1\" points=\"25\"/>\n</POINTS>\n";
    m_table.SetDataBlock("A", Bytes(scheme));
    // Parses the schemes out of the data blocks, so it has to follow SetDataBlock.
    m_table.LoadPointsSchemes();
    ASSERT_EQ(m_table.GetPointsSchemes().size(), 1u);
    m_clock.Set(kRaceStart);
    Flag(CLapRow::kGreen, 0, kRaceStart);
    m_module.ClearSent();

    const uint32_t stop = CLapRow::kFinishExtra << CLapRow::kFinishKindShift;
    EXPECT_TRUE(m_table.ApplyFlagEdit(stop, At(30), 77));
    const std::vector<CMessage*> sent = m_module.Sent();
    // The flag goes out first and the change of the run second, so the stop flag is on its way
    // before the run is marked as stopped.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetId(), DM_AddPassings);
    EXPECT_EQ(ReadPassing(*sent[0]).passing.GetCalculatedBits(), 24u);
    ASSERT_EQ(sent[1]->GetId(), DM_ModifyRun);
    // The caller's request number travels on the message that changes the run, which lets the
    // answer be matched to the request.
    EXPECT_EQ(sent[1]->GetRequestTag(), 77);
    CModifyRun stopped;
    sent[1]->Rewind();
    uint32_t id = 0;
    // The run id stands ahead of the run's body and must be read first, or Serialize would start
    // in the wrong place.
    sent[1]->GetUInt32(id);
    stopped.Serialize(*sent[1], true);
    ASSERT_FALSE(sent[1]->Failed());
    EXPECT_EQ(id, kRunId);
    EXPECT_EQ(stopped.GetFlags() & CBaseRun::kFlagStarted, 0u);
    // kFlagRecord is masked out on both sides and so is not compared. Apart from it, the started
    // flag is the one bit that may change.
    EXPECT_EQ(stopped.GetFlags() & ~CBaseRun::kFlagRecord,
              m_table.GetFlags() & ~(CBaseRun::kFlagStarted | CBaseRun::kFlagRecord));
    // The message carries the run's data blocks along with the flags. Without them the stored
    // points scheme would not come through the stop.
    EXPECT_EQ(stopped.GetDataBlocks(), m_table.GetDataBlocks());
    EXPECT_EQ(m_table.GetPointsSchemes().size(), 1u);
}

TEST_F(ResultTableFlagsTest, StoppingAFinishedRaceGivesTheCompetitorsStillOutTheirStatus) {
    Grid(4);
    Laps(0, 60, 60, 2);
    Laps(1, 61, 60, 2);
    m_clock.Set(At(150));
    Flag(CLapRow::kWarmUp, CLapRow::kFinished, At(150));
    // Crosses 30 s after the finish flag and is finished by it. Competitor 1 was last seen at 121
    // s, before the flag, and is still out.
    Cross(0, 180);  // takes the flag
    ASSERT_TRUE(Row(0)->IsFinished());
    ASSERT_FALSE(Row(1)->IsFinished());
    // One competitor has status 1 and one has status 3. The results below show that the first is
    // still given a new status and the second keeps its own.
    m_competitors[2].SetStatus(1);
    m_competitors[3].SetStatus(3);

    using Changes = std::vector<std::pair<uint32_t, uint8_t>>;
    // Asks the table afresh at each call, so a setting changed between two calls takes effect
    // without any reload.
    const auto changes = [this] {
        Changes list;
        for (const CResultTable::StatusChange& change : m_table.StatusesOnStop()) {
            list.emplace_back(change.competitorId, change.status);
        }
        return list;
    };
    // With neither setting present no status changes, although competitors are still out.
    EXPECT_TRUE(changes().empty());
    m_store.m_settings["set_dnf_on_stop"] = 1;
    // Ids 2 and 3 are the competitors at index 1 and 2. Id 1 has finished and id 4 already had
    // status 3, so both are left out.
    EXPECT_EQ(changes(), (Changes{{2, 2}, {3, 2}}));
    m_store.m_settings["dnf_move_to_bottom"] = 0;
    EXPECT_EQ(changes(), (Changes{{2, 2}, {3, 2}}));
    m_store.m_settings["dnf_move_to_bottom"] = 1;
    // The same competitors as before, now with status 4 in place of 2. The second setting chooses
    // the status and not who receives it.
    EXPECT_EQ(changes(), (Changes{{2, 4}, {3, 4}}));
    // A value of 2 does not switch the change on, so the setting is not a plain zero or non-zero
    // test.
    m_store.m_settings["set_dnf_on_stop"] = 2;
    EXPECT_TRUE(changes().empty());
    m_store.m_settings["set_dnf_on_stop"] = 1;
    m_table.SetType(CBaseRun::kTypePractice);
    EXPECT_TRUE(changes().empty());
}

TEST_F(ResultTableFlagsTest, StoppingARaceWithoutAFinishFlagChangesNoStatus) {
    m_store.m_settings["set_dnf_on_stop"] = 1;
    Grid(2);
    // Both competitors are unfinished and the setting is on, so the missing finish flag alone
    // keeps the list empty.
    Laps(0, 60, 60, 2);
    EXPECT_TRUE(m_table.StatusesOnStop().empty());
}

// ---------------------------------------------------------------------------------------------
// Reset

TEST_F(ResultTableFlagsTest, ResetReturnsToTheInitialFlagKeepingTheFinishSettings) {
    LapRace(10);
    Grid(2);
    Laps(0, 60, 60, 2);
    m_clock.Set(At(150));
    Flag(CLapRow::kYellow, 0, At(150));
    // Clears what can be rebuilt by replaying the passings: flag rows, clock, start and the
    // counts. The test files both flags first, so the checks below see values that really went
    // back.
    m_table.ResetFlags();
    EXPECT_EQ(m_table.GetCurrentFlagRow(), m_table.GetInitialFlagRow());
    EXPECT_EQ(m_table.GetLatestFlagRow(), m_table.GetInitialFlagRow());
    EXPECT_EQ(m_table.GetClockRow(), nullptr);
    EXPECT_EQ(m_table.GetStartRow(), nullptr);
    EXPECT_TRUE(m_table.GetFlagRows().empty());
    EXPECT_EQ(m_table.GetAllFlagRowCount(), 0u);
    for (uint32_t kind = 0; kind < CResultTable::kFlagKinds; ++kind) {
        EXPECT_EQ(m_table.GetFlagCount(kind), 0u);
        EXPECT_EQ(m_table.GetFlagLaps(kind), 0u);
        EXPECT_EQ(m_table.GetFlagDuration(kind), 0);
    }
    // The settings do not come from flag records and no replay would bring them back, so the reset
    // must keep them for the next finish check.
    EXPECT_EQ(m_table.GetTargetLaps(), 10);
    EXPECT_EQ(m_table.GetAutoFinishState(), CBaseRun::kFinishLaps);
}

}  // namespace
