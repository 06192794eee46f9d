#pragma once

#include "core/kernel/Message.h"

#include <atomic>
#include <cstdint>

// A message that counts how many of its kind are alive, so tests can see who deleted what.
class CCountedMessage : public CMessage {
public:
    explicit CCountedMessage(uint16_t id) : CMessage(id, 0, 0, 0) { ++s_alive; }
    ~CCountedMessage() override { --s_alive; }

    static int Alive() { return s_alive.load(); }

private:
    static inline std::atomic<int> s_alive{0};
};
