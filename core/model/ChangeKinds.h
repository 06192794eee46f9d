#pragma once

#include <cstdint>

// The kinds of change that subjects report to their observers.
inline constexpr int32_t kChangeReloaded = 0;  // the whole set was (re)loaded; no record
inline constexpr int32_t kChangeAdded = 1;     // a record was added or came back
inline constexpr int32_t kChangeModified = 2;
inline constexpr int32_t kChangeRemoved = 3;  // the record is still alive during the call

// The request number of a notification that no kernel message caused.
inline constexpr int64_t kNoRequestNumber = 0x7FFFFFFFFFFFFFFF;
