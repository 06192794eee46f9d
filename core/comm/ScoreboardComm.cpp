/*
 * Passes scoreboard settings between feed messages and the local copy in m_scoreboard, and hands
 * requests to the owning datafeed client, whose result is returned to the caller.
 */
#include "core/comm/ScoreboardComm.h"

#include "core/comm/DatafeedComm.h"
#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"

#include <utility>

using namespace FeedMessageIds;

bool CScoreboardComm::ReadExtraSettings(CMessage& message) {
    return m_scoreboard.ReadFrom(message);
}

bool CScoreboardComm::SendSettings() {
    std::unique_ptr<CMessage> message = NewSettingsMessage(FEED_ScoreboardSetSettings);
    if (!message) {
        return false;
    }
    // Written before the move below, which gives the message away. Without a message nothing was
    // sent.
    m_scoreboard.WriteTo(*message);
    return m_owner->Send(std::move(message));
}

bool CScoreboardComm::RequestSettings() {
    return m_owner->SendRequest(FEED_ScoreboardSettings);
}

bool CScoreboardComm::Refresh() {
    return m_owner->SendRequest(FEED_ScoreboardRefresh);
}

bool CScoreboardComm::AttachRun(uint32_t runId) {
    return m_owner->SendRunId(FEED_ScoreboardAttachRun, runId);
}
