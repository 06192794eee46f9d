#pragma once

#include "console/monitor/MonitorInfo.h"
#include "platform/ui/ZTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The displays of the computer, one record per screen in the order the system gives them. A
// record keeps its number and names for the catalog's life; each enumeration renews where the
// displays lie and whether they are active, and adds records for new screens. Records stay valid
// until the catalog goes. User interface thread.
class CMonitorCatalog {
public:
    // A screen as the desktop reports it.
    struct Screen {
        std::string name;
        std::string description;
        ZRect geometry;
    };
    using ScreenSource = std::function<std::vector<Screen>()>;

    // The console's screens, or those of the source set.
    static std::vector<Screen> CurrentScreens();
    // Gives the screens of every later enumeration (tests, end-to-end runs); an empty source
    // gives the console's screens again.
    static void SetScreenSource(ScreenSource source);

    // Enumerates the current screens.
    void EnumerateMonitors();
    // Screen i becomes monitor i: an existing record of that number keeps its names and takes
    // the screen's rectangle; a new one is appended. A record without a screen any more is
    // inactive.
    void EnumerateMonitors(const std::vector<Screen>& screens);

    size_t GetMonitorCount() const { return m_monitors.size(); }
    // In enumeration order; null past the end.
    CMonitorInfo* GetMonitor(size_t index) const;
    // The first record of that number, or null.
    CMonitorInfo* FindMonitor(int32_t number) const;

private:
    std::vector<std::unique_ptr<CMonitorInfo>> m_monitors;
};
