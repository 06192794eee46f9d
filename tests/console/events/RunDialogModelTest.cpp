// The run dialog's rules against the scripted result manager: the four modes (what each shows,
// what Apply queues and what it commits), new runs copying the default run, the default run
// taking the type just saved, refusals and Cancel leaving nothing queued, the general page's
// names, type and dates, the red-flag log line and the ignored timelines with their log lines.
#include "console/events/RunDialogModel.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/events/RunStore.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNoId = RunDialogModel::kNoId;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;
constexpr uint32_t kDefaultRun = RunStore::kDefaultRun;
constexpr uint32_t kGroup = RunStore::kGroup;
constexpr uint32_t kTrack = RunStore::kTrack;
constexpr uint32_t kFinishLine = RunStore::kFinishLine;
constexpr uint32_t kSplit = RunStore::kSplit;
constexpr uint32_t kPitIn = RunStore::kPitIn;
// 2024-05-04 10:30:00 local (the tests run in universal time).
constexpr int64_t kNowSeconds = 1714818600;
using Outcome = RunDialogModel::Outcome;
using Mode = RunDialogModel::Mode;

class RunDialogModelTest : public testing::Test {
protected:
    CRMComm& Comm() { return m_echo.Comm(); }
    bool Pending() { return Comm().GetStore().HasPendingModifications(); }

    // Applies with the pages as they load, the general page's name and type changed.
    Outcome ApplyAsLoaded(RunDialogModel& model, const std::string& name, int type) {
        int64_t nowUtc = 0;
        RunDialogModel::GeneralValues general =
            model.LoadGeneral(RunDialogModel::Now(&nowUtc), nowUtc);
        general.name = name;
        general.type = type;
        const RunDialogModel::TimingValues timing = model.LoadTiming();
        const AutoFinishRules::Values finish = model.LoadFinish();
        const QualificationCodec::Values qualification = model.LoadQualification().values;
        const std::vector<RunDialogModel::TimelineRow> timelines = model.LoadTimelines();
        return model.Apply(finish, qualification, [&](CModifyRun& run) {
            RunDialogModel::SaveGeneral(general, run);
            model.SaveTiming(timing, run);
            AutoFinishRules::Save(finish, run);
            model.SaveQualification(qualification, run);
            model.SaveTimelines(timelines, run);
        });
    }

    // The records the server received, once it has read what was sent.
    std::vector<std::string> Committed() {
        m_echo.Answer();
        std::vector<std::string> lines;
        for (const ResultManagerEcho::Commit& commit : m_echo.Commits()) {
            char line[40];
            std::snprintf(line, sizeof line, "%04X %08X", commit.messageId, commit.recordId);
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> LogOf(const std::string& category) {
        std::vector<std::string> texts;
        for (const ResultManagerEcho::LogLine& line : m_echo.LogLines()) {
            if (line.category == category) {
                EXPECT_EQ(line.level, 100);
                texts.push_back(line.text);
            }
        }
        return texts;
    }

    EnglishLanguage m_english;
    CManualClock m_clock{kNowSeconds * 1'000'000};
    RunStore m_echo;
};

struct ModeCase {
    const char* name;
    uint32_t runId;
    uint32_t groupId;
    bool pending;
    Mode mode;
    size_t pages;
    bool applyAndCreateAnother;
    const char* header;
    // The records committed, "<message> <record id>".
    std::vector<std::string> committed;
    // The default run's type after the commit.
    int defaultType;
};

class RunDialogModes : public RunDialogModelTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RunDialogModes, ShowQueueAndCommitWhatTheModeSays) {
    const ModeCase& c = GetParam();
    CModifyRun prepared;
    prepared.SetRunName("Prepared");
    RunDialogModel model(Comm(), c.runId, c.groupId, kTrack, c.pending ? &prepared : nullptr);
    EXPECT_EQ(model.GetMode(), c.mode);
    EXPECT_EQ(model.GetPages().size(), c.pages);
    EXPECT_EQ(model.ShowsApplyAndCreateAnother(), c.applyAndCreateAnother);
    EXPECT_EQ(model.GetHeaderText(), c.header);
    EXPECT_FALSE(Pending()) << "opening queues nothing";

    ASSERT_EQ(ApplyAsLoaded(model, "Race 1", 2), Outcome::kApplied);
    EXPECT_EQ(Committed(), c.committed);
    m_echo.Answer();
    EXPECT_EQ(Comm().GetDefaultRun()->GetType(), c.defaultType);
    if (c.pending) {
        EXPECT_EQ(prepared.GetRunName(), "Race 1");
        EXPECT_EQ(prepared.GetType(), 2);
        // The default run's type waits in the queue for the wizard's commit.
        EXPECT_TRUE(Pending());
    } else {
        EXPECT_FALSE(Pending());
    }
}

INSTANTIATE_TEST_SUITE_P(RunDialogModel, RunDialogModes,
                         testing::Values(ModeCase{"NewRun",
                                                  kNoId,
                                                  kGroup,
                                                  false,
                                                  Mode::kNewRun,
                                                  5,
                                                  true,
                                                  "Create a new run in Heats",
                                                  {"0041 FFFFFFFF"},
                                                  1},
                                         ModeCase{"EditRun",
                                                  kRun,
                                                  kEvent,
                                                  false,
                                                  Mode::kEditRun,
                                                  5,
                                                  false,
                                                  "Enter the run settings",
                                                  {"0042 40000001", "0042 40000000"},
                                                  2},
                                         ModeCase{"EditDefaults",
                                                  kDefaultRun,
                                                  kNoId,
                                                  false,
                                                  Mode::kEditDefaults,
                                                  4,
                                                  false,
                                                  "Enter the run settings",
                                                  {"0042 40000000"},
                                                  2},
                                         ModeCase{"EditPendingRun",
                                                  kNoId,
                                                  kGroup,
                                                  true,
                                                  Mode::kEditPendingRun,
                                                  5,
                                                  false,
                                                  "Enter the run settings",
                                                  {},
                                                  1}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RunDialogModelTest, ANewRunCopiesTheDefaultRunIntoItsGroup) {
    RunDialogModel model(Comm(), kNoId, kGroup, kTrack, nullptr);
    ASSERT_EQ(ApplyAsLoaded(model, "Heat 1", 0), Outcome::kApplied);
    m_echo.Answer();
    const CRun* made = nullptr;
    for (CRun* run = Comm().GetFirstRun(); run != nullptr; run = Comm().GetNextRun()) {
        if (run->GetRunName() == "Heat 1") {
            made = run;
        }
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetEventId(), kGroup);
    EXPECT_EQ(made->GetType(), 0);
    EXPECT_EQ(made->GetFlags() & (0x20 | 0x40 | 0x8000), 0x40u | 0x8000u);
    EXPECT_EQ(made->GetMinimumLapTime(), 30'000'000);
    EXPECT_EQ(made->GetIgnoredTimelines(), std::vector<uint32_t>{kPitIn});
    EXPECT_EQ(Comm().GetDefaultRun()->GetRunName(), CBaseRun::kTemplateName);
}

TEST_F(RunDialogModelTest, ApplyAndCreateAnotherMakesASecondRun) {
    const size_t before = Comm().GetRunCount();
    RunDialogModel model(Comm(), kNoId, kGroup, kTrack, nullptr);
    ASSERT_EQ(ApplyAsLoaded(model, "Heat 1", 0), Outcome::kApplied);
    ASSERT_EQ(ApplyAsLoaded(model, "Heat 2", 0), Outcome::kApplied);
    EXPECT_EQ(Committed(), (std::vector<std::string>{"0041 FFFFFFFF", "0041 FFFFFFFF"}));
    EXPECT_EQ(Comm().GetRunCount(), before + 2);
}

TEST_F(RunDialogModelTest, ARefusedApplyQueuesNothingAndCancelLeavesNothing) {
    RunDialogModel model(Comm(), kRun, kEvent, kTrack, nullptr);
    bool saved = false;
    const auto save = [&saved](CModifyRun&) { saved = true; };
    EXPECT_EQ(model.Apply({AutoFinishRules::kTime, 0, "0"}, {}, save), Outcome::kRefusedAtTime);
    EXPECT_EQ(model.Apply({AutoFinishRules::kSingleCompetitorQualifying, 0, "0"}, {}, save),
              Outcome::kRefusedAtLaps);
    EXPECT_EQ(model.Apply({}, {QualificationCodec::kTopAveragePercentage, "1000", "3", 0}, save),
              Outcome::kRefusedAtPercentage);
    EXPECT_EQ(model.Apply({}, {QualificationCodec::kTopAveragePercentage, "107", "-1", 0}, save),
              Outcome::kRefusedAtTop);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(Pending());
    model.Cancel();
    EXPECT_FALSE(Pending());
    EXPECT_TRUE(Comm().CommitChanges(0, 0));
    EXPECT_TRUE(Committed().empty()) << "nothing leaves with a later commit";
}

TEST_F(RunDialogModelTest, AMissingRunOrDefaultRunClosesTheDialogWithoutSaving) {
    RunDialogModel gone(Comm(), 0x40000077, kEvent, kTrack, nullptr);
    EXPECT_EQ(ApplyAsLoaded(gone, "x", 0), Outcome::kNoRun);
    EXPECT_FALSE(Pending());
}

TEST_F(RunDialogModelTest, TheGeneralPageShowsNamesTypeAndDates) {
    CModifyRun stored;
    static_cast<CBaseRun&>(stored) = *Comm().FindRun(kRun);
    stored.SetShortName("R1");
    stored.SetType(7);
    stored.SetDateTime(1700000000);  // 2023-11-14 22:13:20
    m_echo.Deliver(DM_ModifyRun, [&stored](CVxBuffer& b) { WriteVxObject(b, stored); });
    int64_t nowUtc = 0;
    const RunDialogModel::LocalDateTime now = RunDialogModel::Now(&nowUtc);
    EXPECT_EQ(now, (RunDialogModel::LocalDateTime{2024, 5, 4, 10, 30}));
    EXPECT_EQ(nowUtc, kNowSeconds);

    // A stored run: its names, its date; a type beyond the list shows as practice.
    const RunDialogModel::GeneralValues edited =
        RunDialogModel(Comm(), kRun, kEvent, kTrack, nullptr).LoadGeneral(now, nowUtc);
    EXPECT_EQ(edited.name, "Run " + std::to_string(kRun));
    EXPECT_EQ(edited.shortName, "R1");
    EXPECT_EQ(edited.type, 0);
    EXPECT_EQ(edited.dateTime, (RunDialogModel::LocalDateTime{2023, 11, 14, 22, 13}));
    EXPECT_TRUE(edited.namesEnabled);

    // The default run: no name to change, its short name, now, and nothing to change there.
    const RunDialogModel::GeneralValues defaults =
        RunDialogModel(Comm(), kDefaultRun, kNoId, kNoId, nullptr).LoadGeneral(now, nowUtc);
    EXPECT_FALSE(defaults.namesEnabled);
    EXPECT_EQ(defaults.name, "");
    EXPECT_FALSE(defaults.dateTimeEnabled);
    EXPECT_EQ(defaults.dateTime, now);
    EXPECT_EQ(defaults.type, 1);

    // A new run: "New run", today, or the event's start when that is later.
    RunDialogModel fresh(Comm(), kNoId, kGroup, kTrack, nullptr);
    RunDialogModel::GeneralValues created = fresh.LoadGeneral(now, nowUtc);
    EXPECT_EQ(created.name, "New run");
    EXPECT_EQ(created.shortName, "");
    EXPECT_EQ(created.dateTime, now);
    CModifyEvent event;
    static_cast<CBaseEvent&>(event) = *Comm().FindEvent(kEvent);
    event.SetStartDate(static_cast<uint32_t>(kNowSeconds + 3 * 86400));
    m_echo.Deliver(DM_ModifyEvent, [&event](CVxBuffer& b) { WriteVxObject(b, event); });
    created = fresh.LoadGeneral(now, nowUtc);
    EXPECT_EQ(created.dateTime, (RunDialogModel::LocalDateTime{2024, 5, 7, 10, 30}));
}

TEST_F(RunDialogModelTest, TheGeneralPageWritesNamesOnlyWhenTheyAreEnabled) {
    CModifyRun run;
    run.SetRunName("Kept");
    run.SetShortName("K");
    RunDialogModel::GeneralValues values;
    values.name = "Typed";
    values.shortName = "T";
    values.namesEnabled = false;
    values.type = 2;
    values.dateTime = {2024, 6, 1, 14, 5};
    RunDialogModel::SaveGeneral(values, run);
    EXPECT_EQ(run.GetRunName(), "Kept");
    EXPECT_EQ(run.GetShortName(), "K");
    EXPECT_EQ(run.GetType(), 2);
    EXPECT_EQ(run.GetDateTime(), 1717250700u);  // seconds 0
    values.namesEnabled = true;
    RunDialogModel::SaveGeneral(values, run);
    EXPECT_EQ(run.GetRunName(), "Typed");
    EXPECT_EQ(run.GetShortName(), "T");
}

TEST_F(RunDialogModelTest, TheTimingPageLogsTheRedFlagDeletionOnEverySave) {
    RunDialogModel model(Comm(), kRun, kEvent, kTrack, nullptr);
    RunDialogModel::TimingValues timing = model.LoadTiming();
    CModifyRun run;
    model.SaveTiming(timing, run);
    timing.state.deletePassingsDuringRed = true;
    timing.minimumLapTimeUs = 0;
    model.SaveTiming(timing, run);
    EXPECT_EQ(LogOf("deletepassingsduringred"),
              (std::vector<std::string>{"Delete passings during red is disabled",
                                        "Delete passings during red is enabled"}));
    EXPECT_EQ(run.GetFlags() & 0x8010, 0x8010u);
    EXPECT_EQ(run.GetMinimumLapTime(), CBaseRun::kNoTime);
}

TEST_F(RunDialogModelTest, TheTimelinesPageListsTheTrackAndLogsEachIgnoredTimeline) {
    RunDialogModel model(Comm(), kNoId, kGroup, kTrack, nullptr);
    std::vector<RunDialogModel::TimelineRow> rows = model.LoadTimelines();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, kFinishLine);
    EXPECT_EQ(rows[1].id, kSplit);
    EXPECT_EQ(rows[2].id, kPitIn);
    // The new run starts from the default run, which ignores the pit entry.
    EXPECT_TRUE(rows[0].used);
    EXPECT_TRUE(rows[1].used);
    EXPECT_FALSE(rows[2].used);

    rows[1].used = false;
    CModifyRun run;
    run.SetRunName("Heat 1");
    run.SetId(kNoId);
    model.SaveTimelines(rows, run);
    EXPECT_EQ(run.GetIgnoredTimelines(), (std::vector<uint32_t>{kSplit, kPitIn}));
    EXPECT_EQ(
        LogOf("ignoretimeline"),
        (std::vector<std::string>{
            "Timeline 'Split 1' with ID 2562 is ignored in run 'Heat 1' with ID [0xFFFFFFFF]",
            "Timeline 'Pit in' with ID 1283 is ignored in run 'Heat 1' with ID [0xFFFFFFFF]"}));

    for (RunDialogModel::TimelineRow& row : rows) {
        row.used = true;
    }
    model.SaveTimelines(rows, run);
    EXPECT_TRUE(run.GetIgnoredTimelines().empty());
    EXPECT_EQ(LogOf("ignoretimeline").size(), 2u) << "no line when every timeline is used";
}

TEST_F(RunDialogModelTest, WithoutATrackTheTimelinesAreEmptyAndSavingClearsThem) {
    RunDialogModel model(Comm(), kRun, kEvent, 0x77, nullptr);
    EXPECT_TRUE(model.LoadTimelines().empty());
    CModifyRun run;
    run.SetIgnoredTimelines({kSplit});
    model.SaveTimelines(model.LoadTimelines(), run);
    EXPECT_TRUE(run.GetIgnoredTimelines().empty());
}

TEST_F(RunDialogModelTest, SingleCompetitorQualifyingDisablesTheCriteria) {
    CModifyRun stored;
    static_cast<CBaseRun&>(stored) = *Comm().FindRun(kRun);
    stored.SetFlags(stored.GetFlags() | 0x80);
    stored.SetQualificationType(3);
    stored.SetQualificationValue(3107.5);
    m_echo.Deliver(DM_ModifyRun, [&stored](CVxBuffer& b) { WriteVxObject(b, stored); });
    const RunDialogModel::QualificationValues values =
        RunDialogModel(Comm(), kRun, kEvent, kTrack, nullptr, ',').LoadQualification();
    EXPECT_FALSE(values.listEnabled);
    EXPECT_EQ(values.values.valueText, "107,5");
    EXPECT_EQ(values.values.topText, "3");
}

}  // namespace
