#pragma once

#include <cstdint>

class QKeyEvent;

// The commands a list's accelerator table gives its keys; 0 where the table has none.
struct ListKeyCommands {
    uint32_t insert;
    uint32_t ctrlInsert;
    uint32_t shiftInsert;
    uint32_t deleteKey;  // Delete and Ctrl+Delete
    uint32_t enter;
    uint32_t selectAll;  // Ctrl+A
};

// The key's command in the table; 0 for any other key.
uint32_t ListKeyCommand(const QKeyEvent& event, const ListKeyCommands& commands);

// The result lists' keys: Insert and Ctrl+Insert 35000, Delete and Ctrl+Delete 35001,
// Shift+Insert and Enter 35002, Ctrl+A 35003; 0 for any other key.
uint32_t ResultListKeyCommand(const QKeyEvent& event);
