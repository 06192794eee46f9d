/*
 * Keeps a list of monitors in step with the screens present, using a screen's position in the list
 * as its number. The screens come from an installed source or, without one, from Qt. Enumerating
 * again updates known monitors, adds new ones and removes none, so pointers from FindMonitor stay
 * valid across it.
 */
#include "console/monitor/MonitorCatalog.h"

#include "core/foundation/Languages.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// An empty function here means that Qt is asked for the screens.
CMonitorCatalog::ScreenSource& Source() {
    static CMonitorCatalog::ScreenSource source;
    return source;
}

// "Monitor 2" for the display of number 1 when the system names none.
std::string FallbackName(int32_t number) {
    return CLanguages::CurrentText("lgLabel_Monitor") + " " + std::to_string(number + 1);
}

}  // namespace

std::vector<CMonitorCatalog::Screen> CMonitorCatalog::CurrentScreens() {
    if (Source()) {
        return Source()();
    }
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        // Trimming turns the lone space left by two empty names into an empty string, which later
        // selects the fallback name.
        const QString description = (screen->manufacturer() + " " + screen->model()).trimmed();
        // Right and bottom are exclusive: left 1920 and width 1920 give 3840, where QRect::right()
        // would give 3839.
        screens.push_back({screen->name().toStdString(),
                           description.toStdString(),
                           {geometry.left(), geometry.top(), geometry.left() + geometry.width(),
                            geometry.top() + geometry.height()}});
    }
    return screens;
}

void CMonitorCatalog::SetScreenSource(ScreenSource source) {
    Source() = std::move(source);
}

void CMonitorCatalog::EnumerateMonitors() {
    EnumerateMonitors(CurrentScreens());
}

void CMonitorCatalog::EnumerateMonitors(const std::vector<Screen>& screens) {
    for (size_t i = 0; i < screens.size(); ++i) {
        const auto number = static_cast<int32_t>(i);
        CMonitorInfo* monitor = FindMonitor(number);
        if (monitor == nullptr) {
            const Screen& screen = screens[i];
            // Name and description are fixed when a number is first seen; later passes change only
            // the rectangle.
            m_monitors.push_back(std::make_unique<CMonitorInfo>(
                number, screen.name,
                screen.description.empty() ? FallbackName(number) : screen.description));
            monitor = m_monitors.back().get();
        }
        monitor->SetDesktopRect(screens[i].geometry);
    }
    for (const std::unique_ptr<CMonitorInfo>& monitor : m_monitors) {
        // With two screens left, numbers 2 and above are gone and get an empty rectangle.
        if (monitor->GetNumber() >= static_cast<int32_t>(screens.size())) {
            monitor->SetDesktopRect({});
        }
    }
}

CMonitorInfo* CMonitorCatalog::GetMonitor(size_t index) const {
    return index < m_monitors.size() ? m_monitors[index].get() : nullptr;
}

CMonitorInfo* CMonitorCatalog::FindMonitor(int32_t number) const {
    for (const std::unique_ptr<CMonitorInfo>& monitor : m_monitors) {
        if (monitor->GetNumber() == number) {
            return monitor.get();
        }
    }
    return nullptr;
}
