#include "server/appliance/OnboardStatusRelay.h"

#include "core/comm/OnboardMessage.h"
#include "core/kernel/Message.h"

#include <algorithm>
#include <utility>

COnboardStatusRelay::COnboardStatusRelay(SendFunction send) : m_send(std::move(send)) {}

COnboardStatusRelay::~COnboardStatusRelay() = default;

bool COnboardStatusRelay::ReadStatusKey(const CMessage& status, Key& key) {
    // Transponder, kind, state, sequence number, time.
    CMessage copy(status.GetId(), 0, 0, 0);
    copy.CopyFrom(status);
    copy.Rewind();
    uint16_t state = 0;
    copy.GetUInt32(key.transponder).GetUInt16(key.kind).GetUInt16(state).GetUInt8(key.sequence);
    return !copy.Failed();
}

bool COnboardStatusRelay::ReadReplyKey(const CMessage& reply, Key& key) {
    CMessage copy(reply.GetId(), 0, 0, 0);
    copy.CopyFrom(reply);
    copy.Rewind();
    OnboardMessage header;
    copy.GetInt64(header.key).GetUInt16(header.kind);
    if (copy.Failed() || !header.ReadHeader(copy)) {
        return false;
    }
    key = {header.transponder, header.kind, header.sequenceNumber};
    return true;
}

bool COnboardStatusRelay::HoldStatus(const CMessage& status) {
    Key key;
    if (!ReadStatusKey(status, key)) {
        return false;
    }
    auto copy = std::make_unique<CMessage>(status.GetId(), 0, 0, 0);
    copy->CopyFrom(status);
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                      [&key](const Waiting& entry) { return entry.key == key; });
    if (waiting != m_waiting.end()) {
        waiting->status = std::move(copy);
    } else {
        m_waiting.push_back({key, std::move(copy)});
    }
    return true;
}

void COnboardStatusRelay::PassReply(const CMessage& reply) {
    Key key;
    if (ReadReplyKey(reply, key)) {
        const auto waiting =
            std::find_if(m_waiting.begin(), m_waiting.end(),
                         [&key](const Waiting& entry) { return entry.key == key; });
        if (waiting != m_waiting.end()) {
            const std::unique_ptr<CMessage> older = std::move(waiting->status);
            m_waiting.erase(waiting);
            m_send(*older);
        }
    }
    m_send(reply);
}

void COnboardStatusRelay::Flush() {
    std::vector<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Waiting& entry : waiting) {
        m_send(*entry.status);
    }
}

void COnboardStatusRelay::Clear() {
    m_waiting.clear();
}
