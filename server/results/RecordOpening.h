#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <functional>
#include <memory>

class CBaseModule;
class CMessage;
class CRecordClients;
class CVxBuffer;

// The consoles' opening of one event or run of the result manager: who has it open, whether the
// lists the answer carries have come from the data manager, and the requests waiting for them.
// The record says what its answer holds and when its lists need subscribing; this keeps the
// rest, which is the same for every record the consoles open.
//
// Used on the result manager's thread.
class CRecordOpening {
public:
    // `updateSubscription` lets the record take or drop its lists after the client list changed;
    // `writeAnswer` fills the answer of the open message `openId`. The module outlives this.
    CRecordOpening(CBaseModule* module, uint16_t openId, std::function<void()> updateSubscription,
                   std::function<void(CVxBuffer&)> writeAnswer);
    ~CRecordOpening();
    CRecordOpening(const CRecordOpening&) = delete;
    CRecordOpening& operator=(const CRecordOpening&) = delete;

    // The answer now when the lists are loaded, else null and it follows with SetLoaded.
    std::unique_ptr<CMessage> Open(const CMessage& request, uint32_t nowMs);
    // A console's close, or its disconnect.
    void Close(uint16_t module, uint32_t process, ComputerId computer);

    // Whether consoles have waited longer than the load time-out.
    bool IsOverdue(uint32_t nowMs) const;
    // Answers the waiting consoles with what is there and lets the record drop its lists, so
    // that the next need asks the data manager again.
    void GiveUp();

    // Whether the record's lists are wanted by a console (not while giving up on them).
    bool HasListUsers() const;
    bool IsLoaded() const { return m_loaded; }
    // The lists arrived: the waiting consoles get their answers.
    void SetLoaded();
    // The lists were dropped.
    void SetUnloaded() { m_loaded = false; }

    // The consoles that have the record open; null while there are none.
    CRecordClients* GetClients() const { return m_clients.get(); }
    size_t CountClients() const;

private:
    CBaseModule* m_module;
    uint16_t m_openId;
    std::function<void()> m_updateSubscription;
    std::function<void(CVxBuffer&)> m_writeAnswer;
    std::unique_ptr<CRecordClients> m_clients;
    bool m_loaded = false;
    bool m_givingUp = false;
};
