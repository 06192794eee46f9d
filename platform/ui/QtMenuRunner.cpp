/*
 * Fills a temporary QMenu, blocks until it closes and returns the chosen command id, or 0 when it
 * was dismissed without a choice.
 */
#include "platform/ui/QtMenuRunner.h"

#include "platform/ui/QtMenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

uint32_t QtMenuRunner::TrackPopupMenu(QWidget* owner, const std::vector<ZMenuItem>& items,
                                      ZPoint screenPoint) {
    QMenu menu(owner);
    QtMenuBuilder::Fill(menu, items);
    const QAction* chosen = menu.exec(QPoint(screenPoint.x, screenPoint.y));
    return chosen ? chosen->data().toUInt() : 0;
}
