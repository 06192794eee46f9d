// The setup frame offscreen over the decoder manager script and a loaded data store: its
// splitters take their sizes and collapsed states from the console profile and write them back
// when the frame goes, the event's track reaches the views, and Manual Sync is shown disabled;
// with its screenshot.
#include "console/app/DialogFactory.h"
#include "console/app/IFactoryDialog.h"
#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DMRFBasestationListBox.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderListModel.h"
#include "console/decoders/KTXConnectionDialog.h"
#include "console/decoders/TimelineItemsModel.h"
#include "console/setup/PluginSetupView.h"
#include "console/setup/SetupFrameWnd.h"
#include "console/setup/TimelinePassingDialog.h"
#include "console/setup/TimelineSequencerDialog.h"
#include "console/setup/TimelineView.h"
#include "console/setup/TrackOverviewView.h"
#include "console/setup/TrackTabView.h"
#include "console/timing/LogListCtrl.h"
#include "console/timing/SystemMessageDialog.h"
#include "console/ui/PaneFit.h"
#include "console/ui/SplitterCollapseState.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelSplitterWnd.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/event.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QCheckBox>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The frame gets raw pointers to the two connections held here, so it must not outlive the
// fixture. Open therefore hands the frame to the test: locals of a test body end before the
// fixture's members do.
class SetupFrameWndTest : public ::testing::Test {
protected:
    // Qt widgets need the application object, so it is fetched before a test can open a frame. The
    // decoder manager connects with no ports and no decoders; a test that needs some adds them
    // before it calls Open.
    SetupFrameWndTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_dm.Connect({}, {});
        m_rm.Load();
    }
    // The current style table points to a member. The destructor's body runs before members are
    // destroyed, so the pointer is cleared while m_styles still exists.
    ~SetupFrameWndTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The caller owns the frame. Waiting until the window is exposed lets a test read splitter
    // sizes and visibility of a window that is really shown. Destroying the frame and calling Open
    // again plays a restart: the new frame has just the profile to go by.
    std::unique_ptr<CSetupFrameWnd> Open() {
        auto frame =
            std::make_unique<CSetupFrameWnd>(nullptr, nullptr, &m_rm.Comm(), &m_dm.Comm(), nullptr);
        frame->resize(1200, 760);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }

    // The default of -1 keeps a key that was not written from passing for the 0 of an unfolded
    // splitter.
    int Profile(const char* key) {
        return m_profile.Profile().GetProfileInt(CSetupFrameWnd::kSplitterSection, key, -1);
    }

    // Track 44 with two timelines, and the event on it.
    void MakeTrackAndEvent() {
        CModifyTrack track;
        track.SetId(kTrack);
        track.SetName("Harbour circuit");
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
        for (const auto& [id, name] : {std::pair<uint32_t, const char*>{kStartFinish, "SF"},
                                       std::pair<uint32_t, const char*>{kIntermediate, "I1"}}) {
            CModifyTimeline timeline;
            timeline.SetId(id);
            timeline.SetName(name);
            timeline.SetShortName(name);
            // Takes the low byte of the id: 257 is 0x101 and 2561 is 0xA01, so both timelines get
            // order 1.
            timeline.SetOrder(static_cast<uint8_t>(id & 0xFF));
            m_rm.Deliver(DM_AddTimeline, [&](CVxBuffer& b) {
                b.PutUInt32(kTrack);
                WriteVxObject(b, timeline);
            });
        }
        CModifyEvent event;
        event.SetId(RMCommFixture::kEvent);
        event.SetEventName("Club race");
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(kTrack);
        m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    }

    // The link id is derived from the decoder id: Loop 3 gets 103, the number of the port the
    // tests add with AddPort. A Loop 7 would need a port 107.
    static DecoderManagerScript::Decoder Loop(uint32_t id, uint32_t timeline) {
        DecoderManagerScript::Decoder decoder;
        decoder.id = id;
        decoder.values.name = "Loop " + std::to_string(id);
        decoder.values.deviceClass = 0;
        decoder.values.hidden = 0;
        decoder.values.state = 1;
        decoder.values.linkId = 100 + id;
        decoder.values.timelineId = timeline;
        decoder.values.secondTimelineId = 0xFFFFFFFF;
        decoder.values.type = 19;
        return decoder;
    }

    static constexpr uint32_t kTrack = 44;
    static constexpr uint32_t kStartFinish = 257;
    static constexpr uint32_t kIntermediate = 2561;

    TestEnglishTexts m_texts;
    TestProfile m_profile;
    CZelStyleTable m_styles;
    DecoderManagerScript m_dm;
    RMCommFixture m_rm;
};

// Three frames share one profile. The first folds the outer splitter, the second unfolds it and
// folds the inner one, and the third unfolds that. The end of each block destroys its frame, which
// must happen before the profile is read, because the sizes are written then.
TEST_F(SetupFrameWndTest, SplitterSizesSurviveARestart) {
    ZProfile& profile = m_profile.Profile();
    profile.WriteProfileInt("General", "SetupSplitter", 430);
    profile.WriteProfileInt("General", "TimelineSplitter", 280);
    int timelines = 0;
    {
        std::unique_ptr<CSetupFrameWnd> frame = Open();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 430);
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), 280);
        frame->InnerSplitter().setSizes({330, 400});
        // A splitter fits the requested sizes to the space it has, so the result is read back
        // instead of counting on 330.
        timelines = frame->InnerSplitter().sizes().value(0);
        // Guards the test itself: with the size still at 280, the profile check below could not
        // tell a new write from the old entry.
        ASSERT_NE(timelines, 280);
        // The track and timeline views folded away: the fold and the size before it are kept.
        frame->OuterSplitter().ToggleCollapse();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 0);
    }
    // The folded pane measures 0 here, yet the size kept is the 430 from before the fold. The fold
    // has a key of its own, so that unfolding after a restart has a size to return to.
    EXPECT_EQ(Profile("SetupSplitter"), 430);
    EXPECT_EQ(Profile("SetupSplitterCollapsed"), SplitterCollapseState::kFoldedMark);
    EXPECT_EQ(Profile("TimelineSplitter"), timelines);
    EXPECT_EQ(Profile("TimelineSplitterCollapsed"), 0);
    {
        std::unique_ptr<CSetupFrameWnd> frame = Open();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 0) << "still folded";
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), timelines);
        // This frame was never unfolded before, so the 430 can come from the profile alone.
        frame->OuterSplitter().ToggleCollapse();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 430);
        // Folded once more, the timeline view alone this time.
        frame->InnerSplitter().ToggleCollapse();
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), 0);
    }
    EXPECT_EQ(Profile("SetupSplitterCollapsed"), 0);
    EXPECT_EQ(Profile("TimelineSplitterCollapsed"), SplitterCollapseState::kFoldedMark);
    {
        std::unique_ptr<CSetupFrameWnd> frame = Open();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 430);
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), 0);
        frame->InnerSplitter().ToggleCollapse();
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), timelines);
    }
}

// No splitter key is written first, so the sizes come from the frame's constants. The 1200 by 760
// frame of Open is large enough to give both panes their default in full.
TEST_F(SetupFrameWndTest, WithoutStoredSizesTheDefaultsHold) {
    std::unique_ptr<CSetupFrameWnd> frame = Open();
    EXPECT_EQ(frame->OuterSplitter().sizes().value(0), CSetupFrameWnd::kSetupSize);
    EXPECT_EQ(frame->InnerSplitter().sizes().value(0), CSetupFrameWnd::kTimelineSize);
    // Each splitter's button shows its own cursor.
    const QCursor& outer = frame->OuterSplitter().ButtonCursor();
    const QCursor& inner = frame->InnerSplitter().ButtonCursor();
    EXPECT_EQ(outer.shape(), Qt::BitmapCursor);
    EXPECT_EQ(inner.shape(), Qt::BitmapCursor);
    EXPECT_NE(outer.pixmap().toImage(), inner.pixmap().toImage());
}

// The room between the splitters' ends (the bar not counted) in the frames of the usual
// windows, and the first pane each gets from the default size.
struct RoomCase {
    const char* what;
    int room;
    int first;
};

// In the second row the live windows keep 638 - 498 = 140. With the same 140 kept in a room of
// 630, the track views are down to 490. Below that both shrink by one ratio: 592 * 490 / 630 is
// 460.4, which gives 460 and leaves 132.
constexpr RoomCase kOuterRooms[] = {
    {"1280-pixel window", 1018, CSetupFrameWnd::kSetupSize},
    {"900-pixel window: the track views give way", 638, 498},
    {"the track views at their minimum", 630, CSetupFrameWnd::kTrackViewsMinimum},
    {"narrower still: both give way in proportion", 592, 460},
};

// The second row leaves 500 - 190 = 310 for the timeline view, and 430 less the same 310 is 120
// for the picture. In a room of 400 the picture gets 400 * 120 / 430 = 111.6, which becomes 111:
// the fraction is dropped, not rounded.
constexpr RoomCase kInnerRooms[] = {
    {"900-pixel window", 780, CSetupFrameWnd::kTimelineSize},
    {"the track picture gives way", 500, 190},
    {"the track picture at its minimum", 430, CSetupFrameWnd::kTrackPictureMinimum},
    {"lower still: both give way in proportion", 400, 111},
};

// PaneFit is plain arithmetic, so this test needs neither the fixture nor a window. It takes the
// two minimums, first pane before second, and First takes the wanted size and the room.
TEST(SetupFramePanesTest, InANarrowFrameTheTrackViewsGiveWayToTheLiveWindows) {
    const PaneFit outer(CSetupFrameWnd::kTrackViewsMinimum, CSetupFrameWnd::kLiveWindowsMinimum);
    for (const RoomCase& c : kOuterRooms) {
        EXPECT_EQ(outer.First(CSetupFrameWnd::kSetupSize, c.room), c.first) << c.what;
    }
    const PaneFit inner(CSetupFrameWnd::kTrackPictureMinimum, CSetupFrameWnd::kTimelineViewMinimum);
    for (const RoomCase& c : kInnerRooms) {
        EXPECT_EQ(inner.First(CSetupFrameWnd::kTimelineSize, c.room), c.first) << c.what;
    }
}

// The frame narrowed as a 900-pixel window narrows it, and wide again: the panes follow the
// rule at every width, and the operator's sizes come back and are the ones kept.
TEST_F(SetupFrameWndTest, ANarrowFrameKeepsTheLiveWindowsAndTheOperatorsSizes) {
    ZProfile& profile = m_profile.Profile();
    profile.WriteProfileInt("General", "SetupSplitter", 520);
    std::unique_ptr<CSetupFrameWnd> frame = Open();
    CZelSplitterWnd& outer = frame->OuterSplitter();
    CZelSplitterWnd& inner = frame->InnerSplitter();
    const PaneFit fit(CSetupFrameWnd::kTrackViewsMinimum, CSetupFrameWnd::kLiveWindowsMinimum);
    // Narrow, narrower, then wide: the last step can give the size for 520 again just because the
    // frame keeps the wanted size apart from the narrowed one.
    for (int width : {646, 600, 1026}) {
        frame->resize(width, 760);
        const int room = width - CZelSplitterWnd::kBarWidth;
        const int first = fit.First(520, room);
        EXPECT_EQ(outer.sizes().value(0), first) << width;
        EXPECT_EQ(frame->Plugins().width(), room - first) << width;
    }
    frame->resize(646, 760);
    EXPECT_GE(frame->Plugins().width(), CSetupFrameWnd::kLiveWindowsMinimum) << "900-pixel window";
    frame->resize(1026, 760);
    EXPECT_EQ(outer.sizes().value(0), 520) << "wide again, the stored size is back";
    frame->resize(646, 500);
    EXPECT_GE(frame->Timelines().height(), CSetupFrameWnd::kTimelineViewMinimum);
    EXPECT_LT(inner.sizes().value(0), CSetupFrameWnd::kTimelineSize);
    // A drag in the narrow frame is the operator's new size.
    inner.setSizes({200, 292});
    // The frame has to go before the profile is read, since the write happens then. The outer pane
    // was narrowed by resizing alone and keeps its 520; the inner one was set by setSizes, so its
    // 200 counts.
    frame.reset();
    EXPECT_EQ(Profile("SetupSplitter"), 520) << "a narrow frame does not overwrite the size";
    EXPECT_EQ(Profile("TimelineSplitter"), 200);
}

// The row of the timeline list box's line of that kind and key; -1 without one.
int Row(const CDMTimelineListBox& list, TimelineItemsModel::Kind kind, uint32_t key) {
    // An item's index in the model serves as its row in the list box, so both must keep the same
    // order. Kind and key are compared together because a decoder and a timeline may carry the
    // same number.
    const auto& items = list.Model().Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == kind && items[i].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

TEST_F(SetupFrameWndTest, TheTimelineViewPlacesThePanelTheListsAndTheBaseStations) {
    MakeTrackAndEvent();
    std::unique_ptr<CSetupFrameWnd> frame = Open();
    frame->SetEvent(m_rm.Comm().FindEvent(RMCommFixture::kEvent));
    CTimelineView& view = frame->Timelines();
    ASSERT_NE(view.AppliancePanel(), nullptr);
    const QRect panel = view.AppliancePanel()->geometry();
    // Taken by value while the timelines are shown, and used again below to check that the decoder
    // list gets the very same rectangle.
    const QRect timelines = view.Timelines().geometry();
    const QRect basestations = view.Basestations().geometry();
    EXPECT_TRUE(view.AppliancePanel()->isVisible());
    EXPECT_EQ(panel.topLeft(), QPoint(0, 0));
    EXPECT_EQ(panel.height(), view.height()) << "the panel takes the full height";
    EXPECT_GT(timelines.left(), panel.right()) << "the lists lie right of the panel";
    EXPECT_EQ(basestations.left(), timelines.left());
    EXPECT_EQ(basestations.width(), timelines.width());
    EXPECT_EQ(basestations.height(), CTimelineView::kBasestationHeight);
    // QRect counts bottom() and right() as the last pixel inside, so the edge is one further. In a
    // view 300 high the base stations end with pixel 292, which leaves 7 below.
    EXPECT_EQ(basestations.bottom() + 1, view.height() - 7) << "at the bottom";
    EXPECT_LT(timelines.bottom(), basestations.top());
    EXPECT_LE(view.ManualSync().geometry().right(), view.width());
    for (const QRect& other : {panel, timelines, view.findChild<QCheckBox*>()->geometry()}) {
        EXPECT_FALSE(view.ManualSync().geometry().intersects(other));
    }
    // Found by type without a name, so a second checkbox in the view could make this a different
    // one.
    QCheckBox& details = *view.findChild<QCheckBox*>();
    EXPECT_GE(details.width(), details.sizeHint().width()) << "the choice's text is not cut";
    EXPECT_TRUE(view.Basestations().isVisible());

    // Ticked by default: the timelines; unticked, the decoder list in their place.
    EXPECT_TRUE(view.GetShowDetails());
    EXPECT_TRUE(view.Timelines().isVisible());
    EXPECT_FALSE(view.Decoders().isVisible());
    view.SetShowDetails(false);
    EXPECT_FALSE(view.Timelines().isVisible());
    EXPECT_TRUE(view.Decoders().isVisible());
    EXPECT_EQ(view.Decoders().geometry(), timelines);
    // The choice is written at once, while the frame is still open; the splitter sizes wait until
    // the frame goes.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("general", "showdetails", -1), 0);
    frame.reset();
    EXPECT_FALSE(Open()->Timelines().GetShowDetails()) << "the choice survives a restart";
}

TEST_F(SetupFrameWndTest, TimelinePassingsOpenForTheSelectedTimelineOrDecoder) {
    MakeTrackAndEvent();
    m_dm.AddPort({103, "10.0.0.3", 5403, true});
    m_dm.AddDecoder(Loop(3, kIntermediate));
    std::unique_ptr<CSetupFrameWnd> frame = Open();
    frame->SetEvent(m_rm.Comm().FindEvent(RMCommFixture::kEvent));
    CDMTimelineListBox& list = frame->Timelines().Timelines();

    // Returns at once, so that opening the dialog starts no modal loop that would hold up the
    // test.
    struct Passings : IFactoryDialog {
        int DoModal() override { return IDOK; }
    };
    std::vector<DialogArgs> made;
    CDialogFactory::RegisterDialog("CDecoderPassingDialog", [&made](const DialogArgs& args) {
        made.push_back(args);
        return std::make_unique<Passings>();
    });
    frame->ShowTimelinePassings();
    EXPECT_TRUE(made.empty()) << "nothing selected, nothing opened";

    const int timelineRow = Row(list, TimelineItemsModel::Kind::kTimeline, kStartFinish);
    ASSERT_GE(timelineRow, 0);
    list.setCurrentRow(timelineRow);
    // A selected row answers for a timeline or for a decoder, and the other getter reads -1.
    EXPECT_EQ(frame->GetSelectedTimeline(), kStartFinish);
    EXPECT_EQ(frame->GetSelectedDecoder(), -1);
    frame->ShowTimelinePassings();

    const int decoderRow = Row(list, TimelineItemsModel::Kind::kDecoder, 3);
    ASSERT_GE(decoderRow, 0);
    list.setCurrentRow(decoderRow);
    EXPECT_EQ(frame->GetSelectedDecoder(), 3);
    EXPECT_EQ(frame->GetSelectedTimeline(), -1);
    frame->ShowTimelinePassings();
    // The registered maker refers to the local vector, and the registration does not end with the
    // test, so it is removed before the vector goes out of scope.
    CDialogFactory::UnregisterDialog("CDecoderPassingDialog");

    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].id, kStartFinish);
    EXPECT_EQ(made[0].dmComm, &m_dm.Comm());
    EXPECT_EQ(made[0].trackId, kTrack);
    // Decoder 3 sits on timeline 2561, so the dialog gets 2561 and not 3.
    EXPECT_EQ(made[1].id, kIntermediate) << "the selected decoder's timeline";
    EXPECT_EQ(frame->GetSelectedDecoder(), -1) << "the selection is cleared";

    // A system message reaches the system messages page.
    CLogItem message("decoder", "Loop 3 open circuit", 100, 0x0A0B0C);
    message.SetProcess(3, "host", "user");
    frame->AddSystemMessage(message);
    CLogListCtrl& messages = frame->Plugins().SystemMessages().List();
    ASSERT_EQ(messages.GetItemCount(), 1);
    EXPECT_EQ(messages.GetItemText(0, 2), "Loop 3 open circuit");
}

TEST_F(SetupFrameWndTest, TheEventsTrackReachesTheViewsAndManualSyncIsNeverSent) {
    MakeTrackAndEvent();
    m_dm.AddPort({103, "10.0.0.3", 5403, true});
    m_dm.AddDecoder(Loop(3, kIntermediate));

    std::unique_ptr<CSetupFrameWnd> frame = Open();
    frame->SetEvent(m_rm.Comm().FindEvent(RMCommFixture::kEvent));
    EXPECT_EQ(frame->TrackViews().Overview().GetHeading(), "Graphical overview of Harbour circuit");
    QPushButton& sync = frame->Timelines().ManualSync();
    EXPECT_TRUE(sync.isVisible());
    EXPECT_FALSE(sync.isEnabled());
    // Messages sent while the frame opened are dropped from the record, so what remains would come
    // from the click. A disabled QPushButton ignores click().
    m_dm.ClearSent();
    sync.click();
    EXPECT_TRUE(m_dm.SentIds().empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*frame, "setup", "frame")));
    // Nothing is selected in the timeline list box.
    EXPECT_EQ(frame->GetSelectedDecoder(), -1);
    EXPECT_EQ(frame->GetSelectedTimeline(), -1);

    // The details choice is the profile's.
    frame->Timelines().SetShowDetails(false);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("general", "showdetails", -1), 0);
    frame->Timelines().SetShowDetails(true);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("general", "showdetails", -1), 1);
    frame->TrackViews().ShowPage(1);
    EXPECT_EQ(frame->TrackViews().GetShownPage(), 1);
    // The pages cannot be closed: Escape and Enter leave them shown.
    // The tab controls leave their margins right (7 pixels for the live windows, 12 for the
    // track views) and 4 below, where their pages end.
    CPluginSetupView& plugins = frame->Plugins();
    EXPECT_EQ(plugins.Tabs().geometry().right() + 1, plugins.width() - 7);
    EXPECT_EQ(plugins.Passings().geometry().bottom() + 1, plugins.height() - 4);
    EXPECT_EQ(plugins.Passings().width(), plugins.Tabs().width());
    CTrackTabView& tracks = frame->TrackViews();
    EXPECT_EQ(tracks.Overview().geometry().right() + 1, tracks.width() - 12);
    EXPECT_EQ(tracks.Overview().geometry().bottom() + 1, tracks.height() - 4);
    // The page is shown first, since isVisible is false for a page behind another. On a plain
    // QDialog both reject and accept hide the dialog; this page has to survive both.
    frame->Plugins().ShowPage(CPluginSetupView::kSequencer);
    frame->Plugins().Sequencer().reject();
    frame->Plugins().Sequencer().accept();
    EXPECT_TRUE(frame->Plugins().Sequencer().isVisible());
    // The event's track reaches both lists of the timeline view.
    const DecoderListModel& decoders = frame->Timelines().Decoders().Model();
    ASSERT_EQ(decoders.RowCount(), 1);
    EXPECT_EQ(decoders.CellText(0, DecoderListModel::kImageColumn), "I1");
    EXPECT_EQ(frame->Timelines().Timelines().Model().GetTrack(), m_rm.Comm().FindTrack(kTrack));
    EXPECT_GT(frame->Timelines().Timelines().count(), 0);

    // No event, or one whose track the store does not hold: no track anywhere.
    CModifyEvent trackless;
    // The same event id with track 99, delivered before the loop because the loop's list calls
    // FindEvent once, when it is built.
    trackless.SetId(RMCommFixture::kEvent);
    trackless.SetEventName("Club race");
    trackless.SetParentId(0xFFFFFFFF);
    trackless.SetTrackId(99);
    m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, trackless); });
    for (CBaseEvent* event :
         {static_cast<CBaseEvent*>(nullptr),
          static_cast<CBaseEvent*>(m_rm.Comm().FindEvent(RMCommFixture::kEvent))}) {
        frame->SetEvent(event);
        EXPECT_EQ(frame->TrackViews().Overview().GetHeading(), "Graphical overview of ");
        EXPECT_EQ(frame->Timelines().Timelines().Model().GetTrack(), nullptr);
        EXPECT_EQ(frame->Timelines().Timelines().count(), 0);
        // The decoder keeps its row when the track goes. What is lost is the name of its timeline,
        // which is looked up through the track, so the cell shows the placeholder.
        EXPECT_EQ(decoders.CellText(0, DecoderListModel::kImageColumn), "- ?? -");
    }
}

}  // namespace
