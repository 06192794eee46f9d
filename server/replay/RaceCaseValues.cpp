/*
 * Turns the texts of dates, clock times, durations and ids into numbers, with times in
 * microseconds. The small Take helpers shorten the view they are given as they consume it, so a
 * parser chains them and stops at the first part that does not fit. Each text parser also refuses
 * characters left over after a valid front. Dates pass through DaysOfDate, which both checks that
 * the day exists and counts it; a time of day with its own date adds that count to the clock's
 * result.
 */
#include "server/replay/RaceCaseValues.h"

#include <charconv>

namespace racecase {

namespace {

// Exactly `count` digits at the front of the text, taken off it.
bool TakeDigits(std::string_view& text, size_t count, int64_t& value) {
    // The view is shortened only on success, though `value` may by then hold the digits read
    // before a bad one.
    if (text.size() < count) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

// One to `most` digits at the front, taken off it.
bool TakeNumber(std::string_view& text, size_t most, int64_t& value) {
    size_t count = 0;
    // Counting goes one digit past `most`, so that a longer run is refused instead of being split:
    // with `most` 12, thirteen digits fail.
    while (count < text.size() && count < most + 1 && text[count] >= '0' && text[count] <= '9') {
        ++count;
    }
    return count >= 1 && count <= most && TakeDigits(text, count, value);
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "[.f...]" of up to six decimals, as microseconds; the text must end there.
bool TakeFraction(std::string_view text, int64_t& microseconds) {
    microseconds = 0;
    if (text.empty()) {
        return true;
    }
    // A point needs one to six digits after it; "." alone and a seventh decimal are refused, not
    // rounded.
    if (!TakeChar(text, '.') || text.empty() || text.size() > 6) {
        return false;
    }
    // The first decimal counts tenths of a second: ".25" gives 2 * 100,000 + 5 * 10,000 = 250,000.
    int64_t scale = 100'000;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        microseconds += (c - '0') * scale;
        scale /= 10;
    }
    return true;
}

// "HH:MM:SS[.ffffff]" to the end of the text.
std::optional<int64_t> ParseClock(std::string_view text) {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t fraction = 0;
    // "24:00:00" and "23:59:60" have the right form and fail only at the range checks, which stand
    // last because they read what the parsing filled in.
    if (!TakeDigits(text, 2, hours) || !TakeChar(text, ':') || !TakeDigits(text, 2, minutes) ||
        !TakeChar(text, ':') || !TakeDigits(text, 2, seconds) || !TakeFraction(text, fraction) ||
        hours > 23 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return ((hours * 60 + minutes) * 60 + seconds) * 1'000'000 + fraction;
}

}  // namespace

std::optional<int64_t> DaysOfDate(int32_t year, uint8_t month, uint8_t day) {
    static constexpr uint8_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return std::nullopt;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return std::nullopt;
    }
    // Days from civil: years counted from March, so that the leap day is the last of the year.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // The 400-year era is rounded down for negative years too: y = -1 gives era -1 and yearOfEra
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // 1970-01-01 has y = 1969, so era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135,080; 4 *
    // 146,097 + 135,080 - 719,468 is 0.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

bool ParseDate(std::string_view text, int32_t& year, uint8_t& month, uint8_t& day) {
    int64_t y = 0;
    int64_t m = 0;
    int64_t d = 0;
    if (!TakeDigits(text, 4, y) || !TakeChar(text, '-') || !TakeDigits(text, 2, m) ||
        !TakeChar(text, '-') || !TakeDigits(text, 2, d) || !text.empty()) {
        return false;
    }
    if (!DaysOfDate(static_cast<int32_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d))) {
        return false;
    }
    // Written only once the whole date is valid, so a refusal leaves the caller's values alone.
    year = static_cast<int32_t>(y);
    month = static_cast<uint8_t>(m);
    day = static_cast<uint8_t>(d);
    return true;
}

std::optional<int64_t> ParseTimeOfDay(std::string_view text, int64_t dateDays) {
    // A bare clock has a decimal digit at this position, if anything, so a 'T' marks the dated
    // form.
    if (text.size() > 10 && text[10] == 'T') {
        int32_t year = 0;
        uint8_t month = 0;
        uint8_t day = 0;
        if (!ParseDate(text.substr(0, 10), year, month, day)) {
            return std::nullopt;
        }
        const std::optional<int64_t> clock = ParseClock(text.substr(11));
        if (!clock) {
            return std::nullopt;
        }
        // ParseDate has already checked the date, so DaysOfDate has a value here. 23:59:59 on the
        // day before gives -86,400,000,000 + 86,399,000,000 = -1,000,000.
        return (*DaysOfDate(year, month, day) - dateDays) * kMicrosecondsPerDay + *clock;
    }
    return ParseClock(text);
}

std::optional<int64_t> ParseDuration(std::string_view text) {
    // The sign is applied to the finished sum, so that it covers the fraction: "-1:02.5" becomes
    // -62,500,000.
    const bool negative = TakeChar(text, '-');
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    int64_t fraction = 0;
    if (!TakeFraction(dot == std::string_view::npos ? std::string_view() : text.substr(dot),
                      fraction)) {
        return std::nullopt;
    }
    // Up to three colon-separated parts: [H:]M:SS or S alone.
    int64_t parts[3] = {0, 0, 0};
    size_t count = 0;
    while (true) {
        // Stops a fourth part before it is written past the end of `parts`.
        if (count == 3) {
            return std::nullopt;
        }
        // The seconds of a clock form have two digits; a lone seconds value may have more.
        const size_t colon = whole.find(':');
        std::string_view part = whole.substr(0, colon);
        if (!TakeNumber(part, 12, parts[count]) || !part.empty()) {
            return std::nullopt;
        }
        ++count;
        if (colon == std::string_view::npos) {
            break;
        }
        whole.remove_prefix(colon + 1);
        // Only the last part must have two digits: "1:5" is refused, "1:5:07" passes. A trailing
        // colon fails here as well.
        if (whole.size() != 2 && whole.find(':') == std::string_view::npos) {
            return std::nullopt;
        }
    }
    int64_t seconds = parts[0];
    if (count == 2) {
        // Only the leading part may exceed 59: "75:00" is 4,500 seconds, "1:75" is refused.
        if (parts[1] > 59) {
            return std::nullopt;
        }
        seconds = parts[0] * 60 + parts[1];
    } else if (count == 3) {
        if (parts[1] > 59 || parts[2] > 59) {
            return std::nullopt;
        }
        seconds = (parts[0] * 60 + parts[1]) * 60 + parts[2];
    }
    // Twelve digits of seconds are far below the 64-bit range in microseconds.
    const int64_t value = seconds * 1'000'000 + fraction;
    return negative ? -value : value;
}

std::optional<uint32_t> ParseId(std::string_view text) {
    int base = 10;
    // A leading zero alone does not change the base: "010" is ten. A bare "0x" stays decimal and
    // fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first foreign character and reports values above 4,294,967,295 as
    // errors, so both the error and the end position must be checked.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace racecase
