#pragma once

#include "platform/ui/ZTypes.h"

class ZProfile;

// Where the main frame opens: its show state and normal rectangle in the profile's section
// "Frame" ("Status", "Top", "Left", "Bottom", "Right"). The rectangle is used only when all four
// sides were saved; it is taken relative to the work area's origin and pulled back so that at
// least an icon's width and height of the window stays on the screen. A saved minimised state
// opens normal.
class FramePlacement {
public:
    static constexpr const char* kSection = "Frame";
    static constexpr int kIconSize = 32;
    static constexpr int kNormal = 1;
    static constexpr int kMinimised = 2;
    static constexpr int kMaximised = 3;

    struct Placement {
        int showState = kMaximised;
        bool hasRect = false;
        ZRect rect;
    };

    static Placement Load(ZProfile& profile, const ZRect& workArea);
    // The rectangle in screen coordinates; it is stored relative to the work area.
    static void Save(ZProfile& profile, int showState, const ZRect& normal, const ZRect& workArea);
};
