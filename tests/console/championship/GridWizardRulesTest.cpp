// The starting-grid wizard's rules without widgets: the controls per method and state, the
// leave checks with their messages, the check box of the first page, the qualifying run chosen
// and the finish page's state over time.
#include "console/championship/GridWizardRules.h"

#include "console/championship/StartingGridCreator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace GridWizardRules;
using M = CStartingGridCreator::Method;

// The leading hex digit differs by kind: 4 for runs, 2 for merges, 8 for groups. kTarget is the
// run that the grid is made for, kOther a run that may serve as its source.
constexpr uint32_t kTarget = 0x40000010;
constexpr uint32_t kOther = 0x40000011;
constexpr uint32_t kMerge = 0x20000005;
constexpr uint32_t kGroup = 0x80000002;

// By default a run that exists, is stopped and belongs to kGroup. Tests pass flags 0 for a run
// that was not stopped and exists = false for one that is missing.
TreeSelection RunAt(uint32_t id, uint32_t flags = kRunStopped, bool exists = true) {
    return {TreeSelection::kRun, id, exists, flags, kGroup};
}
// Carries its group beside its own id, because some methods take the group of a selected merge and
// not the merge.
TreeSelection Merge(uint32_t id) {
    return {TreeSelection::kMerge, id, true, 0, kGroup};
}
// Names itself as its group and has exists = false, so a rule that accepts groups must not depend
// on that field.
TreeSelection Group(uint32_t id) {
    return {TreeSelection::kGroup, id, false, 0, id};
}
const TreeSelection kNothing{};

// Packs the layout into one short text, so that a case is a single line and a failure shows the
// whole layout. "CQ1-mw lgLabel_Select_Source_Run" means by class and qualified enabled, the first
// tree visible, the second hidden, the first offering merges and wide, followed by its label.
// Lower case c and q mean disabled.
std::string Describe(const OptionsLayout& l) {
    return std::string(l.byClassEnabled ? "C" : "c") + (l.qualifiedEnabled ? "Q" : "q") +
           (l.firstTreeVisible ? "1" : "-") + (l.secondTreeVisible ? "2" : "-") +
           (l.firstTreeMerges ? "m" : "") + (l.firstTreeWide ? "w" : "") + " " + l.firstLabelKey +
           (l.secondLabelKey.empty() ? "" : " " + l.secondLabelKey);
}

// The list order is not the numeric order: the third entry is method 3 and the fourth is method 2.
// A list position therefore has to be turned into a method through the entry, not used as one.
TEST(GridWizardRulesTest, TheMethodsInListOrder) {
    std::vector<uint8_t> methods;
    for (const MethodEntry& entry : MethodEntries()) {
        methods.push_back(entry.method);
    }
    EXPECT_EQ(methods, (std::vector<uint8_t>{0, 1, 3, 2, 4, 5}));
    EXPECT_STREQ(MethodEntries()[0].key, "lgCombo_StartingOnResult");
}

TEST(GridWizardRulesTest, TheOptionsPageControlsPerMethodAndState) {
    struct Case {
        uint8_t method;
        bool onlyInRun;
        bool targetHasCompetitors;
        const char* layout;
    };
    // Using only the run's competitors switches the qualified control off for the result and
    // second best methods. A target that has competitors hides the first tree for random and
    // manual, whose label key stays set, while inverse still shows its tree.
    const Case cases[] = {
        {M::kResult, false, false, "CQ1-mw lgLabel_Select_Source_Run"},
        {M::kResult, true, false, "Cq1-mw lgLabel_Select_Source_Run"},
        {M::kEvenOdd, false, true, "cQ12 lgLabel_Select_Odd_Run lgLabel_Select_Even_Run"},
        {M::kRandom, false, false, "Cq1-w lgLabel_Select_Source_Run_Group"},
        {M::kRandom, false, true, "Cq--w lgLabel_Select_Source_Run_Group"},
        {M::kManual, false, true, "Cq--w lgLabel_Select_Source_Run_Group"},
        {M::kManual, false, false, "Cq1-w lgLabel_Select_Source_Run_Group"},
        {M::kInverse, false, true, "cq1-w lgLabel_Select_Source_Run"},
        {M::kSecondBest, false, false, "CQ1-mw lgLabel_Select_Source_Run"},
        {M::kSecondBest, true, true, "Cq1-mw lgLabel_Select_Source_Run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method));
        EXPECT_EQ(Describe(Layout(c.method, c.onlyInRun, c.targetHasCompetitors)), c.layout);
    }
}

TEST(GridWizardRulesTest, TheGeneralPageCheckBoxAndLeave) {
    // With no run chosen there is nothing the check box could refer to, so it is hidden and not
    // just disabled.
    EXPECT_FALSE(OnlyInRunCheckBox(std::nullopt).visible);
    const struct {
        size_t competitors;
        uint32_t flags;
        // One reason is enough to enable the box: competitors in the run, or a run that was
        // started or stopped even with no competitors.
        bool enabled;
    } boxes[] = {{0, 0, false}, {3, 0, true}, {0, kRunStarted, true}, {0, kRunStopped, true}};
    for (const auto& box : boxes) {
        const CheckBoxState state =
            OnlyInRunCheckBox(RunChoice{"Heat 1", box.competitors, box.flags});
        EXPECT_TRUE(state.visible);
        EXPECT_EQ(state.enabled, box.enabled);
        EXPECT_EQ(state.textKey, "lgButton_Only_Use_Competitors_in_Run");
    }

    // A run that was neither started nor stopped leaves the choice to the user; either flag alone
    // forces the grid to the competitors already in the run.
    EXPECT_TRUE(LeaveGeneral(RunAt(kTarget, 0)).leave);
    EXPECT_FALSE(LeaveGeneral(RunAt(kTarget, 0)).forceOnlyInRun);
    EXPECT_TRUE(LeaveGeneral(RunAt(kTarget, kRunStarted)).forceOnlyInRun);
    EXPECT_TRUE(LeaveGeneral(RunAt(kTarget, kRunStopped)).forceOnlyInRun);
    // Three ways of not having a usable run: nothing selected, a group selected, and a run that no
    // longer exists. All give the same message and caption.
    for (const TreeSelection& refused : {kNothing, Group(kGroup), RunAt(kTarget, 0, false)}) {
        const GeneralLeave leave = LeaveGeneral(refused);
        EXPECT_FALSE(leave.leave);
        ASSERT_TRUE(leave.refusal.has_value());
        EXPECT_EQ(leave.refusal->messageKey, "lgMsgGeneral_Please_Select_Run_Without_Results");
        EXPECT_EQ(leave.refusal->captionKey, "lgTitle_Select_a_Run");
    }
}

TEST(GridWizardRulesTest, TheOptionsPageLeaveChecks) {
    struct Case {
        const char* what;
        uint8_t method;
        TreeSelection first;
        TreeSelection second;
        bool firstVisible;
        // The source taken ("" when refused or kept), or the refusal's message key.
        std::string result;
    };
    // Formats ids as eight upper-case hex digits, the form of the literal results in the table
    // such as "FFFFFFFF". The buffer of 16 has room for the digits and the terminator.
    const auto source = [](uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", id);
        return std::string(text);
    };
    const std::string finished = "lgMsgGeneral_Select_Finished_Run";
    const std::string noRun = "lgMsgGeneral_Please_Select_Run";
    // Even/odd is the strictest method: neither source may be the target, and an even run must be
    // stopped and not running, so flags of 0 and of stopped plus started are both refused. Random
    // turns a merge into its group. With the tree hidden nothing can be picked, so the page may be
    // left with the source FFFFFFFF.
    const std::vector<Case> cases = {
        {"result from a run", M::kResult, RunAt(kOther), kNothing, true, source(kOther)},
        {"result from a merge", M::kResult, Merge(kMerge), kNothing, true, source(kMerge)},
        {"result from a missing run", M::kResult, RunAt(kOther, 0, false), kNothing, true,
         finished},
        {"result from nothing stays silently", M::kResult, kNothing, kNothing, true, ""},
        {"even/odd from two finished runs", M::kEvenOdd, RunAt(kOther, 0), RunAt(0x40000012), true,
         source(kOther) + "+" + source(0x40000012)},
        {"even/odd from merges", M::kEvenOdd, Merge(kMerge), Merge(0x20000006), true,
         source(kMerge) + "+20000006"},
        {"even/odd refuses the target", M::kEvenOdd, RunAt(kTarget), RunAt(kOther), true, finished},
        {"even/odd refuses a running even run", M::kEvenOdd, RunAt(kOther),
         RunAt(0x40000012, kRunStopped | kRunStarted), true, finished},
        {"even/odd refuses an unfinished even run", M::kEvenOdd, RunAt(kOther),
         RunAt(0x40000012, 0), true, finished},
        {"random from a run", M::kRandom, RunAt(kOther), kNothing, true, source(kOther)},
        {"random from a merge takes its group", M::kRandom, Merge(kMerge), kNothing, true,
         source(kGroup)},
        {"manual from a group", M::kManual, Group(kGroup), kNothing, true, source(kGroup)},
        {"manual from nothing", M::kManual, kNothing, kNothing, true,
         "lgMsgGeneral_Please_Select_Group_Run"},
        {"manual with the tree hidden", M::kManual, kNothing, kNothing, false, "FFFFFFFF"},
        {"second best without a run", M::kSecondBest, Merge(kMerge), kNothing, true, noRun},
        {"second best from a missing run", M::kSecondBest, RunAt(kOther, 0, false), kNothing, true,
         finished},
        {"second best from a run", M::kSecondBest, RunAt(kOther), kNothing, true, source(kOther)},
        {"inverse without a run", M::kInverse, kNothing, kNothing, true, noRun},
        {"inverse from a run", M::kInverse, RunAt(kOther, 0), kNothing, true, source(kOther)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OptionsLeave leave =
            LeaveOptions(c.method, c.first, c.second, c.firstVisible, kTarget);
        // There are three outcomes: a refusal gives its message key, leaving gives the source or
        // both sources joined by "+", and staying without a message leaves the text empty.
        std::string result;
        if (leave.refusal.has_value()) {
            EXPECT_FALSE(leave.leave);
            result = leave.refusal->messageKey;
        } else if (leave.leave) {
            result = source(leave.source);
            if (leave.secondSource.has_value()) {
                result += "+" + source(*leave.secondSource);
            }
        }
        EXPECT_EQ(result, c.result);
    }
    // Each message has its caption.
    EXPECT_EQ(LeaveOptions(M::kInverse, kNothing, kNothing, true, kTarget).refusal->captionKey,
              "lgTitle_Select_a_Run");
    EXPECT_EQ(LeaveOptions(M::kResult, RunAt(kOther, 0, false), kNothing, true, kTarget)
                  .refusal->captionKey,
              "lgTitle_Select_Finished_Run");
    EXPECT_EQ(LeaveOptions(M::kRandom, kNothing, kNothing, true, kTarget).refusal->captionKey,
              "lgTitle_Please_Select_Group_Run");
}

TEST(GridWizardRulesTest, TheLastQualifyingRunIsPreselected) {
    // The second number of each pair decides: runs 2 and 4 have the value 1 and the later one
    // wins, even though run 5 follows. Without such a run there is no preselection.
    EXPECT_EQ(LastQualifying({{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 0}}), std::optional<uint32_t>(4));
    EXPECT_EQ(LastQualifying({{1, 0}, {3, 2}}), std::nullopt);
}

TEST(GridWizardRulesTest, TheFinishPageStateOverTime) {
    // The time limit counts as reached at exactly kBuildTimeoutUs; one microsecond earlier the
    // page still waits. It matters only until the grid is built: a built grid with a target is
    // done even at twice the limit.
    EXPECT_EQ(Finish(false, false, 0), FinishState::kWaiting);
    EXPECT_EQ(Finish(false, false, kBuildTimeoutUs - 1), FinishState::kWaiting);
    EXPECT_EQ(Finish(false, false, kBuildTimeoutUs), FinishState::kNotBuilt);
    EXPECT_EQ(Finish(true, true, kBuildTimeoutUs * 2), FinishState::kDone);
    EXPECT_EQ(Finish(true, false, 0), FinishState::kNoTarget);
    EXPECT_EQ(FinishNoteKey(FinishState::kNotBuilt), "lgMsgGeneral_Starting_Grid_Not_Built");
    EXPECT_EQ(FinishNoteKey(FinishState::kNoTarget), "lgMsgGeneral_Starting_Grid_No_Target_Run");
    EXPECT_EQ(FinishNoteKey(FinishState::kWaiting), "lgLabel_Click_Finish_to_Create_Grid");
}

}  // namespace
