#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/appliance/SdkRecords.h"

// Reading and filling the appliance's records: texts, bits, coordinates, zones, day counts,
// levels and names, with the appliance's value conventions. None allocates but the ones that
// return a std::string, and none calls the SDK. Any thread may call them.

// Clears the field and copies at most width - 1 bytes of the text, so the field always ends with
// a zero byte; a longer text is cut.
void SetSdkText(char* field, size_t width, std::string_view text);
template <size_t Width>
void SetSdkText(SdkText<Width>& field, std::string_view text) {
    SetSdkText(field.data(), Width, text);
}
// The text up to its zero byte (or the whole field when it has none).
std::string GetSdkText(const char* field, size_t width);
template <size_t Width>
std::string GetSdkText(const SdkText<Width>& field) {
    return GetSdkText(field.data(), Width);
}

// One bit of a flag word.
inline bool GetSdkBit(uint32_t word, int bit) {
    return ((word >> bit) & 1U) != 0;
}
inline void SetSdkBit(uint32_t& word, int bit, bool value) {
    word = value ? (word | (1U << bit)) : (word & ~(1U << bit));
}
// A group of `count` bits from bit `shift`; the setter changes only those bits.
inline uint32_t GetSdkBits(uint32_t word, int shift, int count) {
    return (word >> shift) & ((1U << count) - 1U);
}
inline void SetSdkBits(uint32_t& word, int shift, int count, uint32_t value) {
    const uint32_t mask = ((1U << count) - 1U) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}

// Coordinates in 10^-7 degree.
bool IsValidCoordinate(int32_t value);
// Degrees, 0.0 for an invalid value.
double GetCoordinateDegrees(int32_t value);
int32_t CoordinateFromDegrees(double degrees);
// "[-]d.ddddddd"; empty for an invalid value or when an output of outputSize characters
// (terminator included) could not hold the longest coordinate text.
std::string FormatCoordinate(int32_t value, size_t outputSize);
// Parses "[-]digits[.digits]"; kNotAvailable for an empty or malformed text or a value beyond
// ±180 degrees. Digits after the seventh decimal are checked but carry no weight.
int32_t ParseCoordinate(std::string_view text);

// A zone byte in quarter hours, in seconds.
inline int32_t GetZoneSeconds(int8_t quarterHours) {
    return quarterHours * 900;
}
// A time plus a zone; no time stays no time.
int64_t GetTimeWithZone(int64_t timeUs, int8_t quarterHours);
// A day count in microseconds; -1 is no time.
int64_t GetDayCountTime(int32_t dayCount);

// The level of the first channel of the given type in dBm; none when no channel has the type or
// its level byte is 255.
std::optional<double> GetChannelLevel(const SdkLoopStatus& status, uint8_t channelType);
uint8_t GetChannelType(const SdkLoopStatus& status, size_t channel);
void SetChannelType(SdkLoopStatus& status, size_t channel, uint8_t channelType);

// First and last name joined ("first last" when firstNameFirst, else "last, first"); the
// one present alone; empty when both names and two characters would not fit an output of
// outputSize characters.
std::string GetCompetitorName(const SdkCompetitor& competitor, size_t outputSize,
                              bool firstNameFirst);
// The competitor's optional numbers with their present bits.
void SetCompetitorTransponder(SdkCompetitor& competitor, uint32_t transponder, bool present);
void SetCompetitorSecondTransponder(SdkCompetitor& competitor, uint32_t transponder, bool present);
std::optional<uint32_t> GetCompetitorTransponder(const SdkCompetitor& competitor);
std::optional<uint32_t> GetCompetitorSecondTransponder(const SdkCompetitor& competitor);

// The top three bits of a transponder code; 255 when they are 0.
inline uint8_t GetTransponderKind(uint32_t code) {
    const uint8_t kind = static_cast<uint8_t>(code >> 29);
    return kind == 0 ? 255 : kind;
}

// The system setup's sport code (flag bits 16-19).
inline uint8_t GetSportCode(const SdkSystemSetup& setup) {
    return static_cast<uint8_t>(GetSdkBits(setup.flags, SdkSystemSetup::kSportCodeShift, 4));
}
inline void SetSportCode(SdkSystemSetup& setup, uint8_t code) {
    SetSdkBits(setup.flags, SdkSystemSetup::kSportCodeShift, 4, code);
}
// A base-station group's profile byte from the appliance's sport code; codes of 6 and more
// leave it unchanged.
void SetGroupProfileFromSport(SdkRfBaseStationGroup& group, uint8_t sportCode);

// The synchronisation level of a device (status bits 0-2).
inline uint8_t GetSyncLevel(const SdkDevice& device) {
    return static_cast<uint8_t>(GetSdkBits(device.status, SdkDevice::kSyncLevelShift, 3));
}
inline uint32_t GetDeviceNumber(const SdkDevice& device) {
    return static_cast<uint32_t>(device.id);
}
inline bool IsResent(uint32_t flags) {
    return GetSdkBit(flags, sdk::kResentBit);
}
