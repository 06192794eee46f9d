/*
 * Converts numbers, times and flag states into the short texts of feed records. The functions keep
 * no state and depend only on their arguments. Both time formats first deal with the unset time
 * and then reduce dated times through TimeOfDayIfDated, in that order, because the unset value is
 * itself above the limit and would otherwise turn into an arbitrary time of day.
 */
#include "feeds/stream/FeedText.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

constexpr int64_t kUnsetTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kDayUs = 86'400'000'000;
// Times this long or longer are times of day that carry a date: only the time of day counts.
constexpr int64_t kTimeOfDayLimitUs = 51 * kDayUs;

// A value of 60 days and 1 hour becomes 1 hour, while 50 days stay 1200 hours. Negative values
// pass unchanged.
int64_t TimeOfDayIfDated(int64_t timeUs) {
    return timeUs >= kTimeOfDayLimitUs ? timeUs % kDayUs : timeUs;
}

// "%X": every record carries a dozen or more of them, so no format string is parsed.
std::string UpperHex(uint32_t value) {
    // Eight digits hold any 32-bit value, so the conversion cannot run out of room. to_chars
    // writes no terminator; result.ptr marks the end.
    char text[8];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    for (char* c = text; c != result.ptr; ++c) {
        if (*c >= 'a' && *c <= 'f') {
            *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    return std::string(text, result.ptr);
}

}  // namespace

std::string FormatHex(int32_t value) {
    return UpperHex(static_cast<uint32_t>(value));
}

// The count rises only at the first byte of a character, and the cut falls where one more would
// begin. For "aéb" and 2 characters it stops at "b", byte 3, and returns "aé".
std::string Utf8Head(const std::string& text, size_t characters) {
    size_t at = 0;
    size_t counted = 0;
    while (at < text.size()) {
        // A continuation byte (10xxxxxx) belongs to the character before it.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && counted++ == characters) {
            return text.substr(0, at);
        }
        ++at;
    }
    return text;
}

std::string FormatHexTime(int64_t timeUs, bool inMilliseconds) {
    if (timeUs == kUnsetTime) {
        return "0";
    }
    // 1,234,500 µs give 1234 ("4D2") in milliseconds and 12345 ("3039") in the finer unit. The
    // cast below keeps the low 32 bits, so the finer unit wraps after about 4.97 days.
    const int64_t units = TimeOfDayIfDated(timeUs) / (inMilliseconds ? 1000 : 100);
    return UpperHex(static_cast<uint32_t>(units));
}

std::string FormatFeedTime(int64_t timeUs, bool shortForm, int decimals) {
    return FormatFeedTimeText(timeUs == kUnsetTime ? 0 : timeUs, shortForm, decimals);
}

std::string FormatFeedTimeText(int64_t timeUs, bool shortForm, int decimals) {
    if (timeUs < 0) {
        // The magnitude of the smallest value does not fit: it is far beyond any race anyway.
        const int64_t magnitude =
            timeUs == std::numeric_limits<int64_t>::min() ? kUnsetTime : -timeUs;
        // The magnitude is positive, so the recursion ends after one step: -1,500,000 µs with
        // three decimals gives "-00:00:01.500".
        return "-" + FormatFeedTimeText(magnitude, shortForm, decimals);
    }
    const int64_t value = TimeOfDayIfDated(timeUs);
    const int64_t hours = value / 3'600'000'000;
    const int minutes = static_cast<int>(value / 60'000'000 % 60);
    const int seconds = static_cast<int>(value / 1'000'000 % 60);
    const int64_t fractionUs = value % 1'000'000;

    char text[64];
    int length = 0;
    // 65 seconds give "00:01:05" in the long form and "1:05" in the short one; 5 seconds shorten
    // to "5".
    if (!shortForm || hours > 0) {
        length = std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(hours),
                               minutes, seconds);
    } else if (minutes > 0) {
        length = std::snprintf(text, sizeof text, "%d:%02d", minutes, seconds);
    } else {
        length = std::snprintf(text, sizeof text, "%d", seconds);
    }
    const size_t room = sizeof text - static_cast<size_t>(length);
    // The digits overwrite the terminator of the first part. Zero padding keeps their weight:
    // 5,000 µs with three decimals is ".005". Division truncates, so 1.99 s with one decimal stays
    // "1.9".
    switch (decimals) {
        case 1:
            std::snprintf(text + length, room, ".%d", static_cast<int>(fractionUs / 100'000));
            break;
        case 2:
            std::snprintf(text + length, room, ".%02d", static_cast<int>(fractionUs / 10'000));
            break;
        case 3:
            std::snprintf(text + length, room, ".%03d", static_cast<int>(fractionUs / 1'000));
            break;
        case 4:
            std::snprintf(text + length, room, ".%04d", static_cast<int>(fractionUs / 100));
            break;
        default:
            break;
    }
    return text;
}

// The decimal separator is a point whatever locale is set: 1234.5 with 3 digits gives "1.23e+03".
// The result has to fit the 64 characters.
std::string FormatSignificant(double value, int digits) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

// The kind takes precedence: the code matters only for kind 0, so a finish gives 'K' whatever the
// code.
char GetFlagLetter(int flagCode, int flagKind) {
    switch (flagKind) {
        case 0:
            switch (flagCode) {
                case 0:
                    return 'U';
                case 1:
                    return 'G';
                case 2:
                case 3:
                    return 'Y';
                case 4:
                    return 'R';
                default:
                    return ' ';
            }
        case 1:
            return 'W';
        case 2:
            return 'K';
        case 3:
            return 'C';
        default:
            return ' ';
    }
}

// 0x00010000 holds code 1 and kind 0, giving 'G'; 0x00100000 holds kind 2, giving 'K'.
char GetFlagLetterFromWord(uint32_t flags) {
    return GetFlagLetter(static_cast<int>((flags >> 16) & 0x7),
                         static_cast<int>((flags >> 19) & 0x7));
}
