/*
 * Keeps the connection to one feed module and passes that module's messages on to the four feed
 * clients. A server connection change goes through the binding first, and the Change it returns
 * decides whether the old peer gets a disconnect, the new one a connect, or the client resets. A
 * complete FEED_Connect answer is what sets m_connected; until then NewMessage returns null and
 * the requests built on it fail. After that answer the settings are requested, and their replies
 * come back through HandleMessage like any other message.
 */
#include "core/comm/DatafeedComm.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DatafeedObserver.h"
#include "core/comm/FeedMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/RecordMessages.h"

#include <utility>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kLocalAppFeedModule = 67;

}  // namespace

CDatafeedComm::CDatafeedComm(CBaseModule* owner, uint16_t feedModuleId)
    : m_owner(owner), m_binding(feedModuleId) {}

CDatafeedComm::~CDatafeedComm() = default;

// The connect and disconnect messages are built from m_binding directly, because they have to go
// out while m_connected is still false.
std::unique_ptr<CMessage> CDatafeedComm::NewMessage(uint16_t id) const {
    return m_connected ? m_binding.NewMessage(id) : nullptr;
}

// A null message yields false, so callers can pass on the result of NewMessage unchecked. A zero
// result from the kernel also counts as not sent.
bool CDatafeedComm::Send(std::unique_ptr<CMessage> message) {
    if (!message || m_owner == nullptr) {
        return false;
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

bool CDatafeedComm::SendRequest(uint16_t id) {
    return Send(NewMessage(id));
}

bool CDatafeedComm::SendRunId(uint16_t id, uint32_t runId) {
    std::unique_ptr<CMessage> message = NewMessage(id);
    if (message) {
        message->PutUInt32(runId);
    }
    return Send(std::move(message));
}

void CDatafeedComm::OnServerConnection(uint16_t moduleId, uint32_t processId,
                                       uint64_t computerId, bool connected) {
    const CServerBinding::Change change =
        m_binding.OnServerConnection(moduleId, processId, computerId, connected);
    // The old peer is addressed from the values in the change, and the client is reset before the
    // new module is asked to connect. The kernel is asked for its computers only when the binding
    // is lost.
    if (change.dropOld) {
        Send(m_binding.NewMessageTo(FEED_Disconnect, change.oldProcess, change.oldComputer));
        Reset(false);
    }
    if (change.bound) {
        Send(m_binding.NewMessage(FEED_Connect));
    }
    if (change.lost) {
        Reset(true);
    }
}

// Leaves the binding, host name and addresses as they are. The flag is cleared before the
// observers are called, so an observer that checks IsConnected already sees false.
void CDatafeedComm::Reset(bool askKernel) {
    m_connected = false;
    if (askKernel) {
        Send(CServerBinding::NewComputerListRequest());
    }
    NotifyDisconnected();
}

int CDatafeedComm::HandleMessage(CMessage& message) {
    bool read = true;
    switch (message.GetId()) {
        case FEED_Connect:
            ReadConnectReply(message);
            break;
        case FEED_Disconnect:
            m_binding.Reset();
            Reset(true);
            return 0;
        case FEED_ScoreboardStatus:
            read = m_scoreboard.ReadStatus(message);
            break;
        case FEED_VandrelStatus:
            read = m_vandrel.ReadStatus(message);
            break;
        case FEED_AppFeedStatus:
            read = m_appFeed.ReadStatus(message);
            break;
        case FEED_KDSStatus:
            read = m_kds.ReadStatus(message);
            break;
        case FEED_ScoreboardSettings:
            read = m_scoreboard.ReadSettings(message);
            break;
        case FEED_VandrelSettings:
            read = m_vandrel.ReadSettings(message);
            break;
        case FEED_AppFeedSettings:
            read = m_appFeed.ReadSettings(message);
            break;
        case FEED_KDSSettings:
            read = m_kds.ReadSettings(message);
            break;
        case FEED_VandrelDefaultRates:
            read = m_vandrel.ReadDefaultRates(message);
            break;
        default:
            ReportUnhandledMessage(message);
            return 0;
    }
    if (!read || message.Failed()) {
        LogRefusedMessage(m_owner, message, "feed module");
    }
    return 0;
}

void CDatafeedComm::ReadConnectReply(CMessage& message) {
    FeedConnectReply reply;
    // The answer is read into a local, so one that cannot be read leaves the fields and the
    // connection state unchanged.
    if (!reply.ReadFrom(message)) {
        return;
    }
    m_hostName = std::move(reply.hostName);
    m_comPortMask = reply.comPortMask;
    // Each answer replaces the list, so that reconnecting lists every address once.
    m_addresses = std::move(reply.addresses);
    // The separator goes before each address but the first: three addresses get two separators,
    // and an empty list leaves an empty text.
    m_addressText.clear();
    for (uint32_t address : m_addresses) {
        if (!m_addressText.empty()) {
            m_addressText += ", ";
        }
        m_addressText += FormatIpAddress(address);
    }
    // Must be set before the settings are requested, since NewMessage returns null while it is
    // false.
    m_connected = true;
    // The console's own app feed module hosts that feed alone: asking it for the others'
    // settings only has it log requests it cannot answer.
    if (m_binding.GetModule() != kLocalAppFeedModule) {
        m_scoreboard.RequestSettings();
        m_vandrel.RequestSettings();
        m_kds.RequestSettings();
    }
    m_appFeed.RequestSettings();
    NotifyConnected();
}

void CDatafeedComm::NotifyConnected() {
    ForEachObserver([](CDatafeedObserver& o) { o.OnFeedConnected(); });
}

void CDatafeedComm::NotifyDisconnected() {
    ForEachObserver([](CDatafeedObserver& o) { o.OnFeedDisconnected(); });
}

void CDatafeedComm::NotifySettingsChanged() {
    ForEachObserver([](CDatafeedObserver& o) { o.OnSettingsChanged(); });
}

void CDatafeedComm::NotifyDefaultRates() {
    ForEachObserver([](CDatafeedObserver& o) { o.OnDefaultRepeatRates(); });
}
