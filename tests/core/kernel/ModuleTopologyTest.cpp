/*
 * Feeds hand-built kernel messages to the handlers of CModuleTopology and compares what comes out
 * with expected bytes. The topology works on a real link registry, and both report to one
 * recording host that turns each message into an id and its bytes. The first test runs a table of
 * steps in order on one fixture, so later results build on what earlier messages registered. The
 * answer to a topology request bypasses the host and is fetched from the asking module's
 * container. The second test sends empty and damaged messages and checks that neither host nor
 * registry took anything.
 */
#include "core/kernel/ModuleTopology.h"

#include "core/foundation/Parameters.h"
#include "core/kernel/Computer.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LinkRegistry.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/ModuleState.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/SocketPair.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KernelMessageId;

constexpr uint8_t kProduct = 22;
constexpr ComputerId kOwnComputer = 0x0000112233445566;
constexpr uint32_t kOwnAddress = 0x0100000A;
constexpr uint32_t kOwnProcess = 1;
constexpr uint16_t kOwnModule = 5;
constexpr ComputerId kServerComputer = 0x0000AABBCCDDEEFF;
constexpr uint32_t kServerAddress = 0x0A00000A;
constexpr uint32_t kServerProcess = 10;

// One host for both classes: the topology handling and the link registry it reads.
class RecordingHost : public CModuleTopology::Host, public CLinkRegistry::Host {
public:
    // Takes ownership, so the message is gone on return; only its id and a copy of its bytes stay
    // for the comparison.
    void Notify(std::unique_ptr<CMessage> notification) override {
        notifications.emplace_back(notification->GetId(), Content(*notification));
    }
    // The id is recorded from the argument, not from the message, because the caller passes it
    // separately from the payload.
    void SendToLocalModules(const CMessage& message, uint16_t id) override {
        moduleMessages.emplace_back(id, Content(message));
    }
    // Kept apart from notifications, so a step can tell what the kernel queues for itself from
    // what it announces.
    void PostToSelf(std::unique_ptr<CMessage> message) override {
        posted.emplace_back(message->GetId(), Content(*message));
    }
    // Values add up over all steps; unlike the three lists, the step loop does not clear them.
    void TakeParameters(CParameters& received) override { parameters.AddValues(received); }
    void WriteLog(const std::string&, const std::string&, int) override {}
    // No socket pair is ever handed out, so the peers in these tests exist as registry entries
    // alone.
    std::unique_ptr<CSocketPair> OpenLink(uint32_t, uint16_t) override { return nullptr; }
    void FollowServerClock(uint32_t) override {}
    void ReleaseQueriesTo(uint32_t, ComputerId) override {}
    CParameters GetSharedParameters() override { return CParameters(); }
    void LogLocally(std::unique_ptr<CMessage>) override {}

    using Record = std::pair<uint16_t, Bytes>;
    std::vector<Record> notifications;
    std::vector<Record> moduleMessages;
    std::vector<Record> posted;
    CParameters parameters;
};

// Serialises an expected payload with its own WriteTo. The comparisons therefore check which
// values are sent and in which order; a change of layout made in WriteTo itself alters both sides
// alike and goes unnoticed here.
template <typename Payload>
Bytes BytesOf(const Payload& payload) {
    CVxBuffer buffer(16);
    payload.WriteTo(buffer);
    return Content(buffer);
}

// A computer with exactly one process, kServerProcess, so the tests differ in the module list
// alone.
KernelTopology::Computer ServerWith(std::vector<ModuleDescriptor> modules) {
    return {kServerComputer, kServerAddress, {{kServerProcess, kProduct, std::move(modules)}}};
}

KernelTopology OneComputer(KernelTopology::Computer computer) {
    KernelTopology topology;
    topology.computers.push_back(std::move(computer));
    return topology;
}

// One notification to the kernel and what the kernel must do about it.
struct Step {
    const char* name;
    std::function<std::unique_ptr<CMessage>()> message;
    void (CModuleTopology::*handler)(CMessage&);
    std::vector<RecordingHost::Record> moduleMessages;
    std::vector<RecordingHost::Record> notifications;
    std::vector<RecordingHost::Record> posted;
};

// The payload is the sender's computer, an int32 and then its shared parameters; OnPeerDescription
// depends on this order. Source and payload name the same process, kServerProcess on
// kServerComputer.
std::unique_ptr<CMessage> PeerDescriptionMessage() {
    auto message = std::make_unique<CMessage>(kPeerDescription, 0, kOwnProcess, kOwnComputer);
    message->SetSource(0, kServerProcess, kServerComputer);
    ServerWith({{7, "Timing", 0, 1}}).WriteTo(*message);
    message->PutInt32(1);
    CParameters shared;
    shared.SetString("language", "2");
    WriteParameters(*message, shared);
    // Writing leaves the position at the end; the handler must start reading at the first field.
    message->Rewind();
    return message;
}

// The sender is given in the payload, as computer and process, and no source is set. That lets the
// table use the same module 8 once as the server's and once with this process's own ids.
std::unique_ptr<CMessage> RemoteState(uint32_t process, ComputerId computer) {
    auto message = std::make_unique<CMessage>(kRemoteModuleState, 0, 0, 0);
    ModuleState{computer, kServerAddress, process, {8, "Results", 0, 1}}.WriteTo(*message);
    message->Rewind();
    return message;
}

// Here the payload is a single int32, so the handler can learn which module is meant only from the
// source.
std::unique_ptr<CMessage> OwnStarted() {
    auto message = std::make_unique<CMessage>(kOwnModuleState, 0, 0, 0);
    message->SetSource(kOwnModule, kOwnProcess, kOwnComputer);
    message->PutInt32(1);
    message->Rewind();
    return message;
}

// Carries no payload. The source names the container that is to get the answer.
std::unique_ptr<CMessage> TopologyRequest() {
    auto message = std::make_unique<CMessage>(kTopology, 0, 0, 0);
    message->SetSource(kOwnModule, kOwnProcess, kOwnComputer);
    return message;
}

class ModuleTopologyTest : public ::testing::Test {
protected:
    ModuleTopologyTest() {
        // Registers the computer without any process. The second test relies on this: FindComputer
        // finds an entry there, and a missing process shows that the damaged description added
        // nothing.
        m_links.FindOrAddComputer(kServerComputer, kServerAddress);
        ModuleDefinition own;
        own.moduleId = kOwnModule;
        own.name = "Probe";
        // Without a thread, nothing in the module itself takes messages from its container, so the
        // answer is still there when the test fetches it.
        own.withoutThread = true;
        m_links.OwnComputer().AddLocalModule(own);
    }

    // Product, kind and ids of this process. Product number and process kind are stored twice, in
    // the link's part and at the top level, and must be kept equal.
    static CLinkRegistry::Own Own() {
        CLinkRegistry::Own own;
        own.link.own.productNumber = kProduct;
        own.link.own.processKind = CLinkRegistry::kServerKind;
        own.link.own.computerId = kOwnComputer;
        own.link.own.processId = kOwnProcess;
        own.link.ownAddress = kOwnAddress;
        own.productNumber = kProduct;
        own.processKind = CLinkRegistry::kServerKind;
        return own;
    }

    CKernelTestEnvironment m_environment;
    RecordingQueue m_kernel;
    // The application thread that drains the own module, which has no thread of its own.
    RecordingQueue m_owner;
    RecordingHost m_host;
    std::atomic<int32_t> m_local{0};
    std::atomic<int32_t> m_remote{0};
    // Members are built in the order they are declared. The registry takes the host, both queues
    // and both counters, and m_topology takes the registry, so each must stay below what it is
    // given.
    CLinkRegistry m_links{m_host, Own(), &m_kernel, &m_owner, m_local, m_remote};
    CModuleTopology m_topology{m_host, m_links};
};

// The steps share one registry and their order matters: the first adds the server's module 7, the
// second its module 8, and the last asks for the topology, which must show both.
TEST_F(ModuleTopologyTest, TopologyAndModuleStateFollowTheNotifications) {
    const ModuleDescriptor ownInactive{kOwnModule, "Probe", 1, 0};
    // Own modules get this full state with computer, address and process, while the message posted
    // for the other kernels carries just the descriptor.
    const ModuleState ownState{kOwnComputer, kOwnAddress, kOwnProcess, ownInactive};
    const Step steps[] = {
        {"a peer describes itself: its modules to the own modules, then notification 9",
         PeerDescriptionMessage,
         &CModuleTopology::OnPeerDescription,
         {{kTopology, BytesOf(OneComputer(ServerWith({{7, "Timing", 0, 1}})))}},
         {{NotificationId(KernelNotification::kConnectionReady),
           BytesOf(ProcessAddress{kServerComputer, kServerProcess})}},
         {}},
        {"another kernel's module started",
         [] { return RemoteState(kServerProcess, kServerComputer); },
         &CModuleTopology::OnRemoteModuleState,
         {{kModuleState,
           BytesOf(ModuleState{
               kServerComputer, kServerAddress, kServerProcess, {8, "Results", 0, 1}})}},
         {},
         {}},
        {"another kernel speaking for this process is not heard",
         [] { return RemoteState(kOwnProcess, kOwnComputer); },
         &CModuleTopology::OnRemoteModuleState,
         {},
         {},
         {}},
        {"an own module started: confirmed, told to the own modules and the other kernels",
         OwnStarted,
         &CModuleTopology::OnOwnModuleState,
         {{kModuleState, BytesOf(ownState)}},
         {},
         {{kModuleStarted, BytesOf(ownInactive)}}},
        {"a container asks for the topology: answered straight to it, nothing queued",
         TopologyRequest,
         &CModuleTopology::OnTopologyRequest,
         {},
         {},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step is judged by its own output, so records of the step before must go; the
        // registry keeps its state.
        m_host.moduleMessages.clear();
        m_host.notifications.clear();
        m_host.posted.clear();
        std::unique_ptr<CMessage> message = step.message();
        (m_topology.*step.handler)(*message);
        // In the third step all three lists must be empty: a state that names kOwnComputer and
        // kOwnProcess but comes in as remote is dropped.
        EXPECT_EQ(m_host.moduleMessages, step.moduleMessages);
        EXPECT_EQ(m_host.notifications, step.notifications);
        EXPECT_EQ(m_host.posted, step.posted);
    }
    // The container that asked holds its answer already, ahead of any module state the kernel
    // handles later: the picture as of its asking.
    CModuleContainer* own = m_links.OwnComputer().FindModule(0, kOwnModule);
    // Stops here on null, since the next line uses the pointer.
    ASSERT_NE(own, nullptr);
    std::unique_ptr<CMessage> answer = own->GetMessage(false);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetId(), kTopology);
    EXPECT_EQ(answer->GetDestinationModule(), kOwnModule);
    // The bytes are compared, so order counts: the own computer comes before the server, and
    // module 7 before module 8.
    KernelTopology expected;
    expected.computers.push_back(
        {kOwnComputer, kOwnAddress, {{kOwnProcess, kProduct, {ownInactive}}}});
    expected.computers.push_back(ServerWith({{7, "Timing", 0, 1}, {8, "Results", 0, 1}}));
    EXPECT_EQ(Content(*answer), BytesOf(expected));
    // One message and no more. The module states of the earlier steps went to the recording host,
    // which does not pass them on to containers.
    EXPECT_EQ(own->GetMessage(false), nullptr);

    // The peer's shared parameters reached the kernel.
    std::string language;
    EXPECT_TRUE(m_host.parameters.GetString("language", language));
    EXPECT_EQ(language, "2");
}

TEST_F(ModuleTopologyTest, ShortOrCorruptNotificationsChangeNothing) {
    const std::pair<uint16_t, void (CModuleTopology::*)(CMessage&)> handlers[] = {
        {kPeerDescription, &CModuleTopology::OnPeerDescription},
        {kRemoteModuleState, &CModuleTopology::OnRemoteModuleState},
        {kOwnModuleState, &CModuleTopology::OnOwnModuleState},
    };
    // The messages have neither payload nor source, so each handler runs out of data at its first
    // read.
    for (const auto& [id, handler] : handlers) {
        CMessage empty(id, 0, 0, 0);
        (m_topology.*handler)(empty);
    }
    // A description whose module count runs past its end takes nothing.
    auto corrupt = std::make_unique<CMessage>(kPeerDescription, 0, 0, 0);
    corrupt->SetSource(0, kServerProcess, kServerComputer);
    // A well-formed start: computer, address and a process count of 1. Then follow the process,
    // its product and a count of 1000 modules with no module behind it, so the count is the only
    // fault.
    corrupt->PutUInt64(kServerComputer).PutUInt32(kServerAddress).PutUInt32(1);
    corrupt->PutUInt32(kServerProcess).PutUInt8(kProduct).PutUInt32(1000);
    corrupt->Rewind();
    m_topology.OnPeerDescription(*corrupt);
    // The lists were not cleared in between, so these checks cover the empty messages as well as
    // the corrupt one.
    EXPECT_TRUE(m_host.moduleMessages.empty());
    EXPECT_TRUE(m_host.notifications.empty());
    EXPECT_TRUE(m_host.posted.empty());
    // The process id was readable before the bad count, yet it must not be registered: a
    // description is taken whole or not at all.
    EXPECT_EQ(m_links.FindComputer(kServerComputer)->GetProcess(kServerProcess), nullptr);
}

}  // namespace
