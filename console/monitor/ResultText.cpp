/*
 * Turns short texts into colours, alignment flags and numbers, and the first two back into text.
 * The readers share a position that each helper moves past what it has matched, so a form is a
 * chain of helpers joined with || that stops at the first mismatch. Numbers are gathered unsigned,
 * where overflow wraps by definition, and are cast to signed or cut to a byte at the end. An
 * output colour is assigned only after a whole form has matched.
 */
#include "console/monitor/ResultText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void SkipBlanks(std::string_view text, size_t& at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional white space, an optional sign and at least one digit, wrapping modulo 2^32.
bool ReadSignedNumber(std::string_view text, size_t& at, uint32_t& value) {
    SkipBlanks(text, at);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // On failure the position may already be past blanks and a sign, while the value is untouched;
    // callers give up the whole form then.
    if (at >= text.size() || !IsDigit(text[at])) {
        return false;
    }
    uint32_t number = 0;
    while (at < text.size() && IsDigit(text[at])) {
        number = number * 10U + static_cast<uint32_t>(text[at] - '0');
        ++at;
    }
    // Negating in unsigned arithmetic keeps the wrap defined: "-1" gives 4294967295, whose low
    // byte is 255 as a colour part.
    value = negative ? 0U - number : number;
    return true;
}

// The literal part of a form: each blank of it matches any white space.
bool MatchLiteral(std::string_view text, size_t& at, std::string_view literal) {
    for (const char expected : literal) {
        // A blank in the form never fails, so "rgb(1,2,3)" and "rgb(1 , 2..." differ: white space
        // is accepted after the comma but not before it.
        if (expected == ' ') {
            SkipBlanks(text, at);
        } else if (at < text.size() && text[at] == expected) {
            ++at;
        } else {
            return false;
        }
    }
    return true;
}

// After optional white space, a field of at most two characters: an optional sign and
// hexadecimal digits.
bool ReadHexByte(std::string_view text, size_t& at, uint32_t& value) {
    SkipBlanks(text, at);
    bool negative = false;
    int width = 2;
    // The sign uses up one of the two characters, so "-f" is read as minus 15, which leaves 241 in
    // the low byte.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
        --width;
    }
    const char* first = text.data() + at;
    // The end is held inside the text, so a short text gives a shorter or empty field; from_chars
    // reports an error for an empty one.
    const char* last = first + std::min(static_cast<size_t>(width), text.size() - at);
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number, 16);
    if (error != std::errc()) {
        return false;
    }
    // Moves only past the digits used. "#1 2 3" therefore reads as 1, 2 and 3, while "#abc" reads
    // ab and c and then fails for want of a third part.
    at += static_cast<size_t>(end - first);
    value = negative ? 0U - number : number;
    return true;
}

bool ParseRgb(std::string_view text, COLORREF& color) {
    size_t at = 0;
    uint32_t parts[3] = {};
    if (!MatchLiteral(text, at, "rgb(") || !ReadSignedNumber(text, at, parts[0]) ||
        !MatchLiteral(text, at, ", ") || !ReadSignedNumber(text, at, parts[1]) ||
        !MatchLiteral(text, at, ", ") || !ReadSignedNumber(text, at, parts[2])) {
        return false;
    }
    // Each part keeps its low 8 bits, so 300 becomes 44. Nothing after the third number is
    // examined.
    color = RGB(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                static_cast<uint8_t>(parts[2]));
    return true;
}

bool ParseHash(std::string_view text, COLORREF& color) {
    size_t at = 0;
    uint32_t parts[3] = {};
    if (!MatchLiteral(text, at, "#") || !ReadHexByte(text, at, parts[0]) ||
        !ReadHexByte(text, at, parts[1]) || !ReadHexByte(text, at, parts[2])) {
        return false;
    }
    color = RGB(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                static_cast<uint8_t>(parts[2]));
    return true;
}

// Blanks, then unsigned decimal digits wrapping modulo 2^32; no digit gives 0.
uint32_t ReadExpressionNumber(std::string_view text, size_t& at) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    uint32_t number = 0;
    while (at < text.size() && IsDigit(text[at])) {
        number = number * 10U + static_cast<uint32_t>(text[at] - '0');
        ++at;
    }
    return number;
}

// Covers the two divisions that C++ leaves undefined, a zero divisor and INT_MIN by -1, before
// dividing with truncation toward zero.
int32_t Divide(int32_t dividend, int32_t divisor) {
    if (divisor == 0) {
        return 0;
    }
    if (dividend == std::numeric_limits<int32_t>::min() && divisor == -1) {
        return dividend;
    }
    return dividend / divisor;
}

}  // namespace

bool ParseColorText(std::string_view text, COLORREF& color) {
    // Each form starts again from the beginning of the text, so a failed first attempt does not
    // affect the second.
    return ParseRgb(text, color) || ParseHash(text, color);
}

std::string FormatColorText(COLORREF color) {
    return "rgb(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) +
           ", " + std::to_string(GetBValue(color)) + ")";
}

unsigned ParseAlignment(std::string_view text) {
    unsigned flags = 0;
    // The first word of each pair wins when both occur, so at most one horizontal and one vertical
    // flag is set.
    if (text.find("right") != std::string_view::npos) {
        flags |= DT_RIGHT;
    } else if (text.find("hcenter") != std::string_view::npos) {
        flags |= DT_CENTER;
    }
    if (text.find("bottom") != std::string_view::npos) {
        flags |= DT_BOTTOM;
    } else if (text.find("vcenter") != std::string_view::npos) {
        flags |= DT_VCENTER;
    }
    return flags;
}

std::string FormatAlignment(unsigned flags) {
    std::string text = (flags & DT_RIGHT) != 0    ? "right"
                       : (flags & DT_CENTER) != 0 ? "hcenter"
                                                  : "left";
    text += ';';
    text += (flags & DT_BOTTOM) != 0 ? "bottom" : (flags & DT_VCENTER) != 0 ? "vcenter" : "top";
    return text;
}

// There is no precedence: "10+5*2" gives 30. A leading sign works because the missing first number
// counts 0, so "-5" is 0 minus 5.
int32_t EvaluatePositionExpression(std::string_view text) {
    size_t at = 0;
    // Unsigned arithmetic wraps as two's complement would; the result is taken back as signed.
    uint32_t value = ReadExpressionNumber(text, at);
    for (;;) {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        // The position moves past the operator before the operand is read; each pass thus consumes
        // at least one character and the loop ends.
        const char op = text[at++];
        if (op != '+' && op != '-' && op != '*' && op != '/') {
            break;
        }
        const uint32_t operand = ReadExpressionNumber(text, at);
        switch (op) {
            case '+':
                value += operand;
                break;
            case '-':
                value -= operand;
                break;
            case '*':
                value *= operand;
                break;
            default:
                // Division needs the signed values: "0-10/3" divides -10 by 3 and gives -3, where
                // unsigned division would give a huge number.
                value = static_cast<uint32_t>(
                    Divide(static_cast<int32_t>(value), static_cast<int32_t>(operand)));
                break;
        }
    }
    return static_cast<int32_t>(value);
}

int32_t ReadDecimalText(std::string_view text) {
    size_t at = 0;
    uint32_t value = 0;
    return ReadSignedNumber(text, at, value) ? static_cast<int32_t>(value) : 0;
}
