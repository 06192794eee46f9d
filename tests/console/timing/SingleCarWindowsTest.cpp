// The single-car panel above the lap chart of the timing window and the auto-finish prompt,
// offscreen over a scripted result manager: the panel shows the car on track and moves its bar in
// steps, inserts the flags at the end of an attempt, offers the other qualifiers through its menu
// and keeps its boxes in the profile; the prompt pops up with the seconds or laps left, even in
// front of a running modal dialog that keeps running, and its buttons reach the run record.
#include "console/app/DialogLib.h"
#include "console/controls/RMLapProgressBar.h"
#include "console/timing/AutoFinishDialog.h"
#include "console/timing/AutoFinishModel.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/SingleCarModel.h"
#include "console/timing/SingleCarQualifyingDialog.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/ui/ZelCounter.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every helper and test works on this one run, so rows, results and run info land where the opened
// window looks for them.
constexpr uint32_t kRun = RMCommFixture::kRun;
// Times are in microseconds, so kLap is 60,000,000 and shows as "1:00.000" on the panel.
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kLap = 60 * kSecond;

// The last argument of LapRow is 1000 plus the car, which gives 1001 for car 1 and so matches the
// numbers SetUp registers with the competitors. Lap 0 with no lap time stands for the passing that
// opens an attempt.
RMLapRow Passing(uint32_t id, int64_t time, int32_t car, uint16_t lap, int64_t lapTime) {
    RMLapRow row = LapRow(id, time, car, 0, 1000 + static_cast<uint32_t>(car));
    row.lap = lap;
    row.lapTime = lapTime;
    row.flags |= 1u << CRMLapViewRow::kColourShift;  // under green
    return row;
}

// A flag belongs to no car, hence the -1. The colour goes into the same bits that Passing fills
// with 1 for green.
RMLapRow Flag(uint32_t id, int64_t time, uint32_t colour) {
    RMLapRow row = LapRow(id, time, -1, CRMLapViewRow::kKindFlag);
    row.flags |= colour << CRMLapViewRow::kColourShift;
    return row;
}

// The widget has to be a QLabel, since the result of the cast is used directly.
QString LabelText(QWidget* widget) {
    return dynamic_cast<QLabel*>(widget)->text();
}

// Holds the scripted result manager, the profile and the fakes that a timing window runs on. Tests
// script the run and the profile first and reach the window through Window(), which builds it on
// first use. Results do not follow from the rows here: a test that adds a passing also sets the
// matching lap counts with SetLaps.
class SingleCarWindowsTest : public ::testing::Test {
protected:
    // Qt needs an application object before any widget exists, and the constructor runs ahead of
    // SetUp and the test body.
    SingleCarWindowsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        // Only the address of the member is registered, so TearDown has to clear it before the
        // fixture goes.
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "23", "Clara", "Dahl", 1003}});
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the dialog library and the current style table it was built
        // under are still in place.
        m_window.reset();
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Takes the laps driven by Anna and Ben; Clara stays at none. With anna = 1 her row has only
    // the 60 s time, and from 2 laps on the 59.25 s time as well. Ben gets no times whatever his
    // count.
    void SetLaps(int32_t anna, int32_t ben) {
        m_echo.SetLapTimeResults(
            kRun, {{1, 1, "7", "Anna Berg", anna, anna > 1 ? 59'250'000 : resultviews::kNoTime,
                    anna > 0 ? kLap : resultviews::kNoTime},
                   {2, 2, "12", "Ben Cole", ben, resultviews::kNoTime, resultviews::kNoTime},
                   {3, 3, "23", "Clara Dahl", 0, resultviews::kNoTime, resultviews::kNoTime}});
    }
    // The row is stored before its arrival is announced, so whoever reacts to the notice finds it
    // in the run. Changes made in reaction, such as a deletion, can be read from m_echo.Rows()
    // once this returns.
    void Arrive(const RMLapRow& row) {
        std::vector<RMLapRow> rows = m_echo.Rows(kRun);
        rows.push_back(row);
        m_echo.SetLapRows(kRun, rows);
        m_echo.DeliverRowAdded(row);
        m_echo.Answer();
    }

    // The window is built lazily so that a test can write profile entries and run settings
    // beforehand. After m_window.reset() another call would build a fresh window, so checks on
    // what the old one left behind must not go through here or the accessors below.
    CTimingContainer& Window() {
        if (!m_window) {
            // The lap chart pane wide and tall enough for the panel above the chart.
            ZProfile& profile = m_profile.Profile();
            profile.WriteProfileInt(CTimingFrameWnd::kSplitterSection,
                                    CTimingFrameWnd::kGeneralSplitter, 560);
            profile.WriteProfileInt(CTimingFrameWnd::kSplitterSection,
                                    CTimingFrameWnd::kPassingSplitter, 300);
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1300, 760);
            m_window->show();
        }
        return *m_window;
    }
    CLapchartFormView& View() { return Window().GetDialog().GetFrame().GetLapchartView(); }
    CSingleCarQualifyingDialog& Panel() { return View().GetPanel(); }
    QWidget* Item(int id) { return Panel().GetDlgItem(id); }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    // Declared last, so it would also be destroyed before the echo and the profile it uses.
    std::unique_ptr<CTimingContainer> m_window;
};

TEST_F(SingleCarWindowsTest, ThePanelAboveTheChartFollowsTheCarOnTrack) {
    CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
    // The flag is added to those the run already has, so its other settings survive.
    run->SetFlags(run->GetFlags() | SingleCarModel::kSingleCarFlag);
    run->SetType(CBaseRun::kTypeQualifying);
    // Three laps make the attempt; the laps label counts down from here, 3, then 2 after Anna's
    // first lap, and 0 when Ben is done.
    run->SetRaceDistance(3);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    // Anna's first lap ends 40 s ago on the console's clock.
    const int64_t start = GetCurrentTimeUs() - 100 * kSecond;
    // Green falls at 5 s, ahead of the first passing at 10 s, so the attempt begins under green.
    m_echo.SetLapRows(kRun, {Flag(1, start, 0), Flag(2, start + 5 * kSecond, 1)});
    SetLaps(0, 0);
    // The warm-up box off in the profile: the finish flag alone ends the attempt.
    m_profile.Profile().WriteProfileInt(SingleCarModel::kSection, SingleCarModel::kWarmupEntry, 0);

    Window().OpenRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    QApplication::processEvents();
    ASSERT_TRUE(View().IsPanelShown());
    ASSERT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().parentWidget(), &View().GetPanelHost());
    EXPECT_EQ(Panel().geometry().size(), View().GetPanelHost().size()) << "fills its host";
    // The test writes no entry for the finish box, so it comes up checked on its own, while the
    // warm-up box follows the 0 written above.
    EXPECT_TRUE(
        dynamic_cast<QCheckBox*>(Item(CSingleCarQualifyingDialog::kFinishBoxId))->isChecked());
    EXPECT_FALSE(
        dynamic_cast<QCheckBox*>(Item(CSingleCarQualifyingDialog::kWarmupBoxId))->isChecked());
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kHeaderId)), " On Track");

    // This passing starts the attempt and completes no lap, so all three laps are still to go.
    Arrive(Passing(10, start + 10 * kSecond, 1, 0, resultviews::kNoTime));
    SetLaps(0, 0);
    m_echo.Answer();
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kHeaderId)), " On Track: 7 Anna Berg");
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kLapsId)), "3");
    // A second car on the line during the attempt is deleted at the server.
    Arrive(Passing(11, start + 30 * kSecond, 2, 0, resultviews::kNoTime));
    EXPECT_NE(m_echo.Rows(kRun).back().flags & CRMLapViewRow::kFlagDeleted, 0u);

    // Anna's first lap: the bar follows her expected lap in steps of its own.
    Arrive(Passing(12, start + 60 * kSecond, 1, 1, kLap));
    SetLaps(1, 0);
    m_echo.Answer();
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kLapsId)), "2");
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kLastId)), "1:00.000");
    EXPECT_EQ(Panel().GetProgressBar().GetText(), "7");
    EXPECT_TRUE(Panel().IsProgressTimerActive());
    // No row arrives between the two readings, so only the panel's own timer can move the bar. The
    // wait runs the event loop, without which the timer would not fire.
    const double before = Panel().GetProgressBar().GetProgress();
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return Panel().GetProgressBar().GetProgress() > before; }));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(View(), "timing", "single-car")));

    // The choice of another qualifier: Ben's passing comes back, Anna's go.
    m_services.menuRunner.choices.push_back(SingleCarModel::kMenuFirstCar);
    dynamic_cast<QAbstractButton*>(Item(CSingleCarQualifyingDialog::kQualifierId))->click();
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    // Two entries precede the cars, which start at index 2. Clara has no passing and is not
    // offered. Ben's latest passing is at 30 s and Anna's at 60 s, so Ben comes first and is the
    // one chosen.
    ASSERT_EQ(m_services.menuRunner.shown[0].size(), 4u);
    // By the time of their latest passing, earliest first; Anna is the car on track.
    EXPECT_EQ(m_services.menuRunner.shown[0][2].text, "12 - Ben Cole");
    EXPECT_EQ(m_services.menuRunner.shown[0][3].text, "7 - Anna Berg");
    EXPECT_TRUE(m_services.menuRunner.shown[0][3].checked);
    m_echo.Answer();
    // Both of Anna's passings must now be deleted, and Ben's, deleted on arrival, restored. Flags
    // were made with car -1 and match neither branch.
    for (const RMLapRow& row : m_echo.Rows(kRun)) {
        const bool deleted = (row.flags & CRMLapViewRow::kFlagDeleted) != 0;
        if (row.competitorId == 1) {
            EXPECT_TRUE(deleted) << row.rowId;
        } else if (row.competitorId == 2) {
            EXPECT_FALSE(deleted) << row.rowId;
        }
    }
    SetLaps(0, 0);
    m_echo.Answer();
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kHeaderId)), " On Track: 12 Ben Cole");

    // Ben drives his three laps: one finish flag 1 ms before his last passing, and no other on
    // the refreshes that follow.
    for (uint16_t lap = 1; lap <= 3; ++lap) {
        // Ben's restored passing at 30 s opens his attempt, so his laps end at 90, 150 and 210 s,
        // under row ids 21 to 23.
        Arrive(Passing(20 + lap, start + (30 + 60 * lap) * kSecond, 2, lap, kLap));
        SetLaps(0, lap);
        m_echo.Answer();
    }
    // The same results once more: a refresh with the distance already reached must not insert a
    // second flag.
    SetLaps(0, 3);
    m_echo.Answer();
    std::vector<int64_t> flags;
    for (const RMLapRow& row : m_echo.Rows(kRun)) {
        // The ids given out by this test end at 23, so rows from 100000 up were inserted while it
        // ran. Comparing the whole vector checks the number of flags as well as the time: 210 s
        // less 1000 microseconds.
        if (row.rowId >= 100000) {
            flags.push_back(row.passingTime);
        }
    }
    EXPECT_EQ(flags, std::vector<int64_t>{start + 210 * kSecond - 1000});
    EXPECT_EQ(LabelText(Item(CSingleCarQualifyingDialog::kLapsId)), "0");

    // The boxes go back to the profile with the panel.
    dynamic_cast<QCheckBox*>(Item(CSingleCarQualifyingDialog::kWarmupBoxId))->setChecked(true);
    dynamic_cast<QCheckBox*>(Item(CSingleCarQualifyingDialog::kFinishBoxId))->setChecked(false);
    m_window.reset();
    // The fallback is the opposite of the expected value, here and below, so a missing entry fails
    // the check.
    EXPECT_EQ(m_profile.Profile().GetProfileInt(SingleCarModel::kSection,
                                                SingleCarModel::kFinishEntry, 1),
              0);
    EXPECT_EQ(m_profile.Profile().GetProfileInt(SingleCarModel::kSection,
                                                SingleCarModel::kWarmupEntry, 0),
              1);
}

// The run stays as the echo loads it, without the single-car flag or the qualifying type. The
// panel object exists all the same, but hidden and with no run in its model.
TEST_F(SingleCarWindowsTest, APracticeRunShowsNoPanel) {
    Window().OpenRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    QApplication::processEvents();
    EXPECT_FALSE(View().IsPanelShown());
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_FALSE(Panel().GetModel().HasRun());
}

// Turns the run into a ten-minute race that finishes on time and has no lap count, then lets tests
// feed the time and laps left through Info.
class AutoFinishWindowTest : public SingleCarWindowsTest {
protected:
    void SetUp() override {
        // The base has to go first, as it loads the echo whose run is changed next.
        SingleCarWindowsTest::SetUp();
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        run->SetType(CBaseRun::kTypeRace);
        run->SetFinishMethod(CBaseRun::kFinishTime);
        run->SetRaceTime(10 * 60 * kSecond);
        run->SetRaceDistance(AutoFinishModel::kNoLapCount);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_echo.SetRunInfo(kRun, {});
    }
    // Replaces the run info with a single row and delivers it, so the prompt has reacted by the
    // time this returns.
    void Info(int64_t timeToGo, int32_t lapsToGo, int32_t laps) {
        resultviews::RunInfoRow row;
        row.timeToGoUs = timeToGo;
        row.lapsToGo = lapsToGo;
        row.laps = laps;
        m_echo.UpdateRunInfo(kRun, {row});
        m_echo.Answer();
    }
    // This overload hides the base class's Item(int), so within these tests Item always looks in a
    // prompt and needs it as first argument.
    QWidget* Item(CAutoFinishDialog& dialog, int id) { return dialog.GetDlgItem(id); }
    std::string Counter(CAutoFinishDialog& dialog) {
        return dynamic_cast<CZelCounter*>(Item(dialog, CAutoFinishDialog::kCounterId))->GetText();
    }
};

TEST_F(AutoFinishWindowTest, ThePromptCountsDownAndStandsOverAModalDialog) {
    QWidget main;
    main.resize(800, 600);
    main.show();
    CAutoFinishDialog dialog(&main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    Info(45 * kSecond, 5, 10);
    EXPECT_FALSE(dialog.isVisible()) << "45 s to go";

    CZelDialog modal(0, &main);
    bool checked = false;
    // The timer is only queued here and fires inside the event loop that DoModal starts, so the
    // update reaches the prompt while the modal dialog is running.
    QTimer::singleShot(0, &modal, [&] {
        // One microsecond short of 30 s: the counter drops the fraction and shows 29.
        Info(29'999'999, 5, 10);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetModalHost(), &modal);
        // The prompt attaches itself to the modal dialog without joining the modal stack, so the
        // top entry is unchanged.
        EXPECT_EQ(CZelDialog::ModalStack().back(), &modal) << "the modal dialog keeps running";
        EXPECT_EQ(dialog.windowTitle(), "Seconds remaining");
        EXPECT_EQ(LabelText(Item(dialog, CAutoFinishDialog::kLineId)),
                  "Prepare for finish on time");
        EXPECT_EQ(Counter(dialog), "29");
        EXPECT_FALSE(Item(dialog, CAutoFinishDialog::kPlusId)->isVisible());
        checked = true;
        // Ends the loop so that DoModal returns; the flag set before it proves that the checks
        // above really ran.
        modal.EndDialog(IDCANCEL);
    });
    modal.DoModal();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.parentWidget(), &main) << "back home when the modal dialog closed";

    // Two laps to go in a time race: the laps win, with their buttons.
    Info(20 * kSecond, 2, 12);
    EXPECT_EQ(dialog.windowTitle(), "Laps remaining");
    EXPECT_EQ(LabelText(Item(dialog, CAutoFinishDialog::kLineId)), "Prepare for finish on laps");
    // A single digit is padded with a space to two places.
    EXPECT_EQ(Counter(dialog), " 2");
    EXPECT_TRUE(Item(dialog, CAutoFinishDialog::kPlusId)->isVisible());
    EXPECT_TRUE(Item(dialog, CAutoFinishDialog::kMinusId)->isVisible());
    EXPECT_EQ(LabelText(Item(dialog, CAutoFinishDialog::kRunLineId)).split('\n').back(),
              QString::fromStdString(m_echo.Comm().FindRun(kRun)->GetRunName()));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "auto-finish")));

    // Plus on a time race without a lap count: two past the twelve laps driven.
    dynamic_cast<QAbstractButton*>(Item(dialog, CAutoFinishDialog::kPlusId))->click();
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindRun(kRun)->GetRaceDistance(), 14);
    // Minus now starts from the stored distance of 14, not from the laps driven, and gives 13.
    dynamic_cast<QAbstractButton*>(Item(dialog, CAutoFinishDialog::kMinusId))->click();
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindRun(kRun)->GetRaceDistance(), 13);
    // Auto finish off: the prompt goes with the next update that has none.
    dynamic_cast<QAbstractButton*>(Item(dialog, CAutoFinishDialog::kCancelId))->click();
    m_echo.Answer();
    EXPECT_EQ(m_echo.Comm().FindRun(kRun)->GetFinishMethod(), CBaseRun::kFinishNone);
    // The button changes only the run record; the prompt itself waits for the next run info.
    EXPECT_TRUE(dialog.isVisible());
    Info(AutoFinishModel::kNoTime, -1, 12);
    EXPECT_FALSE(dialog.isVisible());

    Info(10 * kSecond, 5, 12);
    dialog.ClearRun();
    EXPECT_FALSE(dialog.isVisible()) << "the run closed";
}

TEST_F(AutoFinishWindowTest, TheTimingWindowPromptsForItsRun) {
    Window().OpenRun(m_echo.Comm().FindRun(kRun));
    m_echo.Answer();
    QApplication::processEvents();
    Info(15 * kSecond, 5, 10);
    std::vector<CAutoFinishDialog*> prompts;
    // The search covers all levels below the window, so a second prompt anywhere in it would fail
    // the count.
    for (QWidget* child : Window().findChildren<QWidget*>()) {
        if (auto* prompt = dynamic_cast<CAutoFinishDialog*>(child)) {
            prompts.push_back(prompt);
        }
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0]->isVisible());
    EXPECT_EQ(Counter(*prompts[0]), "15");
    Window().CloseRun();
    // Closing the run hides the prompt but keeps the object, so the pointer found earlier can
    // still be asked.
    EXPECT_FALSE(prompts[0]->isVisible());
}

}  // namespace
