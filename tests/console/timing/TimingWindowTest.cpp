/*
 * Runs the timing window offscreen against a scripted result manager and checks what it sends,
 * shows and passes on to its components. The fixture scripts two runs and creates the window on
 * first use; a test then opens a run, lets the echo answer and looks at the journals, views or
 * dialogs. Requests take effect only once Answer has been called, so the checks that depend on a
 * reply come after it. One journal belongs to the recording component and the other to the echo,
 * and together they show the order in which components and views are served.
 */
#include "console/app/DialogLib.h"
#include "console/controls/RMLapchart.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/timing/AcceptPassingDialog.h"
#include "console/timing/AcceptTrackRecordDialog.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/TimingComponent.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingHeaderModel.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/ui/ZelSplitterWnd.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kStoppedRun = RMCommFixture::kOtherRun;

// A component that writes down each call and what the comm had sent by then.
class RecordingComponent : public CTimingComponent {
public:
    // Keeps references only, so the journal and the echo have to outlive the window that owns this
    // component.
    RecordingComponent(std::vector<std::string>& journal, ResultManagerEcho& echo)
        : m_journal(journal), m_echo(echo) {}

    void SetRun(CRun* run) override {
        // Only the low byte of the run id is written, so 0x40000001 reads as 1 and 0x40000002 as
        // 2.
        m_journal.push_back("component set " + std::to_string(run->GetId() & 0xFF) + Sent());
    }
    void ClearRun() override { m_journal.push_back("component clear" + Sent()); }
    void OnKeyCommand(uint32_t key, int64_t timeUs) override {
        m_journal.push_back("component key " + std::to_string(key) + " " + std::to_string(timeUs));
    }

private:
    // Whether the lap view was subscribed or released by now, and how many table views were
    // asked for.
    std::string Sent() const {
        // Takes everything sent so far, not just what was sent since the last entry, so the counts
        // of an earlier opening are still included after a close. The ids appear in the fixed
        // order of the loop, which says nothing about the order of sending.
        const std::vector<uint16_t> ids = m_echo.SentIds();
        std::string text;
        for (uint16_t id : {RM_LapRows, RM_LapViewClose, RM_ViewSubscribe}) {
            const auto count = std::count(ids.begin(), ids.end(), id);
            if (count != 0) {
                text += " after " + std::to_string(id);
            }
            if (count != 0 && id == RM_ViewSubscribe) {
                text += " x" + std::to_string(count);
            }
        }
        return text;
    }

    std::vector<std::string>& m_journal;
    ResultManagerEcho& m_echo;
};

// Counts the paint events of a window and where they were.
class PaintWatch : public QObject {
public:
    // A Qt event filter sees the events of the watched object alone, so paints of child widgets
    // are not recorded.
    explicit PaintWatch(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        // Returning false lets the window handle the event as usual; true would swallow the paint.
        return false;
    }
    std::vector<QRect> rects;
};

// The window is held by pointer and created only when a test first asks for it, so a test can
// change the profile or the run beforehand. It is declared last, after the echo and the journal it
// refers to.
class TimingWindowTest : public ::testing::Test {
protected:
    TimingWindowTest() { OffscreenApplication::Get(); }

    // The style table, the loaded echo and the dialog library must all be in place before the
    // first call of Window(). The change of run type is committed and answered here, so that
    // exchange is over before any run is opened.
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        // The timed run is a race.
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        ScriptRun(kRun);
        ScriptRun(kStoppedRun);
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the dialog library and the style table it was built with
        // still exist.
        m_window.reset();
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Four competitors, three laps each, the run information and the results.
    void ScriptRun(uint32_t runId) {
        m_echo.SetCompetitors(runId, {{1, "7", "Anna", "Berg", 1001},
                                      {2, "12", "Ben", "Cole", 1002},
                                      {3, "23", "Clara", "Dahl", 1003},
                                      {4, "31", "David", "Eck", 1004}});
        // Four competitors with three laps each give the 12 lap rows the first test counts.
        m_echo.SetLapRows(runId, LapGrid(4, 3));
        // Times are in microseconds: 63 * 1,000,000 is the 1:03.000 given as text below.
        resultviews::RunInfoRow info;
        info.elapsedUs = 190 * 1'000'000LL;
        info.timeToGoUs = 250 * 1'000'000LL;
        info.lapsToGo = 3;
        info.bestLapUs = 63 * 1'000'000LL;
        info.bestLapText = "1:03.000";
        info.bestLapBy = "Anna Berg";
        m_echo.SetRunInfo(runId, {info});
        m_echo.SetResults(runId, {{1, 1, "7", "Anna Berg", 3, "1:03.000", "", ""},
                                  {2, 2, "12", "Ben Cole", 3, "1:04.000", "3.000", "3.000"},
                                  {3, 3, "23", "Clara Dahl", 3, "1:05.000", "6.000", "3.000"},
                                  {4, 4, "31", "David Eck", 3, "1:06.000", "9.000", "3.000"}});
    }

    // Returns the one window, building it if there is none. After m_window.reset() the next call
    // builds a fresh window with a new recording component, which writes to the same journal.
    CTimingContainer& Window() {
        if (!m_window) {
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1100, 640);
            m_window->show();
            auto component = std::make_unique<RecordingComponent>(m_journal, m_echo);
            // This inner call does not recurse further, because m_window is already set. The
            // recorder joins after the window's own components, so its entries show what those
            // have already requested.
            Window().GetDialog().GetManager().AddComponent(std::move(component));
        }
        return *m_window;
    }

    // The order matters: OpenRun sends the requests, Answer delivers the replies, and
    // processEvents lets the widgets work off what was queued by then.
    void Open(uint32_t runId) {
        Window().OpenRun(m_echo.Comm().FindRun(runId));
        m_echo.Answer();
        QApplication::processEvents();
    }

    // Counts over everything the echo has been sent, so a test that opens or closes several times
    // sees a running total.
    size_t Count(uint16_t id) const {
        const std::vector<uint16_t> ids = m_echo.SentIds();
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::vector<std::string> m_journal;
    std::unique_ptr<CTimingContainer> m_window;
};

TEST_F(TimingWindowTest, AnOpenedRunReachesTheComponentsBeforeTheViews) {
    // The recorder writes ids in decimal, so 32768 is 0x8000 and 32801 is 0x8021. Had the window's
    // own views come first, the count would be above three.
    Open(kRun);
    // The components before this one: the unrelated-transponder dialog subscribes the run's
    // results and unrelated transponders (0x8021), the short-lap question follows the run's lap
    // view (0x8000), and the auto-finish prompt the run information: three table views; the
    // window's views come after every component.
    ASSERT_EQ(m_journal, std::vector<std::string>{"component set 1 after 32768 after 32801 x3"});
    CTimingFrameWnd& frame = Window().GetDialog().GetFrame();
    CRMLapView* lapView = frame.GetLapchartView().GetLapchart()->GetLapView();
    ASSERT_NE(lapView, nullptr);
    EXPECT_EQ(lapView->GetRowCount(), 12u);
    EXPECT_EQ(frame.GetResultView().GetResultList().GetItemCount(), 4);
    ASSERT_NE(Window().GetRunInfoView(), nullptr);
    EXPECT_EQ(Window().GetRunInfoView()->GetRowCount(), 1u);
    // The unrelated-transponder dialog's two views come first, then the run information, asked
    // for by the auto-finish prompt, a component (the passing view and the header share it). The
    // results views after them are the result list's and the passing list's (best laps, sorted
    // apart).
    EXPECT_EQ(m_echo.JournalOf(RM_ViewSubscribe),
              (std::vector<std::string>{
                  "0x8021 lgView_Results 40000001", "0x8021 lgView_UnrelatedTx 40000001",
                  "0x8021 lgView_RunInfo 40000001", "0x8021 lgView_Results 40000001",
                  "0x8021 lgView_Results 40000001"}));
    // The run is opened once on the server, however many components and views use it.
    EXPECT_EQ(m_echo.JournalOf(DM_OpenRun), std::vector<std::string>{"0x0049 40000001"});
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Window(), "timing", "window")));
}

TEST_F(TimingWindowTest, ClosingLetsTheViewsGoFirstAndReleasesTheLapViewOnce) {
    Open(kRun);
    m_journal.clear();
    Window().CloseRun();
    // Id 32772 shows that the lap view was released before the components were told to clear. The
    // x5 is the total from opening, three views for the components and two for the window's lists,
    // so closing has subscribed to nothing new.
    EXPECT_EQ(m_journal,
              std::vector<std::string>{"component clear after 32768 after 32772 after 32801 x5"});
    EXPECT_EQ(Count(RM_LapViewClose), 1u);
    EXPECT_EQ(Window().GetRun(), nullptr);

    Window().CloseRun();
    EXPECT_EQ(Count(RM_LapViewClose), 1u) << "a second close sends nothing";
    EXPECT_EQ(m_journal.size(), 1u) << "nor clears the components again";

    // Opening another run closes the first: one more release, and the components hear both.
    Open(kRun);
    m_journal.clear();
    Open(kStoppedRun);
    // One release comes from the explicit close above and one from switching runs; clearing
    // m_journal does not reset the echo's count.
    EXPECT_EQ(Count(RM_LapViewClose), 2u);
    ASSERT_EQ(m_journal.size(), 2u);
    // Finding the text at position 0 makes this a prefix check, so the ids after it are left open.
    // The clear has to come before the set.
    EXPECT_EQ(m_journal[0].rfind("component clear", 0), 0u);
    EXPECT_EQ(m_journal[1].rfind("component set 2", 0), 0u);
}

TEST_F(TimingWindowTest, KeysReachEveryComponent) {
    Open(kRun);
    // The key 0x74 is 116 in decimal, which is how the recorder writes it.
    Window().OnKey(0x74, 123456);
    EXPECT_EQ(m_journal.back(), "component key 116 123456");
}

TEST_F(TimingWindowTest, ASwappedViewTypePutsTheLapChartBesideThePassings) {
    // Has to be written before Open, because the window takes its view type from the profile when
    // it is built.
    m_profile.Profile().WriteProfileInt("TimingFrameWnd", "ViewType", 5);
    Open(kRun);
    CTimingFrameWnd& frame = Window().GetDialog().GetFrame();
    EXPECT_EQ(frame.GetGeneralSplitter().widget(1), &frame.GetLapchartView());
    EXPECT_EQ(frame.GetPassingSplitter().widget(1), &frame.GetResultView());
    frame.SwitchView();
    // The window stores its view type when it is destroyed, so it must go before the profile is
    // read. The default of -1 tells a missing entry from a stored 0.
    m_window.reset();
    EXPECT_EQ(m_profile.Profile().GetProfileInt("TimingFrameWnd", "ViewType", -1), 0);

    Open(kRun);
    // The earlier frame reference died with its window, so the frame is fetched again. With type 0
    // the two views have changed places compared with type 5.
    CTimingFrameWnd& rebuilt = Window().GetDialog().GetFrame();
    EXPECT_EQ(rebuilt.GetGeneralSplitter().widget(1), &rebuilt.GetResultView());
    EXPECT_EQ(rebuilt.GetPassingSplitter().widget(1), &rebuilt.GetLapchartView());
    // The window writes its view type when it goes; the next one reads what was set after.
    m_window.reset();
    m_profile.Profile().WriteProfileInt("TimingFrameWnd", "ViewType", 1);
    Open(kRun);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Window(), "timing", "window-swapped")));
}

TEST_F(TimingWindowTest, ClearResultsTakesAStoppedRunBackInOneCommit) {
    // The finish on laps and the distance of 20 are committed before the run is opened, so the
    // check at the end can tell a kept lap count from a reset one.
    CModifyRun* laps = m_echo.Comm().ModifyRun(kStoppedRun);
    laps->SetFinishMethod(CBaseRun::kFinishLaps);
    laps->SetRaceDistance(20);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    Open(kStoppedRun);
    // Remembers how much was sent before the question, so that only messages caused by
    // ClearResults are compared.
    const size_t before = m_echo.Journal().size();

    m_services.messageBox.answers = {IDNO};
    Window().GetDialog().ClearResults();
    m_echo.Answer();
    EXPECT_EQ(m_echo.Journal().size(), before) << "No changes nothing";

    m_services.messageBox.answers = {IDYES};
    Window().GetDialog().ClearResults();
    // Both questions are counted, the one answered No and the one answered Yes, so index 1 is the
    // second.
    ASSERT_EQ(m_services.messageBox.shown.size(), 2u);
    EXPECT_EQ(m_services.messageBox.shown[1].caption, "Confirm Clear Results");
    EXPECT_EQ(m_services.messageBox.shown[1].text.rfind("Clear the results of Run ", 0), 0u);
    m_echo.Answer();
    std::vector<std::string> sent(m_echo.Journal().begin() + before, m_echo.Journal().end());
    // The list is compared as a whole, so any further message fails the test. The slice starts at
    // the old journal length, which is still right because No sent nothing.
    EXPECT_EQ(sent, (std::vector<std::string>{"0x0042 40000002", "0x0063 40000002"}));
    const CRun* run = m_echo.Comm().FindRun(kStoppedRun);
    EXPECT_FALSE(run->HasFlag(CBaseRun::kFlagStopped));
    EXPECT_EQ(run->GetRaceDistance(), 20) << "a run finished on laps keeps its lap count";

    // Now neither running nor stopped: nothing to clear, and nobody is asked.
    Window().GetDialog().ClearResults();
    // The count stays at two: a third question would mean that the state of the run was not
    // checked before asking.
    EXPECT_EQ(m_services.messageBox.shown.size(), 2u);
}

TEST_F(TimingWindowTest, PrintingGoesToThePrintDialogForTheRun) {
    Open(kRun);
    Window().GetDialog().PrintResults();
    Window().GetDialog().AdvancedPrintResults();
    // The classes come in the order of the calls: PrintResults leads to the template dialog and
    // AdvancedPrintResults to the designer preview.
    EXPECT_EQ(m_dialogs.ShownClasses(),
              (std::vector<std::string>{"CPrintTemplateDialog", "CDesignerPreviewDlg"}));
    ASSERT_EQ(m_dialogs.MadeOf("CPrintTemplateDialog").size(), 1u);
    EXPECT_EQ(m_dialogs.MadeOf("CPrintTemplateDialog")[0]->args.text, "") << "no template named";
}

TEST_F(TimingWindowTest, TheClockRepaintsTheHeaderBandAlone) {
    Open(kRun);
    // Installed after Open has processed its events, so paints finished by then are not recorded.
    PaintWatch header(Window());
    // Paint rectangles are compared for exact equality, so the band spans the full width and the
    // window must keep its size until the comparison is over.
    const QRect band(0, 0, Window().width(), TimingHeaderModel::kRepaintHeight);
    auto bandPaints = [&] { return std::count(header.rects.begin(), header.rects.end(), band); };
    // Three paints are awaited because a single one could belong to the first showing; repeated
    // ones show that the clock keeps running. Events are processed inside the condition, as no
    // event loop runs in the test.
    ASSERT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return bandPaints() >= 3;
    }));
    // Once the clock runs, nothing else of the window is painted (the first showing may still
    // have been under way before).
    const auto first = std::find(header.rects.begin(), header.rects.end(), band);
    for (auto rect = first; rect != header.rects.end(); ++rect) {
        EXPECT_EQ(*rect, band);
    }
    // Done only after the comparison, since resizing causes paints of its own. The small height
    // leaves little more than the header in the picture.
    Window().resize(Window().width(), TimingHeaderModel::kHeight + 3);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(Window(), "timing", "header")));
}

// Searches the window's children at every depth and expects exactly one dialog of the class. The
// count uses EXPECT because a fatal ASSERT is not possible in a function that returns a value.
template <typename Dialog>
Dialog& Component(CTimingContainer& window) {
    // The dialogs have no meta-objects of their own: found by their class.
    std::vector<Dialog*> found;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (auto* dialog = dynamic_cast<Dialog*>(child)) {
            found.push_back(dialog);
        }
    }
    EXPECT_EQ(found.size(), 1u);
    return *found.front();
}

// The id must belong to a button. Qt's click() emits its signal at once, so with a direct
// connection the dialog has handled the answer when this returns.
void Click(CZelDialog& dialog, int id) {
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
}

TEST_F(TimingWindowTest, F10AndTheQueuesPopTheirQuestionsUpOverAModalQuestion) {
    constexpr int64_t kSecond = 1'000'000;
    // A race on a track whose class A record is 61 s, with a minimum lap time of 50 s.
    m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 0, "", "A"},
                                 {2, "12", "Ben", "Cole", 1002, 0, "", "A"}});
    m_echo.SetTrackRecords(RMCommFixture::kEvent, {{1, "A", 61 * kSecond}});
    // The limits are chosen so that each lap below raises one question only: 45 s is under the 50
    // s minimum, while 58 s is above it and beats the 61 s record.
    m_echo.Comm().ModifyRun(kRun)->SetMinimumLapTime(50 * kSecond);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    Open(kRun);
    auto& shortLaps = Component<CAcceptPassingDialog>(Window());
    auto& records = Component<CAcceptTrackRecordDialog>(Window());
    auto& assign = Component<CAssignPassingDialog>(Window());
    ASSERT_TRUE(m_echo.Comm().FindRun(kRun)->HasFlag(CBaseRun::kFlagStarted));

    // F10: a manual passing at the key's time, which the server adds without competitor.
    Window().OnKey(121, 40'000 * kSecond);
    m_echo.Answer();
    ASSERT_TRUE(assign.isVisible());
    ASSERT_EQ(assign.GetModel().GetBuffer().GetCount(), 1u);
    // The row id is kept because the passing leaves the queue once it is deleted, and its flags
    // are checked at the end.
    const uint32_t first = assign.GetModel().GetBuffer().GetFront();
    EXPECT_EQ(m_echo.Comm().FindLapView(kRun)->FindRow(first)->GetPassingTime(), 40'000 * kSecond);
    EXPECT_FALSE(shortLaps.isVisible());
    EXPECT_FALSE(records.isVisible());

    // A modal dialog asks the operator something while a short lap, a record lap and a second
    // manual passing arrive: all three questions stand over it and take their answers.
    RMLapRow shortLap = LapRow(51, 40'010 * kSecond, 2, 0, 1002);
    shortLap.lapTime = 45 * kSecond;
    shortLap.flags |= CRMLapViewRow::kFlagInvalid;
    RMLapRow record = LapRow(52, 40'020 * kSecond, 1, 0, 1001);
    record.lapTime = 58 * kSecond;
    // SetLapRows is given the complete list, so the present rows are copied and the two new ones
    // appended to them.
    std::vector<RMLapRow> rows = m_echo.Rows(kRun);
    rows.insert(rows.end(), {shortLap, record});
    m_echo.SetLapRows(kRun, rows);
    CZelDialog modal(0, &Window());
    bool asked = false;
    // Runs while the message box is up, with the modal dialog still open beneath it. That is the
    // situation under test, so the arrivals, the checks and the clicks all have to happen in here.
    m_services.messageBox.whileShown = [&] {
        m_echo.DeliverRowAdded(shortLap);
        m_echo.DeliverRowAdded(record);
        Window().OnKey(121, 40'030 * kSecond);
        m_echo.Answer();
        // A modal dialog in Qt blocks windows that are not its children, so the questions have to
        // move under it to take an operator's input. Clicks made from code would not reveal the
        // blocking, which is why the parent is checked.
        for (CZelDialog* question : std::vector<CZelDialog*>{&shortLaps, &records, &assign}) {
            EXPECT_TRUE(question->isVisible()) << question->GetTemplateId();
            EXPECT_EQ(question->parentWidget(), &modal) << question->GetTemplateId();
        }
        // The second manual passing joins the queue of the open dialog instead of opening another
        // one.
        EXPECT_EQ(assign.GetModel().GetBuffer().GetCount(), 2u);
        Click(shortLaps, CAcceptPassingDialog::kYesId);
        Click(records, CAcceptTrackRecordDialog::kNoId);
        // Delete acts on the front of the queue, the first manual passing, so the dialog stays up
        // for the second while the other two close.
        Click(assign, CAssignPassingDialog::kDeleteId);
        m_echo.Answer();
        EXPECT_FALSE(shortLaps.isVisible());
        EXPECT_FALSE(records.isVisible());
        EXPECT_TRUE(assign.isVisible()) << "the second manual passing waits";
    };
    // DoModal does not return until the dialog ends, so the question is queued beforehand and runs
    // once the modal event loop is going. EndDialog then stops that loop; without it the test
    // would hang.
    QTimer::singleShot(0, &modal, [&] {
        asked = ZServices::MessageBox().Show(&modal, "Go on?", "Question", MB_YESNO) == IDYES;
        modal.EndDialog(IDOK);
    });
    modal.DoModal();
    // Proves that the queued question was shown and answered Yes; otherwise the checks inside the
    // callback might never have run.
    ASSERT_TRUE(asked);
    // A deleted passing keeps its row and is only flagged, so it can still be found by its id.
    EXPECT_NE(
        m_echo.Comm().FindLapView(kRun)->FindRow(51)->GetFlags() & CRMLapViewRow::kFlagDeleted, 0u)
        << "Yes deleted the short lap";
    EXPECT_NE(
        m_echo.Comm().FindLapView(kRun)->FindRow(first)->GetFlags() & CRMLapViewRow::kFlagDeleted,
        0u)
        << "Delete deleted the first manual passing";
    // The record would read 58 s if the answer No had been taken as Yes.
    EXPECT_EQ(m_echo.Comm().FindTrack(1)->GetTrackRecords().GetAt(0)->GetLapTime(), 61 * kSecond)
        << "No kept the record";
    // The second passing is still waiting, so the dialog has to survive the end of the modal
    // dialog it was placed under and return to its usual parent.
    EXPECT_EQ(assign.parentWidget(), &Window().GetDialog()) << "back home after the modal dialog";
    EXPECT_TRUE(assign.isVisible());
    assign.reject();
    EXPECT_FALSE(assign.isVisible());
}

}  // namespace
