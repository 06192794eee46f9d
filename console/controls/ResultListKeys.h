#pragma once

#include <cstdint>

class QKeyEvent;

// The result lists' keys: Insert and Ctrl+Insert 35000, Delete and Ctrl+Delete 35001,
// Shift+Insert and Enter 35002, Ctrl+A 35003; 0 for any other key.
uint32_t ResultListKeyCommand(const QKeyEvent& event);
