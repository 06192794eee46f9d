/*
 * Converts transponder codes between their 32-bit value and their text, which is either a plain
 * decimal number or letters, a dash and five digits. The letters are the digits of a base-15
 * number, and each step of that number is worth 100,000. FormatTransponderCode and
 * ParseTransponderCode share the letter table and constants, so changing one of these alters both
 * directions.
 */
#include "core/foundation/TransponderCodes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/foundation/DecimalText.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/WideBuffer.h"

namespace {

constexpr char kLetters[] = "CFGHKLNPRSTVWXZ";
constexpr uint32_t kCodeMask = 0x1FFFFFFF;
constexpr uint32_t kFirstLetterCode = 0x6000000;
constexpr uint32_t kPerLetterValue = 100'000;

// The remainder picks the lowest base-15 digit, so callers only divide by 15 or 225 to reach the
// higher ones.
char LetterOf(uint32_t value) {
    return kLetters[value % 15];
}

}  // namespace

char* FormatTransponderCode(char* buffer, size_t size, uint32_t code) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    const uint32_t c = code & kCodeMask;
    if (c < kFirstLetterCode) {
        std::snprintf(buffer, size, "%u", c);
        return buffer;
    }
    const uint32_t v = c - kFirstLetterCode;
    const uint32_t n = v / kPerLetterValue;
    // Code 102275641 leaves v = 1612345 and n = 16, which gives the letters C, F, F and the text
    // "FF-12345".
    char letters[4] = {LetterOf(n / 225), LetterOf(n / 15), LetterOf(n), '\0'};
    // Below 225 the first letter is "C" (zero) and is left out.
    const char* shown = letters[0] == 'C' ? letters + 1 : letters;
    std::snprintf(buffer, size, "%s-%05u", shown, v % kPerLetterValue);
    return buffer;
}

char16_t* FormatTransponderCodeW(char16_t* buffer, size_t size, uint32_t code) {
    char text[32];
    FormatTransponderCode(text, sizeof text, code);
    return CopyToWideBuffer(buffer, size, text);
}

uint32_t ParseTransponderCode(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(text);
    // At least four characters guarantee three for the letter lookups even after a dash is
    // removed.
    if (length < 4) {
        return static_cast<uint32_t>(ReadLeadingInteger(text));
    }
    std::string upper(text, length);
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    if (const size_t dash = upper.find('-'); dash != std::string::npos) {
        upper.erase(dash, 1);
    }
    // Two letters and five digits: restores the leading "C" that formatting leaves out, so
    // "FF12345" becomes "CFF12345".
    if (upper.size() == 7) {
        upper.insert(upper.begin(), 'C');
    }
    const int i = TransponderLetterIndex(upper[0]);
    const int j = TransponderLetterIndex(upper[1]);
    const int k = TransponderLetterIndex(upper[2]);
    // A plain number ends up here, and is read from the original text because `upper` may have
    // gained a "C".
    if (i < 0 || j < 0 || k < 0) {
        return static_cast<uint32_t>(ReadLeadingInteger(text));
    }
    const auto n = static_cast<uint32_t>(i * 225 + j * 15 + k);
    // Arithmetic in 32 bits: digits beyond five run into the letters' value, as they always did.
    return kFirstLetterCode + n * kPerLetterValue +
           static_cast<uint32_t>(ReadLeadingInteger(upper.c_str() + 3));
}

uint32_t ParseTransponderCodeW(const char16_t* text) {
    return text == nullptr ? 0 : ParseTransponderCode(WideToUtf8(text).c_str());
}

char* FormatLongTransponderCode(char* buffer, size_t size, uint32_t code) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    if ((code & 0x1A000000) == 0) {
        std::snprintf(buffer, size, "%u", code);
        return buffer;
    }
    // 24 bits keep n at 167 or less, so the first letter after "P" is always "C".
    const uint32_t low = code & 0xFFFFFF;
    const uint32_t n = low / kPerLetterValue;
    std::snprintf(buffer, size, "P%c%c%c-%05u", LetterOf(n / 225), LetterOf(n / 15), LetterOf(n),
                  low % kPerLetterValue);
    return buffer;
}

int TransponderLetterIndex(char letter) {
    // strchr would also find the terminator, giving index 15, so the null character is ruled out
    // first. Only upper-case letters match.
    const char* found = letter != '\0' ? std::strchr(kLetters, letter) : nullptr;
    return found != nullptr ? static_cast<int>(found - kLetters) : -1;
}
