/*
 * Fills a menu bar from a CZelMenu and refills each top-level popup just before it shows, finding
 * the menu again by the handle stored on the popup.
 */
#include "console/ui/ZelMenuView.h"

#include "console/ui/ZelMenu.h"
#include "platform/ui/QtMenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

void ZelMenuView::ShowMenuBar(QMenuBar& bar, CZelMenu& menu) {
    menu.ResyncTree();
    QtMenuBuilder::FillBar(bar, menu.GetItems());
    for (QAction* action : bar.actions()) {
        if (QMenu* popup = action->menu()) {
            QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] { Refresh(*popup); });
        }
    }
}

void ZelMenuView::Refresh(QMenu& popup) {
    CZelMenu* menu =
        CZelMenu::FromHandle(popup.property(QtMenuBuilder::kMenuHandleProperty).toUInt());
    if (!menu) {
        return;
    }
    menu->ResyncTree();
    // Clearing removes the actions but not the sub-menus, which are children of the popup and
    // would pile up with each opening.
    for (QMenu* child : popup.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        child->deleteLater();
    }
    popup.clear();
    QtMenuBuilder::Fill(popup, menu->GetItems());
}
