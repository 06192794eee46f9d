/*
 * Copies the temperature unit from the converter into a flag and back again on Apply, so edits in
 * between stay local.
 */
#include "console/setup/DisplayUnitsPageModel.h"

#include "core/model/ConversionHelper.h"

DisplayUnitsPageModel::DisplayUnitsPageModel(CConversionHelper* converter)
    : m_converter(converter) {}

void DisplayUnitsPageModel::Read() {
    // Any unit other than Fahrenheit reads as Celsius.
    m_fahrenheit = m_converter != nullptr &&
                   m_converter->GetTemperatureUnit() == CConversionHelper::kFahrenheit;
}

void DisplayUnitsPageModel::Apply() {
    if (m_converter != nullptr) {
        m_converter->SetTemperatureUnit(m_fahrenheit ? CConversionHelper::kFahrenheit
                                                     : CConversionHelper::kCelsius);
    }
}
