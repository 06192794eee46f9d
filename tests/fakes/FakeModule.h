#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <cstdint>
#include <memory>
#include <vector>

// A module for tests of records: bound to recording hooks, it keeps every message the records
// hand to KernelSendMessage, log items included.
class FakeModule : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 0x20;
    static constexpr uint16_t kLogItem = 0x3A;

    FakeModule();

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;

    // The messages sent other than log items, in the order they were sent.
    std::vector<CMessage*> Sent() const;
    // Forgets every message sent so far.
    void ClearSent() { m_sent.clear(); }

    std::vector<std::unique_ptr<CMessage>> m_sent;
};
