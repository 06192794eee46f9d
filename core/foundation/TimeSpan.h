#pragma once

#include <cstddef>
#include <cstdint>

// Writes a microsecond time as "H:MM:SS", "M:SS" or "S" (compact form) or as total seconds,
// followed by 0-4 truncated decimals. Returns the buffer, or nullptr (buffer untouched) when
// decimals is above 4. The "no time" value gives the empty text; times of 51 days and more are
// shown as their time of day.
char* FormatTimeSpan(char* buffer, size_t capacity, int64_t time, int compact, unsigned decimals,
                     bool totalSeconds);
