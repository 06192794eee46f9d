#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The print scheduler's choices, which the timing page keeps while the timing tab exists: print
// every N laps of the leader or every N minutes of race time (the modes exclude each other; both
// off: no automatic prints), the chosen printer with its device settings, and the two counts,
// the only values kept in the profile (section "PrintScheduler"). Counts read from the profile
// are held within their limits, so a count is never 0. User interface thread.
class CPrintSchedulerSettings {
public:
    static constexpr size_t kDeviceSettingsSize = 220;
    static constexpr const char* kSection = "PrintScheduler";
    static constexpr const char* kLapsEntry = "PrintOnLapsCount";
    static constexpr const char* kMinutesEntry = "PrintOnTimeCount";
    static constexpr int32_t kDefaultLaps = 10;
    static constexpr int32_t kDefaultMinutes = 30;
    static constexpr int32_t kMinLaps = 5;
    static constexpr int32_t kMaxLaps = 1000;
    static constexpr int32_t kMinMinutes = 5;
    static constexpr int32_t kMaxMinutes = 1440;

    using DeviceSettings = std::array<uint8_t, kDeviceSettingsSize>;

    // The counts from the current profile (the defaults without one); modes off, no printer.
    CPrintSchedulerSettings();

    // Writes both counts to the current profile.
    void SaveCounts() const;
    // Copies a block of kDeviceSettingsSize bytes in; null clears the settings.
    void SetDeviceSettings(const uint8_t* block);
    const DeviceSettings& GetDeviceSettings() const { return m_deviceSettings; }

    // A count within its limits, the nearest limit otherwise.
    static int32_t ClampLaps(int32_t laps);
    static int32_t ClampMinutes(int32_t minutes);

    int32_t lapsMode = 0;
    int32_t timeMode = 0;
    std::string printerName;
    // Within their limits; set through the closing check of the dialog.
    int32_t lapsCount = kDefaultLaps;
    int32_t minutesCount = kDefaultMinutes;

private:
    DeviceSettings m_deviceSettings{};
};
