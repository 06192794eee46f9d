/*
 * Reads and writes the main frame's show state and rectangle in the profile. Save stores the sides
 * as offsets from the work area's origin, and Load adds the present origin back, so the window
 * follows a work area that has moved.
 */
#include "console/app/FramePlacement.h"

#include "console/ui/RectAtCorner.h"
#include "console/ui/ZProfile.h"

#include <algorithm>

FramePlacement::Placement FramePlacement::Load(ZProfile& profile, const ZRect& workArea) {
    Placement placement;
    placement.showState = profile.GetProfileInt(kSection, "Status", kMaximised);
    if (placement.showState == kMinimised) {
        placement.showState = kNormal;
    }
    constexpr int kMissing = -1;
    const int top = profile.GetProfileInt(kSection, "Top", kMissing);
    const int left = profile.GetProfileInt(kSection, "Left", kMissing);
    const int bottom = profile.GetProfileInt(kSection, "Bottom", kMissing);
    const int right = profile.GetProfileInt(kSection, "Right", kMissing);
    if (top == kMissing || left == kMissing || bottom == kMissing || right == kMissing) {
        // The show state already read is kept; hasRect stays false.
        return placement;
    }
    // In 64 bits: the sides read may be any numbers.
    const int64_t width = int64_t{right} - left;
    const int64_t height = int64_t{bottom} - top;
    // Pulled back first from the right and bottom, then from the left and top.
    const int64_t x =
        std::max(std::min(int64_t{workArea.left} + left, int64_t{workArea.right} - kIconSize),
                 int64_t{workArea.left} - width + kIconSize);
    // With a work area from 0 to 1040, a saved top of 1100 becomes 1008 and one of -50 becomes 0,
    // so the top edge never lies above the area. Sideways the window may hang out: a left of -900
    // with width 800 gives -768, which leaves 32 pixels visible.
    const int64_t y =
        std::max(std::min(int64_t{workArea.top} + top, int64_t{workArea.bottom} - kIconSize),
                 int64_t{workArea.top});
    placement.hasRect = true;
    placement.rect = RectAtCorner(x, y, width, height);
    return placement;
}

void FramePlacement::Save(ZProfile& profile, int showState, const ZRect& normal,
                          const ZRect& workArea) {
    // The state is written as given, even minimised; Load turns that into normal.
    profile.WriteProfileInt(kSection, "Status", showState);
    profile.WriteProfileInt(kSection, "Top", normal.top - workArea.top);
    profile.WriteProfileInt(kSection, "Left", normal.left - workArea.left);
    profile.WriteProfileInt(kSection, "Bottom", normal.bottom - workArea.top);
    profile.WriteProfileInt(kSection, "Right", normal.right - workArea.left);
}
