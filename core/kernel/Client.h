#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <memory>

class CMessage;

// One subscriber of a client list: the subscriber's address and the three-part key under which
// it subscribed (the owner decides what the parts mean).
class CClient {
public:
    void Init(uint16_t module, uint32_t process, ComputerId computer, int32_t key1, int32_t key2,
              int32_t key3);

    bool HasAddress(uint16_t module, uint32_t process, ComputerId computer) const {
        return m_module == module && m_process == process && m_computer == computer;
    }
    bool HasKey(int32_t key1, int32_t key2, int32_t key3) const {
        return m_key1 == key1 && m_key2 == key2 && m_key3 == key3;
    }

    // A copy of the message addressed to this client: same id, payload, request tag and origin.
    std::unique_ptr<CMessage> CreateMessage(const CMessage& message) const;

    uint16_t m_module = 0;
    uint32_t m_process = 0;
    ComputerId m_computer = 0;
    int32_t m_key1 = 0;
    int32_t m_key2 = 0;
    int32_t m_key3 = 0;
};
