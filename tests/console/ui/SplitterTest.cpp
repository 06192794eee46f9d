// The collapsible splitter: the collapse button's state and its profile entries, the bar's
// drawing, and the widget with a button click, a drag and its destruction.
#include "console/ui/SplitterBar.h"
#include "console/ui/SplitterCollapseState.h"
#include "console/ui/ZelFormView.h"
#include "console/ui/ZelSplitterHandle.h"
#include "console/ui/ZelSplitterWnd.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZSysColors.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that folding a pane away and back loses no size, on the plain state object, on the drawn
// bar and on live Qt widgets. The state object is handed both pane sizes and answers with the size
// the first pane should take; its load and save calls turn a fold into two profile entries, the
// size and a mark under the same name plus "Collapsed". The widget tests read these entries back
// through the fixture's profile. The fallback of -5 in the reads is written by no test, so a
// missing entry cannot pass for a stored one.
const std::string kSection = "Modules\\ResultPage";

TEST(SplitterCollapseStateTest, TheButtonFoldsTheFirstPaneAndBringsItBack) {
    SplitterCollapseState state;
    // The fold answers 0 and remembers 300. The second call has a total of 808 instead of 800 and
    // still answers 300, so the remembered size is not scaled to the new extent.
    EXPECT_EQ(state.ToggleCollapse(300, 500), 0);
    EXPECT_TRUE(state.IsCollapsed());
    EXPECT_EQ(state.ToggleCollapse(0, 808), 300);
    EXPECT_FALSE(state.IsCollapsed());
}

TEST(SplitterCollapseStateTest, AShutPaneOpensToTheExpandSize) {
    // A first pane of up to 10 pixels counts as shut although no fold was recorded, so the button
    // opens it to the default expand size of 200. The call with 11 below is the first size that
    // folds instead.
    for (const int shut : {0, 8, 10}) {
        SplitterCollapseState state;
        EXPECT_EQ(state.ToggleCollapse(shut, 700), 200) << shut;
        EXPECT_FALSE(state.IsCollapsed());
    }
    SplitterCollapseState state;
    EXPECT_EQ(state.ToggleCollapse(11, 700), 0);
    state.SetExpandSize(150);
    // The call with 11 left the state folded. The drag ends that fold, so the pane of 4 is judged
    // by its size alone and opens to the new expand size of 150 rather than to the remembered 11.
    state.OnDragged();
    EXPECT_EQ(state.ToggleCollapse(4, 700), 150);
}

TEST(SplitterCollapseStateTest, WithoutCollapseFirstPaneTheFirstPaneGrowsOverBoth) {
    SplitterCollapseState state;
    // In this mode the fold hands the first pane the sum of both sizes, 300 + 500 = 800, and that
    // sum is also the collapsed value. Unfolding goes back to the remembered 300.
    state.SetCollapseFirstPane(false);
    EXPECT_EQ(state.ToggleCollapse(300, 500), 800);
    EXPECT_EQ(state.GetCollapsedValue(), 800);
    EXPECT_EQ(state.ToggleCollapse(800, 0), 300);
}

TEST(SplitterCollapseStateTest, TheProfileKeepsTheSizeBeforeTheCollapse) {
    TestProfile test;
    ZProfile& profile = test.Profile();
    SplitterCollapseState state;
    EXPECT_EQ(state.LoadState(profile, kSection, "EventSplitter", 200), 200) << "the default";
    state.ToggleCollapse(260, 500);
    // The current size passed in is 0, but a folded state writes the remembered 260 as the size.
    // Writing the 0 would lose the size to unfold to at the next start.
    state.SaveState(profile, kSection, "EventSplitter", 0);
    EXPECT_EQ(profile.GetProfileInt(kSection, "EventSplitter", -5), 260);
    // The folded pane's size is 0, which the entry cannot hold as "collapsed".
    EXPECT_EQ(profile.GetProfileInt(kSection, "EventSplitterCollapsed", -5),
              SplitterCollapseState::kFoldedMark);
    // A fresh object knows only what the profile holds, so the 0 and the 260 below must both come
    // from the two entries and not from the default of 200.
    SplitterCollapseState folded;
    EXPECT_EQ(folded.LoadState(profile, kSection, "EventSplitter", 200), 0)
        << "a folded first pane opens folded";
    EXPECT_TRUE(folded.IsCollapsed());
    EXPECT_EQ(folded.ToggleCollapse(0, 808), 260) << "and unfolds to its size before the fold";
    profile.WriteProfileInt(kSection, "OldSplitter", 240);
    profile.WriteProfileInt(kSection, "OldSplitterCollapsed", 37);
    EXPECT_EQ(folded.LoadState(profile, kSection, "OldSplitter", 200), 0)
        << "any mark reads as folded to nothing";
    // Saving replaces the odd mark 37 by the usual one, while the size of 240 is kept although the
    // current size passed in is 0.
    folded.SaveState(profile, kSection, "OldSplitter", 0);
    EXPECT_EQ(profile.GetProfileInt(kSection, "OldSplitterCollapsed", -5),
              SplitterCollapseState::kFoldedMark);
    EXPECT_EQ(profile.GetProfileInt(kSection, "OldSplitter", -5), 240);

    SplitterCollapseState dragged;
    dragged.ToggleCollapse(260, 500);
    // After a drag the fold no longer counts: the current 120 is written instead of the remembered
    // 260, and the mark goes back to 0.
    dragged.OnDragged();
    dragged.SaveState(profile, kSection, "EventSplitter", 120);
    EXPECT_EQ(profile.GetProfileInt(kSection, "EventSplitter", -5), 120);
    EXPECT_EQ(profile.GetProfileInt(kSection, "EventSplitterCollapsed", -5), 0);

    SplitterCollapseState grown;
    // When the first pane grows, the mark entry holds the collapsed size itself, 800, and the size
    // entry the 300 from before the fold.
    grown.SetCollapseFirstPane(false);
    grown.ToggleCollapse(300, 500);
    grown.SaveState(profile, kSection, "Grown", 800);
    EXPECT_EQ(profile.GetProfileInt(kSection, "GrownCollapsed", -5), 800);
    EXPECT_EQ(profile.GetProfileInt(kSection, "Grown", -5), 300);
    SplitterCollapseState loaded;
    // The mode has to be set before loading, because it decides how the mark is read: here the 800
    // is the size to open with, whereas a state that folds the first pane answers 0 for any mark.
    loaded.SetCollapseFirstPane(false);
    EXPECT_EQ(loaded.LoadState(profile, kSection, "Grown", 200), 800);
    EXPECT_TRUE(loaded.IsCollapsed());
    EXPECT_EQ(loaded.ToggleCollapse(800, 0), 300);
    loaded.ToggleCollapse(300, 500);
    loaded.SaveState(profile, kSection, "Grown", 800);
    EXPECT_EQ(profile.GetProfileInt(kSection, "GrownCollapsed", -5), 800)
        << "a loaded collapse is written back as it was";
}

TEST(SplitterBarTest, TheButtonSitsInTheMiddleWithArrowsTowardsTheFoldedPane) {
    ZRecordingDC dc;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const ZRect button = SplitterBar::Draw(dc, {0, 0, 8, 402}, true, true, face);
    // The bar less 1 is 400 high: d = (400 - 50) / 2 = 175.
    EXPECT_EQ(button, (ZRect{0, 170, 8, 230}));
    EXPECT_EQ(dc.Calls().front(), "FillSolidRect(0,0,8,402," + ZRecordingDC::Color(face) + ")");
    EXPECT_EQ(dc.CallsOf("Polygon("), (std::vector<std::string>{"Polygon(2,179 6,175 6,183)",
                                                                "Polygon(2,219 6,215 6,223)"}));
    const auto dots = dc.CallsOf("SetPixel(");
    // Calling front() on an empty vector is undefined, so the test has to stop here if no dot was
    // drawn.
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front(), "SetPixel(1,185,0xE6E6E6)");

    // The recorder collects calls until it is cleared; without this the first polygon found below
    // would still belong to the upright bar.
    dc.Clear();
    // The lying bar has an odd length once 1 is taken off: (601 - 50) / 2 is cut to 275, where the
    // first arrow starts. The button reaches 5 pixels beyond the 50 on both sides, from 270 to
    // 330.
    const ZRect wide = SplitterBar::Draw(dc, {0, 0, 602, 8}, false, false, face);
    EXPECT_EQ(wide, (ZRect{270, 0, 330, 8}));
    EXPECT_EQ(dc.CallsOf("Polygon(").front(), "Polygon(275,2 283,2 279,6)") << "down arrows";
}

TEST(SplitterBarTest, TheGripRowsAreStaggered) {
    ZRecordingDC dc;
    // A dot is a light pixel with a dark one diagonally below it, and the dots repeat every 3
    // pixels. An area of 6 by 6 therefore takes two rows of two dots, eight pixels in all, drawn
    // row by row.
    SplitterBar::DrawGrip(dc, 0, 0, 6, 6);
    EXPECT_EQ(dc.CallsOf("SetPixel("),
              (std::vector<std::string>{"SetPixel(0,0,0xE6E6E6)", "SetPixel(1,1,0x808080)",
                                        "SetPixel(3,0,0xE6E6E6)", "SetPixel(4,1,0x808080)",
                                        "SetPixel(0,3,0xE6E6E6)", "SetPixel(1,4,0x808080)",
                                        "SetPixel(3,3,0xE6E6E6)", "SetPixel(4,4,0x808080)"}));
}

class SplitterWidgetTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget is built, and the test bodies build
    // theirs after this constructor.
    SplitterWidgetTest() { OffscreenApplication::Get(); }

    // Sends press and release straight to the handle, so both are handled before the call returns.
    // The release names the left button as its cause but reports no button as still held, as Qt
    // does for a real one.
    static void Click(QWidget& handle, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, handle.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, handle.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &release);
    }

    // The splitters are given only a section and an entry name, and their entries turn up in this
    // profile. It outlives the local widgets of a test body, so what they write on destruction can
    // still be stored.
    TestProfile m_profile;
};

TEST_F(SplitterWidgetTest, TheButtonFoldsAndRestoresAndTheStateIsWrittenOnDestroy) {
    // Made on the heap so that the test picks the moment of destruction and can read the profile
    // right after it. The splitter owns the panes added to it.
    auto* splitter = new CZelSplitterWnd(Qt::Horizontal);
    splitter->addWidget(new QTextEdit("Events"));
    splitter->addWidget(new QTextEdit("Runs"));
    splitter->resize(808, 400);
    splitter->show();
    splitter->LoadState(kSection, "EventSplitter", 300, 0);
    EXPECT_EQ(splitter->FirstPaneSize(), 300);
    // Qt's handle 0 is always hidden; the bar between the first and the second pane is number 1.
    auto* handle = dynamic_cast<ZelSplitterHandle*>(splitter->handle(1));
    ASSERT_NE(handle, nullptr);
    // Taking the picture paints the splitter. The button's rectangle is read only afterwards,
    // since the clicks need the place where the button was drawn.
    const std::string path = Screenshot::Write(*splitter, "console-ui", "splitter");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    ASSERT_FALSE(handle->ButtonRect().IsEmpty()) << "the bar was painted";
    const ZRect button = handle->ButtonRect();
    const QPoint middle((button.left + button.right) / 2, (button.top + button.bottom) / 2);

    Click(*handle, middle);
    EXPECT_EQ(splitter->FirstPaneSize(), 0);
    Click(*handle, middle);
    EXPECT_EQ(splitter->FirstPaneSize(), 300);

    // A third click leaves the pane folded, so destruction has to write the size from before the
    // fold, 300, and not the current 0.
    Click(*handle, middle);
    EXPECT_EQ(splitter->FirstPaneSize(), 0);
    delete splitter;
    EXPECT_EQ(m_profile.Profile().GetProfileInt(kSection, "EventSplitter", -5), 300);
    EXPECT_EQ(m_profile.Profile().GetProfileInt(kSection, "EventSplitterCollapsed", -5),
              SplitterCollapseState::kFoldedMark);

    // The next start: still folded, and the button brings back the size before the fold.
    CZelSplitterWnd again(Qt::Horizontal);
    again.addWidget(new QTextEdit("Events"));
    again.addWidget(new QTextEdit("Runs"));
    again.resize(808, 400);
    // The default of 200 differs from the stored 300 on purpose: the 300 after unfolding can only
    // come from the profile.
    again.LoadState(kSection, "EventSplitter", 200, 0);
    again.show();
    EXPECT_EQ(again.sizes().value(0), 0);
    EXPECT_TRUE(again.State().IsCollapsed());
    again.ToggleCollapse();
    EXPECT_EQ(again.sizes().value(0), 300);
}

// Frames read the state while their windows are still hidden and smaller than they will be.
TEST_F(SplitterWidgetTest, AStateReadBeforeShowingTakesTheShownExtent) {
    m_profile.Profile().WriteProfileInt(kSection, "HiddenSplitter", 900);
    {
        // The inner block destroys this splitter before the profile is read, so any write on
        // destruction has already happened. It was neither sized nor shown, yet it reports the
        // stored 900.
        CZelSplitterWnd never(Qt::Horizontal);
        never.addWidget(new QTextEdit("Events"));
        never.addWidget(new QTextEdit("Runs"));
        never.LoadState(kSection, "HiddenSplitter", 200, 0);
        EXPECT_EQ(never.FirstPaneSize(), 900);
    }
    EXPECT_EQ(m_profile.Profile().GetProfileInt(kSection, "HiddenSplitter", -5), 900)
        << "a splitter never shown keeps what it read";

    CZelSplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QTextEdit("Events"));
    splitter.addWidget(new QTextEdit("Runs"));
    splitter.LoadState(kSection, "HiddenSplitter", 200, 0);
    // The size comes after the state was read, and the stored 900 must still win. Of the 1208
    // pixels the bar takes 8, which leaves 300 for the second pane.
    splitter.resize(1208, 400);
    splitter.show();
    EXPECT_EQ(splitter.sizes(), (QList<int>{900, 300}));
}

TEST_F(SplitterWidgetTest, ADragEndsTheCollapse) {
    CZelSplitterWnd splitter(Qt::Vertical);
    splitter.addWidget(new QTextEdit("Results"));
    splitter.addWidget(new QTextEdit("Laps"));
    splitter.resize(400, 608);
    splitter.show();
    splitter.LoadState(kSection, "LapSplitter", 250, 0);
    splitter.ToggleCollapse();
    EXPECT_EQ(splitter.FirstPaneSize(), 0);
    // A release away from the button ends a drag.
    auto* handle = splitter.handle(1);
    // The bar is 400 long and its button sits round the middle, so a point 2 pixels from the
    // corner misses it. The pointer does not move in between; the release alone ends the fold.
    Click(*handle, QPoint(2, 2));
    EXPECT_FALSE(splitter.State().IsCollapsed());
    // With the fold over, the pane's current size is saved, whatever it is, and not the 250
    // remembered by the toggle.
    splitter.SaveState(kSection, "LapSplitter");
    EXPECT_EQ(m_profile.Profile().GetProfileInt(kSection, "LapSplitter", -5),
              splitter.FirstPaneSize());
}

TEST_F(SplitterWidgetTest, FormViewsKeepTheirTemplateAndGreyDisabledEdits) {
    ZDialogTemplate view;
    view.id = 29201;
    view.rect = {0, 0, 200, 60};
    view.controls = {{1001, ZDialogTemplate::Kind::kEdit, "", {5, 5, 100, 19}},
                     {1002, ZDialogTemplate::Kind::kEdit, "", {5, 25, 100, 39}}};
    // The template must be registered before the form is built, as the form is given nothing but
    // its id.
    ZResources::Instance().RegisterDialog(view);
    CZelFormView form(29201);
    form.OnInitialUpdate();
    EXPECT_EQ(form.GetUserData(), 29201);
    auto* disabled = dynamic_cast<QLineEdit*>(form.GetDlgItem(1002));
    ASSERT_NE(disabled, nullptr);
    disabled->setEnabled(false);
    EXPECT_EQ(disabled->palette().color(QPalette::Disabled, QPalette::Base), QColor(240, 240, 240));
    // The resources are one shared instance, so the template is taken out again for the tests that
    // follow.
    ZResources::Instance().Clear();
}

}  // namespace
