// The auto-finish prompt's rules: which of the time and the lap prompt a run gets for each
// auto-finish method, run type, time and laps to go; the lap count's arithmetic at its 16-bit
// limits; and, over a scripted result manager, the prompt following the run information view and
// the operator's buttons reaching the run record.
#include "console/timing/AutoFinishModel.h"
#include "core/comm/RMComm.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = AutoFinishModel::Kind;
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int64_t kSecond = 1'000'000;
// Stands for a run without a time to go, which differs from 0, where the time has run out.
constexpr int64_t kNoTime = AutoFinishModel::kNoTime;
constexpr uint32_t kRunning = AutoFinishModel::kRunRunning;
constexpr uint8_t kPractice = CBaseRun::kTypePractice;
constexpr uint8_t kQualifying = CBaseRun::kTypeQualifying;
constexpr uint8_t kRace = CBaseRun::kTypeRace;

// Checks the choice of prompt for one run and one information row. The time prompt needs more than
// 0 and less than 30 seconds and shows whole seconds rounded down, so 29,999,999 microseconds read
// "29". The lap prompt appears at two laps or one, with the number padded to two characters. Where
// a race on time qualifies for both, the laps win; a qualifying on time looks at the time alone.
TEST(AutoFinishModelTest, ThePromptFollowsTheMethodTheTypeAndWhatIsLeft) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t type;
        uint8_t method;
        int64_t timeToGo;
        int32_t lapsToGo;
        Kind kind;
        std::string counter;
    };
    const std::vector<Case> cases = {
        {"exactly 30 s", kRunning, kRace, 1, 30 * kSecond, 5, Kind::kNone, ""},
        {"just under 30 s", kRunning, kRace, 1, 30 * kSecond - 1, 5, Kind::kTime, "29"},
        {"one second", kRunning, kRace, 1, kSecond, 5, Kind::kTime, "1"},
        {"no time left", kRunning, kRace, 1, 0, 5, Kind::kNone, ""},
        {"time and laps: laps only", kRunning, kRace, 3, 10 * kSecond, 5, Kind::kNone, ""},
        {"time and laps at two laps", kRunning, kRace, 3, 10 * kSecond, 2, Kind::kLaps, " 2"},
        {"time in a qualifying: time only", kRunning, kQualifying, 1, 10 * kSecond, 1, Kind::kTime,
         "10"},
        {"time in a qualifying, long to go", kRunning, kQualifying, 1, 90 * kSecond, 1, Kind::kNone,
         ""},
        {"time in a race: laps win", kRunning, kRace, 1, 10 * kSecond, 1, Kind::kLaps, " 1"},
        {"time or laps without time", kRunning, kRace, 4, kNoTime, 1, Kind::kNone, ""},
        {"time or laps with time", kRunning, kRace, 4, 90 * kSecond, 2, Kind::kLaps, " 2"},
        {"laps at three", kRunning, kPractice, 2, kNoTime, 3, Kind::kNone, ""},
        {"laps at one", kRunning, kPractice, 2, kNoTime, 1, Kind::kLaps, " 1"},
        {"individual on laps", kRunning, kRace, 5, 10 * kSecond, 1, Kind::kNone, ""},
        {"individual on time", kRunning, kRace, 6, 10 * kSecond, 1, Kind::kNone, ""},
        {"not running", 0, kRace, 2, 10 * kSecond, 1, Kind::kNone, ""},
        {"copied from its group", kRunning | 0x2000, kRace, 2, kNoTime, 2, Kind::kLaps, " 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lap count of 20 and the 18 laps in the row are the same for all cases; only the
        // flags, type, method and what is left to go vary.
        const AutoFinishModel::RunFacts run{c.flags, c.type, c.method, 20};
        const AutoFinishModel::InfoRow row{c.timeToGo, c.lapsToGo, 18};
        const AutoFinishModel::Prompt prompt = AutoFinishModel::Decide(run, &row);
        EXPECT_EQ(prompt.kind, c.kind);
        EXPECT_EQ(prompt.counter, c.counter);
        // Caption and line are language keys and are compared only when a prompt is due. Without
        // one, just the kind and the empty counter are checked.
        if (c.kind == Kind::kTime) {
            EXPECT_STREQ(prompt.caption, "lgLabel_Time_Remaining");
            EXPECT_STREQ(prompt.line, "lgLabel_Prepare_for_Finish_on_Time");
        } else if (c.kind == Kind::kLaps) {
            EXPECT_STREQ(prompt.caption, "lgLabel_Laps_Remaining");
            EXPECT_STREQ(prompt.line, "lgLabel_Prepare_for_Finish_on_Laps");
        }
    }
    const AutoFinishModel::RunFacts run{kRunning, kRace, 1, 20};
    // This run would be on time in a race, but without an information row there is nothing to
    // judge by, so no prompt is given.
    EXPECT_EQ(AutoFinishModel::Decide(run, nullptr).kind, Kind::kNone) << "no row";
}

// The count 0xFFFF means that the run has none, which leaves 0xFFFE as the highest real count. An
// empty result means the button has nothing to do: plus at 0xFFFE, minus at 1, 0 or no count.
// Without a count, plus starts at two past the row's laps, so 12 gives 14, and 0xFFFD is held at
// 0xFFFE because adding two would give 0xFFFF, the mark for none.
TEST(AutoFinishModelTest, TheLapCountStaysWithinItsSixteenBits) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t method;
        uint16_t count;
        int32_t laps;  // of the information row; -1 none
        std::optional<uint16_t> plus;
        std::optional<uint16_t> minus;
    };
    const std::vector<Case> cases = {
        {"a count", kRunning, 2, 10, 8, 11, 9},
        {"time race without count: two past the row's laps", kRunning, 1, 0xFFFF, 12, 14,
         std::nullopt},
        {"time or laps without count", kRunning, 4, 0xFFFF, 12, 14, std::nullopt},
        {"without count and without row", kRunning, 1, 0xFFFF, -1, std::nullopt, std::nullopt},
        {"without count, not running", 0, 1, 0xFFFF, 12, std::nullopt, std::nullopt},
        {"one lap", kRunning, 2, 1, 0, 2, std::nullopt},
        {"no lap", kRunning, 2, 0, 0, 1, std::nullopt},
        {"the most laps", kRunning, 2, 0xFFFE, 0, std::nullopt, 0xFFFD},
        {"row near the top", kRunning, 1, 0xFFFF, 0xFFFD, 0xFFFE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoFinishModel::RunFacts run{c.flags, kRace, c.method, c.count};
        const AutoFinishModel::InfoRow row{kNoTime, 1, c.laps};
        // A negative lap number in the table passes a null row. Zero is a real row, and where the
        // run has a count of its own the row's laps play no part.
        EXPECT_EQ(AutoFinishModel::Plus(run, c.laps < 0 ? nullptr : &row), c.plus);
        EXPECT_EQ(AutoFinishModel::Minus(run), c.minus);
    }
}

// Runs the model against a scripted result manager, so the prompt comes from delivered run
// information and the buttons are checked on the run record that comes back.
class AutoFinishFollowTest : public ::testing::Test {
protected:
    // The information view starts without rows; each test brings its own through Info.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetRunInfo(kRun, {});
    }

    // Edits the run the way a console does: change the modifiable copy, commit, then let the
    // server answer. Only after Answer should a test rely on the new values.
    void SetRun(uint32_t flags, uint8_t method, uint16_t count) {
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        run->SetFlags(flags);
        run->SetType(kRace);
        run->SetFinishMethod(method);
        run->SetRaceTime(10 * 60 * kSecond);
        run->SetRaceDistance(count);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // Looks the run up on every call, so a check reads the record as it stands after the latest
    // answer.
    const CRun& Run() { return *m_echo.Comm().FindRun(kRun); }
    // Replaces the run's information with a single row in which just these three values are set,
    // and delivers it before returning.
    void Info(int64_t timeToGo, int32_t lapsToGo, int32_t laps) {
        resultviews::RunInfoRow row;
        row.timeToGoUs = timeToGo;
        row.lapsToGo = lapsToGo;
        row.laps = laps;
        m_echo.UpdateRunInfo(kRun, {row});
        m_echo.Answer();
    }

    // The echo must stay declared before the model, whose initializer takes the address of the
    // echo's connection.
    ResultManagerEcho m_echo;
    AutoFinishModel m_model{&m_echo.Comm()};
};

// Flag 0x80 makes the model refuse the run and keep run id 0, while 0x2000 does not stand in the
// way. The accepted run then shows that the prompt is decided anew with each row: two laps to go
// raise it, three withdraw it.
TEST_F(AutoFinishFollowTest, ASingleCarRunIsNotFollowedAndOtherHighFlagsAre) {
    SetRun(kRunning | 0x80, 2, 20);
    EXPECT_FALSE(m_model.SetRun(m_echo.Comm().FindRun(kRun)));
    EXPECT_EQ(m_model.GetRunId(), 0u);
    SetRun(kRunning | 0x2000, 2, 20);
    ASSERT_TRUE(m_model.SetRun(m_echo.Comm().FindRun(kRun)));
    m_echo.Answer();
    Info(kNoTime, 2, 18);
    EXPECT_EQ(m_model.GetPrompt().kind, Kind::kLaps);
    Info(kNoTime, 3, 17);
    EXPECT_EQ(m_model.GetPrompt().kind, Kind::kNone);
}

// Plays the operator's buttons in sequence, each building on the count the previous one left at
// the server, so every press needs its Answer before the next.
TEST_F(AutoFinishFollowTest, TheButtonsChangeTheRunAtTheServer) {
    SetRun(kRunning, 1, 0xFFFF);
    int told = 0;
    // The listener is set before the run is followed, so it can hear of every change from the
    // first row on.
    m_model.SetListener([&] { ++told; });
    ASSERT_TRUE(m_model.SetRun(m_echo.Comm().FindRun(kRun)));
    m_echo.Answer();
    // With 20 seconds and one lap left both prompts would be due; the run is a race, so the laps
    // are shown.
    Info(20 * kSecond, 1, 12);
    EXPECT_GT(told, 0);
    EXPECT_EQ(m_model.GetPrompt().kind, Kind::kLaps);
    EXPECT_EQ(m_model.GetPrompt().counter, " 1");

    // A time race without a lap count: two laps past the row's twelve.
    EXPECT_TRUE(m_model.AddLap());
    m_echo.Answer();
    EXPECT_EQ(Run().GetRaceDistance(), 14);
    // The run has a count of 14 now, so plus adds one to it and no longer looks at the row's
    // twelve laps.
    EXPECT_TRUE(m_model.AddLap());
    m_echo.Answer();
    EXPECT_EQ(Run().GetRaceDistance(), 15);
    EXPECT_TRUE(m_model.RemoveLap());
    m_echo.Answer();
    EXPECT_EQ(Run().GetRaceDistance(), 14);

    // Switching off clears the finish method, the race time and the lap count together, so nothing
    // is left that could end the run by itself.
    EXPECT_TRUE(m_model.SwitchOff());
    m_echo.Answer();
    EXPECT_EQ(Run().GetFinishMethod(), CBaseRun::kFinishNone);
    EXPECT_EQ(Run().GetRaceTime(), CBaseRun::kNoTime);
    EXPECT_EQ(Run().GetRaceDistance(), AutoFinishModel::kNoLapCount);
    // Minus on none sends nothing.
    const size_t sent = m_echo.Journal().size();
    // The run has no count after switching off, so the call returns false, and the journal is
    // compared after Answer to show that no message went out late.
    EXPECT_FALSE(m_model.RemoveLap());
    m_echo.Answer();
    EXPECT_EQ(m_echo.Journal().size(), sent);

    // Letting go of the run also takes its prompt away, without waiting for an answer.
    m_model.ClearRun();
    EXPECT_EQ(m_model.GetPrompt().kind, Kind::kNone);
}

}  // namespace
