/*
 * Turns strengths and temperatures into numbers and bounded text in the units of one shared
 * object. The static functions create, test and destroy that object under a single mutex. Creation
 * reads both units from the source and then attaches to its data store; from then on
 * OnSettingChanged re-reads a unit whenever its setting changes. The formatters convert first,
 * build a string, and copy as much of it as fits into the caller's buffer.
 */
#include "core/model/ConversionHelper.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/ChangeKinds.h"
#include "core/model/RMCommInterface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

namespace {

constexpr char kTemperatureUnitKey[] = "TemperatureUnit";
constexpr char kStrengthUnitKey[] = "StrengthUnit";
// The degree sign as two UTF-8 bytes. It stands apart from the unit letter because a hex escape
// would swallow a following C or F as another hex digit.
constexpr char kDegree[] = "\xC2\xB0";

// Writes as much of the text as fits, always terminated (nothing for a size of 0).
char* WriteBounded(char* buffer, size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    // One byte stays reserved for the terminator: "-60.0" into a buffer of 5 gives "-60.". The cut
    // counts bytes, not characters.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// The value with a fixed number of decimals and a decimal point, as "%0.*f" in the C locale.
std::string Fixed(double value, int decimals) {
    char text[400];  // room for the largest double without exponent
    // to_chars writes no terminator, so the end of the text comes from result.ptr. The largest
    // double has 309 digits before the point.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

// No temperature is known: the marker value, or a value that is no number at all.
bool IsUnknownTemperature(double celsius) {
    return celsius == CConversionHelper::kNoTemperature || std::isnan(celsius);
}

}  // namespace

CConversionHelper* CConversionHelper::s_instance = nullptr;

namespace {

// Guards s_instance.
std::mutex& InstanceMutex() {
    // Built on the first call, so the mutex exists even when another file's static initialization
    // comes here first.
    static std::mutex mutex;
    return mutex;
}

}  // namespace

CConversionHelper* CConversionHelper::Instance(CRMCommInterface* source) {
    // The mutex is not recursive and stays locked while the source is read and the store attached.
    // Nothing called from there may come back into these static functions on the same thread.
    std::lock_guard lock(InstanceMutex());
    if (s_instance == nullptr) {
        s_instance = new CConversionHelper(source);
        s_instance->m_temperatureUnit = s_instance->ReadTemperatureUnit();
        s_instance->m_strengthUnit = s_instance->ReadStrengthUnit();
        s_instance->AttachToStore();
    }
    return s_instance;
}

void CConversionHelper::DestroyInstance() {
    std::lock_guard lock(InstanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

void CConversionHelper::DestroyInstanceOf(const CRMCommInterface* source) {
    std::lock_guard lock(InstanceMutex());
    if (s_instance != nullptr && s_instance->m_source == source) {
        delete s_instance;
        s_instance = nullptr;
    }
}

bool CConversionHelper::IsBoundTo(const CRMCommInterface* source) {
    std::lock_guard lock(InstanceMutex());
    return s_instance != nullptr && s_instance->m_source == source;
}

CConversionHelper::CConversionHelper(CRMCommInterface* source) : m_source(source) {}

// The base destructor leaves the store's settings; the source is not asked for its store again,
// since the store may already be gone.
CConversionHelper::~CConversionHelper() = default;

void CConversionHelper::Reload() {
    m_temperatureUnit = ReadTemperatureUnit();
    m_strengthUnit = ReadStrengthUnit();
    AttachToStore();
}

// A source may have no store at this moment; then nothing is attached, and a later Reload tries
// again.
void CConversionHelper::AttachToStore() {
    if (m_source != nullptr) {
        if (CBaseDataCommInterface* store = m_source->GetDataStore()) {
            Attach(store);
        }
    }
}

uint32_t CConversionHelper::ReadUnit(const char* key) const {
    if (m_source == nullptr) {
        return 0;
    }
    // The unsigned cast lets one comparison reject negative settings as well: -1 becomes
    // 4294967295 and yields 0, just as a stored 2 does.
    const auto unit = static_cast<uint32_t>(m_source->GetSettingInt64(key));
    return unit <= 1 ? unit : 0;
}

uint32_t CConversionHelper::ReadTemperatureUnit() const {
    return ReadUnit(kTemperatureUnitKey);
}

uint32_t CConversionHelper::ReadStrengthUnit() const {
    return ReadUnit(kStrengthUnitKey);
}

void CConversionHelper::SetTemperatureUnit(uint32_t unit) {
    if (unit == m_temperatureUnit) {
        return;
    }
    // The member changes before the setting is stored, so code that runs during the store call
    // already sees the new unit.
    m_temperatureUnit = unit;
    if (m_source != nullptr) {
        m_source->SetSettingInt(kTemperatureUnitKey, static_cast<int32_t>(unit));
    }
}

void CConversionHelper::SetStrengthUnit(uint32_t unit) {
    if (unit == m_strengthUnit) {
        return;
    }
    m_strengthUnit = unit;
    if (m_source != nullptr) {
        m_source->SetSettingInt(kStrengthUnitKey, static_cast<int32_t>(unit));
    }
}

void CConversionHelper::OnSettingChanged(int32_t kind, const std::string& key, int64_t) {
    // Two separate tests rather than an else, because a reload has to refresh both units in one
    // call.
    if (kind == kChangeReloaded || key == kTemperatureUnitKey) {
        m_temperatureUnit = ReadTemperatureUnit();
    }
    if (kind == kChangeReloaded || key == kStrengthUnitKey) {
        m_strengthUnit = ReadStrengthUnit();
    }
}

// In the legacy unit -60 dBm gives -171.43 + 289 = 117.57, cut to 117, while -110 dBm falls below
// zero and gives 0.
double CConversionHelper::ConvertStrength(double dbm) const {
    if (m_strengthUnit != kLegacyStrength) {
        return dbm;
    }
    // The legacy scale: the integer part of dbm * 20/7 + 289, never below 0. Values outside the
    // 32-bit range saturate instead of overflowing the conversion.
    const double scaled = std::trunc((dbm * 2.857142857142857 + 284) + 5);
    // Written as a negation so that NaN, for which every ordering comparison is false, also ends
    // as 0.
    if (!(scaled > 0)) {
        return 0;
    }
    return std::min(scaled, static_cast<double>(std::numeric_limits<int32_t>::max()));
}

char* CConversionHelper::FormatStrength(char* buffer, size_t size, double dbm,
                                        bool withUnit) const {
    switch (m_strengthUnit) {
        case kLegacyStrength:
            // The converted value is already whole, so formatting with 0 decimals cannot round it
            // up: -60 dBm shows as "117". withUnit has no effect in this unit.
            return WriteBounded(buffer, size, Fixed(ConvertStrength(dbm), 0));
        case kDbm:
            return WriteBounded(buffer, size, withUnit ? Fixed(dbm, 1) + " dBm" : Fixed(dbm, 1));
        default:
            return WriteBounded(buffer, size, "");
    }
}

char* CConversionHelper::GetStrengthUnitLabel(char* buffer, size_t size) const {
    switch (m_strengthUnit) {
        case kDbm:
            return WriteBounded(buffer, size, "dBm");
        case kLegacyStrength:
            return WriteBounded(buffer, size, "Vek Strength");
        default:
            return WriteBounded(buffer, size, "");
    }
}

double CConversionHelper::ConvertTemperature(double celsius) const {
    return m_temperatureUnit == kFahrenheit ? celsius * 1.8 + 32 : celsius;
}

// The limits apply to the converted value, not to the Celsius one: 0 °C in Fahrenheit is "32.0",
// while -17.7778 °C comes to about -0.00004 and shows as "0".
std::string CConversionHelper::TemperatureValueText(double celsius) const {
    const double value = ConvertTemperature(celsius);
    if (value > 0.0001) {
        return Fixed(value, 1);
    }
    if (value < -0.0001) {
        return "-" + Fixed(-value, 1);
    }
    // Zero, and values too close to it to show a digit.
    return "0";
}

std::string CConversionHelper::TemperatureUnitLabel() const {
    switch (m_temperatureUnit) {
        case kCelsius:
            return std::string(kDegree) + "C";
        case kFahrenheit:
            return std::string(kDegree) + "F";
        default:
            return std::string();
    }
}

char* CConversionHelper::FormatTemperatureValue(char* buffer, size_t size, double celsius) const {
    // The marker has to be caught before conversion; in Fahrenheit 255 would otherwise become 491
    // and pass for a real reading.
    if (IsUnknownTemperature(celsius)) {
        return WriteBounded(buffer, size, "-");
    }
    return WriteBounded(buffer, size, TemperatureValueText(celsius));
}

char* CConversionHelper::FormatTemperature(char* buffer, size_t size, double celsius,
                                           bool withUnit) const {
    if (IsUnknownTemperature(celsius)) {
        return WriteBounded(buffer, size, "-");
    }
    const std::string number = TemperatureValueText(celsius);
    // The blank belongs to the label and appears only with it: 23.5 °C in Fahrenheit gives "74.3
    // °F", or "74.3" without the unit.
    return WriteBounded(buffer, size, withUnit ? number + " " + TemperatureUnitLabel() : number);
}

char* CConversionHelper::GetTemperatureUnitLabel(char* buffer, size_t size) const {
    return WriteBounded(buffer, size, TemperatureUnitLabel());
}
