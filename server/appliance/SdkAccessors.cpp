/*
 * Translates between the appliance's packed record fields and ordinary values. The functions keep
 * no state and work only on their arguments. Markers such as kNotAvailable, kNoTime and kNoLevel
 * are recognised before any arithmetic, so that they come out as "no value" and not as a shifted
 * number. Coordinate functions share one integer unit and one limit, while the channel and
 * competitor functions rest on the bit helpers of the header.
 */
#include "server/appliance/SdkAccessors.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t kCoordinateLimit = 1'800'000'000;
constexpr int64_t kCoordinateUnitsPerDegree = 10'000'000;
// "-180.0000000" and its terminator.
constexpr size_t kLongestCoordinateText = 13;
constexpr int64_t kUsPerDay = 86'400'000'000;

}  // namespace

void SetSdkText(char* field, size_t width, std::string_view text) {
    // With width 0, width - 1 would wrap to the largest size_t and the copy would no longer be
    // bounded.
    if (width == 0) {
        return;
    }
    std::memset(field, 0, width);
    const size_t length = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(field, text.data(), length);
}

std::string GetSdkText(const char* field, size_t width) {
    // The search stops at the field's width, so a completely filled field without a zero byte is
    // not read past its end.
    const void* end = std::memchr(field, 0, width);
    const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : width;
    return std::string(field, length);
}

bool IsValidCoordinate(int32_t value) {
    // Widened first, as the sum can exceed 32 bits. Both ends, ±1,800,000,000, are valid; the
    // markers kNotAvailable and kNotLicensed lie above the limit and are refused.
    const int64_t shifted = static_cast<int64_t>(value) + kCoordinateLimit;
    return shifted >= 0 && shifted <= 2 * kCoordinateLimit;
}

double GetCoordinateDegrees(int32_t value) {
    if (!IsValidCoordinate(value)) {
        return 0.0;
    }
    return static_cast<double>(value) / static_cast<double>(kCoordinateUnitsPerDegree);
}

int32_t CoordinateFromDegrees(double degrees) {
    // Only the 32-bit range is enforced here: 200 degrees is stored as 2,000,000,000, which
    // IsValidCoordinate then refuses.
    const double units = std::trunc(degrees * static_cast<double>(kCoordinateUnitsPerDegree));
    // Not a number or beyond the 32-bit field: store the marker rather than an undefined value.
    if (!(units >= -2147483648.0 && units <= 2147483647.0)) {
        return sdk::kNotAvailable;
    }
    return static_cast<int32_t>(units);
}

std::string FormatCoordinate(int32_t value, size_t outputSize) {
    if (outputSize < kLongestCoordinateText || !IsValidCoordinate(value)) {
        return {};
    }
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    char text[32];
    // The sign is printed separately because the whole part may be 0: -5,000,000 gives
    // "-0.5000000", where a signed division would lose the minus.
    std::snprintf(text, sizeof text, "%s%lld.%07lld", value < 0 ? "-" : "",
                  static_cast<long long>(magnitude / kCoordinateUnitsPerDegree),
                  static_cast<long long>(magnitude % kCoordinateUnitsPerDegree));
    return text;
}

// Gathers all digits into one integer and divides the scale by ten for each decimal: "1.5" ends
// with number 15 and scale 1,000,000, thus 15,000,000. No floating point is involved, so seven
// decimals are kept exactly.
int32_t ParseCoordinate(std::string_view text) {
    if (text.empty()) {
        return sdk::kNotAvailable;
    }
    int64_t sign = 1;
    size_t position = 0;
    if (text[0] == '-') {
        sign = -1;
        position = 1;
    }
    int64_t number = 0;
    int64_t scale = kCoordinateUnitsPerDegree;
    bool point = false;
    // A value beyond the limit does not end the loop; the remaining characters are still checked,
    // and either way the result is kNotAvailable.
    bool outOfRange = false;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '.') {
            if (point) {
                return sdk::kNotAvailable;
            }
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return sdk::kNotAvailable;
        }
        if (point) {
            // The value has 10^-7 degree steps: further decimals carry no weight.
            if (scale == 1) {
                continue;
            }
            scale /= 10;
        }
        if (!outOfRange) {
            number = number * 10 + (c - '0');
            // number × scale never falls as digits follow, so once beyond the limit it stays so;
            // stop accumulating before the number could overflow.
            outOfRange = number * scale > kCoordinateLimit;
        }
    }
    if (outOfRange) {
        return sdk::kNotAvailable;
    }
    return static_cast<int32_t>(sign * number * scale);
}

int64_t GetTimeWithZone(int64_t timeUs, int8_t quarterHours) {
    // kNoTime is the largest int64_t, so adding an eastern zone would overflow. For other times a
    // zone of 8 adds 7,200 seconds.
    if (timeUs == sdk::kNoTime) {
        return sdk::kNoTime;
    }
    return timeUs + static_cast<int64_t>(GetZoneSeconds(quarterHours)) * 1'000'000;
}

int64_t GetDayCountTime(int32_t dayCount) {
    if (dayCount == -1) {
        return sdk::kNoTime;
    }
    return static_cast<int64_t>(dayCount) * kUsPerDay;
}

// Channel 2, for example, has its type in bits 8-10 (2 + 3 * 2). The channel must be below
// kChannels, since it is not checked here.
uint8_t GetChannelType(const SdkLoopStatus& status, size_t channel) {
    return static_cast<uint8_t>(GetSdkBits(
        status.flags, SdkLoopStatus::kChannelTypeShift + 3 * static_cast<int>(channel), 3));
}

void SetChannelType(SdkLoopStatus& status, size_t channel, uint8_t channelType) {
    SetSdkBits(status.flags, SdkLoopStatus::kChannelTypeShift + 3 * static_cast<int>(channel), 3,
               channelType);
}

std::optional<double> GetChannelLevel(const SdkLoopStatus& status, uint8_t channelType) {
    for (size_t channel = 0; channel < SdkLoopStatus::kChannels; ++channel) {
        if (GetChannelType(status, channel) != channelType) {
            continue;
        }
        const uint8_t level = status.levels[channel];
        // The first channel of the type decides: without a level there, later channels of the same
        // type are not tried. A level byte of 180 means -90.0 dBm.
        if (level == sdk::kNoLevel) {
            return std::nullopt;
        }
        return -static_cast<double>(level) * 0.5;
    }
    return std::nullopt;
}

std::string GetCompetitorName(const SdkCompetitor& competitor, size_t outputSize,
                              bool firstNameFirst) {
    const std::string first = GetSdkText(competitor.firstName);
    const std::string last = GetSdkText(competitor.lastName);
    // The 2 stands for the longer separator ", " and >= leaves room for a terminator: names of 4
    // and 5 bytes need an outputSize of at least 12. The same test applies when one name is
    // missing or the separator is a single space.
    if (first.size() + last.size() + 2 >= outputSize) {
        return {};
    }
    if (!first.empty() && !last.empty()) {
        return firstNameFirst ? first + " " + last : last + ", " + first;
    }
    return first.empty() ? last : first;
}

// The number is stored even when present is false; the getter goes by the bit alone, so 0 can be a
// present number.
void SetCompetitorTransponder(SdkCompetitor& competitor, uint32_t transponder, bool present) {
    competitor.transponder = transponder;
    SetSdkBit(competitor.flags, SdkCompetitor::kTransponderPresentBit, present);
}

void SetCompetitorSecondTransponder(SdkCompetitor& competitor, uint32_t transponder, bool present) {
    competitor.secondTransponder = transponder;
    SetSdkBit(competitor.flags, SdkCompetitor::kSecondTransponderPresentBit, present);
}

std::optional<uint32_t> GetCompetitorTransponder(const SdkCompetitor& competitor) {
    if (!GetSdkBit(competitor.flags, SdkCompetitor::kTransponderPresentBit)) {
        return std::nullopt;
    }
    return competitor.transponder;
}

std::optional<uint32_t> GetCompetitorSecondTransponder(const SdkCompetitor& competitor) {
    if (!GetSdkBit(competitor.flags, SdkCompetitor::kSecondTransponderPresentBit)) {
        return std::nullopt;
    }
    return competitor.secondTransponder;
}

// Sport codes and profiles are numbered differently: 3 becomes 1 and 4 becomes 3, while 0, 1 and 5
// share profile 4.
void SetGroupProfileFromSport(SdkRfBaseStationGroup& group, uint8_t sportCode) {
    switch (sportCode) {
        case 2:
            group.profile = 2;
            break;
        case 3:
            group.profile = 1;
            break;
        case 4:
            group.profile = 3;
            break;
        case 0:
        case 1:
        case 5:
            group.profile = 4;
            break;
        default:
            break;
    }
}
