#pragma once

#include <cstdint>

// CRC-16 over the polynomial 0x1021, most significant bit first, start value 0xFFFF, no final
// XOR. The byte enters the low end of the register after the table step, which is what the K5
// record framing and the competitor identifiers rely on ("abc" gives 0xD278).
uint16_t* BuildCrc16Table(uint16_t* table);
uint16_t ComputeCrc16Buffer(const uint16_t* table, const uint8_t* data, int length);
uint16_t ComputeCrc16(const uint16_t* table, const char* text);
