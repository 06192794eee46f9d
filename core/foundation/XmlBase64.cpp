/*
 * Turns bytes into Base64 text broken into lines, and such text back into bytes. Both directions
 * work on groups of 24 bits: three bytes on one side, four characters of six bits each on the
 * other, with "=" where no byte fills a character.
 */
#include "core/foundation/XmlBase64.h"

namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 64;

// The value of a Base64 character; characters outside the alphabet count as 0.
uint32_t ValueOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') {
        return static_cast<uint32_t>(c - u'A');
    }
    if (c >= u'a' && c <= u'z') {
        return static_cast<uint32_t>(c - u'a' + 26);
    }
    if (c >= u'0' && c <= u'9') {
        return static_cast<uint32_t>(c - u'0' + 52);
    }
    if (c == u'+') {
        return 62;
    }
    if (c == u'/') {
        return 63;
    }
    return 0;
}

}  // namespace

std::u16string Base64Encode(const uint8_t* bytes, size_t count) {
    std::u16string text = u"\r\n";
    // A full line of 64 characters takes 66 units with its line break: 48 bytes make 16 groups, so
    // 66 units plus 4 are reserved.
    text.reserve(2 + (count + 2) / 3 * 4 * 66 / 64 + 2);
    size_t line = 0;
    for (size_t i = 0; i < count; i += 3) {
        const size_t left = count - i;
        const uint32_t group = (static_cast<uint32_t>(bytes[i]) << 16) |
                               (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? static_cast<uint32_t>(bytes[i + 2]) : 0);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : u'=';
        text += left > 2 ? kAlphabet[group & 0x3F] : u'=';
        line += 4;
        if (line == kLineLength || left < 3) {
            text += u"\r\n";
            line = 0;
        }
    }
    return text;
}

size_t Base64Decode(std::u16string_view text, uint8_t* buffer, size_t size) {
    if (size == 0) {
        // An upper bound, since line breaks count as characters here: 10 units give 9 bytes.
        return text.size() / 4 * 3 + 3;
    }
    size_t written = 0;
    uint32_t group = 0;
    int characters = 0;
    int fills = 0;
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            continue;
        }
        if (c == u'=') {
            ++fills;
        }
        group = (group << 6) | (c == u'=' ? 0 : ValueOf(c));
        if (++characters < 4) {
            continue;
        }
        // Each "=" takes a byte off the group: "QQ==" has two, so the single byte 0x41 is written.
        const size_t bytes = static_cast<size_t>(fills >= 3 ? 0 : 3 - fills);
        // Tested before the group is written, so nothing goes past the buffer's end.
        if (written + bytes > size) {
            return 0;
        }
        for (size_t k = 0; k < bytes; ++k) {
            buffer[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
        }
        group = 0;
        characters = 0;
        fills = 0;
    }
    return written;
}
