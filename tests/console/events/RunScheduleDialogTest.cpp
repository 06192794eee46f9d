// The run schedule editor offscreen over the scripted result manager, made by name as the
// registration page makes it: the event's runs under their date headings, a click on a run
// opening the start time dialog (answered as the operator would) whose rescheduling moves the
// rest of the day, Close sending the edits in one commit, Esc sending nothing, Print sending them
// first, and a run deleted on another console dropped with the operator told. Writes the
// screenshots of the editor and of the start time dialog.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/events/EventDialogs.h"
#include "console/events/RunScheduleDialog.h"
#include "console/events/RunScheduleModel.h"
#include "console/events/RunScheduleSettingsDialog.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTasksControl.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/ScopedTimeZone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the schedule editor as an operator would and compares what its list shows with what
// reaches the result manager. The fixture delivers a group and four runs over two days to m_echo,
// then has the dialog factory build the editor on the same connection, so a later delivery acts
// like a change made on another console. Edits gather in the dialog's model and leave it on OK or
// Print. After either, the tests call Answer before they read the stored runs back.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr uint32_t kPractice = RMCommFixture::kRun;
constexpr uint32_t kHeat1 = RMCommFixture::kOtherRun;
constexpr uint32_t kHeat2 = 0x40000003;
constexpr uint32_t kFinal = 0x40000004;
// Midnight UTC on that date is 1'718'409'600. The fixture's zone XYZ-1 is one hour ahead of UTC,
// so local midnight comes 3600 seconds earlier.
constexpr int64_t kDay1 = 1'718'406'000;  // 2024-06-15 00:00 in the zone
constexpr int64_t kDay2 = kDay1 + 86'400;
constexpr int64_t kHour = 3600;

class RunScheduleDialogTest : public testing::Test {
protected:
    RunScheduleDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        // The style table is installed through a static pointer before the dialog is made, and it
        // points into this fixture.
        CZelStyleTable::SetCurrent(&m_styles);
        RegisterEventDialogs();
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kHeats);
        group.SetEventName("Heats");
        group.SetParentId(kEvent);
        // The group goes in ahead of the runs because each run delivered below names it as its
        // event.
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        SetRun(kPractice, "Practice", kDay1 + 9 * kHour, 0);
        SetRun(kHeat1, "Heat 1", kDay1 + 10 * kHour, 1);
        // 23:30 leaves half an hour before midnight, so a longer push carries this run into the
        // next day.
        SetRun(kHeat2, "Heat 2", kDay1 + 23 * kHour + 1800, 1);
        SetRun(kFinal, "Final", kDay2 + 10 * kHour, 2);
        m_echo.Answer();

        DialogArgs args;
        args.rmComm = &m_echo.Comm();
        args.id = kEvent;
        args.passThrough = &m_taskImages;
        m_made = CDialogFactory::CreateDialog("CRunScheduleDialog", args);
        m_dialog = dynamic_cast<CRunScheduleDialog*>(m_made.get());
        m_dialog->InitDialog();
        // Taken after InitDialog, so messages sent while loading or opening do not count as sent
        // by an edit.
        m_sentBefore = m_echo.Sent().size();
    }
    // m_styles dies with the fixture, so the static pointer is cleared here rather than left
    // dangling.
    ~RunScheduleDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // Delivers a run as the server would, adding it or modifying the stored one. The flags passed
    // in are added to those the run already has; none can be cleared this way.
    void SetRun(uint32_t id, const char* name, int64_t start, uint8_t type, uint32_t addFlags = 0) {
        CModifyRun run;
        if (const CRun* known = m_echo.Comm().FindRun(id)) {
            // Starting from the stored run keeps the fields that are not set below, so a
            // modification changes nothing else by accident.
            static_cast<CBaseRun&>(run) = *known;
        }
        run.SetId(id);
        run.SetEventId(kHeats);
        run.SetRunName(name);
        run.SetDateTime(static_cast<uint32_t>(start));
        run.SetType(type);
        run.SetFlags(run.GetFlags() | addFlags);
        // The message depends on whether the run is already stored: known ids arrive as a
        // modification, new ones as an addition.
        m_echo.Deliver(m_echo.Comm().FindRun(id) != nullptr ? DM_ModifyRun : DM_AddRun,
                       [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }

    // The list's rows as it shows them: the time column and the name column.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        CZelListCtrl& list = m_dialog->List();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            // A date heading has its date in the time column and no name, so it comes out as
            // "06/15/24|", while a run gives "09:00|Practice".
            shown.push_back(list.GetItemText(row, RunScheduleModel::kTimeColumn) + "|" +
                            list.GetItemText(row, RunScheduleModel::kNameColumn));
        }
        return shown;
    }

    // Clicks the run's row; the operator answers the start time dialog with the time of day and
    // the choice of the rest of the day, after checking what it shows.
    void EditByClick(uint32_t runId, QTime time, bool reschedule, const std::string& caption,
                     QTime shown) {
        bool answered = false;
        QTimer operatorActs;
        // OnListClick does not return until the start time dialog is closed, so the answer has to
        // come from a timer that fires inside the dialog's own event loop.
        QObject::connect(&operatorActs, &QTimer::timeout, [&] {
            auto* settings =
                dynamic_cast<CRunScheduleSettingsDialog*>(QApplication::activeModalWidget());
            // Ticks that come before the dialog is up find no settings dialog and do nothing;
            // ticks after the answer are ignored, so OK is pressed once.
            if (settings == nullptr || answered) {
                return;
            }
            answered = true;
            // One picture per fixture is enough; later edits in the same test skip it.
            if (!m_settingsShot) {
                m_settingsShot = true;
                EXPECT_TRUE(Screenshot::IsNotBlank(
                    Screenshot::Write(*settings, "events", "run-schedule-start-time")));
            }
            EXPECT_EQ(dynamic_cast<CUTF8Static*>(
                          settings->GetDlgItem(CRunScheduleSettingsDialog::kCaptionId))
                          ->GetWindowTextUtf8(),
                      caption);
            EXPECT_EQ(settings->TimeEdit().time(), shown);
            // "This run only" is the preset choice, so a call with reschedule false leaves the
            // buttons alone.
            EXPECT_TRUE(settings->ThisRunOnlyButton().isChecked());
            settings->TimeEdit().setTime(time);
            if (reschedule) {
                settings->RescheduleButton().setChecked(true);
            }
            dynamic_cast<QAbstractButton*>(settings->GetDlgItem(IDOK))->click();
        });
        // Must be started before OnListClick, which blocks; started after it, nobody would answer
        // the dialog.
        operatorActs.start(10);
        // The model's line number is used directly as the list row, headings counted in both.
        const int row = m_dialog->Model()->FindLine(runId);
        m_dialog->List().SelectRowRuns({{row, row}});
        m_dialog->OnListClick();
        // Fails when the click opened no start time dialog, in which case none of the checks in
        // the timer ran.
        EXPECT_TRUE(answered);
    }

    // Counts the run modifications among the commits, one for each run sent, so two changed runs
    // give 2.
    size_t RunCommits() const {
        size_t count = 0;
        for (const ResultManagerEcho::Commit& commit : m_echo.Commits()) {
            count += commit.messageId == DM_ModifyRun ? 1 : 0;
        }
        return count;
    }

    // Order matters here: members are destroyed in reverse, so the dialog in m_made goes before
    // the connection and the image list it was given pointers to. The zone and locale are set
    // first and outlive everything that formats a time.
    ScopedTimeZone m_zone{"XYZ-1"};
    ScopedLocale m_locale{LC_TIME, "C"};
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_echo;
    CZelTasksControl::ImageList m_taskImages;
    std::unique_ptr<IFactoryDialog> m_made;
    // Points into m_made and owns nothing; set it again whenever m_made is replaced.
    CRunScheduleDialog* m_dialog = nullptr;
    size_t m_sentBefore = 0;
    bool m_settingsShot = false;
};

// Moving Heat 1 from 10:00 to 21:00 is a shift of 11 hours. Heat 2, later on the same day, takes
// the same shift; Practice, which is earlier, and Final, which is on the next day, keep their
// times.
TEST_F(RunScheduleDialogTest, ReschedulesTheRestOfTheDayAndClosesWithOneCommit) {
    ASSERT_NE(m_dialog, nullptr);
    m_dialog->show();
    EXPECT_EQ(m_dialog->windowTitle().toStdString(), "Run Schedule Editor");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"06/15/24|", "09:00|Practice", "10:00|Heat 1",
                                                 "23:30|Heat 2", "06/16/24|", "10:00|Final"}));
    // A click on a heading opens nothing.
    m_dialog->List().SelectRowRuns({{0, 0}});
    // No operator timer is running at this point, so a dialog opened by mistake would block the
    // test here.
    m_dialog->OnListClick();

    EditByClick(kHeat1, QTime(21, 0), true, "Heats - Heat 1", QTime(10, 0));
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"06/15/24|", "09:00|Practice", "21:00|Heat 1", "06/16/24|",
                                        "10:00|Final", "06/15/24|", "10:30|Heat 2"}));
    // Row 0 is the date heading and row 1 Practice, so the edited run is still the selected one
    // after the list is rebuilt.
    EXPECT_EQ(m_dialog->List().GetSelectedRows(), std::vector<int>{2});
    // Rescheduling has changed the model and the list, but nothing has gone out yet.
    EXPECT_EQ(m_echo.Sent().size(), m_sentBefore);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*m_dialog, "events", "run-schedule")));

    dynamic_cast<QAbstractButton*>(m_dialog->GetDlgItem(IDOK))->click();
    m_echo.Answer();
    // Heat 1 and Heat 2 are sent; the two runs whose times did not change are not.
    EXPECT_EQ(RunCommits(), 2u);
    EXPECT_EQ(m_echo.Comm().FindRun(kHeat1)->GetDateTime(), kDay1 + 21 * kHour);
    // 23:30 plus 11 hours is 10:30 on the following day, hence kDay2 and not kDay1.
    EXPECT_EQ(m_echo.Comm().FindRun(kHeat2)->GetDateTime(), kDay2 + 10 * kHour + 1800);
    EXPECT_EQ(m_echo.Comm().FindRun(kFinal)->GetDateTime(), kDay2 + 10 * kHour);
}

// Covers the two other ways an edit can end: dropped with the dialog, or sent while the dialog
// stays open.
TEST_F(RunScheduleDialogTest, EscSendsNothingAndPrintSendsTheEditsFirst) {
    m_dialog->show();
    EditByClick(kPractice, QTime(8, 0), false, "Heats - Practice", QTime(9, 0));
    m_dialog->reject();
    m_echo.Answer();
    EXPECT_EQ(m_echo.Sent().size(), m_sentBefore);
    EXPECT_EQ(RunCommits(), 0u);

    // A dialog made again starts from the stored times; Print sends the edit and stays open with
    // the list rebuilt from the times sent.
    DialogArgs args;
    args.rmComm = &m_echo.Comm();
    args.id = kEvent;
    std::unique_ptr<IFactoryDialog> again =
        CDialogFactory::CreateDialog("CRunScheduleDialog", args);
    // The assignment destroys the first dialog and leaves m_dialog dangling until the next line
    // sets it.
    m_made = std::move(again);
    m_dialog = dynamic_cast<CRunScheduleDialog*>(m_made.get());
    m_dialog->InitDialog();
    m_dialog->show();
    // The 08:00 given to Practice went with the rejected dialog, so the stored 09:00 is back.
    EXPECT_EQ(Shown()[1], "09:00|Practice");
    // The operator enters a time of day and the run keeps its date: 23:30 becomes 00:15 on the
    // same June 15, which moves Heat 2 from last to first under that heading.
    EditByClick(kHeat2, QTime(0, 15), false, "Heats - Heat 2", QTime(23, 30));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"06/15/24|", "00:15|Heat 2", "09:00|Practice",
                                                 "10:00|Heat 1", "06/16/24|", "10:00|Final"}));
    EXPECT_TRUE(m_dialog->OnCommand(CRunScheduleDialog::kPrint));
    m_echo.Answer();
    EXPECT_EQ(RunCommits(), 1u);
    EXPECT_EQ(m_echo.Comm().FindRun(kHeat2)->GetDateTime(), kDay1 + 15 * 60);
    EXPECT_TRUE(m_dialog->isVisible());
    // Once sent, the edit no longer counts as a change, so the model has nothing left to send on
    // closing.
    EXPECT_FALSE(m_dialog->Model()->HasChanges());
}

// The deletion arrives while the same run has an unsent new start time, so both the line and the
// pending edit have to go.
TEST_F(RunScheduleDialogTest, ARunDeletedOnAnotherConsoleIsDroppedAndTheOperatorTold) {
    m_dialog->show();
    EditByClick(kHeat1, QTime(11, 0), false, "Heats - Heat 1", QTime(10, 0));
    // Heat 1 is already stored, so this goes out as a modification that carries the deleted flag.
    SetRun(kHeat1, "Heat 1", kDay1 + 10 * kHour, 1, CBaseRun::kFlagDeleted);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"06/15/24|", "09:00|Practice", "23:30|Heat 2",
                                                 "06/16/24|", "10:00|Final"}));
    // The list is right as soon as the message is delivered, but the notice needs the event loop
    // to run, so the test waits for it before reading shown[0].
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_services.messageBox.shown.empty(); }));
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The run \"Heat 1\" was deleted on another console and has been taken off the "
              "schedule. Its new start time is not sent.");
    dynamic_cast<QAbstractButton*>(m_dialog->GetDlgItem(IDOK))->click();
    m_echo.Answer();
    // The only pending edit belonged to the deleted run, so OK has nothing to commit.
    EXPECT_EQ(RunCommits(), 0u);
    // A deleted run stays in the store with its flag set; the editor must go by the flag, not by
    // whether the run can be found.
    EXPECT_TRUE(m_echo.Comm().FindRun(kHeat1)->HasFlag(CBaseRun::kFlagDeleted));
}

}  // namespace
