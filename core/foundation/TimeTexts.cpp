/*
 * Reads the process clock and turns microsecond times, dates and gaps into text and back. The
 * current time comes from CClock, and durations are written through FormatTimeSpan. The time and
 * date parsers rest on Scan, which works through a pattern as sscanf would, and Combine joins the
 * fields of a time with overflow checks. The wide formatters write UTF-8 first and then convert it
 * with CopyToWideBuffer. A parser that finds nothing usable returns 0, which is also the value of
 * a true zero, so callers can't tell the two apart.
 */
#include "core/foundation/TimeTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Clock.h"
#include "core/foundation/DecimalText.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/WideBuffer.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400'000'000;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// All of the low 48 bits set, so it serves both as the "no gap" value and as the mask for the time
// part of a gap.
constexpr int64_t kNoGap = 0x0000FFFFFFFFFFFF;

// One reading of a text against a scanf pattern made of integer conversions (their widths) and
// literal characters, as sscanf would do it.
struct Reading {
    int64_t values[4] = {};
    int count = 0;
    int lastDigits = 0;
    const char* end = nullptr;  // where the reading stopped

    // Lets trailing white space pass but nothing else, so "12:30 " counts as fully read and
    // "12:30x" does not. Valid only once Scan has set `end`.
    bool AtEnd() const {
        const char* p = end;
        while (IsAsciiSpace(*p)) {
            ++p;
        }
        return *p == '\0';
    }
};

// The pattern's items: a width (0 unlimited, as "%d"; 2 as "%02d") for a conversion, or a
// negative literal character.
Reading Scan(const char* text, std::initializer_list<int> pattern) {
    Reading reading;
    const char* p = text;
    for (const int item : pattern) {
        if (item < 0) {
            if (*p != static_cast<char>(-item)) {
                break;
            }
            ++p;
            continue;
        }
        int digits = 0;
        if (!ScanInteger(p, item, reading.values[reading.count], digits)) {
            break;
        }
        // Kept because the value alone loses leading zeros: ".05" and ".5" both read as 5 and
        // differ only in their digit count.
        reading.lastDigits = digits;
        ++reading.count;
    }
    reading.end = p;
    return reading;
}

// ((hours × 60 + minutes) × 60 + seconds) × 1,000,000 + the fraction, or 0 when that overflows.
int64_t Combine(int64_t hours, int64_t minutes, int64_t seconds, int64_t fraction,
                int fractionDigits) {
    // Indexed by the number of fraction digits, which must be 0 to 6: "4" has one digit and gives
    // 4 × 100,000 = 400,000 microseconds.
    static constexpr int64_t kFractionScale[] = {0, 100'000, 10'000, 1'000, 100, 10, 1};
    int64_t total = 0;
    int64_t fractionUs = 0;
    if (__builtin_mul_overflow(hours, 60, &total) ||
        __builtin_add_overflow(total, minutes, &total) ||
        __builtin_mul_overflow(total, 60, &total) ||
        __builtin_add_overflow(total, seconds, &total) ||
        __builtin_mul_overflow(total, kMicrosPerSecond, &total) ||
        __builtin_mul_overflow(fraction, kFractionScale[fractionDigits], &fractionUs) ||
        __builtin_add_overflow(total, fractionUs, &total)) {
        return 0;
    }
    return total;
}

// Negated so that one int list can hold both kinds of item: ":" becomes -58, while widths are zero
// or more.
constexpr int Lit(char c) {
    return -static_cast<int>(c);
}

// The two texts one after the other, cut to the buffer (size at least 1) as snprintf cuts; gaps
// are written for every lap row, so without the C library's formatting.
void JoinCut(char* buffer, size_t size, std::string_view first, std::string_view second) {
    // The first text has priority and one byte is kept for the terminator: "+" and "1.234" in a
    // buffer of 4 give "+1.".
    const size_t firstLength = std::min(first.size(), size - 1);
    std::memcpy(buffer, first.data(), firstLength);
    const size_t secondLength = std::min(second.size(), size - 1 - firstLength);
    std::memcpy(buffer + firstLength, second.data(), secondLength);
    buffer[firstLength + secondLength] = '\0';
}

std::string Narrow(const char16_t* text) {
    return text != nullptr ? WideToUtf8(text) : "";
}

// ParseTimeText without the leading sign: "H:MM:SS.f", "M:SS.f" or "S.f", as sscanf reads them.
int64_t ParseUnsignedTimeText(const char* text) {
    // The longest form is tried first, and each failed attempt starts again from the beginning of
    // the text. "1:23.4" stops here after two values because "." is not ":", and then fits the
    // minutes pattern as 83.4 seconds.
    const Reading full = Scan(text, {0, Lit(':'), 2, Lit(':'), 2, Lit('.'), 6});
    if (full.count == 4) {
        const int64_t* v = full.values;
        return Combine(v[0], v[1], v[2], v[3], full.lastDigits);
    }
    // Without a fraction the whole text must have been used up; otherwise the shorter forms get
    // their turn.
    if (full.count == 3 && full.AtEnd()) {
        return Combine(full.values[0], full.values[1], full.values[2], 0, 1);
    }
    const Reading minutes = Scan(text, {0, Lit(':'), 2, Lit('.'), 6});
    if (minutes.count == 3) {
        const int64_t* v = minutes.values;
        return Combine(0, v[0], v[1], v[2], minutes.lastDigits);
    }
    if (minutes.count == 2 && minutes.AtEnd()) {
        return Combine(0, minutes.values[0], minutes.values[1], 0, 1);
    }
    // The last resort accepts whatever follows the number, and a missing field counts as zero.
    const Reading seconds = Scan(text, {2, Lit('.'), 6});
    return Combine(0, 0, seconds.count > 0 ? seconds.values[0] : 0,
                   seconds.count > 1 ? seconds.values[1] : 0,
                   seconds.count > 1 ? seconds.lastDigits : 1);
}

}  // namespace

int64_t GetCurrentTimeUs() {
    return CClock::Current().GetClockTimeUs();
}

int64_t GetCurrentTimeSeconds() {
    return GetCurrentTimeUs() / kMicrosPerSecond;
}

int64_t GetCurrentDayNumber() {
    return GetCurrentTimeUs() / kMicrosPerDay;
}

int64_t GetTimeZoneBiasUs() {
    return CClock::Current().GetTimeZoneBiasUs();
}

int64_t GetTimeZoneBiasSeconds() {
    return GetTimeZoneBiasUs() / kMicrosPerSecond;
}

char* FormatIsoDate(char* buffer, size_t size, int64_t time) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    const time_t seconds = static_cast<time_t>(time / kMicrosPerSecond);
    tm parts{};
    // Fails when the year does not fit in an int; the text is then empty.
    if (gmtime_r(&seconds, &parts) == nullptr) {
        buffer[0] = '\0';
        return buffer;
    }
    std::snprintf(buffer, size, "%d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    return buffer;
}

int64_t ParseIsoDate(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // Only the three numbers matter; text after the day is not checked, so "2024-05-01 12:00"
    // gives the date alone.
    const Reading reading = Scan(text, {0, Lit('-'), 0, Lit('-'), 0});
    if (reading.count < 3) {
        return 0;
    }
    constexpr int64_t kIntMax = std::numeric_limits<int>::max();
    const int64_t year = reading.values[0];
    const int64_t month = reading.values[1];
    const int64_t day = reading.values[2];
    // Keeps the casts below, and the subtraction of 1900 and 1, inside the range of int.
    if (year < 1900 - kIntMax || year > kIntMax || month < -kIntMax || month > kIntMax ||
        day < -kIntMax || day > kIntMax) {
        return 0;
    }
    tm parts{};
    parts.tm_year = static_cast<int>(year - 1900);
    parts.tm_mon = static_cast<int>(month - 1);
    parts.tm_mday = static_cast<int>(day);
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date. mktime also carries fields that are out of range, so 2024-02-30 becomes 1 March.
    parts.tm_isdst = -1;
    const time_t seconds = mktime(&parts);
    if (seconds == static_cast<time_t>(-1)) {
        return 0;
    }
    int64_t micros = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(seconds), kMicrosPerSecond, &micros)) {
        return 0;
    }
    return micros;
}

bool FormatDateNumber(char* buffer, size_t size, int64_t dateNumber) {
    if (buffer == nullptr || size == 0) {
        return true;
    }
    tm parts{};
    // 31122024 splits into day 31, month 12 and year 2024; tm counts months from 0 and years from
    // 1900.
    parts.tm_mday = static_cast<int>(dateNumber / 1'000'000 % 100);
    parts.tm_mon = static_cast<int>(dateNumber / 10'000 % 100) - 1;
    parts.tm_year = static_cast<int>(dateNumber % 10'000) - 1900;
    // strftime returns 0 when the text does not fit and leaves the buffer's contents undefined, so
    // the terminator is set again.
    if (strftime(buffer, size, "%x", &parts) == 0) {
        buffer[0] = '\0';
    }
    return true;
}

char* FormatTimeStamp(char* buffer, size_t size, const char* format, int64_t seconds,
                      bool universal) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    // Set first so that a null format or a time that can't be broken down leaves an empty text.
    buffer[0] = '\0';
    const time_t value = static_cast<time_t>(seconds);
    tm parts{};
    const tm* broken = universal ? gmtime_r(&value, &parts) : localtime_r(&value, &parts);
    if (format != nullptr && broken != nullptr && strftime(buffer, size, format, &parts) == 0) {
        buffer[0] = '\0';
    }
    return buffer;
}

char16_t* FormatTimeStampW(char16_t* buffer, size_t size, const char16_t* format, int64_t seconds,
                           bool universal) {
    // Room for every wide unit to take the longest UTF-8 form.
    std::vector<char> text(size * 3 + 1);
    FormatTimeStamp(text.data(), text.size(), Narrow(format).c_str(), seconds, universal);
    return CopyToWideBuffer(buffer, size, text.data());
}

char* FormatCurrentTime(char* buffer, size_t size, const char* format, bool universal) {
    return FormatTimeStamp(buffer, size, format, GetCurrentTimeSeconds(), universal);
}

char16_t* FormatCurrentTimeW(char16_t* buffer, size_t size, const char16_t* format,
                             bool universal) {
    return FormatTimeStampW(buffer, size, format, GetCurrentTimeSeconds(), universal);
}

char16_t* FormatTimeW(char16_t* buffer, size_t size, int64_t time, int compact, unsigned decimals,
                      bool totalSeconds) {
    // FormatTimeSpan builds its text in 32 characters, so nothing is cut before the wide copy.
    // With more than 4 decimals it returns nullptr, which is passed on with the wide buffer
    // untouched.
    char text[64];
    if (FormatTimeSpan(text, sizeof text, time, compact, decimals, totalSeconds) == nullptr) {
        return nullptr;
    }
    return CopyToWideBuffer(buffer, size, text);
}

// The fraction takes up to six digits, scaled by their count ("1:23.4" is 1:23.400); digits
// beyond the microsecond are cut. A leading "-" negates the whole time, so that "-1:02.5" is
// 62.5 seconds before zero rather than minus one minute plus 2.5 seconds.
int64_t ParseTimeText(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* first = text;
    while (IsAsciiSpace(*first)) {
        ++first;
    }
    // The sign is removed only when a digit follows, so the rest starts with an unsigned number
    // and the result is negated once as a whole.
    if (*first == '-' && first[1] >= '0' && first[1] <= '9') {
        return -ParseUnsignedTimeText(first + 1);
    }
    return ParseUnsignedTimeText(text);
}

int64_t ParseSecondsText(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int64_t result = 0;
    // The whole part only; its sign is applied here, while the fraction gets its sign at the end.
    if (__builtin_mul_overflow(ReadLeadingInteger(text), kMicrosPerSecond, &result)) {
        return 0;
    }
    const char* point = std::strchr(text, '.');
    if (point == nullptr) {
        return result;
    }
    int64_t fraction = 0;
    int digits = 0;
    for (const char* p = point + 1; *p >= '0' && *p <= '9'; ++p) {
        if (digits < 6) {
            fraction = fraction * 10 + (*p - '0');
            ++digits;
        }
    }
    // Pads the fraction to microseconds: "1.25" reads 25 with two digits and becomes 250,000.
    for (; digits > 0 && digits < 6; ++digits) {
        fraction *= 10;
    }
    const char* first = text;
    while (IsAsciiSpace(*first)) {
        ++first;
    }
    // The sign is taken from the text because a whole part of zero has none: "-0.5" must give
    // -500,000, not 500,000.
    if (*first == '-' ? __builtin_sub_overflow(result, fraction, &result)
                      : __builtin_add_overflow(result, fraction, &result)) {
        return 0;
    }
    return result;
}

char* FormatDiffTime(char* buffer, size_t size, int64_t gap, bool plus, int compact,
                     unsigned decimals) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    buffer[0] = '\0';
    // The no-time value has to be caught before the lap count is taken, or its upper bits would
    // read as 32767 laps.
    if (gap == 0 || gap == kNoTime || gap == kNoGap) {
        return buffer;
    }
    char time[64];
    // Handled before the shift below, since the upper bits of a negative gap are sign bits and not
    // laps. The smallest value uses kNoTime - 1 because FormatTimeSpan writes kNoTime itself as an
    // empty text.
    if (gap < 0) {
        // The most negative value has no absolute value; it is shown one microsecond in.
        const int64_t magnitude = gap == std::numeric_limits<int64_t>::min() ? kNoTime - 1 : -gap;
        if (FormatTimeSpan(time, sizeof time, magnitude, compact, decimals, false) != nullptr) {
            JoinCut(buffer, size, "-", time);
        }
        return buffer;
    }
    const auto laps = static_cast<int>(gap >> 48);
    // From one lap on, the low 48 bits are ignored and `plus` has no effect. Without a language
    // table the key itself stands in for the word.
    if (laps >= 1) {
        const char* key = laps == 1 ? "lgLabel_Lap" : "lgLabel_Laps";
        const CLanguages* languages = CLanguages::Current();
        const std::string word = languages != nullptr ? languages->GetText(key) : key;
        std::snprintf(buffer, size, "%d %s", laps, word.c_str());
        return buffer;
    }
    // With `plus`, compact form and 3 decimals, a gap of 1,234,000 gives "+1.234". If `decimals`
    // is above 4 the buffer stays empty.
    if (FormatTimeSpan(time, sizeof time, gap & kNoGap, compact, decimals, false) != nullptr) {
        JoinCut(buffer, size, plus ? "+" : "", time);
    }
    return buffer;
}

char16_t* FormatDiffTimeW(char16_t* buffer, size_t size, int64_t gap, bool plus, int compact,
                          unsigned decimals) {
    // The lap word may contain non-ASCII letters, so there is room for three UTF-8 bytes per wide
    // unit.
    std::vector<char> text(size * 3 + 1);
    FormatDiffTime(text.data(), text.size(), gap, plus, compact, decimals);
    return CopyToWideBuffer(buffer, size, text.data());
}
