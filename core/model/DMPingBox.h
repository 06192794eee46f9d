#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// The information the virtual decoder manager reports about one decoder-side box, under its
// name; the decoder windows show its values.
class CDMPingBox {
public:
    static constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

    CDMPingBox() = default;
    explicit CDMPingBox(const std::string& name) : m_name(name) {}

    // Every field but the name, which the reader of the message takes first. A short read
    // leaves the record unchanged.
    void Read(CVxBuffer& buffer);

    const std::string& GetName() const { return m_name; }
    uint32_t GetDeviceNumber() const { return m_deviceNumber; }
    int64_t GetTime1() const { return m_time1; }
    int64_t GetTime2() const { return m_time2; }
    int64_t GetTime3() const { return m_time3; }
    int16_t GetValue1() const { return m_value1; }
    int16_t GetValue2() const { return m_value2; }
    int16_t GetValue3() const { return m_value3; }
    uint8_t GetByte1() const { return m_byte1; }
    uint32_t GetValue32() const { return m_value32; }
    uint8_t GetByte2() const { return m_byte2; }
    uint8_t GetByte3() const { return m_byte3; }

private:
    uint32_t m_deviceNumber = 0;
    std::string m_name;
    int64_t m_time1 = kNoTime;
    int64_t m_time2 = 0;
    int64_t m_time3 = 0;
    int16_t m_value1 = 0;
    int16_t m_value2 = 0;
    int16_t m_value3 = 20;
    uint8_t m_byte1 = 0;
    uint32_t m_value32 = 0;
    uint8_t m_byte2 = 0;
    uint8_t m_byte3 = 0;
};
