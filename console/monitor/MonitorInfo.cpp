/*
 * Stores a display's rectangle and derives its active state from it.
 */
#include "console/monitor/MonitorInfo.h"

void CMonitorInfo::SetDesktopRect(const ZRect& rect) {
    m_rect = rect.Width() != 0 ? rect : ZRect{};
    m_active = rect.Width() > 0 && rect.Height() > 0;
}
