#include "core/comm/AppFeedLocalComm.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"

#include <utility>

using namespace FeedMessageIds;

bool CAppFeedLocalComm::ReadSettings(CMessage& message) {
    int32_t enabled = 0;
    int32_t tcpPort = 0;
    message.GetInt32(enabled).GetInt32(tcpPort);
    if (message.Failed()) {
        return false;
    }
    m_settings.enabled = enabled;
    m_settings.tcpPort = tcpPort;
    return true;
}

bool CAppFeedLocalComm::SendSettings() {
    std::unique_ptr<CMessage> message = m_owner->NewMessage(FEED_AppFeedSetSettings);
    if (!message) {
        return false;
    }
    message->PutInt32(m_settings.enabled).PutInt32(m_settings.tcpPort);
    return m_owner->Send(std::move(message));
}

bool CAppFeedLocalComm::RequestSettings() {
    return m_owner->SendRequest(FEED_AppFeedSettings);
}

bool CAppFeedLocalComm::Refresh() {
    return m_owner->SendRequest(FEED_AppFeedRefresh);
}

bool CAppFeedLocalComm::AttachRun(uint32_t runId) {
    return m_owner->SendRunId(FEED_AppFeedAttachRun, runId);
}
