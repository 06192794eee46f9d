/*
 * Drives the registry of links through its handlers, as the kernel thread would with messages from
 * its queue, and checks what it asks of its host. A recording host takes the place of the kernel:
 * it hands out links that are never connected and keeps each notification, log line and module
 * message for comparison. The usual order is a request to open, then the report that the link
 * opened, then link up and link down; a failure or a close can end it earlier. Everything runs on
 * the test's thread, so results can be read as soon as a handler returns.
 */
#include "core/kernel/LinkRegistry.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Computer.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/Message.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "core/kernel/Process.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/ProcessLinkChange.h"
#include "core/kernel/ProcessNotification.h"
#include "core/kernel/SocketPair.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KernelMessageId;

constexpr uint8_t kProduct = 22;
constexpr ComputerId kOwnComputer = 0x0000112233445566;
constexpr uint32_t kOwnProcess = 1;
constexpr ComputerId kServerComputer = 0x0000AABBCCDDEEFF;
constexpr uint32_t kServerAddress = 0x0A00000A;  // 10.0.0.10
constexpr uint32_t kServerProcess = 10;
constexpr uint16_t kPort = 5000;

// The links of the recording host and the link up and down reports use this same identity, which
// lets the registry match a report to the process it added earlier.
PeerIdentity Server() {
    return {kProduct,       CLinkRegistry::kServerKind,
            "server-host",  kServerComputer,
            kServerAddress, kServerProcess};
}

// Records what the registry asks of its kernel; its links are never connected, so no thread
// and no socket is involved.
class RecordingHost : public CLinkRegistry::Host {
public:
    // kernel: where the links report, as the kernel thread's queue would be told.
    explicit RecordingHost(CZelMessageQueue& kernel) : m_kernel(kernel) {}

    void Notify(std::unique_ptr<CMessage> notification) override {
        notifications.push_back(std::move(notification));
    }
    // The message is only lent for the call, so its id and a copy of its content are kept.
    void SendToLocalModules(const CMessage& message, uint16_t id) override {
        moduleMessages.emplace_back(id, Content(message));
    }
    void WriteLog(const std::string& category, const std::string& text, int) override {
        logs.push_back(category + ": " + text);
    }
    // The link carries the requested address and otherwise the server's identity; the port is
    // ignored. The id is noted before the link is handed over, as a test needs it to report on
    // that link later.
    std::unique_ptr<CSocketPair> OpenLink(uint32_t address, uint16_t) override {
        PeerDescription peer{Server()};
        peer.address = address;
        peer.kernel = &m_kernel;
        auto link = std::make_unique<CSocketPair>(peer, LinkSettings{});
        openedLinks.push_back(link->GetLinkId());
        return link;
    }
    void FollowServerClock(uint32_t address) override { followed.push_back(address); }
    void ReleaseQueriesTo(uint32_t processId, ComputerId computerId) override {
        released.emplace_back(processId, computerId);
    }
    CParameters GetSharedParameters() override { return CParameters(); }
    void LogLocally(std::unique_ptr<CMessage> message) override {
        logged.push_back(std::move(message));
    }

    std::vector<std::unique_ptr<CMessage>> notifications;
    std::vector<std::pair<uint16_t, Bytes>> moduleMessages;
    std::vector<std::string> logs;
    std::vector<uint32_t> openedLinks;
    // One entry for each call, so that repeated requests for the same address can be counted.
    std::vector<uint32_t> followed;
    // Process first, then computer, the reverse of the order in ProcessAddress.
    std::vector<std::pair<uint32_t, ComputerId>> released;
    std::vector<std::unique_ptr<CMessage>> logged;

private:
    CZelMessageQueue& m_kernel;
};

// Builds a message as a handler expects it: the payload is written by its own type, then the
// position is set back to the start. Without the rewind the handler would begin reading behind the
// data.
template <typename Payload>
std::unique_ptr<CMessage> KernelMessage(uint16_t id, const Payload& payload) {
    auto message = std::make_unique<CMessage>(id, 0, 0, 0);
    payload.WriteTo(*message);
    message->Rewind();
    return message;
}

// Expected content is made with the payload type's own WriteTo, so these tests check which values
// are sent, while the byte layout is not their subject.
Bytes BytesOf(const auto& payload) {
    CVxBuffer buffer(16);
    payload.WriteTo(buffer);
    return Content(buffer);
}

class LinkRegistryTest : public ::testing::Test {
protected:
    // Product number and process kind are set twice, once in the identity the link sends and once
    // for the registry itself; both places must agree.
    static CLinkRegistry::Own Console() {
        CLinkRegistry::Own own;
        own.link.own.productNumber = kProduct;
        own.link.own.processKind = CLinkRegistry::kConsoleKind;
        own.link.own.computerId = kOwnComputer;
        own.link.own.processId = kOwnProcess;
        own.productNumber = kProduct;
        own.processKind = CLinkRegistry::kConsoleKind;
        return own;
    }

    // Opens a link to the server and has its handshake succeed; the link's id.
    uint32_t OpenServerLink() {
        m_registry.OnOpenConnection(
            *KernelMessage(kOpenConnection, OpenConnectionRequest{kServerAddress, kPort}));
        // The handler calls OpenLink before it returns, so the last recorded id is that of the
        // link just requested.
        const uint32_t linkId = m_host.openedLinks.back();
        m_registry.OnLinkOpened(*KernelMessage(kLinkOpened, LinkNotification{linkId, 0, {}}));
        return linkId;
    }

    // The order of the members matters: the host refers to the queue, and the registry uses host,
    // queue and both counters, so the registry is built last and destroyed first.
    RecordingQueue m_kernel;
    RecordingHost m_host{m_kernel};
    std::atomic<int32_t> m_local{0};
    std::atomic<int32_t> m_remote{0};
    CLinkRegistry m_registry{m_host, Console(), &m_kernel, nullptr, m_local, m_remote};
};

TEST_F(LinkRegistryTest, AnOpenedLinkIsAddedAndTheServersClockFollowed) {
    const uint32_t linkId = OpenServerLink();
    // The report named only the link's id and an empty identity, so the server's computer and
    // process come from the link the registry kept since the request.
    CComputer* server = m_registry.FindComputer(kServerComputer);
    ASSERT_NE(server, nullptr);
    CProcess* process = server->GetProcess(kServerProcess);
    ASSERT_NE(process, nullptr);
    ASSERT_NE(process->GetLink(), nullptr);
    EXPECT_EQ(process->GetLink()->GetLinkId(), linkId);
    EXPECT_EQ(m_host.logs, (std::vector<std::string>{
                               "openconnection: Open connection to 10.0.0.10 (5000)",
                               "connectionopensucces: Succesfully opened connection to 10.0.0.10 "
                               "(5000)"}));
    EXPECT_EQ(m_host.followed, std::vector<uint32_t>{kServerAddress});
    m_registry.OnClockTick();
    // The first entry stems from the opened link and the second from the tick: the request is
    // repeated on a tick while the server is known.
    EXPECT_EQ(m_host.followed, (std::vector<uint32_t>{kServerAddress, kServerAddress}));
    // The handshake is reported once: a second report of the same link adds nothing.
    m_registry.OnLinkOpened(*KernelMessage(kLinkOpened, LinkNotification{linkId, 0, {}}));
    EXPECT_EQ(m_host.logs.size(), 2u);
}

TEST_F(LinkRegistryTest, ASecondLinkToTheSameProcessReplacesTheFirst) {
    OpenServerLink();
    const uint32_t second = OpenServerLink();
    // The process is still found under the same computer and number; only its link has changed to
    // the newer one.
    CProcess* process = m_registry.FindComputer(kServerComputer)->GetProcess(kServerProcess);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetLink()->GetLinkId(), second);
}

TEST_F(LinkRegistryTest, LinkUpAndDownCountTheProcessAndTellObserverAndModules) {
    OpenServerLink();
    // Borrowed from the process, and used only before the link is reported down.
    CSocketPair* link =
        m_registry.FindComputer(kServerComputer)->GetProcess(kServerProcess)->GetLink();
    ASSERT_NE(link, nullptr);
    // The id 7 is not taken from the opened link; it is the identity that leads to the process
    // here.
    m_registry.OnLinkUp(*KernelMessage(kLinkUp, LinkNotification{7, 0, Server()}));
    // The server's computer id differs from the own one, so it counts as a remote process and the
    // local counter stays at 0.
    EXPECT_EQ(m_remote.load(), 1);
    EXPECT_EQ(m_local.load(), 0);
    // The own description is on its way to the peer's kernel, without parameters from a
    // console, before anything the kernel sends to the peer's kernel afterwards: a module state
    // sent behind it is the newer one at the peer, never undone by the description.
    m_registry.SendToKernels(CMessage(kRemoteModuleState, 0, 0, 0));
    // The link is not connected, so nothing takes messages off it and they can be read in the
    // order they were queued.
    const std::unique_ptr<CMessage> description = link->GetMessage(false);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->GetId(), kPeerDescription);
    EXPECT_EQ(description->GetDestinationProcess(), kServerProcess);
    EXPECT_EQ(description->GetDestinationComputer(), kServerComputer);
    EXPECT_EQ(description->GetSourceProcess(), kOwnProcess);
    const std::unique_ptr<CMessage> state = link->GetMessage(false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetId(), kRemoteModuleState);
    ASSERT_EQ(m_host.notifications.size(), 1u);
    EXPECT_EQ(m_host.notifications[0]->GetId(),
              NotificationId(KernelNotification::kProcessConnected));
    // The process notification holds the whole identity, while the modules get a shorter record of
    // product, computer, address and process.
    EXPECT_EQ(Content(*m_host.notifications[0]), BytesOf(ProcessNotification{Server()}));
    ASSERT_EQ(m_host.moduleMessages.size(), 1u);
    EXPECT_EQ(m_host.moduleMessages[0],
              std::make_pair(kLinkUp, BytesOf(ProcessLinkChange{kProduct, kServerComputer,
                                                                kServerAddress, kServerProcess})));

    // Log items now go to the connected server, not to the own logging service.
    m_registry.ForwardToServer(std::make_unique<CMessage>(kLogItem, 0, 0, 0));
    EXPECT_TRUE(m_host.logged.empty());

    // The same identity as in the link up report, so the count goes back from 1 to 0.
    m_registry.OnLinkDown(*KernelMessage(kLinkDown, LinkNotification{7, 0, Server()}));
    EXPECT_EQ(m_remote.load(), 0);
    EXPECT_EQ(m_host.notifications.back()->GetId(),
              NotificationId(KernelNotification::kProcessDisconnected));
    EXPECT_EQ(m_host.moduleMessages.back().first, kLinkDown);
    // Queries to the process are released with its number and computer, as the peer can no longer
    // answer them over this link.
    EXPECT_EQ(m_host.released,
              (std::vector<std::pair<uint32_t, ComputerId>>{{kServerProcess, kServerComputer}}));
    EXPECT_EQ(m_host.logs.back(), "connectionclosed: Connection to 10.0.0.10 is closed");
    // The server it followed went away: the clock is no longer followed.
    m_registry.OnClockTick();
    // The one entry is from the opening of the link; the tick after the link went down added none.
    EXPECT_EQ(m_host.followed.size(), 1u);
}

TEST_F(LinkRegistryTest, WithoutAConnectedServerLogItemsStayInTheProcess) {
    // No link was reported up, so the registry has no server to send to and gives the item to the
    // host's LogLocally.
    m_registry.ForwardToServer(std::make_unique<CMessage>(kLogItem, 0, 0, 0));
    EXPECT_EQ(m_host.logged.size(), 1u);
}

TEST_F(LinkRegistryTest, ClosingAProcessDropsItsLinkAndReleasesItsQueries) {
    OpenServerLink();
    // The process is named by its address, computer first; the link's id is not needed to close
    // it.
    m_registry.OnCloseConnection(
        *KernelMessage(kCloseConnection, ProcessAddress{kServerComputer, kServerProcess}));
    CComputer* server = m_registry.FindComputer(kServerComputer);
    // Only the process is removed. Its computer is still found, which is why the pointer can be
    // used here.
    EXPECT_EQ(server->GetProcess(kServerProcess), nullptr);
    // The link was never reported up, so the modules hear of a changed topology and of no link
    // going down.
    ASSERT_EQ(m_host.moduleMessages.size(), 1u);
    EXPECT_EQ(m_host.moduleMessages[0].first, kTopology);
    EXPECT_EQ(m_host.released,
              (std::vector<std::pair<uint32_t, ComputerId>>{{kServerProcess, kServerComputer}}));
    EXPECT_EQ(m_host.logs.back(), "connectionclose: Close connection 10.0.0.10");

    // The own process is never closed from a message.
    m_registry.OnCloseConnection(
        *KernelMessage(kCloseConnection, ProcessAddress{kOwnComputer, kOwnProcess}));
    EXPECT_NE(m_registry.OwnComputer().GetOwnProcess(), nullptr);
    // Still the one entry of the server, so the refused request released nothing either.
    EXPECT_EQ(m_host.released.size(), 1u);
}

TEST_F(LinkRegistryTest, AFailedLinkIsDroppedAndTheFailureTold) {
    m_registry.OnOpenConnection(
        *KernelMessage(kOpenConnection, OpenConnectionRequest{kServerAddress, kPort}));
    const uint32_t linkId = m_host.openedLinks.back();
    // The report comes before any kLinkOpened, so the link is still waiting and belongs to no
    // process yet.
    m_registry.OnLinkFailed(*KernelMessage(kLinkFailed, LinkNotification{linkId, 0, {}}));
    ASSERT_EQ(m_host.notifications.size(), 1u);
    EXPECT_EQ(m_host.notifications[0]->GetId(),
              NotificationId(KernelNotification::kConnectionAttemptFailed));
    // Address and port are those of the request; the failure report itself brings only the link's
    // id, so the registry must have kept them with the link.
    EXPECT_EQ(Content(*m_host.notifications[0]), BytesOf(ConnectionFailure{kServerAddress, kPort}));
    ASSERT_EQ(m_host.moduleMessages.size(), 1u);
    // The modules get the same payload as the notification, under the id kConnectionFailed.
    EXPECT_EQ(m_host.moduleMessages[0],
              std::make_pair(kConnectionFailed, BytesOf(ConnectionFailure{kServerAddress, kPort})));
    EXPECT_EQ(m_host.logs.back(),
              "connectionopenfailed: Failed to open connection to 10.0.0.10 (5000): host "
              "unreachable");
    // The link is gone: its handshake can no longer add it.
    m_registry.OnLinkOpened(*KernelMessage(kLinkOpened, LinkNotification{linkId, 0, {}}));
    EXPECT_EQ(m_registry.FindComputer(kServerComputer), nullptr);
}

TEST_F(LinkRegistryTest, ShortPayloadsChangeNothing) {
    // Each id is paired with the handler that takes it, so one loop can call them all; a new
    // handler that reads a payload belongs in this table.
    const std::pair<uint16_t, void (CLinkRegistry::*)(CMessage&)> handlers[] = {
        {kNewConnection, &CLinkRegistry::OnNewConnection},
        {kOpenConnection, &CLinkRegistry::OnOpenConnection},
        {kLinkUp, &CLinkRegistry::OnLinkUp},
        {kLinkDown, &CLinkRegistry::OnLinkDown},
        {kCloseConnection, &CLinkRegistry::OnCloseConnection},
        {kLinkOpened, &CLinkRegistry::OnLinkOpened},
        {kLinkFailed, &CLinkRegistry::OnLinkFailed},
    };
    for (const auto& [id, handler] : handlers) {
        // No payload at all, the shortest case: a handler has to notice the failed read before it
        // acts on any field.
        CMessage empty(id, 0, 0, 0);
        (m_registry.*handler)(empty);
    }
    EXPECT_TRUE(m_host.notifications.empty());
    EXPECT_TRUE(m_host.moduleMessages.empty());
    EXPECT_TRUE(m_host.logs.empty());
    // A request read as zeros would have opened a link to address 0, which would show up here.
    EXPECT_TRUE(m_host.openedLinks.empty());
    // The own computer is there from the start, so one entry means that none was added.
    EXPECT_EQ(m_registry.GetComputers().size(), 1u);
}

}  // namespace
