#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of a menu as menu templates and popups describe it: a command with its text, a
// separator, or a submenu with its own items. Texts come translated.
struct ZMenuItem {
    uint32_t command = 0;
    std::string text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::vector<ZMenuItem> items;  // a submenu when not empty

    static ZMenuItem Command(uint32_t command, std::string text) {
        ZMenuItem item;
        item.command = command;
        item.text = std::move(text);
        return item;
    }
    static ZMenuItem Separator() {
        ZMenuItem item;
        item.separator = true;
        return item;
    }
};
