#pragma once

#include "platform/ui/ZTypes.h"

#include <string>

class ZProfile;

// Where a dialog that remembers its place opens, from the entries <name>Top, <name>Left,
// <name>Bottom and <name>Right of the profile's section "Window". An entry never saved reads as
// the window's current side, so a name never saved keeps the template's size and place. With
// keepSize only the position is restored. A rectangle wholly outside the visible area (a screen
// removed since) is not used: the window is centred on its parent instead.
class DialogPlacement {
public:
    struct Decision {
        ZRect rect;
        bool centreOnParent = false;
    };

    static constexpr const char* kSection = "Window";

    static Decision Load(ZProfile& profile, const std::string& name, bool keepSize,
                         const ZRect& current, const ZRect& visibleArea);
    static void Save(ZProfile& profile, const std::string& name, const ZRect& normal);
    // The screen's available area less 40 pixels on each side.
    static ZRect VisibleArea(const ZRect& available);
};
