#pragma once

#include <cstdint>

// Messages of the result manager (module 5): the named table views. Each view message but the
// list starts with the client's 32-bit view id; the blocks that follow are those of CVxView.

// From a client without payload: the list of views; the answer carries int32 count and names.
constexpr uint16_t RM_ViewList = 0x8020;
// From a client: view name, int32 view id, parameter set; the answer: view id, column block.
constexpr uint16_t RM_ViewSubscribe = 0x8021;
// From a client: the same fields as the subscription, ending it; from the server: view name and
// view id of a view that is gone.
constexpr uint16_t RM_ViewRelease = 0x8022;
// View id, attribute block and the whole row block.
constexpr uint16_t RM_ViewAllRows = 0x8024;
// View id, attribute block and the rows added, modified or removed (with their whole body).
constexpr uint16_t RM_ViewRowsAdded = 0x8025;
constexpr uint16_t RM_ViewRowsModified = 0x8026;
constexpr uint16_t RM_ViewRowsRemoved = 0x8027;
