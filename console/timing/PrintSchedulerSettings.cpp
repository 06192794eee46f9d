/*
 * Loads the two counts from the current profile at construction and writes them back in
 * SaveCounts; modes, printer name and device settings live only in memory. Clamping happens on
 * reading alone, so SaveCounts writes whatever the public counts hold.
 */
#include "console/timing/PrintSchedulerSettings.h"

#include "console/ui/ZProfile.h"

#include <algorithm>
#include <cstring>

CPrintSchedulerSettings::CPrintSchedulerSettings() {
    if (ZProfile* profile = ZProfile::Current()) {
        lapsCount = ClampLaps(profile->GetProfileInt(kSection, kLapsEntry, kDefaultLaps));
        minutesCount =
            ClampMinutes(profile->GetProfileInt(kSection, kMinutesEntry, kDefaultMinutes));
    }
}

void CPrintSchedulerSettings::SaveCounts() const {
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kSection, kLapsEntry, lapsCount);
        profile->WriteProfileInt(kSection, kMinutesEntry, minutesCount);
    }
}

void CPrintSchedulerSettings::SetDeviceSettings(const uint8_t* block) {
    if (block == nullptr) {
        m_deviceSettings.fill(0);
        return;
    }
    // Copies exactly 220 bytes whatever the caller holds, so a shorter block would be read past
    // its end.
    std::memcpy(m_deviceSettings.data(), block, kDeviceSettingsSize);
}

int32_t CPrintSchedulerSettings::ClampLaps(int32_t laps) {
    return std::clamp(laps, kMinLaps, kMaxLaps);
}

int32_t CPrintSchedulerSettings::ClampMinutes(int32_t minutes) {
    return std::clamp(minutes, kMinMinutes, kMaxMinutes);
}
