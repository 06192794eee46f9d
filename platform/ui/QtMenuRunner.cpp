#include "platform/ui/QtMenuRunner.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>

namespace {

void Fill(QMenu& menu, const std::vector<ZMenuItem>& items) {
    for (const ZMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            QMenu* submenu = menu.addMenu(QString::fromStdString(item.text));
            submenu->setEnabled(item.enabled);
            Fill(*submenu, item.items);
        } else {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(static_cast<unsigned>(item.command));
            action->setEnabled(item.enabled);
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
        }
    }
}

}  // namespace

uint32_t QtMenuRunner::TrackPopupMenu(QWidget* owner, const std::vector<ZMenuItem>& items,
                                      ZPoint screenPoint) {
    QMenu menu(owner);
    Fill(menu, items);
    const QAction* chosen = menu.exec(QPoint(screenPoint.x, screenPoint.y));
    return chosen ? chosen->data().toUInt() : 0;
}
