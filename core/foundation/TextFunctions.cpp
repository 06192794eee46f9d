/*
 * Escapes, trims, splits, compares, formats and parses text independently of the process's locale.
 * Numbers go through to_chars, from_chars or a private "C" locale, and letter case is folded for
 * ASCII only, so the bytes of multi-byte UTF-8 characters pass through unchanged. The escaping
 * functions all end in AppendReplacingChars, while the display formatters for doubles share one
 * rule for values near zero. Nothing is remembered between calls except the "C" locales, which are
 * created on first use and then only read.
 */
#include "core/foundation/TextFunctions.h"

#include "core/foundation/DecimalText.h"
#include "core/foundation/TextEncoding.h"

#include <locale.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// The position of a character here is the index of its entity in kXmlEntities, for encoding and
// decoding alike: '&' is at 1, and so is "&amp;". Change the order of both together.
constexpr std::string_view kXmlCharacters = "<&>'\"";
constexpr std::array<std::string_view, 5> kXmlEntities = {"&lt;", "&amp;", "&gt;", "&apos;",
                                                          "&quot;"};

// Values this close to zero are too small to show.
constexpr double kSmallestShown = 0.0001;

// Goes over the source once and never looks at what it has inserted, so "&lt;" is encoded as
// "&amp;lt;" and no further. A character whose index has no replacement is copied as it is.
void AppendReplacingChars(std::string& result, std::string_view text, std::string_view characters,
                          std::span<const std::string_view> replacements) {
    for (const char c : text) {
        const size_t index = characters.find(c);
        if (index != std::string_view::npos && index < replacements.size()) {
            result.append(replacements[index]);
        } else {
            result.push_back(c);
        }
    }
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// "%.<precision>g" as printf writes it in the "C" locale.
std::string FormatGeneral(double value, int precision = 6) {
    // The longest results, at the 15 digits FormatDoubleStored asks for, take little more than 20
    // characters with sign, point and exponent. A much larger precision would need a larger
    // buffer.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

// "%g" of values outside the band around zero; for values inside it, the caller's text.
std::string FormatOutsideZeroBand(double value, const char* nearZero) {
    // Both limits are exclusive, so exactly 0.0001 still counts as near zero. NaN fails both
    // comparisons and gives the caller's text too.
    if (value > kSmallestShown) {
        return FormatGeneral(value);
    }
    if (value < -kSmallestShown) {
        return "-" + FormatGeneral(-value);
    }
    return nearZero;
}

std::string FormatMacBytes(const uint8_t (&bytes)[6], bool dashes) {
    // Six pairs of digits and five dashes make 17 characters, plus the terminating null.
    char buffer[18];
    std::snprintf(buffer, sizeof buffer,
                  dashes ? "%02X-%02X-%02X-%02X-%02X-%02X" : "%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return buffer;
}

// The "C" locale for strtod_l and strftime_l, created once for the process.
class CLocale {
public:
    CLocale() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    ~CLocale() {
        if (m_locale != static_cast<locale_t>(nullptr)) {
            freelocale(m_locale);
        }
    }
    // A copy would free the same locale handle a second time.
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

}  // namespace

std::string XmlEncode(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 10 + 7);
    AppendReplacingChars(result, text, kXmlCharacters, kXmlEntities);
    return result;
}

std::string XmlDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            const std::string_view rest = text.substr(i);
            // An '&' that starts none of the five entities is kept as text, so "&#65;" stays as it
            // is. Decoded characters are not looked at again: "&amp;lt;" gives "&lt;", not "<".
            const auto* entity =
                std::find_if(kXmlEntities.begin(), kXmlEntities.end(),
                             [rest](std::string_view name) { return rest.starts_with(name); });
            if (entity != kXmlEntities.end()) {
                result.push_back(
                    kXmlCharacters[static_cast<size_t>(entity - kXmlEntities.begin())]);
                // One less than the entity's length, because the loop's own increment takes the
                // last step.
                i += entity->size() - 1;
                continue;
            }
        }
        result.push_back(c);
    }
    return result;
}

std::string EscapeXml(std::string_view text) {
    // Gives the same text as XmlEncode; only the memory reserved beforehand differs.
    return ReplaceChars(text, kXmlCharacters, kXmlEntities);
}

std::string EscapeBackslashQuotes(std::string_view text) {
    static constexpr std::array<std::string_view, 2> kReplacements = {"\\\"", "\\\\"};
    return ReplaceChars(text, "\"\\", kReplacements);
}

std::string ReplaceChars(std::string_view text, std::string_view characters,
                         std::span<const std::string_view> replacements) {
    std::string result;
    result.reserve(text.size());
    AppendReplacingChars(result, text, characters, replacements);
    return result;
}

std::string EscapeAmpersands(std::string_view text) {
    static constexpr std::array<std::string_view, 1> kReplacements = {"&&"};
    return ReplaceChars(text, "&", kReplacements);
}

void MakeValidFileName(std::string& name) {
    static constexpr std::string_view kRefused = "\"*/:<>?[\\]{|}";
    for (size_t i = 0; i < name.size(); ++i) {
        const bool refused = kRefused.find(name[i]) != std::string_view::npos;
        // The first character becomes '_' rather than a space, so the name never starts with a
        // space: "*a:b" turns into "_a b". Each byte is replaced by one byte, so the length stays
        // the same.
        if (i == 0 && (refused || name[i] == ' ')) {
            name[i] = '_';
        } else if (refused) {
            name[i] = ' ';
        }
    }
}

int CompareNoCase(std::string_view first, std::string_view second) {
    const size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        // Compared as unsigned bytes, so that non-ASCII bytes sort after ASCII whether or not char
        // is signed. Folding to upper case also fixes where punctuation sorts: '_' comes after
        // every letter.
        const auto a = static_cast<unsigned char>(AsciiUpper(first[i]));
        const auto b = static_cast<unsigned char>(AsciiUpper(second[i]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (first.size() == second.size()) {
        return 0;
    }
    return first.size() < second.size() ? -1 : 1;
}

void MakeLower(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
}

void MakeUpper(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(), AsciiUpper);
}

void TrimLeft(std::string& text) {
    // When the text holds nothing but spaces, the search gives npos, which as a count erases
    // everything.
    text.erase(0, text.find_first_not_of(' '));
}

void TrimRight(std::string& text) {
    const size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
    // An empty search text would match at every position without moving forward, and the loop
    // below would never end.
    if (search.empty()) {
        return;
    }
    size_t found = text.find(search);
    if (found == std::string::npos) {
        return;
    }
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    // The search goes on in the original text behind the last match, so a replacement that
    // contains the search text is not replaced again. Matches do not overlap: "aa" to "b" turns
    // "aaa" into "ba".
    for (; found != std::string::npos; found = text.find(search, copied)) {
        result.append(text, copied, found - copied);
        result.append(replacement);
        copied = found + search.size();
    }
    result.append(text, copied);
    text = std::move(result);
}

std::string ExtractToken(std::string& source, char delimiter, bool& sourceWasEmpty) {
    // Tells the end of the source from an empty token: ";b" first gives "" with false. The source
    // "a;" gives "a" and is then empty, so no empty token is reported after a closing delimiter.
    sourceWasEmpty = source.empty();
    if (sourceWasEmpty) {
        return {};
    }
    const size_t found = source.find(delimiter);
    if (found != std::string::npos) {
        std::string token = source.substr(0, found);
        source.erase(0, found + 1);
        return token;
    }
    std::string token = std::move(source);
    source.clear();
    // Only the last token gets here. It loses the first '\r' and the first '\n' wherever they
    // stand; tokens cut at a delimiter keep theirs.
    for (const char lineEnd : {'\r', '\n'}) {
        const size_t at = token.find(lineEnd);
        if (at != std::string::npos) {
            token.erase(at, 1);
        }
    }
    return token;
}

bool IsNumericText(const std::u16string& text, size_t count, bool resultWhenEmpty) {
    if (text.empty() || count == 0) {
        return resultWhenEmpty;
    }
    const std::string utf8 = WStringToUtf8(text);
    // The count is applied to UTF-8 bytes but gives the same answer as UTF-16 units: up to the
    // first non-ASCII character the two agree, and that character's lead byte fails the test. Only
    // the characters are checked, not the form, so "1.2.3" passes.
    const std::string_view checked = std::string_view(utf8).substr(0, count);
    return std::all_of(checked.begin(), checked.end(),
                       [](char c) { return IsAsciiDigit(c) || c == '.' || c == ','; });
}

int ClampInt(int value, int minimum, int maximum) {
    if (value < minimum) {
        return minimum;
    }
    return value > maximum ? maximum : value;
}

std::string FormatDouble(double value) {
    // Exact zero shows as "0" and a tiny value such as 0.00005 as "--"; FormatDoubleShort shows
    // "0" for both.
    return value == 0.0 ? "0" : FormatOutsideZeroBand(value, "--");
}

std::string FormatDoubleShort(double value) {
    return FormatOutsideZeroBand(value, "0");
}

std::string FormatDoubleStored(double value) {
    // A double holds any decimal number of 15 significant digits faithfully, so such a number
    // reads back as written. 17 digits would turn 0.1 into 0.10000000000000001.
    return FormatGeneral(value, 15);
}

std::string FormatInt64(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatIpAddress(uint32_t address) {
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return buffer;
}

std::string FormatVersion(uint32_t version, uint64_t build) {
    char buffer[64];
    // The version packs 8 bits of major, 8 of minor and 16 of release: 0x01020003 is "1.2.3". The
    // largest 64-bit build number means no build is shown; others are written in hexadecimal.
    const unsigned major = version >> 24;
    const unsigned minor = (version >> 16) & 0xFF;
    const unsigned release = version & 0xFFFF;
    if (build == std::numeric_limits<uint64_t>::max()) {
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u", major, minor, release);
    } else {
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u build %" PRIx64, major, minor, release,
                      build);
    }
    return buffer;
}

std::string FormatMacAddress(uint32_t low, uint32_t high, bool dashes) {
    // The lowest byte comes first: low 0x44332211 with high 0x6655 gives 11-22-33-44-55-66. The
    // upper 16 bits of high are ignored.
    const uint8_t bytes[6] = {static_cast<uint8_t>(low),       static_cast<uint8_t>(low >> 8),
                              static_cast<uint8_t>(low >> 16), static_cast<uint8_t>(low >> 24),
                              static_cast<uint8_t>(high),      static_cast<uint8_t>(high >> 8)};
    return FormatMacBytes(bytes, dashes);
}

std::string FormatDeviceMac(uint32_t deviceNumber, bool dashes) {
    // Only the low 24 bits of the device number enter the address, so numbers that differ only
    // above them share one.
    const uint8_t bytes[6] = {0x0A,
                              0x5C,
                              0xE1,
                              static_cast<uint8_t>(deviceNumber >> 16),
                              static_cast<uint8_t>(deviceNumber >> 8),
                              static_cast<uint8_t>(deviceNumber)};
    return FormatMacBytes(bytes, dashes);
}

double ParseDouble(const char* text) {
    static const CLocale cLocale;
    if (text == nullptr || cLocale.Get() == static_cast<locale_t>(nullptr)) {
        return 0.0;
    }
    // The "C" locale keeps '.' as the decimal point whatever locale the process has set. Text
    // after the number is ignored, and text without a number gives 0.
    return strtod_l(text, nullptr, cLocale.Get());
}

double ParseDouble(const std::string& text) {
    return ParseDouble(text.c_str());
}

// Gathers the digits and one power of ten, then has from_chars convert the rebuilt text. "1.25e3"
// becomes the digits 125 with exponent -2 + 3 = 1, read as "125e1", which is 1250.
double ParseFloat(std::string_view text) {
    // Exponents beyond this are infinity or zero for every mantissa a text can hold.
    constexpr int64_t kExponentLimit = 100'000'000;
    bool negative = false;
    size_t i = SkipSpaceAndSign(text, negative);
    // The digits without the decimal point, and the power of ten they are to be scaled by.
    std::string digits;
    int64_t exponent = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
        digits.push_back(text[i]);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsAsciiDigit(text[i]); ++i) {
            digits.push_back(text[i]);
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        int64_t written = 0;
        for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
            // Capped at every digit, so an exponent of any length cannot overflow. An 'e' without
            // digits behind it counts as exponent 0.
            written = std::min(written * 10 + (text[i] - '0'), kExponentLimit);
        }
        exponent += negativeExponent ? -written : written;
    }

    const size_t firstSignificant = digits.find_first_not_of('0');
    double value = 0.0;
    // With no digit but zeros the value stays 0 whatever the exponent, so "0e999" does not become
    // infinity.
    if (firstSignificant != std::string::npos) {
        digits.erase(0, firstSignificant);
        // The value is 0.ddd times ten to this power: 125e1 has 3 + 1 = 4, for 0.125e4. Below the
        // lower limit neither branch runs and the value stays 0.
        const int64_t magnitude = static_cast<int64_t>(digits.size()) + exponent;
        if (magnitude > kExponentLimit) {
            value = HUGE_VAL;
        } else if (magnitude >= -kExponentLimit) {
            digits.push_back('e');
            digits.append(FormatInt64(exponent));
            const auto result =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // from_chars reports overflow and underflow with the same code and leaves the value
            // alone, so the magnitude decides: "1e400" has 401 and gives infinity, "1e-400" has
            // -399 and gives 0.
            if (result.ec == std::errc::result_out_of_range) {
                value = magnitude > 0 ? HUGE_VAL : 0.0;
            }
        }
    }
    return negative ? -value : value;
}

int32_t ParseInt(std::string_view text) {
    bool negative = false;
    size_t i = SkipSpaceAndSign(text, negative);
    // Kept within one step of the 32-bit range, so that it never overflows.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // The cap of 2147483648 lets the smallest value, -2147483648, through exactly, while the same
    // digits without a minus are clamped to 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

size_t Utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    size_t end = maxBytes;
    // text[end] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so the cut moves back: "a" and a two-byte character with room for 2 bytes give 1.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

int64_t NumberFromDigits(std::string_view text) {
    constexpr int kMaxDigits = 18;
    int64_t number = 0;
    int digits = 0;
    for (const char c : text) {
        // Anything but a digit is skipped, a minus sign included: "12-34" gives 1234. Digits after
        // the 18th are dropped, since 18 nines still fit in 64 bits; leading zeros count among the
        // 18.
        if (c >= '0' && c <= '9' && digits < kMaxDigits) {
            number = number * 10 + (c - '0');
            ++digits;
        }
    }
    return number;
}

std::string FormatClassicTime(const char* format, const struct tm& time) {
    static const CLocale cLocale;
    // Starts out empty, so the result is an empty text when the locale could not be created.
    char text[128] = "";
    if (cLocale.Get() != static_cast<locale_t>(nullptr)) {
        strftime_l(text, sizeof text, format, &time, cLocale.Get());
    }
    return text;
}
