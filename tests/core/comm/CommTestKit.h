#pragma once

#include "core/kernel/Message.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the tests of the comm clients share: messages as a server module sends them, and what
// the client's module sent.
namespace commtest {

constexpr uint32_t kServerProcess = 77;
constexpr uint64_t kLocalComputer = 0x0000A1A2A3A4A5A6;
constexpr uint64_t kRemoteComputer = 0x0000B1B2B3B4B5B6;
constexpr uint64_t kOtherRemoteComputer = 0x0000C1C2C3C4C5C6;

// A message from the module, holding the payload, its cursor at the start.
std::unique_ptr<CMessage> FromServer(uint16_t id, uint16_t module, const Bytes& payload);
// The ids of the messages sent other than log items, in order.
std::vector<uint16_t> SentIds(const FakeModule& module);
// The log items the module wrote.
size_t LogItemCount(const FakeModule& module);
// Their texts, in order.
std::vector<std::string> LogTexts(const FakeModule& module);

}  // namespace commtest
