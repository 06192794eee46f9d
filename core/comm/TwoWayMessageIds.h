#pragma once

#include <cstdint>

// Message ids of the two-way manager, module 8.
namespace TwoWayMessageIds {

constexpr uint16_t TWOWAY_Connect = 0x0200;
constexpr uint16_t TWOWAY_Disconnect = 0x0201;
// To the server one message record; from it a count and records.
constexpr uint16_t TWOWAY_AddMessage = 0x2100;
// From the server: messages whose status changed.
constexpr uint16_t TWOWAY_MessageList = 0x2101;
// To the server one record; from it the messages it dropped.
constexpr uint16_t TWOWAY_ModifyMessage = 0x2102;
constexpr uint16_t TWOWAY_DeleteMessage = 0x2103;
// From the server: two-way passings.
constexpr uint16_t TWOWAY_MessageStatus = 0x2200;

}  // namespace TwoWayMessageIds
