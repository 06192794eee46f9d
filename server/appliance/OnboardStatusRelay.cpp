/*
 * Collects delivery states between batches and hands everything on through the one callback given
 * at construction. States and replies are both reduced to the same key, which ties them together
 * in the waiting list. HoldStatus only stores, so a state leaves when PassReply meets its key or
 * when Flush ends the batch. Clear empties the list without sending.
 */
#include "server/appliance/OnboardStatusRelay.h"

#include "core/comm/OnboardMessage.h"
#include "core/kernel/Message.h"

#include <algorithm>
#include <utility>

COnboardStatusRelay::COnboardStatusRelay(SendFunction send) : m_send(std::move(send)) {}

COnboardStatusRelay::~COnboardStatusRelay() = default;

namespace {

// The states from which a console's onboard window keeps something beyond showing them: sent (the
// time, for the round trip), received, failed, acknowledged.
bool IsKept(uint16_t state) {
    return state == 0 || state == 1 || state == 2 || state == 99;
}

}  // namespace

bool COnboardStatusRelay::ReadStatusKey(const CMessage& status, Key& key, uint16_t& state) {
    // Transponder, kind, state, sequence number, time.
    CMessage copy(status.GetId(), 0, 0, 0);
    // The message is const and still has to be sent on, so the fields are read from a copy with
    // its own read position.
    copy.CopyFrom(status);
    copy.Rewind();
    copy.GetUInt32(key.transponder).GetUInt16(key.kind).GetUInt16(state).GetUInt8(key.sequence);
    return !copy.Failed();
}

bool COnboardStatusRelay::ReadReplyKey(const CMessage& reply, Key& key) {
    CMessage copy(reply.GetId(), 0, 0, 0);
    copy.CopyFrom(reply);
    copy.Rewind();
    OnboardMessage header;
    // A reply carries a 64-bit key and the kind before the rest of its header, while a state
    // begins with the transponder, hence two readers.
    copy.GetInt64(header.key).GetUInt16(header.kind);
    if (copy.Failed() || !header.ReadHeader(copy)) {
        return false;
    }
    key = {header.transponder, header.kind, header.sequenceNumber};
    return true;
}

bool COnboardStatusRelay::IsForConsoles(const CMessage& status) {
    Key key;
    uint16_t state = 0;
    if (!ReadStatusKey(status, key, state)) {
        return true;
    }
    return key.kind == OnboardMessage::kLap || key.kind == OnboardMessage::kGap ||
           key.kind == OnboardMessage::kPersonal;
}

bool COnboardStatusRelay::HoldStatus(const CMessage& status) {
    Key key;
    uint16_t state = 0;
    if (!ReadStatusKey(status, key, state)) {
        return false;
    }
    auto copy = std::make_unique<CMessage>(status.GetId(), 0, 0, 0);
    copy->CopyFrom(status);
    // With 0 and 5 waiting, another 5 removes the old 5 and leaves 0, 5. With 0 and 1 waiting,
    // another 0 gives 1, 0.
    std::erase_if(m_waiting, [&key, state](const Waiting& entry) {
        return entry.key == key && (entry.state == state || !IsKept(entry.state));
    });
    m_waiting.push_back({key, state, std::move(copy)});
    return true;
}

void COnboardStatusRelay::PassReply(const CMessage& reply) {
    Key key;
    if (ReadReplyKey(reply, key)) {
        std::vector<Waiting> older;
        // Matching entries leave the list before the first send, so a callback that re-enters the
        // relay cannot disturb this loop.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->key == key) {
                older.push_back(std::move(*it));
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (const Waiting& entry : older) {
            m_send(*entry.status);
        }
    }
    m_send(reply);
}

void COnboardStatusRelay::Flush() {
    // States that arrive while the callbacks run land in the emptied list and wait for the next
    // Flush.
    std::vector<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Waiting& entry : waiting) {
        m_send(*entry.status);
    }
}

void COnboardStatusRelay::Clear() {
    m_waiting.clear();
}
