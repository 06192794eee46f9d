#pragma once

#include <array>
#include <cstdint>

class CVxBuffer;

// One status sample of a decoder, as the virtual decoder manager reports it; the decoder
// windows show its values.
class CDMStatus {
public:
    CDMStatus() = default;

    // Error flag bits.
    static constexpr uint32_t kSyncErrorBit = 1U << 1;
    static constexpr uint32_t kTemperatureErrorBit = 1U << 2;
    static constexpr uint32_t kHighNoiseBit = 1U << 3;
    // Signal states of GPS and NTP: ok, lost, lost for a long time; clock: ok, difference
    // warning, drift error.
    static constexpr uint8_t kStateOk = 2;
    static constexpr uint8_t kStateWarning = 1;
    static constexpr uint8_t kStateLost = 0;

    // The fields in order. A short read leaves the sample unchanged.
    void Read(CVxBuffer& buffer);
    // The server's side: the 22 bytes that Read takes.
    void WriteTo(CVxBuffer& buffer) const;

    uint32_t GetDecoderId() const { return m_decoderId; }
    int16_t GetValue16() const { return m_value16; }
    const std::array<uint8_t, 8>& GetBytes() const { return m_bytes; }
    uint32_t GetValue1() const { return m_value1; }
    uint32_t GetValue2() const { return m_value2; }

    // The appliance link's names of the fields above, by their place.
    void SetDecoderId(uint32_t id) { m_decoderId = id; }
    // Loop noise on the passing strength scale; 0 is no value.
    uint16_t GetNoise() const { return static_cast<uint16_t>(m_value16); }
    void SetNoise(uint16_t noise) { m_value16 = static_cast<int16_t>(noise); }
    uint8_t GetGpsState() const { return m_bytes[0]; }
    void SetGpsState(uint8_t state) { m_bytes[0] = state; }
    uint8_t GetNtpState() const { return m_bytes[1]; }
    void SetNtpState(uint8_t state) { m_bytes[1] = state; }
    uint8_t GetClockState() const { return m_bytes[2]; }
    void SetClockState(uint8_t state) { m_bytes[2] = state; }
    // As the device reports it; 200 until a report carries one.
    uint8_t GetTemperature() const { return m_bytes[3]; }
    void SetTemperature(uint8_t temperature) { m_bytes[3] = temperature; }
    // Bit 0 AC power present, bit 1 charging.
    uint8_t GetPowerFlags() const { return m_bytes[4]; }
    void SetPowerFlags(uint8_t flags) { m_bytes[4] = flags; }
    // Tenths of a volt.
    uint8_t GetVoltage() const { return m_bytes[5]; }
    void SetVoltage(uint8_t voltage) { m_bytes[5] = voltage; }
    uint8_t GetSatellites() const { return m_bytes[6]; }
    void SetSatellites(uint8_t count) { m_bytes[6] = count; }
    uint32_t GetErrorFlags() const { return m_value2; }
    void SetErrorFlag(uint32_t bit, bool set) {
        m_value2 = set ? (m_value2 | bit) : (m_value2 & ~bit);
    }

private:
    uint32_t m_decoderId = 0;
    int16_t m_value16 = 0;
    std::array<uint8_t, 8> m_bytes{0, 0, 2, 200, 0, 0, 0, 0};
    uint32_t m_value1 = 0;
    uint32_t m_value2 = 0;
};
