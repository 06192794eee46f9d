/*
 * Mirrors one server's two-way messages and sends local changes back to it. Incoming messages
 * enter through HandleMessage, which picks a reader; the reader updates the mirror and then
 * notifies observers. The id map owns the messages, while the status lists hold plain pointers to
 * the same objects, so both have to change together or a list is left with a dangling pointer.
 * Local edits wait in a separate queue until CommitChanges sends them, and queueing or sending
 * them does not alter the mirror.
 */
#include "core/comm/TwoWayComm.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/PayloadFields.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/Base2WayPassing.h"
#include "core/model/RecordMessages.h"

#include <algorithm>
#include <utility>

using namespace TwoWayMessageIds;

namespace {

constexpr uint16_t kTwoWayModule = 8;
constexpr int32_t kAdded = 1;
constexpr int32_t kModified = 2;
constexpr int32_t kRemoved = 3;
// Id, three 32-bit values, status, payload count, parameter, two times, kind, tag.
constexpr uint32_t kRecordMinSize = 8 + 12 + 2 + 4 + 4 + 16 + 1 + 4;
// The leading 4 bytes are the value that Read2WayPassings takes before each packed passing. The
// record size above comes to 51 bytes, the size of a record whose payload is empty.
constexpr uint32_t kPassingWireSize = 4 + CBase2WayPassing::kPackedSize;

// The pointers are good only as long as the owning vector lives, so callers keep that vector until
// the observers have been notified.
std::vector<C2WayMessage*> Pointers(const std::vector<std::unique_ptr<C2WayMessage>>& owned) {
    std::vector<C2WayMessage*> pointers;
    pointers.reserve(owned.size());
    for (const auto& message : owned) {
        pointers.push_back(message.get());
    }
    return pointers;
}

}  // namespace

C2WayComm::C2WayComm(CBaseModule* owner) : m_owner(owner), m_binding(kTwoWayModule) {}

C2WayComm::~C2WayComm() = default;

bool C2WayComm::Send(std::unique_ptr<CMessage> message) {
    // Null is an expected input: the binding returns no message while unbound, and callers pass
    // that result straight on.
    if (!message || m_owner == nullptr) {
        return false;
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

void C2WayComm::OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                   bool connected) {
    const CServerBinding::Change change =
        m_binding.OnServerConnection(moduleId, processId, computerId, connected);
    if (change.dropOld) {
        // The binding already holds no trace of the old server, so the goodbye is addressed from
        // the Change. It goes out before the new server is greeted below.
        Send(m_binding.NewMessageTo(TWOWAY_Disconnect, change.oldProcess, change.oldComputer));
        m_connected = false;
    }
    if (change.bound) {
        // Ids are the server's numbers: another server's would collide with the held ones.
        if (m_sourceComputer != CServerBinding::kNoComputer &&
            (processId != m_sourceProcess || computerId != m_sourceComputer)) {
            DropAll();
        }
        // The source is remembered apart from the binding, because a lost link clears the binding
        // but leaves the messages held. If process 7 on computer 5 goes and comes back, the mirror
        // stays; if process 8 binds instead, it is emptied first.
        m_sourceProcess = processId;
        m_sourceComputer = computerId;
        Send(m_binding.NewMessage(TWOWAY_Connect));
    }
    if (change.lost) {
        m_connected = false;
    }
}

void C2WayComm::ResetBinding() {
    m_binding.Reset();
    m_connected = false;
}

int C2WayComm::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case TWOWAY_Connect:
            // Being bound is not yet being connected: the flag waits for the server's own connect
            // message.
            m_connected = true;
            return 0;
        case TWOWAY_Disconnect:
            ResetBinding();
            return 0;
        case TWOWAY_AddMessage:
            ReadAddedMessages(message);
            break;
        case TWOWAY_MessageList:
            ReadChangedMessages(message);
            break;
        // This id depends on direction: records arriving under it are taken out of the mirror,
        // while CommitChanges sends modified copies under it.
        case TWOWAY_ModifyMessage:
            ReadRemovedMessages(message);
            break;
        case TWOWAY_MessageStatus:
            Read2WayPassings(message);
            break;
        default:
            ReportUnhandledMessage(message);
            return 0;
    }
    // For the record readers, a failure here does not undo the records read before it; those have
    // been applied and announced.
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "two-way manager");
    }
    return 0;
}

C2WayComm::StatusList& C2WayComm::GetStatusList(uint16_t status) {
    // A status not seen before gets an empty list, so callers need no check for a missing one.
    return m_byStatus[status];
}

void C2WayComm::Unlist(C2WayMessage* message) {
    // The list is found by the message's current status, so this has to run before that status is
    // overwritten.
    auto found = m_byStatus.find(message->GetStatus());
    if (found == m_byStatus.end()) {
        return;
    }
    std::deque<C2WayMessage*>& list = found->second.messages;
    const auto it = std::find(list.begin(), list.end(), message);
    if (it != list.end()) {
        list.erase(it);
    }
}

std::unique_ptr<C2WayMessage> C2WayComm::Take(int64_t id) {
    auto found = m_byId.find(id);
    if (found == m_byId.end()) {
        return nullptr;
    }
    std::unique_ptr<C2WayMessage> message = std::move(found->second);
    m_byId.erase(found);
    Unlist(message.get());
    return message;
}

void C2WayComm::ReadAddedMessages(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kRecordMinSize)) {
        return;
    }
    std::vector<std::unique_ptr<C2WayMessage>> replaced;
    std::vector<C2WayMessage*> added;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t id = 0;
        message.GetInt64(id);
        auto read = std::make_unique<C2WayMessage>(id);
        read->Read(message);
        // A record that could not be read in full ends the loop, and the complete ones before it
        // still count.
        if (message.Failed()) {
            break;
        }
        // A server that started again numbers from the start: the held message of the id is
        // replaced, and its observers told it went.
        if (std::unique_ptr<C2WayMessage> old = Take(id)) {
            // An id can occur twice in one message. The first copy is then in the added list
            // already and has to leave it, or observers would be told that a replaced object was
            // added.
            added.erase(std::remove(added.begin(), added.end(), old.get()), added.end());
            replaced.push_back(std::move(old));
        }
        C2WayMessage* stored = read.get();
        GetStatusList(stored->GetStatus()).messages.push_front(stored);
        m_byId[id] = std::move(read);
        added.push_back(stored);
    }
    // Removals are announced first, so observers let go of the old object before they hear of a
    // new one with the same id. The old objects are freed only on return.
    if (!replaced.empty()) {
        NotifyMessages(kRemoved, Pointers(replaced));
    }
    NotifyMessages(kAdded, added);
    // Trimming comes after the added notice, so a message that is cut at once has been announced
    // as added before it is announced as removed.
    TrimStatusLists();
}

void C2WayComm::TrimStatusLists() {
    std::vector<std::unique_ptr<C2WayMessage>> trimmed;
    for (auto& [status, list] : m_byStatus) {
        // With 503 messages of one status, the three at the back go, and 500 stay.
        while (list.messages.size() > kStatusListLimit) {
            C2WayMessage* oldest = list.messages.back();
            list.messages.pop_back();
            auto found = m_byId.find(oldest->GetId());
            // The map entry is given up only if it is this very object, not another one under the
            // same id.
            if (found != m_byId.end() && found->second.get() == oldest) {
                trimmed.push_back(std::move(found->second));
                m_byId.erase(found);
            }
        }
    }
    NotifyMessages(kRemoved, Pointers(trimmed));
}

void C2WayComm::ReadChangedMessages(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kRecordMinSize)) {
        return;
    }
    std::vector<C2WayMessage*> changed;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t id = 0;
        message.GetInt64(id);
        // The record is read in full even when its id is not held, because that moves the buffer
        // on to the next record.
        C2WayMessage scratch(id);
        scratch.Read(message);
        if (message.Failed()) {
            break;
        }
        auto found = m_byId.find(id);
        if (found == m_byId.end()) {
            continue;  // not held: skipped, the others still apply
        }
        C2WayMessage* held = found->second.get();
        if (scratch.GetStatus() != held->GetStatus()) {
            // Unlisting needs the old status, so it happens before CopyFrom. A message with a new
            // status goes to the front of that list; one whose status is unchanged keeps its
            // place.
            Unlist(held);
            GetStatusList(scratch.GetStatus()).messages.push_front(held);
        }
        held->CopyFrom(scratch);
        // Several records for one id lead to a single entry in the notice, with the last record's
        // values.
        if (std::find(changed.begin(), changed.end(), held) == changed.end()) {
            changed.push_back(held);
        }
    }
    NotifyMessages(kModified, changed);
}

void C2WayComm::ReadRemovedMessages(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kRecordMinSize)) {
        return;
    }
    std::vector<std::unique_ptr<C2WayMessage>> removed;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t id = 0;
        message.GetInt64(id);
        C2WayMessage scratch(id);
        scratch.Read(message);
        if (message.Failed()) {
            break;
        }
        std::unique_ptr<C2WayMessage> held = Take(id);
        if (held) {
            // The message has left the mirror but takes over the server's last values, so
            // observers see its final state.
            held->CopyFrom(scratch);
            removed.push_back(std::move(held));
        }
    }
    NotifyMessages(kRemoved, Pointers(removed));
}

void C2WayComm::Read2WayPassings(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kPassingWireSize)) {
        return;
    }
    std::vector<CBase2WayPassing> passings;
    passings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        message.GetUInt32(value);
        CBase2WayPassing& passing = passings.emplace_back(value);
        passing.Serialize(message, true);
        if (message.Failed()) {
            // Unlike with the record readers, one bad passing discards the whole batch and
            // observers hear nothing.
            return;
        }
        passing.ComputeTimeOfDay(false);
    }
    NotifyPassings(kAdded, passings);
}

void C2WayComm::DropAll() {
    std::vector<std::unique_ptr<C2WayMessage>> all;
    all.reserve(m_byId.size());
    for (auto& [id, message] : m_byId) {
        all.push_back(std::move(message));
    }
    // The map and the lists are emptied before the notice, so an observer that looks into the
    // mirror finds none of the removed messages. The objects themselves live until this method
    // returns.
    m_byId.clear();
    m_byStatus.clear();
    if (!all.empty()) {
        NotifyMessages(kRemoved, Pointers(all));
    }
}

// Reading the mirror

size_t C2WayComm::GetMessageCount(uint16_t status) {
    return GetStatusList(status).messages.size();
}

C2WayMessage* C2WayComm::GetFirstMessage(uint16_t status) {
    // There is one cursor per status: walks over different statuses are independent, while a
    // second walk over the same status restarts the first.
    GetStatusList(status).cursor = 0;
    return GetNextMessage(status);
}

C2WayMessage* C2WayComm::GetNextMessage(uint16_t status) {
    StatusList& list = GetStatusList(status);
    if (list.cursor >= list.messages.size()) {
        return nullptr;
    }
    return list.messages[list.cursor++];
}

C2WayMessage* C2WayComm::GetMessageAt(uint16_t status, size_t index) {
    StatusList& list = GetStatusList(status);
    return index < list.messages.size() ? list.messages[index] : nullptr;
}

C2WayMessage* C2WayComm::GetFirstById() {
    return m_idWalk.First(m_byId);
}

C2WayMessage* C2WayComm::GetNextById() {
    return m_idWalk.Next(m_byId);
}

C2WayMessage* C2WayComm::FindMessage(int64_t id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second.get();
}

// Changes

C2WayMessage* C2WayComm::NewMessage() {
    return m_pending.New();
}

CModify2WayMessage* C2WayComm::ModifyMessage(int64_t id) {
    const C2WayMessage* held = FindMessage(id);
    return held == nullptr ? nullptr : m_pending.Modify(*held);
}

bool C2WayComm::DeleteMessages(uint32_t target, uint32_t tag) {
    std::unique_ptr<CMessage> message = m_binding.NewMessage(TWOWAY_DeleteMessage);
    if (!message) {
        return false;
    }
    message->PutUInt32(target).PutUInt32(tag);
    return Send(std::move(message));
}

bool C2WayComm::CommitChanges() {
    // Checked once up front, which is what allows the loop to use the result of NewMessage without
    // a null check.
    if (!m_binding.IsBound()) {
        return false;
    }
    const std::pair<CObjectVector<CModify2WayMessage>*, uint16_t> lists[] = {
        {&m_pending.GetModifications(), TWOWAY_ModifyMessage},
        {&m_pending.GetAdditions(), TWOWAY_AddMessage}};
    for (const auto& [list, id] : lists) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            std::unique_ptr<CMessage> message = m_binding.NewMessage(id);
            list->GetAt(i)->Write(*message);
            Send(std::move(message));
        }
    }
    m_pending.ClearAll();
    return true;
}
