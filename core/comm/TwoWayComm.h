#pragma once

#include "core/comm/KeyedWalk.h"
#include "core/comm/ServerBinding.h"
#include "core/comm/TwoWayMessage.h"
#include "core/comm/TwoWayMessagesSubject.h"
#include "core/model/ModifyVector.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CBaseModule;
class CMessage;

// The console's client of the two-way manager (module 8): a mirror of the server's two-way
// messages by id and by status (newest first, at most 500 per status), a queue of outgoing
// changes, and its binding to one server. Everything happens on the owner module's thread.
class C2WayComm : public C2WayMessagesSubject {
public:
    static constexpr size_t kStatusListLimit = 500;

    explicit C2WayComm(CBaseModule* owner);
    ~C2WayComm() override;

    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    // Every message from module 8; returns 0.
    virtual int HandleMessage(CMessage& message);

    // The messages of one status, newest first.
    size_t GetMessageCount(uint16_t status);
    C2WayMessage* GetFirstMessage(uint16_t status);
    C2WayMessage* GetNextMessage(uint16_t status);
    // Null when the index is out of range.
    C2WayMessage* GetMessageAt(uint16_t status, size_t index);
    // Every held message in id order; null at the end.
    C2WayMessage* GetFirstById();
    C2WayMessage* GetNextById();
    C2WayMessage* FindMessage(int64_t id) const;
    size_t GetHeldCount() const { return m_byId.size(); }

    // A new message with id 0, queued until the next commit; the caller fills it.
    C2WayMessage* NewMessage();
    // Queues a copy of the held message to change; null when none is held under the id.
    CModify2WayMessage* ModifyMessage(int64_t id);
    // Asks the server to delete the messages of the target and tag; false while unbound.
    bool DeleteMessages(uint32_t target, uint32_t tag);
    // Sends each queued change, then each queued new message, one message each, and empties the
    // queues. While no server is bound nothing is sent and the queues are kept (false).
    bool CommitChanges();

    bool IsConnected() const { return m_connected; }
    const CServerBinding& GetBinding() const { return m_binding; }
    void SetLocalComputer(uint64_t computerId) { m_binding.SetLocalComputer(computerId); }

private:
    struct StatusList {
        std::deque<C2WayMessage*> messages;  // newest first; not owned
        size_t cursor = 0;
    };

    void ResetBinding();
    void ReadAddedMessages(CMessage& message);
    void ReadChangedMessages(CMessage& message);
    void ReadRemovedMessages(CMessage& message);
    void Read2WayPassings(CMessage& message);
    // Trims every status list to the limit, oldest first; observers hear of the trimmed ones
    // (kind 3), even when there are none.
    void TrimStatusLists();
    StatusList& GetStatusList(uint16_t status);
    void Unlist(C2WayMessage* message);
    // Takes the message out of the id map and its list; the caller owns it.
    std::unique_ptr<C2WayMessage> Take(int64_t id);
    // Observers hear of every held message as removed; then they are freed.
    void DropAll();
    bool Send(std::unique_ptr<CMessage> message);

    CBaseModule* m_owner;
    CServerBinding m_binding;
    bool m_connected = false;
    // The server the held messages came from; they go when another server binds.
    uint32_t m_sourceProcess = CServerBinding::kNoProcess;
    uint64_t m_sourceComputer = CServerBinding::kNoComputer;
    std::map<int64_t, std::unique_ptr<C2WayMessage>> m_byId;
    std::map<uint16_t, StatusList> m_byStatus;
    CKeyedWalk<int64_t> m_idWalk;
    CModifyVector<C2WayMessage, CModify2WayMessage> m_pending;
};
