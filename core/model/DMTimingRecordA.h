#pragma once

#include <array>
#include <cstdint>

class CVxBuffer;

// A timing record that the virtual decoder manager reports under two 32-bit values, which the
// reader of the message takes first and gives to the constructor. Its other values are carried
// for the decoder windows.
class CDMTimingRecordA {
public:
    static constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

    CDMTimingRecordA(uint32_t value1, uint32_t value2) : m_value1(value1), m_value2(value2) {}

    // Every field but the two constructor values: the first 16-bit value, time B, time A, the
    // second 16-bit value, the 64-bit value and the four 32-bit values. A short read leaves the
    // record unchanged.
    void Read(CVxBuffer& buffer);
    void Write(CVxBuffer& buffer) const;
    // Sets time A (timeA true) or time B back to kNoTime.
    void ResetTime(bool timeA);

    uint32_t GetValue1() const { return m_value1; }
    uint32_t GetValue2() const { return m_value2; }
    int16_t GetShort1() const { return m_short1; }
    void SetShort1(int16_t value) { m_short1 = value; }
    int64_t GetTimeA() const { return m_timeA; }
    void SetTimeA(int64_t time) { m_timeA = time; }
    int64_t GetTimeB() const { return m_timeB; }
    void SetTimeB(int64_t time) { m_timeB = time; }
    int16_t GetShort2() const { return m_short2; }
    void SetShort2(int16_t value) { m_short2 = value; }
    int64_t GetValue64() const { return m_value64; }
    void SetValue64(int64_t value) { m_value64 = value; }
    const std::array<uint32_t, 4>& GetWords() const { return m_words; }
    void SetWords(const std::array<uint32_t, 4>& words) { m_words = words; }

private:
    uint32_t m_value1;
    uint32_t m_value2;
    int16_t m_short1 = 0;
    int64_t m_timeA = kNoTime;
    int64_t m_timeB = kNoTime;
    int16_t m_short2 = 0;
    int64_t m_value64 = 0;
    std::array<uint32_t, 4> m_words{0xFFFFFFFF, 0, 0, 0};
};
