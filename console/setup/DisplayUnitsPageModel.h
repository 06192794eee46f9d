#pragma once

#include "console/setup/SettingsPageModel.h"

class CConversionHelper;

// The unit in which the consoles show temperatures, kept by the console's unit converter, which
// stores a changed unit as the server setting "TemperatureUnit".
class DisplayUnitsPageModel : public SettingsPageModel {
public:
    // The converter may be null (a console without one): the page shows Celsius and sends
    // nothing.
    explicit DisplayUnitsPageModel(CConversionHelper* converter);

    void Read() override;
    void Apply() override;

    bool IsFahrenheit() const { return m_fahrenheit; }
    void SetFahrenheit(bool on) { m_fahrenheit = on; }

private:
    CConversionHelper* m_converter;
    bool m_fahrenheit = false;
};
