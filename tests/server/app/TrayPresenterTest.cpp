/*
 * Drives the tray presenter with a fake view, a fake host and a manual clock. The view writes each
 * call as a line, and the tests take and compare the complete list after a step, so an unexpected
 * notice fails as surely as a missing one. The clock is not advanced: the tests read its time once
 * and pass later times to Poll. The last test checks the view that turns notices into log lines.
 */
#include "server/app/TrayPresenter.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "server/app/ITrayView.h"
#include "server/app/LogTrayView.h"
#include "tests/fakes/ManualClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kProduct = 22;
constexpr ComputerId kOwnComputer = 0x0A0B0C0D0E0F;
constexpr ComputerId kPc2 = 0x222222222222;
constexpr ComputerId kPc3 = 0x333333333333;
// Clock times and the time zone bias are in microseconds.
constexpr int64_t kSecondUs = 1'000'000;

// Writes what it is told as lines.
class FakeTrayView : public ITrayView {
public:
    void ShowIcon(const std::string& tip) override { lines.push_back("icon " + tip); }
    void RemoveIcon() override { lines.push_back("removed"); }
    void ShowBalloon(const std::string& title, const std::string& text) override {
        lines.push_back("balloon " + title + ": " + text);
    }
    void ShowWarning(const std::string& caption, const std::string& text) override {
        lines.push_back("warning " + caption + ": " + text);
    }
    // Lets a test choose between a view that can put questions and one that cannot.
    bool CanAsk() const override { return canAsk; }
    // Returns no answer: the question is just recorded, and the test gives the reply later through
    // OnCloseAnswer.
    void AskYesNo(const std::string& caption, const std::string& text) override {
        lines.push_back("ask " + caption + ": " + text);
    }
    bool StartProgram(const std::string& program, const std::string& folder) override {
        lines.push_back("start " + program + " in " + folder);
        return true;
    }
    // The lines since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        // The swap hands out the lines and leaves the list empty, so each check sees what was
        // added since the one before.
        taken.swap(lines);
        return taken;
    }

    bool canAsk = true;
    std::vector<std::string> lines;
};

class FakeHost : public TrayPresenter::Host {
public:
    int32_t GetLocalConnections() const override { return local; }
    int32_t GetRemoteConnections() const override { return remote; }
    // Counts instead of stopping anything, which lets a test tell one request from two.
    void RequestShutdown() override { ++shutdowns; }

    int32_t local = 0;
    int32_t remote = 0;
    int shutdowns = 0;
};

const std::string kCloseText =
    "Close Tramox server?\r\n\r\nNote: This will stop decoder communication\r\nand all timing "
    "functionality";

class TrayPresenterTest : public ::testing::Test {
protected:
    TrayPresenterTest() {
        // The expected notices are English texts, so these are loaded and made current before a
        // test runs.
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  m_folder.Path().string());
        CLanguages::SetCurrent(&m_languages);
    }
    // The current languages are a pointer to a member of this fixture, so it is cleared before
    // that member is destroyed.
    ~TrayPresenterTest() override { CLanguages::SetCurrent(nullptr); }

    TrayPresenter::Identity Identity() const {
        TrayPresenter::Identity identity;
        identity.productName = "Tramox";
        identity.versionText = "5.9";
        identity.hostName = "track-pc";
        identity.productNumber = kProduct;
        identity.ownComputer = kOwnComputer;
        // The slash at the end matters: the console's path is this folder directly followed by the
        // file name.
        identity.programFolder = m_folder.Path().string() + "/";
        identity.consoleFileName = "tramox-console";
        return identity;
    }

    TempDir m_folder;
    CLanguages m_languages;
    CManualClock m_clock{1000 * kSecondUs};
    FakeTrayView m_view;
    FakeHost m_host;
    // Minus one hour. The presenter gets a function that reads this member, so a test changes the
    // time zone by assigning to it.
    int64_t m_bias = -3600 * kSecondUs;
    // Stays last: its initializer uses the view, the host and the temporary folder, which must
    // already be built, and it is destroyed before them.
    TrayPresenter m_presenter{m_view, m_host, Identity(), [this] { return m_bias; }};
};

TEST_F(TrayPresenterTest, ShowPutsUpTheIconWithItsNotices) {
    m_presenter.Show();
    EXPECT_EQ(m_view.Take(),
              (std::vector<std::string>{
                  "icon Tramox Server 5.9",
                  "balloon Tramox: Tramox server 5.9 successfully started on track-pc",
                  "warning Tramox Server 5.9: Please close Tramox first when you want to put the "
                  "computer into hibernate or standby mode."}));
    m_presenter.Hide();
    EXPECT_EQ(m_view.Take(), (std::vector<std::string>{"removed"}));
    // Show sets up a time zone check a minute later; after Hide that must be gone as well.
    EXPECT_EQ(m_presenter.NextDueUs(), TrayPresenter::kNothingDue);
}

TEST_F(TrayPresenterTest, ConnectionBalloonsOnlyForOtherComputersOfTheProduct) {
    // One connection event and the balloon it should raise. The events share one presenter, so a
    // name learned in one row is used in a later one.
    struct Event {
        bool opened;
        int32_t product;
        ComputerId computer;
        std::string name;
        std::string balloon;  // empty: none
    };
    m_host.local = 1;  // a console of this computer stays connected: no close question
    const std::vector<Event> events = {
        {true, kProduct, kPc2, "pc2", "pc2 successfully connected to Tramox server"},
        {true, kProduct, kOwnComputer, "track-pc", ""},
        {true, 7, kPc3, "other-product", ""},
        {false, 7, kPc3, "", ""},
        {false, kProduct, kOwnComputer, "", ""},
        {false, kProduct, kPc2, "", "pc2 disconnected from Tramox server"},
        // A later name replaces the earlier one.
        {true, kProduct, kPc2, "pc2-renamed",
         "pc2-renamed successfully connected to Tramox server"},
        {false, kProduct, kPc2, "", "pc2-renamed disconnected from Tramox server"},
        // A computer whose connection was never seen has no name.
        {false, kProduct, kPc3, "", " disconnected from Tramox server"},
    };
    for (const Event& event : events) {
        if (event.opened) {
            m_presenter.OnConnectionOpened(event.product, event.computer, event.name);
        } else {
            m_presenter.OnConnectionClosed(event.product, event.computer);
        }
        // An event without a balloon expects an empty list, which means that no other kind of
        // notice may appear either.
        const std::vector<std::string> expected =
            event.balloon.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{"balloon Tramox: " + event.balloon};
        EXPECT_EQ(m_view.Take(), expected) << event.name << " " << event.opened;
    }
    // Show was not called, so there is no time zone check, and with a local console still counted
    // no close question is waiting.
    EXPECT_EQ(m_presenter.NextDueUs(), TrayPresenter::kNothingDue);
}

TEST_F(TrayPresenterTest, LastLocalConsoleGoneAsksToCloseThreeSecondsLater) {
    // The host still reports a local connection after this close, so no question is scheduled. The
    // count decides, not the event alone.
    m_host.local = 1;
    m_presenter.OnConnectionClosed(kProduct, kOwnComputer);
    EXPECT_EQ(m_presenter.NextDueUs(), TrayPresenter::kNothingDue);

    m_host.local = 0;
    m_presenter.OnConnectionClosed(kProduct, kOwnComputer);
    const int64_t closed = m_clock.GetCounterTimeUs();
    // The delay runs from the moment of the close: 3,000,000 microseconds later the question is
    // due.
    EXPECT_EQ(m_presenter.NextDueUs(), closed + 3 * kSecondUs);
    // One microsecond early must do nothing; the next poll, at the exact time, asks.
    m_presenter.Poll(closed + 3 * kSecondUs - 1);
    EXPECT_TRUE(m_view.Take().empty());
    m_presenter.Poll(closed + 3 * kSecondUs);
    EXPECT_EQ(m_view.Take(), (std::vector<std::string>{"ask Tramox Server 5.9: " + kCloseText}));
    EXPECT_TRUE(m_presenter.IsAsking());

    // A "no" ends the question without a shutdown, and the presenter no longer counts as asking.
    m_presenter.OnCloseAnswer(false);
    EXPECT_EQ(m_host.shutdowns, 0);
    EXPECT_FALSE(m_presenter.IsAsking());
}

TEST_F(TrayPresenterTest, CloseQuestionNamesRemoteComputersAndIsAskedOnce) {
    m_host.remote = 2;
    m_presenter.AskCloseServer();
    // The first question is still open, so this second request adds no line.
    m_presenter.AskCloseServer();
    EXPECT_EQ(m_view.Take(),
              (std::vector<std::string>{"ask Tramox Server 5.9: There is/are 2 remote "
                                        "computer(s) connected.\r\n\r\n" +
                                        kCloseText}));
    // A "yes" requests the shutdown once and uses up the question, which is why the next answer
    // leaves the count at 1.
    m_presenter.OnCloseAnswer(true);
    EXPECT_EQ(m_host.shutdowns, 1);
    // An answer without a question changes nothing.
    m_presenter.OnCloseAnswer(true);
    EXPECT_EQ(m_host.shutdowns, 1);
}

TEST_F(TrayPresenterTest, ViewThatCannotAskIsNeverAskedAndNeverStopsTheServer) {
    m_view.canAsk = false;
    m_presenter.OnConnectionClosed(kProduct, kOwnComputer);
    // Polls at whatever time the presenter names, so a question that was scheduled would come up
    // here. The direct request that follows covers the other way to it.
    m_presenter.Poll(m_presenter.NextDueUs());
    m_presenter.AskCloseServer();
    EXPECT_TRUE(m_view.Take().empty());
    EXPECT_FALSE(m_presenter.IsAsking());
    EXPECT_EQ(m_host.shutdowns, 0);
}

TEST_F(TrayPresenterTest, StartConsoleNeedsTheProgramAndNoLocalConsole) {
    EXPECT_EQ(m_presenter.GetStartConsoleText(), "&Start Tramox Console");
    EXPECT_EQ(m_presenter.GetExitText(), "&Exit Tramox Server");
    // The console program does not exist yet, so the enabled state depends on the local
    // connections and not on the file.
    EXPECT_TRUE(m_presenter.IsStartConsoleEnabled());
    m_host.local = 1;
    EXPECT_FALSE(m_presenter.IsStartConsoleEnabled());

    // Nothing is started, as there is no program file in the folder.
    m_presenter.StartConsole();
    EXPECT_TRUE(m_view.Take().empty());

    const std::string folder = m_folder.Path().string() + "/";
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // next call. The local count is still 1: it turns off the enabled state, while StartConsole
    // goes by the file.
    std::ofstream(folder + "tramox-console") << "#!/bin/sh\n";
    m_presenter.StartConsole();
    EXPECT_EQ(m_view.Take(),
              (std::vector<std::string>{"start " + folder + "tramox-console in " + folder}));
}

TEST_F(TrayPresenterTest, TimeZoneChangeIsNoticedOncePerChange) {
    m_presenter.Show();
    // Drops the three lines from Show, so that the steps below see just their own notices.
    m_view.Take();
    const int64_t start = m_clock.GetCounterTimeUs();
    EXPECT_EQ(m_presenter.NextDueUs(), start + 60 * kSecondUs);

    const std::string notice =
        "warning Restart Tramox: You need to restart Tramox to apply the new timezone "
        "settings.\r\n\r\nPlease close Tramox and the Tramox server.";
    // The bias is the absolute value in force at that minute, not a change from the step before.
    struct Step {
        int64_t minute;
        int64_t biasHours;
        bool noticed;
    };
    // The fixture starts at -1 hour. Minute 2 brings -2 and a notice, minute 3 stays at -2 and is
    // silent, and minute 4 returns to -1 and gives a notice again: the comparison is with the last
    // bias seen, not with the first.
    const std::vector<Step> steps = {
        {1, -1, false}, {2, -2, true}, {3, -2, false}, {4, -1, true}, {5, -1, false}};
    for (const Step& step : steps) {
        // Set before the early poll, so that poll shows that a changed bias goes unnoticed until
        // the check is due. For minute 2 that is 120 seconds after the start.
        m_bias = step.biasHours * 3600 * kSecondUs;
        // Not before the minute is up.
        m_presenter.Poll(start + step.minute * 60 * kSecondUs - 1);
        EXPECT_TRUE(m_view.Take().empty()) << step.minute;
        m_presenter.Poll(start + step.minute * 60 * kSecondUs);
        EXPECT_EQ(m_view.Take(),
                  step.noticed ? std::vector<std::string>{notice} : std::vector<std::string>{})
            << step.minute;
    }
}

TEST(LogTrayViewTest, NoticesBecomeSingleLogLinesAndNothingIsAsked) {
    std::vector<std::string> lines;
    // The lambda keeps a reference to the list, so the list is declared first and outlives the
    // view.
    LogTrayView view([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(view.CanAsk());
    view.ShowBalloon("Tramox", "pc2 successfully connected to Tramox server");
    // The two line breaks become one space, which keeps a notice on a single log line. The caption
    // is left out.
    view.ShowWarning("Restart Tramox", "You need to restart.\r\n\r\nPlease close Tramox.");
    // False tells the caller that nothing was started; the attempt still leaves a log line with
    // the program's path.
    EXPECT_FALSE(view.StartProgram("/opt/tramox/tramox-console", "/opt/tramox/"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pc2 successfully connected to Tramox server",
                         "You need to restart. Please close Tramox.",
                         "Not started without a desktop: /opt/tramox/tramox-console"}));
}

}  // namespace
