#pragma once

#include "core/model/SettingObserver.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CRMCommInterface;

// The one process-wide object that knows the units in which the console shows signal strengths
// (kept in dBm) and transponder temperatures (kept in degrees Celsius), converts and formats
// values in them, and follows the data store settings "StrengthUnit" and "TemperatureUnit".
// The console's communication facade creates it with itself as the settings source and
// destroys it when it goes.
//
// Creation and destruction are guarded: in the server several modules create their result
// manager clients on their own threads at once. Its units are read and changed on the thread of
// the client it follows.
class CConversionHelper : public CSettingObserver {
public:
    static constexpr uint32_t kCelsius = 0;
    static constexpr uint32_t kFahrenheit = 1;
    static constexpr uint32_t kDbm = 0;
    static constexpr uint32_t kLegacyStrength = 1;
    // A temperature value that means no temperature is known.
    static constexpr double kNoTemperature = 255.0;

    // The instance; created with the source when there is none yet (the first caller decides
    // the source, a later one is ignored). Without a source both units stay 0 and nothing is
    // followed.
    static CConversionHelper* Instance(CRMCommInterface* source = nullptr);
    static void DestroyInstance();
    // Destroys the instance when it reads its settings from the source; checked and destroyed in
    // one step, so that a client going away never destroys the instance another one made.
    static void DestroyInstanceOf(const CRMCommInterface* source);
    // Whether an instance exists that reads its settings from the source.
    static bool IsBoundTo(const CRMCommInterface* source);

    ~CConversionHelper() override;

    // Reads both units again and attaches to the data store's settings when not attached yet.
    void Reload();

    uint32_t GetTemperatureUnit() const { return m_temperatureUnit; }
    uint32_t GetStrengthUnit() const { return m_strengthUnit; }
    // Each takes a new unit and stores it as the data store setting; nothing happens when the
    // unit is already the current one. Callers pass 0 or 1.
    void SetTemperatureUnit(uint32_t unit);
    void SetStrengthUnit(uint32_t unit);

    // Re-reads a unit when its key (exactly, case-sensitive) changed or all settings were
    // replaced (kind 0).
    void OnSettingChanged(int32_t kind, const std::string& key, int64_t requestNumber) override;

    // Each formatter writes at most size bytes into the buffer, the terminator included, and
    // returns the buffer. Numbers are written with a decimal point whatever the locale.

    // A strength in dBm, in the strength unit.
    double ConvertStrength(double dbm) const;
    // Unit 0: "-60.0" or "-60.0 dBm"; unit 1: the converted value without decimals and without
    // a label.
    char* FormatStrength(char* buffer, size_t size, double dbm, bool withUnit) const;
    char* GetStrengthUnitLabel(char* buffer, size_t size) const;

    // A temperature in degrees Celsius, in the temperature unit.
    double ConvertTemperature(double celsius) const;
    // "-" for kNoTemperature (or a value that is no number), otherwise the value in the temperature
    // unit with one decimal, or "0" for a value that shows as zero.
    char* FormatTemperatureValue(char* buffer, size_t size, double celsius) const;
    // As FormatTemperatureValue, followed by a blank and the unit label ("23.5 °C") when asked;
    // kNoTemperature gives "-" alone.
    char* FormatTemperature(char* buffer, size_t size, double celsius, bool withUnit) const;
    char* GetTemperatureUnitLabel(char* buffer, size_t size) const;

private:
    explicit CConversionHelper(CRMCommInterface* source);

    uint32_t ReadTemperatureUnit() const;
    uint32_t ReadStrengthUnit() const;
    // Reads a unit setting: 0 or 1, anything else 0.
    uint32_t ReadUnit(const char* key) const;
    void AttachToStore();
    std::string TemperatureValueText(double celsius) const;
    std::string TemperatureUnitLabel() const;

    static CConversionHelper* s_instance;

    CRMCommInterface* m_source;  // not owned; may be null
    uint32_t m_temperatureUnit = kCelsius;
    uint32_t m_strengthUnit = kDbm;
};
