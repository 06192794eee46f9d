/*
 * Sets up the scoreboard feed for the local app: its own message ids, a stream with TCP settings
 * only, and no feed fields in the settings messages.
 */
#include "feeds/sorvane/AppFeedLocal.h"

#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"
#include "feeds/sorvane/OutputStreamAppFeedLocal.h"

namespace {

constexpr int32_t kAppFeedPort = 60000;

}  // namespace

std::unique_ptr<CMessage> CAppFeedLocal::HandleMessage(uint16_t id, CMessage& message) {
    using namespace FeedMessageIds;
    static constexpr Family kAppFeed = {FEED_AppFeedStatus,   FEED_AppFeedSettings,
                                        FEED_AppFeedSetSettings, FEED_AppFeedRunFlags,
                                        FEED_AppFeedAttachRun, FEED_AppFeedRefresh};
    return HandleFamily(kAppFeed, false, id, message);
}

std::unique_ptr<CDataFeed> CreateAppFeedLocalFeed(CBaseModule& host, CRMComm& rmComm) {
    auto feed = std::make_unique<CAppFeedLocal>(host, rmComm);
    // This also loads the settings and makes the record builders, which AttachRun uses, so it must
    // come before the first run.
    feed->SetStream(std::make_unique<COutputStreamAppFeedLocal>(host, "localAppFeed", "Sorvane",
                                                                kAppFeedPort));
    return feed;
}
