#pragma once

#include <cstdint>
#include <string>

#include "tests/support/BufferContent.h"

// Builds the bytes a peer sends, field by field and little-endian, independently of the buffer
// under test, so that fixtures follow the documented layouts.
class WireBytes {
public:
    WireBytes& U8(uint8_t value) { return Put(value, 1); }
    WireBytes& I8(int8_t value) { return Put(static_cast<uint8_t>(value), 1); }
    WireBytes& U16(uint16_t value) { return Put(value, 2); }
    WireBytes& I16(int16_t value) { return Put(static_cast<uint16_t>(value), 2); }
    WireBytes& U32(uint32_t value) { return Put(value, 4); }
    WireBytes& I32(int32_t value) { return Put(static_cast<uint32_t>(value), 4); }
    WireBytes& I64(int64_t value) { return Put(static_cast<uint64_t>(value), 8); }
    WireBytes& Double(double value);
    // A 32-bit byte count and the bytes.
    WireBytes& Text(const std::string& text);
    WireBytes& Append(const Bytes& bytes);

    const Bytes& Get() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    WireBytes& Put(uint64_t value, int size);

    Bytes m_bytes;
};
