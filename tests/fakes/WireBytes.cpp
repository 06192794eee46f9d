/*
 * Appends numbers, text and raw bytes to one growing buffer, with the lowest byte of a number
 * first.
 */
#include "tests/fakes/WireBytes.h"

#include <cstring>

WireBytes& WireBytes::Put(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        // Put(0x1234, 2) shifts by 0 and then 8, giving 0x34 followed by 0x12.
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return *this;
}

WireBytes& WireBytes::Double(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Put(bits, 8);
}

WireBytes& WireBytes::Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

WireBytes& WireBytes::Append(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
