/*
 * Feeds hand-built byte payloads to the display records and to the display client, and checks the
 * resulting state, the messages sent and the observer calls. The record tests read and write
 * single records directly. The client tests pass server messages through Deliver() to
 * HandleMessage() and compare the Recorder's lines, whose order is part of the expectation. The
 * last test shortens whole messages byte by byte to show that an incomplete one is refused.
 */
#include "core/comm/DisplayComm.h"

#include "core/comm/DisplayMessageIds.h"
#include "core/model/DisplaysObserver.h"
#include "tests/core/comm/CommTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DisplayMessageIds;
using namespace commtest;

namespace {

constexpr uint16_t kModule261 = 261;

class Recorder : public CDisplaysObserver {
public:
    void OnDisplaysChanged(int32_t kind, CDisplay* display) override {
        // A change that concerns no single display comes with a null pointer and is written
        // without an id: "changed 0" for a whole list, "changed 1 1" for display 1.
        lines.push_back("changed " + std::to_string(kind) +
                        (display != nullptr ? " " + std::to_string(display->GetId()) : ""));
    }
    void OnDisplayRecordUpdated(CDisplay* display) override {
        lines.push_back("data " + std::to_string(display->GetId()));
    }
    void OnDisplaysRefresh() override { lines.push_back("refresh"); }
    std::vector<std::string> lines;
};

// A display record as the display manager writes it, id first.
Bytes DisplayRecord(uint32_t id, const std::string& name) {
    // The order and width of these fields are the wire format, so a change here must match
    // CDisplay::Serialize. The last U16 pair starts with the 5 read back as dataHits, and the two
    // closing times give the margin 2500 - 2000 = 500.
    return WireBytes()
        .U32(id).U8(1).U32(0x240).U8(2).U8(3).U8(4).U8(5).U8(6).I8(-10).U8(120).U16(7).U8(8)
        .Text("12").Text(name).Text("Pro").Text("1:02.345").Text("")
        .I32(1).U8(30).U8(40).U8(255).I8(-10).I64(1000).U16(5).U16(6).I64(2000).I64(2500)
        .Get();
}

Bytes ScreenSet(uint16_t id, uint32_t theme) {
    // The second text travels before the first. The trailing 2 is the number of bytes that follow
    // it, here 9 and 8.
    return WireBytes().U16(id).Text("second").Text("first").I16(1).I16(2).U32(theme)
        .U32(2).U8(9).U8(8).Get();
}

class DisplayCommTest : public ::testing::Test {
protected:
    DisplayCommTest() {
        comm.SetLocalComputer(kLocalComputer);
        recorder.Attach(&comm);
    }
    // No connection is needed before a delivery; several tests hand messages to a client that has
    // not been told of a server.
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule261, payload);
        comm.HandleMessage(*message);
    }
    FakeModule module;
    CDisplayComm comm{&module};
    Recorder recorder;
};

TEST(DisplayRecordTest, TheRecordTravelsWithItsHitsBeforeTheMargins) {
    CDisplay display(9);
    CVxBuffer in = Received(DisplayRecord(9, "Anna"));
    uint32_t id = 0;
    // The caller takes the id off the buffer first, because reading starts after it. Writing does
    // include the id, which is why the output below equals the whole record.
    in.GetUInt32(id);
    display.Serialize(in, true);
    ASSERT_FALSE(in.Failed());
    EXPECT_EQ(display.GetId(), 9u);
    EXPECT_EQ(display.competitorName, "Anna");
    EXPECT_EQ(display.dataHits, 5);
    EXPECT_EQ(display.GetDisplayTemperature(), -10);
    EXPECT_EQ(display.GetCommunicatorTemperature(), -10);
    EXPECT_EQ(display.GetMargin(), 500);
    CVxBuffer out(256);
    display.Serialize(out, false);
    EXPECT_EQ(Content(out), DisplayRecord(9, "Anna"));
}

TEST(DisplayRecordTest, MarginsOfFiveSecondsOrMoreAreNoMargin) {
    CBaseDisplay display(1);
    EXPECT_EQ(display.GetMargin(), CBaseDisplay::kNoTime);
    display.marginStart = 0;
    display.marginEnd = 4'999'999;
    // The margin is end minus start, and 4'999'999 is the largest one kept. One more gives
    // kNoTime, and the limit holds for negative margins too: 1 - 5'000'000 = -4'999'999 still
    // counts.
    EXPECT_EQ(display.GetMargin(), 4'999'999);
    display.marginEnd = 5'000'000;
    EXPECT_EQ(display.GetMargin(), CBaseDisplay::kNoTime);
    display.marginStart = 5'000'000;
    display.marginEnd = 1;
    EXPECT_EQ(display.GetMargin(), -4'999'999);
    // The true difference is 2^64 - 3, too large for 64 bits. Wrapped around it would be -3 and
    // pass for a tiny margin, so the limit has to be tested without relying on a plain
    // subtraction.
    display.marginStart = INT64_MIN + 1;
    display.marginEnd = INT64_MAX - 1;
    EXPECT_EQ(display.GetMargin(), CBaseDisplay::kNoTime);
}

TEST(DisplayRecordTest, ScreenSetsAndDisplayData) {
    CScreenSet set;
    CVxBuffer in = Received(ScreenSet(4, 0x103));
    ASSERT_TRUE(set.Read(in));
    EXPECT_EQ(set.secondText, "second");
    // The theme value 0x103 holds more than the version, which comes out as 3.
    EXPECT_EQ(set.GetThemeFileVersion(), 3);
    CVxBuffer out(64);
    set.Write(out);
    EXPECT_EQ(Content(out), ScreenSet(4, 0x103));

    CDisplay display(1);
    display.SetData({1, 2});
    // A count of zero is a valid answer that replaces the earlier bytes 1 and 2 with nothing; it
    // is not a failed read.
    CVxBuffer empty = Received(WireBytes().U32(0).Get());
    ASSERT_TRUE(display.ReadData(empty));
    EXPECT_TRUE(display.GetData().empty());
}

TEST_F(DisplayCommTest, TheConnectAnswerAsksForTheLists) {
    comm.OnServerConnection(kModule261, 3, kRemoteComputer, true);
    Deliver(DISP_Connect, WireBytes().Text("displays").I32(4).Get());
    // The first id is sent when the server is reported, the other two only after its answer. The 4
    // in that answer becomes the selected screen set.
    EXPECT_EQ(SentIds(module),
              (std::vector<uint16_t>{DISP_Connect, DISP_GetDisplays, DISP_GetScreenSets}));
    EXPECT_EQ(comm.GetSelectedScreenSet(), 4);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"refresh"}));
}

TEST_F(DisplayCommTest, DisplaysAreKeptByIdAndUpdatedInPlace) {
    Deliver(DISP_GetDisplays, WireBytes().I32(1).Append(DisplayRecord(1, "A")).U32(1).U8(7).Get());
    CDisplay* held = comm.FindDisplay(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetData(), (std::vector<uint8_t>{7}));
    Deliver(DISP_DisplayAdded, DisplayRecord(1, "B"));
    // An added display whose id is already held overwrites the record in place, so pointers kept
    // by callers stay valid.
    EXPECT_EQ(comm.FindDisplay(1), held);
    EXPECT_EQ(held->competitorName, "B");
    // Display 2 is not held, so a change to it neither creates it nor reaches the observer. The
    // same goes for the data of display 5 and for the second removal of display 1 below.
    Deliver(DISP_DisplayChanged, DisplayRecord(2, "unknown"));
    Deliver(DISP_DisplayData, WireBytes().U32(1).U32(0).Get());
    Deliver(DISP_DisplayData, WireBytes().U32(5).U32(0).Get());
    Deliver(DISP_GetScreenSets, WireBytes().U32(1).Append(ScreenSet(3, 1)).Get());
    Deliver(DISP_SelectScreenSet, WireBytes().I32(3).Get());
    Deliver(DISP_DisplayRemoved, WireBytes().U32(1).Get());
    Deliver(DISP_DisplayRemoved, WireBytes().U32(1).Get());
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"changed 0", "changed 1 1", "data 1",
                                                        "refresh", "changed 3 1"}));
    EXPECT_EQ(comm.GetDisplayCount(), 0u);
    EXPECT_NE(comm.FindScreenSet(3), nullptr);
    // Messages about unknown displays are passed over without a log entry, unlike the cut messages
    // in the last test.
    EXPECT_EQ(LogItemCount(module), 0u);
}

TEST_F(DisplayCommTest, APeerDisconnectKeepsTheDisplaysSilently) {
    comm.OnServerConnection(kModule261, 3, kRemoteComputer, true);
    Deliver(DISP_DisplayAdded, DisplayRecord(1, "A"));
    recorder.lines.clear();
    Deliver(DISP_Disconnect, {});
    EXPECT_TRUE(recorder.lines.empty());
    EXPECT_EQ(comm.GetDisplayCount(), 1u);
    EXPECT_FALSE(comm.GetBinding().IsBound());
    // Without a bound server the call returns false, yet the chosen set is still remembered
    // locally.
    EXPECT_FALSE(comm.SelectScreenSet(2));
    EXPECT_EQ(comm.GetSelectedScreenSet(), 2);
}

TEST_F(DisplayCommTest, EveryDisplayMessageCutAtAnyFieldIsRefused) {
    const std::vector<std::pair<uint16_t, Bytes>> wholes = {
        {DISP_DisplayAdded, DisplayRecord(1, "A")},
        {DISP_GetDisplays, WireBytes().I32(1).Append(DisplayRecord(1, "A")).U32(1).U8(7).Get()},
        {DISP_GetScreenSets, WireBytes().U32(1).Append(ScreenSet(3, 1)).Get()},
        {DISP_Connect, WireBytes().Text("displays").I32(4).Get()},
    };
    for (const auto& [id, whole] : wholes) {
        // The sizes run from an empty payload to one byte short of the whole. A fresh module and
        // client for each cut keep the log count at exactly one and stop state from an earlier cut
        // from mattering.
        for (size_t size = 0; size < whole.size(); ++size) {
            FakeModule cutModule;
            CDisplayComm cutComm(&cutModule);
            auto message = FromServer(id, kModule261, Bytes(whole.begin(), whole.begin() + size));
            cutComm.HandleMessage(*message);
            EXPECT_EQ(LogItemCount(cutModule), 1u) << id << " cut at " << size;
        }
    }
}

}  // namespace
