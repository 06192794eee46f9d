/*
 * Computes a 16-bit CRC a byte at a time from a table of 256 entries that the caller provides.
 * BuildCrc16Table has to fill the table before either compute function reads it; the text form
 * measures the string and passes it to the buffer form.
 */
#include "core/foundation/Crc16.h"

#include <cstring>

uint16_t* BuildCrc16Table(uint16_t* table) {
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t v = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // The top bit is tested before the shift drops it. For i = 1, seven shifts turn 0x0100
            // into 0x8000, and the eighth carries and leaves 0x1021 as table[1].
            const bool carry = (v & 0x8000) != 0;
            v = static_cast<uint16_t>(v << 1);
            if (carry) {
                v ^= 0x1021;
            }
        }
        table[i] = v;
    }
    return table;
}

uint16_t ComputeCrc16Buffer(const uint16_t* table, const uint8_t* data, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        // The old high byte alone picks the table entry. With the start value and the byte 0x61:
        // 0xFF00 ^ table[0xFF] (0x1EF0) ^ 0x61 = 0xE191.
        crc = static_cast<uint16_t>((crc << 8) ^ table[crc >> 8] ^ data[i]);
    }
    return crc;
}

uint16_t ComputeCrc16(const uint16_t* table, const char* text) {
    return ComputeCrc16Buffer(table, reinterpret_cast<const uint8_t*>(text),
                              static_cast<int>(std::strlen(text)));
}
