/*
 * Checks the timing page's decisions as plain functions over values, without building a page:
 * which run is opened, where the parts are placed, where a key goes, how the current-run button
 * changes and which tasks and keys exist. Several tests walk a table of cases and put the inputs
 * into the failure message. The tests share nothing but a few ids and IsRun, so they can run in
 * any order.
 */
#include "console/timing/TimingPageModel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Model = TimingPageModel;

constexpr uint32_t kRunA = 0x40000001;
constexpr uint32_t kRunB = 0x40000002;
constexpr uint32_t kEventLine = 0xFFFFFFF0;  // events and groups have negative ids
constexpr uint32_t kGroupLine = 0xFFFFFFE0;

// Passed to RunLineFrom as its test for a run. The model gets only ids and asks the caller which
// of them are runs.
bool IsRun(uint32_t id) {
    return id == kRunA || id == kRunB;
}

TEST(TimingPageModelTest, TheRunComboTakesTheChosenRunOrTheFirstRunBelowALineThatIsNone) {
    const std::vector<uint32_t> lines = {kEventLine, kGroupLine, kRunA,
                                         kGroupLine, kRunB,      kGroupLine};
    struct Case {
        int chosen;
        int taken;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{4, 4}, Case{5, -1},
                          Case{-1, -1}, Case{6, -1}}) {
        EXPECT_EQ(Model::RunLineFrom(c.chosen, lines, IsRun), c.taken) << "chosen " << c.chosen;
    }
    EXPECT_EQ(Model::RunLineFrom(0, {}, IsRun), -1);
}

TEST(TimingPageModelTest, TheServersCurrentRunIsFollowedUnlessFinishedOrTheOpenRunIsRunning) {
    constexpr uint32_t kRunning = Model::kFlagRunning;
    constexpr uint32_t kStopped = Model::kFlagStopped;
    struct Case {
        uint32_t currentFlags;
        bool runOpen;
        uint32_t openFlags;
        bool opens;
    };
    // The stopped bit of the current run decides first and refuses it, even together with the
    // running bit. After that only an open run with the running bit blocks the change; its own
    // stopped bit makes no difference.
    for (const Case& c : {
             Case{0, false, 0, true},
             Case{kRunning, false, 0, true},
             Case{kRunning, true, 0, true},
             Case{kRunning, true, kStopped, true},
             Case{kRunning, true, kRunning, false},
             Case{0, true, kRunning | kStopped, false},
             // A finished run never replaces what is shown, not even nothing.
             Case{kStopped, false, 0, false},
             Case{kStopped | kRunning, true, 0, false},
         }) {
        EXPECT_EQ(Model::OpensCurrentRun(c.currentFlags, c.runOpen, c.openFlags), c.opens)
            << c.currentFlags << " " << c.runOpen << " " << c.openFlags;
    }
    // A changed run is opened only when it is running and nothing is open, so an open run is not
    // replaced this way.
    EXPECT_TRUE(Model::OpensChangedRun(kRunning, false));
    EXPECT_FALSE(Model::OpensChangedRun(kRunning, true));
    EXPECT_FALSE(Model::OpensChangedRun(kStopped, false));
}

TEST(TimingPageModelTest, OnlyAnOvalSettingOfExactlyOneIsOn) {
    EXPECT_FALSE(Model::IsOvalOn(0));
    EXPECT_TRUE(Model::IsOvalOn(1));
    // 2 and -1 would be true if the setting were simply converted to bool.
    EXPECT_FALSE(Model::IsOvalOn(2));
    EXPECT_FALSE(Model::IsOvalOn(-1));
}

TEST(TimingPageModelTest, TheTimelineListLeavesFiveHundredPixelsAndIsNeverBelowOneTimeline) {
    struct Case {
        size_t timelines;
        int pageHeight;
        int height;
    };
    // A timeline takes 72 pixels and the page height less 500 is the limit. At 800 the limit is
    // 300: four timelines need 288 and fit, five need 360 and are cut to 300. At 520 only 20 would
    // be left and at 300 less than nothing, and both are raised to 72, as is an empty list.
    for (const Case& c :
         {Case{1, 800, 72}, Case{10, 800, 300}, Case{4, 800, 288}, Case{5, 800, 300},
          Case{0, 800, 72}, Case{3, 520, 72}, Case{3, 300, 72}}) {
        EXPECT_EQ(Model::TimelineListHeight(c.timelines, c.pageHeight), c.height)
            << c.timelines << " timelines at " << c.pageHeight;
    }
}

TEST(TimingPageModelTest, TheLayoutPutsTasksBelowTheComboAndTheListAtTheBottom) {
    Model::LayoutIn in;
    in.pageWidth = 1200;
    in.pageHeight = 800;
    in.combo = {6, 24, 200, 24};
    in.tasksWidth = 200;
    in.hasTimelineList = true;
    in.timelines = 10;
    in.timelineList = {6, 0, 200, 50};
    Model::LayoutOut out = Model::Layout(in);
    // The list ends 5 above the page bottom: 800 - 5 - 300 = 495. The tasks start 5 below the
    // combo, 24 + 24 + 5 = 53, and are 436 high, so they end at 489, 6 above the list. The
    // container starts at 211, 5 to the right of the column, and ends 5 before the page's right
    // and bottom edges.
    EXPECT_EQ(out.timelineList, (Model::Rect{6, 495, 200, 300}));
    EXPECT_EQ(out.tasks, (Model::Rect{6, 53, 200, 800 - 305 - 53 - 6}));
    EXPECT_EQ(out.container, (Model::Rect{211, 4, 1200 - 206 - 10, 800 - 4 - 5}));

    // The enabled button pushes the tasks down; without the list they reach the bottom.
    in.buttonEnabled = true;
    in.buttonBottom = 80;
    in.hasTimelineList = false;
    out = Model::Layout(in);
    EXPECT_EQ(out.timelineList, Model::Rect{});
    // The tasks now start 3 below the button and are 711 high, ending at 794, 6 above the page
    // bottom.
    EXPECT_EQ(out.tasks, (Model::Rect{6, 83, 200, 800 - 83 - 6}));
}

TEST(TimingPageModelTest, F12ResetsTheCounterWithOrWithoutARunAndOtherKeysNeedARun) {
    using Route = Model::KeyRoute;
    struct Case {
        uint32_t key;
        bool counter;
        bool runOpen;
        Route route;
    };
    // F12 is special only while there is a counter; without one it follows the rule for other
    // keys. The key is compared with its Ctrl bit, so Ctrl+F12 goes to the timing window and
    // resets nothing.
    for (const Case& c : {Case{Model::kF12, true, false, Route::kResetCounter},
                          Case{Model::kF12, true, true, Route::kResetCounter},
                          Case{Model::kF12, false, true, Route::kTimingWindow},
                          Case{Model::kF12, false, false, Route::kDrop},
                          Case{Model::kF5, true, true, Route::kTimingWindow},
                          Case{Model::kF5, true, false, Route::kDrop},
                          Case{Model::kCtrl | Model::kF12, true, true, Route::kTimingWindow}}) {
        EXPECT_EQ(Model::RouteKey(c.key, c.counter, c.runOpen), c.route) << c.key;
    }
}

TEST(TimingPageModelTest, TheCurrentRunButtonHidesForARunningRunAndOtherwiseKeepsItsState) {
    using Change = Model::ButtonChange;
    // When the first argument is true the second has no effect. When both are false the button is
    // left as it is, which differs from hiding it.
    EXPECT_EQ(Model::CurrentRunButton(true, true), Change::kHide);
    EXPECT_EQ(Model::CurrentRunButton(true, false), Change::kHide);
    EXPECT_EQ(Model::CurrentRunButton(false, true), Change::kShow);
    EXPECT_EQ(Model::CurrentRunButton(false, false), Change::kKeep);
}

TEST(TimingPageModelTest, EighteenTasksInThreeGroupsWithTheLineupOnlyForOval) {
    const std::vector<Model::TaskGroup>& groups = Model::TaskGroups();
    ASSERT_EQ(groups.size(), 3u);
    // The fixed groups hold 5 + 8 + 4 = 17 tasks; the line-up task is the eighteenth and is not in
    // them, as the check for kCreateLineup below confirms.
    EXPECT_EQ(groups[0].tasks.size() + 1, 6u) << "the line-up task joins the first group";
    EXPECT_EQ(groups[1].tasks.size(), 8u);
    EXPECT_EQ(groups[2].tasks.size(), 4u);
    std::set<uint32_t> commands;
    std::vector<uint32_t> enabled;
    for (const Model::TaskGroup& group : groups) {
        for (const Model::Task& task : group.tasks) {
            // insert reports false for a command that is already in the set, so a command used by
            // two tasks fails here.
            EXPECT_TRUE(commands.insert(task.command).second) << task.command;
            if (task.enabledAtStart) {
                enabled.push_back(task.command);
            }
        }
    }
    EXPECT_EQ(commands.count(Model::kCreateLineup), 0u);
    EXPECT_EQ(enabled, (std::vector<uint32_t>{Model::kPassingPhotos, Model::kFinishPhotos,
                                              Model::kSwitchView}));
}

TEST(TimingPageModelTest, FifteenKeysAreSubscribedWithTheCtrlBitForTheCtrlVariants) {
    // The Ctrl variants are the key code plus 0x10000: 116 is 0x74, so 0x10074 is the same key
    // with Ctrl. The last two are listed with Ctrl only. Comparing vectors makes the order part of
    // the check.
    EXPECT_EQ(Model::HotKeys(),
              (std::vector<uint32_t>{113, 116, 0x10074, 117, 0x10075, 118, 0x10076, 119, 0x10077,
                                     120, 121, 122, 123, 0x10026, 0x10028}));
}

}  // namespace
