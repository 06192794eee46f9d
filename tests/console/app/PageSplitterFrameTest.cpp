// The page frames: each keeps its splitter under the other page's section, a collapsed tree
// opens again to its width before the collapse, the panes come from the dialog factory and get
// the page's requests in order, and frames whose panes are not built do nothing.
#include "console/app/DialogLib.h"
#include "console/app/RegistrationFrameWnd.h"
#include "console/app/ResultFrameWnd.h"
#include "console/ui/ZelSplitterWnd.h"
#include "core/model/BaseDataCommInterface.h"
#include "platform/ui/ZWnd.h"
#include "tests/console/app/FakeDialogs.h"
#include "tests/console/app/FakeFramePanes.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The expected pane logs spell these ids out in hexadecimal, such as FFFFFF00 and 40000010, so
// changing a value here means changing those strings too.
constexpr uint32_t kEvent = 0xFFFFFF00;
constexpr uint32_t kGroup = 0xFFFFFF01;
constexpr uint32_t kRun = 0x40000010;
constexpr uint32_t kMerge = 0x20000010;

// The page window the frame is a child of and posts to.
class PageWindow : public QWidget, public ZWnd {
public:
    // QWidget is the first base, so the widget already exists when ZWnd receives the pointer to
    // it.
    PageWindow() : ZWnd(this) { resize(800, 400); }
};

class PageSplitterFrameTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget. The windows are made later, in Open,
    // so the constructor body is early enough even though the members are built before it.
    PageSplitterFrameTest() { OffscreenApplication::Get(); }

    // A frame filling a shown page window of 800 x 400.
    template <typename Frame>
    Frame& Open() {
        m_pages.push_back(std::make_unique<PageWindow>());
        // The page window is the frame's parent and deletes it, so the returned reference ends
        // with CloseAll or with the fixture.
        auto* frame = new Frame(nullptr, &m_store.Comm(), *m_pages.back());
        frame->resize(800, 400);
        m_pages.back()->show();
        return *frame;
    }
    // Destroys the page windows with their frames, as a console closing.
    void CloseAll() { m_pages.clear(); }
    // Tells a value that was never written from a stored 0, which the tests expect for an open
    // splitter. The default handed to the profile acts as the marker, so a stored -12345 would
    // read as missing.
    std::optional<int> Stored(const char* section, const char* value) {
        const int missing = -12345;
        const int stored = m_profile.Profile().GetProfileInt(section, value, missing);
        return stored == missing ? std::nullopt : std::optional<int>(stored);
    }

    // Members are destroyed in reverse order: the pages and their frames go first, while the store
    // the frames point to and the profile still exist.
    TestProfile m_profile;
    PageStore m_store;
    std::vector<std::unique_ptr<PageWindow>> m_pages;
};

TEST_F(PageSplitterFrameTest, EachFrameKeepsItsSplitterUnderTheOtherPagesSection) {
    CRegistrationFrameWnd& registration = Open<CRegistrationFrameWnd>();
    CResultFrameWnd& result = Open<CResultFrameWnd>();
    EXPECT_EQ(registration.GetSplitter().FirstPaneSize(), 200) << "nothing stored yet";
    EXPECT_EQ(result.GetSplitter().FirstPaneSize(), 200);
    // The sizes add up to 792, leaving 8 of the frame's 800 pixels outside the panes. Qt would
    // rescale sizes that did not fit, and 260 would not stay exact. Setting sizes is not a user's
    // drag, so OnDragged is called by hand.
    registration.GetSplitter().setSizes({260, 532});
    registration.GetSplitter().OnDragged();
    result.GetSplitter().setSizes({310, 482});
    result.GetSplitter().OnDragged();
    CloseAll();

    EXPECT_EQ(Stored("Modules\\ResultPage", "EventSplitter"), 260);
    EXPECT_EQ(Stored("Modules\\ResultPage", "EventSplitterCollapsed"), 0);
    EXPECT_EQ(Stored("Modules\\RegistrationPage", "EventSplitter"), 310);
    EXPECT_EQ(Stored("Modules\\RegistrationPage", "EventSplitterCollapsed"), 0);

    // The next start reads them back, each frame from its own place.
    m_profile.Profile().WriteProfileInt("Modules\\ResultPage", "EventSplitter", 240);
    // The 240 written over the 260 shows that the frame really reads this section. The result
    // frame still finds its own 310, untouched by the registration frame opened and sized in
    // between.
    EXPECT_EQ(Open<CRegistrationFrameWnd>().GetSplitter().FirstPaneSize(), 240);
    EXPECT_EQ(Open<CResultFrameWnd>().GetSplitter().FirstPaneSize(), 310);
}

TEST_F(PageSplitterFrameTest, ACollapsedTreeOpensAgainToItsWidthBeforeTheCollapse) {
    CResultFrameWnd& result = Open<CResultFrameWnd>();
    result.GetSplitter().setSizes({280, 512});
    result.GetSplitter().OnDragged();
    result.GetSplitter().ToggleCollapse();
    EXPECT_EQ(result.GetSplitter().FirstPaneSize(), 0);
    // The pane is 0 wide now, so the 280 has to come from what the splitter remembered at the
    // first toggle.
    result.GetSplitter().ToggleCollapse();
    EXPECT_EQ(result.GetSplitter().FirstPaneSize(), 280);

    // Closed while folded: the width before the collapse and the fold are stored, and the next
    // start shows the tree folded, opening again to that width.
    result.GetSplitter().ToggleCollapse();
    CloseAll();
    // The pane was 0 wide at closing. Storing that width instead of 280 would leave the next start
    // nothing to open the tree to.
    EXPECT_EQ(Stored("Modules\\RegistrationPage", "EventSplitter"), 280);
    EXPECT_EQ(Stored("Modules\\RegistrationPage", "EventSplitterCollapsed"),
              SplitterCollapseState::kFoldedMark);
    // The earlier frame is gone, so both the fold and the 280 can only come from the profile.
    CZelSplitterWnd& again = Open<CResultFrameWnd>().GetSplitter();
    EXPECT_EQ(again.FirstPaneSize(), 0);
    again.ToggleCollapse();
    EXPECT_EQ(again.FirstPaneSize(), 280);
}

// Adds the pane factory and a small set of records to the frame fixture. Tests on the base fixture
// run without the factory, which is how the last test gets frames without panes.
class PageFramePanesTest : public PageSplitterFrameTest {
protected:
    PageFramePanesTest() {
        // Parents go in before their children: the group and the merge belong to the event, the
        // run to the group.
        m_store.PutEvent(kEvent, "Club Day");
        m_store.PutEvent(kGroup, "Seniors", kEvent);
        m_store.PutRun(kRun, "Race", kGroup);
        m_store.PutMerge(kMerge, "Overall", kEvent);
    }

    FakeFramePanes m_panes;
};

TEST_F(PageFramePanesTest, RegistrationFrameHandsTheViewTheIdWithTheTreesClassThenSelectsIt) {
    CRegistrationFrameWnd& frame = Open<CRegistrationFrameWnd>();
    // Opening the frame alone produces these lines, the tree's before the view's. The log is
    // cleared further down so that the next comparison holds only the requests made by the test.
    EXPECT_EQ(m_panes.log, (Log{"tree.Init groups+runs nodrop", "view.Init"}));
    EXPECT_EQ(m_panes.notifyWindow, m_pages.back().get()) << "the tree posts to the page";
    ASSERT_EQ(frame.GetSplitter().count(), 2);
    EXPECT_EQ(frame.GetSplitter().widget(0), &frame.GetEventFormView()->GetWindow());
    EXPECT_EQ(frame.GetSplitter().widget(1), &frame.GetView()->GetWindow());
    m_panes.log.clear();

    m_panes.treeSelection = "Juniors";
    // A null event leaves no line in the expected log: the frame does not pass it on to the tree.
    frame.SetEvent(nullptr);
    frame.SetEvent(m_store.Store().FindEvent(kEvent));
    // One call gives three log lines, and their order matters: the tree's current class is read
    // first, the view gets the id with that class, and only then does the tree move its selection
    // to the run.
    frame.SelectId(kRun);
    frame.Print();
    frame.SetIconView(true);
    EXPECT_TRUE(frame.IsIconView());
    EXPECT_EQ(m_panes.log, (Log{"tree.SetEvent FFFFFF00", "tree.GetSelection",
                                "view.SetSelection 40000010 'Juniors'", "tree.SelectItem 40000010",
                                "view.PrintCompetitors", "view.SetIconView 1"}));
}

TEST_F(PageFramePanesTest, RegistrationFrameExportsTheListedOwnersCompetitors) {
    // Declared before the library is created, and still alive after Destroy, so the dialogs it
    // recorded can be checked at the end.
    FakeDialogs dialogs;
    CDialogLib::Create(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
    CRegistrationFrameWnd& frame = Open<CRegistrationFrameWnd>();
    // The export is given no id of its own. The dialog must receive the group selected here.
    frame.SelectId(kGroup);
    frame.ExportCompetitors();
    CDialogLib::Destroy();

    EXPECT_EQ(dialogs.ShownClasses(), (Log{"CExportCompetitorDialog"}));
    // An ASSERT, because the next line indexes element 0 and must not run on an empty list.
    ASSERT_EQ(dialogs.MadeOf("CExportCompetitorDialog").size(), 1u);
    EXPECT_EQ(dialogs.MadeOf("CExportCompetitorDialog")[0]->args.id, kGroup);
}

TEST_F(PageFramePanesTest, ResultFrameShowsRunsAndMergesThenSelectsThemInTheTree) {
    CResultFrameWnd& frame = Open<CResultFrameWnd>();
    EXPECT_EQ(m_panes.log, (Log{"tree.Init runs+merges nodrop", "view.Init"}));
    m_panes.log.clear();

    // Unlike SelectId on the registration frame, this does not ask the tree for the class: the
    // caller supplies it, and even an empty one reaches the view as ''. The view is served first,
    // then the tree selects the item.
    frame.ShowRun(*m_store.Store().FindRun(kRun), "Class A");
    frame.ShowMerge(*m_store.Store().FindMerge(kMerge), "");
    frame.ShowTrackChart(true);
    frame.Export();
    frame.Print();
    frame.Release();
    frame.SetTreeLiveMerge(kMerge);
    m_panes.treeSelection = "Class B";
    EXPECT_EQ(frame.GetSelection(), "Class B");
    EXPECT_EQ(m_panes.log,
              (Log{"view.ShowRun 40000010 'Class A'", "tree.SelectItem 40000010",
                   "view.ShowMerge 20000010 ''", "tree.SelectItem 20000010",
                   "view.ShowTrackChart 1", "view.Export", "view.Print", "view.Release",
                   "tree.SetLiveMergeId 20000010", "tree.GetSelection"}));
}

TEST_F(PageSplitterFrameTest, FramesWhosePanesAreNotBuiltKeepEmptyPanesAndDoNothing) {
    // The fake dialogs and the library are set up although no dialog is expected. The empty list
    // at the end then shows that the frame held back the export, not that dialogs were
    // unavailable.
    FakeDialogs dialogs;
    CDialogLib::Create(nullptr, &m_store.Comm(), nullptr, nullptr, nullptr);
    m_store.PutEvent(kEvent, "Club Day");
    m_store.PutRun(kRun, "Race", kEvent);
    CRegistrationFrameWnd& registration = Open<CRegistrationFrameWnd>();
    CResultFrameWnd& result = Open<CResultFrameWnd>();
    // Both frames go through their common base, so the shared accessors and requests are checked
    // once for each.
    for (CPageSplitterFrame* frame : {static_cast<CPageSplitterFrame*>(&registration),
                                      static_cast<CPageSplitterFrame*>(&result)}) {
        // The splitter still holds two widgets, so its layout works even though the tree and the
        // views are null.
        EXPECT_EQ(frame->GetSplitter().count(), 2);
        EXPECT_EQ(frame->GetEventFormView(), nullptr);
        EXPECT_EQ(frame->GetTree(), nullptr);
        EXPECT_EQ(frame->GetSelection(), "");
        frame->SetEvent(m_store.Store().FindEvent(kEvent));
        // The merge was never put into the store here; the call takes only an id.
        frame->SetTreeLiveMerge(kMerge);
    }
    EXPECT_EQ(registration.GetView(), nullptr);
    registration.SelectId(kRun);
    registration.ExportCompetitors();
    registration.Print();
    EXPECT_FALSE(registration.IsIconView());
    EXPECT_EQ(result.GetView(), nullptr);
    result.ShowRun(*m_store.Store().FindRun(kRun), "");
    result.Export();
    result.Release();
    CDialogLib::Destroy();
    EXPECT_TRUE(dialogs.ShownClasses().empty()) << "no export without a competitor list";
}

}  // namespace
