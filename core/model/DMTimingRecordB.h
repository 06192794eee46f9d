#pragma once

#include <array>
#include <cstdint>

class CVxBuffer;

// A timing record that the virtual decoder manager reports under a 32-bit value, which the
// reader of the message takes first and gives to the constructor. Its other values are carried
// for the decoder windows.
class CDMTimingRecordB {
public:
    explicit CDMTimingRecordB(uint32_t value1) : m_value1(value1) {}

    // Every field but the constructor value, in order. A short read leaves the record unchanged.
    void Read(CVxBuffer& buffer);
    void Write(CVxBuffer& buffer) const;

    uint32_t GetValue1() const { return m_value1; }
    uint32_t GetValue2() const { return m_value2; }
    void SetValue2(uint32_t value) { m_value2 = value; }
    int16_t GetShort1() const { return m_short1; }
    void SetShort1(int16_t value) { m_short1 = value; }
    uint8_t GetByte() const { return m_byte; }
    void SetByte(uint8_t value) { m_byte = value; }
    int16_t GetShort2() const { return m_short2; }
    void SetShort2(int16_t value) { m_short2 = value; }
    const std::array<uint32_t, 6>& GetWords() const { return m_words; }
    void SetWords(const std::array<uint32_t, 6>& words) { m_words = words; }
    int64_t GetTime1() const { return m_time1; }
    void SetTime1(int64_t time) { m_time1 = time; }
    int64_t GetTime2() const { return m_time2; }
    void SetTime2(int64_t time) { m_time2 = time; }
    int16_t GetShort3() const { return m_short3; }
    void SetShort3(int16_t value) { m_short3 = value; }
    int64_t GetTime3() const { return m_time3; }
    void SetTime3(int64_t time) { m_time3 = time; }

private:
    uint32_t m_value1;
    uint32_t m_value2 = 0xFFFFFFFF;
    int16_t m_short1 = 0;
    uint8_t m_byte = 0;
    int16_t m_short2 = 0;
    std::array<uint32_t, 6> m_words{};
    int64_t m_time1 = 0;
    int64_t m_time2 = 0;
    int16_t m_short3 = 0;
    int64_t m_time3 = 0;
};
