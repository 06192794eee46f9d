#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>

// A loop trigger that the virtual decoder manager reports. The object name is the trigger's
// name. It has no parameter form.
class CDMLoopTrigger : public CVxObject {
public:
    static constexpr uint32_t kNoDecoder = 0xFFFFFFFF;
    // The size of the binary form.
    static constexpr uint32_t kPackedSize = 54;

    CDMLoopTrigger() = default;
    ~CDMLoopTrigger() override;
    CDMLoopTrigger(const CDMLoopTrigger&) = default;
    CDMLoopTrigger& operator=(const CDMLoopTrigger&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // 54 bytes, read and written whole. A short read leaves the trigger unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    int64_t GetUtcTime() const { return m_utcTime; }
    void SetUtcTime(int64_t time) { m_utcTime = time; }
    int64_t GetTimeOfDay() const { return m_timeOfDay; }
    void SetTimeOfDay(int64_t time) { m_timeOfDay = time; }
    // Shown in the first column of the loop-trigger window.
    uint32_t GetNumber() const { return m_number; }
    void SetNumber(uint32_t number) { m_number = number; }
    uint32_t GetValueA() const { return m_valueA; }
    void SetValueA(uint32_t value) { m_valueA = value; }
    // Shown in the ID column of the loop-trigger window.
    uint32_t GetCode() const { return m_code; }
    void SetCode(uint32_t code) { m_code = code; }
    uint32_t GetValueB() const { return m_valueB; }
    void SetValueB(uint32_t value) { m_valueB = value; }
    double GetStrength() const { return m_strength; }
    void SetStrength(double strength) { m_strength = strength; }
    // Degrees Celsius.
    double GetTemperature() const { return m_temperature; }
    void SetTemperature(double temperature) { m_temperature = temperature; }
    uint16_t GetValueC() const { return m_valueC; }
    void SetValueC(uint16_t value) { m_valueC = value; }
    uint32_t GetDecoderId() const { return m_decoderId; }
    void SetDecoderId(uint32_t id) { m_decoderId = id; }

private:
    // A reader fills every field; until then they are zero.
    int64_t m_utcTime = 0;
    int64_t m_timeOfDay = 0;
    uint32_t m_number = 0;
    uint32_t m_valueA = 0;
    uint32_t m_code = 0;
    uint32_t m_valueB = 0;
    double m_strength = 0;
    double m_temperature = 0;
    uint16_t m_valueC = 0;
    uint32_t m_decoderId = kNoDecoder;
};
