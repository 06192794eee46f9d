// The passing details and the photo windows offscreen, over a scripted result manager, a
// stand-in camera client and stand-in frame panes: what each window shows of a passing, the
// photo button, the first finisher found by itself, the camera tabs, the timing manager's choice
// of window, and a console without camera client.
#include "console/timing/FinishListCtrl.h"
#include "console/timing/FinishPhotosDialog.h"
#include "console/timing/PassingDialog.h"
#include "console/timing/PassingInfoListCtrl.h"
#include "console/timing/PassingPhotosDialog.h"
#include "console/timing/TimingManager.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TabRowCheck.h"
#include "tests/console/timing/CameraFakes.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kEvent = RMCommFixture::kEvent;
// Times are counted in microseconds; kTen is 36,000 seconds, or ten hours.
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTen = 36'000 * kSecond;
// The event field holding 2 marks a passing as a finish. Only row 3 carries it, which is how the
// tests tell the finish window's passing from the others.
constexpr uint32_t kFinish = 2u << CRMLapViewRow::kEventShift;

// Makes a full row with the transponder number 1000 plus the competitor id. The flags are ORed in
// so that those set by LapRow survive. A lap time of 61 seconds and 250,000 microseconds is what
// the details list shows as "1:01.250". time5 lies one hour before the passing time, so a test can
// tell which of the two was handed on.
RMLapRow Passing(uint32_t id, int32_t competitor, int64_t second, uint32_t flags = 0) {
    RMLapRow row = LapRow(id, kTen + second * kSecond, competitor, 0, 1000 + competitor);
    row.flags |= flags;
    row.lap = 10;
    row.leadLaps = 10;
    row.lapTime = 61 * kSecond + 250'000;
    row.elapsedTime = 600 * kSecond + second * kSecond;
    row.hits = 28;
    row.strength = 131;
    row.noise = 12;
    row.time4 = 800 * kSecond + id;
    row.time5 = kTen + second * kSecond - 3'600 * kSecond;
    return row;
}

class PhotoWindowsTest : public ::testing::Test {
protected:
    PhotoWindowsTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        FakeFramePane::Register();
        m_echo.Load();
        m_echo.SetCompetitors(kRun,
                              {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole", 1002}});
        CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
        run->SetRunName("Heat 1");
        run->SetEventId(kEvent);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_echo.SetLapRows(kRun, {Passing(1, 1, 5), Passing(2, 2, 6), Passing(3, 1, 66, kFinish),
                                 Passing(4, 2, 70)});
        m_echo.SetFinishResults(kRun, {{1, 1, "7", "Anna Berg", "25:03.120", true, 0},
                                       {2, 2, "12", "Ben Cole", "", false, 0}});
    }
    // Both registrations are global, so they are undone here; the style table would otherwise
    // point at a member that is about to be destroyed.
    void TearDown() override {
        FakeFramePane::Unregister();
        CZelStyleTable::SetCurrent(nullptr);
    }

    CRun* Run() { return m_echo.Comm().FindRun(kRun); }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    FakeCameraComm m_camera;
};

TEST_F(PhotoWindowsTest, ThePassingDetailsShowAPassingAndItsPhotoButton) {
    m_camera.Connect(false);
    // Declared before the dialog so that it is destroyed after it. A child widget detaches from
    // its parent when it dies, whereas the parent going first would try to delete a dialog that
    // lives on the stack.
    QWidget main;
    main.resize(800, 600);
    CPassingDialog dialog(&m_camera, &main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(Run());
    m_echo.Answer();
    // Comes after SetRun and Answer, since the passing is looked up by its id in the lap view,
    // which has no rows before the answer.
    dialog.ShowPassing(1);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.isVisible(); }));
    CPassingInfoListCtrl& list = dialog.GetList();
    ASSERT_EQ(list.GetItemCount(), 15);
    EXPECT_EQ(list.GetItemText(0, 0), "No.");
    EXPECT_EQ(list.GetItemText(0, 1), "7");
    EXPECT_EQ(list.GetItemText(1, 1), "Anna Berg");
    EXPECT_EQ(list.GetItemText(4, 1), "1:01.250");
    EXPECT_EQ(list.GetItemText(12, 1), "1001");
    auto* photo = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(CPassingDialog::kPhotoId));
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->isVisible());
    EXPECT_FALSE(photo->isEnabled()) << "until the camera has frames of it";
    // Showing the passing asks the camera once for its id. The button then waits for the reply to
    // that id: the answer for passing 2 leaves it disabled, the one for passing 1 enables it.
    ASSERT_EQ(m_camera.Requests().size(), 1u);
    EXPECT_EQ(m_camera.Requests()[0].id, 1u);
    m_camera.Answer(2, 4);
    EXPECT_FALSE(photo->isEnabled());
    m_camera.Answer(1, 4);
    EXPECT_TRUE(photo->isEnabled());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "passing-details")));

    m_camera.Disconnect();
    // Losing the camera hides the button altogether, while missing frames only disable it.
    EXPECT_FALSE(photo->isVisible());
    // The passing leaves the lap view: the list empties.
    m_echo.DeliverRows(RM_LapRows, {Passing(2, 2, 6)});
    // Only the value column is emptied; the labels in column 0 stay, so the list keeps its shape
    // when no passing is shown.
    EXPECT_EQ(list.GetItemText(0, 1), "");
    EXPECT_EQ(list.GetItemText(0, 0), "No.");
    dialog.ClearRun();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PhotoWindowsTest, TheFirstFinisherIsShownByItselfFromEitherCamera) {
    // Connecting with true brings a backup camera, and with it the second tab.
    m_camera.Connect(true);
    QWidget main;
    CFinishPhotosDialog dialog(nullptr, &m_echo.Comm(), &m_camera, &main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(Run());
    m_echo.Answer();
    dialog.ChooseFolder("/srv/finish");
    dialog.resize(1040, 620);
    dialog.show();
    // The pane is made by the dialog and not by the test, so the most recent one is taken as this
    // dialog's.
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(dialog.GetList().GetItemCount(), 1) << "finished competitors only";
    // Nobody selects a row here: the dialog has to find Anna's finish, row 3, on its own, and this
    // may take some turns of the event loop.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.GetModel().GetShownId() == 3; }))
        << "Anna's finish passing";
    CUTF8TabCtrl& tabs = dialog.GetTabs();
    EXPECT_TRUE(tabs.isVisible());
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.GetItemTextUtf8(0), "Finish camera");
    EXPECT_EQ(tabs.GetItemTextUtf8(1), "Backup finish camera");
    EXPECT_TRUE(pane->GetWindow().isVisible());
    EXPECT_EQ(pane->Calls().back(), "event");
    // Waits until the layout has given the pane a real height, so that the screenshot does not
    // catch it before it is laid out.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pane->GetWindow().height() > 100; }));
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "timing", "finish-photos")));

    // Clears the earlier calls, so that the front entry below is the first call caused by the
    // change of tab.
    pane->ClearCalls();
    tabs.setCurrentIndex(1);
    ASSERT_FALSE(pane->Calls().empty());
    // The pane is handed time5 and not the passing time: 36,000 + 66 - 3,600 seconds gives
    // 32,466,000,000 microseconds. The row is rebuilt here without the finish flag, which does not
    // affect its times.
    EXPECT_EQ(pane->Calls().front(), "show 01000101 1 " + std::to_string(Passing(3, 1, 66).time5));

    // The camera server goes: tabs and frames go with it.
    m_camera.Disconnect();
    EXPECT_FALSE(tabs.isVisible());
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_FALSE(pane->GetWindow().isVisible());
    dialog.ClearRun();
    EXPECT_EQ(dialog.GetModel().GetShownRow(), nullptr);
}

// At its narrowest, and taller than wide, the photo window keeps its camera tabs in sight and the
// frames below the tab row.
TEST_F(PhotoWindowsTest, TheCameraTabsStayInSightInATallWindow) {
    m_camera.Connect(true);
    QWidget main;
    CFinishPhotosDialog dialog(nullptr, &m_echo.Comm(), &m_camera, &main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(Run());
    m_echo.Answer();
    dialog.resize(1040, 620);
    dialog.show();
    FakeFramePane* pane = FakeFramePane::Last();
    ASSERT_NE(pane, nullptr);
    const CUTF8TabCtrl& tabs = dialog.GetTabs();
    ASSERT_EQ(tabs.count(), 2);
    struct Size {
        int width;
        int height;
    };
    // The last size repeats the first, so the layout is also checked on the way back from a flat
    // window. Each step after the first changes the height, which is why waiting for the height
    // alone is enough.
    for (const Size size : {Size{1040, 620}, Size{1024, 1300}, Size{1024, 400}, Size{1040, 620}}) {
        dialog.resize(size.width, size.height);
        ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.height() == size.height; }));
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // TabRowFault returns a description of what is wrong, so the empty string means that the
        // tabs and the pane are placed as they should be.
        EXPECT_EQ(TabRowFault(tabs, pane->GetWindow(), dialog), "");
    }
    dialog.ClearRun();
}

TEST_F(PhotoWindowsTest, TheExportFolderAndItsSwitchAreKeptInTheProfileWindow) {
    m_camera.Connect(false);
    QWidget main;
    CFinishPhotosDialog dialog(nullptr, &m_echo.Comm(), &m_camera, &main);
    dialog.Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
    dialog.SetRun(Run());
    m_echo.Answer();
    dialog.ChooseFolder("/srv/finish");
    auto* folder = dynamic_cast<QLineEdit*>(dialog.GetDlgItem(CFinishPhotosDialog::kFolderId));
    ASSERT_NE(folder, nullptr);
    // The folder is checked in the edit field as well as in the model, since the export reads the
    // model while the operator sees the field.
    EXPECT_EQ(folder->text().toStdString(), "/srv/finish");
    EXPECT_EQ(dialog.GetModel().GetExportFolder(), "/srv/finish");
    // Set through the widget and then read from the model, so the test covers the connection
    // between them.
    dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(CFinishPhotosDialog::kAutoExportId))
        ->setChecked(true);
    EXPECT_TRUE(dialog.GetModel().IsAutoExport());
}

TEST_F(PhotoWindowsTest, TheManagerOpensTheFinishOrThePassingWindowOnlyWithACamera) {
    // Must be declared before the manager. The manager owns the dialogs and so destroys them
    // first; if main went first, it would delete children that the manager still holds.
    QWidget main;
    CTimingManager manager(nullptr, &m_echo.Comm(), nullptr);
    manager.SetCameraComm(&m_camera);
    auto details = std::make_unique<CPassingDialog>(&m_camera, &main);
    auto finish = std::make_unique<CFinishPhotosDialog>(nullptr, &m_echo.Comm(), &m_camera, &main);
    auto passing = std::make_unique<CPassingPhotosDialog>(&m_echo.Comm(), &m_camera, &main);
    // Plain pointers are taken before the moves below, which leave the unique_ptrs empty. They
    // stay valid as long as the manager keeps its components.
    CPassingDialog* detailsWindow = details.get();
    CFinishPhotosDialog* finishWindow = finish.get();
    CPassingPhotosDialog* passingWindow = passing.get();
    manager.AddComponent(std::move(details));
    manager.AddComponent(std::move(finish));
    manager.AddComponent(std::move(passing));
    manager.SetRun(Run());
    m_echo.Answer();
    // Fetched after Answer, because the lap view's rows arrive with it.
    const CRMLapView* view = m_echo.Comm().FindLapView(kRun);
    ASSERT_NE(view, nullptr);

    // Not connected: the details take the passing, no photo window shows.
    manager.ShowPassingPhoto(*view->FindRow(3));
    EXPECT_FALSE(finishWindow->isVisible());
    EXPECT_FALSE(passingWindow->isVisible());
    EXPECT_FALSE(detailsWindow->isVisible());
    // The details window follows the passing in its model even while it stays hidden.
    EXPECT_EQ(detailsWindow->GetModel().GetShownId(), 3u);

    m_camera.Connect(false);
    // Row 3 belongs to a competitor and carries the finish event, so it goes to the finish window.
    // Row 2 has a competitor but no finish and goes to the passing window.
    manager.ShowPassingPhoto(*view->FindRow(3));
    EXPECT_TRUE(finishWindow->isVisible()) << "a competitor's finish";
    EXPECT_FALSE(passingWindow->isVisible());
    EXPECT_EQ(finishWindow->GetModel().GetShownId(), 3u);
    manager.ShowPassingPhoto(*view->FindRow(2));
    EXPECT_TRUE(passingWindow->isVisible()) << "any other passing";
    EXPECT_EQ(passingWindow->GetModel().GetShownId(), 2u);
    passingWindow->resize(1040, 620);
    ASSERT_TRUE(ProcessEventsUntil([&] { return passingWindow->width() == 1040; }));
    EXPECT_TRUE(
        Screenshot::IsNotBlank(Screenshot::Write(*passingWindow, "timing", "passing-photo")));
    // Showing another passing leaves the finish window on the one it had.
    EXPECT_EQ(finishWindow->GetModel().GetShownId(), 3u);

    // Unlike the photo calls, this brings the details window up, for which no camera is needed.
    manager.ShowPassingInfo(4, true);
    EXPECT_TRUE(detailsWindow->isVisible());
    EXPECT_EQ(detailsWindow->GetModel().GetShownId(), 4u);
    manager.ClearRun();
    EXPECT_FALSE(detailsWindow->isVisible());
}

TEST_F(PhotoWindowsTest, WithoutCameraClientNoPhotoWindowShowsAndNothingIsMade) {
    // The count is shared by all tests in the process, so it is compared with its value at the
    // start and not with zero.
    const int made = FakeFramePane::MadeCount();
    QWidget main;
    CTimingManager manager(nullptr, &m_echo.Comm(), nullptr);
    auto details = std::make_unique<CPassingDialog>(nullptr, &main);
    auto finish = std::make_unique<CFinishPhotosDialog>(nullptr, &m_echo.Comm(), nullptr, &main);
    auto passing = std::make_unique<CPassingPhotosDialog>(&m_echo.Comm(), nullptr, &main);
    CPassingDialog* detailsWindow = details.get();
    CFinishPhotosDialog* finishWindow = finish.get();
    CPassingPhotosDialog* passingWindow = passing.get();
    manager.AddComponent(std::move(details));
    manager.AddComponent(std::move(finish));
    manager.AddComponent(std::move(passing));
    manager.SetRun(Run());
    m_echo.Answer();
    const CRMLapView* view = m_echo.Comm().FindLapView(kRun);
    ASSERT_NE(view, nullptr);
    // Taken once the run is set, so that only messages caused by the calls below would count.
    const size_t logged = m_echo.LogTexts().size();

    manager.ShowPassingPhoto(*view->FindRow(3));
    manager.ShowPassingPhoto(*view->FindRow(2));
    manager.ShowFinishPhotos();
    manager.ShowPassingPhotos();
    EXPECT_FALSE(finishWindow->isVisible());
    EXPECT_FALSE(passingWindow->isVisible());
    // The details follow the latest request, row 2, although no photo window can open.
    EXPECT_EQ(detailsWindow->GetModel().GetShownId(), 2u);
    // Shows the dialog first, because a child of a hidden window reports itself as not visible and
    // the check on the photo button would then pass for the wrong reason.
    manager.ShowPassingInfo(2, true);
    auto* photo =
        dynamic_cast<QAbstractButton*>(detailsWindow->GetDlgItem(CPassingDialog::kPhotoId));
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(photo->isVisible());
    EXPECT_EQ(FakeFramePane::MadeCount(), made);
    EXPECT_EQ(m_echo.LogTexts().size(), logged) << "nothing logged";
    EXPECT_TRUE(m_echo.JournalOf(RM_ViewSubscribe).empty())
        << "no finish list is kept for a window that never shows";
}

}  // namespace
