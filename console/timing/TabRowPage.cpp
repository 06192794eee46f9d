/*
 * Splits one rectangle between the tab bar and this page, which share a parent and so its
 * coordinates, and remembers the rectangle so that the split can be redone.
 */
#include "console/timing/TabRowPage.h"

#include <QRect>
#include <QTabBar>

#include <algorithm>

CTabRowPage::CTabRowPage(QTabBar& tabs, const char* name)
    : QWidget(tabs.parentWidget()), m_tabs(tabs) {
    setObjectName(name);
}

void CTabRowPage::Place(const QRect& area) {
    m_area = area;
    // In an area 20 high, a row that wants 30 gets 20 and the page gets 0.
    const int rowHeight = std::min(m_tabs.sizeHint().height(), std::max(0, area.height()));
    m_tabs.setGeometry(area.x(), area.y(), std::max(0, area.width()), rowHeight);
    setGeometry(area.x(), area.y() + rowHeight, std::max(0, area.width()),
                std::max(0, area.height() - rowHeight));
}

void CTabRowPage::Refit() {
    Place(m_area);
}

QRect CTabRowPage::Inner(int margin) const {
    return QRect(margin, margin, std::max(0, width() - 2 * margin - 1),
                 std::max(0, height() - 2 * margin));
}
