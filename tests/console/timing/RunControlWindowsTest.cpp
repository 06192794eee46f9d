/*
 * Drives two rule models directly, then the stop and flag-time dialogs and the whole timing window
 * on top of a scripted server. Load delivers an event with three runs through the server's
 * messages, and the tests then act on the widgets as an operator would. Results are read from what
 * a dialog shows or returns and from the rows and journal the server holds. Checks on server rows
 * come after Answer, which lets the messages sent so far be handled.
 */
#include "console/controls/RMRunComboBox.h"
#include "console/timing/FlagTimeDialog.h"
#include "console/timing/FlagTimeModel.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/StopRunDialog.h"
#include "console/timing/StopRunModel.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingManager.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ids rise in schedule order. Zero stays free because it stands for no run, both in ComboRun
// and in the next run a stop gives back.
constexpr uint32_t kFirst = 0x40000001;
constexpr uint32_t kSecond = 0x40000002;
constexpr uint32_t kLast = 0x40000003;
constexpr uint32_t kRunning = 0x2;
constexpr uint32_t kStopped = 0x4;
// 12:34:56.123456 on a day in 2026.
constexpr int64_t kDay = 20'000 * 86'400'000'000LL;
// The time of day is 45,296 s after midnight, plus 123,456 microseconds. The last three digits lie
// below a millisecond, so a picker that dropped them would be noticed.
constexpr int64_t kFlagTime = kDay + ((12 * 60 + 34) * 60 + 56) * 1'000'000LL + 123'456;

std::string Name(uint32_t runId) {
    return "Run " + std::to_string(runId);
}

class RunControlWindowsTest : public ::testing::Test {
protected:
    RunControlWindowsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        // The table is shared through a bare pointer to a member of this fixture, so it is filled
        // first and withdrawn in TearDown, before the member is destroyed.
        CZelStyleTable::SetCurrent(&m_styles);
    }
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // The event's three runs in schedule order, with their flag words.
    void Load(uint32_t first, uint32_t second, uint32_t last) {
        // The runs arrive in the body of the connect acknowledgement, after the greeting. The
        // fixture's tests therefore load before they look a run up.
        m_echo.Greet();
        ServerForms::FullDataSet set;
        set.events = {{0x80000000, "Competitor Database"}, {RMCommFixture::kEvent, "Club race"}};
        set.runs = {{kFirst, first}, {kSecond, second}, {kLast, last}};
        m_echo.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        m_echo.Answer();
    }
    CRun* Run(uint32_t id) { return m_echo.Comm().FindRun(id); }
    // Gives the id stored with the selected entry, or 0 when nothing is selected, which Qt reports
    // as index -1.
    uint32_t ComboRun(CStopRunDialog& dialog) {
        CRMRunComboBox& combo = dialog.RunCombo();
        return combo.currentIndex() < 0
                   ? 0
                   : static_cast<uint32_t>(combo.GetItemData(combo.currentIndex()));
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
};

// The result is an index into the entries, not a run id. In the date line case the stopped run is
// at 1, the 0 at 2 is skipped and 3 comes back. The merge case shows that being positive is not
// enough: 0x20000001 is passed over too. Reaching the end, or not finding the stopped run, gives
// -1.
TEST(StopRunModelTest, TheNextRunEntryPassesOverHeaderLines) {
    struct Case {
        const char* name;
        std::vector<int64_t> entries;
        uint32_t stopped;
        int next;
    };
    // Group and date lines carry 0 or less.
    const Case cases[] = {
        {"next in line", {0, kFirst, kSecond, kLast}, kFirst, 2},
        {"over a date line", {0, kFirst, 0, kSecond}, kFirst, 3},
        {"over a merge", {kFirst, 0x20000001, kSecond}, kFirst, 2},
        {"last run", {0, kFirst, kSecond, 0}, kSecond, -1},
        {"not listed", {0, kFirst, kSecond}, kLast, -1},
        {"empty", {}, kFirst, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StopRunModel::NextRunEntry(c.entries, c.stopped), c.next) << c.name;
    }
}

TEST(StopRunModelTest, OkAndTheRunItStarts) {
    using A = StopRunModel::OkAction;
    // The list is opened when the box is ticked, nothing is selected (-1) and there are entries to
    // choose from (3). With an empty list OK has to close, as there is nothing to pick.
    EXPECT_EQ(StopRunModel::OnOk(true, -1, 3), A::kOpenList);
    EXPECT_EQ(StopRunModel::OnOk(true, -1, 0), A::kClose);
    EXPECT_EQ(StopRunModel::OnOk(true, 1, 3), A::kClose);
    EXPECT_EQ(StopRunModel::OnOk(false, -1, 3), A::kClose);

    // The arguments are the tick, the chosen run, that run's flags and the run being stopped. A
    // run that is already running may still be next; the stopped bit rules it out, even with the
    // running bit set beside it.
    EXPECT_EQ(StopRunModel::NextRun(true, kSecond, 0, kFirst), kSecond);
    EXPECT_EQ(StopRunModel::NextRun(true, kSecond, kRunning, kFirst), kSecond);
    EXPECT_EQ(StopRunModel::NextRun(false, kSecond, 0, kFirst), 0u) << "Not ticked";
    EXPECT_EQ(StopRunModel::NextRun(true, kSecond, kStopped, kFirst), 0u) << "Stopped";
    EXPECT_EQ(StopRunModel::NextRun(true, kSecond, kRunning | kStopped, kFirst), 0u);
    EXPECT_EQ(StopRunModel::NextRun(true, kFirst, kRunning, kFirst), 0u) << "The run itself";
    EXPECT_EQ(StopRunModel::NextRun(true, 0, 0, kFirst), 0u);
}

TEST(FlagTimeModelTest, PicturesEditingAndWriting) {
    // Colour starts at bit 16 and kind at bit 19, so flag(4, 3) is 0x10 | 0x40000 | 0x180000 =
    // 0x1C0010. Kinds 2 and 3 win over the colour: colour 4 alone gives 14561, with kind 3 it
    // gives 14562.
    auto flag = [](uint32_t colour, uint32_t kind) { return 0x10u | colour << 16 | kind << 19; };
    EXPECT_EQ(FlagTimeModel::PictureId(flag(0, 0)), 14567);
    EXPECT_EQ(FlagTimeModel::PictureId(flag(1, 0)), 14554);
    EXPECT_EQ(FlagTimeModel::PictureId(flag(2, 0)), 14570);
    EXPECT_EQ(FlagTimeModel::PictureId(flag(3, 0)), 14569);
    EXPECT_EQ(FlagTimeModel::PictureId(flag(4, 0)), 14561);
    EXPECT_EQ(FlagTimeModel::PictureId(flag(0, 1)), 14567) << "White goes by its colour";
    EXPECT_EQ(FlagTimeModel::PictureId(flag(1, 2)), 14549) << "Finish by kind";
    EXPECT_EQ(FlagTimeModel::PictureId(flag(4, 3)), 14562) << "Stop by kind";

    RMLapRow row;
    row.passingTime = kFlagTime;
    // Equal time4 and time5 make the flag editable; the 2 ms difference set further down is enough
    // to refuse it. A write also needs an edit and a time that differs from the stored one.
    row.time4 = row.time5 = kFlagTime;
    EXPECT_TRUE(FlagTimeModel::CanEdit(row));
    EXPECT_FALSE(FlagTimeModel::ShouldWrite(row, false, kFlagTime + 1)) << "Not edited";
    EXPECT_FALSE(FlagTimeModel::ShouldWrite(row, true, kFlagTime)) << "Edited back";
    EXPECT_TRUE(FlagTimeModel::ShouldWrite(row, true, kFlagTime + 1));
    row.time5 = kFlagTime + 2'000;
    EXPECT_FALSE(FlagTimeModel::CanEdit(row));
    EXPECT_FALSE(FlagTimeModel::ShouldWrite(row, true, kFlagTime + 1));
}

TEST_F(RunControlWindowsTest, TheStopDialogOffersTheNextRun) {
    Load(kRunning, 0, 0);
    m_profile.Profile().WriteProfileInt("Dozeze", "SelectNext", 1);
    CStopRunDialog dialog(&m_echo.Comm(), Run(kFirst));
    dialog.show();
    QApplication::processEvents();

    auto* text = dynamic_cast<QLabel*>(dialog.GetDlgItem(CStopRunDialog::kTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(),
              "Are you sure you want to Stop Dozeze of \"" + Name(kFirst) + "\"?");
    EXPECT_TRUE(text->font().bold());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Confirm Stop Run");
    EXPECT_TRUE(dialog.SelectNext().isChecked()) << "From the profile";
    EXPECT_TRUE(dialog.SelectNext().isEnabled());
    EXPECT_EQ(ComboRun(dialog), kSecond);
    EXPECT_TRUE(dialog.RunCombo().isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "stop-run")));

    dialog.SelectNext().setChecked(false);
    EXPECT_FALSE(dialog.RunCombo().isEnabled());
    dialog.SelectNext().setChecked(true);
    EXPECT_TRUE(dialog.RunCombo().isEnabled());

    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetNextRunId(), kSecond);
    // Read with -1 as the fallback, so a missing entry cannot pass for a saved choice.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dozeze", "SelectNext", -1), 1);
}

TEST_F(RunControlWindowsTest, UntickedTheStopStartsNothingAndTheChoiceIsKept) {
    Load(kRunning, 0, 0);
    CStopRunDialog dialog(&m_echo.Comm(), Run(kFirst));
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.SelectNext().isChecked()) << "The profile's default";
    EXPECT_FALSE(dialog.RunCombo().isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.GetNextRunId(), 0u);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dozeze", "SelectNext", -1), 0);
}

TEST_F(RunControlWindowsTest, OnTheLastRunTheComboIsEmptyAndDisabled) {
    // Nothing follows the last run, so the ticked setting in the profile has no effect: the box is
    // greyed together with the combo, and OK gives 0.
    Load(kStopped, kStopped, kRunning);
    m_profile.Profile().WriteProfileInt("Dozeze", "SelectNext", 1);
    CStopRunDialog dialog(&m_echo.Comm(), Run(kLast));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.RunCombo().count(), 0);
    EXPECT_FALSE(dialog.RunCombo().isEnabled());
    EXPECT_FALSE(dialog.SelectNext().isEnabled());
    // A run that changes meanwhile does not fill it again.
    m_echo.Comm().ModifyRun(kFirst)->SetRunName("Renamed");
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    EXPECT_EQ(dialog.RunCombo().count(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.GetNextRunId(), 0u);
}

TEST_F(RunControlWindowsTest, AStoppedRunChosenAsNextStartsNothing) {
    Load(kRunning, 0, kStopped);
    m_profile.Profile().WriteProfileInt("Dozeze", "SelectNext", 1);
    CStopRunDialog dialog(&m_echo.Comm(), Run(kFirst));
    dialog.show();
    QApplication::processEvents();
    // A stopped run can be selected in the combo; it is turned down on OK. The dialog still ends
    // with IDOK, so the stop is confirmed and just the start of a next run is dropped.
    dialog.RunCombo().SelectRun(Run(kLast));
    ASSERT_EQ(ComboRun(dialog), kLast);
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetNextRunId(), 0u);
}

class FlagTimeDialogTest : public RunControlWindowsTest {
protected:
    // A flag row of the first run, held by the server and loaded in its lap view.
    const CRMLapViewRow* Flag(int64_t rtc, int64_t utc) {
        Load(kRunning, 0, 0);
        RMLapRow row = LapRow(7, kFlagTime, -1, CRMLapViewRow::kKindFlag, 0);
        row.flags |= 1u << CRMLapViewRow::kColourShift;
        row.time4 = rtc;
        row.time5 = utc;
        // The server must hold the row before the view is requested; Answer then delivers it and
        // FindRow(7) can find it. The pointer returned leads into the view's rows.
        m_echo.SetLapRows(kFirst, {row});
        CRMLapView* view = m_echo.Comm().GetLapView(kFirst, 0);
        m_observer.AttachLapView(view);
        m_echo.Answer();
        return view != nullptr ? view->FindRow(7) : nullptr;
    }
    void Open(CFlagTimeDialog& dialog) {
        dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
        dialog.show();
        QApplication::processEvents();
        // Counted after loading and showing, so that Sent covers what the dialog's own actions put
        // in the journal.
        m_before = m_echo.Journal().size();
    }
    size_t Sent() const { return m_echo.Journal().size() - m_before; }

    RecordingLapObserver m_observer;
    size_t m_before = 0;
};

TEST_F(FlagTimeDialogTest, AnUntouchedTimeIsNotWritten) {
    const CRMLapViewRow* row = Flag(kFlagTime, kFlagTime);
    ASSERT_NE(row, nullptr);
    CFlagTimeDialog dialog(Run(kFirst), *row);
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Change Flag Time");
    EXPECT_TRUE(dialog.Picker().isEnabled());
    EXPECT_EQ(dialog.Picker().GetDuration(), kFlagTime);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "flag-time")));
    dialog.accept();
    m_echo.Answer();
    EXPECT_FALSE(dialog.IsWritten());
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].passingTime, kFlagTime);
}

TEST_F(FlagTimeDialogTest, AnEditedTimeKeepsItsMicroseconds) {
    const CRMLapViewRow* row = Flag(kFlagTime, kFlagTime);
    ASSERT_NE(row, nullptr);
    CFlagTimeDialog dialog(Run(kFirst), *row);
    Open(dialog);
    // stepBy acts on the current field, so the field is chosen first. Two steps take
    // 12:34:56.123456 to 12:34:58.123456. The row count of one shows that the flag is changed in
    // place, not added again.
    dialog.Picker().SetCurrentField(DurationFieldModel::Field::kSeconds);
    dialog.Picker().stepBy(2);
    dialog.accept();
    m_echo.Answer();
    EXPECT_TRUE(dialog.IsWritten());
    EXPECT_EQ(Sent(), 1u) << "One change, one commit";
    ASSERT_EQ(m_echo.Rows(kFirst).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].passingTime, kFlagTime + 2'000'000)
        << "The day and the microseconds below the shown decimals stay";
}

TEST_F(FlagTimeDialogTest, AFlagWhoseClocksDifferIsNotChanged) {
    const CRMLapViewRow* row = Flag(kFlagTime, kFlagTime - 3'000'000);
    ASSERT_NE(row, nullptr);
    CFlagTimeDialog dialog(Run(kFirst), *row);
    Open(dialog);
    EXPECT_FALSE(dialog.Picker().isEnabled());
    // Even a change that reached the picker is not written.
    dialog.Picker().SetCurrentField(DurationFieldModel::Field::kSeconds);
    // Disabling a widget holds back user input but not calls made in code, so the check at writing
    // time has to hold by itself.
    dialog.Picker().stepBy(1);
    dialog.accept();
    m_echo.Answer();
    EXPECT_FALSE(dialog.IsWritten());
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].passingTime, kFlagTime);
}

// The run control in the timing window: keys through the window, flag buttons through the
// manager, and the stop dialog answered as the operator would.
class TimingRunControlTest : public RunControlWindowsTest {
protected:
    // The window goes first, while the style table is still current, because the base TearDown
    // withdraws the table.
    void TearDown() override {
        m_window.reset();
        RunControlWindowsTest::TearDown();
    }
    CTimingContainer& Window() {
        if (!m_window) {
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1000, 600);
            m_window->show();
        }
        return *m_window;
    }
    void Open(uint32_t runId) {
        Window().OpenRun(Run(runId));
        m_echo.Answer();
        QApplication::processEvents();
    }
    // Answers the next stop dialog once its modal loop runs: ticks "start the next run" or not.
    void AnswerStopDialog(bool startNext, bool ok) {
        // A zero timer fires once an event loop runs, here the one inside the modal dialog. It
        // must be set before AddFlag, which does not return until the dialog is closed. The newest
        // dialog is at the back of the stack; if it is of another type, or there is none, it is
        // left alone and m_stopDialogSeen is false.
        QTimer::singleShot(0, [this, startNext, ok] {
            const std::vector<CZelDialog*>& stack = CZelDialog::ModalStack();
            auto* dialog = stack.empty() ? nullptr : dynamic_cast<CStopRunDialog*>(stack.back());
            m_stopDialogSeen = dialog != nullptr;
            if (dialog == nullptr) {
                return;
            }
            dialog->SelectNext().setChecked(startNext);
            ok ? dialog->accept() : dialog->reject();
        });
    }

    std::unique_ptr<CTimingContainer> m_window;
    bool m_stopDialogSeen = false;
};

TEST_F(TimingRunControlTest, F5ThroughTheWindowStartsTheRunWithAGreenFlag) {
    Load(0, 0, 0);
    Open(kFirst);
    // 116 is the key code of F5. The time handed in with the key becomes the flag's passing time,
    // and the expected flag word is 0x10 | 0x10000 = 0x10010: colour 1, kind 0.
    Window().OnKey(116, kFlagTime);
    m_echo.Answer();
    ASSERT_EQ(m_echo.Rows(kFirst).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].flags, 0x10u | 1u << 16);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].passingTime, kFlagTime);
    EXPECT_EQ(Run(kFirst)->GetFlags() & kRunning, kRunning);
}

TEST_F(TimingRunControlTest, TheStopButtonWithTheNextRunOpensAndStartsIt) {
    Load(kRunning, 0, 0);
    Open(kFirst);
    AnswerStopDialog(true, true);
    // Colour 0 with kind 3 is the stop flag, 0x10 | 0x180000 = 0x180010. The queued answer accepts
    // the dialog during this call, and the next run's flag then takes the same time as the stop.
    Window().GetDialog().GetManager().AddFlag(0, 3);
    m_echo.Answer();
    QApplication::processEvents();
    EXPECT_TRUE(m_stopDialogSeen);
    ASSERT_EQ(m_echo.Rows(kFirst).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kFirst)[0].flags, 0x10u | 3u << 19);
    EXPECT_EQ(Window().GetRun(), Run(kSecond)) << "The window shows the next run";
    ASSERT_EQ(m_echo.Rows(kSecond).size(), 1u);
    EXPECT_EQ(m_echo.Rows(kSecond)[0].flags, 0x10u) << "A warm-up flag";
    EXPECT_EQ(m_echo.Rows(kSecond)[0].passingTime, m_echo.Rows(kFirst)[0].passingTime);
    EXPECT_EQ(Run(kSecond)->GetFlags() & kRunning, kRunning);
}

TEST_F(TimingRunControlTest, ACancelledStopDialogSendsNothing) {
    Load(kRunning, 0, 0);
    Open(kFirst);
    // Taken after the run is opened, so a message sent by the cancelled stop would show as a
    // difference. The box is ticked here too: the tick counts for nothing unless the dialog is
    // accepted.
    const size_t before = m_echo.Journal().size();
    AnswerStopDialog(true, false);
    Window().GetDialog().GetManager().AddFlag(0, 3);
    m_echo.Answer();
    EXPECT_TRUE(m_stopDialogSeen);
    EXPECT_EQ(m_echo.Journal().size(), before);
    EXPECT_EQ(Window().GetRun(), Run(kFirst));
}

}  // namespace
