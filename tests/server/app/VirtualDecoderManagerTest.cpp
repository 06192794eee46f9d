/*
 * Drives module 3 directly, without a kernel, and checks what it answers, forwards, refuses and
 * logs. MakeModule binds the module to a hook that keeps each message it sends in m_sent, and can
 * give it a connector that writes its calls into m_calls. The tests pass Request and Greeting
 * messages to HandleMessage, then compare the returned reply, the two vectors and the client
 * count. Log items leave through the same hook as other messages, so TakeLogLines has to pick them
 * out before a test counts the rest. Both vectors grow until a test clears them.
 */
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/J6DataManager.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

constexpr uint16_t kLogItem = 0x3A;
constexpr uint16_t kTimerRequest = 0x30;
constexpr uint16_t kConsoleModule = 0x38;
constexpr uint32_t kConsoleProcess = 4000;
constexpr ComputerId kConsoleComputer = 0x1234;
// Here only RecordingConnector builds replies with this id, so a reply that carries it shows that
// HandleMessage passed the connector's own answer back.
constexpr uint16_t kReplyId = 0x7777;

// Writes every call it gets as a line; the operations with a reply answer with kReplyId.
class RecordingConnector : public CKTXConnectorInterface {
public:
    // Keeps a reference, so the vector must outlive the connector; even the destructor still
    // writes to it. The fixture owns the vector and the module is a local of the test body, which
    // goes first.
    explicit RecordingConnector(std::vector<std::string>& calls) : m_calls(calls) {}
    ~RecordingConnector() override { m_calls.push_back("destroyed"); }

    void InitSdk() override { m_calls.push_back("InitSdk"); }
    void Start() override { m_calls.push_back("Start"); }
    void CheckTimeSync() override { m_calls.push_back("CheckTimeSync"); }
    void Shutdown() override { m_calls.push_back("Shutdown"); }

// The # operator turns the method name into the recorded text, so the strings the tests expect are
// exactly the names of the overrides. Because of override, a name or signature that no longer
// matches the interface stops the build.
#define REPLY(name)                                              \
    std::unique_ptr<CMessage> name(CMessage& request) override { \
        m_calls.push_back(#name);                                \
        return std::make_unique<CMessage>(kReplyId, request);    \
    }
    REPLY(HandleGetPortList)
    REPLY(HandleGetSystemSetup)
    REPLY(HandleGetApplianceState)
    REPLY(HandleGetAppliances)
    REPLY(HandleGetConnectionState)
    REPLY(HandleGetIOEvents)
    REPLY(HandleGetIOTerminals)
#undef REPLY
#define TAKE(name)                  \
    void name(CMessage&) override { \
        m_calls.push_back(#name);   \
    }
    TAKE(HandleAddPort)
    TAKE(HandleClosePort)
    TAKE(HandleDecoderChanged)
    TAKE(HandleAssignDecoder)
    TAKE(HandleDeleteDevice)
    TAKE(HandleRestorePassings)
    TAKE(HandleCreateQuarnet)
    TAKE(HandleConnectAppliance)
    TAKE(HandleDisconnectAppliance)
    TAKE(HandleReadCompetitors)
    TAKE(HandleWriteTransponders)
    TAKE(HandleReadTransponders)
    TAKE(HandleSetSportType)
    TAKE(HandleGetSystemSetupPicture)
    TAKE(HandleOnboardMessage)
    TAKE(HandleExportCompetitors)
    TAKE(HandleMessage0x0141)
    TAKE(HandleMessage0x0143)
    TAKE(HandleSetIOEvents)
    TAKE(HandleMessage0x0146)
    TAKE(ProcessSdkMessages)
#undef TAKE

private:
    std::vector<std::string>& m_calls;
};

// A decoded copy of one log item, which stays valid after the message it was read from is
// destroyed.
struct LogLine {
    std::string category;
    std::string text;
    uint8_t level = 0;
};

class VirtualDecoderManagerTest : public ::testing::Test {
protected:
    // A module with a recording connector, or without one.
    std::unique_ptr<CVirtualDecoderManager> MakeModule(bool withConnector) {
        // Stays an empty std::function when no connector is wanted; the module built from it then
        // reports false from HasConnector.
        CVirtualDecoderManager::ConnectorFactory factory;
        if (withConnector) {
            factory = [this](CKTXConnectorInterface::Owner& owner) {
                // Notes which module the connector is made for. The pointer is not owned and
                // dangles once the module is gone, so compare it before the module is reset.
                m_owner = &owner.GetModule();
                return std::make_unique<RecordingConnector>(m_calls);
            };
        }
        auto module = std::make_unique<CVirtualDecoderManager>(factory);
        CBaseModule::KernelHooks hooks;
        // The hook takes ownership of the message and keeps it for inspection; nothing is
        // delivered. It captures the fixture, which therefore has to outlive the module.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // There is no container in these tests, so the module's own address is passed as a
        // non-null pointer. Code that really used it as a CModuleContainer would read the wrong
        // object.
        module->Bind(reinterpret_cast<CModuleContainer*>(module.get()),
                     CVirtualDecoderManager::kModuleId, std::move(hooks));
        return module;
    }

    // Builds a request that by default looks as if it came from the console over a kernel link.
    // The source set here is also where a reply goes: the greeting test expects the reply's
    // destination process to equal it. Requests reserved for the server's own modules need
    // fromLink false.
    static std::unique_ptr<CMessage> Request(uint16_t id, uint16_t module = kConsoleModule,
                                             uint32_t process = kConsoleProcess,
                                             bool fromLink = true) {
        auto message = std::make_unique<CMessage>(id, CVirtualDecoderManager::kModuleId, 1, 0);
        message->SetSource(module, process, kConsoleComputer);
        message->SetFromLink(fromLink);
        return message;
    }

    static std::unique_ptr<CMessage> Greeting(uint32_t version, uint16_t module = kConsoleModule,
                                              uint32_t process = kConsoleProcess) {
        auto message = Request(VDM_Connect, module, process);
        VdmConnect greeting;
        greeting.version = version;
        greeting.WriteTo(*message);
        return message;
    }

    // Splits m_sent in two: log items are decoded and returned, everything else stays in m_sent in
    // its old order. A second call therefore returns only lines logged since the first.
    std::vector<LogLine> TakeLogLines() {
        std::vector<LogLine> lines;
        std::vector<std::unique_ptr<CMessage>> others;
        for (auto& message : m_sent) {
            // Both conditions must hold for a log item: the id and destination module 0. A message
            // with the same id for another module is kept with the others.
            if (message->GetId() != kLogItem || message->GetDestinationModule() != 0) {
                others.push_back(std::move(message));
                continue;
            }
            message->Rewind();
            CLogItem item;
            item.Serialize(*message, true);
            lines.push_back({item.GetCategory(), item.GetText(), item.GetPriority()});
        }
        // Replacing the vector drops the log messages already read and also the null pointers left
        // by the moves above; a later loop over m_sent would otherwise dereference null.
        m_sent = std::move(others);
        return lines;
    }

    // Declared first, so it is built before the other members and destroyed after them. The
    // greeting test also takes the expected host name from its package.
    CKernelTestEnvironment m_environment;
    std::vector<std::string> m_calls;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    const CBaseModule* m_owner = nullptr;
};

TEST_F(VirtualDecoderManagerTest, GreetingSubscribesEachClientOnceAndReportsReachThemAll) {
    auto module = MakeModule(true);
    // Three greetings come from processes 4000, 4000 and 4001. Each gets a full reply, but the
    // repeated one adds no entry, so the count ends at 2.
    for (const uint32_t process : {kConsoleProcess, kConsoleProcess, kConsoleProcess + 1}) {
        std::unique_ptr<CMessage> reply =
            module->HandleMessage(*Greeting(kProtocolVersion, kConsoleModule, process));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GetId(), VDM_Connect);
        EXPECT_EQ(reply->GetDestinationProcess(), process);
        reply->Rewind();
        VdmConnectReply answer;
        ASSERT_TRUE(answer.ReadFrom(*reply));
        EXPECT_EQ(answer.value, 0u);
        EXPECT_EQ(answer.hostName, m_environment.Package().GetHostName());
    }
    EXPECT_EQ(module->GetClientCount(), 2u);

    // The report is created with destination 0, and the copies that arrive carry each client's own
    // module and process. Its two 32-bit values make the 8 bytes of payload checked below.
    CMessage report(VDM_Passings, 0, 0, 0);
    report.PutUInt32(0xFFFFFFFF).PutUInt32(0);
    module->SendToClients(report);
    // Exactly two messages also means the greetings sent nothing through the hook: their replies
    // come back as return values, and an accepted version is not logged.
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0]->GetDestinationProcess(), kConsoleProcess);
    EXPECT_EQ(m_sent[1]->GetDestinationProcess(), kConsoleProcess + 1);
    for (const auto& sent : m_sent) {
        EXPECT_EQ(sent->GetId(), VDM_Passings);
        EXPECT_EQ(sent->GetDestinationModule(), kConsoleModule);
        EXPECT_EQ(sent->GetLength(), 8u);
    }
}

// Onboard reports reach only the module that relays them to the onboard windows: the other
// clients do not read them, and one that leaves hears nothing more.
TEST_F(VirtualDecoderManagerTest, OnboardReportsGoOnlyToTheRelayOfTheOnboardWindows) {
    auto module = MakeModule(true);
    module->HandleMessage(*Greeting(kProtocolVersion));
    module->HandleMessage(*Greeting(kProtocolVersion,
                                    CJ6DataManager::kModuleId, 1));
    m_sent.clear();
    CMessage status(VDM_OnboardStatus, CVirtualDecoderManager::kModuleId, 0, 0);
    status.PutUInt32(1234);
    // The first call yields one copy, for the relay alone. The second yields two, console first
    // because it subscribed first, so m_sent holds three messages in a known order.
    module->SendToOnboardClients(status);
    module->SendToClients(status);
    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(m_sent[0]->GetDestinationModule(), CJ6DataManager::kModuleId);
    EXPECT_EQ(m_sent[1]->GetDestinationModule(), kConsoleModule);
    EXPECT_EQ(m_sent[2]->GetDestinationModule(), CJ6DataManager::kModuleId);

    m_sent.clear();
    module->HandleMessage(*Request(VDM_Disconnect, CJ6DataManager::kModuleId, 1));
    module->SendToOnboardClients(status);
    EXPECT_TRUE(m_sent.empty());
    // The relay has to subscribe again before its module goes away; otherwise the empty result
    // below would only repeat the effect of the disconnect.
    module->HandleMessage(*Greeting(kProtocolVersion,
                                    CJ6DataManager::kModuleId, 1));
    m_sent.clear();
    module->OnModuleInfo(CJ6DataManager::kModuleId, 1, kConsoleComputer, 0);
    module->SendToOnboardClients(status);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(VirtualDecoderManagerTest, RefusedVersionIsLoggedAndTheClientStaysSubscribed) {
    auto module = MakeModule(true);
    // A well-formed greeting with another version gets an empty VDM_VersionRefused reply instead
    // of VDM_Connect, yet still counts as a client. The log line gives the version in hexadecimal
    // and the process in decimal.
    std::unique_ptr<CMessage> reply = module->HandleMessage(*Greeting(0x01000004));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), VDM_VersionRefused);
    EXPECT_EQ(reply->GetLength(), 0u);
    EXPECT_EQ(module->GetClientCount(), 1u);
    const std::vector<LogLine> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 10);
    EXPECT_NE(lines[0].text.find("0x01000004"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("process 4000"), std::string::npos) << lines[0].text;

    // A greeting cut short is refused without subscribing.
    auto cut = Request(VDM_Connect, kConsoleModule, kConsoleProcess + 5);
    // Four bytes are too few for the greeting. Process 4005 has not subscribed before, so if the
    // module did add it the count would rise to 2 instead of staying at 1.
    cut->PutInt32(0);
    EXPECT_EQ(module->HandleMessage(*cut), nullptr);
    EXPECT_EQ(module->GetClientCount(), 1u);
}

TEST_F(VirtualDecoderManagerTest, ClientsLeaveByDisconnectOrWhenTheirModuleGoes) {
    auto module = MakeModule(true);
    module->HandleMessage(*Greeting(kProtocolVersion, kConsoleModule, 1));
    module->HandleMessage(*Greeting(kProtocolVersion, kConsoleModule, 2));
    // Not subscribed: nothing changes.
    EXPECT_EQ(module->HandleMessage(*Request(VDM_Disconnect, kConsoleModule, 3)), nullptr);
    EXPECT_EQ(module->GetClientCount(), 2u);
    module->HandleMessage(*Request(VDM_Disconnect, kConsoleModule, 1));
    EXPECT_EQ(module->GetClientCount(), 1u);
    // The last argument decides: with 1 the client of process 2 stays, with 0 it is removed. Only
    // the second call brings the count from 1 to 0.
    module->OnModuleInfo(kConsoleModule, 2, kConsoleComputer, 1);
    EXPECT_EQ(module->GetClientCount(), 1u);
    module->OnModuleInfo(kConsoleModule, 2, kConsoleComputer, 0);
    EXPECT_EQ(module->GetClientCount(), 0u);
}

TEST_F(VirtualDecoderManagerTest, EveryRequestGoesToItsConnectorOperation) {
    // One row per request: the id, the connector method it must reach, and whether that method
    // returns a reply that HandleMessage has to hand back.
    struct Case {
        uint16_t id;
        std::string operation;
        bool reply;
    };
    const std::vector<Case> cases = {
        {VDM_PortList, "HandleGetPortList", true},
        {VDM_PortAdded, "HandleAddPort", false},
        {VDM_ClosePort, "HandleClosePort", false},
        {VDM_GetDecoders, "HandleGetSystemSetup", true},
        {VDM_DecoderChanged, "HandleDecoderChanged", false},
        {VDM_AssignDecoder, "HandleAssignDecoder", false},
        {VDM_DeleteDevice, "HandleDeleteDevice", false},
        {VDM_RestorePassings, "HandleRestorePassings", false},
        {VDM_CreateQuarnet, "HandleCreateQuarnet", false},
        {VDM_ApplianceState, "HandleGetApplianceState", true},
        {VDM_GetAppliances, "HandleGetAppliances", true},
        {VDM_ConnectionState, "HandleGetConnectionState", true},
        {VDM_ConnectAppliance, "HandleConnectAppliance", false},
        {VDM_DisconnectAppliance, "HandleDisconnectAppliance", false},
        {VDM_ReadCompetitors, "HandleReadCompetitors", false},
        {VDM_WriteTransponders, "HandleWriteTransponders", false},
        {VDM_ReadTransponders, "HandleReadTransponders", false},
        {VDM_SetSportType, "HandleSetSportType", false},
        {VDM_GetSystemSetupPicture, "HandleGetSystemSetupPicture", false},
        {VDM_OnboardMessage, "HandleOnboardMessage", false},
        {VDM_ExportCompetitor, "HandleExportCompetitors", false},
        {VDM_Message0x0141, "HandleMessage0x0141", false},
        {VDM_Message0x0143, "HandleMessage0x0143", false},
        {VDM_SetIOEvents, "HandleSetIOEvents", false},
        {VDM_GetIOEvents, "HandleGetIOEvents", true},
        {VDM_Message0x0146, "HandleMessage0x0146", false},
        {VDM_GetIOTerminals, "HandleGetIOTerminals", true},
        {VDM_ProcessSdk, "ProcessSdkMessages", false},
    };
    auto module = MakeModule(true);
    for (const Case& c : cases) {
        // Without this, calls from earlier rows would remain. With it, comparing against a
        // one-element vector proves that the request caused this one call and no second one.
        m_calls.clear();
        // The server's own modules' requests come from inside the process.
        const bool fromLink = !CVirtualDecoderManager::IsOwnModulesOnly(c.id);
        std::unique_ptr<CMessage> reply =
            module->HandleMessage(*Request(c.id, kConsoleModule, kConsoleProcess, fromLink));
        EXPECT_EQ(m_calls, std::vector<std::string>{c.operation}) << std::hex << c.id;
        EXPECT_EQ(reply != nullptr, c.reply) << std::hex << c.id;
        if (reply) {
            EXPECT_EQ(reply->GetId(), kReplyId);
        }
    }
    m_calls.clear();
    // Collects debug output from here on, so lines written during the table loop above do not
    // count.
    DebugCapture debug;
    // Accepted and without effect; the two lists every client asks for once connected and
    // this server does not serve are answered with nothing, without a line, and so is the run
    // list's report of whether a run may start, which the data manager sends at every change
    // of its runs.
    EXPECT_EQ(module->HandleMessage(*Request(VDM_SimulatedPassing)), nullptr);
    EXPECT_EQ(module->HandleMessage(*Request(VDM_GetPingBoxes)), nullptr);
    EXPECT_EQ(module->HandleMessage(*Request(VDM_HistoricalPassings)), nullptr);
    EXPECT_EQ(module->HandleMessage(*Request(VDM_RunState)), nullptr);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{});
    // An id module 3 does not know still says so.
    EXPECT_EQ(module->HandleMessage(*Request(0x0019)), nullptr);
    // The text gives the id with eight hexadecimal digits, then source and destination module with
    // four: 0x0038 is kConsoleModule and 0x0003 this module.
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{
                                 "Message 0x00000019 not implemented (0x0038 -> 0x0003)!\r\n"});
}

TEST_F(VirtualDecoderManagerTest, OwnModulesRequestsFromAKernelLinkAreRefused) {
    auto module = MakeModule(true);
    // Each id is tried twice, first as coming over a link and then from inside the process. The
    // first must be logged and stay away from the connector, the second must reach it, which shows
    // that the origin decides and not the id alone.
    for (const uint16_t id : {VDM_SetSportType, VDM_OnboardMessage, VDM_ExportCompetitor,
                              VDM_Message0x0143, VDM_Message0x0146, VDM_ProcessSdk}) {
        m_calls.clear();
        EXPECT_EQ(module->HandleMessage(*Request(id, kConsoleModule, kConsoleProcess, true)),
                  nullptr);
        EXPECT_TRUE(m_calls.empty()) << std::hex << id;
        const std::vector<LogLine> lines = TakeLogLines();
        ASSERT_EQ(lines.size(), 1u) << std::hex << id;
        EXPECT_EQ(lines[0].category, "vdmsender");
        // rfind with start position 0 can match only at the beginning, so this checks the prefix
        // and leaves the rest of the line open.
        EXPECT_EQ(lines[0].text.rfind("Refused 0x", 0), 0u) << lines[0].text;

        module->HandleMessage(*Request(id, 4, 1, false));
        EXPECT_EQ(m_calls.size(), 1u) << std::hex << id;
    }
    // The counterpart: a port list request is not restricted, so clients on a link may send it.
    EXPECT_FALSE(CVirtualDecoderManager::IsOwnModulesOnly(VDM_PortList));
}

TEST_F(VirtualDecoderManagerTest, WithoutConnectorItLogsWhatItCannotServeOncePerKind) {
    auto module = MakeModule(false);
    EXPECT_FALSE(module->HasConnector());
    module->OnStart();
    // Takes out the one log line and leaves the timer request in m_sent, which is why exactly one
    // message is expected there afterwards.
    std::vector<LogLine> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "Started without an appliance link: decoders and appliances are not served");
    ASSERT_EQ(m_sent.size(), 1u);  // the timer is asked for all the same
    EXPECT_EQ(m_sent[0]->GetId(), kTimerRequest);
    m_sent.clear();

    // The greeting is the module's own: it works without a connector.
    EXPECT_TRUE(module->HandleMessage(*Greeting(kProtocolVersion)));
    // Six requests of two kinds and one timer tick must leave two log lines, not six or seven. The
    // port list goes first, so its request 0x0020 is in the first line.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(module->HandleMessage(*Request(VDM_PortList)), nullptr);
        EXPECT_EQ(module->HandleMessage(*Request(VDM_ConnectAppliance)), nullptr);
    }
    module->OnTimer();
    lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text,
              "No appliance link: request 0x0020 from module 0x0038 of process 4000 cannot be "
              "served");
    EXPECT_EQ(lines[1].category, "vdmconnector");
    // With the log lines taken out nothing may remain: neither the unserved requests nor the timer
    // tick send an answer of their own through the hook.
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(VirtualDecoderManagerTest, ConnectorStartsTicksAndShutsDownFirst) {
    auto module = MakeModule(true);
    module->OnStart();
    module->OnTimer();
    // Only the timer request is in m_sent, so a start with a connector writes no log line, unlike
    // the start without one.
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0]->GetId(), kTimerRequest);
    EXPECT_EQ(m_owner, module.get());
    m_sent[0]->Rewind();
    int64_t timer = 0;
    int32_t interval = 0;
    // The values must be read in the order they were written: a 64-bit one first, then the 32-bit
    // interval. Swapping the reads would take the interval from the wrong bytes.
    m_sent[0]->GetInt64(timer).GetInt32(interval);
    EXPECT_EQ(interval, 5000);
    // Destroying the module must call Shutdown while the connector still exists and only then
    // delete it. The list below fixes the whole order: OnStart gives InitSdk and Start, OnTimer
    // gives CheckTimeSync, and this reset gives the last two.
    module.reset();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"InitSdk", "Start", "CheckTimeSync", "Shutdown",
                                                 "destroyed"}));
}

TEST_F(VirtualDecoderManagerTest, RegistrationNamesTheModule) {
    const ModuleDefinition definition = GetVirtualDecoderManagerModuleInfo();
    EXPECT_EQ(definition.moduleId, 3);
    EXPECT_EQ(definition.name, "Virtual Decoder Manager");
    // An assertion that stops the test, because calling an empty std::function on the next line
    // would throw.
    ASSERT_TRUE(definition.factory);
    std::unique_ptr<CBaseModule> made = definition.factory();
    auto* manager = dynamic_cast<CVirtualDecoderManager*>(made.get());
    ASSERT_NE(manager, nullptr);
    // The registered factory creates the module without a connector, so a module made this way
    // behaves as in the test without an appliance link.
    EXPECT_FALSE(manager->HasConnector());
}

}  // namespace
