/*
 * Turns the kernel's link messages into changes of a map of computers, a map of outgoing links
 * still connecting, and two connection counts. An outgoing link waits in the pending map from
 * OnOpenConnection until OnLinkOpened moves it to its computer or OnLinkFailed deletes it, while
 * an announced socket goes to its computer at once in OnNewConnection. OnLinkUp and OnLinkDown
 * then adjust the counts and tell the observer and the own modules. Computers stay in their map
 * until Clear, even without processes, so pointers to them hold through a handler. The maps have
 * no lock and rely on the single kernel thread.
 */
#include "core/kernel/LinkRegistry.h"

#include "core/foundation/Clock.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/Computer.h"
#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/Message.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "core/kernel/PeerLogLimiter.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/ProcessLinkChange.h"
#include "core/kernel/ProcessNotification.h"
#include "core/kernel/SocketPair.h"

#include <cstdio>

using namespace KernelMessageId;

namespace {

constexpr int kKernelLogLevel = 100;
constexpr size_t kMaxLogText = 127;

// Text beyond 127 characters is cut. A format without a place for the port is allowed, since
// surplus arguments are ignored; such callers pass 0.
std::string FormatLog(const char* format, const std::string& address, int port) {
    char text[kMaxLogText + 1];
    std::snprintf(text, sizeof text, format, address.c_str(), port);
    return text;
}

std::unique_ptr<CMessage> Notification(KernelNotification id) {
    return std::make_unique<CMessage>(NotificationId(id), 0, 0, 0);
}

}  // namespace

CLinkRegistry::CLinkRegistry(Host& host, const Own& own, CZelMessageQueue* kernel,
                             CZelMessageQueue* observer, std::atomic<int32_t>& localConnections,
                             std::atomic<int32_t>& remoteConnections)
    : m_host(host),
      m_own(own),
      m_kernel(kernel),
      m_localConnections(localConnections),
      m_remoteConnections(remoteConnections) {
    auto ownComputer = std::make_unique<CComputer>(kernel, observer, own.link.own.computerId,
                                                   own.link.ownAddress, own.link);
    ownComputer->AddOwnProcess();
    // Borrowed from the map, which becomes the owner in the next line. It stays valid until Clear,
    // because no single computer is ever taken out.
    m_ownComputer = ownComputer.get();
    m_computers[own.link.own.computerId] = std::move(ownComputer);
}

CLinkRegistry::~CLinkRegistry() {
    Clear();
}

void CLinkRegistry::Clear() {
    m_pendingLinks.clear();
    // A link's receive thread may post to the own modules' containers until it has ended.
    for (const auto& [id, computer] : m_computers)
        computer->CloseLinks();
    // From here GetOwnComputer gives null and OwnComputer must not be called. When the destructor
    // clears a second time, both maps are already empty.
    m_ownComputer = nullptr;
    m_computers.clear();
}

// Asks each computer in turn, as the caller knows the link's id but not its computer. Links still
// in m_pendingLinks are not searched, so they give null.
CSocketPair* CLinkRegistry::FindLink(uint32_t linkId) const {
    for (const auto& [id, computer] : m_computers) {
        if (CSocketPair* link = computer->FindLink(linkId))
            return link;
    }
    return nullptr;
}

CComputer* CLinkRegistry::FindComputer(ComputerId computerId) const {
    const auto it = m_computers.find(computerId);
    return it != m_computers.end() ? it->second.get() : nullptr;
}

CComputer& CLinkRegistry::FindOrAddComputer(ComputerId computerId, uint32_t address) {
    if (CComputer* known = FindComputer(computerId))
        return *known;
    // The address counts only for a new computer; a known one is returned above without looking at
    // it. Other computers get no observer queue, unlike the own one.
    auto computer = std::make_unique<CComputer>(m_kernel, nullptr, computerId, address, m_own.link);
    CComputer& added = *computer;
    m_computers[computerId] = std::move(computer);
    return added;
}

// Both ids must match, since two computers can use the same process id at the same time.
bool CLinkRegistry::IsOwnProcess(ComputerId computerId, uint32_t processId) const {
    return processId == m_own.link.own.processId && computerId == m_own.link.own.computerId;
}

void CLinkRegistry::SendToKernels(const CMessage& message) {
    for (const auto& [id, computer] : m_computers)
        computer->SendToProcesses(message);
}

void CLinkRegistry::ForwardToServer(std::unique_ptr<CMessage> message) {
    if (m_connectedServerProcess == -1) {
        m_host.LogLocally(std::move(message));
        return;
    }
    CComputer* server = FindComputer(m_connectedServerComputer);
    if (server == nullptr)
        return;
    // The module stays as the sender set it; only process and computer are replaced, so the item
    // reaches the same module number in the server.
    message->SetDestination(message->GetDestinationModule(),
                            static_cast<uint32_t>(m_connectedServerProcess),
                            m_connectedServerComputer);
    server->Deliver(std::move(message));
}

void CLinkRegistry::TellProcessChange(uint16_t notificationId, uint16_t moduleMessageId,
                                      const LinkNotification& link, uint32_t address) {
    ProcessNotification process{link.peer};
    // The caller's address replaces the one in the peer's description, so the observer and the
    // modules are told the same one. OnLinkDown passes the address of the registered computer.
    process.process.address = address;
    auto notification = std::make_unique<CMessage>(notificationId, 0, 0, 0);
    process.WriteTo(*notification);
    m_host.Notify(std::move(notification));

    CMessage local(moduleMessageId, 0, 0, 0);
    ProcessLinkChange{link.peer.productNumber, link.peer.computerId, address, link.peer.processId}
        .WriteTo(local);
    m_host.SendToLocalModules(local, moduleMessageId);
}

void CLinkRegistry::OnNewConnection(CMessage& message) {
    ConnectionAnnouncement announcement;
    if (!announcement.ReadFrom(message) || announcement.socket < 0)
        return;
    CFileHandle socket(announcement.socket);
    PeerDescription peer{announcement.peer};
    // A connection of this process to itself ends here, before any computer or process is
    // registered for it.
    if (IsOwnProcess(peer.computerId, peer.processId))
        return;
    // The announcement describes the peer alone; where the link reports and how it delivers are
    // this kernel's to add. A null delivery leaves its messages to the kernel thread.
    peer.kernel = m_kernel;
    peer.delivery = m_host.NewLinkDelivery();
    CComputer& computer = FindOrAddComputer(peer.computerId, peer.address);
    computer.AcceptConnection(peer, std::move(socket));
}

void CLinkRegistry::OnOpenConnection(CMessage& message) {
    OpenConnectionRequest request;
    if (!request.ReadFrom(message))
        return;
    if (std::unique_ptr<CSocketPair> link = m_host.OpenLink(request.address, request.port)) {
        // The id is read beforehand because an assignment evaluates its right side first: link
        // would already be empty when the index was worked out.
        const uint32_t linkId = link->GetLinkId();
        m_pendingLinks[linkId] = PendingLink{std::move(link), request.port};
    }
    // Written whether or not a link could be started; without one there is no pending entry, and
    // so no later outcome to handle.
    m_host.WriteLog(
        "openconnection",
        FormatLog("Open connection to %s (%d)", FormatIpAddress(request.address), request.port),
        kKernelLogLevel);
}

void CLinkRegistry::OnLinkUp(CMessage& message) {
    LinkNotification link;
    if (!link.ReadFrom(message))
        return;
    const PeerIdentity& peer = link.peer;
    const bool sameProduct = peer.productNumber == m_own.productNumber;
    // A peer of kind 0 is taken as the server for log items by each process of the same product, a
    // peer of kind 1 only by a console (kind 3). A later match replaces an earlier one.
    if (sameProduct && (peer.processKind == kServerKind || (peer.processKind == kSecondServerKind &&
                                                            m_own.processKind == kConsoleKind))) {
        m_connectedServerProcess = static_cast<int32_t>(peer.processId);
        m_connectedServerComputer = peer.computerId;
    }

    auto description =
        std::make_unique<CMessage>(kPeerDescription, 0, peer.processId, peer.computerId);
    description->SetSource(0, m_own.link.own.processId, m_own.link.own.computerId);
    OwnComputer().WriteDescription(*description, true);
    // Parameters go from a process that is no console to a peer of the same product that is not
    // kind 0. So a kind 0 server sends them to a console, and the console answers without them.
    const bool withParameters =
        m_own.processKind != kConsoleKind && sameProduct && peer.processKind != kServerKind;
    // Written in both cases, so that the reader knows whether parameters follow.
    description->PutInt32(withParameters ? 1 : 0);
    if (withParameters) {
        CParameters shared = m_host.GetSharedParameters();
        WriteParameters(*description, shared);
    }
    // Handed to the link at once, in the kernel's order: a module that starts meanwhile sends its
    // new state to the peer straight away, and a description queued behind it would reach the
    // peer after it and undo it there with the state it had before (a console connecting while
    // the server starts would take the result module for stopped and never ask for its data).
    if (CComputer* computer = FindComputer(peer.computerId))
        computer->Deliver(std::move(description));

    // Counted before the observer and the modules are told, so that whoever reacts to the news and
    // reads the counts finds this peer in them. Peers of other products are left out.
    if (sameProduct) {
        if (peer.computerId == m_own.link.own.computerId)
            ++m_localConnections;
        else
            ++m_remoteConnections;
    }

    TellProcessChange(NotificationId(KernelNotification::kProcessConnected), kLinkUp, link,
                      peer.address);
    // The modules have been told of the peer: its messages may reach them straight from now on.
    if (CSocketPair* pair = FindLink(link.linkId))
        pair->ReleaseKernelMark();
}

void CLinkRegistry::OnLinkMark(CMessage& message) {
    uint32_t linkId = 0;
    if (message.GetUInt32(linkId).Failed())
        return;
    // The link may have gone while this message waited in the queue; then there is nothing to
    // release.
    if (CSocketPair* pair = FindLink(linkId))
        pair->ReleaseKernelMark();
}

void CLinkRegistry::OnLinkDown(CMessage& message) {
    LinkNotification link;
    if (!link.ReadFrom(message))
        return;
    CComputer* computer = FindComputer(link.peer.computerId);
    if (computer == nullptr)
        return;
    const uint32_t address = computer->GetAddress();
    // The same tests as in OnLinkUp, so that a link is taken off the count it was added to. If the
    // two differed, the local and remote counts would drift apart.
    if (link.peer.productNumber == m_own.productNumber) {
        std::atomic<int32_t>& count = link.peer.computerId == m_own.link.own.computerId
                                          ? m_localConnections
                                          : m_remoteConnections;
        // Keeps the count from going below 0 when a link goes down that was not counted.
        if (count.load() > 0)
            --count;
        // Without this, OnClockTick would go on following the clock of a server that is gone. The
        // next server comes from OnLinkOpened.
        if (static_cast<int32_t>(address) == m_followedTimeServer)
            m_followedTimeServer = -1;
    }

    TellProcessChange(NotificationId(KernelNotification::kProcessDisconnected), kLinkDown, link,
                      address);
    m_host.ReleaseQueriesTo(link.peer.processId, link.peer.computerId);
    WriteConnectionLog("connectionclosed",
                       FormatLog("Connection to %s is closed", FormatIpAddress(address), 0),
                       address);
}

void CLinkRegistry::OnCloseConnection(CMessage& message) {
    ProcessAddress closing;
    if (!closing.ReadFrom(message))
        return;
    CComputer* computer = FindComputer(closing.computerId);
    if (computer == nullptr || IsOwnProcess(closing.computerId, closing.processId))
        return;
    CMessage stopped(kTopology, 0, 0, 0);
    // Has to come before RemoveProcess below, while the computer still knows the process it
    // describes.
    computer->WriteProcessDescription(stopped, closing.processId, true);
    m_host.SendToLocalModules(stopped, kTopology);
    // Queries to the process would wait for answers that can no longer come.
    m_host.ReleaseQueriesTo(closing.processId, closing.computerId);
    computer->RemoveProcess(closing.processId, true);
    // The computer outlives its last process in the map, so its address can still be read here.
    WriteConnectionLog("connectionclose",
                       FormatLog("Close connection %s", FormatIpAddress(computer->GetAddress()), 0),
                       computer->GetAddress());
}

void CLinkRegistry::WriteConnectionLog(const char* category, const std::string& text,
                                       uint32_t address) {
    uint32_t leftOut = 0;
    // Without a limiter each line is written. With one, a line that is not admitted is dropped
    // here, and the limiter reports dropped lines through leftOut when it admits a later one: a
    // value of 7 puts an extra line about those 7 ahead of the new line.
    if (m_own.link.logLimiter &&
        !m_own.link.logLimiter->Admit(address, CClock::CounterNow(), leftOut))
        return;
    if (leftOut > 0)
        m_host.WriteLog("connectionlogskipped", LeftOutLogText(leftOut, address), kKernelLogLevel);
    m_host.WriteLog(category, text, kKernelLogLevel);
}

void CLinkRegistry::OnCloseAll() {
    for (const auto& [id, computer] : m_computers)
        computer->CloseAllProcesses();
    m_host.WriteLog("connectioncloseall", "Close all connections", kKernelLogLevel);
    // Stops the clock tick from following a server whose link has just been closed.
    m_followedTimeServer = -1;
}

// Fills notified even when it returns null for an unknown link. A second message about the same
// link finds no entry, so its outcome is handled once.
std::unique_ptr<CLinkRegistry::PendingLink> CLinkRegistry::TakePendingLink(
    CMessage& message, LinkNotification& notified) {
    if (!notified.ReadFrom(message))
        return nullptr;
    const auto it = m_pendingLinks.find(notified.linkId);
    if (it == m_pendingLinks.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the link along with its entry.
    auto pending = std::make_unique<PendingLink>(std::move(it->second));
    m_pendingLinks.erase(it);
    return pending;
}

void CLinkRegistry::OnLinkOpened(CMessage& message) {
    LinkNotification notified;
    std::unique_ptr<PendingLink> pending = TakePendingLink(message, notified);
    if (!pending)
        return;
    // A copy, because the link is handed to the computer two lines below and pending->link is null
    // afterwards, while the peer is needed to the end.
    const PeerIdentity peer = pending->link->GetPeer();
    CComputer& computer = FindOrAddComputer(peer.computerId, peer.address);
    computer.AddProcessFromLink(std::move(pending->link));
    m_host.WriteLog("connectionopensucces",
                    FormatLog("Succesfully opened connection to %s (%d)",
                              FormatIpAddress(peer.address), pending->port),
                    kKernelLogLevel);
    // A process on the own computer already shares its clock, so only a peer of the same product
    // elsewhere is followed.
    if (peer.productNumber == m_own.productNumber && peer.computerId != m_own.link.own.computerId) {
        // Held as a signed number so that -1 can mean none; the cast keeps the bits. The value
        // 0x80000001 is stored as -2147483647 and OnClockTick casts it back unchanged.
        m_followedTimeServer = static_cast<int32_t>(peer.address);
        m_host.FollowServerClock(peer.address);
    }
}

void CLinkRegistry::OnLinkFailed(CMessage& message) {
    LinkNotification notified;
    std::unique_ptr<PendingLink> pending = TakePendingLink(message, notified);
    if (!pending)
        return;
    // Address, word and reason are read now, as the link is deleted at the end of this handler.
    const uint32_t address = pending->link->GetPeer().address;
    const uint32_t packageWord = pending->link->GetPeerPackageWord();
    const LinkFailure reason = pending->link->GetFailure();
    // The peer's package word picks the report. If one came, the observer alone hears of a version
    // mismatch; if it is 0, both the observer and the own modules get the failure with its port
    // and reason. The log line below gives the reason in either case.
    if (packageWord != 0) {
        auto notification = Notification(KernelNotification::kVersionMismatch);
        notification->PutUInt32(address)
            .PutUInt32(packageWord)
            .PutUInt8(notified.peer.productNumber);
        m_host.Notify(std::move(notification));
    } else {
        const ConnectionFailure failure{address, pending->port, reason};
        auto notification = Notification(KernelNotification::kConnectionAttemptFailed);
        failure.WriteTo(*notification);
        m_host.Notify(std::move(notification));
        CMessage local(kConnectionFailed, 0, 0, 0);
        failure.WriteTo(local);
        m_host.SendToLocalModules(local, kConnectionFailed);
    }
    m_host.WriteLog(
        "connectionopenfailed",
        FormatLog("Failed to open connection to %s (%d)", FormatIpAddress(address), pending->port) +
            ": " + LinkFailureText(reason),
        kKernelLogLevel);
    // Deleting the link joins its connect thread.
    pending->link.reset();
}

void CLinkRegistry::OnClockTick() {
    // Does nothing until a link to a server on another computer has opened, and again after that
    // server's link went down or all were closed.
    if (m_followedTimeServer != -1)
        m_host.FollowServerClock(static_cast<uint32_t>(m_followedTimeServer));
}
