/*
 * Runs a set of feeds on behalf of subscribed consoles. StartFeeds makes the result-manager client
 * and the feeds; after that, console requests and the timer's status requests take the same way
 * through PassToFeeds, which sends each feed's answer to the whole subscriber list. Subscribers
 * are added by a connect message, and removed by a disconnect or by the notice that their module
 * is gone.
 */
#include "feeds/host/FeedHost.h"

#include "core/comm/CommMessages.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Package.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"

#include <utility>

namespace {

// What the result-manager client says in its greeting: a full client, as a console's.
constexpr int32_t kGreetingFlag = 1;

}  // namespace

CFeedHost::CFeedHost(FeedFactory feedFactory, std::vector<uint16_t> statusIds)
    : m_feedFactory(std::move(feedFactory)),
      m_statusIds(std::move(statusIds)),
      m_clients(std::make_unique<CClientList>(this)) {}

CFeedHost::~CFeedHost() {
    // The feeds were made with a reference to the result-manager client, so they go before it. The
    // client is detached while it still exists, so that the host does not keep a pointer to a
    // destroyed object.
    m_feeds.clear();
    m_clients.reset();
    if (m_rmComm) {
        DetachComm(m_rmComm.get());
    }
    m_rmComm.reset();
}

void CFeedHost::StartFeeds() {
    // Must exist before the factory runs, which receives it by reference. An empty factory leaves
    // a host without feeds.
    m_rmComm = std::make_unique<CRMComm>(this, kGreetingFlag);
    if (m_feedFactory) {
        m_feeds = m_feedFactory(*this, *m_rmComm);
    }
    AttachComm(m_rmComm.get());
    SendRequest30(kTimerIntervalMs);
}

size_t CFeedHost::GetClientCount() const {
    return m_clients->CountClients();
}

void CFeedHost::PassToResultManagerClient(CMessage& message) {
    if (m_rmComm) {
        m_rmComm->HandleMessage(message);
    }
}

std::unique_ptr<CMessage> CFeedHost::OnConnect(CMessage& message) {
    // A console that connects again gets a full reply but no second entry, which would bring it
    // every message twice.
    if (m_clients->FindClient(message) == nullptr) {
        m_clients->AddClient(message);
    }
    FeedConnectReply answer;
    answer.comPortMask = m_comPortMask;
    // With no current package the reply still goes out, with the host name and addresses left at
    // their defaults.
    if (const CPackage* package = CPackage::Current()) {
        answer.hostName = package->GetHostName();
        answer.addresses = package->GetAddresses();
    }
    auto reply = std::make_unique<CMessage>(FeedMessageIds::FEED_Connect, message);
    answer.WriteTo(*reply);
    return reply;
}

// Connect and disconnect are taken before `forwarded` is asked, so a module's filter cannot claim
// them. Only a connect is answered through the return value; answers to forwarded requests go to
// all subscribers and the caller gets null.
std::unique_ptr<CMessage> CFeedHost::HandleConsoleMessage(CMessage& message,
                                                          bool (*forwarded)(uint16_t id)) {
    const uint16_t id = message.GetId();
    if (id == FeedMessageIds::FEED_Connect) {
        return OnConnect(message);
    }
    if (id == FeedMessageIds::FEED_Disconnect) {
        m_clients->RemoveClient(message);
    } else if (forwarded(id)) {
        PassToFeeds(message);
    } else {
        ReportUnhandledMessage(message);
    }
    return nullptr;
}

void CFeedHost::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    SendToAllClients(message);
}

void CFeedHost::SendToAllClients(const CMessage& message) {
    m_clients->SendToClients(message);
}

void CFeedHost::PassToFeeds(CMessage& message) {
    for (const auto& feed : m_feeds) {
        // The feed before may have read the message to its end, so each one starts again from the
        // beginning.
        message.Rewind();
        if (std::unique_ptr<CMessage> reply = feed->HandleMessage(message.GetId(), message)) {
            SendToAllClients(*reply);
        }
    }
}

void CFeedHost::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                             uint32_t active) {
    if (!m_rmComm) {
        return;  // not started
    }
    m_rmComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (active == 0) {
        // Without this, answers would still be addressed to a module that is no longer there.
        m_clients->RemoveClientAddress(moduleId, processId, computerId);
    }
}

void CFeedHost::OnTimer() {
    // While the result manager is away the feeds get no ticks and the step counter stands still,
    // so no status goes out.
    if (!m_rmComm || !m_rmComm->IsConnected()) {
        return;
    }
    for (const auto& feed : m_feeds) {
        feed->OnTimer(kTimerIntervalMs);
    }
    // Counts 1 to kStatusSteps without a status and sends it on the tick after, so the period is
    // kStatusSteps + 1 ticks.
    if (++m_stepCounter <= kStatusSteps) {
        return;
    }
    m_stepCounter = 0;
    for (const uint16_t id : m_statusIds) {
        // The message is only an empty request; subscribers receive what a feed answers, and
        // nothing when none does.
        CMessage status(id, GetModuleId(), 0, 0);
        PassToFeeds(status);
    }
}

void CFeedHost::OnDisconnected() {
    for (const auto& feed : m_feeds) {
        // Stopped but not destroyed: the feeds and the subscriber list stay in place for a later
        // connection.
        feed->Stop();
    }
}
