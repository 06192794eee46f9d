/*
 * Moves the local app feed's enabled flag and TCP port between feed messages and m_settings, and
 * sends the feed's requests through the owning connection. ReadSettings fills m_settings from a
 * message, and SendSettings sends out what m_settings holds at that moment.
 */
#include "core/comm/AppFeedLocalComm.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/kernel/Message.h"

#include <utility>

using namespace FeedMessageIds;

bool CAppFeedLocalComm::ReadSettings(CMessage& message) {
    AppFeedStreamSettings settings;
    if (!settings.ReadFrom(message)) {
        return false;
    }
    // Copied only after the whole payload was read, so a message that cannot be read leaves the
    // current settings as they were.
    m_settings.enabled = settings.enabled;
    m_settings.tcpPort = settings.tcpPort;
    return true;
}

bool CAppFeedLocalComm::SendSettings() {
    std::unique_ptr<CMessage> message = m_owner->NewMessage(FEED_AppFeedSetSettings);
    if (!message) {
        return false;
    }
    AppFeedStreamSettings{{}, m_settings.enabled, m_settings.tcpPort}.WriteTo(*message);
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
