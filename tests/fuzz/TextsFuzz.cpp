// Texts that operators type or files carry: times, seconds, dates, transponder codes and numbers.
// Nothing overflows (the sanitizers watch), and what a text reads as, written and read again,
// is the same value.
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

// The first byte of an input, modulo kKinds, picks the check, and MakeFuzzSeeds puts the same
// values in front of its texts. kKinds is the number of kinds and has to stay last.
enum Kind : uint8_t { kTime, kSeconds, kDate, kTransponder, kNumber, kXmlText, kKinds };

constexpr int64_t kMicrosPerDay = 86'400'000'000;
// The largest code, after masking to 29 bits, whose letter form CheckTransponder expects to read
// back.
constexpr uint32_t kLastLetterCode = 0x1A1DD75F;

// Dates are read as local midnight; in universal time a date formats back as itself.
const bool kUniversalZone = [] {
    setenv("TZ", "UTC", 1);
    // tzset takes over the TZ value set just before, so the two calls have to stay in this order.
    tzset();
    return true;
}();

void CheckTime(const std::string& text) {
    const int64_t time = ParseTimeText(text.c_str());
    // Below the 51 days from which a time shows as its time of day: four decimals read back.
    if (time < 0 || time >= 51 * kMicrosPerDay)
        return;
    char buffer[64];
    // Both layouts are tried, and each has to read back to the same time.
    for (const int compact : {0, 1}) {
        FUZZ_CHECK(FormatTimeSpan(buffer, sizeof buffer, time, compact, 4, false) != nullptr);
        // Four decimals hold steps of 100 microseconds and the rest is cut, not rounded:
        // 3'723'456'789 has to come back as 3'723'456'700.
        FUZZ_CHECK(ParseTimeText(buffer) == time - time % 100);
    }
}

void CheckSeconds(const std::string& text) {
    const int64_t micros = ParseSecondsText(text.c_str());
    // The smallest int64 is the mark of a refused text. Leaving here also keeps the negation below
    // from overflowing, as that value has no positive counterpart.
    if (micros == std::numeric_limits<int64_t>::min())
        return;
    const uint64_t magnitude = micros < 0 ? static_cast<uint64_t>(-micros) : micros;
    char buffer[64];
    // The sign is written on its own because the whole seconds can be zero: -500'000 gives
    // "-0.500000", where a plain division would lose the minus.
    std::snprintf(buffer, sizeof buffer, "%s%" PRIu64 ".%06" PRIu64, micros < 0 ? "-" : "",
                  magnitude / 1'000'000, magnitude % 1'000'000);
    FUZZ_CHECK(ParseSecondsText(buffer) == micros);
}

void CheckDate(const std::string& text) {
    // Holds once the initializer above has run; before that the constant would still read false.
    FUZZ_CHECK(kUniversalZone);
    const int64_t date = ParseIsoDate(text.c_str());
    // Zero counts as no date, so a text that reads as day zero goes unchecked as well.
    if (date == 0)
        return;
    FUZZ_CHECK(date % kMicrosPerDay == 0);
    char buffer[64];
    FormatIsoDate(buffer, sizeof buffer, date);
    FUZZ_CHECK(ParseIsoDate(buffer) == date);
}

// There is no early return for a refused text: whatever code the parser gives goes through all the
// formatters.
void CheckTransponder(const std::string& text) {
    const uint32_t code = ParseTransponderCode(text.c_str());
    std::u16string wide(text.begin(), text.end());
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Bytes from 0x80 up may be negative as char and would widen to other characters, so the two
    // parsers are compared on ASCII texts only.
    if (ascii)
        FUZZ_CHECK(ParseTransponderCodeW(wide.c_str()) == code);
    char buffer[64];
    FormatTransponderCode(buffer, sizeof buffer, code);
    char16_t wideBuffer[64];
    FormatTransponderCodeW(wideBuffer, 64, code);
    FUZZ_CHECK(std::u16string(wideBuffer) == std::u16string(buffer, buffer + std::strlen(buffer)));
    // Only the low 29 bits are expected back. 0xFFFFFFFF masks to 0x1FFFFFFF, which lies above
    // kLastLetterCode, so that code skips the check.
    if ((code & 0x1FFFFFFF) <= kLastLetterCode)
        FUZZ_CHECK(ParseTransponderCode(buffer) == (code & 0x1FFFFFFF));
    FormatLongTransponderCode(buffer, sizeof buffer, code);
}

void CheckNumber(const std::string& text) {
    const int32_t integer = ParseInt(text);
    FUZZ_CHECK(ParseInt(FormatInt64(integer)) == integer);
    // The results of the floating-point calls are not compared; they run for the sanitizers to
    // watch.
    ParseFloat(text);
    const double value = ParseDouble(text);
    FormatDouble(value);
    FormatDoubleShort(value);
}

void CheckXmlText(const std::string& text) {
    // A text that already looks encoded has to survive too: "&amp;" comes back as those five
    // characters, not as a single ampersand.
    FUZZ_CHECK(XmlDecode(XmlEncode(text)) == text);
    FUZZ_CHECK(EscapeXml(text) == XmlEncode(text));
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    char time[64];
    // 3'723'456'700 microseconds are 1 hour, 2 minutes and 3.4567 seconds, so four decimals lose
    // nothing.
    FormatTimeSpan(time, sizeof time, 3'723'456'700, 1, 4, false);
    char date[64];
    FormatIsoDate(date, sizeof date, 19'783 * kMicrosPerDay);
    char code[64];
    FormatTransponderCode(code, sizeof code, 0x6000000 + 12345);
    return {std::string(1, kTime) + time,
            std::string(1, kTime) + "9999999999:59:59.9999",
            std::string(1, kSeconds) + "9223372036854.775807",
            std::string(1, kSeconds) + "-12.5",
            std::string(1, kDate) + date,
            std::string(1, kDate) + "2000-4000000-1",
            std::string(1, kTransponder) + code,
            std::string(1, kTransponder) + "4294967295",
            std::string(1, kNumber) + " -2147483649",
            std::string(1, kNumber) + "1e400",
            std::string(1, kXmlText) + "a&amp;<b>\"'"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t kind = input.Byte() % kKinds;
    // The parsers take terminated texts: the input up to its first zero.
    std::string text = input.Rest();
    // Without a zero, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    switch (kind) {
        case kTime: CheckTime(text); break;
        case kSeconds: CheckSeconds(text); break;
        case kDate: CheckDate(text); break;
        case kTransponder: CheckTransponder(text); break;
        case kNumber: CheckNumber(text); break;
        case kXmlText: CheckXmlText(text); break;
    }
    return 0;
}
