/*
 * Turns a tree of menu lines into Qt actions and submenus. Fill and FillBar walk the lines and
 * hand each popup to AddSubmenu, which calls Fill again for the next level down. SetUp stores the
 * command id, state and pictures on the action, and Picture and PictureCount read them back under
 * the same property names.
 */
#include "platform/ui/QtMenuBuilder.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QString>
#include <QVariant>

namespace {

constexpr const char* kPictureCount = "zelPictureCount";

QByteArray PictureProperty(int variant) {
    return "zelPicture" + QByteArray::number(variant);
}

QImage ToImage(const ZBitmap& bitmap) {
    // The view only borrows the bitmap's pixels, at four bytes each and no row padding; the copy
    // gives the image its own memory, so it can outlive the bitmap.
    const QImage view(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width,
                      bitmap.height, bitmap.width * 4, QImage::Format_ARGB32);
    return view.copy();
}

void SetUp(QAction& action, const ZMenuItem& item) {
    action.setData(static_cast<unsigned>(item.command));
    action.setEnabled(item.enabled);
    // An unchecked item is not checkable at all, and checkable is set first because a check mark
    // counts only on a checkable action.
    action.setCheckable(item.checked);
    action.setChecked(item.checked);
    action.setProperty(kPictureCount, static_cast<int>(item.pictures.size()));
    for (size_t i = 0; i < item.pictures.size(); ++i) {
        action.setProperty(PictureProperty(static_cast<int>(i)),
                           ToImage(item.pictures[i]));
    }
    if (!item.pictures.empty()) {
        action.setIcon(QIcon(QPixmap::fromImage(ToImage(item.pictures.front()))));
    }
}

// Needs either parentMenu or bar; bar is used only when parentMenu is null.
QMenu* AddSubmenu(const ZMenuItem& item, QMenu* parentMenu, QMenuBar* bar) {
    const QString text = QString::fromStdString(item.text);
    QMenu* submenu = parentMenu ? parentMenu->addMenu(text) : bar->addMenu(text);
    submenu->setProperty(QtMenuBuilder::kMenuHandleProperty, static_cast<unsigned>(item.menuHandle));
    // A submenu's own line is its menuAction, so that is where its state and pictures go.
    SetUp(*submenu->menuAction(), item);
    QtMenuBuilder::Fill(*submenu, item.items);
    return submenu;
}

}  // namespace

void QtMenuBuilder::Fill(QMenu& menu, const std::vector<ZMenuItem>& items) {
    for (const ZMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            AddSubmenu(item, &menu, nullptr);
        } else {
            SetUp(*menu.addAction(QString::fromStdString(item.text)), item);
        }
    }
}

void QtMenuBuilder::FillBar(QMenuBar& bar, const std::vector<ZMenuItem>& items) {
    // Emptied first, so that filling again does not append to the old menus.
    bar.clear();
    for (const ZMenuItem& item : items) {
        if (item.separator) {
            bar.addSeparator();
        } else if (item.IsPopup()) {
            AddSubmenu(item, nullptr, &bar);
        } else {
            SetUp(*bar.addAction(QString::fromStdString(item.text)), item);
        }
    }
}

QImage QtMenuBuilder::Picture(const QAction& action, int variant) {
    return action.property(PictureProperty(variant)).value<QImage>();
}

int QtMenuBuilder::PictureCount(const QAction& action) {
    return action.property(kPictureCount).toInt();
}
