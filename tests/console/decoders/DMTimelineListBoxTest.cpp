/*
 * Tests the list box that shows a track's timelines with the decoders on them, from its model
 * through its commands to the drawing of single lines. A script plays the server, and changes to
 * decoders, ports or the track reach the list as notifications, after which the tests compare the
 * keys of its lines. Commands come through the menu, a double click or WM_COMMAND, and are judged
 * by the messages sent or the windows opened. Drawing is checked by recording the draw calls, in
 * several tests on items built straight on a model without a list box.
 */
#include "console/app/DialogFactory.h"
#include "console/decoders/DMDecoderTimelineItem.h"
#include "console/decoders/DMTimelineItem.h"
#include "console/decoders/DMTimelineListBox.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderWizardDialog.h"
#include "console/decoders/NoiseGraph.h"
#include "console/decoders/TimelineItemsModel.h"
#include "console/decoders/VekImages.h"
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMStatus.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/FakeDataStore.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Script = DecoderManagerScript;
using Model = TimelineItemsModel;

// Stands for no link as well as no timeline.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Link ids are this plus the decoder id, so decoder 1 is on link 101 and its bytes cannot be
// mistaken for a decoder id.
constexpr uint32_t kPortBase = 100;
constexpr uint32_t kStartFinish = 257;
constexpr uint32_t kIntermediate = 2561;
constexpr uint32_t kPitLane = 1025;

// A decoder that is not connected still has its link id here, only its state is 0. A test that
// wants it off its port has to set the link id to kNone itself.
Script::Decoder Loop(uint32_t id, uint32_t timeline, bool connected = true,
                     uint32_t second = kNone) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Loop " + std::to_string(id);
    decoder.values.deviceClass = 0;
    decoder.values.state = connected ? 1 : 0;
    decoder.values.linkId = kPortBase + id;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = second;
    decoder.values.type = 19;
    decoder.values.ipAddress = 0x0000000A | (id << 24);
    return decoder;
}

// A healthy status with GPS, NTP and clock in order. Tests that need a fault change that one part
// afterwards.
CDMStatus Status(uint32_t decoderId, uint16_t noise) {
    CDMStatus status;
    status.SetDecoderId(decoderId);
    status.SetNoise(noise);
    status.SetGpsState(CDMStatus::kStateOk);
    status.SetNtpState(CDMStatus::kStateOk);
    status.SetClockState(CDMStatus::kStateOk);
    status.SetSatellites(9);
    return status;
}

// A COLORREF has red in its lowest byte, while the bitmap's pixels have red above green and blue,
// under a full alpha byte. RGB(222, 50, 50) becomes 0xFFDE3232.
uint32_t Pixel(COLORREF color) {
    return 0xFF000000u | (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) |
           GetBValue(color);
}

// A window the list opened, as the operator saw it before cancelling it.
struct Opened {
    std::string window;  // "wizard" or "settings"
    // Stays -1 for a settings window, which has no connection to read it from.
    int kind = -1;
    CBaseTrack* track = nullptr;
    // Also -1 when a wizard was opened without a timeline.
    int64_t timelineId = -1;
    std::string title;
};

// Gives each test a track with three timelines and a timer that plays the operator. The timer is
// needed because a modal window holds up the call that opened it until somebody ends it.
class DMTimelineListBoxTest : public ::testing::Test {
protected:
    DMTimelineListBoxTest() {
        OffscreenApplication::Get();
        // The passings test expects this id among the dialog's arguments.
        m_track.SetId(7);
        m_track.AddTimeline(kStartFinish, "SF", "Start/Finish", 1);
        m_track.AddTimeline(kIntermediate, "I1", "Intermediate 1", 2);
        m_track.AddTimeline(kPitLane, "PSF", "Pit Start/Finish", 3);
        // Every connect wizard or settings dialog the list opens is noted and cancelled.
        QObject::connect(&m_operator, &QTimer::timeout, [this] {
            // Null when no modal window is open. Both casts then give null as well, and the tick
            // does nothing.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* wizard = dynamic_cast<CDecoderWizardDialog*>(modal)) {
                // The connection is read before the wizard is ended, while it still holds what the
                // list passed in.
                const CDecoderConnection& connection = wizard->Connection();
                m_opened.push_back({"wizard", connection.GetKind(), connection.GetTrack(),
                                    connection.GetTimeline() != nullptr
                                        ? int64_t{connection.GetTimeline()->GetId()}
                                        : -1,
                                    ""});
                wizard->EndDialog(IDCANCEL);
            } else if (auto* settings = dynamic_cast<CDecoderSettingsDialog*>(modal)) {
                m_opened.push_back({"settings", -1, nullptr, -1, settings->Model().GetTitle()});
                settings->EndDialog(IDCANCEL);
            }
        });
        // The ticks arrive in the event loop that the modal window itself runs, so the window is
        // ended although the test is still waiting inside the call.
        m_operator.start(5);
    }

    // A fresh connection: the records of an earlier one are dropped with the server.
    void Connect(const std::vector<Script::Decoder>& decoders) {
        LoseServer();
        std::vector<Script::Port> ports;
        for (const Script::Decoder& decoder : decoders) {
            // Each decoder gets a port, connected or not, and kNone is not left out. A decoder
            // without a port is therefore brought in through DecoderList() instead.
            ports.push_back(
                {decoder.values.linkId, "10.0.0." + std::to_string(decoder.id), 5403, true});
        }
        m_script.Connect(ports, decoders);
    }
    // Also called while a menu is open, to take the records away in the middle of a command.
    void LoseServer() {
        m_script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
    }
    // A null filter shows all timelines of the track.
    void Show(CDMTimelineListBox& list, const CBaseTimeline* filter = nullptr) {
        list.resize(640, 360);
        list.Attach(&m_script.Comm(), &m_data);
        list.SetTrack(&m_track, filter);
        list.show();
    }
    // The key of a line is the decoder's id, or the timeline's id for a timeline without decoder.
    // Decoder ids here are far below 257, so the two cannot be confused.
    static std::vector<int> Keys(const CDMTimelineListBox& list) {
        std::vector<int> keys;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            keys.push_back(list.GetItemKey(row));
        }
        return keys;
    }
    // Gives -1 when no line has the key.
    int Row(const CDMTimelineListBox& list, uint32_t key) const {
        return list.FindItemIndex(static_cast<int>(key));
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    Script m_script;
    TestTrack m_track;
    FakeDataStore m_data;
    QTimer m_operator;
    std::vector<Opened> m_opened;
};

TEST_F(DMTimelineListBoxTest, ItemsFollowTheClientAndTheTrack) {
    // Timeline 999 is not in the track, so decoder 2 counts as having no timeline and comes first.
    Connect({Loop(1, kStartFinish), Loop(2, 999)});
    CDMTimelineListBox list;
    Show(list);
    // The decoder without timeline, the decoder on start/finish, the two free timelines.
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 1, static_cast<int>(kIntermediate),
                                            static_cast<int>(kPitLane)}));
    m_script.AddDecoder(Loop(3, kPitLane));
    m_script.AddPort({kPortBase + 3, "10.0.0.3", 5403, true});
    // Decoder 3 takes the pit lane, whose own line goes away in exchange.
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 1, 3, static_cast<int>(kIntermediate)}));
    // A decoder list that takes decoder 1 off its port gives its timeline back.
    Script::Decoder offPort = Loop(1, kStartFinish);
    offPort.values.linkId = kNone;
    // The new list replaces the records. Decoder 1 has no link any more and loses its line, while
    // decoders 2 and 3 keep theirs.
    m_script.DecoderList({offPort, Loop(2, 999), Loop(3, kPitLane)});
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 3, static_cast<int>(kStartFinish),
                                            static_cast<int>(kIntermediate)}));

    // A timeline removed from the shown track.
    m_track.DeleteTimeline(kIntermediate);
    // The test announces the removal itself. Event 3 stands for a removal, as it does for the
    // whole track below.
    m_track.CTimelinesSubject::Notify(3, nullptr, 0);
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 3, static_cast<int>(kStartFinish)}));
    // The track modified: shown anew; removed: the list empties.
    m_data.CTracksSubject::Notify(2, &m_track, 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    m_data.CTracksSubject::Notify(3, &m_track, 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    // The model must let go of the pointer too, because a removed track may no longer exist.
    EXPECT_EQ(list.Model().GetTrack(), nullptr);
}

TEST_F(DMTimelineListBoxTest, ALostServerTakesTheDecodersAway) {
    Connect({Loop(1, kStartFinish)});
    CDMTimelineListBox list;
    Show(list);
    ASSERT_EQ(Keys(list).front(), 1);
    LoseServer();
    // The free timelines stand in track order, 257, 2561, 1025, and not in the order of their ids.
    EXPECT_EQ(Keys(list),
              (std::vector<int>{static_cast<int>(kStartFinish), static_cast<int>(kIntermediate),
                                static_cast<int>(kPitLane)}));
}

TEST_F(DMTimelineListBoxTest, AFilterShowsOneTimeline) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate)});
    CDMTimelineListBox list;
    // Positions count from zero, so 1 is the intermediate timeline.
    Show(list, m_track.GetTimelines().GetAt(1));
    EXPECT_EQ(Keys(list), (std::vector<int>{2}));
    m_script.ChangeDecoder(Loop(2, kPitLane));
    // Decoder 2 has moved to the pit lane, which the filter hides. The intermediate timeline stays
    // and shows as free.
    EXPECT_EQ(Keys(list), (std::vector<int>{static_cast<int>(kIntermediate)}));
}

TEST_F(DMTimelineListBoxTest, SelectedIdsAskTheClientAndTheTrack) {
    Connect({Loop(1, kStartFinish)});
    CDMTimelineListBox list;
    Show(list);
    EXPECT_EQ(list.GetSelectedDecoderId(), -1);
    list.setCurrentRow(Row(list, 1));
    EXPECT_EQ(list.GetSelectedDecoderId(), 1);
    // On a decoder's line the timeline id is -1, even though the decoder is on one. At most one of
    // the two ids is set.
    EXPECT_EQ(list.GetSelectedTimelineId(), -1);
    list.setCurrentRow(Row(list, kPitLane));
    EXPECT_EQ(list.GetSelectedTimelineId(), kPitLane);
    EXPECT_EQ(list.GetSelectedDecoderId(), -1);
    // The selection stays on its line when the lines are made anew.
    m_script.AddDecoder(Loop(2, 999));
    m_script.AddPort({kPortBase + 2, "10.0.0.2", 5403, true});
    // The added decoder has no known timeline and goes to the top, which moves the pit lane from
    // row 2 to row 3. The selection is thus kept by key, not by row number.
    EXPECT_EQ(list.GetSelectedTimelineId(), kPitLane);
}

TEST_F(DMTimelineListBoxTest, MarkTimelinePassedGreysTheLine) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate)});
    CDMTimelineListBox list;
    Show(list);
    list.MarkTimelinePassed(kIntermediate);
    // A decoder's line is found by its kind, the decoder id and the timeline together.
    const Model::Item* marked = list.Model().Find(Model::Kind::kDecoder, 2, kIntermediate);
    const Model::Item* other = list.Model().Find(Model::Kind::kDecoder, 1, kStartFinish);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(marked->passed, 1u);
    EXPECT_EQ(other->passed, 0u);
    ZRecordingDC dc;
    list.GetItem(Row(list, 2))->Draw(dc, 0, 70, 640, 140, false, 0, false);
    // The first fill is the background, and it covers the whole rectangle of the line.
    EXPECT_EQ(dc.CallsOf("FillSolidRect(").front(), "FillSolidRect(0,70,640,140,0xE6E6E6)");
    // Made anew, the lines forget the mark.
    list.Refresh();
    EXPECT_EQ(list.Model().Find(Model::Kind::kDecoder, 2, kIntermediate)->passed, 0u);
}

TEST_F(DMTimelineListBoxTest, ContextMenuCommands) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate, false)});
    CDMTimelineListBox list;
    Show(list);
    // Over the free timeline: the wizard for that timeline, kind 0, the selection cleared.
    m_services.menuRunner.choices = {TimelineItemsModel::kNewDecoder};
    list.ShowContextMenu(Row(list, kPitLane), {10, 10});
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].window, "wizard");
    EXPECT_EQ(m_opened[0].kind, 0);
    EXPECT_EQ(m_opened[0].track, &m_track);
    EXPECT_EQ(m_opened[0].timelineId, kPitLane);
    // The selection made for the menu is gone once the command is done.
    EXPECT_EQ(list.GetSelectedTimelineId(), -1);
    // A double click on a decoder that is not connected does nothing; on a timeline it asks
    // for a decoder; on a connected decoder it opens that decoder's settings.
    list.OnDoubleClick(Row(list, 2));
    EXPECT_EQ(m_opened.size(), 1u);
    list.OnDoubleClick(Row(list, kPitLane));
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[1].timelineId, kPitLane);
    list.OnDoubleClick(Row(list, 1));
    ASSERT_EQ(m_opened.size(), 3u);
    EXPECT_EQ(m_opened[2].window, "settings");
    EXPECT_NE(m_opened[2].title.find("Loop 1"), std::string::npos) << m_opened[2].title;
    EXPECT_EQ(list.GetSelectedDecoderId(), -1);
    // A new decoder asked over a decoder's line is for the decoder's timeline.
    list.setCurrentRow(Row(list, 2));
    // WM_COMMAND names no line, so the command works on the current row.
    list.SendMessage(WM_COMMAND, TimelineItemsModel::kNewDecoder);
    ASSERT_EQ(m_opened.size(), 4u);
    EXPECT_EQ(m_opened[3].timelineId, kIntermediate);
    // Nothing over no line.
    list.ShowContextMenu(-1, {10, 10});
    // Still the one menu from the start of the test: double clicks and WM_COMMAND do not open one,
    // and neither does row -1.
    EXPECT_EQ(m_services.menuRunner.shown.size(), 1u);

    // Disconnect: refused, nothing goes out; confirmed, the decoder's port is closed.
    m_script.ClearSent();
    m_services.menuRunner.choices = {TimelineItemsModel::kDisconnect};
    m_services.messageBox.answers = {IDNO};
    list.ShowContextMenu(Row(list, 1), {10, 10});
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Disconnect Decoder");
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // The question was answered No. The same command is run again below with Yes.
    EXPECT_TRUE(m_script.SentIds().empty());
    m_services.menuRunner.choices = {TimelineItemsModel::kDisconnect};
    m_services.messageBox.answers = {IDYES};
    list.ShowContextMenu(Row(list, 1), {10, 10});
    EXPECT_EQ(m_script.SentIds(), (std::vector<uint16_t>{VDM_ClosePort}));
    // The content is the link id in four bytes, lowest first: 101 is sent as 101, 0, 0, 0.
    EXPECT_EQ(m_script.LastSent(VDM_ClosePort),
              (Bytes{static_cast<uint8_t>(kPortBase + 1), 0, 0, 0}));

    // The disabled commands send nothing even when they arrive.
    m_script.ClearSent();
    list.setCurrentRow(Row(list, 2));
    // Sent directly, the command does not pass through the menu. Decoder 2 is not connected,
    // decoder 1 below is.
    list.SendMessage(WM_COMMAND, TimelineItemsModel::kReconnect);
    list.setCurrentRow(Row(list, 1));
    list.SendMessage(WM_COMMAND, TimelineItemsModel::kDisplay);
    EXPECT_TRUE(m_script.SentIds().empty());
}

TEST_F(DMTimelineListBoxTest, ShowPassingsOpensThePassingsWindow) {
    Connect({Loop(1, kStartFinish)});
    CDMTimelineListBox list;
    Show(list);
    // Until the passings window is built, asking for it writes one line and does nothing.
    std::vector<std::string> lines;
    const DebugSink before =
        SetDebugSink([&lines](std::string_view line) { lines.emplace_back(line); });
    m_services.menuRunner.choices = {TimelineItemsModel::kShowPassings};
    list.ShowContextMenu(Row(list, 1), {10, 10});
    // The sink refers to the local lines, so the earlier one has to be back before they go out of
    // scope.
    SetDebugSink(before);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "dialog not built: CDecoderPassingDialog\r\n"),
              lines.end());

    // Returns at once without a window, so the operator timer has nothing to end.
    struct Passings : IFactoryDialog {
        int DoModal() override { return IDOK; }
    };
    std::vector<DialogArgs> made;
    // From here on the factory knows the name, and the same menu command makes a dialog instead of
    // writing the line.
    CDialogFactory::RegisterDialog("CDecoderPassingDialog", [&made](const DialogArgs& args) {
        made.push_back(args);
        return std::make_unique<Passings>();
    });
    m_services.menuRunner.choices = {TimelineItemsModel::kShowPassings};
    list.ShowContextMenu(Row(list, 1), {10, 10});
    // The registration would outlive the test, and its function refers to the local vector.
    CDialogFactory::UnregisterDialog("CDecoderPassingDialog");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].dmComm, &m_script.Comm());
    EXPECT_EQ(made[0].trackId, 7u);
    // The id passed on is that of the decoder's timeline, not of the decoder.
    EXPECT_EQ(made[0].id, kStartFinish);
    EXPECT_EQ(list.GetSelectedDecoderId(), -1);
}

TEST_F(DMTimelineListBoxTest, ADecoderListDuringAnOpenMenuLeavesNothingDangling) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate)});
    CDMTimelineListBox list;
    Show(list);
    // The server goes while the menu is open, and every decoder record with it: the command
    // finds no decoder and opens nothing.
    m_services.menuRunner.whileShown = [this] { LoseServer(); };
    m_services.menuRunner.choices = {TimelineItemsModel::kSettings};
    list.ShowContextMenu(Row(list, 1), {10, 10});
    EXPECT_EQ(Row(list, 1), -1);
    // The three timelines, all free now that no decoder is left.
    EXPECT_EQ(list.GetItemCount(), 3);
    // Back again; a decoder list while the menu is open renames the decoder: the command acts
    // on the record the client holds then.
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate)});
    // Clears what was sent before, so that the message checked below comes from this command.
    m_script.ClearSent();
    // Runs between the opening of the menu and the command. The list it sends holds decoder 2
    // alone, under a new name.
    m_services.menuRunner.whileShown = [this] {
        Script::Decoder renamed = Loop(2, kIntermediate);
        renamed.values.name = "Back straight";
        m_script.DecoderList({renamed});
    };
    m_services.menuRunner.choices = {TimelineItemsModel::kDisconnect};
    m_services.messageBox.answers = {IDYES};
    list.ShowContextMenu(Row(list, 2), {10, 10});
    // The decoder chosen before the list came is still the one disconnected, by its link id 102.
    EXPECT_EQ(m_script.LastSent(VDM_ClosePort),
              (Bytes{static_cast<uint8_t>(kPortBase + 2), 0, 0, 0}));
    // Every line draws from the records the client holds now.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        ZRecordingDC dc;
        // A line that still pointed to a dropped record would read freed memory here.
        list.GetItem(row)->Draw(dc, 0, 0, 640, 70, false, 0, false);
    }
    list.repaint();
}

TEST_F(DMTimelineListBoxTest, TheRepaintRunsEverySecond) {
    Connect({Loop(1, kStartFinish)});
    CDMTimelineListBox list;
    Show(list);
    // Waits for two repaints, since a single one would not show that the timer repeats.
    EXPECT_TRUE(ProcessEventsUntil([&list] { return list.GetRepaintCount() >= 2; }));
}

TEST_F(DMTimelineListBoxTest, NoiseGraphOfTwoHundredRecords) {
    std::vector<uint8_t> levels;
    // The levels climb from 0 to 100 and start again: record 98 has level 98, record 101 has 0 and
    // record 198 has 97. With 150 columns for 200 records, column x shows record x + 50.
    for (int i = 0; i < 200; ++i) {
        levels.push_back(static_cast<uint8_t>(i % 101));
    }
    // 150 columns: the newest 150 records, newest at the right; the frame is drawn last.
    const ZBitmap picture = NoiseGraph::Render(levels, 150, 30);
    ASSERT_EQ(picture.width, 150);
    ASSERT_EQ(picture.height, 30);
    // Counts bar pixels upwards from the row above the bottom frame and stops at the first other
    // colour or below the top row. Level 97 of 30 rows gives 30 * 97 / 100 = 29 in whole numbers,
    // and 28 are counted because the frame covers one.
    const auto barHeight = [&picture](int x) {
        int height = 0;
        for (int y = picture.height - 2; y > 0 && picture.At(x, y) == Pixel(NoiseGraph::kBar);
             --y) {
            ++height;
        }
        return height;
    };
    // Column 148 shows record 198 (level 97): 29 rows of 30, less the frame's bottom row.
    EXPECT_EQ(barHeight(148), 30 * 97 / 100 - 1);
    // Column 48 shows record 98 (level 98); column 49 record 99 (99); column 51 record 101 (0).
    EXPECT_EQ(barHeight(48), 30 * 98 / 100 - 1);
    EXPECT_EQ(barHeight(51), 0);
    // Guide bands from a quarter to three quarters above a level-0 bar, grey elsewhere.
    EXPECT_EQ(picture.At(51, 8), Pixel(NoiseGraph::kGuide));
    // Rows 3 and 25 lie outside the band, which runs from about row 7 to row 22 of 30.
    EXPECT_EQ(picture.At(51, 3), Pixel(NoiseGraph::kBackground));
    EXPECT_EQ(picture.At(51, 25), Pixel(NoiseGraph::kBackground));
    // The frame covers the outermost columns, which is why the newest bar is looked for in column
    // 148 and not in 149.
    EXPECT_EQ(picture.At(0, 10), Pixel(NoiseGraph::kFrame));
    EXPECT_EQ(picture.At(149, 10), Pixel(NoiseGraph::kFrame));
    // Fewer records than columns leave the left columns empty.
    const ZBitmap few = NoiseGraph::Render({100, 100}, 20, 10);
    EXPECT_EQ(few.At(18, 5), Pixel(NoiseGraph::kBar));
    // The two records take columns 18 and 19. Column 17 has none, and the guide shows at half
    // height.
    EXPECT_EQ(few.At(17, 5), Pixel(NoiseGraph::kGuide));
    // A width of zero gives an empty picture instead of a failure.
    EXPECT_TRUE(NoiseGraph::Render(levels, 0, 10).IsEmpty());
}

TEST_F(DMTimelineListBoxTest, DecoderLineDrawsItsCachedLayers) {
    Connect({Loop(1, kStartFinish)});
    for (int i = 0; i < 200; ++i) {
        m_script.StatusSample(Status(1, static_cast<uint16_t>(i % 60)));
    }
    Model model;
    model.Attach(&m_script.Comm());
    model.SetTrack(&m_track);
    model.SyncItems();
    model.OnDecoderList();
    // Built on the model directly, so the draws below are the only ones and the render count is
    // exact.
    CDMDecoderTimelineItem item(model, 1, kStartFinish, 0);
    ZRecordingDC dc;
    item.Draw(dc, 0, 0, 640, 70, false, 0, true);
    // The graph fills the right column: max(640 - 170, 280) to 640 - 5, rows 5 to 35.
    // (The other picture is the decoder's, at its corner.)
    EXPECT_EQ(dc.CallsOf("DrawBitmap(165x"),
              (std::vector<std::string>{"DrawBitmap(165x30,470,5,635,35,0,0,165,30,255)"}));
    // Drawing the line for the first time renders the graph once.
    EXPECT_EQ(item.GetNoiseGraph().GetRenderCount(), 1);
    const std::vector<std::string> texts = dc.CallsOf("TextOut(");
    // The names stand one below the other at x 57, 15 pixels apart: short name, timeline name,
    // decoder name.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut(57,5,\"SF\")"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut(57,20,\"Start/Finish\")"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut(57,35,\"Loop 1\")"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut(180,5,\"10.0.0.1\")"), texts.end());
    // The last line has no separator.
    EXPECT_TRUE(dc.CallsOf("FillSolidRect(0,69,640,70").empty());
    // The next second with nothing new only copies the picture again.
    item.Draw(dc, 0, 0, 640, 70, false, 0, false);
    EXPECT_EQ(item.GetNoiseGraph().GetRenderCount(), 1);
    // The recorder still holds the first draw, made as the last line. The single separator comes
    // from the second draw, in the bottom pixel row.
    EXPECT_EQ(dc.CallsOf("FillSolidRect(0,69,640,70,0xC0C0C0)").size(), 1u);
    m_script.StatusSample(Status(1, 80));
    // A new sample makes the cached picture out of date, and the next draw renders it again.
    item.Draw(dc, 0, 0, 640, 70, false, 0, false);
    EXPECT_EQ(item.GetNoiseGraph().GetRenderCount(), 2);
    // A narrow line puts the graph under the names.
    ZRecordingDC narrow;
    // At 300 pixels the right column would start at 280 and leave just 15 pixels up to 295. The
    // graph instead runs from 57 to 295, which makes it 238 wide.
    item.Draw(narrow, 0, 0, 300, 70, false, 0, true);
    EXPECT_EQ(narrow.CallsOf("DrawBitmap(238x"),
              (std::vector<std::string>{"DrawBitmap(238x20,57,20,295,40,0,0,238,20,255)"}));
    // The timeline's long name gives up its row to the graph.
    EXPECT_TRUE(narrow.CallsOf("TextOut(57,20").empty());
}

TEST_F(DMTimelineListBoxTest, GpsMarkByState) {
    struct Case {
        const char* name;
        // When false no status is sent, and the state beside it is not used.
        bool withStatus;
        uint8_t gpsState;
        int image;
    };
    // 16 locked (or no status yet), 18 warning, 17 lost; drawn over the decoder's picture.
    const std::vector<Case> cases = {
        {"no status", false, 0, 16},
        {"locked", true, CDMStatus::kStateOk, 16},
        {"warning", true, CDMStatus::kStateWarning, 18},
        {"lost", true, CDMStatus::kStateLost, 17},
    };
    // Makes a new model and item for each call, so nothing cached from an earlier case is drawn.
    const auto drawn = [this] {
        Model model;
        model.Attach(&m_script.Comm());
        model.SetTrack(&m_track);
        model.OnDecoderList();
        CDMDecoderTimelineItem item(model, 1, kStartFinish, 0);
        ZRecordingDC dc;
        item.Draw(dc, 0, 0, 640, 70, false, 0, true);
        return dc.Calls();
    };
    // Records the calls that draw the mark alone at its place. The test then looks for the same
    // calls, in a row, among those of the whole line, and need not know how a mark is drawn.
    const auto picture = [](int image) {
        ZRecordingDC dc;
        CVekImages::Instance().DrawImage(dc, 5, 2, image, 0, 1.0);
        return dc.Calls();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connecting anew drops the records of the case before, so its status cannot reach this
        // one.
        Connect({Loop(1, kStartFinish)});
        // The last part of the test leaves this call out, and no mark is drawn there.
        m_script.DecoderTimes(1, {0, 0, 0, 0, 0, 0}, 1);
        if (c.withStatus) {
            CDMStatus status = Status(1, 10);
            status.SetGpsState(c.gpsState);
            m_script.StatusSample(status);
        }
        const std::vector<std::string> calls = drawn();
        const std::vector<std::string> mark = picture(c.image);
        // An empty sequence is found anywhere, so without this check the search below could pass
        // without proving anything.
        ASSERT_FALSE(mark.empty());
        EXPECT_NE(std::search(calls.begin(), calls.end(), mark.begin(), mark.end()), calls.end());
        // Satellites are named beside the noise of a GPS decoder.
        const auto status = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("DrawText(\"Noise Level:", 0) == 0;
        });
        ASSERT_NE(status, calls.end());
        // Without a status the number of satellites is not known, and the noise text leaves them
        // out.
        EXPECT_EQ(status->find("Satellites") != std::string::npos, c.withStatus);
    }
    // A decoder on its own clock has no mark: nothing is drawn at the mark's place.
    Connect({Loop(1, kStartFinish)});
    const std::vector<std::string> calls = drawn();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("DrawBitmap(", 0) == 0 && call.find(",5,2,") != std::string::npos;
    }));
}

TEST_F(DMTimelineListBoxTest, LinesWithoutTimelineTriggerAndProblems) {
    Script::Decoder lost = Loop(2, 999);
    Connect({Loop(1, kStartFinish), lost});
    CDMStatus status = Status(1, 20);
    status.SetErrorFlag(CDMStatus::kHighNoiseBit, true);
    // The two flags give one text, joined by commas. The high noise part comes last although its
    // flag was set first.
    status.SetErrorFlag(0x01, true);
    m_script.StatusSample(status);
    Model model;
    model.Attach(&m_script.Comm());
    model.SetTrack(&m_track);
    model.OnDecoderList();
    CDMLoopTrigger trigger;
    // The trigger is given the timeline's id here, and the line on that timeline shows it.
    trigger.SetDecoderId(kStartFinish);
    trigger.SetCode(12);
    trigger.SetStrength(10.0);
    trigger.SetTemperature(20.0);
    model.OnLoopTrigger(trigger);

    CDMDecoderTimelineItem onTimeline(model, 1, kStartFinish, 0);
    ZRecordingDC dc;
    onTimeline.Draw(dc, 0, 0, 640, 70, false, 0, false);
    const std::vector<std::string> texts = dc.CallsOf("DrawText(");
    // The trigger right-aligned in the last row; the problems, red, end 180 pixels earlier.
    const std::string triggerLine =
        "DrawText(\"" + Model::LoopTriggerText(trigger) + "\",0,50,635,70,0x822)";
    EXPECT_NE(std::find(texts.begin(), texts.end(), triggerLine), texts.end());
    const std::string problems =
        "DrawText(\"There is a problem with the loop, no signal from one of the loop trigger(s), "
        "High noise level on the loop\",57,50,460,70,0x8820)";
    EXPECT_NE(std::find(texts.begin(), texts.end(), problems), texts.end());
    const std::vector<std::string>& calls = dc.Calls();
    const auto red = std::find(calls.begin(), calls.end(), problems);
    ASSERT_NE(red, calls.end());
    // The colour has to be set by the call directly before the text. The check above makes sure
    // the text was found before stepping back from it.
    EXPECT_EQ(*(red - 1), "SetTextColor(" + ZRecordingDC::Color(RGB(222, 50, 50)) + ")");

    // Without timeline: "??" in red, the invitation to pick a timeline, overlay 3.
    CDMDecoderTimelineItem withoutTimeline(model, 2, kNone, 0);
    ZRecordingDC lostDc;
    withoutTimeline.Draw(lostDc, 0, 0, 640, 70, false, 0, false);
    const std::vector<std::string>& lostCalls = lostDc.Calls();
    const auto marks = std::find(lostCalls.begin(), lostCalls.end(), "TextOut(57,5,\"??\")");
    ASSERT_NE(marks, lostCalls.end());
    EXPECT_NE(
        std::find(lostCalls.begin(), lostCalls.end(), "TextOut(57,20,\"No timeline selected\")"),
        lostCalls.end());
    // Searches just the calls before the marks, because red set after them would not colour them.
    EXPECT_NE(std::find(lostCalls.begin(), marks,
                        "SetTextColor(" + ZRecordingDC::Color(RGB(222, 50, 50)) + ")"),
              marks);

    // A timeline line: its names and the invitation below.
    ASSERT_NE(model.Find(Model::Kind::kTimeline, kPitLane, kPitLane), nullptr);
    // Neither decoder is on the pit lane, so the model holds it as a free timeline.
    CDMTimelineItem timelineItem(model, kPitLane, 0);
    ZRecordingDC timelineDc;
    timelineItem.Draw(timelineDc, 0, 140, 640, 210, false, 0, false);
    // Short and long name share one text here, unlike on a decoder's line. The line starts at 140,
    // so its text stands at 145.
    EXPECT_EQ(timelineDc.CallsOf("TextOut("),
              (std::vector<std::string>{"TextOut(57,145,\"PSF - Pit Start/Finish\")"}));
    EXPECT_EQ(timelineDc.CallsOf("DrawText("),
              (std::vector<std::string>{"DrawText(\"No decoder selected for this timeline. Double "
                                        "click here to select a decoder\",57,158,640,210,0x810)"}));
}

TEST_F(DMTimelineListBoxTest, Screenshot) {
    Script::Decoder battery = Loop(3, kIntermediate);
    battery.values.type = TimelineItemsModel::kBatteryType;
    Connect({Loop(1, kStartFinish), Loop(2, 999), battery, Loop(4, 4242, false)});
    // Added before the list gets the track, so that decoder 4 has its timeline when the lines are
    // made.
    m_track.AddTimeline(4242, "I2", "Intermediate 2", 4);
    // No decoder uses this one, so the picture also shows a free timeline.
    m_track.AddTimeline(3000, "PO", "Pit Out", 5);
    m_script.DecoderTimes(1, {0, 0, 0, 0, 0, 0}, 1);
    for (int i = 0; i < 200; ++i) {
        // Gives a jagged curve between 20 and 64. The battery decoder below moves between 40 and
        // 99.
        m_script.StatusSample(Status(1, static_cast<uint16_t>(20 + (i * 7) % 45)));
        CDMStatus noisy = Status(3, static_cast<uint16_t>(40 + (i * 13) % 60));
        noisy.SetPowerFlags(0x01);
        noisy.SetVoltage(124);
        // The flag is set from sample 151 on, so the latest status has the problem and the line
        // shows it.
        noisy.SetErrorFlag(CDMStatus::kHighNoiseBit, i > 150);
        m_script.StatusSample(noisy);
    }
    CDMTimelineListBox list;
    // Done by hand instead of with Show(), for a larger window and to send the trigger before the
    // list is shown.
    list.resize(720, 430);
    list.Attach(&m_script.Comm(), &m_data);
    list.SetTrack(&m_track);
    CDMLoopTrigger trigger;
    trigger.SetDecoderId(kStartFinish);
    trigger.SetCode(123456);
    trigger.SetStrength(12.5);
    trigger.SetTemperature(18.5);
    m_script.LoopTrigger(trigger);
    list.show();
    // Selects a line, so that the picture shows the selected look as well.
    list.setCurrentRow(Row(list, 3));
    const std::string path = Screenshot::Write(list, "decoders", "timeline-listbox");
    // An empty path means that no picture was written, and there would be nothing to examine.
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
}

}  // namespace
