/*
 * Keeps the output feeds on the run that started last and routes messages between the result
 * manager, the consoles and the feeds. OnStart makes the feeds and the practice feed; OnConnected
 * attaches to the run store and makes a first full pass over its runs. From then on OnRunsChanged
 * brings each change to FollowRun, which compares a run's flags with m_runsRunning to tell a start
 * from a run that was running already. A disconnect clears that memory.
 */
#include "server/app/DatafeedModule.h"

#include "core/comm/FeedMessageIds.h"
#include "core/comm/RMComm.h"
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

std::string Describe(const CMessage& message) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%04X from module 0x%04X of process %u", message.GetId(),
                  message.GetSourceModule(), message.GetSourceProcess());
    return text;
}

}  // namespace

CDatafeedModule::CDatafeedModule(FeedFactory feedFactory, int practicePort)
    : CFeedHost(std::move(feedFactory),
                {FEED_ScoreboardStatus, FEED_VandrelStatus, FEED_KDSStatus, FEED_AppFeedStatus}),
      m_practicePort(practicePort) {}

CDatafeedModule::~CDatafeedModule() {
    m_practiceFeed.reset();
    DetachFromAll();
}

ModuleDefinition GetDatafeedModuleInfo(CDatafeedModule::FeedFactory feedFactory) {
    ModuleDefinition definition;
    definition.moduleId = CDatafeedModule::kModuleId;
    definition.name = CDatafeedModule::kModuleName;
    // Each module gets a copy of the feed factory, so the definition can make more than one. The
    // practice port stays at its default.
    definition.factory = [feedFactory = std::move(feedFactory)] {
        return std::make_unique<CDatafeedModule>(feedFactory);
    };
    return definition;
}

bool CDatafeedModule::IsFeedMessage(uint16_t id) {
    // Both ends of each block are included. An id added after a block's last one is not recognised
    // until the bound here is moved.
    return (id >= FEED_ScoreboardStatus && id <= FEED_ScoreboardRefresh) ||
           (id >= FEED_VandrelStatus && id <= FEED_VandrelDefaultRates) ||
           (id >= FEED_AppFeedStatus && id <= FEED_AppFeedRefresh) ||
           (id >= FEED_KDSStatus && id <= FEED_KDSSetSettings);
}

// The source module decides the route: messages from module 5 go to the result-manager client and
// are never answered here, all others are treated as console messages and may return a reply.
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
        PassToResultManagerClient(message);
        return nullptr;
    }
    return HandleConsoleMessage(message, IsFeedMessage);
}

void CDatafeedModule::SendDisconnectToAll() {
    SendToAllClients(CMessage(FEED_Disconnect, 0, 0, 0));
}

void CDatafeedModule::ProbeComPorts() {
    // Bit 0 stays clear, as the count starts at COM1, and 31 is the highest bit of the mask. With
    // COM1 and COM3 present the mask is 0xA.
    uint32_t mask = 0;
    for (int port = 1; port <= 31; ++port) {
        if (ComPortExists(port)) {
            mask |= 1u << port;
        }
    }
    SetComPortMask(mask);
}

void CDatafeedModule::OnStart() {
    StartFeeds();
    // Only made here; OnConnected starts it and OnDisconnected stops it.
    m_practiceFeed = std::make_unique<CPracticeFeed>(*this, GetResultManagerClient(),
                                                     GetClientList(), m_practicePort);
    ProbeComPorts();
}

void CDatafeedModule::OnConnected() {
    if (CBaseDataCommInterface* store = GetResultManagerClient().GetDataStore()) {
        Attach(static_cast<CRunsSubject*>(store));
    }
    // Kind 0 asks for a full pass, so runs already in the store are followed without waiting for a
    // change. The run pointer is not used for this kind.
    OnRunsChanged(0, nullptr, 0);
    if (m_practiceFeed) {
        m_practiceFeed->Start();
    }
}

void CDatafeedModule::OnDisconnected() {
    CFeedHost::OnDisconnected();
    // The runs come again with the next connection, and those running then are followed.
    m_runsRunning.clear();
    if (m_practiceFeed) {
        m_practiceFeed->Stop();
    }
}

void CDatafeedModule::OnRunsChanged(int32_t kind, CBaseRun* run, int64_t /*requestNumber*/) {
    if (kind != 0) {
        // The cast gives null for a null pointer or a run that is no CRun, and FollowRun ignores
        // null.
        FollowRun(dynamic_cast<CRun*>(run));
        return;
    }
    // Must come before the loop: FollowRun compares record addresses, so a feed still holding an
    // old record would not be recognised as being on the same run.
    FollowReloadedRuns();
    CRMComm& rmComm = GetResultManagerClient();
    std::map<uint32_t, bool> known;
    for (CRun* each = rmComm.GetFirstRun(); each != nullptr; each = rmComm.GetNextRun()) {
        FollowRun(each);
        known[each->GetId()] = m_runsRunning[each->GetId()];
    }
    // FollowRun needs the old states during the loop, so the new map replaces them only
    // afterwards. This drops the ids of runs that are no longer listed.
    m_runsRunning.swap(known);
}

void CDatafeedModule::FollowReloadedRuns() {
    for (const auto& feed : GetFeeds()) {
        if (feed->GetRun() == nullptr) {
            continue;
        }
        // The old record may be gone already: only the id is taken from the feed. A reload is
        // no new run: the boards keep what they have, with no opening records and no resend.
        feed->ReplaceRunRecord(GetResultManagerClient().FindRun(feed->GetRunId()));
    }
}

// Moves the feeds on the change from not running to running. Say the feeds are on run A and run B
// starts: started is true, so each feed closes A and opens B. When A changes again while still
// running, wasRunning is true and the feeds have a run, so they stay on B.
void CDatafeedModule::FollowRun(CRun* run) {
    if (run == nullptr) {
        return;
    }
    const bool deleted = (run->GetFlags() & kDeletedFlag) != 0;
    const bool running = !deleted && (run->GetFlags() & kRunningFlag) != 0;
    // An id not seen before is entered as false, so a run first met while running counts as
    // started. The reference writes the new state straight back into the map.
    bool& wasRunning = m_runsRunning[run->GetId()];
    const bool started = running && !wasRunning;
    wasRunning = running;
    if (started && !GetFeeds().empty()) {
        char text[64];
        std::snprintf(text, sizeof text, " (0x%08X) started: the feeds follow it", run->GetId());
        WriteLog("datafeed", "Run " + run->GetRunName() + text, 50, 0);
    }
    for (const auto& feed : GetFeeds()) {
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
            // Only deletion takes a followed run away without a successor; a run that merely stops
            // stays with its feeds.
            feed->CloseRun();
        }
    }
}
