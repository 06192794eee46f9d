// The line-up job over a race of five cars at a scripted result manager, on a manual clock: the
// caution's proposal, going back to the last completed lap (deleting passings, with undo) and
// racing up to the yellow (waiting for the leader, or moving a red flag), and when the line-up is
// built.
#include "console/timing/LineupJob.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/timing/LineupRows.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lineuprows;

constexpr uint32_t kRun = RMCommFixture::kRun;
// The low 32 bits of this value are 0xFFFFFFFF, the same as those of -1, so the settings word
// treats both as a setting that is absent.
constexpr int64_t kNoSetting = 0x7FFFFFFFFFFFFFFF;

// Cars 1-4 on the lead lap, car 5 a lap down; lead laps 1-5 complete (ids 1-25), then cars 1-3
// start lead lap 6 (ids 26-28). Car c crosses in lead lap l at 62 l + c seconds.
std::vector<RMLapRow> Race() {
    // For lead laps 1 to 5 a row's id is 5 (l - 1) + car: car 3 in lead lap 5 has id 23. The
    // expected id lists in the tests are read off this numbering, so a change of the order or of
    // the car count moves them all.
    std::vector<RMLapRow> rows;
    uint32_t id = 1;
    for (uint16_t l = 1; l <= 5; ++l) {
        for (int32_t car = 1; car <= 5; ++car) {
            // Car 5 starts with lap 0 in lead lap 1 and stays one behind. Its id 25 therefore has
            // lap 4 but lead lap 5, which tells a cut by lead lap from a cut by the car's own lap.
            const auto lap = static_cast<uint16_t>(car == 5 ? l - 1 : l);
            rows.push_back(Passing(id++, car, lap, l, 62.0 * l + car));
        }
    }
    for (int32_t car = 1; car <= 3; ++car) {
        rows.push_back(Passing(id++, car, 6, 6, 62.0 * 6 + car));
    }
    return rows;
}

// 375.5 s lies after car 3 starts lead lap 6 (375 s) and before car 4 would (376 s). Cars 1 to 3
// are thus past the line when the flag comes, and cars 4 and 5 are still on their way.
constexpr double kFlagAt = 62.0 * 6 + 3.5;

// Takes a copy, so the caller's list keeps its order. The tests use it on the undo ids, whose
// order is not part of what they check.
std::vector<uint32_t> Sorted(std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The lap-row changes the console sent, read by the server or not.
size_t SentChanges(ResultManagerEcho& echo) {
    // Counts one message type, however many rows a message carries, so a difference of 1 means one
    // commit. The new flag row does not count: the tests that race up still see 0 after giving the
    // flag.
    const std::vector<uint16_t> ids = echo.SentIds();
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), RM_LapRowsChanged));
}

RMLapRow ServerRowOf(ResultManagerEcho& echo, uint32_t id) {
    for (const RMLapRow& row : echo.Rows(kRun)) {
        if (row.rowId == id) {
            return row;
        }
    }
    // ADD_FAILURE marks the test as failed without leaving the function, so an empty row must
    // still be returned. The caller's own comparison then runs on that row.
    ADD_FAILURE() << "no row " << id;
    return {};
}

// The dialog and its list, as the job sees them.
class RecordingHost : public LineupJob::Host {
public:
    struct Build {
        int32_t lap;
        bool raceResult;
    };
    void ShowPrompt(const LineupJob::Prompt& prompt) override { prompts.push_back(prompt); }
    // The blink state is folded into the text, so one string comparison checks both.
    void SetStatus(const std::string& text, bool blink) override {
        statuses.push_back(text + (blink ? " (blinking)" : ""));
    }
    void ClearLineup() override { ++clears; }
    // The run is checked here for any build, which is why Build does not keep it.
    void BuildLineup(uint32_t runId, int32_t lap, bool raceResult) override {
        EXPECT_EQ(runId, kRun);
        builds.push_back({lap, raceResult});
    }
    // A wake is just noted and no timer runs. The test has to advance the clock and call Poll
    // itself, which lets it stop one microsecond before a wait ends.
    void WakeIn(int64_t us) override { wakes.push_back(us); }

    std::vector<LineupJob::Prompt> prompts;
    std::vector<std::string> statuses;
    std::vector<Build> builds;
    std::vector<int64_t> wakes;
    int clears = 0;
};

class LineupJobTest : public ::testing::Test {
protected:
    // Prepares the server and the run but does not give the run to the job. A test can so deliver
    // settings first and then call Open.
    void SetUp() override {
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "1", "Ada", "Ames", 1001},
                                     {2, "2", "Bo", "Birk", 1002},
                                     {3, "3", "Cy", "Cole", 1003},
                                     {4, "4", "Di", "Dahl", 1004},
                                     {5, "5", "Ed", "Eng", 1005}});
        m_echo.SetLapRows(kRun, Race());
        Run().SetType(CBaseRun::kTypeRace);
    }

    CRun& Run() { return *m_echo.Comm().FindRun(kRun); }
    CRMLapView& View() { return *m_echo.Comm().FindLapView(kRun); }

    void Setting(const char* key, const std::string& value) {
        // The setting arrives as a message from the data manager, as a string even when it is a
        // number. Once the run is open, a new value counts from the next flag on.
        m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) { DMSetting{key, value}.WriteTo(b); });
    }
    void Settings(int method, int scheme) {
        Setting(LineupJob::kMethodSetting, std::to_string(method));
        Setting(LineupJob::kSchemeSetting, std::to_string(scheme));
    }
    // A failed ASSERT leaves this helper but not the test that called it. The row count is checked
    // after Answer, since the job works on the rows of the lap view.
    void Open() {
        m_job.SetRun(&Run());
        m_echo.Answer();
        ASSERT_TRUE(m_job.HasRun());
        ASSERT_EQ(View().GetRowCount(), Race().size());
    }
    // The operator's flag button: a flag row through the server, in lead lap 6.
    void GiveFlag(uint32_t colour, double at = kFlagAt) {
        // The new row is filled in first and sent with CommitChanges; Answer then brings the
        // server's reply, and with it the job's prompt. The lead lap is fixed at 6 whatever `at`
        // says, so a caller that passes another time still gets a flag of lead lap 6.
        CRMLapViewRow* row = m_echo.Comm().NewLapViewRow(kRun);
        row->MakeFlag();
        row->SetFlag(colour, 0);
        row->GetFields().passingTime = kStart + static_cast<int64_t>(at * kSecond);
        row->GetFields().leadLaps = 6;
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    // The server's rows of the run that are marked deleted.
    std::vector<uint32_t> DeletedIds() {
        std::vector<uint32_t> ids;
        // The ids come in the server's row order. The tests compare them with ascending lists
        // without sorting, so they depend on the rows being kept by id.
        for (const RMLapRow& row : m_echo.Rows(kRun)) {
            if ((row.flags & CRMLapViewRow::kFlagDeleted) != 0) {
                ids.push_back(row.rowId);
            }
        }
        return ids;
    }
    // The operator deletes or restores a passing.
    void OperatorDeletes(uint32_t id, bool deleted) {
        // FindRow is dereferenced unchecked, so the id must be in the lap view. The change is made
        // on the returned copy and goes out with the commit; the job learns of it from the
        // server's answer, as it would for any operator.
        CRMLapViewRow* copy = m_echo.Comm().ModifyLapViewRow(kRun, *View().FindRow(id));
        copy->SetDeleted(deleted);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
    }
    size_t Commits() { return SentChanges(m_echo); }

    EnglishLanguage m_english;
    // The clock is not passed to the job, yet advancing it is what lets the job's waits run out.
    // It starts at kStart, the zero point of the passing times.
    CManualClock m_clock{kStart};
    ResultManagerEcho m_echo;
    RecordingHost m_host;
    // The job takes the comm object and the host from the members above, so it must be declared
    // after them. It is then also destroyed before them.
    LineupJob m_job{&m_echo.Comm(), m_host};
};

TEST(LineupSettingsTest, TheTwoSettingsMakeTheSettingsWord) {
    struct Case {
        int64_t method;
        int64_t scheme;
        uint32_t word;
        const char* methodText;
        const char* schemeText;
    };
    // Method 1 sets 0x01 and method 2 sets 0x02; scheme 1 sets 0x08 and scheme 2 sets 0x10. Method
    // 2 with scheme 1 gives 0x02 | 0x08 = 0x0A. The "No lineup ... selected" texts belong to a
    // word of 0; when just one half is missing, as in 0x10 or 0x02, the text of that half is
    // empty.
    const std::vector<Case> cases = {
        {kNoSetting, kNoSetting, 0x09, "Back to Last Completed Lap", "Current Track Order"},
        {-1, -1, 0x09, "Back to Last Completed Lap", "Current Track Order"},
        {1, 1, 0x09, "Back to Last Completed Lap", "Current Track Order"},
        {2, 2, 0x12, "Race up to the Yellow", "Race Results"},
        {1, 2, 0x11, "Back to Last Completed Lap", "Race Results"},
        {2, 1, 0x0A, "Race up to the Yellow", "Current Track Order"},
        // Only the low 32 bits are read for -1 and 1; 2 must be 2 whole.
        {0x1FFFFFFFF, 0x100000001, 0x09, "Back to Last Completed Lap", "Current Track Order"},
        {0x100000002, 2, 0x10, "", "Race Results"},
        {3, 0, 0x00, "No lineup method selected", "No lineup scheme selected"},
        {2, 0, 0x02, "Race up to the Yellow", ""},
    };
    EnglishLanguage english;
    for (const Case& c : cases) {
        const uint32_t word = LineupJob::SettingsWord(c.method, c.scheme);
        EXPECT_EQ(word, c.word) << c.method << " " << c.scheme;
        EXPECT_EQ(LineupJob::MethodText(word), c.methodText) << c.method;
        EXPECT_EQ(LineupJob::SchemeText(word), c.schemeText) << c.scheme;
    }
}

TEST_F(LineupJobTest, MissingSettingsFollowARaceWithBackAndTrackOrderAndNothingElse) {
    Open();
    // No setting has been delivered here, so both halves take their default, 0x01 | 0x08 = 0x09.
    EXPECT_EQ(m_job.GetSettings(), LineupJob::kMethodBack | LineupJob::kSchemeTrackOrder);
    // A practice, or settings that name no method: not followed.
    Run().SetType(0);
    // The run must be set again for the job to look at the new type.
    m_job.SetRun(&Run());
    EXPECT_FALSE(m_job.HasRun());
    Run().SetType(CBaseRun::kTypeRace);
    // Method 5 sets no method bit. The valid scheme 1 alone is not enough for the job to follow
    // the run.
    Settings(5, 1);
    m_job.SetRun(&Run());
    EXPECT_FALSE(m_job.HasRun());
    // Without a run the request is refused by its return value, and the host is not asked to
    // build.
    EXPECT_FALSE(m_job.MakeLineup(3));
    EXPECT_TRUE(m_host.builds.empty());
}

TEST_F(LineupJobTest, ACautionProposesTheLapByMethodAndFlag) {
    struct Case {
        int method;
        uint32_t colour;
        int32_t lap;
        int32_t lowest;
        int32_t highest;
        bool editable;
        const char* flagText;
        const char* info;
    };
    // The flag is given in lead lap 6. Going back proposes 6 - 1 = 5. Racing up proposes 6 + 1 = 7
    // under a yellow, but 6 under a red or an uncounted yellow, where the lap cannot be edited.
    // The highest lap is one above the proposal in all six cases, and the lowest is 4.
    const std::vector<Case> cases = {
        {1, kYellow, 5, 4, 6, true, "Make Lineup for Lap", "Yellow Flag, Create the Lineup"},
        {1, kRed, 5, 4, 6, true, "Red Flag in lap 6, go back to lap",
         "Red Flag, Create the Lineup"},
        {1, kYellowNC, 5, 4, 6, true, "Yellow Flag (not counting) in lap 6, go back to lap",
         "Yellow Flag (not counting), Create the Lineup"},
        {2, kYellow, 7, 4, 8, true, "Yellow Flag, Race up to lap 7.",
         "Yellow Flag, Create the Lineup"},
        {2, kRed, 6, 4, 7, false, "Red Flag, Race up to lap", "Red Flag, Create the Lineup"},
        {2, kYellowNC, 6, 4, 7, false, "Yellow Flag (not counting), Race up to lap",
         "Yellow Flag (not counting), Create the Lineup"},
    };
    Open();
    for (const Case& c : cases) {
        // The settings change while the run stays open, so this also checks that a flag is judged
        // by the settings in force when it arrives.
        Settings(c.method, 1);
        // Flags pile up in the run from case to case. Clearing the prompts makes the count of 1
        // below speak for this flag alone.
        m_host.prompts.clear();
        GiveFlag(c.colour);
        ASSERT_EQ(m_host.prompts.size(), 1u) << c.flagText;
        const LineupJob::Prompt& prompt = m_host.prompts.front();
        EXPECT_EQ(prompt.mode, 0);
        EXPECT_EQ(prompt.lap, c.lap) << c.flagText;
        EXPECT_EQ(prompt.lowest, c.lowest) << c.flagText;
        EXPECT_EQ(prompt.highest, c.highest) << c.flagText;
        EXPECT_EQ(prompt.lapEditable, c.editable) << c.flagText;
        EXPECT_EQ(prompt.flagText, c.flagText);
        EXPECT_EQ(prompt.info, c.info);
        EXPECT_NE(m_job.GetFlagId(), 0u);
    }
    // A green flag, and a yellow with the finish, are no caution.
    m_host.prompts.clear();
    GiveFlag(kGreen);
    CRMLapViewRow* finish = m_echo.Comm().NewLapViewRow(kRun);
    finish->MakeFlag();
    // The second argument, 2, marks the finish. The colour is one that raised a prompt in the loop
    // above, so the finish alone must keep it from being a caution.
    finish->SetFlag(kYellow, 2);
    finish->GetFields().passingTime = kStart + 500 * kSecond;
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    EXPECT_TRUE(m_host.prompts.empty());
}

TEST_F(LineupJobTest, BackToTheLastCompletedLapDeletesOnlyUnderRedOrUncountedYellow) {
    struct Case {
        uint32_t colour;
        int scheme;
        int32_t lap;
        std::vector<uint32_t> deleted;
    };
    // The cut goes by lead lap, not by the car's own lap. Lap 4 removes lead lap 5 (ids 21 to 25)
    // and the start of lead lap 6 (26 to 28), and 25 goes too although car 5 was then on its lap
    // 4. Lap 6 leaves nothing between the lap and the flag, so even a red deletes nothing.
    const std::vector<Case> cases = {
        // Yellow: the laps stand; the line-up is built when the wait ends.
        {kYellow, 1, 5, {}},
        {kYellow, 2, 5, {}},
        // Red or yellow not counting: the passings after the lap typed, before the flag.
        {kRed, 1, 5, {26, 27, 28}},
        {kRed, 2, 5, {26, 27, 28}},
        {kYellowNC, 1, 5, {26, 27, 28}},
        {kRed, 1, 4, {21, 22, 23, 24, 25, 26, 27, 28}},
        {kRed, 1, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("colour " + std::to_string(c.colour) + " scheme " + std::to_string(c.scheme) +
                     " lap " + std::to_string(c.lap));
        // Each case gets its own server, host and job, as the flag, the deletions and the undo
        // list of one case would change the next. The clock is the fixture's and simply runs on.
        ResultManagerEcho echo;
        echo.Load();
        echo.SetCompetitors(kRun, {{1, "1", "Ada", "Ames", 1001}, {2, "2", "Bo", "Birk", 1002}});
        echo.SetLapRows(kRun, Race());
        echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
        // The method is left unset, which means going back to the last completed lap.
        echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) {
            DMSetting{LineupJob::kSchemeSetting, std::to_string(c.scheme)}.WriteTo(b);
        });
        RecordingHost host;
        LineupJob job(&echo.Comm(), host);
        job.SetRun(echo.Comm().FindRun(kRun));
        echo.Answer();
        CRMLapViewRow* flag = echo.Comm().NewLapViewRow(kRun);
        flag->MakeFlag();
        flag->SetFlag(c.colour, 0);
        flag->GetFields().passingTime = kStart + static_cast<int64_t>(kFlagAt * kSecond);
        flag->GetFields().leadLaps = 6;
        echo.Comm().CommitChanges(0, 0);
        echo.Answer();
        ASSERT_EQ(host.prompts.size(), 1u);
        EXPECT_EQ(host.prompts.back().lap, 5);

        // Taken after the flag was committed, so the difference below is the job's own doing.
        const size_t before = SentChanges(echo);
        ASSERT_TRUE(job.MakeLineup(c.lap));
        EXPECT_EQ(job.GetLap(), c.lap);
        EXPECT_EQ(host.statuses.back(), "Calculating Lineup (blinking)");
        // Comparing the whole list also shows that the flag itself asked for no wake before
        // MakeLineup did.
        EXPECT_EQ(host.wakes, std::vector<int64_t>{LineupJob::kGoBackDelayUs});
        m_clock.Advance(LineupJob::kGoBackDelayUs - 1);
        // Poll returns the microseconds still to wait, here 1. Once nothing is left to wait for it
        // returns -1.
        EXPECT_EQ(job.Poll(), 1);
        EXPECT_TRUE(host.builds.empty()) << "before the wait ends";
        m_clock.Advance(1);
        EXPECT_EQ(job.Poll(), -1);

        // With nothing to delete, the Poll that ends the wait also builds. With deletions it sends
        // them and leaves the build until the server's answer, as the line-up must rest on the
        // recalculated laps.
        const bool deletes = !c.deleted.empty();
        EXPECT_EQ(SentChanges(echo), before + (deletes ? 1 : 0)) << "one commit";
        if (deletes) {
            EXPECT_TRUE(host.builds.empty()) << "built only once the server recalculated";
            echo.Answer();
        }
        std::vector<uint32_t> deleted;
        for (const RMLapRow& row : echo.Rows(kRun)) {
            if ((row.flags & CRMLapViewRow::kFlagDeleted) != 0) {
                deleted.push_back(row.rowId);
            }
        }
        EXPECT_EQ(deleted, c.deleted);
        // In these cases no passing was deleted beforehand, so the undo list equals the server's
        // deleted rows.
        EXPECT_EQ(Sorted(job.GetUndoIds()), c.deleted);
        ASSERT_EQ(host.builds.size(), 1u);
        EXPECT_EQ(host.builds[0].lap, c.lap);
        EXPECT_EQ(host.builds[0].raceResult, c.scheme == 2);
        EXPECT_EQ(host.statuses.back(),
                  c.scheme == 2 ? "Creating the Lineup based on Race Result (blinking)"
                                : "Creating the Lineup based on Track Order (blinking)");
        EXPECT_NE(job.GetJob() & LineupJob::kJobDone, 0u);
        // More changes from the server build nothing more: once per job.
        echo.DeliverRows(RM_LapRowsChanged, {echo.Rows(kRun)[0]});
        // The row delivered is an unchanged copy. It still reaches the job as a change from the
        // server, which is the event that set off the build after a deletion.
        EXPECT_EQ(host.builds.size(), 1u);
        // The flag stays where it was given.
        EXPECT_EQ(echo.Rows(kRun).back().passingTime,
                  kStart + static_cast<int64_t>(kFlagAt * kSecond));
        job.ClearRun();
    }
}

TEST_F(LineupJobTest, RacingUpToAYellowWaitsForTheLeaderThenBuildsOnce) {
    Settings(2, 1);
    Open();
    GiveFlag(kYellow);
    ASSERT_EQ(m_host.prompts.back().lap, 7);
    // Under a yellow the text names the lap the field races up to, 7, while the job keeps the last
    // lap to be completed, 6. Passing 6 here would make a line-up of lap 5.
    ASSERT_TRUE(m_job.MakeLineup(7));
    EXPECT_EQ(m_job.GetLap(), 6) << "one lap less than the text";
    EXPECT_EQ(m_host.statuses.back(), "Race up to the Yellow, waiting for Leader (blinking)");
    // There is no time to wait for yet: the job is held by a passing of the leader, not by the
    // clock.
    EXPECT_TRUE(m_host.wakes.empty());
    // The field completes lead lap 6 under the yellow: nothing yet.
    m_echo.AddLapRow(kRun, Passing(30, 4, 6, 6, 62.0 * 6 + 4, kYellow));
    // Car 5 is on its lap 5 while the leader has 6. Neither this passing nor car 4's has a lead
    // lap above 6, so the wait does not start.
    m_echo.AddLapRow(kRun, Passing(31, 5, 5, 6, 62.0 * 6 + 5, kYellow));
    EXPECT_TRUE(m_host.wakes.empty());
    // The leader's first passing above lead lap 6 starts the wait; a later one does not put it
    // off.
    m_echo.AddLapRow(kRun, Passing(32, 1, 7, 7, 62.0 * 7 + 1, kYellow));
    EXPECT_EQ(m_host.wakes, std::vector<int64_t>{LineupJob::kRaceUpDelayUs});
    m_clock.Advance(LineupJob::kRaceUpDelayUs - 1);
    m_echo.AddLapRow(kRun, Passing(33, 2, 7, 7, 62.0 * 7 + 2, kYellow));
    EXPECT_EQ(m_host.wakes.size(), 1u);
    // One microsecond is left although car 2 passed in lead lap 7 just now. Had that passing
    // restarted the wait, the whole delay would be left.
    EXPECT_EQ(m_job.Poll(), 1);
    EXPECT_TRUE(m_host.builds.empty());
    m_clock.Advance(1);
    m_job.Poll();
    ASSERT_EQ(m_host.builds.size(), 1u);
    EXPECT_EQ(m_host.builds[0].lap, 6);
    EXPECT_FALSE(m_host.builds[0].raceResult);
    // Another passing above lead lap 6 and another full delay would be enough to start and end a
    // second wait, so the count of 1 shows that the job is finished.
    m_echo.AddLapRow(kRun, Passing(34, 3, 7, 7, 62.0 * 7 + 3, kYellow));
    m_clock.Advance(LineupJob::kRaceUpDelayUs);
    m_job.Poll();
    EXPECT_EQ(m_host.builds.size(), 1u);
    EXPECT_TRUE(DeletedIds().empty());
    // Under a yellow this method neither deletes passings nor moves the flag, so no lap-row change
    // is sent.
    EXPECT_EQ(Commits(), 0u);
}

TEST_F(LineupJobTest, RacingUpToARedMovesTheFlagBeforeTheFirstPassingOfACarGreenInItsLap) {
    for (const uint32_t colour : {kRed, kYellowNC}) {
        SCOPED_TRACE(colour);
        ResultManagerEcho echo;
        echo.Load();
        echo.SetCompetitors(kRun, {{1, "1", "Ada", "Ames", 1001}, {4, "4", "Di", "Dahl", 1004}});
        echo.SetLapRows(kRun, Race());
        echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
        for (const char* key : {LineupJob::kMethodSetting, LineupJob::kSchemeSetting}) {
            // Both settings are "2": race up to the yellow, and line up by race results.
            echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) { DMSetting{key, "2"}.WriteTo(b); });
        }
        RecordingHost host;
        LineupJob job(&echo.Comm(), host);
        job.SetRun(echo.Comm().FindRun(kRun));
        echo.Answer();
        CRMLapViewRow* flag = echo.Comm().NewLapViewRow(kRun);
        flag->MakeFlag();
        flag->SetFlag(colour, 0);
        flag->GetFields().passingTime = kStart + static_cast<int64_t>(kFlagAt * kSecond);
        flag->GetFields().leadLaps = 6;
        echo.Comm().CommitChanges(0, 0);
        echo.Answer();
        const uint32_t flagId = job.GetFlagId();
        // The proposed lap is 6 and the job keeps 6. The step down by one that a counted yellow
        // gets does not apply here.
        ASSERT_TRUE(job.MakeLineup(host.prompts.back().lap));
        EXPECT_EQ(job.GetLap(), 6);
        EXPECT_NE(job.GetJob() & LineupJob::kJobMoveFlag, 0u);
        // Cars 4 and 5 were not green in lead lap 6: their passings under the flag move nothing.
        echo.AddLapRow(kRun, Passing(30, 4, 6, 6, 62.0 * 6 + 4, colour));
        // Car 4's passing at 376 s and this one at 377 s come after the flag. They stay ahead of
        // it once it has moved, so both cars complete lead lap 6 before the flag.
        echo.AddLapRow(kRun, Passing(31, 5, 5, 6, 62.0 * 6 + 5, colour));
        EXPECT_EQ(SentChanges(echo), 0u);
        // The leader comes round under the flag, its lap not counted.
        const int64_t leaderAt = kStart + (62 * 7 + 1) * kSecond;
        // Car 1 started lead lap 6 under green (id 26, 373 s) and now passes again at 435 s with
        // lap and lead lap still 6. This is the passing the flag has to be placed before.
        echo.AddLapRow(kRun, Passing(32, 1, 6, 6, 62.0 * 7 + 1, colour));
        EXPECT_EQ(SentChanges(echo), 1u);
        echo.Answer();
        // The flag moves from 375.5 s to kFlagLeadUs before 435 s. The strict order matters: at
        // the same time as the passing, the flag would not clearly come first.
        EXPECT_EQ(ServerRowOf(echo, flagId).passingTime, leaderAt - LineupJob::kFlagLeadUs);
        EXPECT_EQ(job.GetJob() & LineupJob::kJobMoveFlag, 0u);
        // The wait for the build is checked after the server has answered the move; before that
        // the job has just sent its change.
        EXPECT_EQ(host.wakes, std::vector<int64_t>{LineupJob::kFlagMovedDelayUs});
        m_clock.Advance(LineupJob::kFlagMovedDelayUs - 1);
        job.Poll();
        EXPECT_TRUE(host.builds.empty());
        m_clock.Advance(1);
        job.Poll();
        ASSERT_EQ(host.builds.size(), 1u);
        EXPECT_EQ(host.builds[0].lap, 6);
        EXPECT_TRUE(host.builds[0].raceResult);
        EXPECT_EQ(SentChanges(echo), 1u) << "moved once";
        job.ClearRun();
    }
}

TEST_F(LineupJobTest, WithoutAFlagTheLapModeBuildsAtOnce) {
    Open();
    m_job.ShowLapMode();
    ASSERT_EQ(m_host.prompts.size(), 1u);
    const LineupJob::Prompt& prompt = m_host.prompts.back();
    EXPECT_EQ(prompt.mode, 1);
    // The last passing is id 28 in lead lap 6, so the proposal is 5. The range is wider than after
    // a flag, 0 to 7.
    EXPECT_EQ(prompt.lap, 5) << "the lead lap of the last passing, less one";
    EXPECT_EQ(prompt.lowest, 0);
    EXPECT_EQ(prompt.highest, 7);
    EXPECT_EQ(prompt.flagText, "Make Lineup for Lap");
    EXPECT_EQ(prompt.info, "Create the Lineup of a specific Lap");
    ASSERT_TRUE(m_job.MakeLineup(4));
    // The whole word is compared, so a leftover flag or waiting bit would fail the test. No clock
    // step or Poll comes before it, as there is no flag to wait for.
    EXPECT_EQ(m_job.GetJob(),
              LineupJob::kJobDone | LineupJob::kJobTrackOrder | LineupJob::kJobBuilt);
    ASSERT_EQ(m_host.builds.size(), 1u);
    EXPECT_EQ(m_host.builds[0].lap, 4);
    EXPECT_EQ(LineupJob::ListCaption(4), "Lineup Results of Lap 4:");
    const CParameters parameters = LineupJob::ResultsOfLapParameters(kRun, 4);
    EXPECT_EQ(parameters.GetInt64Value("UniqueID"), kRun);
    EXPECT_EQ(parameters.GetInt64Value("LeadLap"), 4);
}

TEST_F(LineupJobTest, AnUndoRestoresTheJobsDeletionsOnceAndNeverTheOperators) {
    Open();
    // The operator deleted car 2's lap 6 before the red.
    OperatorDeletes(27, true);
    // The red comes after the operator's deletion, so the job finds 27 already deleted when it
    // collects lead lap 6. It deletes 26 and 28 and notes those two for undo.
    GiveFlag(kRed);
    ASSERT_TRUE(m_job.MakeLineup(5));
    m_clock.Advance(LineupJob::kGoBackDelayUs);
    m_job.Poll();
    m_echo.Answer();
    EXPECT_EQ(DeletedIds(), (std::vector<uint32_t>{26, 27, 28}));
    EXPECT_EQ(Sorted(m_job.GetUndoIds()), (std::vector<uint32_t>{26, 28}))
        << "27 was the operator's";

    // The operator restores 26 by hand and deletes it again: it is the operator's now.
    OperatorDeletes(26, false);
    OperatorDeletes(26, true);
    // The job drops 26 as soon as it sees the row restored. The second deletion does not bring it
    // back to the list, although the row looks as the job had left it.
    EXPECT_EQ(m_job.GetUndoIds(), std::vector<uint32_t>{28});

    // Counted after the operator's commits, so the next one is the undo's.
    const size_t before = Commits();
    m_job.Undo();
    EXPECT_EQ(Commits(), before + 1);
    m_echo.Answer();
    // The undo restores 28, the one id still on its list. 26 and 27 stay deleted because their
    // last deletion was the operator's.
    EXPECT_EQ(DeletedIds(), (std::vector<uint32_t>{26, 27}));
    EXPECT_EQ(m_host.prompts.back().mode, 1) << "back to the lap mode";

    // The operator deletes 28 again; a second undo sends nothing.
    OperatorDeletes(28, true);
    // The first undo emptied the list. If 28 were still on it, this call would restore what the
    // operator has just deleted.
    m_job.Undo();
    EXPECT_EQ(Commits(), before + 2) << "only the operator's own commit";
    EXPECT_EQ(DeletedIds(), (std::vector<uint32_t>{26, 27, 28}));
}

TEST_F(LineupJobTest, EachJobStartsANewUndoListAndAReloadDropsTheIdsHeld) {
    Open();
    GiveFlag(kRed);
    ASSERT_TRUE(m_job.MakeLineup(5));
    m_clock.Advance(LineupJob::kGoBackDelayUs);
    m_job.Poll();
    m_echo.Answer();
    ASSERT_EQ(m_job.GetUndoIds().size(), 3u);
    // A line-up of a chosen lap is a new job: the red's deletions are not its to undo.
    m_job.ShowLapMode();
    ASSERT_TRUE(m_job.MakeLineup(3));
    // The passings 26 to 28 are still deleted at the server, but the list was cleared when the new
    // job began, so an undo has nothing to send.
    EXPECT_FALSE(m_job.CanUndo());
    const size_t before = Commits();
    m_job.Undo();
    EXPECT_EQ(Commits(), before);

    // A reload of the rows: the flag's id may name another passing now.
    GiveFlag(kRed);
    ASSERT_NE(m_job.GetFlagId(), 0u);
    // RM_LapRows replaces the whole list. The rows delivered are the same ones, yet the job must
    // let go of its ids, since it cannot know that they still name the same passings.
    m_echo.DeliverRows(RM_LapRows, m_echo.Rows(kRun));
    EXPECT_EQ(m_job.GetFlagId(), 0u);
    ASSERT_TRUE(m_job.MakeLineup(5));
    EXPECT_NE(m_job.GetJob() & LineupJob::kJobDone, 0u) << "no flag: built at once";
    // The red flag is still among the rows, but the job holds no flag id. It therefore treats the
    // request as one for a chosen lap and deletes nothing.
    EXPECT_EQ(Commits(), before);
}

TEST_F(LineupJobTest, RowsTheServerRemovesLeaveTheIdsHeld) {
    Open();
    GiveFlag(kRed);
    ASSERT_TRUE(m_job.MakeLineup(5));
    m_clock.Advance(LineupJob::kGoBackDelayUs);
    m_job.Poll();
    m_echo.Answer();
    ASSERT_EQ(Sorted(m_job.GetUndoIds()), (std::vector<uint32_t>{26, 27, 28}));
    const uint32_t flag = m_job.GetFlagId();
    // The server's full list without the flag and without car 2's lap 6.
    std::vector<RMLapRow> rows;
    for (const RMLapRow& row : m_echo.Rows(kRun)) {
        if (row.rowId != flag && row.rowId != 27) {
            rows.push_back(row);
        }
    }
    // Unlike RM_LapRows, this message updates the list held: rows missing from it are removed and
    // the others keep their identity. The job therefore gives up the flag and 27 but can still
    // undo 26 and 28.
    m_echo.DeliverRows(RM_LapRowsUpdate, rows);
    EXPECT_EQ(m_job.GetFlagId(), 0u);
    EXPECT_EQ(Sorted(m_job.GetUndoIds()), (std::vector<uint32_t>{26, 28}));
    // The undo restores what is left, in one commit.
    const size_t before = Commits();
    m_job.Undo();
    EXPECT_EQ(Commits(), before + 1);
}

}  // namespace
