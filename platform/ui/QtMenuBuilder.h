#pragma once

#include "platform/ui/ZMenuItem.h"

#include <vector>

class QAction;
class QImage;
class QMenu;
class QMenuBar;

// Builds Qt menus from menu lines: each command an action with its command id as data, each
// submenu a QMenu (with the menu handle it came from as property kMenuHandleProperty), the
// pictures on the action for the console's menu style to draw.
class QtMenuBuilder {
public:
    static constexpr const char* kMenuHandleProperty = "zelMenuHandle";

    // Appends the lines to the menu.
    static void Fill(QMenu& menu, const std::vector<ZMenuItem>& items);
    // Replaces what the bar shows by the lines: submenus become the bar's menus, commands its
    // actions.
    static void FillBar(QMenuBar& bar, const std::vector<ZMenuItem>& items);

    // The item's picture variant (0 the picture, 1 faded, 2 shadow, 3 disabled) that Fill put
    // on the action; a null image when there is none.
    static QImage Picture(const QAction& action, int variant);
    // The number of pictures on the action (0, 1, or 4 with the variants).
    static int PictureCount(const QAction& action);
};
