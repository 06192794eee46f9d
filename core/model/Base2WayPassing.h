#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// A passing of a two-way transponder, which also reports its temperature, as the server's
// virtual decoder manager reports it. The object name holds the name of the loop trigger that
// the console shows with it. It has no parameter form.
class CBase2WayPassing : public CVxObject {
public:
    // The size of the binary form without the id.
    static constexpr uint32_t kPackedSize = 63;

    explicit CBase2WayPassing(uint32_t id);
    ~CBase2WayPassing() override;
    CBase2WayPassing(const CBase2WayPassing&) = default;
    CBase2WayPassing& operator=(const CBase2WayPassing&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: the id and 63 bytes; read: the 63 bytes, the reader having taken the id. A short
    // read leaves the passing unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // From the UTC time when asked and known, otherwise from the decoder's clock; unlike a
    // passing's, not cut to the timing resolution. Received two-way passings use UTC.
    void ComputeTimeOfDay(bool useUtc);
    // 1 good, 2, 3 poor, or 0 when the signals say nothing.
    int GetQualityLevel() const;
    // The code itself when raw is set or there is no transponder, otherwise the number without
    // its kind bits.
    uint32_t GetTransponder(bool raw) const;
    uint32_t GetPackedSize() const { return kPackedSize; }
    // One line with the loop trigger's name, the strength and the temperature in whole degrees,
    // under the labels of the process's translation table (the label keys when none is
    // installed).
    std::string Describe() const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetBits() const { return m_bits; }
    void SetBits(uint8_t bits) { m_bits = bits; }
    uint32_t GetValueA() const { return m_valueA; }
    void SetValueA(uint32_t value) { m_valueA = value; }
    void SetTransponder(uint32_t code) { m_transponder = code; }
    int64_t GetTimeOfDay() const { return m_timeOfDay; }
    void SetTimeOfDay(int64_t time) { m_timeOfDay = time; }
    uint16_t GetSignal1() const { return m_signal1; }
    void SetSignal1(uint16_t signal) { m_signal1 = signal; }
    uint16_t GetStrength() const { return m_strength; }
    void SetStrength(uint16_t strength) { m_strength = strength; }
    // Tenths of a degree Celsius.
    uint16_t GetTemperature() const { return m_temperature; }
    void SetTemperature(uint16_t temperature) { m_temperature = temperature; }
    uint16_t GetSignal2() const { return m_signal2; }
    void SetSignal2(uint16_t signal) { m_signal2 = signal; }
    uint8_t GetSignal3() const { return m_signal3; }
    void SetSignal3(uint8_t signal) { m_signal3 = signal; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    uint32_t GetValueB() const { return m_valueB; }
    void SetValueB(uint32_t value) { m_valueB = value; }
    int64_t GetRtcTime() const { return m_rtcTime; }
    void SetRtcTime(int64_t time) { m_rtcTime = time; }
    int64_t GetUtcTime() const { return m_utcTime; }
    void SetUtcTime(int64_t time) { m_utcTime = time; }
    int64_t GetOffsetTime() const { return m_offsetTime; }
    void SetOffsetTime(int64_t time) { m_offsetTime = time; }
    int64_t GetUtcOffsetTime() const { return m_utcOffsetTime; }
    void SetUtcOffsetTime(int64_t time) { m_utcOffsetTime = time; }

private:
    uint32_t m_id;
    uint8_t m_bits = 0;
    uint32_t m_valueA = 0;
    uint32_t m_transponder = 0;
    int64_t m_timeOfDay = 0;
    uint16_t m_signal1 = 0;
    uint16_t m_strength = 0;
    uint16_t m_temperature = 0;
    uint16_t m_signal2 = 0;
    uint8_t m_signal3 = 0;
    uint8_t m_flags = 0;
    uint32_t m_valueB = 0;
    int64_t m_rtcTime = 0;
    int64_t m_utcTime = 0;
    int64_t m_offsetTime = 0;
    int64_t m_utcOffsetTime = 0;
};
