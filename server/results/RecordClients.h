#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CBaseModule;
class CClientList;
class CCompetitorContainer;
class CMessage;
class CVxBuffer;

// The consoles that opened one event or run of the result manager, and their open requests that
// wait until the record's lists have come from the data manager. The result manager never waits
// for the data manager: a request is answered when the lists arrive, or, when they do not arrive
// within the time-out, with empty lists (logged by the owner), and the next need asks again.
//
// Used on the result manager's thread.
class CRecordClients {
public:
    static constexpr uint32_t kLoadTimeoutMs = 30000;

    // The module sends the copies and answers; it outlives the list.
    explicit CRecordClients(CBaseModule* module);
    ~CRecordClients();
    CRecordClients(const CRecordClients&) = delete;
    CRecordClients& operator=(const CRecordClients&) = delete;

    bool HasClients() const;
    size_t CountClients() const;
    // The request's sender, once.
    void Add(const CMessage& request);
    // False when it was not a client. Its waiting requests go too.
    bool Remove(uint16_t module, uint32_t process, ComputerId computer);
    // A copy to every client; the caller keeps the message.
    void SendToClients(const CMessage& message);
    // The message itself to the last client, copies to the others.
    void SendToClients(std::unique_ptr<CMessage> message);

    // The competitors of the container's changed list (records), or of its removed list (ids
    // only), as the data manager sends them: owner id, count, entries; nothing without clients
    // or container.
    void SendCompetitors(uint16_t id, uint32_t ownerId, CCompetitorContainer* competitors,
                         bool idsOnly, int64_t requestNumber);

    // Keeps the request to be answered later; nowMs starts its time-out.
    void Wait(const CMessage& request, uint32_t nowMs);
    bool IsWaiting() const { return !m_waiting.empty(); }
    // Whether the oldest waiting request has waited longer than the time-out.
    bool IsOverdue(uint32_t nowMs) const;
    // Answers every waiting request with a message of the id, addressed to its sender with its
    // request number, whose payload `write` fills; then forgets them.
    void AnswerWaiting(uint16_t id, const std::function<void(CVxBuffer&)>& write);

private:
    struct Waiting {
        uint16_t module;
        uint32_t process;
        ComputerId computer;
        int64_t requestNumber;
        uint32_t sinceMs;
    };

    CBaseModule* m_module;
    std::unique_ptr<CClientList> m_clients;
    std::vector<Waiting> m_waiting;
};
