#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

// One display of the computer as the monitor catalog lists it: its number (its place in the
// catalog, from 0), the device's name and description, and where it lies on the desktop. It is
// active while it shows part of the desktop (a rectangle that is not empty).
class CMonitorInfo {
public:
    CMonitorInfo(int32_t number, std::string deviceName, std::string displayName)
        : m_number(number),
          m_deviceName(std::move(deviceName)),
          m_displayName(std::move(displayName)) {}

    int32_t GetNumber() const { return m_number; }
    const std::string& GetDeviceName() const { return m_deviceName; }
    const std::string& GetDisplayName() const { return m_displayName; }
    bool IsActive() const { return m_active; }
    // In virtual-desktop pixels; all 0 while the display shows no part of the desktop.
    const ZRect& GetRect() const { return m_rect; }

    // The display's place on the desktop: an empty width gives all 0; active only with a
    // positive width and height.
    void SetDesktopRect(const ZRect& rect);

private:
    int32_t m_number;
    std::string m_deviceName;
    std::string m_displayName;
    bool m_active = false;
    ZRect m_rect;
};
