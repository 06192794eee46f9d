/*
 * Drives a feed client without a network: server messages are built byte by byte and handed
 * straight to HandleMessage, and a fake module keeps what the client sends in reply. A connection
 * takes two steps, OnServerConnection and then the FEED_Connect answer, after which the client
 * requests settings for its feeds. Tests then compare sent ids and payloads, the state held by the
 * per-feed objects, and the lines noted by an observer. The order of fields in each hand-built
 * payload is the wire format, so changing it changes what is being tested.
 */
#include "core/comm/DatafeedComm.h"

#include "core/comm/DatafeedObserver.h"
#include "core/comm/FeedMessageIds.h"
#include "tests/core/comm/CommTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FeedMessageIds;
using namespace commtest;

namespace {

constexpr uint16_t kModule32 = 32;

// Turns each callback into a line of text, so one vector comparison checks which notifications
// came, how often and in what order.
class Recorder : public CDatafeedObserver {
public:
    void OnFeedConnected() override { lines.push_back("connected"); }
    void OnFeedDisconnected() override { lines.push_back("disconnected"); }
    void OnDefaultRepeatRates() override { lines.push_back("default rates"); }
    std::vector<std::string> lines;
};

// Builds the leading fields shared by the scoreboard and Vandrel settings payloads. Just the port
// varies; the text at the end is what GetVersionInfo returns.
Bytes Common(int32_t tcpPort) {
    return WireBytes().I32(1).I32(3).I32(19200).U8(2).U8(7).U8(2).I32(tcpPort).Text("v1").Get();
}

// The ten rates in the wire order of their keys 0, 4, 9, 3, 1, 6, 8, 2, 7, 5, each worth 100
// plus its key.
Bytes Rates() {
    WireBytes bytes;
    // The shuffled order exposes a reader that takes the position for the key: position 4 holds
    // key 1, worth 101, whereas key 4 must give 104.
    for (int key : {0, 4, 9, 3, 1, 6, 8, 2, 7, 5}) {
        bytes.I32(100 + key);
    }
    return bytes.Get();
}

class DatafeedCommTest : public ::testing::Test {
protected:
    DatafeedCommTest() {
        comm.SetLocalComputer(kLocalComputer);
        recorder.Attach(&comm);
    }
    // Handling happens inside this call, so a test can check replies and state right after it.
    void Deliver(uint16_t id, const Bytes& payload) {
        auto message = FromServer(id, kModule32, payload);
        comm.HandleMessage(*message);
    }
    // Brings the client to the connected state, then drops the traffic and notifications this
    // caused. Tests that use it can therefore take Sent()[0] as the first message of their own.
    void Connect() {
        comm.OnServerConnection(kModule32, 2, kRemoteComputer, true);
        Deliver(FEED_Connect, WireBytes().Text("server").U32(0x6).U32(2).U32(0x0100000A)
                                  .U32(0x0200000A).Get());
        module.ClearSent();
        recorder.lines.clear();
    }
    // Declared before comm, which takes its address, so the module is built first and destroyed
    // last.
    FakeModule module;
    CDatafeedComm comm{&module, kModule32};
    Recorder recorder;
};

TEST_F(DatafeedCommTest, TheConnectAnswerAsksForTheFourFeedsInOrder) {
    comm.OnServerConnection(kModule32, 2, kRemoteComputer, true);
    Deliver(FEED_Connect, WireBytes().Text("server").U32(0x6).U32(1).U32(0x0100000A).Get());
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{FEED_Connect, FEED_ScoreboardSettings,
                                                      FEED_VandrelSettings, FEED_KDSSettings,
                                                      FEED_AppFeedSettings}));
    EXPECT_EQ(comm.GetHostName(), "server");
    EXPECT_EQ(comm.GetComPortMask(), 6u);
    // The address has its first part in the lowest byte: 0x0100000A splits into 0A, 00, 00, 01 and
    // reads 10.0.0.1.
    EXPECT_EQ(comm.GetAddressText(), "10.0.0.1");
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"connected"}));
}

// The console's own app feed module hosts no other feed: its client asks for that feed alone.
TEST_F(DatafeedCommTest, TheLocalAppFeedModuleIsAskedForItsOwnFeedAlone) {
    constexpr uint16_t kLocalAppFeed = 67;
    FakeModule local;
    CDatafeedComm appFeedComm(&local, kLocalAppFeed);
    appFeedComm.SetLocalComputer(kLocalComputer);
    // Unlike the fixture's connection, this one names the local computer and module 67, and the
    // reply must carry the same module number.
    appFeedComm.OnServerConnection(kLocalAppFeed, 2, kLocalComputer, true);
    auto reply = FromServer(FEED_Connect, kLocalAppFeed,
                            WireBytes().Text("console").U32(0).U32(0).Get());
    appFeedComm.HandleMessage(*reply);
    EXPECT_TRUE(appFeedComm.IsConnected());
    EXPECT_EQ(SentIds(local), (std::vector<uint16_t>{FEED_Connect, FEED_AppFeedSettings}));
}

TEST_F(DatafeedCommTest, EachConnectAnswerReplacesTheAddresses) {
    Connect();
    // Repeats the two addresses Connect already delivered; if they were appended, the text would
    // list four.
    Deliver(FEED_Connect, WireBytes().Text("server").U32(0).U32(2).U32(0x0100000A)
                              .U32(0x0200000A).Get());
    EXPECT_EQ(comm.GetAddressText(), "10.0.0.1, 10.0.0.2");
}

TEST_F(DatafeedCommTest, NothingIsSentWhileNotConnected) {
    // Connect is deliberately not called here, so the calls must answer false and leave the sent
    // list empty.
    EXPECT_FALSE(comm.GetScoreboardComm()->SendSettings());
    EXPECT_FALSE(comm.GetScoreboardComm()->Refresh());
    EXPECT_FALSE(comm.GetVandrelComm()->RequestDefaultRates());
    EXPECT_TRUE(module.Sent().empty());
}

TEST_F(DatafeedCommTest, ScoreboardSettingsGoBackByteForByte) {
    Connect();
    Deliver(FEED_ScoreboardSettings,
            WireBytes().Append(Common(50010)).I32(1).I32(0).I32(1).I32(8).U8(1).U8(0).I32(30).Get());
    CScoreboardComm* scoreboard = comm.GetScoreboardComm();
    EXPECT_EQ(scoreboard->GetSettings().tcpPort, 50010);
    EXPECT_EQ(scoreboard->GetVersionInfo(), "v1");
    EXPECT_EQ(scoreboard->GetScoreboardSettings().numberOfLines, 8);
    ASSERT_TRUE(scoreboard->SendSettings());
    ASSERT_TRUE(scoreboard->AttachRun(0x40000002));
    EXPECT_EQ(SentIds(module),
              (std::vector<uint16_t>{FEED_ScoreboardSetSettings, FEED_ScoreboardAttachRun}));
    // Compares the whole payload, which also covers fields that have no getter check above, such
    // as the two single bytes and the closing 30.
    EXPECT_EQ(Content(*module.Sent()[0]),
              WireBytes().Append(Common(50010)).I32(1).I32(0).I32(1).I32(8).U8(1).U8(0).I32(30).Get());
    EXPECT_EQ(Content(*module.Sent()[1]), WireBytes().U32(0x40000002).Get());
}

TEST_F(DatafeedCommTest, RatesTravelInTheirWireOrder) {
    Connect();
    const Bytes vandrel = WireBytes().Text("$").Text("\r\n").I32(1).I32(0).I32(1).I32(0).Get();
    Deliver(FEED_VandrelSettings, WireBytes().Append(Common(50003)).Append(vandrel)
                                      .Text("banner").Text("b").Text("c").Append(Rates()).Get());
    CVandrelComm* multiLoop = comm.GetVandrelComm();
    int32_t rate = 0;
    ASSERT_TRUE(multiLoop->GetRepeatRate(4, rate));
    EXPECT_EQ(rate, 104);
    EXPECT_EQ(multiLoop->GetInformationTexts()[0], "banner");
    // Keys run from 0 to 9, so 10 and -1 fall just outside either end and must be refused rather
    // than used as an index.
    EXPECT_FALSE(multiLoop->GetRepeatRate(10, rate));
    EXPECT_FALSE(multiLoop->GetRepeatRate(-1, rate));
    EXPECT_FALSE(multiLoop->SetRepeatRate(10, 1));
    EXPECT_FALSE(multiLoop->GetDefaultRepeatRate(12, rate));
    ASSERT_TRUE(multiLoop->SendSettings());
    // The three information texts arrive from the server but are not sent back: the reply goes
    // straight from the Vandrel fields to the rates.
    EXPECT_EQ(Content(*module.Sent()[0]),
              WireBytes().Append(Common(50003)).Append(vandrel).Append(Rates()).Get());

    // Default rates arrive in the same shuffled order but are read through their own getter. The
    // single recorded line shows that the earlier settings message raised no notification.
    Deliver(FEED_VandrelDefaultRates, Rates());
    ASSERT_TRUE(multiLoop->GetDefaultRepeatRate(9, rate));
    EXPECT_EQ(rate, 109);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"default rates"}));
}

TEST_F(DatafeedCommTest, TheResultsFeedAndTheAppFeedUseTheirOwnIds) {
    Connect();
    // Refused although the client is connected, so here the false comes from the feed itself and
    // not from the connection state.
    EXPECT_FALSE(comm.GetKDSComm()->RequestDefaultRates());
    Deliver(FEED_AppFeedSettings, WireBytes().I32(1).I32(60001).Get());
    EXPECT_EQ(comm.GetAppFeedComm()->GetSettings().tcpPort, 60001);
    EXPECT_TRUE(comm.GetAppFeedComm()->SendSettings());
    EXPECT_TRUE(comm.GetKDSComm()->SendSettings());
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{FEED_AppFeedSetSettings, FEED_KDSSetSettings}));
    EXPECT_EQ(Content(*module.Sent()[0]), WireBytes().I32(1).I32(60001).Get());
    // No settings for this feed were delivered in the test, so 51000 is the value the client
    // starts with.
    EXPECT_EQ(comm.GetKDSComm()->GetSettings().tcpPort, 51000);
}

TEST_F(DatafeedCommTest, AStatusAddsAndRemovesQueues) {
    Connect();
    // Describes one client whose queue key is the parameter. The three numbers after the key
    // become that queue's counters, which is why counters[2] is 8 below.
    auto status = [](uint32_t key) {
        return WireBytes().U32(3).U32(1).U32(2).U32(3).U32(1).Text("client").U32(4).U32(5)
            .U32(key).U32(6).U32(7).U32(8).Get();
    };
    Deliver(FEED_ScoreboardStatus, status(100));
    CScoreboardComm* scoreboard = comm.GetScoreboardComm();
    // Asserted, not merely expected, because the next lines dereference the result.
    ASSERT_NE(scoreboard->FindQueue(100), nullptr);
    EXPECT_EQ(scoreboard->FindQueue(100)->port, -1);
    EXPECT_EQ(scoreboard->FindQueue(3)->port, 3);
    EXPECT_EQ(scoreboard->FindQueue(100)->counters[2], 8u);
    // A status is a full picture, not an addition: key 100 is absent from this one and disappears,
    // 101 takes its place, and queue 3 stays, leaving two.
    Deliver(FEED_ScoreboardStatus, status(101));
    EXPECT_EQ(scoreboard->FindQueue(100), nullptr);
    EXPECT_NE(scoreboard->FindQueue(101), nullptr);
    EXPECT_EQ(scoreboard->GetQueueCount(), 2u);
    EXPECT_EQ(scoreboard->GetClientCount(), 1u);
}

TEST_F(DatafeedCommTest, LosingTheModuleResetsAndTellsTheObservers) {
    Connect();
    // The last argument is now false, which reports the loss of the module. Connect emptied both
    // records, so the one message and one line below stem from this call.
    comm.OnServerConnection(kModule32, 2, kRemoteComputer, false);
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(SentIds(module), (std::vector<uint16_t>{0x0001}));
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"disconnected"}));
    EXPECT_EQ(comm.GetHostName(), "server") << "kept for the windows";
}

TEST_F(DatafeedCommTest, EveryFeedMessageCutAtAnyFieldIsRefused) {
    const std::vector<std::pair<uint16_t, Bytes>> wholes = {
        {FEED_Connect, WireBytes().Text("s").U32(0).U32(1).U32(1).Get()},
        {FEED_ScoreboardStatus, WireBytes().U32(0).U32(1).U32(2).U32(3).U32(1).Text("c").U32(4)
                                    .U32(5).U32(6).U32(6).U32(7).U32(8).Get()},
        {FEED_ScoreboardSettings, WireBytes().Append(Common(1)).I32(1).I32(0).I32(1).I32(8)
                                      .U8(1).U8(0).I32(30).Get()},
        {FEED_VandrelDefaultRates, Rates()},
        {FEED_AppFeedSettings, WireBytes().I32(1).I32(2).Get()},
    };
    for (const auto& [id, whole] : wholes) {
        // Cuts at each byte, not just between fields, and stops short of the full size. Two
        // four-byte integers, for example, are tried at lengths 0 to 7.
        for (size_t size = 0; size < whole.size(); ++size) {
            // A new module and client for each cut keep the log count at one per refused message
            // and stop state from carrying over.
            FakeModule cutModule;
            CDatafeedComm cutComm(&cutModule, kModule32);
            auto message = FromServer(id, kModule32, Bytes(whole.begin(), whole.begin() + size));
            cutComm.HandleMessage(*message);
            EXPECT_EQ(LogItemCount(cutModule), 1u) << id << " cut at " << size;
        }
    }
}

}  // namespace
