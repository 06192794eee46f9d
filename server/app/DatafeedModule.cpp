#include "server/app/DatafeedModule.h"

#include "core/comm/CommMessages.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Package.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/Run.h"
#include "feeds/module/DataFeed.h"
#include "platform/serial/ComPorts.h"
#include "server/app/PracticeFeed.h"

#include <cstdio>
#include <string>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kResultManagerModule = 5;
// What its result-manager client says in its greeting: a full client, as a console's.
constexpr int32_t kGreetingFlag = 1;

std::string Describe(const CMessage& message) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%04X from module 0x%04X of process %u", message.GetId(),
                  message.GetSourceModule(), message.GetSourceProcess());
    return text;
}

}  // namespace

CDatafeedModule::CDatafeedModule(FeedFactory feedFactory, int practicePort)
    : m_feedFactory(std::move(feedFactory)),
      m_practicePort(practicePort),
      m_clients(std::make_unique<CClientList>(this)) {}

CDatafeedModule::~CDatafeedModule() {
    m_feeds.clear();
    m_practiceFeed.reset();
    m_clients.reset();
    DetachFromAll();
    if (m_rmComm) {
        DetachComm(m_rmComm.get());
    }
    m_rmComm.reset();
}

ModuleDefinition GetDatafeedModuleInfo(CDatafeedModule::FeedFactory feedFactory) {
    ModuleDefinition definition;
    definition.moduleId = CDatafeedModule::kModuleId;
    definition.name = CDatafeedModule::kModuleName;
    definition.factory = [feedFactory = std::move(feedFactory)] {
        return std::make_unique<CDatafeedModule>(feedFactory);
    };
    return definition;
}

bool CDatafeedModule::IsFeedMessage(uint16_t id) {
    return (id >= FEED_ScoreboardStatus && id <= FEED_ScoreboardRefresh) ||
           (id >= FEED_VandrelStatus && id <= FEED_VandrelDefaultRates) ||
           (id >= FEED_AppFeedStatus && id <= FEED_AppFeedRefresh) ||
           (id >= FEED_KDSStatus && id <= FEED_KDSSetSettings);
}

size_t CDatafeedModule::GetClientCount() const {
    return m_clients->CountClients();
}

std::unique_ptr<CMessage> CDatafeedModule::HandleMessage(CMessage& message) {
    message.Rewind();
    if (message.GetSourceModule() == kResultManagerModule) {
        // Only this server's own module 5 speaks as module 5.
        if (message.IsFromLink()) {
            WriteLog("datafeed",
                     "Message " + Describe(message) +
                         " claiming to come from the result manager arrived over a link and is "
                         "refused",
                     10, 0);
            return nullptr;
        }
        if (m_rmComm) {
            m_rmComm->HandleMessage(message);
        }
        return nullptr;
    }
    const uint16_t id = message.GetId();
    if (id == FEED_Connect) {
        return OnConnect(message);
    }
    if (id == FEED_Disconnect) {
        m_clients->RemoveClient(message);
        return nullptr;
    }
    if (IsFeedMessage(id)) {
        PassToFeeds(message);
        return nullptr;
    }
    ReportUnhandledMessage(message);
    return nullptr;
}

std::unique_ptr<CMessage> CDatafeedModule::OnConnect(CMessage& message) {
    if (m_clients->FindClient(message) == nullptr) {
        m_clients->AddClient(message);
    }
    auto reply = std::make_unique<CMessage>(FEED_Connect, message);
    const CPackage* package = CPackage::Current();
    reply->PutString(package != nullptr ? package->GetHostName() : std::string());
    reply->PutUInt32(m_comPortMask);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& addresses = package != nullptr ? package->GetAddresses() : none;
    reply->PutUInt32(static_cast<uint32_t>(addresses.size()));
    for (const uint32_t address : addresses) {
        reply->PutUInt32(address);
    }
    return reply;
}

void CDatafeedModule::NotifyClients(const CMessage& message, uint32_t /*flag*/) {
    SendToAllClients(message);
}

void CDatafeedModule::SendToAllClients(const CMessage& message) {
    m_clients->SendToClients(message);
}

void CDatafeedModule::SendDisconnectToAll() {
    SendToAllClients(CMessage(FEED_Disconnect, 0, 0, 0));
}

void CDatafeedModule::PassToFeeds(CMessage& message) {
    for (const auto& feed : m_feeds) {
        message.Rewind();
        if (std::unique_ptr<CMessage> reply = feed->HandleMessage(message.GetId(), message)) {
            SendToAllClients(*reply);
        }
    }
}

void CDatafeedModule::ProbeComPorts() {
    m_comPortMask = 0;
    for (int port = 1; port <= 31; ++port) {
        if (ComPortExists(port)) {
            m_comPortMask |= 1u << port;
        }
    }
}

void CDatafeedModule::OnStart() {
    // Made once the module is bound: the client asks for the topology as it is made, and a
    // request of an unbound module is lost.
    m_rmComm = std::make_unique<CRMComm>(this, kGreetingFlag);
    if (m_feedFactory) {
        m_feeds = m_feedFactory(*this, *m_rmComm);
    }
    AttachComm(m_rmComm.get());
    m_practiceFeed = std::make_unique<CPracticeFeed>(*this, *m_rmComm, *m_clients, m_practicePort);
    ProbeComPorts();
    SendRequest30(kTimerIntervalMs);
}

void CDatafeedModule::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                   uint32_t active) {
    if (!m_rmComm) {
        return;  // not started
    }
    m_rmComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (active == 0) {
        m_clients->RemoveClientAddress(moduleId, processId, computerId);
    }
}

void CDatafeedModule::OnTimer() {
    if (!m_rmComm || !m_rmComm->IsConnected()) {
        return;
    }
    for (const auto& feed : m_feeds) {
        feed->OnTimer(kTimerIntervalMs);
    }
    if (++m_stepCounter <= kStatusSteps) {
        return;
    }
    m_stepCounter = 0;
    for (const uint16_t id : {FEED_ScoreboardStatus, FEED_VandrelStatus, FEED_KDSStatus,
                              FEED_AppFeedStatus}) {
        CMessage status(id, kModuleId, 0, 0);
        PassToFeeds(status);
    }
}

void CDatafeedModule::OnConnected() {
    if (CBaseDataCommInterface* store = m_rmComm->GetDataStore()) {
        Attach(static_cast<CRunsSubject*>(store));
    }
    OnRunsChanged(0, nullptr, 0);
    if (m_practiceFeed) {
        m_practiceFeed->Start();
    }
}

void CDatafeedModule::OnDisconnected() {
    for (const auto& feed : m_feeds) {
        feed->Stop();
    }
    // The runs come again with the next connection, and those running then are followed.
    m_runsRunning.clear();
    if (m_practiceFeed) {
        m_practiceFeed->Stop();
    }
}

void CDatafeedModule::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (kind != 0) {
        FollowRun(dynamic_cast<CRun*>(run));
        return;
    }
    FollowReloadedRuns();
    std::map<uint32_t, bool> known;
    for (CRun* each = m_rmComm->GetFirstRun(); each != nullptr; each = m_rmComm->GetNextRun()) {
        FollowRun(each);
        known[each->GetId()] = m_runsRunning[each->GetId()];
    }
    m_runsRunning.swap(known);
}

void CDatafeedModule::FollowReloadedRuns() {
    for (const auto& feed : m_feeds) {
        if (feed->GetRun() == nullptr) {
            continue;
        }
        // The old record may be gone already: only the id is taken from the feed.
        CRun* now = m_rmComm->FindRun(feed->GetRunId());
        feed->CloseRun();
        feed->OpenRun(now);
    }
}

void CDatafeedModule::FollowRun(CRun* run) {
    if (run == nullptr) {
        return;
    }
    const bool deleted = (run->GetFlags() & kDeletedFlag) != 0;
    const bool running = !deleted && (run->GetFlags() & kRunningFlag) != 0;
    bool& wasRunning = m_runsRunning[run->GetId()];
    const bool started = running && !wasRunning;
    wasRunning = running;
    if (started && !m_feeds.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, " (0x%08X) started: the feeds follow it", run->GetId());
        WriteLog("datafeed", "Run " + run->GetRunName() + text, 50, 0);
    }
    for (const auto& feed : m_feeds) {
        CRun* current = feed->GetRun();
        if (current == run) {
            // The scoreboard takes its hold state from the run's flags.
            CMessage flags(FEED_ScoreboardRunFlags, kModuleId, 0, 0);
            feed->HandleMessage(FEED_ScoreboardRunFlags, flags);
        }
        // A feed changes runs when a run starts; one without a run takes any running run.
        if (running && current != run && (started || current == nullptr)) {
            if (current != nullptr) {
                feed->CloseRun();
            }
            feed->OpenRun(run);
        } else if (deleted && current == run) {
            feed->CloseRun();
        }
    }
}
