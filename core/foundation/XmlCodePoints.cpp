/*
 * Reads and writes single code points of UTF-8 and UTF-16, and tests whether bytes are well-formed
 * UTF-8. The readers are lenient and return -1 where no code point can be had; the test does not
 * use them but follows the stricter rules of WellFormedLength. The writers take an index and
 * return the next one, so calls chain, and a first pass with a null buffer tells the room that a
 * second one needs.
 */
#include "core/foundation/XmlCodePoints.h"

int32_t DecodeUtf8CodePoint(const unsigned char*& bytes, const unsigned char* end) {
    if (bytes >= end) {
        return -1;
    }
    const unsigned char lead = *bytes++;
    if (lead < 0x80) {
        return lead;
    }
    int continuations;
    int32_t value;
    if (lead < 0xE0) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        continuations = 2;
        value = lead & 0x0F;
    } else if (lead < 0xF8) {
        continuations = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < continuations; ++i) {
        // A byte below 0x80 ends the sequence but is not consumed, so the next call reads it as a
        // character of its own.
        if (bytes >= end || *bytes < 0x80) {
            return -1;
        }
        value = (value << 6) | (*bytes++ & 0x3F);
    }
    return value;
}

int32_t DecodeUtf16CodePoint(const char16_t*& units, const char16_t* end) {
    if (units >= end || *units == 0) {
        return -1;
    }
    const char16_t first = *units;
    if (first < 0xD800 || first > 0xDFFF) {
        ++units;
        return first;
    }
    // The pointer stays on the surrogate here, so a caller that wants to go on must step over it
    // itself.
    if (units + 1 >= end || units[1] == 0) {
        return -1;
    }
    const char16_t next = units[1];
    units += 2;
    // For example 0xD83D and 0xDE00 give 0xF400 + 0x200 + 0x10000, which is 0x1F600.
    return ((first & 0x3FF) << 10) + (next & 0x3FF) + 0x10000;
}

size_t EncodeUtf16CodePoint(uint32_t codePoint, char16_t* buffer, size_t index) {
    if (codePoint < 0x10000) {
        if (buffer != nullptr) {
            buffer[index] = static_cast<char16_t>(codePoint);
        }
        return index + 1;
    }
    if (buffer != nullptr) {
        codePoint -= 0x10000;
        buffer[index] = static_cast<char16_t>(0xD800 + ((codePoint >> 10) & 0x3FF));
        buffer[index + 1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    return index + 2;
}

size_t EncodeUtf8CodePoint(uint32_t codePoint, char* buffer, size_t index) {
    int count;
    unsigned char lead;
    if (codePoint < 0x80) {
        count = 1;
        lead = 0;
    } else if (codePoint < 0x800) {
        count = 2;
        lead = 0xC0;
    } else if (codePoint < 0x10000) {
        count = 3;
        lead = 0xE0;
    } else {
        count = 4;
        lead = 0xF0;
    }
    if (buffer != nullptr) {
        // The trailing bytes are filled from the last one back, six bits each, and what is left of
        // the value joins the lead: 0x20AC gives 0xAC, then 0x82, then 0xE0 | 2, so E2 82 AC.
        for (int i = count - 1; i > 0; --i) {
            buffer[index + static_cast<size_t>(i)] = static_cast<char>(0x80 | (codePoint & 0x3F));
            codePoint >>= 6;
        }
        buffer[index] = static_cast<char>(lead | codePoint);
    }
    return index + static_cast<size_t>(count);
}

namespace {

// The length of the well-formed UTF-8 sequence at `bytes` (RFC 3629: no overlong form, no
// surrogate, nothing above U+10FFFF, nothing cut off), or 0. The range of the first trailing
// byte is what rules out the overlong forms, the surrogates and the values too high.
size_t WellFormedLength(const unsigned char* bytes, const unsigned char* end) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - bytes) < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (bytes[i] < low || bytes[i] > high) {
            return 0;
        }
        // Only the first trailing byte has a narrowed range; the ones after it may be any
        // continuation byte.
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

}  // namespace

bool IsValidUtf8(const char* bytes, size_t count, size_t* counter) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + count;
    size_t sequences = 0;
    bool valid = true;
    // A zero byte ends the text just as the count does, which is why IsUtf8Text looks for one
    // first.
    while (p < end && *p != 0) {
        const size_t length = WellFormedLength(p, end);
        if (length == 0) {
            valid = false;
            break;
        }
        sequences += length > 1 ? 1 : 0;
        p += length;
    }
    if (counter != nullptr) {
        *counter = sequences;
    }
    return valid;
}

bool IsUtf8Text(std::string_view text) {
    return text.find('\0') == std::string_view::npos &&
           IsValidUtf8(text.data(), text.size(), nullptr);
}
