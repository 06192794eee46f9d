/*
 * Builds context menu lines whose pictures come from one strip, loaded on first use.
 */
#include "console/events/EventMenuPictures.h"

#include "console/controls/ResultListMenu.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZMenuItem.h"

const ZImageList& EventMenuPictures::Get() {
    // The static lives until the program ends, so the pointer that Item puts in a menu line stays
    // valid.
    static const ZImageList pictures = CZelPng::LoadStrip(kStrip, 16, 16);
    return pictures;
}

ZMenuItem EventMenuPictures::Item(uint32_t command, const std::string& text, int image,
                                  bool enabled) {
    if (command == 0) {
        return ZMenuItem::Separator();
    }
    ZMenuItem item = ResultListMenu::MakeItem(command, text, &Get(), image);
    item.enabled = enabled;
    return item;
}
