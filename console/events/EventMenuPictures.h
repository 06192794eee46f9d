#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <string>
#include <vector>

class ZImageList;

// The 16 x 16 pictures of the administration windows' context menus (the event tree, the class
// lists, the competitor database list): one strip, loaded once. User interface thread.
class EventMenuPictures {
public:
    static constexpr int kStrip = 10087;

    static const ZImageList& Get();
    // A menu line: a separator for command 0, else the command with its text, its picture (none
    // for a negative index) and its state.
    static ZMenuItem Item(uint32_t command, const std::string& text, int image, bool enabled);
    // The menu lines of a menu's entries (each with its command, text, image and state).
    template <typename Entries>
    static std::vector<ZMenuItem> Items(const Entries& entries) {
        std::vector<ZMenuItem> items;
        for (const auto& entry : entries) {
            items.push_back(Item(entry.command, entry.text, entry.image, entry.enabled));
        }
        return items;
    }
};
