/*
 * Builds text in a fixed buffer for places where allocating is not possible. The appending methods
 * all end in Append, which cuts the text to the room left, renews the terminator and notes a cut.
 * Numbers are first laid out from right to left in a small stack array.
 */
#include "core/kernel/ReportText.h"

namespace {
std::string_view EscapeOf(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        default:
            return {};
    }
}
}  // namespace

CReportText::CReportText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {
    if (m_capacity > 0) {
        m_buffer[0] = '\0';
    }
}

CReportText& CReportText::Append(std::string_view text) {
    // Without this case the room computed below would wrap around, as there is no byte even for
    // the terminator.
    if (m_capacity == 0) {
        m_truncated = m_truncated || !text.empty();
        return *this;
    }
    // One byte is held back for the terminator: capacity 8 with length 5 leaves room for 2.
    size_t room = m_capacity - 1 - m_length;
    size_t count = text.size() <= room ? text.size() : room;
    for (size_t i = 0; i < count; ++i) {
        m_buffer[m_length + i] = text[i];
    }
    m_length += count;
    m_buffer[m_length] = '\0';
    if (count < text.size()) {
        m_truncated = true;
    }
    return *this;
}

CReportText& CReportText::AppendChar(char c) {
    return Append(std::string_view(&c, 1));
}

CReportText& CReportText::AppendEscaped(std::string_view text, size_t maxBytes) {
    size_t written = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view piece = EscapeOf(text[i]);
        if (piece.empty()) {
            piece = text.substr(i, 1);
        }
        // The limit counts escaped bytes. With maxBytes 6, "a&b" gives "a&amp;" (1 + 5) and stops
        // before the b.
        if (written + piece.size() > maxBytes) {
            m_truncated = true;
            break;
        }
        Append(piece);
        written += piece.size();
    }
    return *this;
}

CReportText& CReportText::AppendHex(uint64_t value, int minDigits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[16];
    int count = 0;
    // Runs at least once, so zero still gives a digit. The value 0x2A with minDigits 4 becomes
    // "002a".
    do {
        text[15 - count] = digits[value & 0xF];
        value >>= 4;
        ++count;
    } while (value != 0);
    for (; count < minDigits && count < 16; ++count) {
        text[15 - count] = '0';
    }
    return Append(std::string_view(text + 16 - count, count));
}

CReportText& CReportText::AppendUnsigned(uint64_t value, int minDigits) {
    // The largest 64-bit value has 20 decimal digits.
    char text[20];
    int count = 0;
    do {
        text[19 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    for (; count < minDigits && count < 20; ++count) {
        text[19 - count] = '0';
    }
    return Append(std::string_view(text + 20 - count, count));
}

CReportText& CReportText::AppendSigned(int64_t value) {
    if (value < 0) {
        AppendChar('-');
        // Subtracting as unsigned also works for the smallest int64_t, whose positive counterpart
        // does not fit the signed type.
        return AppendUnsigned(static_cast<uint64_t>(0) - static_cast<uint64_t>(value));
    }
    return AppendUnsigned(static_cast<uint64_t>(value));
}
