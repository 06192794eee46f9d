// The setup frame offscreen over the decoder manager script and a loaded data store: its
// splitters take their sizes and collapsed states from the console profile and write them back
// when the frame goes, the event's track reaches the views, and Manual Sync is shown disabled;
// with its screenshot.
#include "console/decoders/DMTimelineListBox.h"
#include "console/setup/PluginSetupView.h"
#include "console/setup/SetupFrameWnd.h"
#include "console/setup/TimelinePassingDialog.h"
#include "console/setup/TimelineSequencerDialog.h"
#include "console/setup/TimelineView.h"
#include "console/setup/TrackOverviewView.h"
#include "console/setup/TrackTabView.h"
#include "console/ui/SplitterCollapseState.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelSplitterWnd.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrack.h"
#include "core/model/event.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SetupFrameWndTest : public ::testing::Test {
protected:
    SetupFrameWndTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_dm.Connect({}, {});
        m_rm.Load();
    }
    ~SetupFrameWndTest() override { CZelStyleTable::SetCurrent(nullptr); }

    std::unique_ptr<CSetupFrameWnd> Open() {
        auto frame =
            std::make_unique<CSetupFrameWnd>(nullptr, nullptr, &m_rm.Comm(), &m_dm.Comm(), nullptr);
        frame->resize(1200, 760);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }

    int Profile(const char* key) {
        return m_profile.Profile().GetProfileInt(CSetupFrameWnd::kSplitterSection, key, -1);
    }

    TestEnglishTexts m_texts;
    TestProfile m_profile;
    CZelStyleTable m_styles;
    DecoderManagerScript m_dm;
    RMCommFixture m_rm;
};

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
        timelines = frame->InnerSplitter().sizes().value(0);
        ASSERT_NE(timelines, 280);
        // The track and timeline views folded away: the fold and the size before it are kept.
        frame->OuterSplitter().ToggleCollapse();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 0);
    }
    EXPECT_EQ(Profile("SetupSplitter"), 430);
    EXPECT_EQ(Profile("SetupSplitterCollapsed"), SplitterCollapseState::kFoldedMark);
    EXPECT_EQ(Profile("TimelineSplitter"), timelines);
    EXPECT_EQ(Profile("TimelineSplitterCollapsed"), 0);
    {
        std::unique_ptr<CSetupFrameWnd> frame = Open();
        EXPECT_EQ(frame->OuterSplitter().sizes().value(0), 0) << "still folded";
        EXPECT_EQ(frame->InnerSplitter().sizes().value(0), timelines);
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

TEST_F(SetupFrameWndTest, WithoutStoredSizesTheDefaultsHold) {
    std::unique_ptr<CSetupFrameWnd> frame = Open();
    EXPECT_EQ(frame->OuterSplitter().sizes().value(0), CSetupFrameWnd::kSetupSize);
    EXPECT_EQ(frame->InnerSplitter().sizes().value(0), CSetupFrameWnd::kTimelineSize);
}

TEST_F(SetupFrameWndTest, TheEventsTrackReachesTheViewsAndManualSyncIsNeverSent) {
    CModifyTrack track;
    track.SetId(44);
    track.SetName("Harbour circuit");
    m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
    CModifyEvent event;
    event.SetId(RMCommFixture::kEvent);
    event.SetEventName("Club race");
    event.SetParentId(0xFFFFFFFF);
    event.SetTrackId(44);
    m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });

    std::unique_ptr<CSetupFrameWnd> frame = Open();
    frame->SetEvent(m_rm.Comm().FindEvent(RMCommFixture::kEvent));
    EXPECT_EQ(frame->TrackViews().Overview().GetHeading(), "Graphical overview of Harbour circuit");
    QPushButton& sync = frame->Timelines().ManualSync();
    EXPECT_TRUE(sync.isVisible());
    EXPECT_FALSE(sync.isEnabled());
    m_dm.ClearSent();
    sync.click();
    EXPECT_TRUE(m_dm.SentIds().empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(*frame, "setup", "frame")));
    // Nothing is selected in the timeline list box.
    EXPECT_EQ(frame->GetSelectedDecoder(), -1);
    EXPECT_EQ(frame->GetSelectedTimeline(), -1);

    // The details choice is the profile's.
    frame->Timelines().SetShowDetails(true);
    EXPECT_EQ(m_profile.Profile().GetProfileInt("general", "showdetails", 0), 1);
    frame->TrackViews().ShowPage(1);
    EXPECT_EQ(frame->TrackViews().GetShownPage(), 1);
    // The pages cannot be closed: Escape and Enter leave them shown.
    frame->Plugins().ShowPage(CPluginSetupView::kSequencer);
    frame->Plugins().Sequencer().reject();
    frame->Plugins().Sequencer().accept();
    EXPECT_TRUE(frame->Plugins().Sequencer().isVisible());
    frame->SetEvent(nullptr);
    EXPECT_EQ(frame->TrackViews().Overview().GetHeading(), "Graphical overview of ");
}

}  // namespace
