// The multi-loop and results-information feeds as their host drives them: the messages of their
// families answered to and sent by the console's own feed clients, the timer step with and
// without a run, new clients and a changed separator.
#include "feeds/vandrel/VandrelFeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/KDSComm.h"
#include "core/comm/VandrelComm.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "feeds/vandrel/KDSFeed.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDResults.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace FeedMessageIds;
namespace vm = ViewMessages;
using Lines = std::vector<std::string>;

// The one-byte separator that VandrelLine joins with too. As a std::string it lets a literal such
// as "$H" be added on its left.
const std::string kBar = "\xA6";
// Milliseconds passed to each timer step: five steps make a second.
constexpr int32_t kTick = 200;
constexpr uint16_t kModule32 = 32;

Bytes Content(const CMessage& message) {
    return Bytes(message.GetData(), message.GetData() + message.GetLength());
}

// The search may match at position 0 only, so this tests a prefix: a line holding the text further
// on does not count.
size_t CountStarting(const Lines& lines, const std::string& start) {
    size_t count = 0;
    for (const std::string& line : lines) {
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

// The family of one feed kind and the console's client of it.
struct Kind {
    const char* name;
    // Put before the setting names, so "KDS/" and "Enable" give the key "KDS/Enable".
    const char* prefix;
    uint16_t status;
    uint16_t settings;
    uint16_t setSettings;
    std::unique_ptr<CDataFeed> (*create)(CBaseModule&, CRMComm&);
    // The captureless lambdas below convert to this pointer, and both clients come back as the
    // shared base, so one test body can run for either kind.
    CVandrelComm* (*client)(CDatafeedComm&);
};

// The order matters: tests take the multi-loop feed as entry 0 and the results-information feed as
// entry 1.
const Kind kKinds[] = {
    {"multi-loop", "Vandrel/", FEED_VandrelStatus, FEED_VandrelSettings, FEED_VandrelSetSettings,
     &CreateVandrelFeed, [](CDatafeedComm& c) -> CVandrelComm* { return c.GetVandrelComm(); }},
    {"results information", "KDS/", FEED_KDSStatus, FEED_KDSSettings, FEED_KDSSetSettings,
     &CreateKDSFeed, [](CDatafeedComm& c) -> CVandrelComm* { return c.GetKDSComm(); }},
};

// Joins a feed under a fake host to a console client without a network between them: Ask hands a
// message to the feed, ToConsole hands its reply to the console, and what the console sends is
// picked up from m_consoleModule. The feed's records, in contrast, are read by m_client over the
// stream's TCP port.
class VandrelFeedTest : public testing::Test, public RMCommFixture {
protected:
    VandrelFeedTest() { m_console.SetLocalComputer(commtest::kLocalComputer); }

    void SetUp() override { Load(); }

    // The feed of the kind, enabled on a port of the system's choice, and a client on it.
    CVandrelFeed& Create(const Kind& kind, std::map<std::string, std::string> extra = {}) {
        // Port 0 lets the system choose a free port, so tests do not collide on a fixed one.
        std::map<std::string, std::string> settings = {{std::string(kind.prefix) + "Enable", "1"},
                                                       {std::string(kind.prefix) + "TCPIPPort", "0"}};
        // Insert keeps keys that are already there, so extra can add settings but cannot replace
        // Enable or TCPIPPort.
        settings.insert(extra.begin(), extra.end());
        m_host.SetSettings(settings);
        // The factory returns the base type and the cast is unchecked, so each create function in
        // kKinds must make a CVandrelFeed.
        m_feed.reset(static_cast<CVandrelFeed*>(kind.create(m_host, Comm()).release()));
        // The client connects only after the port is open. EXPECT is used because ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return m_feed->GetVDStream()->IsListening(); }));
        m_client = std::make_unique<VandrelClient>(*m_feed->GetVDStream());
        return *m_feed;
    }

    // Returns the feed's direct answer, or null when it gives none. The message is rewound after
    // the payload is written, so the handler reads it from the first byte.
    std::unique_ptr<CMessage> Ask(uint16_t id, const Bytes& payload = {}) {
        CMessage message(id, kModule32, 0, 0);
        message.PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
        message.Rewind();
        return m_feed->HandleMessage(id, message);
    }

    // The console connected to module 32, its feed clients having read the answer.
    void ConnectConsole() {
        m_console.OnServerConnection(kModule32, 2, commtest::kRemoteComputer, true);
        m_console.HandleMessage(*commtest::FromServer(
            FEED_Connect, kModule32, WireBytes().Text("server").U32(0).U32(0).Get()));
        // Drops what connecting made the console send, so a test finds its own message at
        // Sent()[0].
        m_consoleModule.ClearSent();
    }

    void ToConsole(uint16_t id, const CMessage& reply) {
        m_console.HandleMessage(*commtest::FromServer(id, kModule32, Content(reply)));
    }

    // Runs the timer synchronously with no real waiting, then returns the lines the first client
    // has received, even when other clients are connected.
    Lines Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            m_feed->OnTimer(kTick);
        }
        return m_client->Lines();
    }

    // Members are destroyed in reverse order: the client goes before the feed whose stream it
    // refers to, and the console before the module it points to.
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
    FakeModule m_consoleModule;
    CDatafeedComm m_console{&m_consoleModule, kModule32};
    std::unique_ptr<CVandrelFeed> m_feed;
    std::unique_ptr<VandrelClient> m_client;
};

TEST_F(VandrelFeedTest, SettingsGoToTheConsoleAndComeBackAppliedAndSaved) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        CVandrelFeed& feed = Create(kind);
        ConnectConsole();
        const std::unique_ptr<CMessage> reply = Ask(kind.settings);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->GetId(), kind.settings);
        ToConsole(kind.settings, *reply);
        CVandrelComm& client = *kind.client(m_console);
        EXPECT_EQ(client.GetInformationTexts()[1], "$");
        int32_t rate = 0;
        ASSERT_TRUE(client.GetRepeatRate(COutputStreamVDFeed::kRateC, rate));
        // The default differs from the 10 sent below, so the later check cannot pass on an
        // unchanged rate.
        EXPECT_EQ(rate, 30);

        // The operator sends the driver's name and repeats C every 10 s.
        client.GetVandrelSettings().sendDriverID = 1;
        ASSERT_TRUE(client.SetRepeatRate(COutputStreamVDFeed::kRateC, 10));
        ASSERT_TRUE(client.SendSettings());
        const std::vector<CMessage*> sent = m_consoleModule.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->GetId(), kind.setSettings);
        // Counted just before the message, so that the +1 below shows exactly one save for the
        // whole settings message, not one per value.
        const int writes = m_host.SettingsFileWrites();
        // No answer means the settings were accepted; a refused message is answered with the
        // settings in force.
        EXPECT_EQ(Ask(kind.setSettings, Content(*sent[0])), nullptr);
        EXPECT_TRUE(feed.GetVDStream()->GetSendDriverID());
        EXPECT_EQ(feed.GetVDStream()->GetRepeatRate(COutputStreamVDFeed::kRateC), 10u);
        EXPECT_EQ(m_host.SettingsFileWrites(), writes + 1);
        EXPECT_EQ(m_host.Settings()[std::string(kind.prefix) + "CRepeatRate"], "10");

        // Status while on; the other family's ids are not answered.
        const std::unique_ptr<CMessage> status = Ask(kind.status);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetId(), kind.status);
        // Compares addresses, which works because the loop takes kind by reference from kKinds
        // itself.
        const Kind& other = &kind == &kKinds[0] ? kKinds[1] : kKinds[0];
        EXPECT_EQ(Ask(other.status), nullptr);
        EXPECT_EQ(Ask(other.settings), nullptr);
        // The client holds a reference to the feed's stream, so it has to go first; the next pass
        // then starts with neither.
        m_client.reset();
        m_feed.reset();
    }
}

TEST_F(VandrelFeedTest, DefaultRatesComeBackInTheirOrderOnlyOnTheMultiLoopFeed) {
    // Starts F away from its default of 20, so the reset can be seen.
    CVandrelFeed& feed = Create(kKinds[0], {{"Vandrel/FRepeatRate", "5"}});
    EXPECT_EQ(feed.GetVDStream()->GetRepeatRate(COutputStreamVDFeed::kRateF), 5u);
    ConnectConsole();
    const std::unique_ptr<CMessage> reply = Ask(FEED_VandrelDefaultRates);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetId(), FEED_VandrelDefaultRates);
    EXPECT_EQ(Content(*reply), WireBytes().U32(1).U32(20).U32(60).U32(15).U32(60).U32(15).U32(30)
                                   .U32(30).U32(30).U32(30).Get());
    // The request does more than report: it also puts the defaults into force in the stream and
    // saves them, taking F from 5 to 20.
    EXPECT_EQ(feed.GetVDStream()->GetRepeatRate(COutputStreamVDFeed::kRateF), 20u);
    EXPECT_EQ(m_host.Settings()["Vandrel/FRepeatRate"], "20");
    ToConsole(FEED_VandrelDefaultRates, *reply);
    int32_t rate = 0;
    ASSERT_TRUE(m_console.GetVandrelComm()->GetDefaultRepeatRate(COutputStreamVDFeed::kRateV, rate));
    // Reading V by its constant shows that the console takes the reply's values in the same order
    // as the feed wrote them.
    EXPECT_EQ(rate, 60);

    m_client.reset();
    CVandrelFeed& kds = Create(kKinds[1], {{"KDS/FRepeatRate", "5"}});
    EXPECT_EQ(Ask(FEED_KDSSetSettings + 1), nullptr);
    EXPECT_EQ(Ask(FEED_VandrelDefaultRates), nullptr);
    // F still at 5 shows that neither unanswered id reset the rates behind the missing reply.
    EXPECT_EQ(kds.GetVDStream()->GetRepeatRate(COutputStreamVDFeed::kRateF), 5u);
}

TEST_F(VandrelFeedTest, ASettingsMessageCutShortChangesNothing) {
    CVandrelFeed& feed = Create(kKinds[0]);
    const std::unique_ptr<CMessage> reply = Ask(FEED_VandrelSettings);
    ConnectConsole();
    ToConsole(FEED_VandrelSettings, *reply);
    CVandrelComm& client = *m_console.GetVandrelComm();
    // The feed starts with milliseconds on, so turning them off marks whether any part of a
    // message was applied.
    client.GetVandrelSettings().useMilliseconds = 0;
    ASSERT_TRUE(client.SendSettings());
    const Bytes full = Content(*m_consoleModule.Sent()[0]);
    // Cuts at 0, 7, 14 and so on, staying below the full length, so every message tried lacks at
    // least its last byte.
    for (size_t cut = 0; cut < full.size(); cut += 7) {
        Ask(FEED_VandrelSetSettings, Bytes(full.begin(), full.begin() + cut));
        ASSERT_TRUE(feed.GetVDStream()->GetUseMilliseconds()) << cut;
    }
    // The uncut bytes do take effect, which shows that the cuts alone kept the earlier messages
    // from being applied.
    Ask(FEED_VandrelSetSettings, full);
    EXPECT_FALSE(feed.GetVDStream()->GetUseMilliseconds());
}

// A console whose settings were refused learns it: the feed answers with the settings in force,
// as for a request of them, which the console's dialog shows again.
TEST_F(VandrelFeedTest, ARefusedSettingsMessageIsAnsweredWithTheSettingsInForce) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Create(kind);
        // Taken before the refused message, as the reference for the byte comparison below.
        const std::unique_ptr<CMessage> inForce = Ask(kind.settings);
        ASSERT_NE(inForce, nullptr);
        CVxBuffer payload(256);
        FeedCommonSettings common;
        common.enabled = 1;
        // The text ends in the single byte 0xE9, which is outside ASCII; the test expects the feed
        // to refuse this message.
        common.versionInfo = "caf\xE9";
        common.WriteTo(payload);
        // The common block is written first and the feed's own part follows it in the same
        // payload.
        VandrelSettingsApply{}.WriteTo(payload);
        const std::unique_ptr<CMessage> answer = Ask(kind.setSettings, Content(payload));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->GetId(), kind.settings);
        EXPECT_EQ(Content(*answer), Content(*inForce));
        m_client.reset();
        m_feed.reset();
    }
}

TEST_F(VandrelFeedTest, WithoutARunOnlyTheHeartbeatGoesOnceASecond) {
    Create(kKinds[0]);
    // The result is discarded, so the count below covers the ten timer steps alone.
    m_client->Lines();
    const Lines lines = Ticks(10);
    // Ten steps of 200 ms make 2000 ms, hence two heartbeats.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        // Five bytes: two for "$H", one for the flag and one for each separator, which holds
        // because the separator is a single byte.
        EXPECT_EQ(line.substr(0, 5), "$H" + kBar + "N" + kBar);
        EXPECT_NE(line.find(kBar + "C" + kBar), std::string::npos);
    }
}

TEST_F(VandrelFeedTest, ARunsRecordsGoToANewClientAndAreMadeAnewAfterASeparatorChange) {
    CVandrelFeed& feed = Create(kKinds[0]);
    feed.OpenRun(Comm().FindRun(kRun));
    CParameters parameters;
    parameters.SetUInt("UniqueID", kRun);
    // Looked up with the run's own UniqueID after OpenRun; rows put into this view by hand are
    // what the feed turns into "$A" records.
    CVxView* announcements = Comm().GetView(CVDResults::kAnnouncementsView, false, parameters, 0);
    ASSERT_NE(announcements, nullptr);
    // The columns come before the rows, whose cells follow the same order: first the id, then the
    // text.
    ApplyColumns(*announcements, vm::ColumnBlock({}, {{0, "lgHeader_UniqueID", ""},
                                                      {3, "lgHeader_Text", ""}}));
    ApplyFull(*announcements,
              vm::Update({}, {vm::Row(0x21, 0, vm::Cat({vm::DWordCell(0x21),
                                                        vm::StringCell("Track clear")}))}));
    const Lines first = Ticks(1);
    // The id is written in hexadecimal: row 0x21, which is 33, reads "21". The flag "N" marks a
    // new record.
    EXPECT_EQ(CountStarting(first, "$A" + kBar + "N" + kBar + "21"), 1u);

    // A second client: everything kept again, flagged "R".
    VandrelClient second(*feed.GetVDStream());
    // Read through the first client, so the repeat caused by the second reaches clients that
    // already had the records.
    const Lines resent = Ticks(1);
    EXPECT_EQ(CountStarting(resent, "$A" + kBar + "R" + kBar + "21"), 1u);
    EXPECT_EQ(CountStarting(resent, "$V" + kBar + "R"), 1u);

    // A new separator: the kept records are forgotten, so the next change is new.
    ConnectConsole();
    // The console gets the current settings first, so the message it sends back differs only in
    // the separator.
    ToConsole(FEED_VandrelSettings, *Ask(FEED_VandrelSettings));
    CVandrelComm& client = *m_console.GetVandrelComm();
    client.GetVandrelSettings().useDefRecordSeparator = 0;
    client.GetVandrelSettings().recordSeparator = "|";
    ASSERT_TRUE(client.SendSettings());
    Ask(FEED_VandrelSetSettings, Content(*m_consoleModule.Sent()[0]));
    EXPECT_EQ(feed.GetVDStream()->GetSeparator(), "|");
    m_client->Lines();
    // One step lets anything the change itself causes go out ahead of the update below.
    Ticks(1);
    // The same id and text as before: with the old record still kept there would be nothing new to
    // send, so the "N" below shows that it was forgotten.
    ApplyModified(*announcements,
                  vm::Update({}, {vm::Row(0x21, 0, vm::Cat({vm::DWordCell(0x21),
                                                            vm::StringCell("Track clear")}))}));
    EXPECT_EQ(CountStarting(Ticks(1), "$A|N|21|"), 1u);
    feed.CloseRun();
}

}  // namespace
