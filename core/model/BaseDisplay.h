#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>
#include <string>

// A scoreboard display as the display manager reports it: its state, the competitor texts it
// shows and its radio link's values. The spare fields are carried as they arrive.
class CBaseDisplay : public CVxObject {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    // A margin pair further apart than this is no margin.
    static constexpr int64_t kMaxMarginUs = 4'999'999;

    // Status flag bits.
    static constexpr uint32_t kUnableToUpdate = 0x001;
    static constexpr uint32_t kUpdating = 0x002;
    static constexpr uint32_t kNewDataSent = 0x008;
    static constexpr uint32_t kAnswered = 0x010;
    static constexpr uint32_t kAcknowledged = 0x020;
    static constexpr uint32_t kLinked = 0x040;
    static constexpr uint32_t kSensorsValid = 0x080;
    static constexpr uint32_t kCommunicatorTemperatureValid = 0x100;
    static constexpr uint32_t kDisplayPresent = 0x200;

    explicit CBaseDisplay(uint32_t id);
    ~CBaseDisplay() override;
    CBaseDisplay(const CBaseDisplay&) = default;
    CBaseDisplay& operator=(const CBaseDisplay&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: the id and the record; read: the record, the reader having taken the id. The hit
    // counters travel before the margin pair. A short read leaves the display unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    int GetCommunicatorTemperature() const { return communicatorTemperature; }
    int GetDisplayTemperature() const { return displayTemperature; }
    // Margin end minus margin start when both are known and within five seconds; else no time.
    int64_t GetMargin() const;

    uint32_t GetId() const { return m_id; }
    uint8_t spareA = 0;
    uint32_t statusFlags = 0;
    uint8_t spareB = 0;
    uint8_t theme = 0;
    uint8_t hardwareVersion = 0;
    uint8_t spareC = 0;
    uint8_t spareD = 0;
    int8_t displayTemperature = -1;  // degrees Celsius, valid with kSensorsValid
    uint8_t inputVoltage = 255;  // tenths of a volt; 255 none
    uint16_t screenLayout = 0xFFFF;
    uint8_t spareE = 0;
    std::string competitorNumber;
    std::string competitorName;
    std::string className;
    std::string lastLapTime;
    std::string fifthText;
    int32_t spareValue = 1;
    uint8_t noise = 255;
    uint8_t signalStrength = 255;
    uint8_t spareF = 255;
    int8_t communicatorTemperature = -1;  // valid with kCommunicatorTemperatureValid
    int64_t lastContact = kNoTime;
    int64_t marginStart = kNoTime;
    int64_t marginEnd = kNoTime;
    uint16_t dataHits = 0xFFFF;
    uint16_t usedHits = 0xFFFF;

    // The record's fields in wire order, without the id.
    template <typename F>
    void WireFields(F& f) {
        f(spareA); f(statusFlags); f(spareB); f(theme); f(hardwareVersion); f(spareC); f(spareD);
        f(displayTemperature); f(inputVoltage); f(screenLayout); f(spareE);
        f(competitorNumber); f(competitorName); f(className); f(lastLapTime); f(fifthText);
        f(spareValue); f(noise); f(signalStrength); f(spareF); f(communicatorTemperature);
        f(lastContact); f(dataHits); f(usedHits); f(marginStart); f(marginEnd);
    }

private:
    uint32_t m_id;
};
