/*
 * Drives the decoder list control through a scripted client. The tests connect decoders, attach a
 * list to the script's Comm(), then change something on the server side or through the menu, and
 * read back rows, cell texts, colours or the messages sent. The fixture holds the script and the
 * fake services, while the lists are locals of the tests. Menu choices and message box answers
 * have to be queued before the call that opens the menu, because that call runs the chosen command
 * to its end before it returns.
 */
#include "console/decoders/DMDecoderListCtrl.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/DMStatus.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <string>
#include <utility>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Script = DecoderManagerScript;
using Model = DecoderListModel;

// Added to a decoder's id to make its link id, so decoder 2 is on link 102. The two kinds of id
// never coincide here, so a message carrying the wrong one is noticed.
constexpr uint32_t kPortBase = 100;

// A loop decoder on the track: connected on its own port, or seen on the network without one.
Script::Decoder Loop(uint32_t id, bool connected, uint32_t timeline = 257) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Loop " + std::to_string(id);
    decoder.values.deviceClass = 0;
    decoder.values.state = connected ? 1 : 0;
    // 0xFFFFFFFF means no port. Connect() looks at this value, not at the state, to decide which
    // ports to announce.
    decoder.values.linkId = connected ? kPortBase + id : 0xFFFFFFFF;
    decoder.values.present = 1;
    decoder.values.hidden = 0;
    decoder.values.timelineId = timeline;
    decoder.values.ipAddress = 0x0000000A | (id << 24);  // 10.0.0.id
    return decoder;
}

// The link id must be the one Loop() gives, since it ties the port to its decoder.
Script::Port PortOf(uint32_t id) {
    return {kPortBase + id, "10.0.0." + std::to_string(id), 5403, true};
}

class DMDecoderListCtrlTest : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is made, and the tests make their lists
    // after this constructor has run.
    DMDecoderListCtrlTest() { OffscreenApplication::Get(); }

    // Connects the script with the decoders (ports for the connected ones) and time base decoder.
    void Connect(const std::vector<Script::Decoder>& decoders, uint32_t timebase = 0xFFFFFFFF) {
        std::vector<Script::Port> ports;
        for (const Script::Decoder& decoder : decoders) {
            if (decoder.values.linkId != 0xFFFFFFFF) {
                ports.push_back(PortOf(decoder.id));
            }
        }
        // The default 0xFFFFFFFF matches no decoder id used here, so there is no reference decoder
        // unless a test names one.
        VdmTimebase base;
        base.value = timebase;
        m_script.Connect(ports, decoders, base);
    }
    // Reads from top to bottom as shown, so the result also tells the sort order. The column id is
    // turned into its present position for each cell.
    std::vector<std::string> Column(CDMDecoderListCtrl& list, int id) {
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            texts.push_back(list.GetItemText(row, list.FindColumnIndex(id)));
        }
        return texts;
    }
    // Replaces the selection. Rows are looked up by decoder id at the time of the call, so the
    // sort order does not matter.
    void Select(CDMDecoderListCtrl& list, const std::vector<uint32_t>& ids) {
        list.SelectAll(false);
        for (uint32_t id : ids) {
            list.SetRowSelected(list.Model().FindRow(id), true);
        }
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    // The lists point to this object's Comm(). Being locals of a test body, they are destroyed
    // before it.
    Script m_script;
};

TEST_F(DMDecoderListCtrlTest, TwelveDecodersWithAReferenceDecoder) {
    std::vector<Script::Decoder> decoders;
    for (uint32_t id = 1; id <= 12; ++id) {
        // Ids 1 to 4 go to timeline 257, 5 to 8 to 2561 and 9 to 12 to 1025.
        decoders.push_back(Loop(id, true, id <= 4 ? 257 : id <= 8 ? 2561 : 1025));
    }
    // Index 11 is decoder 12. Its link id stays 112, so Connect() still announces a port for it.
    decoders[11].values.state = 0;  // on its port, not connected
    decoders[5].values.name = "Back straight";
    Connect(decoders, 1);
    const std::array<int64_t, 6> base = {100, 0, 800, 0, 36'000'000'000, 36'000'000'000};
    // Stops at 11: decoder 12 gets no times.
    for (uint32_t id = 1; id <= 11; ++id) {
        std::array<int64_t, 6> times = base;
        // Decoder 2 ends up 700 below decoder 1, which the list is expected to show as +0.0007,
        // the same 700 µs in seconds.
        times[4] -= int64_t{id - 1} * 700;  // 0, 700, 1400 ... µs behind the reference
        times[5] -= int64_t{id - 1} * 350;
        times[2] = 400 + id * 37;
        m_script.DecoderTimes(id, times, 1);
    }
    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish", 1);
    track.AddTimeline(2561, "I1", "Intermediate 1", 2);
    track.AddTimeline(1025, "PSF", "Pit Start/Finish", 3);

    CDMDecoderListCtrl list;
    list.resize(1240, 392);
    list.Attach(&m_script.Comm(), 4, false);
    list.SetTrack(&track);
    for (int id : {Model::kRtcDiffColumn, Model::kUtcDiffColumn, Model::kLagColumn}) {
        list.ShowColumn(id);
    }
    list.SetSortColumn(Model::kTimelineColumn, true);
    list.show();
    ASSERT_EQ(list.GetItemCount(), 12);
    // The groups come in the order of the track, SF, I1, PSF. Sorting by timeline id would put PSF
    // second, and sorting by short name would put I1 first.
    EXPECT_EQ(Column(list, Model::kImageColumn),
              (std::vector<std::string>{"SF", "SF", "SF", "SF", "I1", "I1", "I1", "I1", "PSF",
                                        "PSF", "PSF", "PSF"}));
    EXPECT_EQ(list.GetItemText(0, list.FindColumnIndex(Model::kRtcDiffColumn)), "Timebase");
    EXPECT_EQ(list.GetItemText(1, list.FindColumnIndex(Model::kRtcDiffColumn)), "+0.0007");
    EXPECT_EQ(list.GetCellColors(1, list.FindColumnIndex(Model::kRtcDiffColumn)).background,
              Model::kGreen);
    // Row 2 is 1400 µs behind and row 1 only 700, so the limit between green and amber lies
    // between the two.
    EXPECT_EQ(list.GetCellColors(2, list.FindColumnIndex(Model::kRtcDiffColumn)).background,
              Model::kAmber);
    EXPECT_EQ(list.GetItemText(11, list.FindColumnIndex(Model::kNameColumn)), "Loop 12");
    EXPECT_EQ(list.GetCellColors(11, list.FindColumnIndex(Model::kNameColumn)).text,
              Model::kNotConnectedGrey);
    EXPECT_EQ(list.GetItemImage(0, list.FindColumnIndex(Model::kImageColumn)),
              Model::kConnectedImage);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(list, "decoders", "list")));
}

TEST_F(DMDecoderListCtrlTest, TheRefreshSortsAgainKeepingTheSelection) {
    Connect({Loop(1, true), Loop(2, true), Loop(3, true)});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 4, false);
    list.SetSortColumn(Model::kLagColumn, true);
    for (uint32_t id = 1; id <= 3; ++id) {
        // The lags are 2^32 and its multiples, whose low 32 bits are all zero. A comparison that
        // cut them to 32 bits would see three equal rows.
        m_script.DecoderTimes(id, {0, 0, int64_t{id} << 32, 0, 0, 0}, 0);
    }
    list.Refresh();
    Select(list, {3});
    EXPECT_EQ(list.Model().Rows(), (std::vector<uint32_t>{1, 2, 3}));
    // New lags: only the two rows concerned are asked again; the order waits for the refresh.
    m_script.DecoderTimes(3, {0, 0, 1, 0, 0, 0}, 0);
    EXPECT_EQ(list.Model().Rows(), (std::vector<uint32_t>{1, 2, 3}));
    list.Refresh();
    // Decoder 3 now has lag 1, below the 2^32 of decoder 1, and moves from the last row to the
    // first.
    EXPECT_EQ(list.Model().Rows(), (std::vector<uint32_t>{3, 1, 2}));
    // The selection follows the decoder, not the row: row 2 was selected before, row 0 is now.
    EXPECT_EQ(list.GetSelectedDecoderId(), 3);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
}

TEST_F(DMDecoderListCtrlTest, TheRefreshAsksAgainOnlyTheRowsThatMoved) {
    Connect({Loop(1, true), Loop(2, true), Loop(3, true), Loop(4, true)});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 4, false);
    list.SetSortColumn(Model::kLagColumn, true);
    for (uint32_t id = 1; id <= 4; ++id) {
        m_script.DecoderTimes(id, {0, 0, int64_t{id} * 100, 0, 0, 0}, 0);
    }
    list.Refresh();
    ASSERT_EQ(list.Model().Rows(), (std::vector<uint32_t>{1, 2, 3, 4}));
    std::vector<std::pair<int, int>> asked;
    // Connected after the first refresh, so that only the later changes are noted.
    QObject::connect(list.model(), &QAbstractItemModel::dataChanged,
                     [&asked](const QModelIndex& first, const QModelIndex& last) {
                         asked.emplace_back(first.row(), last.row());
                     });
    m_script.DecoderTimes(2, {0, 0, 350, 0, 0, 0}, 0);  // 2 now lags behind 3
    // New times ask for the decoder's own row at once, without moving it.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}}));
    asked.clear();
    list.Refresh();
    EXPECT_EQ(list.Model().Rows(), (std::vector<uint32_t>{1, 3, 2, 4}));
    // 350 falls between 300 and 400, so decoders 2 and 3 change places. Rows 1 and 2 are asked in
    // one range, rows 0 and 3 not at all.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 2}}));
    asked.clear();
    list.Refresh();
    EXPECT_TRUE(asked.empty());
}

TEST_F(DMDecoderListCtrlTest, TheColumnSetSurvivesARestart) {
    Connect({Loop(1, true)});
    {
        // The inner scope destroys the first list before the second is made, which plays the
        // restart.
        CDMDecoderListCtrl list;
        list.Attach(&m_script.Comm(), 4, false);
        EXPECT_TRUE(list.IsColumnShown(Model::kIpColumn));
        list.HideColumn(Model::kIpColumn);
        list.ShowColumn(Model::kVoltageColumn);
    }
    CDMDecoderListCtrl again;
    again.Attach(&m_script.Comm(), 4, false);
    EXPECT_FALSE(again.IsColumnShown(Model::kIpColumn));
    EXPECT_TRUE(again.IsColumnShown(Model::kVoltageColumn));
    // The other list name keeps its own set.
    CDMDecoderListCtrl connect;
    connect.Attach(&m_script.Comm(), 5, false);
    EXPECT_TRUE(connect.IsColumnShown(Model::kIpColumn));
}

TEST_F(DMDecoderListCtrlTest, DisconnectAsksFirst) {
    Connect({Loop(1, true), Loop(2, true)});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 4, false);
    Select(list, {1, 2});
    m_services.menuRunner.choices = {Model::kDisconnect, Model::kDisconnect};
    m_services.messageBox.answers = {IDNO, IDYES};
    list.ShowContextMenu({-1, -1});
    EXPECT_TRUE(m_script.SentIds().empty());
    // One question covers both selected decoders.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Are you sure you want to disconnect from the selected decoder?");
    // The second button is the default, so a plain Enter answers No.
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    list.ShowContextMenu({-1, -1});
    EXPECT_EQ(m_script.SentIds(), (std::vector<uint16_t>{VDM_ClosePort, VDM_ClosePort}));
    // One message goes out per decoder, with the link id as its content: 102 for decoder 2, which
    // comes last.
    EXPECT_EQ(m_script.LastSent(VDM_ClosePort), WireBytes().U32(kPortBase + 2).Get());
}

TEST_F(DMDecoderListCtrlTest, CommandsTheServerDoesNotServeSendNothing) {
    Script::Decoder powered = Loop(1, true);
    powered.values.type = 6;
    Connect({powered});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 4, false);
    Select(list, {1});
    for (uint32_t command : {Model::kReset, Model::kClearMemory, Model::kSwitchFirmware,
                             Model::kPowerOff, Model::kPowerOffAll}) {
        m_services.menuRunner.choices = {command};
        // A Yes lies ready, so a command that did ask would also go on to send.
        m_services.messageBox.answers = {IDYES};
        list.ShowContextMenu({-1, -1});
    }
    for (uint32_t command : {Model::kDisplay, Model::kReset, Model::kReconnect}) {
        // These commands count as handled although they do nothing.
        EXPECT_TRUE(list.OnCommand(command));
    }
    EXPECT_TRUE(m_script.SentIds().empty());
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

TEST_F(DMDecoderListCtrlTest, ANewDecoderListWhileTheMenuIsOpen) {
    Connect({Loop(1, false), Loop(2, false), Loop(3, false)});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 5, false);
    ASSERT_EQ(list.GetItemCount(), 3);
    Select(list, {1, 2});
    // The server is lost and found again: decoder 1 is gone, decoder 2 is a new record.
    m_services.menuRunner.whileShown = [this] {
        m_script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
        Connect({Loop(2, false), Loop(3, false)});
    };
    m_services.menuRunner.choices = {Model::kConnect};
    list.ShowContextMenu({-1, -1});
    EXPECT_EQ(list.GetItemCount(), 2);
    // Decoders 1 and 2 were selected. Only decoder 2 exists in the new list, so one message is
    // sent, not two.
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_PortAdded});
    EXPECT_NE(m_script.LastSent(VDM_PortAdded).size(), 0u);
    EXPECT_EQ(list.GetItemText(0, list.FindColumnIndex(Model::kNameColumn)), "Loop 2");
}

TEST_F(DMDecoderListCtrlTest, RowsAreDraggedByDecoderId) {
    Connect({Loop(1, true), Loop(2, true)});
    CDMDecoderListCtrl list;
    list.Attach(&m_script.Comm(), 4, false);
    EXPECT_EQ(list.GetDraggedDecoderId(), -1);
    // CanStartDrag() also notes the decoder of the row, which GetDraggedDecoderId() then returns.
    EXPECT_TRUE(list.CanStartDrag(list.Model().FindRow(2)));
    EXPECT_EQ(list.GetDraggedDecoderId(), 2);
    // Row 7 is beyond the two rows: the drag is refused and the decoder noted before is forgotten.
    EXPECT_FALSE(list.CanStartDrag(7));
    EXPECT_EQ(list.GetDraggedDecoderId(), -1);
}

}  // namespace
