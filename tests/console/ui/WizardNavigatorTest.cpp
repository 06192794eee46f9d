// The walk through a wizard's steps over fake steps and a fake window: sequences of Next, Back
// and poll ticks against the step shown, the result and the steps' operations called.
#include "console/ui/IWizardPage.h"
#include "console/ui/IWizardView.h"
#include "console/ui/WizardNavigator.h"
#include "core/foundation/Languages.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Replays button presses and poll ticks against WizardNavigator and compares what the window was
// told with what each step was asked. Fake steps answer from plain fields and append their calls
// to one shared log, while the fake window keeps the last values it received. The fixture owns
// both sides: Add creates a step and hands it to the navigator, then Start shows the first one and
// empties the log, so expected call lists begin after the first showing. A table of sequences
// covers the moves between steps; separate tests cover buttons, captions, activation and a wizard
// with no steps.
const LanguagePair kTexts[] = {
    {"lgButton_OK", "OK"},
    {"lgButton_Finish", "Finish"},
    {"lgButton_Wiz_Next", "Next >"},
};

// A step whose answers the case sets; it writes becoming the shown step and being asked to be
// left into the shared log (CanGoNext is also asked by every poll, so the refusing cases show
// that it is asked before leaving).
class FakePage : public IWizardPage {
public:
    // The log is kept by reference and must outlive the step. In the fixture it is declared before
    // the pages, so it is destroyed after them.
    FakePage(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}

    // The defaults describe a step that is not skipped, agrees to everything and does not end the
    // wizard, so a case has to name just the answers it changes.
    bool skipped = false;
    bool leave = true;
    bool canBack = true;
    bool canNext = true;
    bool canCancel = true;
    bool finish = false;
    bool timer = false;

    bool IsPageSkipped() override { return skipped; }
    // Calls with false are left out of the log. Every step is told at each showing, so logging
    // them would add an entry for each hidden step to the expected lists.
    void ActivatePage(bool current) override {
        if (current)
            Log("activate");
    }
    // The comma operator writes the log entry first and then yields the answer, so a refused leave
    // is recorded as well.
    bool OnLeavePage() override { return Log("leave"), leave; }
    bool CanGoBack() override { return canBack; }
    bool CanGoNext() override { return canNext; }
    bool CanCancel() override { return canCancel; }
    bool IsFinishPage() override { return finish; }
    bool OnWizardTimer() override { return timer; }
    std::string GetTitle() override { return m_name + " title"; }
    std::string GetSubtitle() override { return m_name + " subtitle"; }

private:
    void Log(const std::string& what) { m_log.push_back(m_name + "." + what); }

    std::string m_name;
    std::vector<std::string>& m_log;
};

class FakeView : public IWizardView {
public:
    // -1 stands for "no step shown yet", since 0 is already a valid index. The test without steps
    // relies on it.
    int shown = -1;
    std::string title;
    std::string subtitle;
    bool back = false;
    bool next = false;
    bool cancel = false;
    bool backHidden = false;
    // Starts as the untranslated key, so a test that later reads "Next >" proves that the
    // navigator replaced it with the translated text.
    std::string caption = "lgButton_Wiz_Next";
    // Counts calls rather than changes, so setting the same text again would be noticed.
    int captionSets = 0;
    std::string result;  // "", "finished" or "cancelled"

    void ShowPageWindow(size_t index, const std::string& pageTitle,
                        const std::string& pageSubtitle) override {
        shown = static_cast<int>(index);
        title = pageTitle;
        subtitle = pageSubtitle;
        // Showing a step turns Back and Next off here. A test that finds them on after a move
        // therefore also proves that EnableButtons was called after the step was shown, not
        // before.
        back = next = false;
    }
    void EnableButtons(bool backOn, bool nextOn, bool cancelOn) override {
        back = backOn;
        next = nextOn;
        cancel = cancelOn;
    }
    void HideBackButton() override { backHidden = true; }
    std::string GetNextCaption() const override { return caption; }
    void SetNextCaption(const std::string& text) override {
        caption = text;
        ++captionSets;
    }
    void FinishWizard() override { result = "finished"; }
    void CancelWizard() override { result = "cancelled"; }
};

class WizardNavigatorTest : public ::testing::Test {
protected:
    // SetCurrent receives the address of a member, so the texts must be loaded and installed
    // before a test calls the navigator, which reads its captions from them.
    WizardNavigatorTest() {
        m_languages.LoadLanguages(kTexts, std::size(kTexts), "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
    }
    // The destructor body runs before the members are destroyed, so the current-languages pointer
    // is cleared while m_languages still exists.
    ~WizardNavigatorTest() override { CLanguages::SetCurrent(nullptr); }

    // The steps live on the heap, so the returned reference and the one given to the navigator
    // stay valid when the vector grows with later calls.
    FakePage& Add(const std::string& name) {
        pages.push_back(std::make_unique<FakePage>(name, log));
        navigator.AddPage(*pages.back());
        return *pages.back();
    }
    // Call this after the steps are added and their first answers set. Clearing the log last drops
    // the first step's own activation, which would otherwise head every expected list.
    void Start() {
        navigator.ShowPage();
        navigator.UpdateButtons();
        log.clear();
    }

    CLanguages m_languages;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FakePage>> pages;
    FakeView view;
    // Declared last because its initializer takes the view: members are built in declaration order
    // and destroyed in reverse, so the view exists for the navigator's whole life.
    WizardNavigator navigator{view};
};

// One sequence of the table: steps set up, actions, and what must follow.
struct Sequence {
    // Also becomes the suffix of the generated test's name, so it must be unique in the table and
    // hold just characters that GoogleTest accepts there.
    const char* name;
    int pageCount;
    std::vector<std::string> setup;  // "<page>.<answer>" for a changed answer
    std::string actions;             // N next, B back, T poll tick
    // Always compared with the navigator's index, but with the window's index just while the
    // wizard is still open.
    int shownAfter;
    std::string result;
    // The exact calls in order, across all steps; an additional call fails the case as much as a
    // missing one.
    std::vector<std::string> calls;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing case would be shown as raw bytes instead of its name.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class WizardSequenceTest : public WizardNavigatorTest,
                           public ::testing::WithParamInterface<Sequence> {};

TEST_P(WizardSequenceTest, StepShownResultAndCalls) {
    const Sequence& sequence = GetParam();
    for (int i = 0; i < sequence.pageCount; ++i)
        Add("p" + std::to_string(i));
    for (const std::string& answer : sequence.setup) {
        // The digit at position 1 picks the step and the text from position 3 picks the answer:
        // "p2.skip" gives pages[2] and "skip". With a single digit, a case can address steps 0 to
        // 9, and the step must exist within pageCount.
        FakePage& page = *pages[static_cast<size_t>(answer[1] - '0')];
        const std::string what = answer.substr(3);
        if (what == "skip")
            page.skipped = true;
        else if (what == "stay")
            page.leave = false;
        else if (what == "nonext")
            page.canNext = false;
        else if (what == "finish")
            page.finish = true;
        else if (what == "timer")
            page.timer = true;
        else
            FAIL() << "unknown answer " << answer;
    }
    // Comes after the answers are set, so the first showing and the first button update already
    // see them.
    Start();
    for (const char action : sequence.actions) {
        // Stops the replay at the first result, so no further action reaches a navigator whose
        // wizard has ended.
        if (!view.result.empty())
            break;
        if (action == 'N')
            navigator.GoToNextPage(true);
        else if (action == 'B')
            navigator.OnBack();
        else
            navigator.OnWizardTick();
    }
    EXPECT_EQ(navigator.GetCurrentIndex(), sequence.shownAfter);
    if (view.result.empty()) {
        EXPECT_EQ(view.shown, sequence.shownAfter);
    }
    EXPECT_EQ(view.result, sequence.result);
    EXPECT_EQ(log, sequence.calls);
}

// To read a row, take the backward walk over skipped steps: of four steps, 1 and 2 are skipped. N
// moves from 0 to 3 and logs p0.leave and p3.activate. B goes back to 0 and logs just p0.activate,
// because going back does not ask step 3 for permission to leave. In the rows where CanGoNext is
// false, p0.leave or p1.leave still appears, so OnLeavePage is asked first and a false CanGoNext
// then stops the move.
INSTANTIATE_TEST_SUITE_P(
    Walks, WizardSequenceTest,
    ::testing::Values(
        Sequence{"NextAsksTheStepThenShowsTheNext", 3, {}, "N", 1, "", {"p0.leave", "p1.activate"}},
        Sequence{"ARefusedLeaveKeepsTheStepWithoutAskingCanGoNext",
                 3,
                 {"p0.stay"},
                 "N",
                 0,
                 "",
                 {"p0.leave"}},
        Sequence{"CanGoNextFalseKeepsTheStep", 3, {"p0.nonext"}, "N", 0, "", {"p0.leave"}},
        Sequence{"SkippedStepsArePassedOverForward",
                 4,
                 {"p1.skip", "p2.skip"},
                 "N",
                 3,
                 "",
                 {"p0.leave", "p3.activate"}},
        Sequence{"TheForwardWalkStopsAtTheLastStepEvenWhenItIsSkipped",
                 3,
                 {"p1.skip", "p2.skip"},
                 "N",
                 2,
                 "",
                 {"p0.leave", "p2.activate"}},
        Sequence{"SkippedStepsArePassedOverBackwardWithoutBeingAsked",
                 4,
                 {"p1.skip", "p2.skip"},
                 "NB",
                 0,
                 "",
                 {"p0.leave", "p3.activate", "p0.activate"}},
        Sequence{"TheBackwardWalkStopsAtTheFirstStepEvenWhenItIsSkipped",
                 3,
                 {"p0.skip"},
                 "NB",
                 0,
                 "",
                 {"p0.leave", "p1.activate", "p0.activate"}},
        Sequence{"BackOnTheFirstStepCancels", 3, {}, "B", 0, "cancelled", {}},
        Sequence{"AFinishStepInTheMiddleEndsTheWizard",
                 3,
                 {"p1.finish"},
                 "NN",
                 1,
                 "finished",
                 {"p0.leave", "p1.activate", "p1.leave"}},
        Sequence{"TheLastStepEndsTheWizardWhateverIsFinishPageSays",
                 2,
                 {},
                 "NN",
                 1,
                 "finished",
                 {"p0.leave", "p1.activate", "p1.leave"}},
        Sequence{"TheLastStepRefusingKeepsTheWizardOpen",
                 2,
                 {"p1.nonext"},
                 "NN",
                 1,
                 "",
                 {"p0.leave", "p1.activate", "p1.leave"}},
        Sequence{"OneStepEndsOnNextAfterBeingAsked", 1, {}, "N", 0, "finished", {"p0.leave"}},
        Sequence{"ThePollMovesAMiddleStepOnWithoutAskingIt",
                 3,
                 {"p0.timer"},
                 "T",
                 1,
                 "",
                 {"p1.activate"}},
        Sequence{"ThePollOnTheLastStepAsksItBeforeFinishing",
                 2,
                 {"p1.timer"},
                 "NT",
                 1,
                 "finished",
                 {"p0.leave", "p1.activate", "p1.leave"}},
        Sequence{"ThePollOnTheLastStepFinishesNothingTheStepRefuses",
                 2,
                 {"p1.timer", "p1.stay"},
                 "NT",
                 1,
                 "",
                 {"p0.leave", "p1.activate", "p1.leave"}},
        Sequence{"ThePollDoesNothingWhileTheStepDoesNotAsk", 3, {}, "TTT", 0, "", {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

TEST_F(WizardNavigatorTest, ButtonsFollowTheCurrentStep) {
    FakePage& first = Add("p0");
    FakePage& second = Add("p1");
    Start();
    // The fake answers true to CanGoBack by default, so the disabled button comes from the step's
    // position and not from its answer.
    EXPECT_FALSE(view.back) << "no Back on the first step, whatever it answers";
    EXPECT_TRUE(view.next);
    EXPECT_TRUE(view.cancel);
    EXPECT_FALSE(view.backHidden);
    EXPECT_EQ(view.caption, "Next >");
    EXPECT_EQ(view.title, "p0 title");
    EXPECT_EQ(view.subtitle, "p0 subtitle");

    first.canNext = false;
    first.canCancel = false;
    // Changing a field tells nobody; the tick is what makes the navigator ask the step again and
    // pass the answers to the window.
    navigator.OnWizardTick();
    EXPECT_FALSE(view.next);
    EXPECT_FALSE(view.cancel);
    first.canNext = true;
    navigator.OnWizardTick();
    EXPECT_TRUE(view.next) << "a step's change shows at the next poll";

    navigator.GoToNextPage(true);
    // No tick lies between the move and this check, and the fake window switched Back off when the
    // step was shown, so the move itself must refresh the buttons.
    EXPECT_TRUE(view.back);
    second.canBack = false;
    navigator.OnWizardTick();
    EXPECT_FALSE(view.back);
    // The second step is the last one but its finish answer is still false, so being last is not
    // enough to change the caption when there are several steps.
    EXPECT_EQ(view.caption, "Next >") << "the last step's caption follows IsFinishPage alone";
    second.finish = true;
    navigator.OnWizardTick();
    EXPECT_EQ(view.caption, "Finish");
}

TEST_F(WizardNavigatorTest, OneStepReadsOkAndHidesBack) {
    Add("p0");
    Start();
    // The step's finish answer is false here, so "OK" comes from there being a single step. Back
    // is hidden rather than merely disabled, since there is nowhere to go back to.
    EXPECT_EQ(view.caption, "OK");
    EXPECT_TRUE(view.backHidden);
}

TEST_F(WizardNavigatorTest, TheCaptionIsSetOnlyWhenItChanges) {
    Add("p0");
    FakePage& second = Add("p1");
    Start();
    // The baseline is taken after Start, because the first update itself replaces the untranslated
    // caption and counts as a set.
    const int sets = view.captionSets;
    for (int i = 0; i < 5; ++i)
        navigator.OnWizardTick();
    EXPECT_EQ(view.captionSets, sets);
    navigator.GoToNextPage(true);
    second.finish = true;
    navigator.OnWizardTick();
    navigator.OnWizardTick();
    // The move to the second step keeps "Next >" and sets nothing. The first tick after finish
    // turns true sets "Finish", and the second tick finds it already there, which makes one
    // additional set in total.
    EXPECT_EQ(view.captionSets, sets + 1);
}

TEST_F(WizardNavigatorTest, EveryStepIsToldWhetherItIsShown) {
    std::vector<std::string> told;
    // Replaces ActivatePage without calling the base, so both true and false are recorded, in a
    // list of their own. It keeps a second copy of the name because the one in FakePage is
    // private.
    class Telling : public FakePage {
    public:
        // The base is initialised first and copies the name; the member may then move from the
        // parameter. Moving it in the base call would leave the member with an emptied name.
        Telling(std::string name, std::vector<std::string>& log, std::vector<std::string>& told)
            : FakePage(name, log), m_name(std::move(name)), m_told(told) {}
        void ActivatePage(bool current) override {
            m_told.push_back(m_name + (current ? "+" : "-"));
        }

    private:
        std::string m_name;
        std::vector<std::string>& m_told;
    };
    Telling first("p0", log, told);
    Telling second("p1", log, told);
    navigator.AddPage(first);
    navigator.AddPage(second);
    navigator.ShowPage();
    // The steps are told in index order at each showing, so after the move the old step hears that
    // it is hidden before the new one hears that it is shown.
    EXPECT_EQ(told, (std::vector<std::string>{"p0+", "p1-"}));
    told.clear();
    navigator.GoToNextPage(true);
    EXPECT_EQ(told, (std::vector<std::string>{"p0-", "p1+"}));
}

TEST_F(WizardNavigatorTest, AWizardWithoutStepsDoesNothing) {
    navigator.ShowPage();
    navigator.UpdateButtons();
    navigator.GoToNextPage(true);
    navigator.OnWizardTick();
    // The initial values are still in place, so none of the four calls showed a step or ended the
    // wizard, and none may index into the empty list of steps.
    EXPECT_EQ(view.shown, -1);
    EXPECT_EQ(view.result, "");
    EXPECT_EQ(navigator.GetCurrentPage(), nullptr);
}

}  // namespace
