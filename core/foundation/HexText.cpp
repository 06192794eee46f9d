/*
 * Converts bytes to hexadecimal text and back, high digit first, so that the byte 0xAB becomes
 * "ab". Reading is strict: one bad pair rejects the whole text.
 */
#include "core/foundation/HexText.h"

#include <charconv>
#include <system_error>

std::string ToHexText(const unsigned char* data, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
    }
    return text;
}

std::optional<std::vector<unsigned char>> FromHexText(std::string_view text) {
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        const char* first = text.data() + 2 * i;
        auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // from_chars stops at the first character that is no digit and still reports success if
        // one came before it. For "1g" it ends after the "1", so only the end position shows the
        // fault.
        if (error != std::errc() || end != first + 2) {
            return std::nullopt;
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    return bytes;
}
