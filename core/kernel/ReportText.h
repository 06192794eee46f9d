#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Appends texts and numbers to a caller's fixed buffer without allocating, locking or touching
// the locale, so that a fatal-signal handler can build an error report with it. Output that
// does not fit is cut at the buffer's end; the buffer always stays zero-terminated.
class CReportText {
public:
    CReportText(char* buffer, size_t capacity);

    CReportText& Append(std::string_view text);
    // XML-escapes the text (&, <, >, " and '); stops before an escape that would not fit into
    // maxBytes, so a cut text never ends inside an entity.
    CReportText& AppendEscaped(std::string_view text, size_t maxBytes = SIZE_MAX);
    // Hexadecimal with at least minDigits digits (zero-padded), without prefix.
    CReportText& AppendHex(uint64_t value, int minDigits, bool upper);
    // Decimal with at least minDigits digits (zero-padded).
    CReportText& AppendUnsigned(uint64_t value, int minDigits = 1);
    CReportText& AppendSigned(int64_t value);
    CReportText& AppendChar(char c);

    std::string_view View() const { return std::string_view(m_buffer, m_length); }
    size_t Size() const { return m_length; }
    bool Truncated() const { return m_truncated; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
    bool m_truncated = false;
};
