/*
 * Checks the geometry of a tab bar and the list under it, returning the first fault found as text.
 * Positions are mapped to the window so that widgets with different parents can be compared.
 */
#include "tests/console/kit/TabRowCheck.h"

#include <QPoint>
#include <QRect>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

std::string TabRowFault(const QTabBar& tabs, const QWidget& list, const QWidget& window) {
    if (tabs.count() == 0) {
        return "the bar has no tabs";
    }
    // The row scrolls to the chosen tab, the first one until another is chosen.
    const QRect first = tabs.tabRect(std::max(tabs.currentIndex(), 0));
    // The centre decides, so a tab clipped at its edge still passes.
    if (!tabs.rect().contains(first.center())) {
        return "the chosen tab lies at x " + std::to_string(first.x()) + ", outside the bar " +
               std::to_string(tabs.width()) + " wide and " + std::to_string(tabs.height()) +
               " high";
    }
    if (!list.isVisible()) {
        return "the list is hidden";
    }
    const int listTop = list.mapTo(&window, QPoint(0, 0)).y();
    // QRect's bottom is the last pixel row inside it: a tab 30 high at y 0 gives 29.
    const int rowBottom = tabs.mapTo(&window, first.bottomLeft()).y();
    if (listTop < rowBottom) {
        return "the list starts at y " + std::to_string(listTop) + ", above the tab row's bottom " +
               std::to_string(rowBottom);
    }
    if (listTop + list.height() > window.height()) {
        return "the list ends below the window";
    }
    return std::string();
}
