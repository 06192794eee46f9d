/*
 * Covers a client that exchanges switch states and transponder reports with its server, and the
 * onboard message record those reports carry. The client tests deliver server messages and check
 * the three switches, the requests sent and the lines of the attached Recorder. The record tests
 * write a message to a buffer and compare or reread it. In both, the key and kind come first in
 * the bytes and are read before the record is built, since its constructor takes them.
 */
#include "core/comm/J6DataComm.h"

#include "core/comm/J6DataMessageIds.h"
#include "core/comm/J6DataObserver.h"
#include "core/comm/OnboardMessage.h"
#include "tests/core/comm/CommTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace J6DataMessageIds;
using namespace commtest;

namespace {

constexpr uint16_t kModule19 = 19;

class Recorder : public CJ6DataObserver {
public:
    void OnOnboardMessage(uint32_t transponder, uint16_t kind, uint8_t sequence,
                          CVxBuffer& buffer) override {
        // The line is stored before the body is decoded, so a message appears in the list even if
        // its body cannot be read.
        lines.push_back("message " + std::to_string(transponder) + " " + std::to_string(kind) +
                        " " + std::to_string(sequence));
        // The callback passes the kind but not the key, so 0 stands in for it. The buffer must
        // arrive positioned at the rest of the header, and the header has to be read before the
        // body.
        OnboardMessage record(0, kind);
        if (record.ReadHeader(buffer) && kind == OnboardMessage::kLap &&
            record.ReadKind256(buffer)) {
            lapTime = record.lapTime;
        }
    }
    void OnOnboardStatus(uint32_t transponder, uint16_t, uint16_t status, uint8_t,
                         int64_t) override {
        lines.push_back("status " + std::to_string(transponder) + " " + std::to_string(status));
    }
    void OnTransponderPosition(uint32_t transponder, uint32_t, uint32_t, int32_t,
                               const std::string& owner) override {
        lines.push_back("position " + std::to_string(transponder) + " " + owner);
    }
    std::vector<std::string> lines;
    int64_t lapTime = 0;
};

class J6DataCommTest : public ::testing::Test {
protected:
    J6DataCommTest() { recorder.AttachComm(&comm); }
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule19, payload);
        comm.HandleMessage(*message);
    }
    FakeModule module;
    CJ6DataComm comm{&module};
    Recorder recorder;
};

TEST_F(J6DataCommTest, AConsoleLearnsTheThreeStatesWhenTheLinkComesUp) {
    // The feed counts as on before any server has reported; a report of 0 is what turns it off
    // below.
    EXPECT_EQ(comm.GetOnboardFeed(), 1);
    EXPECT_FALSE(comm.SetOnboardFeed(0)) << "no server yet";
    comm.OnServerConnection(kModule19, 4, kRemoteComputer, true);
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{J6D_OnboardFeedState,
                                                      J6D_CompetitorExportState,
                                                      J6D_PassingTriggerState}));
    Deliver(J6D_OnboardFeedState, WireBytes().I32(0).Get());
    Deliver(J6D_CompetitorExportState, WireBytes().I32(1).Get());
    Deliver(J6D_PassingTriggerState, WireBytes().I32(1).Get());
    // A report with false as its last argument keeps the three states and the server process 4,
    // and a switch can still be sent afterwards.
    comm.OnServerConnection(kModule19, 4, kRemoteComputer, false);
    EXPECT_EQ(comm.GetOnboardFeed(), 0);
    EXPECT_EQ(comm.GetCompetitorExport(), 1);
    EXPECT_EQ(comm.GetPassingTrigger(), 1);
    EXPECT_EQ(comm.GetServerProcess(), 4u);
    // Clearing drops the three state requests, so the switch message is the first in the list.
    module.ClearSent();
    EXPECT_TRUE(comm.SetPassingTrigger(0));
    EXPECT_EQ(Content(*module.Sent()[0]), WireBytes().I32(0).Get());
    EXPECT_EQ(module.Sent()[0]->GetId(), J6D_SetPassingTrigger);
}

TEST_F(J6DataCommTest, ASwitchCountsAsReportedOnlyOnceItsWholeStateArrived) {
    comm.OnServerConnection(kModule19, 4, kRemoteComputer, true);
    EXPECT_FALSE(comm.IsCompetitorExportReported());
    EXPECT_FALSE(comm.IsPassingTriggerReported());
    // Two bytes arrive where four are needed. Neither the value nor the reported mark may change,
    // so a partly read state is not taken for a real one.
    Deliver(J6D_CompetitorExportState, WireBytes().U16(1).Get());
    EXPECT_FALSE(comm.IsCompetitorExportReported()) << "a short report";
    EXPECT_EQ(comm.GetCompetitorExport(), 0);
    Deliver(J6D_CompetitorExportState, WireBytes().I32(1).Get());
    EXPECT_TRUE(comm.IsCompetitorExportReported());
    EXPECT_EQ(comm.GetCompetitorExport(), 1);
    EXPECT_FALSE(comm.IsPassingTriggerReported());
    // A reported 0 counts as much as a reported 1. The mark, not the value, tells a known state
    // from one that has not arrived.
    Deliver(J6D_PassingTriggerState, WireBytes().I32(0).Get());
    EXPECT_TRUE(comm.IsPassingTriggerReported());
}

TEST_F(J6DataCommTest, ReportsReachTheObservers) {
    OnboardMessage lap(0x0000000200000001, OnboardMessage::kLap);
    lap.transponder = 4711;
    lap.sequenceNumber = 3;
    lap.lapTime = 61'234'000;
    CVxBuffer bytes(256);
    lap.WriteKind256(bytes);
    // The bytes written by the record itself serve as the message payload, so this checks the path
    // from WriteKind256 through the client to the observer's reading, ending with the lap time of
    // 61'234'000.
    Deliver(J6D_OnboardMessage, Content(bytes));
    // The fields are transponder, kind, status, sequence and a time. The Recorder keeps the first
    // and third, hence "status 4711 99".
    Deliver(J6D_OnboardStatus, WireBytes().U32(4711).U16(256).U16(99).U8(3).I64(5).Get());
    Deliver(J6D_TransponderPosition,
            WireBytes().U32(4711).U32(520000000).U32(45000000).I32(1).Text("Anna").Get());
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"message 4711 256 3", "status 4711 99",
                                                        "position 4711 Anna"}));
    EXPECT_EQ(recorder.lapTime, 61'234'000);
    EXPECT_EQ(LogItemCount(module), 0u);
}

TEST(OnboardMessageTest, HeaderAndBodiesTravelFieldByField) {
    OnboardMessage gap(7, OnboardMessage::kGap);
    // Only the middle of the three gaps is set. The expected bytes below therefore show 2, 3, 4
    // between two unset gaps of 255, 0xFFFF and kNoTime, followed by the 12 for numberBehind.
    gap.gaps[1] = {2, 3, 4};
    gap.numberBehind = 12;
    CVxBuffer buffer(256);
    gap.WriteKind257(buffer);
    const int64_t noTime = OnboardMessage::kNoTime;
    EXPECT_EQ(Content(buffer),
              WireBytes()
                  .I64(7).U16(257).U32(0xFFFFFFFF).U8(255).U32(0xFFFFFFFF).U16(0xFFFF).U32(0)
                  .U32(0xFFFFFFFF).I64(noTime).I64(0).U8(0).U16(0)
                  .U8(255).U16(0xFFFF).I64(noTime).U8(2).U16(3).I64(4).U8(255).U16(0xFFFF)
                  .I64(noTime).U16(12)
                  .Get());

    OnboardMessage personal(8, OnboardMessage::kPersonal);
    personal.bestSign = 1;
    CVxBuffer out(256);
    personal.WriteKind258(out);
    CVxBuffer in = Received(Content(out));
    int64_t key = 0;
    uint16_t kind = 0;
    // These ten bytes must be taken off first: the constructor needs both values, and ReadHeader
    // continues right behind them.
    in.GetInt64(key).GetUInt16(kind);
    OnboardMessage read(key, kind);
    ASSERT_TRUE(read.ReadHeader(in));
    ASSERT_TRUE(read.ReadKind258(in));
    EXPECT_EQ(read.bestSign, 1);
    // A sign that was never set travels as 255 and comes back as 255, apart from the 1 set in
    // bestSign.
    EXPECT_EQ(read.lastLapSign, 255);
}

TEST(OnboardMessageTest, TitleAndStatusTexts) {
    OnboardMessage message;
    message.rawData = {0x01, 0xAB};
    // Each raw byte becomes two upper-case hex digits and a space, with a bar between the two
    // here.
    EXPECT_EQ(message.FormatTitle(), "01 |AB ");
    message.status = 5;
    // A status without a text gives an empty string, while 99 gives the key of a label.
    EXPECT_EQ(message.GetStatusText(), "");
    message.status = 99;
    EXPECT_EQ(message.GetStatusText(), "lgLabel_Acknowledged");
}

TEST(OnboardMessageTest, AShortBodyLeavesTheMessageUnchanged) {
    OnboardMessage lap(1, OnboardMessage::kLap);
    lap.laps = 9;
    CVxBuffer out(256);
    lap.WriteKind256(out);
    const Bytes whole = Content(out);
    // The cuts start at 10 because key and kind take 8 + 2 bytes and must be whole for the record
    // to be built.
    for (size_t size = 10; size < whole.size(); ++size) {
        CVxBuffer in = Received(Bytes(whole.begin(), whole.begin() + size));
        int64_t key = 0;
        uint16_t kind = 0;
        in.GetInt64(key).GetUInt16(kind);
        OnboardMessage read(key, kind);
        const bool header = read.ReadHeader(in);
        const bool body = header && read.ReadKind256(in);
        EXPECT_FALSE(body) << size;
        // The record keeps its initial 0xFFFF, not the 9 that was sent, even where the cut lies
        // behind the laps field. A body is thus taken over whole or not at all.
        EXPECT_EQ(read.laps, 0xFFFF) << size;
    }
}

}  // namespace
