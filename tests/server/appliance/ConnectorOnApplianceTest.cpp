// The appliance connector of module 3 on a simulated appliance: connecting and disconnecting,
// the decoders of the appliance's devices, loops and Quarnets, the election of the master among
// the servers that share the appliance, and the settings at start and shutdown.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/kernel/SecretSealer.h"
#include "core/model/DMLoopTrigger.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/appliance/ConnectorOwner.h"
#include "tests/server/appliance/ModuleOnAppliance.h"
#include "tests/server/appliance/SimulatorTestKit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Turns the clock's microseconds into the whole seconds of the heartbeat text, and the tests'
// waiting times into microseconds.
constexpr int64_t kSecondUs = 1'000'000;

// A session on which the system setup is never writable.
class ReadOnlySetupSdk : public CSimulatedSdk {
public:
    using CSimulatedSdk::CSimulatedSdk;
    // Refuses just the system setup. Updates of the other lists still reach the simulated SDK, so
    // what such a server cannot do is write its heartbeat.
    SdkObject* Update(SdkHandle handle, SdkList list, const SdkKey& key) override {
        return list == SdkList::kSystemSetup ? nullptr : CSimulatedSdk::Update(handle, list, key);
    }
};

// One server's module 3 on the shared appliance.
class Server {
public:
    // The connector gets a factory for its SDK session. The lambda holds the appliance by shared
    // pointer, so the appliance lives as long as the factory does, and both branches yield a
    // pointer to CSimulatedSdk, to which the derived session converts.
    Server(std::shared_ptr<CSimulatedAppliance> appliance, const std::string& id,
           bool readOnlySetup = false)
        : connector(owner, [appliance, readOnlySetup](CBaseModule&) {
              return readOnlySetup ? std::make_unique<ReadOnlySetupSdk>(appliance)
                                   : std::make_unique<CSimulatedSdk>(appliance);
          }) {
        // The id is what the server's entry in the heartbeat text carries, and the tests of two
        // servers rely on its sort order. It is set before Start, like the key path used for the
        // stored password.
        connector.SetServerId(id);
        connector.SetSecretKeyPath(keyPath);
    }

    // Tests that need stored settings put them into the owner's module before this call; a
    // console's login follows through Connect.
    void Start() {
        connector.InitSdk();
        connector.Start();
    }
    void Process() {
        CMessage request(VDM_ProcessSdk, 3, 0, 0);
        connector.ProcessSdkMessages(request);
    }
    // A console's connection request with the default login.
    void Connect(uint8_t claimMaster, int32_t allowChanges, const std::string& password = "quarp") {
        // The fields go in the order the handler reads them: host name, address, user, password,
        // the claim byte, the allow-changes number. A claim of 1 asks for the master role
        // outright; with 255 the election decides, and allowChanges 0 then makes a slave.
        CMessage request(VDM_ConnectAppliance, 3, 0, 0);
        request.PutString("j6").PutString("10.0.0.1").PutString("tramox").PutString(password);
        request.PutUInt8(claimMaster).PutInt32(allowChanges);
        // Reading begins at the buffer's position, which stands at the end after writing; without
        // the rewind the request would look empty.
        request.Rewind();
        connector.HandleConnectAppliance(request);
        // Connecting reports the lists; the event data opened on it reports the resent events.
        Process();
        Process();
    }
    void Disconnect() {
        CMessage request(VDM_DisconnectAppliance, 3, 0, 0);
        connector.HandleDisconnectAppliance(request);
        Process();
        Process();
    }
    // A decoder configured for the key in the module's settings, read at start.
    void Configure(uint32_t index, uint32_t key, uint32_t timeline) {
        ConfigureDecoder(owner.module.m_settings, index, key, timeline);
    }
    // Decodes the role from each master-state message in the order sent, so a test sees the
    // history and not just the present role: {1} means that one message told of the master, and a
    // last value of 0 that the role was reset.
    std::vector<int32_t> Roles() const {
        std::vector<int32_t> roles;
        for (const auto& sent : owner.SentWith(VDM_MasterState)) {
            CVxBuffer buffer = Received(sent.payload);
            int32_t role = 0;
            buffer.GetInt32(role);
            roles.push_back(role);
        }
        return roles;
    }

    // The order of these members matters. The key path is computed from the folder, and the
    // connector holds on to the owner, so both have to be constructed before what uses them and
    // destroyed after it.
    TempDir data;
    const std::string keyPath = CSecretSealer::KeyPathIn(data.Path().string());
    ConnectorOwner owner;
    CKTXConnector connector;
};

// The records of a list as a session sees them.
template <typename Record>
std::vector<Record> CopyOf(simtest::TestServer& session, SdkList list) {
    std::vector<Record> records;
    // Walks the list from its head until the SDK returns null and skips objects of another type.
    // The records are copied, so the result does not depend on what the session does next.
    for (const SdkObject* object = session.sdk.GetHead(session.handle, list); object != nullptr;
         object = session.sdk.GetNext(session.handle, list)) {
        if (const auto* record = SdkAs<Record>(object)) {
            records.push_back(*record);
        }
    }
    return records;
}

class ConnectorOnApplianceTest : public ::testing::Test {
protected:
    // Sets the clock before an appliance or server exists, so their first readings already lie at
    // the common start time.
    ConnectorOnApplianceTest() { Clock().Set(simtest::kStartUtc); }

    CManualClock& Clock() { return m_environment.Clock(); }
    // Replaces the appliance for the servers added from now on. Existing servers keep the old one
    // through their factory, which is why tests with several cases clear the servers first.
    void Make(const std::string& scenario) {
        appliance = simtest::MakeAppliance(scenario, Clock());
    }
    Server& AddServer(const std::string& id, bool readOnlySetup = false) {
        // Servers are held by pointer so that the returned reference survives growth of the
        // vector; the test of two servers still uses the first after adding the second.
        servers.push_back(std::make_unique<Server>(appliance, id, readOnlySetup));
        return *servers.back();
    }
    // Time passes: the appliance reports what fell due, the server processes it and its timer
    // ticks.
    void Pass(Server& server, int64_t us) {
        // The order counts: the clock moves first, the appliance then reports up to the new time,
        // and the timer ticks after the reports are processed. A call ticks the timer once however
        // long the step is, so a test that wants reports handled one by one has to call it in
        // small steps.
        Clock().Advance(us);
        appliance->RunUntil(Clock().GetClockTimeUs());
        server.Process();
        server.connector.CheckTimeSync();
    }
    // The heartbeat text of the system setup in use, as another session reads it.
    std::string Heartbeats() {
        // Reads through a session of its own, so the text is what the server committed and not its
        // private state. A missing setup and a missing text both give an empty string.
        simtest::TestServer viewer(appliance);
        viewer.Join();
        const SdkSystemSetup* setup = viewer.sdk.SystemSetupInUse(viewer.handle);
        std::string text;
        if (setup != nullptr) {
            viewer.sdk.GetUserData(viewer.handle, SdkList::kSystemSetup, setup->id,
                                   "TramoxConnections", text);
        }
        return text;
    }
    void WriteHeartbeats(const std::string& text) {
        simtest::TestServer writer(appliance);
        writer.Join();
        const SdkSystemSetup* setup = writer.sdk.SystemSetupInUse(writer.handle);
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // and reports later mismatches as well.
        ASSERT_NE(setup, nullptr);
        const int32_t id = setup->id;
        ASSERT_NE(writer.sdk.Update(writer.handle, SdkList::kSystemSetup, id), nullptr);
        writer.sdk.AddUserData(writer.handle, SdkList::kSystemSetup, id, "TramoxConnections", text);
        // Other sessions see the planted text through the commit, so it must be done before the
        // server under test connects.
        ASSERT_TRUE(writer.sdk.ChangesCommit(writer.handle));
    }
    // Cuts off the fraction of a second, matching the whole seconds expected in the first and last
    // attributes.
    uint32_t NowSeconds() { return static_cast<uint32_t>(Clock().GetClockTimeUs() / kSecondUs); }

    // The environment owns the clock used by the appliance and is declared first, so it goes last.
    // The servers are declared last and are destroyed before the fixture lets go of the appliance.
    CKernelTestEnvironment m_environment;
    std::shared_ptr<CSimulatedAppliance> appliance;
    std::vector<std::unique_ptr<Server>> servers;
};

// Device 5001 hangs on loop 1, so its decoder is known by the loop's id, 1. Device 5002 has no
// loop and its decoder is known by the device's own id.
constexpr const char* kTwoDevices = R"({
    "devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}, {"id": 5002, "type": 51, "ip": "10.0.0.6"}],
    "loops": [{"id": 1, "name": "Finish"}]})";

TEST_F(ConnectorOnApplianceTest, ConnectingReportsTheStateTheDecodersAndTheMasterRole) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    // Entry 0 of the settings ties key 1, the loop's id, to timeline 260. Device 5002 stays
    // unconfigured, which gives the test one decoder of each kind.
    server.Configure(0, 1, 260);
    server.Start();
    server.Connect(255, 1);
    ASSERT_TRUE(server.connector.IsConnected());

    // The state names the login but never the password.
    const auto states = server.owner.SentWith(VDM_ApplianceState);
    ASSERT_EQ(states.size(), 1U);
    EXPECT_EQ(states[0].payload, WireBytes()
                                     .Text("j6")
                                     .Text("10.0.0.1")
                                     .Text("tramox")
                                     .Text("")
                                     .I32(1)
                                     .U32(appliance->GetMacAddress())
                                     .I32(1)
                                     .Get());
    EXPECT_TRUE(server.owner.Logged("Connected to 'j6' (10.0.0.1) using username 'tramox'"));
    for (const auto& line : server.owner.module.lines) {
        EXPECT_EQ(line.text.find("quarp"), std::string::npos) << line.text;
    }
    // The login is kept for the next start, the moment the connection is up.
    EXPECT_EQ(server.owner.module.m_settings["KTX/Hostname"], "j6");
    EXPECT_EQ(server.owner.module.m_settings["KTX/HostIP"], "10.0.0.1");
    EXPECT_EQ(server.owner.module.m_settings["KTX/AllowJ6ServerChanges"], "1");
    // The password is kept sealed under the data folder's key, never in the clear.
    const std::string password = server.owner.module.m_settings["KTX/Password"];
    // Being sealed says nothing about the content, so a second sealer built from the same key file
    // opens the text and compares the password.
    EXPECT_TRUE(CSecretSealer::IsSealed(password)) << password;
    EXPECT_EQ(CSecretSealer(server.keyPath).Open(password, "KTX/Password"),
              std::optional<std::string>("quarp"));

    // The configured loop's decoder and the free device's, each with its times and a status.
    const auto& decoders = server.connector.GetDecoders();
    ASSERT_EQ(decoders.size(), 2U);
    ASSERT_EQ(decoders.count(1), 1U);
    ASSERT_EQ(decoders.count(5002), 1U);
    EXPECT_EQ(server.owner.SentWith(VDM_DecoderAdded).size(), 2U);
    // Counts the messages by decoder key. A total of two would also be reached if one decoder were
    // reported twice and the other not at all.
    std::map<uint32_t, int> times;
    for (const auto& sent : server.owner.SentWith(VDM_DecoderTimes)) {
        CVxBuffer buffer = Received(sent.payload);
        uint32_t key = 0;
        buffer.GetUInt32(key);
        ++times[key];
    }
    EXPECT_EQ(times[1], 1);
    EXPECT_EQ(times[5002], 1);
    EXPECT_EQ(server.owner.SentWith(VDM_DecoderStatusSample).size(), 2U);
    // The configured one is linked to a port of its device's address.
    const CSDKDecoder& loop = *decoders.at(1);
    EXPECT_EQ(loop.GetConnectionState(), 1);
    EXPECT_EQ(loop.GetTimelineId(), 260U);
    // There is a single port, for the configured decoder; the free device gets a decoder but no
    // port. The decoder refers to it by number, here 0.
    ASSERT_EQ(server.connector.GetPorts().size(), 1U);
    EXPECT_EQ(server.connector.GetPorts().begin()->second->GetHost(), "10.0.0.5");
    EXPECT_EQ(loop.GetPort(), 0);
    EXPECT_EQ(server.owner.SentWith(VDM_PortAdded).size(), 1U);

    // The first heartbeat after the system setup list makes it the master.
    EXPECT_FALSE(server.owner.Logged("This Tramox is the master"));
    Pass(server, 2 * kSecondUs);
    EXPECT_TRUE(server.owner.Logged("This Tramox is the master"));
    EXPECT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);
    EXPECT_EQ(server.Roles(), std::vector<int32_t>{1});
    const uint32_t now = NowSeconds();
    // At the first heartbeat the server has just joined, so first and last hold the same second.
    // Later heartbeats move last and leave first alone.
    EXPECT_EQ(Heartbeats(), "<connections><tramox id=\"AAAAAAAA\" first=\"" +
                                std::to_string(now) + "\" last=\"" + std::to_string(now) +
                                "\"/></connections>");
}

TEST_F(ConnectorOnApplianceTest, ElectionOfASingleServerFollowsItsAllowChanges) {
    struct Case {
        int32_t allowChanges;
        int32_t role;
        const char* line;
    };
    // The server is alone and claims nothing, so the allow-changes value by itself decides: 1
    // makes it master, 0 slave.
    for (const Case& c : {Case{1, CKTXConnector::kRoleMaster, "This Tramox is the master"},
                          Case{0, CKTXConnector::kRoleSlave, "This Tramox is a slave"}}) {
        SCOPED_TRACE(c.allowChanges);
        // The previous case's server is destroyed before its appliance is replaced, so none is
        // left running on the old one.
        servers.clear();
        Make(kTwoDevices);
        Server& server = AddServer("AAAAAAAA");
        server.Start();
        server.Connect(255, c.allowChanges);
        Pass(server, 2 * kSecondUs);
        EXPECT_EQ(server.connector.GetRole(), c.role);
        EXPECT_TRUE(server.owner.Logged(c.line));
        EXPECT_EQ(server.Roles(), std::vector<int32_t>{c.role});
    }
}

TEST_F(ConnectorOnApplianceTest, TheOlderOfTwoServersStaysMasterAndTheNewerTurnsSlave) {
    Make(kTwoDevices);
    // The older server has the id that sorts last. If the election went by id, AAAAAAAA would win;
    // with these ids the result shows that the earlier first time counts.
    Server& older = AddServer("BBBBBBBB");
    older.Start();
    older.Connect(255, 1);
    Pass(older, 2 * kSecondUs);
    // Taken right after the first heartbeat, this is the second written as the server's first
    // time, which decides the election and is expected unchanged at the end.
    const uint32_t olderFirst = NowSeconds();
    ASSERT_EQ(older.connector.GetRole(), CKTXConnector::kRoleMaster);

    Server& newer = AddServer("AAAAAAAA");
    newer.Start();
    newer.Connect(255, 1);
    Pass(newer, 3 * kSecondUs);
    const uint32_t newerFirst = NowSeconds();
    EXPECT_EQ(newer.connector.GetRole(), CKTXConnector::kRoleSlave);
    EXPECT_TRUE(newer.owner.Logged("This Tramox is a slave"));
    EXPECT_FALSE(newer.owner.Logged("This Tramox is the master"));

    // The older one's next heartbeat keeps it master; the text lists both in id order.
    Pass(older, 21 * kSecondUs);
    EXPECT_EQ(older.connector.GetRole(), CKTXConnector::kRoleMaster);
    // The role is logged when it changes, not at each heartbeat: after two heartbeats as master
    // there is still one line.
    EXPECT_EQ(older.owner.CountLogged("This Tramox is the master"), 1U);
    const uint32_t now = NowSeconds();
    EXPECT_EQ(Heartbeats(), "<connections><tramox id=\"AAAAAAAA\" first=\"" +
                                std::to_string(newerFirst) + "\" last=\"" +
                                std::to_string(newerFirst) + "\"/><tramox id=\"BBBBBBBB\" first=\"" +
                                std::to_string(olderFirst) + "\" last=\"" + std::to_string(now) +
                                "\"/></connections>");
}

TEST_F(ConnectorOnApplianceTest, HeartbeatDropsStaleServersReadsALongTextWholeAndLeavesOnDisconnect) {
    Make(kTwoDevices);
    // The entries must be dated relative to the heartbeat that judges them, so the time is
    // computed two seconds ahead, matching the Pass below; an assertion after it confirms the
    // match.
    const uint32_t now = NowSeconds() + 2;  // when the first heartbeat runs
    // One server last seen 60 s ago, and thirty present ones, older than this one.
    std::string text = "<connections><tramox id=\"GONE\" first=\"100\" last=\"" +
                       std::to_string(now - 60) + "\"/>";
    std::string kept;
    // The ids run from S10 to S39. With two digits throughout, their text order is the order of
    // creation, so kept can be compared directly with the sorted result.
    for (int i = 0; i < 30; ++i) {
        // The last time lies 59 seconds back, one second inside the limit that drops GONE at 60.
        // The first time lies 100 seconds back, so these servers are older than the one under test
        // and make it a slave.
        const std::string entry = "<tramox id=\"S" + std::to_string(10 + i) + "\" first=\"" +
                                  std::to_string(now - 100) + "\" last=\"" +
                                  std::to_string(now - 59) + "\"/>";
        text += entry;
        kept += entry;
    }
    text += "</connections>";
    // Guards the purpose of the long list: should the entries get shorter or fewer, the test would
    // no longer cover a text beyond 1024 bytes.
    ASSERT_GT(text.size(), 1024U);
    WriteHeartbeats(text);

    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(NowSeconds(), now);
    EXPECT_EQ(server.connector.GetRole(), CKTXConnector::kRoleSlave);
    EXPECT_TRUE(server.owner.Logged("This Tramox is a slave"));
    const std::string own = "<tramox id=\"AAAAAAAA\" first=\"" + std::to_string(now) +
                            "\" last=\"" + std::to_string(now) + "\"/>";
    // The server's own entry comes first because AAAAAAAA sorts before S10. GONE is missing, and
    // the thirty others are carried over with their times untouched.
    EXPECT_EQ(Heartbeats(), "<connections>" + own + kept + "</connections>");

    // Leaving takes this server out and resets its role.
    server.Disconnect();
    // Disconnecting rewrites the text without the server's own entry and leaves those of the
    // others, so they need not wait for it to go stale.
    EXPECT_EQ(Heartbeats(), "<connections>" + kept + "</connections>");
    EXPECT_EQ(server.connector.GetRole(), CKTXConnector::kRoleUndecided);
    EXPECT_EQ(server.Roles().back(), 0);
    EXPECT_FALSE(server.connector.IsConnected());
    EXPECT_TRUE(server.owner.Logged("Disconnected from 'j6' (10.0.0.1) using username 'tramox'"));
}

TEST_F(ConnectorOnApplianceTest, AnUnreadableHeartbeatTextCountsAsEmpty) {
    Make(kTwoDevices);
    // The text breaks off inside an element. X must neither count as an older server, which would
    // make this one a slave, nor survive in the text written next.
    WriteHeartbeats("<connections><tramox id=\"X\"");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    EXPECT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);
    const std::string now = std::to_string(NowSeconds());
    EXPECT_EQ(Heartbeats(), "<connections><tramox id=\"AAAAAAAA\" first=\"" + now + "\" last=\"" +
                                now + "\"/></connections>");
}

TEST_F(ConnectorOnApplianceTest, ClaimingTheMasterRoleIsWithdrawnForMoreThanFiveLoops) {
    struct Case {
        int loops;
        int32_t roleState;
    };
    // The two cases sit on either side of the limit: with five loops the claiming server may lead,
    // with six it may not.
    for (const Case& c : {Case{6, CKTXConnector::kRoleStateNone},
                          Case{5, CKTXConnector::kRoleStateMayLead}}) {
        SCOPED_TRACE(c.loops);
        servers.clear();
        std::string loops;
        for (int i = 1; i <= c.loops; ++i) {
            // Puts a comma before each loop but the first, which gives a valid JSON list with the
            // ids 1 to c.loops.
            loops += std::string(i > 1 ? "," : "") + "{\"id\": " + std::to_string(i) + "}";
        }
        Make(R"({"devices": [{"id": 5001, "loop": 1}], "loops": [)" + loops + "]}");
        Server& server = AddServer("AAAAAAAA");
        server.Start();
        server.Connect(1, 0);
        // The claim itself is still remembered as 1 in both cases; what the number of loops
        // changes is the role state.
        EXPECT_EQ(server.connector.GetClaimMaster(), 1);
        EXPECT_EQ(server.connector.GetRoleState(), c.roleState);
    }
}

TEST_F(ConnectorOnApplianceTest, ADropDisconnectsEveryDecoder) {
    Make(R"({"devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"},
                         {"id": 5002, "type": 51, "ip": "10.0.0.6"}],
             "loops": [{"id": 1}], "traffic": [{"at": 10, "drop": 7}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Configure(0, 1, 260);
    server.Start();
    server.Connect(255, 1);
    ASSERT_EQ(server.connector.GetDecoders().size(), 2U);
    // Discards the messages of connecting, so the changes counted below belong to the drop at
    // second 10.
    server.owner.sent.clear();

    Pass(server, 11 * kSecondUs);
    EXPECT_TRUE(server.connector.GetDecoders().empty());
    const auto changed = server.owner.SentWith(VDM_DecoderChanged);
    // Both decoders are announced once more, as disconnected and offline, although the connector
    // no longer holds them: the consoles learn of the loss from these messages.
    ASSERT_EQ(changed.size(), 2U);
    for (const auto& sent : changed) {
        CVxBuffer buffer = Received(sent.payload);
        CDMDecoder decoder;
        uint32_t id = 0;
        // The message puts the decoder's id before the record, so the id has to be read first for
        // the record to line up.
        buffer.GetUInt32(id);
        decoder.Read(buffer);
        EXPECT_EQ(decoder.GetConnectionState(), 0);
        EXPECT_EQ(decoder.GetOnline(), 0);
    }
    const auto states = server.owner.SentWith(VDM_ConnectionState);
    ASSERT_FALSE(states.empty());
    // Looks at the first state after the drop; further states may follow it in the list without
    // failing the test.
    EXPECT_EQ(states.front().payload, WireBytes().U32(sdk::kStateLost).Get());
}

TEST_F(ConnectorOnApplianceTest, ResentPassingsAreHeldAndOfferedWholeNotBroadcastAsLive) {
    Make(R"({"devices": [{"id": 5001, "loop": 1}], "loops": [{"id": 1}],
             "traffic": [{"at": -60, "passing": {"loop": 1, "transponder": 1234}},
                         {"at": -30, "passing": {"loop": 1, "transponder": 1235}},
                         {"at": 5, "passing": {"loop": 1, "transponder": 1236}}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Configure(0, 1, 260);
    server.Start();
    // The passings dated 60 and 30 seconds before the start are already past at this point and
    // come as resent ones; the one at second 5 is still to happen.
    server.Connect(255, 0);
    EXPECT_TRUE(server.owner.SentWith(VDM_Passings).empty());
    EXPECT_EQ(server.connector.GetHeldPassingCount(), 2U);
    const auto offered = server.owner.SentWith(VDM_PassingUpdate);
    ASSERT_EQ(offered.size(), 1U);
    CVxBuffer buffer = Received(offered[0].payload);
    uint32_t count = 0;
    // The offer begins with the number of held passings, so both are announced by one message.
    buffer.GetUInt32(count);
    EXPECT_EQ(count, 2U);

    // The live one goes out as it comes.
    Pass(server, 6 * kSecondUs);
    EXPECT_EQ(server.owner.SentWith(VDM_Passings).size(), 1U);

    // A disconnection forgets what was held.
    server.Disconnect();
    EXPECT_EQ(server.connector.GetHeldPassingCount(), 0U);
}

// An appliance corrects a passing it reported: the change and the removal name its id, and the
// server keeps the one passing it published.
TEST_F(ConnectorOnApplianceTest, CorrectionsOfAPassingAddNoPassing) {
    Make(R"({"devices": [{"id": 5001, "loop": 1}], "loops": [{"id": 1}],
             "traffic": [{"at": 5, "passing": {"loop": 1, "transponder": 1236}},
                         {"at": 6, "passing": {"loop": 1, "transponder": 1236}, "report": "changed"},
                         {"at": 7, "passing": {"loop": 1, "transponder": 1236}, "report": "removed"},
                         {"at": 8, "passing": {"loop": 1, "transponder": 1237}, "report": "changed"}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Configure(0, 1, 260);
    server.Start();
    server.Connect(255, 0);
    // One-second steps hand over the four reports one at a time; in a single long step the passing
    // and its corrections would be processed together.
    for (int second = 0; second < 10; ++second) {
        Pass(server, kSecondUs);
    }
    const auto sent = server.owner.SentWith(VDM_Passings);
    // Of the four reports only the new passing at second 5 is broadcast. The change at second 8,
    // for transponder 1237, was not preceded by a new passing and is not published either.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(server.owner.SentWith(VDM_PassingUpdate).empty());

    // What the appliance resends on a new connection is the passing once.
    server.Disconnect();
    server.Connect(255, 0);
    // The resent passing is held, and the count of live broadcasts stays at the one from before
    // the disconnection.
    EXPECT_EQ(server.connector.GetHeldPassingCount(), 1U);
    EXPECT_EQ(server.owner.SentWith(VDM_Passings).size(), 1U);
}

TEST_F(ConnectorOnApplianceTest, AFreeDeviceGetsADecoderOnlyWhenItIsSynchronised) {
    Make(R"({"devices": [{"id": 7001, "type": 51, "syncLevel": 0},
                         {"id": 7002, "type": 51, "syncLevel": 1},
                         {"id": 7003, "type": 50, "syncLevel": 3}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0);
    const auto& decoders = server.connector.GetDecoders();
    // Type and sync level are varied separately: 7001 has the right type but level 0, 7002 the
    // same type with level 1, and 7003 a level of 3 but another type. Only 7002 meets both
    // conditions.
    EXPECT_EQ(decoders.count(7001), 0U);
    ASSERT_EQ(decoders.count(7002), 1U);
    EXPECT_EQ(decoders.at(7002)->GetKind(), CSDKDecoder::kKindDevice);
    EXPECT_EQ(decoders.count(7003), 0U);  // not a decoder
}

TEST_F(ConnectorOnApplianceTest, AQuarnetIsKeyedByItsBaseStation) {
    Make(R"({"devices": [{"id": 9001, "type": 53, "baseStation": 7}],
             "baseStationGroups": [{"id": 1}],
             "baseStations": [{"id": 7, "group": 1, "name": "QN-7"}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0);
    const auto& decoders = server.connector.GetDecoders();
    // The key is 1000 plus the id of the base station, here 1000 + 7, and not the device id 9001.
    ASSERT_EQ(decoders.count(1007), 1U);
    EXPECT_EQ(decoders.at(1007)->GetKind(), CSDKDecoder::kKindQuarnet);
}

TEST_F(ConnectorOnApplianceTest, ANewLoopThatNeverComesUpIsDeletedAfterTwentySeconds) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);

    // A console's new loop for a decoder reached by its address, without lap counter.
    simtest::TestServer console(appliance);
    console.Join();
    // The new loop is inserted with -1, and the id it received is read from the record, since the
    // later calls need it.
    auto* loop = SdkAs<SdkLoop>(console.sdk.Insert(console.handle, SdkList::kLoop, -1));
    ASSERT_NE(loop, nullptr);
    const int32_t loopId = loop->id;
    SetSdkText(loop->name, "Pit in");
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "DecoderMAC", "-1");
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "DecoderIP", "10.9.9.9");
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "LapCounter", "0");
    ASSERT_TRUE(console.sdk.ChangesCommit(console.handle));
    // The server learns of the loop when it processes the commit, and its waiting time begins
    // there. The loop is not present, so it is counted as pending.
    server.Process();
    EXPECT_EQ(server.connector.GetPendingLoopCount(), 1U);

    // The two steps enclose the limit of twenty seconds: after 19 the loop is still waited for,
    // after 19 + 2 = 21 it is deleted.
    Pass(server, 19 * kSecondUs);
    EXPECT_FALSE(server.owner.Logged("Deleted an unconnected loop"));
    Pass(server, 2 * kSecondUs);
    EXPECT_TRUE(server.owner.Logged("Deleted an unconnected loop"));
    EXPECT_EQ(server.connector.GetPendingLoopCount(), 0U);
    // The console session has to process the server's deletion before its own view of the list
    // loses the loop.
    console.Process();
    EXPECT_EQ(console.sdk.Find(console.handle, SdkList::kLoop, loopId), nullptr);
}

TEST_F(ConnectorOnApplianceTest, OnlyTheMasterCreatesQuarnets) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleSlave);
    // Empties the log, so the comparison of all lines below sees just the two refusals.
    server.owner.module.Clear();
    server.connector.CreateQuarnet(1, -1);
    server.connector.CreateQuarnetGroup(-1);
    EXPECT_EQ(server.owner.module.Texts(),
              (std::vector<std::string>{"This Tramox is not the master",
                                        "This Tramox is not the master"}));
}

TEST_F(ConnectorOnApplianceTest, GpsReportsNameTheOwnerAndWarnOnceAConnectionOfUnlicensedTracking) {
    Make(R"({"devices": [{"id": 5001, "loop": 1}], "loops": [{"id": 1}],
             "competitors": [{"key": "AB-12", "number": "7", "transponder": 1234}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0);
    SdkRfTransponderGpsInfo owned;
    owned.transponder = 1234;
    owned.latitude = 515000000;
    owned.longitude = 71000000;
    // 1234 hundredths are 12.34 and reach the clients as the whole number 12.
    owned.value2Hundredths = 1234;
    // The variants copy the first report and change the transponder, so the two positions differ
    // in that number and in the owner's name. The unlicensed one is marked by a special value in
    // its latitude.
    SdkRfTransponderGpsInfo unowned = owned;
    unowned.transponder = 4321;
    SdkRfTransponderGpsInfo unlicensed = owned;
    unlicensed.transponder = 999;
    unlicensed.latitude = sdk::kNotLicensed;
    // Four reports go in: two become positions, and the unlicensed pair yields one warning between
    // them.
    server.connector.OnGpsInfo(sdk::kChangeLive, {owned, unowned, unlicensed, unlicensed});

    const auto positions = server.owner.SentWith(VDM_GpsPosition);
    ASSERT_EQ(positions.size(), 2U);
    // Only the onboard windows' relay reads positions.
    EXPECT_TRUE(positions[0].onboardClientsOnly);
    EXPECT_EQ(positions[0].payload,
              WireBytes().U32(1234).I32(515000000).I32(71000000).I32(12).Text("7").Get());
    // No competitor has transponder 4321, so its own number stands where the first position
    // carries the competitor's number, 7.
    EXPECT_EQ(positions[1].payload,
              WireBytes().U32(4321).I32(515000000).I32(71000000).I32(12).Text("4321").Get());
    const std::string warning = "Transponder 999 is not licensed for tracking";
    EXPECT_EQ(server.owner.CountLogged(warning), 1U);

    // Resent reports are not positions.
    server.connector.OnGpsInfo(sdk::kChangeResent, {owned});
    EXPECT_EQ(server.owner.SentWith(VDM_GpsPosition).size(), 2U);

    // After a reconnection the warning is given again.
    server.Disconnect();
    server.Connect(255, 0);
    server.connector.OnGpsInfo(sdk::kChangeLive, {unlicensed});
    // The count goes from one to two because a disconnection forgets which transponders were
    // already warned about.
    EXPECT_EQ(server.owner.CountLogged(warning), 2U);
}

TEST_F(ConnectorOnApplianceTest, IoTerminalsOutsideTheRangeAreLeftOutAndTheSelectedOnesRemovalTold) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    // Makes terminal 4 the selected one, which matters in the removal case, where a notice to the
    // operators is expected as well.
    server.owner.module.m_settings["KTX/IOTerminalID"] = "4";
    server.Start();
    SdkIoTerminal invalid;
    // The id -1 is printed in the log as an unsigned 32-bit number, 2^32 - 1 = 4294967295.
    invalid.id = -1;
    SetSdkText(invalid.name, "Bad");
    SdkIoTerminal selected;
    selected.id = 4;
    SetSdkText(selected.name, "Flags");
    SetSdkText(selected.description, "Flag inputs");
    const std::string line =
        "I/O terminal Bad's ID (4294967295) is outside the valid range, the I/O terminal will "
        "not be available in Tramox.";

    struct Case {
        int change;
        uint16_t id;
        size_t logged;
    };
    // The invalid terminal is logged when it is added but not when it changes or goes, so the log
    // is not filled by repeated reports. It is left out of the messages in all three cases.
    for (const Case& c : {Case{sdk::kChangeAdded, VDM_IOTerminalAdded, 1},
                          Case{sdk::kChangeChanged, VDM_IOTerminalChanged, 0},
                          Case{sdk::kChangeRemoved, VDM_IOTerminalRemoved, 0}}) {
        SCOPED_TRACE(c.change);
        server.owner.sent.clear();
        server.owner.module.Clear();
        server.connector.OnIOTerminals(c.change, {invalid, selected});
        ASSERT_GE(server.owner.sent.size(), 1U);
        EXPECT_EQ(server.owner.sent[0].id, c.id);
        EXPECT_EQ(server.owner.sent[0].payload,
                  WireBytes().I32(4).Text("Flags").Text("Flag inputs").Get());
        EXPECT_EQ(server.owner.CountLogged(line), c.logged);
        if (c.change == sdk::kChangeRemoved) {
            // Removing the selected terminal sends two messages in a fixed order: the removal
            // itself, then the notice to the operators.
            ASSERT_EQ(server.owner.sent.size(), 2U);
            EXPECT_EQ(server.owner.sent[1].id, VDM_OperatorNotice);
            EXPECT_EQ(server.owner.sent[1].payload,
                      WireBytes().Text("razavLabel_Selected_IOTerminal_Removed").Get());
        } else {
            EXPECT_EQ(server.owner.sent.size(), 1U);
        }
    }
    // The full list logs a terminal outside the range, a cleared list does not.
    EXPECT_TRUE(server.connector.IsIoTerminalValid(selected, sdk::kChangeAll));
    server.owner.module.Clear();
    EXPECT_FALSE(server.connector.IsIoTerminalValid(invalid, sdk::kChangeCleared));
    EXPECT_EQ(server.owner.CountLogged(line), 0U);
    EXPECT_FALSE(server.connector.IsIoTerminalValid(invalid, sdk::kChangeAll));
    EXPECT_EQ(server.owner.CountLogged(line), 1U);
}

TEST_F(ConnectorOnApplianceTest, StartKeepsTheDecodersWhoseSettingsLoadAndShutdownWritesThem) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    auto& settings = server.owner.module.m_settings;
    server.Configure(0, 1, 260);
    settings["KTX/Decoders/Count"] = "2";  // the second entry has no keys
    settings["KTX/IOChannel3"] = "4";
    server.Start();
    // The count claims two decoders but one loads, and the shutdown below writes the number
    // actually held, 1.
    EXPECT_EQ(server.connector.GetDecoderSettings().size(), 1U);
    EXPECT_EQ(server.connector.GetIoChannelFlag(3), 4);
    // A channel without a stored value has the flag -1.
    EXPECT_EQ(server.connector.GetIoChannelFlag(2), -1);

    server.connector.Shutdown();
    EXPECT_EQ(settings["KTX/Decoders/Count"], "1");
    EXPECT_EQ(settings["KTX/Decoders/Decoder0/TimelineID"], "260");
    EXPECT_EQ(settings["KTX/IOTerminalID"], "-1");
    EXPECT_EQ(settings["KTX/IOChannel3"], "4");
    // The flag -1 is written in its unsigned form, while the unselected terminal above keeps its
    // sign. Reading has to turn 4294967295 back into -1, which the restart at the end checks.
    EXPECT_EQ(settings["KTX/IOChannel2"], "4294967295");

    // With nothing configured the count is 0 and the old entries stay in the file.
    Server& empty = AddServer("BBBBBBBB");
    empty.owner.module.m_settings["KTX/Decoders/Decoder0/DecoderID"] = "5";
    // The count is missing from this server's settings, so its leftover entry is not loaded.
    // Shutdown writes a count of 0 and does not touch the entry.
    empty.Start();
    empty.connector.Shutdown();
    EXPECT_EQ(empty.owner.module.m_settings["KTX/Decoders/Count"], "0");
    EXPECT_EQ(empty.owner.module.m_settings["KTX/Decoders/Decoder0/DecoderID"], "5");
    // A restart reads the flags back as they were.
    Server& again = AddServer("CCCCCCCC");
    again.owner.module.m_settings = settings;
    again.Start();
    EXPECT_EQ(again.connector.GetIoChannelFlag(2), -1);
    EXPECT_EQ(again.connector.GetIoChannelFlag(3), 4);
}

TEST_F(ConnectorOnApplianceTest, ASystemSetupThatCannotBeWrittenMakesTheServerASlave) {
    Make(kTwoDevices);
    // The flag gives this server the session that refuses updates of the system setup.
    Server& server = AddServer("AAAAAAAA", true);
    server.Start();
    // With changes allowed, a server alone on the appliance would become master, so the slave role
    // below results from the failed write.
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    EXPECT_EQ(server.connector.GetRole(), CKTXConnector::kRoleSlave);
    EXPECT_TRUE(server.owner.Logged("This Tramox is a slave"));
    // Consoles are told the role 2, slave, and nothing else: the server does not pass through the
    // master role on the way.
    EXPECT_EQ(server.Roles(), std::vector<int32_t>{2});
    EXPECT_EQ(Heartbeats(), "");
}

TEST_F(ConnectorOnApplianceTest, ASlaveOnAnApplianceOfAnotherZoneWarnsTheOperators) {
    struct Case {
        const char* scenario;
        bool warned;
    };
    // The cases differ in the appliance's offset alone: 60 minutes bring the warning, 0 minutes do
    // not.
    for (const Case& c :
         {Case{R"({"clock": {"zoneMinutes": 60}, "devices": [{"id": 5001}]})", true},
          Case{R"({"clock": {"zoneMinutes": 0}, "devices": [{"id": 5001}]})", false}}) {
        SCOPED_TRACE(c.scenario);
        servers.clear();
        Make(c.scenario);
        Server& server = AddServer("AAAAAAAA");
        server.Start();
        server.Connect(255, 0);
        Pass(server, 2 * kSecondUs);
        ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleSlave);
        // The name is asked of the connector rather than spelled out, because the scenario fixes
        // an offset and no zone name.
        const std::string line = "Wrong timezone: '" + server.connector.GetTimeZoneName() + "'";
        EXPECT_EQ(server.owner.Logged(line), c.warned);
        const auto notices = server.owner.SentWith(VDM_OperatorNotice);
        EXPECT_EQ(notices.size(), c.warned ? 1U : 0U);
        if (!notices.empty()) {
            EXPECT_EQ(notices[0].payload, WireBytes().Text("lgLabel_Wrong_Timezone").Get());
        }
    }
}

TEST_F(ConnectorOnApplianceTest, ALoopLinkedByAddressGetsItsDecoderFromTheLoopAndAPortOfTheAddress) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);

    simtest::TestServer console(appliance);
    console.Join();
    auto* inserted = SdkAs<SdkLoop>(console.sdk.Insert(console.handle, SdkList::kLoop, -1));
    ASSERT_NE(inserted, nullptr);
    const int32_t loopId = inserted->id;
    SetSdkText(inserted->name, "Sector 2");
    // The two notes ask for a decoder found by its address, with no MAC to match. They stay on the
    // loop until the link is made.
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "DecoderMAC", "-1");
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "DecoderIP", "10.9.9.9");
    console.sdk.AddUserData(console.handle, SdkList::kLoop, loopId, "LapCounter", "0");
    ASSERT_TRUE(console.sdk.ChangesCommit(console.handle));
    server.Process();
    ASSERT_EQ(server.connector.GetPendingLoopCount(), 1U);

    // The decoder at the address comes up on the loop.
    console.Process();
    auto* loop = SdkAs<SdkLoop>(console.sdk.Update(console.handle, SdkList::kLoop, loopId));
    ASSERT_NE(loop, nullptr);
    // The presence bit is what ends the waiting: the server's next processing turns the pending
    // loop into a decoder.
    SetSdkBit(loop->state, SdkLoop::kPresentBit, true);
    ASSERT_TRUE(console.sdk.ChangesCommit(console.handle));
    server.owner.sent.clear();
    server.Process();

    const auto& decoders = server.connector.GetDecoders();
    ASSERT_EQ(decoders.count(static_cast<uint32_t>(loopId)), 1U);
    const CSDKDecoder& decoder = *decoders.at(static_cast<uint32_t>(loopId));
    EXPECT_EQ(decoder.GetKind(), CSDKDecoder::kKindLoop);
    EXPECT_EQ(decoder.GetName(), "Sector 2");
    // No device belongs to this decoder, so its device number and address are 0. The port's host
    // below therefore comes from the note on the loop.
    EXPECT_EQ(decoder.GetDeviceNumber(), 0U);
    EXPECT_EQ(decoder.GetIpAddress(), 0U);
    EXPECT_EQ(decoder.GetConnectionState(), 1);
    EXPECT_EQ(server.owner.SentWith(VDM_DecoderAdded).size(), 1U);
    // Must stop the test on failure: -1 cast to unsigned would look up port 4294967295, and at
    // would throw.
    ASSERT_NE(decoder.GetPort(), -1);
    const CSDKPort& port = *server.connector.GetPorts().at(static_cast<uint32_t>(decoder.GetPort()));
    EXPECT_EQ(port.GetHost(), "10.9.9.9");
    EXPECT_EQ(port.GetTcpPort(), 5411);
    // The link's notes are taken off the loop.
    console.Process();
    std::string value;
    // Reads through the console's session after it has processed the server's commit; the notes
    // served to make the link and are gone once it exists.
    EXPECT_FALSE(console.sdk.GetUserData(console.handle, SdkList::kLoop, loopId, "DecoderIP", value));
    EXPECT_FALSE(
        console.sdk.GetUserData(console.handle, SdkList::kLoop, loopId, "DecoderMAC", value));
}

TEST_F(ConnectorOnApplianceTest, ARemovedLoopHidesItsDecoderAndForgetsItsSettings) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Configure(0, 1, 260);
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);
    ASSERT_EQ(server.connector.GetDecoderSettings().count(1), 1U);

    simtest::TestServer console(appliance);
    console.Join();
    // The loop is deleted from another session, so the server meets the removal as a report and
    // has to undo its own link.
    ASSERT_TRUE(console.sdk.Delete(console.handle, SdkList::kLoop, 1));
    ASSERT_TRUE(console.sdk.ChangesCommit(console.handle));
    server.owner.sent.clear();
    server.Process();

    // The decoder stays in the map under its key and is marked hidden, unlike after a dropped
    // connection, which empties the map. Its port is given up and its stored setting is erased.
    const CSDKDecoder& decoder = *server.connector.GetDecoders().at(1);
    EXPECT_EQ(decoder.GetHidden(), 1);
    EXPECT_EQ(decoder.GetPort(), -1);
    EXPECT_EQ(decoder.GetConnectionState(), 0);
    EXPECT_EQ(server.connector.GetDecoderSettings().count(1), 0U);
    EXPECT_FALSE(server.owner.SentWith(VDM_DecoderChanged).empty());
}

TEST_F(ConnectorOnApplianceTest, LiveTriggersAndStatusReachTheConsolesWithTheLoopsTimeline) {
    Make(R"({"devices": [{"id": 5001, "loop": 1, "ip": "10.0.0.5"}], "loops": [{"id": 1}],
             "traffic": [{"at": 2, "deviceStatus": {"device": 5001, "temperature": 30}},
                         {"at": 3, "loopStatus": {"loop": 1, "noise": -40}},
                         {"at": 4, "loopTrigger": {"loop": 1}},
                         {"at": 5, "passingTrigger": {"loop": 1, "transponder": 77}},
                         {"at": 6, "passingTrigger": {"loop": 2, "transponder": 78}}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Configure(0, 1, 260);
    server.Start();
    server.Connect(255, 0);
    server.owner.sent.clear();

    // A single step covers the whole traffic, which ends at second 6, so the counts below are
    // totals of all five reports.
    Pass(server, 7 * kSecondUs);
    // One report for the device's status, one for the loop's, both of the configured decoder.
    const auto reports = server.owner.SentWith(VDM_DecoderStatusSample);
    ASSERT_EQ(reports.size(), 2U);
    for (const auto& report : reports) {
        CVxBuffer status = Received(report.payload);
        uint32_t decoderId = 0;
        status.GetUInt32(decoderId);
        // Status reports name the decoder by its key, 1, whereas the loop trigger below carries
        // the configured timeline, 260.
        EXPECT_EQ(decoderId, 1U);
    }
    const auto triggers = server.owner.SentWith(VDM_LoopTrigger);
    ASSERT_EQ(triggers.size(), 1U);
    CVxBuffer buffer = Received(triggers[0].payload);
    CDMLoopTrigger trigger;
    trigger.Serialize(buffer, true);
    EXPECT_EQ(trigger.GetDecoderId(), 260U);
    // The trigger of a loop without configured decoder is dropped.
    EXPECT_EQ(server.owner.SentWith(VDM_SinglePassing).size(), 1U);
}

TEST_F(ConnectorOnApplianceTest, ATransponderOfAnotherSportIsReported) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    SdkTransponder fits;
    fits.code = 1001;
    SdkTransponder other;
    other.code = 1002;
    SetSdkBit(other.flags, SdkTransponder::kIncompatibleBit, true);
    // The handler is called directly, without a connection. A fitting transponder on its own
    // produces no message, not even an empty list.
    server.connector.OnTransponders(sdk::kChangeChanged, {fits});
    EXPECT_TRUE(server.owner.SentWith(VDM_IncompatibleTransponders).empty());
    server.connector.OnTransponders(sdk::kChangeAll, {fits, other});
    const auto reports = server.owner.SentWith(VDM_IncompatibleTransponders);
    ASSERT_EQ(reports.size(), 1U);
    // Of the two transponders given, the message counts and names the incompatible one only: a
    // count of 1, then 1002.
    EXPECT_EQ(reports[0].payload, WireBytes().U32(1).U32(1002).Get());
    EXPECT_TRUE(server.owner.Logged(
        "Detected a transponder (1002) which is incompatible with the selected sport"));
    // Removing an incompatible transponder is no new finding, so the number of reports stays at
    // one.
    server.connector.OnTransponders(sdk::kChangeRemoved, {other});
    EXPECT_EQ(server.owner.SentWith(VDM_IncompatibleTransponders).size(), 1U);
}

TEST_F(ConnectorOnApplianceTest, AWrongLoginOrAShortRequestConnectsNothing) {
    Make(kTwoDevices);
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0, "wrong");
    EXPECT_FALSE(server.connector.IsConnected());
    const auto states = server.owner.SentWith(VDM_ConnectionState);
    ASSERT_FALSE(states.empty());
    // Compares the last state, because the attempt may pass through others before the login is
    // refused.
    EXPECT_EQ(states.back().payload, WireBytes().U32(sdk::kStateAuthenticationFailed).Get());
    // The login is stored once a connection is up, so a refused one leaves no user name for the
    // next start.
    EXPECT_EQ(server.owner.module.m_settings.count("KTX/Username"), 0U);

    CMessage request(VDM_ConnectAppliance, 3, 0, 0);
    // The request ends after two of its six fields, with a host name that differs from the earlier
    // one.
    request.PutString("other").PutString("10.0.0.2");
    request.Rewind();
    server.connector.HandleConnectAppliance(request);
    server.Process();
    EXPECT_FALSE(server.connector.IsConnected());
    // The host name is still that of the first attempt: a short request is refused before its
    // fields replace the present ones.
    EXPECT_EQ(server.connector.GetHostName(), "j6");
    EXPECT_TRUE(server.owner.Logged("Short appliance connection request refused"));
}

TEST_F(ConnectorOnApplianceTest, TheApplianceListHoldsTheListedAppliances) {
    Make(R"({"appliance": {"id": 77, "name": "J6 Trackside"}})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    // The list arrives with the first processing after the start; no login is needed for it.
    server.Process();
    const auto lists = server.owner.SentWith(VDM_GetAppliances);
    ASSERT_EQ(lists.size(), 1U);
    CVxBuffer buffer = Received(lists[0].payload);
    uint32_t count = 0;
    int64_t id = 0;
    buffer.GetUInt32(count).GetInt64(id);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(id, 77);
    CMessage request(VDM_GetAppliances, 3, 0, 0);
    const auto reply = server.connector.HandleGetAppliances(request);
    ASSERT_TRUE(reply);
    // The answer to a request has the same bytes as the list sent unasked, so a client can read
    // both in one way.
    EXPECT_EQ(Content(*reply), lists[0].payload);
}

TEST_F(ConnectorOnApplianceTest, TheIoTerminalListIsSentWholeAndAnsweredOnRequest) {
    Make(R"({"devices": [{"id": 5001}], "ioTerminals": [{"id": 1, "name": "Flags"},
                                                      {"id": 2, "name": "Start", "description": "Gate"}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 0);
    // The first terminal has no description in the scenario and is sent with an empty text in its
    // place, which keeps the fields of the second aligned.
    const Bytes list = WireBytes()
                           .U32(2)
                           .I32(1)
                           .Text("Flags")
                           .Text("")
                           .I32(2)
                           .Text("Start")
                           .Text("Gate")
                           .Get();
    const auto sent = server.owner.SentWith(VDM_GetIOTerminals);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].payload, list);
    CMessage request(VDM_GetIOTerminals, 3, 0, 0);
    const auto reply = server.connector.HandleGetIOTerminals(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Content(*reply), list);
    // Before any connection, and with no terminals, the list is empty.
    Server& other = AddServer("BBBBBBBB");
    other.Start();
    const auto empty = other.connector.HandleGetIOTerminals(request);
    ASSERT_TRUE(empty);
    EXPECT_EQ(Content(*empty), WireBytes().U32(0).Get());
}

TEST_F(ConnectorOnApplianceTest, TheMastersNewQuarnetGroupGetsAQuarnetThatIsDeletedWhenItNeverComesUp) {
    Make(R"({"systemSetup": {"sport": 4}, "devices": [{"id": 5001}]})");
    Server& server = AddServer("AAAAAAAA");
    server.Start();
    server.Connect(255, 1);
    Pass(server, 2 * kSecondUs);
    ASSERT_EQ(server.connector.GetRole(), CKTXConnector::kRoleMaster);

    // The group carries the Quarnet device to use until the Quarnet is made in it.
    server.connector.CreateQuarnetGroup(-1);
    // The console joins after the group was made and so finds it at once; for the server's later
    // changes it has to process first.
    simtest::TestServer console(appliance);
    console.Join();
    const auto groups = CopyOf<SdkRfBaseStationGroup>(console, SdkList::kRfBaseStationGroup);
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(GetSdkText(groups[0].name), "J6 Link");
    EXPECT_EQ(groups[0].profile, 3);  // the appliance's motocross

    // Two steps follow each other: this processing meets the new group and makes the Quarnet in
    // it, the next one meets the new base station.
    server.Process();  // the new group: its Quarnet is made
    console.Process();
    std::string value;
    // The device note has moved from the group to the base station, where it reads "-1"; on the
    // group it has served its purpose.
    EXPECT_FALSE(console.sdk.GetUserData(console.handle, SdkList::kRfBaseStationGroup,
                                         groups[0].id, "QuarnetMAC", value));
    const auto stations = CopyOf<SdkRfBaseStation>(console, SdkList::kRfBaseStation);
    ASSERT_EQ(stations.size(), 1U);
    EXPECT_EQ(GetSdkText(stations[0].name), "Quarnet");
    EXPECT_EQ(stations[0].groupId, groups[0].id);
    EXPECT_EQ(stations[0].mode, 1);
    ASSERT_TRUE(console.sdk.GetUserData(console.handle, SdkList::kRfBaseStation, stations[0].id,
                                        "QuarnetMAC", value));
    EXPECT_EQ(value, "-1");

    server.Process();  // the new base station, not present: waited for
    EXPECT_EQ(server.connector.GetPendingQuarnetCount(), 1U);
    // Lasts one second longer than the twenty after which an unconnected loop is given up, and the
    // Quarnet is deleted in the same way.
    Pass(server, 21 * kSecondUs);
    EXPECT_TRUE(server.owner.Logged("Deleted an unconnected quarnet"));
    EXPECT_EQ(server.connector.GetPendingQuarnetCount(), 0U);
    console.Process();
    EXPECT_TRUE(CopyOf<SdkRfBaseStation>(console, SdkList::kRfBaseStation).empty());
}

TEST(ConnectorSportAndZoneTest, SportTypesMapToTheAppliancesCodes) {
    ConnectorOwner owner;
    // The session factory is left empty: the mapping of sports needs no SDK, and the last check
    // depends on there being no connection.
    CKTXConnector connector(owner, {});
    struct Case {
        int32_t sportType;
        uint8_t code;
        const char* name;
    };
    // Several types share a code, for example 1, 3, 5, 13 and 998, which all give 0. The way back
    // from a code to a type is therefore not unique.
    for (const Case& c : {Case{1, 0, "Car Racing"}, Case{2, 4, "Motocross"},
                          Case{3, 0, "Car Racing"}, Case{4, 1, "Bike Racing"},
                          Case{5, 0, "Car Racing"}, Case{6, 8, "Cycling"},
                          Case{7, 6, "Ice Skating"}, Case{8, 9, "Running"},
                          Case{10, 7, "Inline Skating"}, Case{11, 5, "Stock Car Racing"},
                          Case{12, 9, "Running"}, Case{13, 0, "Car Racing"},
                          Case{996, 2, "Competition Karting"}, Case{997, 3, "Rental Karting"},
                          Case{998, 0, "Car Racing"}, Case{999, 4, "Motocross"}}) {
        SCOPED_TRACE(c.sportType);
        // Starts from a value that no case expects, so a call that returned true without setting
        // the code would fail the comparison.
        uint8_t code = 99;
        EXPECT_TRUE(connector.GetJ6SportCode(c.sportType, code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(CKTXConnector::GetSportName(code), c.name);
    }
    uint8_t code = 99;
    // Type 0 stands for no sport: the call returns false and logs that there is nothing to set.
    EXPECT_FALSE(connector.GetJ6SportCode(0, code));
    EXPECT_TRUE(owner.Logged("No sport to set"));
    // A code without a name comes back as its number in text form.
    EXPECT_EQ(CKTXConnector::GetSportName(12), "12");
    // Without a connection there is no sport setting to read.
    EXPECT_FALSE(connector.GetSportSetting(code, nullptr));
}

TEST(ConnectorSportAndZoneTest, ZoneNameFallsBackToTheBiasInWholeHours) {
    constexpr int64_t kHourUs = 3'600'000'000;
    struct Case {
        const char* zone;
        int64_t biasUs;
        const char* name;
    };
    // The sign of the bias is kept in the name, so an hour of -1 gives "Etc/GMT-1", and 0 is
    // written with a plus. A half hour is cut off toward zero: -1 * 11 / 2 = -5.5 hours become -5.
    // A zone that has a name is returned as it is, whatever the bias.
    for (const Case& c : {Case{"", -kHourUs, "Etc/GMT-1"}, Case{"", 5 * kHourUs, "Etc/GMT+5"},
                          Case{"", 0, "Etc/GMT+0"}, Case{"", -kHourUs * 11 / 2, "Etc/GMT-5"},
                          Case{"Europe/Berlin", -kHourUs, "Europe/Berlin"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CKTXConnector::ComputeTimeZoneName(c.zone, c.biasUs), c.name);
    }
}

}  // namespace
