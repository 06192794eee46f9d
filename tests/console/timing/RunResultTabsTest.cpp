/*
 * Checks the rules that decide which result tabs a run gets, which one is selected and what a
 * change of tab opens and closes, all without a window. Facts about a run are written by hand
 * through RunOf or drawn from a linked run by FactsOf, and TabsFor turns them into an ordered list
 * of tabs. A RunResultTabs object adds the state: Select reports the list to close and the one to
 * open, Release stores a run's kind, and KindToSelect looks it up again.
 */
#include "console/timing/RunResultTabs.h"

#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "tests/fakes/ResultViewFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Facts = RunResultTabs::RunFacts;
using Kinds = std::vector<int32_t>;

constexpr uint8_t kPractice = 0;
constexpr uint8_t kQualifying = 1;
constexpr uint8_t kRace = 2;

// Keeps the order of the tabs, so a comparison fails on a misplaced tab as well as on a missing
// one.
Kinds KindsOf(const Facts& facts) {
    Kinds kinds;
    for (const RunResultTabs::Tab& tab : RunResultTabs::TabsFor(facts)) {
        kinds.push_back(tab.kind);
    }
    return kinds;
}

Facts RunOf(uint8_t type, bool track, bool pits, size_t sections, bool drivers = false,
          bool classFilter = false) {
    Facts facts;
    facts.type = type;
    facts.hasTrack = track;
    facts.hasPitTimeline = pits;
    facts.sectionCount = sections;
    facts.driverTransponders = drivers;
    facts.classFilter = classFilter;
    return facts;
}

TEST(RunResultTabsTest, TheTabsFollowTheRunTypeTheTrackAndTheClassFilter) {
    struct Case {
        const char* what;
        Facts facts;
        Kinds kinds;
    };
    // Kinds 1, 5 and 10 are in every list here, and 2 joins them unless a single class is shown.
    // On a track, pits add 4; a race there also gets 3 and 6, and 7 if it has sections.
    // Transponders per driver put 8 and 9 right after 5. A race without a track stays at {1, 2, 5,
    // 10} whatever its pits and sections.
    const Case cases[] = {
        {"race on a track with pits and sections",
         RunOf(kRace, true, true, 2),
         {1, 2, 5, 4, 7, 3, 6, 10}},
        {"the same for one class: no results by class",
         RunOf(kRace, true, true, 2, false, true),
         {1, 5, 4, 7, 3, 6, 10}},
        {"race on a track without sections or pits",
         RunOf(kRace, true, false, 0),
         {1, 2, 5, 3, 6, 10}},
        {"race without a track", RunOf(kRace, false, true, 3), {1, 2, 5, 10}},
        {"practice: no sections, leaders or results of lap",
         RunOf(kPractice, true, true, 2),
         {1, 2, 5, 4, 10}},
        {"qualifying likewise", RunOf(kQualifying, true, false, 2), {1, 2, 5, 10}},
        {"a transponder per driver adds the driver and stint reports",
         RunOf(kRace, true, true, 1, true),
         {1, 2, 5, 8, 9, 4, 7, 3, 6, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindsOf(c.facts), c.kinds) << c.what;
    }
    const std::vector<RunResultTabs::Tab> tabs = RunResultTabs::TabsFor(RunOf(kRace, true, true, 1));
    EXPECT_STREQ(tabs.front().captionKey, "lgLabel_Results");
    EXPECT_STREQ(tabs.back().captionKey, "razavLabel_RunInfo");
}

TEST(RunResultTabsTest, TheFactsComeFromTheRunAndItsTrack) {
    struct Case {
        const char* what;
        std::vector<uint8_t> timelineFlags;
        bool pits;
    };
    // 0x80 is enough alone, while 0x02 and 0x04 count together, as in 0x06. One matching timeline
    // decides for the whole track: the 0x01 beside 0x80 does not matter.
    const Case cases[] = {
        {"a timeline flagged 0x80", {0x01, 0x80}, true},
        {"a timeline flagged 0x02 and 0x04", {0x06}, true},
        {"0x02 alone", {0x02}, false},
        {"0x04 alone", {0x04, 0x01}, false},
        {"no timelines", {}, false},
    };
    for (const Case& c : cases) {
        CBaseTrack track;
        std::vector<std::unique_ptr<CBaseTimeline>> timelines;
        for (const uint8_t flags : c.timelineFlags) {
            // The vector owns the timelines; the track's list gets plain pointers to them.
            timelines.push_back(std::make_unique<CBaseTimeline>());
            timelines.back()->SetFlags(flags);
            track.GetTimelines().Add(timelines.back().get());
        }
        CBaseSection section;
        track.GetSections().Add(&section);
        resultviews::LinkedRun run(0x40000001, "Heat", 0, kRace);
        run.Link(nullptr, &track);
        const Facts facts = RunResultTabs::FactsOf(run, true, "GT");
        EXPECT_EQ(facts.hasPitTimeline, c.pits) << c.what;
        EXPECT_TRUE(facts.hasTrack);
        EXPECT_EQ(facts.sectionCount, 1u);
        EXPECT_EQ(facts.type, kRace);
        EXPECT_TRUE(facts.driverTransponders);
        EXPECT_TRUE(facts.classFilter);
    }
    // This run is not linked to a track, so there is none to report.
    resultviews::LinkedRun bare(0x40000002, "Practice", 0, kPractice);
    const Facts facts = RunResultTabs::FactsOf(bare, false, "");
    EXPECT_FALSE(facts.hasTrack);
    EXPECT_FALSE(facts.classFilter);
}

TEST(RunResultTabsTest, ResultsForOneClassAreSortedByClass) {
    EXPECT_FALSE(RunResultTabs::SortedByClass(RunResultTabs::kResults, ""));
    EXPECT_TRUE(RunResultTabs::SortedByClass(RunResultTabs::kResults, "GT"));
    // Kind 2 is sorted by class in itself; plain results become so once a class such as GT is
    // picked out.
    EXPECT_TRUE(RunResultTabs::SortedByClass(RunResultTabs::kResultsByClass, ""));
    EXPECT_TRUE(RunResultTabs::IsResultsKind(2));
    EXPECT_FALSE(RunResultTabs::IsResultsKind(3));
}

TEST(RunResultTabsTest, ARunShownAgainReturnsToItsTabAnotherRunOpensResults) {
    constexpr uint32_t kA = 0x40000001;
    constexpr uint32_t kB = 0x40000002;
    const std::vector<RunResultTabs::Tab> tabs = RunResultTabs::TabsFor(RunOf(kRace, true, true, 1));
    RunResultTabs state;
    EXPECT_EQ(state.KindToSelect(kA, tabs), RunResultTabs::kResults) << "never shown";
    state.Select(RunResultTabs::kResults, nullptr);
    const RunResultTabs::Step flags = state.Select(5, nullptr);
    EXPECT_EQ(flags.close, RunResultTabs::kResults);
    EXPECT_EQ(flags.open, 5);
    // Release clears the current kind but stores 5 under run A. The lookup for B therefore falls
    // back to Results, and A gets 5 back later although B was shown in between.
    EXPECT_EQ(state.Release(kA), 5) << "releasing closes the flags list";
    EXPECT_EQ(state.GetCurrentKind(), RunResultTabs::kNone);

    EXPECT_EQ(state.KindToSelect(kB, tabs), RunResultTabs::kResults) << "another run";
    state.Select(RunResultTabs::kResults, nullptr);
    EXPECT_EQ(state.Release(kB), RunResultTabs::kResults);
    EXPECT_EQ(state.KindToSelect(kA, tabs), 5) << "the same run after another one";
    // For one class the run has no "Results by class"; a tab it lacks gives way to Results.
    state.Select(RunResultTabs::kResultsByClass, nullptr);
    state.Release(kA);
    const std::vector<RunResultTabs::Tab> forClass =
        RunResultTabs::TabsFor(RunOf(kRace, true, true, 1, false, true));
    EXPECT_EQ(state.KindToSelect(kA, forClass), RunResultTabs::kResults);
}

TEST(RunResultTabsTest, CancellingTheLapQuestionLeavesNoListAndAsksAgain) {
    RunResultTabs state;
    int asked = 0;
    std::vector<int32_t> answers = {0, 12};
    // Each question takes the next answer: 0 cancels the first, 12 is the lap given to the second.
    // There are just two answers, so a third question would run past the vector.
    const auto askLap = [&] { return answers[static_cast<size_t>(asked++)]; };
    state.Select(RunResultTabs::kResults, askLap);
    EXPECT_EQ(asked, 0) << "only the results of a lap ask";

    const RunResultTabs::Step cancelled = state.Select(6, askLap);
    EXPECT_EQ(cancelled.close, RunResultTabs::kResults);
    EXPECT_EQ(cancelled.open, RunResultTabs::kNone) << "no list after a cancel";
    // The chosen kind and the open list part ways here: 6 is current although nothing is open. The
    // cancel is not remembered, so coming back from 5 asks anew.
    EXPECT_EQ(state.GetCurrentKind(), 6) << "the tab stays chosen";

    const RunResultTabs::Step other = state.Select(5, askLap);
    EXPECT_EQ(other.open, 5);
    const RunResultTabs::Step again = state.Select(6, askLap);
    EXPECT_EQ(asked, 2) << "asked again";
    EXPECT_EQ(again.close, 5);
    EXPECT_EQ(again.open, 6);
    EXPECT_EQ(again.lap, 12);
}

TEST(RunResultTabsTest, TheSearchPairsTheTextWithTheColumnsSearched) {
    const std::vector<std::string> columns = {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name",
                                              "lgHeader_Gap"};
    std::vector<std::string> keys;
    std::vector<std::string> values;
    RunResultTabs::SearchFilter(
        columns, [](const std::string& key) { return key != "lgHeader_No"; }, "ann", keys, values);
    EXPECT_EQ(keys, (std::vector<std::string>{"lgHeader_Pos", "lgHeader_Name", "lgHeader_Gap"}));
    EXPECT_EQ(values, (std::vector<std::string>(3, "ann")));
    // keys and values still hold the earlier result, so this also shows that the filter replaces
    // their content instead of adding to it.
    RunResultTabs::SearchFilter(columns, nullptr, "x", keys, values);
    EXPECT_EQ(keys, columns) << "without a test every column is searched";
}

}  // namespace
