#pragma once

#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <string>

// One item of an owner-drawn menu: what the menu paints it from. The menu whose item list holds
// the record owns it.
class CZelMenuData {
public:
    std::string text;          // a tab separates the accelerator text
    int imageOffset = -1;      // in the item's own image list; -1 none
    int globalImage = -1;      // in the global image list; -1 none
    int imageResourceId = -1;  // picture resource it came from; 0 from an image list; -1 none
    unsigned flags = 0;        // the item's menu flags, always owner-drawn
    uint32_t command = 0;      // command id, a popup's sub-menu handle, 0 for a separator
    uint32_t syncMark = 0;     // while the records are matched against the shown menu
    // The item's own picture followed by its three variants.
    std::unique_ptr<ZImageList> imageList;
};
