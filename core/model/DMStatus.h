#pragma once

#include <array>
#include <cstdint>

class CVxBuffer;

// One status sample of a decoder, as the virtual decoder manager reports it; the decoder
// windows show its values.
class CDMStatus {
public:
    CDMStatus() = default;

    // The fields in order. A short read leaves the sample unchanged.
    void Read(CVxBuffer& buffer);

    uint32_t GetDecoderId() const { return m_decoderId; }
    int16_t GetValue16() const { return m_value16; }
    const std::array<uint8_t, 8>& GetBytes() const { return m_bytes; }
    uint32_t GetValue1() const { return m_value1; }
    uint32_t GetValue2() const { return m_value2; }

private:
    uint32_t m_decoderId = 0;
    int16_t m_value16 = 0;
    std::array<uint8_t, 8> m_bytes{0, 0, 2, 200, 0, 0, 0, 0};
    uint32_t m_value1 = 0;
    uint32_t m_value2 = 0;
};
