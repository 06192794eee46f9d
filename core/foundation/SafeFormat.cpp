/*
 * Expands printf-like formats against a list of typed arguments instead of C varargs. Both public
 * functions walk the text with the same ParseConversion, so the letters one reports are the
 * conversions the other carries out. The argument's own kind, not the letter alone, decides how it
 * is turned into text and padded.
 */
#include "core/foundation/SafeFormat.h"

#include <charconv>
#include <cstdint>

namespace {

// A failed parse leaves valid false and length 0, so the caller has to step over the "%" itself.
struct Conversion {
    bool valid = false;
    bool leftAlign = false;
    bool zeroPad = false;
    unsigned width = 0;
    char letter = 0;    // 's', 'd', 'u', 'x' or '%'
    size_t length = 0;  // characters from the "%" on
};

// Reads the conversion that starts with the "%" at format[start].
Conversion ParseConversion(std::string_view format, size_t start) {
    Conversion c;
    size_t i = start + 1;
    if (i < format.size() && format[i] == '%') {
        c.valid = true;
        c.letter = '%';
        c.length = 2;
        return c;
    }
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
        (format[i] == '-' ? c.leftAlign : c.zeroPad) = true;
    }
    unsigned digits = 0;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i, ++digits) {
        c.width = c.width * 10 + static_cast<unsigned>(format[i] - '0');
    }
    // Limits the width to 99, so a format can't ask for huge padding. Leading zeros were already
    // taken as flags and don't count: "%005d" has one digit.
    if (digits > 2) {
        return c;
    }
    // The length is skipped without being kept, because the argument carries its own type.
    for (unsigned l = 0; l < 2 && i < format.size() && format[i] == 'l'; ++l) {
        ++i;
    }
    if (i >= format.size()) {
        return c;
    }
    switch (format[i]) {
        case 's':
            c.letter = 's';
            break;
        case 'd':
        case 'i':
            c.letter = 'd';
            break;
        case 'u':
            c.letter = 'u';
            break;
        case 'x':
            c.letter = 'x';
            break;
        default:
            return c;
    }
    c.valid = true;
    c.length = i + 1 - start;
    return c;
}

// An unsigned argument prints as unsigned even under "d", so a large value doesn't come out
// negative.
std::string IntegerText(const CFormatArg& arg, char letter) {
    char digits[24];
    std::to_chars_result result{};
    if (letter == 'x') {
        result = std::to_chars(digits, digits + sizeof digits, arg.GetUnsigned(), 16);
    } else if (letter == 'u' || arg.GetKind() == CFormatArg::Kind::kUnsigned) {
        result = std::to_chars(digits, digits + sizeof digits, arg.GetUnsigned());
    } else {
        result = std::to_chars(digits, digits + sizeof digits, arg.GetSigned());
    }
    return std::string(digits, result.ptr);
}

// The width counts bytes, not characters. The padding is worked out before the sign is split off:
// -42 under "%06d" gets three zeros and gives "-00042".
void AppendPadded(std::string& out, std::string_view text, const Conversion& c, bool numeric) {
    const size_t pad = c.width > text.size() ? c.width - text.size() : 0;
    if (c.leftAlign) {
        out.append(text);
        out.append(pad, ' ');
        return;
    }
    if (c.zeroPad && numeric) {
        // Zeros go between the sign and the digits.
        if (!text.empty() && text[0] == '-') {
            out += '-';
            text.remove_prefix(1);
        }
        out.append(pad, '0');
    } else {
        out.append(pad, ' ');
    }
    out.append(text);
}

}  // namespace

std::string SafeFormat(std::string_view format, std::span<const CFormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t next = 0;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        const Conversion c = ParseConversion(format, i);
        // Only the "%" is copied here; what follows is read again as ordinary text, so "%5q" comes
        // out unchanged.
        if (!c.valid) {
            out += format[i++];
            continue;
        }
        i += c.length;
        if (c.letter == '%') {
            out += '%';
            continue;
        }
        // The conversion's characters are already passed, so it vanishes from the output while the
        // rest of the format is still processed.
        if (next >= args.size()) {
            continue;
        }
        const CFormatArg& arg = args[next++];
        if (arg.GetKind() == CFormatArg::Kind::kText) {
            AppendPadded(out, arg.GetText(), c, false);
        } else {
            AppendPadded(out, IntegerText(arg, c.letter == 's' ? 'd' : c.letter), c, true);
        }
    }
    return out;
}

std::string GetFormatConversions(std::string_view format) {
    std::string letters;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const Conversion c = ParseConversion(format, i);
        // Moves on by one character, as SafeFormat does, so both resume at the same place: "%-%d"
        // gives "?d".
        if (!c.valid) {
            letters += '?';
            ++i;
            continue;
        }
        if (c.letter != '%') {
            letters += c.letter;
        }
        i += c.length;
    }
    return letters;
}
