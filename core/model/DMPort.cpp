/*
 * Converts a port to and from its binary form and builds its text for lists. Write puts the id
 * first, while Read starts after it; from the kind onwards both must keep the same field order.
 * Fields of every kind travel whatever the port's kind is, and only the description chooses among
 * them by kind.
 */
#include "core/model/DMPort.h"

#include "core/foundation/VxBuffer.h"

#include <array>
#include <cstdio>

namespace {

// An index that the server never produces shows as a question mark.
template <size_t N>
const char* WordAt(const std::array<const char*, N>& words, uint8_t index) {
    return index < words.size() ? words[index] : "?";
}

constexpr std::array<const char*, 5> kParityWords = {"None", "Odd", "Even", "Mark", "Space"};
constexpr std::array<const char*, 3> kStopBitWords = {"1", "1.5", "2"};

}  // namespace

void CDMPort::Write(CVxBuffer& buffer) const {
    buffer.PutUInt32(m_id).PutUInt8(m_kind).PutInt32(m_portValueA).PutInt32(m_portValueB);
    buffer.PutUInt8(m_serialPortNumber).PutInt32(m_baudRate).PutUInt8(m_dataBits);
    buffer.PutUInt8(m_parity).PutUInt8(m_stopBits).PutString(m_host).PutInt32(m_tcpPort);
    buffer.PutString(m_text2).PutString(m_text3).PutInt32(m_portValueC).PutInt32(m_portValueD);
}

void CDMPort::Read(CVxBuffer& buffer) {
    // The copy brings the current id along, so the final assignment keeps it.
    CDMPort fields(*this);
    buffer.GetUInt8(fields.m_kind).GetInt32(fields.m_portValueA).GetInt32(fields.m_portValueB);
    buffer.GetUInt8(fields.m_serialPortNumber).GetInt32(fields.m_baudRate);
    buffer.GetUInt8(fields.m_dataBits).GetUInt8(fields.m_parity).GetUInt8(fields.m_stopBits);
    buffer.GetString(fields.m_host).GetInt32(fields.m_tcpPort).GetString(fields.m_text2);
    buffer.GetString(fields.m_text3).GetInt32(fields.m_portValueC).GetInt32(fields.m_portValueD);
    if (!buffer.Failed()) {
        *this = fields;
    }
}

std::string CDMPort::GetDescription(bool brief) const {
    // Holds the serial texts alone, whose numbers and words are short; the host text has no fixed
    // length and is built as a std::string.
    char text[320];
    switch (m_kind) {
        case kSerial:
            if (brief) {
                std::snprintf(text, sizeof(text), "COM %d", m_serialPortNumber);
            } else {
                // Parity and stop bits are indexes, not amounts: stop bits 1 shows as "1.5" and 2
                // as "2". A new port gives "COM 1 (9600, 8, None, 1)".
                std::snprintf(text, sizeof(text), "COM %d (%d, %d, %s, %s)", m_serialPortNumber,
                              m_baudRate, m_dataBits, WordAt(kParityWords, m_parity),
                              WordAt(kStopBitWords, m_stopBits));
            }
            return text;
        case kTcpIpHost:
            if (brief) {
                return m_host;
            }
            return "TCP/IP Host (" + m_host + ", " + std::to_string(m_tcpPort) + ")";
        case kUsb:
            return "USB";
        default:
            return {};
    }
}
