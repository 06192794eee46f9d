/*
 * Routes the messages and notices of the console's app-feed module between its feeds, the page's
 * window, the page's feed client and the result-manager client. HandleMessage sorts by sender
 * first, then by id and by whether the message carries data; what is left goes to the shared
 * handling in CFeedHost. The window is optional and the feed client exists only from OnStart on,
 * so both are tested before use.
 */
#include "feeds/host/AppFeed.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"
#include "feeds/sorvane/AppFeedLocal.h"

#include <utility>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kResultManagerModule = 5;

}  // namespace

// The id given to the base is the status request that its timer puts to the feeds.
CAppFeed::CAppFeed(FeedFactory feedFactory)
    : CFeedHost(std::move(feedFactory), {FEED_AppFeedStatus}) {}

CAppFeed::~CAppFeed() {
    // Members are destroyed in reverse order of declaration, so without this the feed client would
    // go before the window that was handed a reference to it.
    m_window.reset();
}

void CAppFeed::SetWindow(std::unique_ptr<IAppFeedWindow> window) {
    m_window = std::move(window);
}

std::vector<std::unique_ptr<CDataFeed>> CAppFeed::MakeAppFeed(CBaseModule& host, CRMComm& rmComm) {
    std::vector<std::unique_ptr<CDataFeed>> feeds;
    feeds.push_back(CreateAppFeedLocalFeed(host, rmComm));
    return feeds;
}

ModuleDefinition GetAppFeedModuleInfo() {
    ModuleDefinition definition;
    definition.moduleId = CAppFeed::kModuleId;
    definition.name = CAppFeed::kModuleName;
    definition.factory = [] { return std::make_unique<CAppFeed>(); };
    return definition;
}

// A settings message gets this far only when empty, as a request; HandleMessage has already taken
// the one with data as an answer.
bool CAppFeed::IsForwarded(uint16_t id) {
    return id == FEED_AppFeedSettings || id == FEED_AppFeedAttachRun || id == FEED_AppFeedRefresh;
}

void CAppFeed::OnStart() {
    // Comes first because it makes the result-manager client that the window is given below.
    StartFeeds();
    m_feedComm = std::make_unique<CDatafeedComm>(this, kModuleId);
    if (m_window) {
        m_window->Create(*this, GetResultManagerClient());
    }
}

std::unique_ptr<CMessage> CAppFeed::HandleMessage(CMessage& message) {
    message.Rewind();
    // The console's result manager is the server's, reached over a link; its client takes only
    // the messages of the server it is bound to.
    if (message.GetSourceModule() == kResultManagerModule) {
        // Decided by sender alone, before the id is looked at, so nothing from that module can
        // reach the feeds or the subscriber list.
        PassToResultManagerClient(message);
        return nullptr;
    }
    const uint16_t id = message.GetId();
    // The same id serves both directions, and the length tells them apart: an empty FEED_Connect
    // is a console subscribing, one with data is the reply to such a greeting.
    const bool carriesData = message.GetLength() != 0;
    // The module's own answers, back at its feed client: the greeting's reply, the status and
    // the settings.
    if (id == FEED_AppFeedStatus ||
        (carriesData && (id == FEED_Connect || id == FEED_AppFeedSettings))) {
        if (m_feedComm) {
            m_feedComm->HandleMessage(message);
        }
        return nullptr;
    }
    if (id == FEED_AppFeedSetSettings) {
        // The feed's settings change; every subscriber hears the new ones.
        for (const auto& feed : GetFeeds()) {
            message.Rewind();
            // A reply to the change itself is dropped; subscribers get the new settings from the
            // request sent after the loop, once all feeds have taken them.
            feed->HandleMessage(id, message);
        }
        SendSettingsToClients();
        return nullptr;
    }
    return HandleConsoleMessage(message, IsForwarded);
}

void CAppFeed::SendSettingsToClients() {
    // An empty settings message is a request. PassToFeeds sends what the feeds answer to every
    // subscriber, not just to whoever made the change.
    CMessage request(FEED_AppFeedSettings, GetModuleId(), 0, 0);
    PassToFeeds(request);
}

void CAppFeed::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                            uint32_t active) {
    // The base updates the result-manager client and the subscriber list first, and the window
    // hears last, when the module's own state is already current.
    CFeedHost::OnModuleInfo(moduleId, processId, computerId, active);
    if (m_feedComm) {
        m_feedComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    }
    if (m_window) {
        m_window->OnConnectionNotice(moduleId, processId, computerId, active);
    }
}

void CAppFeed::OnLogItem(const CLogItem& item) {
    if (m_window) {
        m_window->OnLogItem(item);
    }
}

void CAppFeed::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    if (m_window) {
        m_window->OnHotKey(keyCode, timeUs);
    }
}

bool CAppFeed::CanStop() {
    // Without a window there is nobody to object, so the module may stop.
    return m_window ? m_window->CanClose() : true;
}

void CAppFeed::OnConnected() {
    if (m_window && m_feedComm) {
        m_window->OnConnected(GetResultManagerClient(), *m_feedComm);
    }
}

void CAppFeed::OnDisconnected() {
    // The base stops the feeds; leaving out this call would let them run on without their result
    // manager.
    CFeedHost::OnDisconnected();
    if (m_window) {
        m_window->OnDisconnected();
    }
}

void CAppFeed::OnDataReady() {
    if (m_window) {
        m_window->OnDataReady();
    }
}

void CAppFeed::OnCurrentRun(CRun* run) {
    if (m_window) {
        m_window->OnActiveRunChanged(run);
    }
}
