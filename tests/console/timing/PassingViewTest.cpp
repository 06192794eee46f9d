// The passing view's flag buttons in a timing window over a scripted result manager: their
// enabling from the run's information view, their places with and without oval mode, the pair a
// press hands to the timing manager, and the button that shows every passing again.
#include "console/timing/PassingFlagButtons.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingComponent.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Buttons = PassingFlagButtons;

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kStoppedRun = RMCommFixture::kOtherRun;

// A component that writes down the flag pairs it is handed.
class FlagJournal : public CTimingComponent {
public:
    explicit FlagJournal(std::vector<std::string>& journal) : m_journal(journal) {}
    // The colour and kind are uint8_t, and std::to_string promotes them to int, so the journal
    // holds decimal digits such as "1,0" and not raw characters.
    void OnFlagCommand(uint8_t colour, uint8_t kind) override {
        m_journal.push_back(std::to_string(colour) + "," + std::to_string(kind));
    }

private:
    // The vector belongs to the fixture and must outlive this component, which the timing manager
    // owns.
    std::vector<std::string>& m_journal;
};

class PassingViewTest : public ::testing::Test {
protected:
    // Qt needs an application object before any widget is made. The window itself is built later,
    // in View().
    PassingViewTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
    }
    // The window goes first, while the style table is still current. Then the global pointer is
    // cleared, because m_styles dies with the fixture and would leave it dangling.
    void TearDown() override {
        m_window.reset();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // The run's information view shows this flag out.
    void FlagOut(uint32_t runId, uint32_t flag, uint32_t special) {
        // Replaces the run's information view with a single row. The tests call this before Open,
        // so that the answers fetched there already carry the flag.
        resultviews::RunInfoRow info;
        info.flag = flag;
        info.flagSpecial = special;
        m_echo.SetRunInfo(runId, {info});
    }

    void SetOval(const std::string& value) {
        m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) {
            DMSetting{"Enable Oval", value}.WriteTo(b);
        });
    }

    // Builds the window on first use and again after m_window has been reset, each time with a new
    // FlagJournal writing to the same m_journal.
    CPassingView& View() {
        if (!m_window) {
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1100, 640);
            m_window->show();
            m_window->GetDialog().GetManager().AddComponent(
                std::make_unique<FlagJournal>(m_journal));
        }
        return m_window->GetDialog().GetFrame().GetPassingView();
    }

    // View() is called only to make sure that m_window exists. The run is opened before Answer,
    // which plays the scripted replies to what opening it asked for, and the event loop then lets
    // the widgets catch up.
    void Open(uint32_t runId) {
        View();
        m_window->OpenRun(m_echo.Comm().FindRun(runId));
        m_echo.Answer();
        QApplication::processEvents();
    }

    // The enabled buttons as letters in button order, '.' for a disabled one.
    std::string Enabled() {
        // Indexed by the button's enum value, so the letters must keep the enum's order, and a new
        // button needs a letter here. Upper and lower case w stand for different buttons.
        static const char kLetters[] = "WGYNRwFS";
        std::string text;
        for (int button = 0; button < Buttons::kButtonCount; ++button) {
            text += View().GetFlagButton(static_cast<Buttons::Button>(button)).isEnabled()
                        ? kLetters[button]
                        : '.';
        }
        return text;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::vector<std::string> m_journal;
    // Declared last so that it is destroyed first, before the journal and the services its
    // components refer to.
    std::unique_ptr<CTimingContainer> m_window;
};

TEST_F(PassingViewTest, TheButtonsFollowTheFlagInTheRunsInformationView) {
    EXPECT_EQ(Enabled(), "........") << "no run, no information view";
    FlagOut(kRun, 1, 0);
    Open(kRun);
    EXPECT_EQ(Enabled(), "W.YNRwFS") << "green out in a running run";

    // With the same flag but special value 2, green can be pressed again and the finish button is
    // the one disabled. The run is closed and reopened so that the view is read afresh.
    FlagOut(kRun, 1, 2);
    m_window->CloseRun();
    EXPECT_EQ(Enabled(), "........") << "closed: the view is let go of";
    Open(kRun);
    EXPECT_EQ(Enabled(), "WGYNRw.S") << "after the finish";
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(View(), "timing", "passing-view")));
}

TEST_F(PassingViewTest, ARunThatIsNotRunningIsNotFlaggedWhileTheServerTimesAnother) {
    FlagOut(kStoppedRun, 0, 0);
    Open(kStoppedRun);
    // The buttons are expected to be disabled because another run is current; without a current
    // run the result below would not test that.
    ASSERT_NE(m_echo.Comm().GetCurrentRun(), nullptr);
    EXPECT_EQ(Enabled(), "........");
}

TEST_F(PassingViewTest, APressHandsItsColourAndKindToTheTimingManager) {
    // Flag 2 disables yellow, so seven presses leave six pairs. The stop press still records "0,3"
    // although its question is cancelled, because the journal is a component of its own beside the
    // run control.
    FlagOut(kRun, 2, 0);
    Open(kRun);
    for (Buttons::Button button :
         {Buttons::kGreen, Buttons::kYellow, Buttons::kRed, Buttons::kWhite, Buttons::kFinish,
          Buttons::kStop, Buttons::kWarmup}) {
        // Queued before the click because the question is modal: click() does not return until the
        // dialog closes, and the zero timer fires inside the dialog's own event loop.
        if (button == Buttons::kStop) {
            // The run control asks before it stops the run; the operator cancels.
            QTimer::singleShot(0, [] { CZelDialog::CancelAllModalDialogs(); });
        }
        View().GetFlagButton(button).click();
    }
    EXPECT_EQ(m_journal, (std::vector<std::string>{"1,0", "4,0", "0,1", "0,2", "0,3", "0,0"}))
        << "yellow is out, so its button gives nothing";
}

TEST_F(PassingViewTest, WithoutOvalSevenButtonsStandWithoutAGap) {
    for (const char* oval : {"0", "1"}) {
        SetOval(oval);
        // Drops the window of the previous round, so that Open builds one under the setting just
        // delivered.
        m_window.reset();
        FlagOut(kRun, 1, 0);
        Open(kRun);
        std::vector<int> lefts;
        int width = 0;
        for (Buttons::Button button : Buttons::ShownInOrder(std::string(oval) == "1")) {
            const QRect place = View().GetFlagButton(button).geometry();
            ASSERT_TRUE(View().GetFlagButton(button).isVisible()) << button;
            lefts.push_back(place.left());
            width = place.width();
        }
        EXPECT_EQ(View().GetFlagButton(Buttons::kYellowNotCounted).isVisible(),
                  std::string(oval) == "1");
        ASSERT_EQ(lefts.size(), std::string(oval) == "1" ? 8u : 7u);
        for (size_t place = 1; place < lefts.size(); ++place) {
            // Space between neighbours, taken with the width of the last button, so it assumes
            // equal widths. With lefts of 0 and 62 and a width of 60 the gap is 2; a negative gap
            // would be an overlap.
            const int gap = lefts[place] - lefts[place - 1] - width;
            EXPECT_GE(gap, 0) << oval << " place " << place;
            EXPECT_LE(gap, 3) << oval << " place " << place;
        }
    }
}

TEST_F(PassingViewTest, ShowAllPassingsStandsExactlyWhileACompetitorFilterIsOn) {
    Open(kRun);
    EXPECT_FALSE(View().GetShowAllButton().isVisible());
    // The command filters by the remembered competitor, so this must be set before it is sent.
    View().SetRememberedCompetitor(2);
    View().SendMessage(WM_COMMAND, CPassingView::kShowCompetitorPassingsCommand);
    EXPECT_TRUE(View().GetShowAllButton().isVisible());
    EXPECT_EQ(View().GetShowAllButton().GetWindowTextUtf8(), "Show All Passings");
    EXPECT_EQ(View().GetCompetitorFilter(), std::vector<uint32_t>{2});
    View().GetShowAllButton().click();
    // One press undoes both effects of the command: the button hides again and the filter is
    // empty, which means every passing is shown.
    EXPECT_FALSE(View().GetShowAllButton().isVisible());
    EXPECT_TRUE(View().GetCompetitorFilter().empty());
}

}  // namespace
