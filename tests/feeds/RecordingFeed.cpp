/*
 * Writes each call of the host as text into a list owned by the caller, and answers messages in
 * its id range with its name. Feeds that share a list thereby show the order in which the host
 * called them.
 */
#include "tests/feeds/RecordingFeed.h"

#include "core/kernel/Message.h"

#include <utility>

RecordingFeed::RecordingFeed(CBaseModule& host, CRMComm& rmComm, std::string name, uint16_t first,
                             uint16_t last, std::vector<std::string>& calls)
    : CDataFeed(host, rmComm),
      m_name(std::move(name)),
      m_first(first),
      m_last(last),
      m_calls(calls) {}

std::unique_ptr<CMessage> RecordingFeed::HandleMessage(uint16_t id, CMessage& /*message*/) {
    // Recorded before the range check, so ids the feed declines show up as well.
    m_calls.push_back(m_name + " message " + std::to_string(id));
    if (id < m_first || id > m_last) {
        return nullptr;
    }
    // The destination is left at zero; the feed does not address its answer.
    auto reply = std::make_unique<CMessage>(id, 0, 0, 0);
    reply->PutString(m_name);
    return reply;
}

void RecordingFeed::OnTimer(int32_t intervalMs) {
    m_calls.push_back(m_name + " timer " + std::to_string(intervalMs));
}

void RecordingFeed::AttachRun(CRun* /*run*/, uint32_t runId) {
    m_calls.push_back(m_name + " open " + std::to_string(runId));
}

void RecordingFeed::DetachRun() {
    m_calls.push_back(m_name + (GetRun() != nullptr ? " close " + std::to_string(GetRunId())
                                                    : std::string(" detach")));
}
