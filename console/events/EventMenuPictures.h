#pragma once

#include <cstdint>
#include <string>

class ZImageList;
struct ZMenuItem;

// The 16 x 16 pictures of the administration windows' context menus (the event tree, the class
// lists, the competitor database list): one strip, loaded once. User interface thread.
class EventMenuPictures {
public:
    static constexpr int kStrip = 10087;

    static const ZImageList& Get();
    // A menu line: a separator for command 0, else the command with its text, its picture (none
    // for a negative index) and its state.
    static ZMenuItem Item(uint32_t command, const std::string& text, int image, bool enabled);
};
