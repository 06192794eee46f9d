// The timing page over a scripted result manager: the keys it subscribes, the run it opens from
// the server's current run and from the run combo, the current-run button, the oval tasks, the
// passing counter's F12 and the timing window's keys.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/controls/RMCommImages.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/timing/IPassingCounterWindow.h"
#include "console/timing/LineupDialog.h"
#include "console/timing/PassingView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingComponent.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingPage.h"
#include "console/timing/TimingPageModel.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/ZelButton.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZLog.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Model = TimingPageModel;

// kRun is the run the server is timing when the data is loaded, so the page opens it by itself.
// kStoppedRun is the second run, which tests open to have something else on the page.
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kStoppedRun = RMCommFixture::kOtherRun;

// The passing counter as the page holds it: an empty window that counts its resets.
class FakeCounter : public QWidget, public IPassingCounterWindow {
public:
    // The count lives in the fixture, so it can be read without reaching into the window, and the
    // reference must stay good for as long as the page holds the counter.
    explicit FakeCounter(int& resets) : m_resets(resets) {}
    QWidget& GetWindow() override { return *this; }
    void ResetCounter() override { ++m_resets; }

private:
    int& m_resets;
};

class FakeList : public QWidget, public IFramePane {
public:
    QWidget& GetWindow() override { return *this; }
};

// A component of the timing window that writes down the keys it hears.
class KeyJournal : public CTimingComponent {
public:
    explicit KeyJournal(std::vector<std::string>& journal) : m_journal(journal) {}
    void OnKeyCommand(uint32_t key, int64_t timeUs) override {
        // An entry is the key, a blank and the time: F5 at one second is written as "116 1000000".
        m_journal.push_back(std::to_string(key) + " " + std::to_string(timeUs));
    }

private:
    std::vector<std::string>& m_journal;
};

// Runs a real CTimingPage against a scripted server. The page is built only at the first call of
// Page(), so a test can first deliver settings, events or run flags that the page should find when
// it starts. SetUp registers state that outlasts a single object, namely the current style table,
// the dialog library and two panes, and TearDown must take all of it back before the next test.
class TimingPageTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so a widget cannot be a plain member here: Qt
    // needs the application object first. The page is therefore held by pointer and made later.
    TimingPageTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        // The table is a member of the fixture and only its address is handed over, so TearDown
        // has to set the current table back to null before the fixture goes.
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        resultviews::RunInfoRow info;
        info.elapsedUs = 190 * 1'000'000LL;
        info.lapsToGo = 3;
        info.flag = 1;
        m_echo.SetRunInfo(kRun, {info});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
        // The factory captures the fixture and would outlive it, which is why TearDown unregisters
        // it. The two fakes take the place of the page's passing counter and transponder list.
        CDialogFactory::RegisterPane(CTimingPage::kPassingCounter, [this](const DialogArgs&) {
            return std::make_unique<FakeCounter>(m_resets);
        });
        CDialogFactory::RegisterPane(CTimingPage::kIncompatibleTransponders, [](const DialogArgs&) {
            return std::make_unique<FakeList>();
        });
    }
    void TearDown() override {
        // The page goes first, while the dialog library, the style table and the scripted server
        // it was built on still exist. Left to the fixture's destructor, it would be destroyed
        // after the library.
        m_page.reset();
        CDialogFactory::UnregisterPane(CTimingPage::kPassingCounter);
        CDialogFactory::UnregisterPane(CTimingPage::kIncompatibleTransponders);
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Delivers the setting as a message from the server, so the page learns of it the way it would
    // from a real connection. The value is text, so "2" and "1" can be told apart.
    void SetOval(const std::string& value) {
        m_echo.Deliver(DM_SetSetting, [&](CVxBuffer& b) {
            DMSetting{"Enable Oval", value}.WriteTo(b);
        });
    }

    // The page as the console's frame makes it: its window, its module, then the data.
    CTimingPage& Page(CDMComm* decoders = nullptr) {
        // Later calls return the same page and ignore their argument, so a test that wants a
        // decoder connection must pass it in its first call.
        if (!m_page) {
            m_page = std::make_unique<CTimingPage>(nullptr, &m_echo.Comm(), decoders);
            m_page->resize(1280, 800);
            m_page->InitDialog();
            // m_keys is the module the page sends its key subscriptions to, and it has to be set
            // before the data is ready for the messages to be recorded there.
            m_page->SetContext(&m_keys, nullptr);
            m_page->show();
            m_page->OnDataReady();
            // The page is returned only after the server's answers are in, so a test finds the run
            // already open.
            Settle();
        }
        return *m_page;
    }

    // Lets the scripted server answer first and then runs the Qt events waiting after that.
    // Reversed, events caused by the answers would still be pending when the test looks.
    void Settle() {
        m_echo.Answer();
        QApplication::processEvents();
    }

    // Replaces the whole flag word of a run through the connection, as a client's change, and
    // waits for the server's answer. Passing 0 for kRun leaves the server without a current run.
    void SetRunFlags(uint32_t runId, uint32_t flags) {
        m_echo.Comm().ModifyRun(runId)->SetFlags(flags);
        m_echo.Comm().CommitChanges(0, 0);
        Settle();
    }

    CRun* Run(uint32_t id) { return m_echo.Comm().FindRun(id); }
    // Gives 0 when no run is open. Like the task helpers below it goes through Page(), so it
    // builds the page if none exists yet.
    uint32_t OpenId() {
        CRun* run = Page().GetOpenRun();
        return run != nullptr ? run->GetId() : 0;
    }
    // Searches the task list anew at each call, because a change of the oval setting adds or
    // removes a task. The pointer belongs to the list and should not be kept across such a change.
    const TasksModel::Task* FindTask(uint32_t command) {
        for (const auto& group : Page().GetTasks()->Tasks().GetGroups()) {
            for (const auto& task : group->tasks) {
                if (task->command == command) {
                    return task.get();
                }
            }
        }
        return nullptr;
    }
    bool HasTask(uint32_t command) { return FindTask(command) != nullptr; }
    // False for a missing task as well as for a disabled one, so a test that must tell them apart
    // also needs HasTask.
    bool TaskEnabled(uint32_t command) {
        const TasksModel::Task* task = FindTask(command);
        return task != nullptr && task->enabled;
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    FakeModule m_keys;
    // Outlives the page, whose timeline list lets go of it.
    DecoderManagerScript m_decoders;
    int m_resets = 0;
    // Empty until the first Page(). It is declared last, so it would be destroyed before the
    // objects the page points to even if TearDown had not reset it.
    std::unique_ptr<CTimingPage> m_page;
};

TEST_F(TimingPageTest, SubscribesItsFifteenKeysOnce) {
    Page();
    std::vector<uint32_t> keys;
    for (CMessage* message : m_keys.Sent()) {
        ASSERT_EQ(message->GetId(), 0x32);
        // The read position has to go back to the start before the fields are taken out: first the
        // flag, then the key.
        message->Rewind();
        int32_t flag = 0;
        uint32_t key = 0;
        message->GetInt32(flag).GetUInt32(key);
        EXPECT_EQ(flag, 1);
        keys.push_back(key);
    }
    // Comparing the full list in order also rules out a key subscribed twice.
    EXPECT_EQ(keys, Model::HotKeys());
}

TEST_F(TimingPageTest, OpensTheServersRunningRunAndHidesTheCurrentRunButton) {
    // No run is chosen by the test: building the page is enough for it to open the one the server
    // is timing.
    EXPECT_EQ(OpenId(), kRun);
    EXPECT_EQ(Page().GetEvent()->GetId(), RMCommFixture::kEvent);
    EXPECT_EQ(Page().GetRunCombo()->GetItemData(Page().GetRunCombo()->currentIndex()),
              static_cast<int64_t>(kRun));
    EXPECT_FALSE(Page().GetCurrentRunButton()->isVisible());
    EXPECT_FALSE(Page().GetCurrentRunButton()->isEnabled());
    EXPECT_FALSE(Page().IsOval());
    EXPECT_FALSE(HasTask(Model::kCreateLineup));
    // The tasks follow the open run on the page's clock.
    EXPECT_TRUE(ProcessEventsUntil([this] { return TaskEnabled(Model::kEditRun); }));
    EXPECT_TRUE(TaskEnabled(Model::kTrackChart));
    EXPECT_FALSE(TaskEnabled(Model::kClearResults)) << "the run is running";
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Page(), "timing", "page")));
}

TEST_F(TimingPageTest, AFinishedRunReportedCurrentDoesNotReplaceTheOpenRun) {
    Page().OpenRun(Run(kStoppedRun));
    Settle();
    ASSERT_EQ(OpenId(), kStoppedRun);
    // The server times kRun: the button offers it.
    EXPECT_TRUE(Page().GetCurrentRunButton()->isEnabled());
    EXPECT_EQ(Page().GetCurrentRunButton()->GetWindowTextUtf8(), "Switch to active run");

    // The open run is not running here, so the reported one may take its place. Below, the other
    // run is given the stopped bit before it is reported, and kRun stays.
    Page().OnCurrentRunChanged(Run(kRun));
    EXPECT_EQ(OpenId(), kRun) << "a run that is not finished is followed";
    SetRunFlags(kStoppedRun, CBaseRun::kFlagStarted | CBaseRun::kFlagStopped);
    Page().OnCurrentRunChanged(Run(kStoppedRun));
    EXPECT_EQ(OpenId(), kRun);
}

TEST_F(TimingPageTest, TheCurrentRunButtonKeepsItsStateWhenTheServerStopsTiming) {
    Page().OpenRun(Run(kStoppedRun));
    Settle();
    ASSERT_TRUE(Page().GetCurrentRunButton()->isEnabled());
    // Taking the flags away ends the server's timing, so there is no current run left to offer.
    // The button must neither vanish nor be disabled by that, and the open run stays.
    SetRunFlags(kRun, 0);
    ASSERT_EQ(m_echo.Comm().GetCurrentRun(), nullptr);
    EXPECT_EQ(OpenId(), kStoppedRun);
    EXPECT_TRUE(Page().GetCurrentRunButton()->isEnabled());
    EXPECT_TRUE(Page().GetCurrentRunButton()->isVisible());

    // The button opens the server's current run, once there is one again.
    SetRunFlags(kRun, CBaseRun::kFlagStarted);
    // click() calls the handler directly, so the run is open when it returns and no Settle is
    // needed.
    Page().GetCurrentRunButton()->click();
    EXPECT_EQ(OpenId(), kRun);
    EXPECT_FALSE(Page().GetCurrentRunButton()->isVisible());
}

TEST_F(TimingPageTest, ALineThatIsNoRunSelectsTheFirstRunBelowIt) {
    Page().OpenRun(Run(kStoppedRun));
    Settle();
    CRMRunComboBox& combo = *Page().GetRunCombo();
    // Out of schedule mode the runs stand under their event's name.
    Page().GetScheduleCheck()->setChecked(false);
    combo.hidePopup();
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dozeze", "ShowSchedule", -1), 0);
    int header = -1;
    int firstRun = -1;
    // Finds the first line that is not a run and then the first run below it. A line counts as a
    // run when the connection knows its id, so the test does not depend on how many headings the
    // data set gives.
    for (int line = 0; line < combo.count(); ++line) {
        const bool run = Run(static_cast<uint32_t>(combo.GetItemData(line))) != nullptr;
        if (!run && header < 0) {
            header = line;
        }
        if (run && header >= 0 && firstRun < 0) {
            firstRun = line;
        }
    }
    ASSERT_GE(header, 0) << "the combo shows the runs under a heading";
    ASSERT_GT(firstRun, header);
    // Setting the index from code does not send activated in Qt, so the signal is raised by hand,
    // as if the operator had picked the heading.
    emit combo.activated(header);
    Settle();
    EXPECT_EQ(combo.currentIndex(), firstRun);
    EXPECT_EQ(OpenId(), static_cast<uint32_t>(combo.GetItemData(firstRun)));
}

TEST_F(TimingPageTest, OnlyAnOvalSettingOfOneOffersTheLineupAndAChangeRebuildsTheWindow) {
    // The sequence enters and leaves the oval state from both sides: 2 to 1, 1 to 0, 0 to 1 and 1
    // to 2. It ends with the setting off, so the "1" that follows is a real change.
    for (const char* value : {"2", "1", "0", "1", "2"}) {
        SetOval(value);
        Page().OnDataReady();
        Settle();
        const bool on = std::string(value) == "1";
        EXPECT_EQ(Page().IsOval(), on) << value;
        EXPECT_EQ(HasTask(Model::kCreateLineup), on) << value;
    }
    // A change of the setting builds a new timing window with the open run.
    const QPointer<CTimingContainer> before = Page().GetContainer();
    SetOval("1");
    EXPECT_TRUE(Page().IsOval());
    EXPECT_TRUE(before.isNull()) << "the old window is gone";
    EXPECT_EQ(OpenId(), kRun);
    EXPECT_TRUE(Page().GetContainer()->GetDialog().GetManager().IsOval());

    // On an oval the window's last component is the line-up dialog; the task shows it for a
    // chosen lap of a race.
    m_echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
    // Switching off and on again builds a new timing window, which then opens the run as a race.
    SetOval("0");
    SetOval("1");
    CLineupDialog* lineup = nullptr;
    // The dialog is found by its type among the children, and the first match is kept. It exists
    // from the start and is only hidden until the task asks for it.
    for (QObject* child : Page().GetContainer()->GetDialog().children()) {
        lineup = lineup != nullptr ? lineup : dynamic_cast<CLineupDialog*>(child);
    }
    ASSERT_NE(lineup, nullptr);
    EXPECT_FALSE(lineup->isVisible());
    Page().SendMessage(WM_COMMAND, Model::kCreateLineup);
    EXPECT_TRUE(lineup->isVisible());
    EXPECT_EQ(lineup->GetLayout(), CLineupDialog::kLapMode);
    // The red flag's key: the flag comes back from the server, and the dialog proposes going
    // back.
    constexpr uint32_t kF7 = 118;
    // Only the server's answer is needed here: the dialog changes its layout when the flag comes
    // back, not when the key is pressed. No lap has been completed under this flag's count, hence
    // "lap 0" in the text.
    Page().OnHotKey(kF7, 40'000'000'000);
    m_echo.Answer();
    EXPECT_EQ(lineup->GetLayout(), CLineupDialog::kIdle);
    EXPECT_EQ(dynamic_cast<QLabel*>(lineup->GetDlgItem(CLineupDialog::kFlagTextId))->text(),
              "Red Flag in lap 0, go back to lap");
}

TEST_F(TimingPageTest, F12ResetsTheCounterWithoutARunAndOtherKeysNeedOne) {
    std::vector<std::string> journal;
    // The journal joins the manager as one more component, so it hears exactly the keys the page
    // passes on to the timing window.
    Page().GetContainer()->GetDialog().GetManager().AddComponent(
        std::make_unique<KeyJournal>(journal));
    Page().OnHotKey(Model::kF5, 1'000'000);
    EXPECT_EQ(journal, std::vector<std::string>{"116 1000000"});

    // Losing the connection closes the run but keeps the page, which gives the state without a run
    // that the rest needs.
    Page().OnDisconnected();
    ASSERT_EQ(Page().GetOpenRun(), nullptr);
    Page().OnHotKey(Model::kF12, 2'000'000);
    // Exactly one reset: the earlier F5 went to the timing window and left the counter alone.
    EXPECT_EQ(m_resets, 1);
    Page().OnHotKey(Model::kF5, 3'000'000);
    Page().OnHotKey(Model::kCtrl | Model::kF5, 3'000'000);
    EXPECT_EQ(journal.size(), 1u) << "without a run the keys go nowhere";
}

TEST_F(TimingPageTest, TheMonitorTasksShowAndHideTheirWindowsAndSayWhatTheyWillDo) {
    Page().SendMessage(WM_COMMAND, Model::kPassingMonitor);
    ASSERT_NE(Page().GetPassingCounter(), nullptr);
    EXPECT_TRUE(Page().GetPassingCounter()->GetWindow().isVisible());
    // A missing task gives an empty caption, which matches none of the expected texts, so the
    // check fails instead of following a null pointer.
    auto caption = [this](uint32_t command) {
        const TasksModel::Task* task = FindTask(command);
        return task != nullptr ? task->caption : std::string();
    };
    EXPECT_EQ(caption(Model::kPassingMonitor), "Hide passing monitor");
    Page().SendMessage(WM_COMMAND, Model::kIncompatibleTransponders);
    EXPECT_TRUE(Page().GetIncompatibleTransponders()->GetWindow().isVisible());
    EXPECT_EQ(caption(Model::kIncompatibleTransponders), "Hide incompatible transponders");
    // The same command hides what it showed before. The window itself is kept, which is why the
    // counter can still be asked whether it is visible.
    Page().SendMessage(WM_COMMAND, Model::kPassingMonitor);
    EXPECT_FALSE(Page().GetPassingCounter()->GetWindow().isVisible());
    EXPECT_EQ(caption(Model::kPassingMonitor), "Show passing monitor");
}

TEST_F(TimingPageTest, TheEventsTimelinesStandAtTheBottomUnderTheTasks) {
    // The event runs on the data set's track, whose one timeline the list shows.
    CModifyEvent event;
    event.SetId(RMCommFixture::kEvent);
    event.SetEventName("Club race");
    event.SetParentId(0xFFFFFFFF);
    event.SetTrackId(1);
    // Delivered before the first Page(), so the page already finds the event with its track when
    // it fills the timeline list.
    m_echo.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    m_decoders.Connect({}, {});

    CDMTimelineListBox* list = Page(&m_decoders.Comm()).GetTimelineList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 1);
    const QRect place = list->geometry();
    EXPECT_EQ(place.height(), Model::kTimelineHeight);
    // QRect's bottom() is the last row inside the rectangle, so 1 is added to get the edge. With a
    // page 800 high the list ends at 795 and, being 72 high, starts at 723; the tasks end 6 above
    // that, at 717.
    EXPECT_EQ(place.bottom() + 1, Page().height() - 5);
    EXPECT_EQ(Page().GetTasks()->geometry().bottom() + 1, place.top() - 6);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Page(), "timing", "page-timelines")));
}

TEST_F(TimingPageTest, WithoutADecoderConnectionTheTasksReachTheBottom) {
    EXPECT_EQ(Page().GetTimelineList(), nullptr);
    // Without the list the tasks take over its space and end at 794 of 800.
    EXPECT_EQ(Page().GetTasks()->geometry().bottom() + 1, Page().height() - 6);
}

TEST_F(TimingPageTest, F5HandedToThePageStartsTheOpenRunWithAGreenFlag) {
    // kRun is running in the loaded data, so its flags are taken away first; otherwise F5 would
    // not be starting it.
    SetRunFlags(kRun, 0);
    ASSERT_EQ(m_echo.Comm().GetCurrentRun(), nullptr);
    Page().OpenRun(Run(kRun));
    Settle();
    ASSERT_EQ(OpenId(), kRun);
    // Picture and row count are noted before the key is pressed, so the checks below measure the
    // change and do not depend on the data set's own numbers.
    const int resting = CRMCommImages::GetRunImageIndex(*Run(kRun));
    const size_t rowsBefore = m_echo.Rows(kRun).size();

    constexpr int64_t kPressed = 36'000'000'000LL;  // 10:00:00
    Page().OnHotKey(Model::kF5, kPressed);
    Settle();

    const CRun* run = Run(kRun);
    EXPECT_TRUE(run->HasFlag(CBaseRun::kFlagStarted));
    EXPECT_EQ(CRMCommImages::GetRunImageIndex(*run), resting + CRMCommImages::kRunningOffset)
        << "the header shows the run running";
    // Must stop the test on a mismatch, because back() below is meant to be the one row the key
    // added.
    ASSERT_EQ(m_echo.Rows(kRun).size(), rowsBefore + 1);
    const RMLapRow& row = m_echo.Rows(kRun).back();
    // The row's flag word packs several numbers: the kind is cut out with its mask and shifted
    // down, and the colour is the three bits from kColourShift.
    EXPECT_EQ((row.flags & CRMLapViewRow::kKindMask) >> CRMLapViewRow::kKindShift,
              CRMLapViewRow::kKindFlag);
    EXPECT_EQ((row.flags >> CRMLapViewRow::kColourShift) & 7, 1u) << "green";
    // The flag carries the time handed over with the key, not the time at which the server stored
    // it.
    EXPECT_EQ(row.passingTime, kPressed);
    // The flag buttons follow the running run at once: stop, finish, white and red can be given.
    CPassingView& view = Page().GetContainer()->GetDialog().GetFrame().GetPassingView();
    for (PassingFlagButtons::Button button :
         {PassingFlagButtons::kRed, PassingFlagButtons::kWhite, PassingFlagButtons::kFinish,
          PassingFlagButtons::kStop}) {
        EXPECT_TRUE(view.GetFlagButton(button).isEnabled()) << button;
    }
    // A flag that is already out cannot be given again, so green is the one button that has to be
    // off.
    EXPECT_FALSE(view.GetFlagButton(PassingFlagButtons::kGreen).isEnabled()) << "green is out";
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Page(), "timing", "page-started")));
}

// The run a stop starts after the stopped one is handed to the page, as the operator's choice of
// it in the run box would be: the timing window times it and the run box shows it.
TEST_F(TimingPageTest, TheRunAStopStartsNextIsShownInTheRunBox) {
    Page().OpenRun(Run(kRun));
    Settle();
    CRMRunComboBox& runs = *Page().GetRunCombo();
    // currentIndex() is -1 when nothing is selected, and that must not be used to read an item.
    ASSERT_GE(runs.currentIndex(), 0);
    ASSERT_EQ(static_cast<uint32_t>(runs.GetItemData(runs.currentIndex())), kRun);
    // The run is opened through the timing window's run control and not through the page, so the
    // run box can only follow if the page is told.
    Page().GetContainer()->GetDialog().GetRunControl().OpenRun(*Run(kStoppedRun));
    Settle();
    EXPECT_EQ(OpenId(), kStoppedRun);
    ASSERT_GE(runs.currentIndex(), 0);
    EXPECT_EQ(static_cast<uint32_t>(runs.GetItemData(runs.currentIndex())), kStoppedRun)
        << "the run box shows " << runs.currentText().toStdString();
}

// The page, its timing window and its passing view make their controls in code: building them
// with a run open asks for no resource the console does not hold, so the console's log stays
// free of "resource missing" lines an operator's support would chase.
TEST_F(TimingPageTest, BuildingThePageAndItsTimingWindowFindsEveryResource) {
    std::vector<std::string> lines;
    const ZLog::Sink previous =
        ZLog::SetSink([&](std::string_view line) { lines.emplace_back(line); });
    // This is the first use of Page() in the test, so the whole construction happens while the
    // sink is listening.
    Page().OpenRun(Run(kRun));
    Settle();
    // Restored before any check: the sink refers to the local vector, and a failing ASSERT leaves
    // the function at once, which would keep a sink pointing at a vector that is gone.
    ZLog::SetSink(previous);
    // Without an open run the timing window would have had less to build, and a clean log would
    // prove little.
    ASSERT_EQ(OpenId(), kRun);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("resource missing"), std::string::npos) << line;
    }
}

}  // namespace
