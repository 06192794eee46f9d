#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The texts a race case writes its values in. Each gives nothing for a text that is not of its
// form; none of them throws.
namespace racecase {

constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;

// Days since 1970-01-01 of a civil date (any year of the proleptic Gregorian calendar); nothing
// for a date that does not exist.
std::optional<int64_t> DaysOfDate(int32_t year, uint8_t month, uint8_t day);

// "YYYY-MM-DD".
bool ParseDate(std::string_view text, int32_t& year, uint8_t& month, uint8_t& day);

// "HH:MM:SS[.ffffff]" on the day `dateDays`, or "YYYY-MM-DDTHH:MM:SS[.ffffff]" on another day:
// microseconds since midnight of the day `dateDays` (negative for an earlier day).
std::optional<int64_t> ParseTimeOfDay(std::string_view text, int64_t dateDays);

// "[H:]M:SS[.ffffff]" or "S[.ffffff]", with an optional leading minus: microseconds.
std::optional<int64_t> ParseDuration(std::string_view text);

// A decimal or "0x" hexadecimal text of a 32-bit id.
std::optional<uint32_t> ParseId(std::string_view text);

}  // namespace racecase
