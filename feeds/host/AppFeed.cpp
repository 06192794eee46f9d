#include "feeds/host/AppFeed.h"

#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"
#include "feeds/sorvane/AppFeedLocal.h"

#include <utility>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kResultManagerModule = 5;

}  // namespace

CAppFeed::CAppFeed(FeedFactory feedFactory)
    : CFeedHost(std::move(feedFactory), {FEED_AppFeedStatus}) {}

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

bool CAppFeed::IsForwarded(uint16_t id) {
    return id == FEED_AppFeedSettings || id == FEED_AppFeedSetSettings ||
           id == FEED_AppFeedAttachRun || id == FEED_AppFeedRefresh;
}

void CAppFeed::OnStart() {
    StartFeeds();
}

std::unique_ptr<CMessage> CAppFeed::HandleMessage(CMessage& message) {
    message.Rewind();
    // The console's result manager is the server's, reached over a link; its client takes only
    // the messages of the server it is bound to.
    if (message.GetSourceModule() == kResultManagerModule) {
        PassToResultManagerClient(message);
        return nullptr;
    }
    return HandleConsoleMessage(message, IsForwarded);
}
