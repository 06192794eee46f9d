/*
 * Checks the rules a timing window follows for its run: when to open it anew, in which order its
 * parts get and lose it, which commands are enabled, what clearing resets, and what printing and
 * photos are given. The model is called through static functions that take flags, types and ids,
 * so no window is built. Only the clearing and printing tests pass in objects, which the model
 * changes in place and the test then reads back.
 */
#include "console/timing/TimingManagerModel.h"

#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Model = TimingManagerModel;
using Part = TimingManagerModel::Part;

// Each constant is a single bit, so states are combined with |. They are written as numbers here,
// so a bit that moves in the code under test makes these tests fail instead of moving with it.
constexpr uint32_t kRunning = 0x2;
constexpr uint32_t kStopped = 0x4;
constexpr uint32_t kFirstPassing = 0x8;
constexpr uint32_t kOnFlag = 0x20;
constexpr uint32_t kStaggered = 0x40;
constexpr uint32_t kSingleCar = 0x80;

TEST(TimingManagerModelTest, ARunIsOpenedAnewOnlyForItsTypeAndTheTwoReopenBits) {
    struct Case {
        const char* what;
        uint8_t type;
        uint32_t flags;
        bool reopen;
    };
    // The model compares the run as it was opened, type 2 with flags 0x28, with the type and flags
    // it has now. Gaining 0x2 or 0x4 or losing 0x8 leaves it open. Losing 0x20 or gaining 0x80
    // reopens it, as does another type.
    const Model::OpenedRun opened{2, kOnFlag | kFirstPassing};
    const Case cases[] = {
        {"unchanged", 2, kOnFlag | kFirstPassing, false},
        {"started", 2, kOnFlag | kFirstPassing | kRunning, false},
        {"stopped", 2, kOnFlag | kFirstPassing | kStopped, false},
        {"type changed", 1, kOnFlag | kFirstPassing, true},
        {"no longer on the flag", 2, kFirstPassing, true},
        {"single-car qualifying", 2, kOnFlag | kFirstPassing | kSingleCar, true},
        {"first passing is a lap no more", 2, kOnFlag, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Model::NeedsReopen(opened, c.type, c.flags), c.reopen) << c.what;
    }
    // Between starting on the first passing and a staggered start: neither is 0x20 or 0x80.
    EXPECT_FALSE(Model::NeedsReopen({1, 0}, 1, kStaggered));
    EXPECT_FALSE(Model::NeedsReopen({1, kStaggered}, 1, 0));
}

TEST(TimingManagerModelTest, ARunReachesTheComponentsBeforeTheViewsAndLeavesThemAfter) {
    // The components come first on opening, so they already have the run when a view receives it.
    // Closing turns this round, and the views let go before the components do. The track chart,
    // when there is one, comes last both ways.
    EXPECT_EQ(Model::OpenOrder(false), (std::vector<Part>{Part::kComponents, Part::kResultView,
                                                          Part::kPassingView, Part::kLapchart}));
    EXPECT_EQ(Model::OpenOrder(true).back(), Part::kTrackChart);
    // The arguments are, in order, whether a run is open, whether there is a window and whether
    // the track chart is included. If either of the first two is false, the list is empty.
    EXPECT_EQ(Model::CloseOrder(true, true, true),
              (std::vector<Part>{Part::kResultView, Part::kPassingView, Part::kLapchart,
                                 Part::kComponents, Part::kTrackChart}));
    EXPECT_EQ(Model::CloseOrder(true, true, false).back(), Part::kComponents);
    EXPECT_TRUE(Model::CloseOrder(false, true, true).empty()) << "no run open";
    EXPECT_TRUE(Model::CloseOrder(true, false, true).empty()) << "no window";
}

TEST(TimingManagerModelTest, RunCommandsFollowTheRunsStateAndType) {
    struct Case {
        const char* what;
        bool open;
        uint32_t flags;
        uint8_t type;
        // Names only the commands a case cares about; others the model returns are not checked.
        std::map<uint32_t, bool> expected;
    };
    // The restarted case has both bits set, 0x6. It counts as running for 34116 and 34104, but
    // 34118 stays off, as it does for the stopped race, although it is on for a run that is
    // running without the stopped bit.
    const Case cases[] = {
        {"no run",
         false,
         kStopped,
         2,
         {{34116, false},
          {34104, false},
          {34118, false},
          {34107, false},
          {34109, false},
          {34110, false},
          {34225, false}}},
        {"running race",
         true,
         kRunning,
         2,
         {{34116, true},
          {34104, false},
          {34118, true},
          {34107, true},
          {34109, true},
          {34110, true},
          {34225, true}}},
        {"stopped race",
         true,
         kStopped,
         2,
         {{34116, false}, {34104, true}, {34118, false}, {34107, true}, {34109, false}}},
        {"restarted after a stop",
         true,
         kRunning | kStopped,
         2,
         {{34116, true}, {34104, false}, {34118, false}, {34109, true}}},
        {"practice not started",
         true,
         0,
         0,
         {{34116, false},
          {34104, false},
          {34118, true},
          {34107, false},
          {34109, false},
          {34113, true}}},
    };
    for (const Case& c : cases) {
        std::map<uint32_t, bool> states;
        for (const auto& [command, enabled] : Model::TaskStates(c.open, c.flags, c.type)) {
            states[command] = enabled;
        }
        for (const auto& [command, enabled] : c.expected) {
            // The count has to be checked first: operator[] below would add a missing command as
            // false, and an expected false would then pass for a command the model never returned.
            ASSERT_EQ(states.count(command), 1u) << c.what << " " << command;
            EXPECT_EQ(states[command], enabled) << c.what << " " << command;
        }
    }
    // These are label keys to be looked up in a language, not the text shown. A visible chart gets
    // the key for hiding it.
    EXPECT_STREQ(Model::TrackChartCaption(true), "lgLabel_Hide_Track_Chart");
    EXPECT_STREQ(Model::TrackChartCaption(false), "lgLabel_Show_Track_Chart");
}

TEST(TimingManagerModelTest, ClearingTakesTheRunBackAndKeepsALapCountUnlessFinishedByTime) {
    struct Case {
        uint8_t finishMethod;
        uint16_t lapsAfter;
    };
    // The run starts each case with flags 0x2C and must end with 0x28: only the stopped bit goes.
    // The distance of 25 laps is replaced by kNoDistance for the time method alone; the combined
    // method still needs its laps.
    const Case cases[] = {
        {CBaseRun::kFinishTime, CBaseRun::kNoDistance},
        {CBaseRun::kFinishLaps, 25},
        {CBaseRun::kFinishTimeOrLaps, 25},
        {CBaseRun::kFinishNone, 25},
    };
    for (const Case& c : cases) {
        CBaseRun run;
        run.SetFlags(kStopped | kOnFlag | kFirstPassing);
        run.SetFinishMethod(c.finishMethod);
        run.SetRaceDistance(25);
        Model::ClearRun(run);
        EXPECT_EQ(run.GetFlags(), kOnFlag | kFirstPassing) << int(c.finishMethod);
        EXPECT_EQ(run.GetRaceDistance(), c.lapsAfter) << int(c.finishMethod);
    }
    // Clearing needs the stopped bit without the running bit, so a run restarted after a stop
    // (0x6) is refused, and so is one that never started.
    EXPECT_TRUE(Model::CanClearResults(kStopped));
    EXPECT_FALSE(Model::CanClearResults(kStopped | kRunning));
    EXPECT_FALSE(Model::CanClearResults(kRunning));
    EXPECT_FALSE(Model::CanClearResults(0));

    // Each field gets a value other than zero first, so a zero afterwards proves that clearing
    // wrote it. The position correction is set for the opposite reason, to show that it survives.
    CBaseCompetitor competitor;
    competitor.SetPoints(12.5);
    competitor.SetHasCorrections(1);
    competitor.SetCorrectionTotalTime(5'000'000);
    competitor.SetCorrectionBestLapTime(-1000);
    competitor.SetCorrectionLaps(-2);
    competitor.SetCorrectionPoints(3);
    competitor.SetCorrectionPosition(4);
    Model::ClearCompetitor(competitor);
    EXPECT_EQ(competitor.GetPoints(), 0);
    EXPECT_EQ(competitor.GetHasCorrections(), 0);
    EXPECT_EQ(competitor.GetCorrectionTotalTime(), 0);
    EXPECT_EQ(competitor.GetCorrectionBestLapTime(), 0);
    EXPECT_EQ(competitor.GetCorrectionLaps(), 0);
    EXPECT_EQ(competitor.GetCorrectionPoints(), 0);
    EXPECT_EQ(competitor.GetCorrectionPosition(), 4) << "not one of the cleared fields";
}

TEST(TimingManagerModelTest, PrintParametersNameTheRunAndTheSelectedCompetitors) {
    CParameters none;
    Model::PrintParameters(none, 0x40000003, {});
    EXPECT_EQ(none.GetInt64Value("UniqueID"), 0x40000003);
    // The preset text shows that GetString really wrote the empty value. With no competitor
    // selected the parameter must still be present, only empty.
    std::string filter = "unset";
    ASSERT_TRUE(none.GetString("FilterCompetitors", filter));
    EXPECT_EQ(filter, "");

    CParameters some;
    // The ids keep the order in which they were given; 7, 3, 12 is not sorted.
    Model::PrintParameters(some, 0x40000003, {7, 3, 12});
    ASSERT_TRUE(some.GetString("FilterCompetitors", filter));
    EXPECT_EQ(filter, "7,3,12");
    EXPECT_EQ(Model::PassingListTitle("Club race", "Heat 1", "Passings"),
              "Club race - Heat 1 - Passings");
}

TEST(TimingManagerModelTest, AnyViewTypeButZeroSwapsTheViewsAndSwitchingGivesZero) {
    EXPECT_FALSE(Model::IsSwapped(0));
    EXPECT_TRUE(Model::IsSwapped(1));
    EXPECT_TRUE(Model::IsSwapped(5));
    // Switching does not remember the former type: 5 becomes 0, and switching again gives 1, not
    // 5.
    EXPECT_EQ(Model::SwitchedViewType(5), 0);
    EXPECT_EQ(Model::SwitchedViewType(1), 0);
    EXPECT_EQ(Model::SwitchedViewType(0), 1);
}

TEST(TimingManagerModelTest, APhotoOfAFinishPassingGoesToTheFinishPhotosOnlyWithACamera) {
    // The kind is a number stored from bit 19 upwards, not a set of separate bits. Stop is 3,
    // binary 11, and so contains the bit of finish, which is 2. The field must be compared as a
    // whole; testing the finish bit alone would send a stop to the finish photos.
    constexpr uint32_t kFinishPassing = 2u << 19;
    constexpr uint32_t kStop = 3u << 19;
    constexpr uint32_t kWhite = 1u << 19;
    using Target = Model::PhotoTarget;
    EXPECT_EQ(Model::PhotoTargetOf(false, kFinishPassing), Target::kPassingInformation);
    EXPECT_EQ(Model::PhotoTargetOf(true, kFinishPassing), Target::kFinishPhotos);
    EXPECT_EQ(Model::PhotoTargetOf(true, kStop), Target::kPassingPhotos) << "the stop is 3";
    EXPECT_EQ(Model::PhotoTargetOf(true, kWhite), Target::kPassingPhotos);
    EXPECT_EQ(Model::PhotoTargetOf(true, 0), Target::kPassingPhotos);
}

}  // namespace
