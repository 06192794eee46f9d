#pragma once

#include "platform/ui/ZBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

// One line of a menu as menu templates and popups describe it: a command with its text, a
// separator, or a submenu with its own items. Texts come translated. A picture may come with its
// three drawn variants (faded, shadow, disabled) after it; a submenu built from a menu object
// names that object's menu handle.
struct ZMenuItem {
    uint32_t command = 0;
    std::string text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    bool popup = false;            // a submenu, also while it has no items
    std::vector<ZMenuItem> items;  // a submenu when not empty
    std::vector<ZBitmap> pictures;
    uint32_t menuHandle = 0;
    // A value the menu's owner keeps with the item (a record id), read back by the command.
    int64_t data = 0;

    static ZMenuItem Command(uint32_t command, std::string text) {
        ZMenuItem item;
        item.command = command;
        item.text = std::move(text);
        return item;
    }
    bool IsPopup() const { return popup || !items.empty(); }

    static ZMenuItem Separator() {
        ZMenuItem item;
        item.separator = true;
        return item;
    }
};
