/*
 * Runs the lap chart view inside a whole timing window, offscreen, against a scripted result
 * manager that supplies three competitors with four laps each. The server side is filled during
 * setup; the window is built on first use, the run is opened in it, and then the scripted answers
 * and the Qt event queue are processed before anything is checked. One test sends mouse releases
 * to the chart and reads the outcome from the passing list and the fake menu runner. The other
 * changes the view's size, view type and run flags and compares exact pixel geometry.
 */
#include "console/app/DialogLib.h"
#include "console/controls/LapchartModel.h"
#include "console/controls/RMLapchart.h"
#include "console/controls/RMLapchartEntry.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMLapView.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;

class LapchartViewTest : public ::testing::Test {
protected:
    // The window is made later, in Frame(), so the constructor body is early enough to create the
    // application.
    LapchartViewTest() { OffscreenApplication::Get(); }

    void SetUp() override {
        m_styles.LoadDefaults();
        // The current table is a member of this fixture, so TearDown() resets the pointer before
        // the fixture is destroyed.
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.Comm().ModifyRun(kRun)->SetType(CBaseRun::kTypeRace);
        m_echo.Comm().CommitChanges(0, 0);
        m_echo.Answer();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001},
                                     {2, "12", "Ben", "Cole", 1002},
                                     {3, "23", "Clara", "Dahl", 1003}});
        m_echo.SetLapRows(kRun, LapGrid(3, 4));
        CDialogLib::Create(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the dialog library and the current style table are still in
        // place. Left to the member destructors, it would outlive both.
        m_window.reset();
        CDialogLib::Destroy();
        CZelStyleTable::SetCurrent(nullptr);
    }

    // Builds and shows the window on the first call and returns the frame of that same window
    // afterwards. References obtained through it, also by View() and Chart(), end with the reset
    // in TearDown().
    CTimingFrameWnd& Frame() {
        if (!m_window) {
            m_window = std::make_unique<CTimingContainer>(nullptr, &m_echo.Comm(), nullptr);
            m_window->resize(1100, 640);
            m_window->show();
        }
        return m_window->GetDialog().GetFrame();
    }
    void Open() {
        Frame();
        m_window->OpenRun(m_echo.Comm().FindRun(kRun));
        Settle();
    }
    void Settle() {
        // Answers come before events: what the answers change can post layout and paint events,
        // which processEvents() then handles.
        m_echo.Answer();
        QApplication::processEvents();
    }
    CLapchartFormView& View() { return Frame().GetLapchartView(); }
    CRMLapchart& Chart() { return *View().GetLapchart(); }

    // Releases the mouse button over the passing's tile, as the operator's click ends.
    void Click(uint32_t rowId, Qt::MouseButton button) {
        const CRMLapchartEntry* tile = Chart().GetModel().FindTile(rowId);
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_NE(tile, nullptr);
        const ZRect rect = Chart().GetModel().GetVisibleRect(*tile);
        const QPointF at((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Chart().viewport()->mapToGlobal(at),
                            button, Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers synchronously, so the selection and the menu can be checked on the
        // next line.
        QApplication::sendEvent(Chart().viewport(), &release);
    }
    std::vector<uint32_t> SelectedPassings() {
        return Frame().GetPassingView().GetList().GetSelectedPassings();
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeDialogs m_dialogs;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::unique_ptr<CTimingContainer> m_window;
};

TEST_F(LapchartViewTest, ClicksOnAPassingSelectItAndOpenThePassingListMenu) {
    Open();
    ASSERT_NE(Chart().GetLapView(), nullptr);
    // Three competitors times four laps from LapGrid(3, 4).
    ASSERT_EQ(Chart().GetModel().GetTileCount(), 12u);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(View(), "timing", "lapchart-view")));

    // Left: the photo, which without a camera is the passing selected in the list.
    Click(5, Qt::LeftButton);
    EXPECT_EQ(SelectedPassings(), std::vector<uint32_t>{5});
    EXPECT_TRUE(m_services.menuRunner.shown.empty());

    // Right: the passing selected, then the passing list's menu for it.
    Click(8, Qt::RightButton);
    EXPECT_EQ(SelectedPassings(), std::vector<uint32_t>{8});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_FALSE(m_services.menuRunner.shown[0].empty());
}

TEST_F(LapchartViewTest, TheChartFillsThePaneByViewTypeBelowTheSingleCarPanel) {
    Open();
    CLapchartFormView& view = View();
    const int cx = view.width();
    const int cy = view.height();
    EXPECT_FALSE(view.IsPanelShown());
    EXPECT_FALSE(view.GetPanelHost().isVisible());
    // With a view of 800 by 500 the chart would be 796 by 496, starting at y 2.
    EXPECT_EQ(Chart().geometry(), QRect(0, 2, cx - 4, cy - 4)) << "view type 0: margins";

    m_profile.Profile().WriteProfileInt(CTimingFrameWnd::kViewTypeSection,
                                        CTimingFrameWnd::kViewTypeKey, 1);
    // The height has to differ from the current one, since Qt sends no resize event for an
    // unchanged size and the new view type would not be laid out.
    view.resize(cx, cy + 10);
    QApplication::processEvents();
    EXPECT_EQ(Chart().geometry(), QRect(0, 2, cx - 1, cy + 10 - 2)) << "view type 1: filled";
    m_profile.Profile().WriteProfileInt(CTimingFrameWnd::kViewTypeSection,
                                        CTimingFrameWnd::kViewTypeKey, 0);

    // A single-car run: the panel's host above the chart, the chart 2 pixels below it.
    CModifyRun* run = m_echo.Comm().ModifyRun(kRun);
    // OR keeps the run's other flags.
    run->SetFlags(run->GetFlags() | CLapchartFormView::kSingleCarFlag);
    m_echo.Comm().CommitChanges(0, 0);
    Settle();
    view.SetRun(m_echo.Comm().FindRun(kRun));
    // Back from cy + 10 to cy, again a real change of size, now with view type 0 restored.
    view.resize(cx, cy);
    QApplication::processEvents();
    EXPECT_TRUE(view.IsPanelShown());
    const QRect host = view.GetPanelHost().geometry();
    EXPECT_TRUE(view.GetPanelHost().isVisible());
    EXPECT_EQ(host.topLeft(), QPoint(1, 2));
    EXPECT_EQ(host.width(), cx - 2);
    EXPECT_GT(host.height(), 0);
    // With cy 500 and a host 60 high, the chart starts at y 62 and is 436 high, so it ends at 498
    // as it does without the panel.
    EXPECT_EQ(Chart().geometry(), QRect(0, host.height() + 2, cx - 4, cy - host.height() - 4));

    // Letting the run go keeps the host until the next run.
    view.ClearRun();
    EXPECT_FALSE(view.IsPanelShown());
    EXPECT_EQ(Chart().GetLapView(), nullptr);
}

}  // namespace
