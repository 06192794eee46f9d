#pragma once

#include <cstdint>
#include <string>

// Little-endian bytes built field by field, as the layout tables list them: the stored forms'
// tests write each layout with it, apart from the writers under test.
class LayoutBytes {
public:
    template <typename T>
    LayoutBytes& Put(T value) {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    LayoutBytes& U8(uint8_t v) { return Put(v); }
    LayoutBytes& U16(uint16_t v) { return Put(v); }
    LayoutBytes& U32(uint32_t v) { return Put(v); }
    LayoutBytes& U64(uint64_t v) { return Put(v); }
    LayoutBytes& I16(int16_t v) { return Put(v); }
    LayoutBytes& I32(int32_t v) { return Put(v); }
    LayoutBytes& I64(int64_t v) { return Put(v); }
    LayoutBytes& D(double v) { return Put(v); }
    LayoutBytes& S(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    LayoutBytes& Raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    const std::string& Get() const { return m_bytes; }

private:
    std::string m_bytes;
};
