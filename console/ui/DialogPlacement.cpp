/*
 * Reads and writes a dialog's rectangle in the profile and decides whether the stored place can
 * still be used. Load expects the area from VisibleArea and only returns a decision; moving and
 * centring the window is left to the caller.
 */
#include "console/ui/DialogPlacement.h"

#include "console/ui/RectAtCorner.h"
#include "console/ui/ZProfile.h"

DialogPlacement::Decision DialogPlacement::Load(ZProfile& profile, const std::string& name,
                                                bool keepSize, const ZRect& current,
                                                const ZRect& visibleArea) {
    ZRect read;
    read.top = profile.GetProfileInt(kSection, name + "Top", current.top);
    read.left = profile.GetProfileInt(kSection, name + "Left", current.left);
    if (keepSize) {
        // The stored Bottom and Right are not read here, so a dialog with a fixed size ignores a
        // size saved earlier.
        read = RectAtCorner(read.left, read.top, current.Width(), current.Height());
    } else {
        read.bottom = profile.GetProfileInt(kSection, name + "Bottom", current.bottom);
        read.right = profile.GetProfileInt(kSection, name + "Right", current.right);
    }
    if (read.Intersects(visibleArea)) {
        return {read, false};
    }
    // Moved to the stored corner without resizing, then centred.
    return {RectAtCorner(read.left, read.top, current.Width(), current.Height()), true};
}

void DialogPlacement::Save(ZProfile& profile, const std::string& name, const ZRect& normal) {
    profile.WriteProfileInt(kSection, name + "Top", normal.top);
    profile.WriteProfileInt(kSection, name + "Left", normal.left);
    profile.WriteProfileInt(kSection, name + "Bottom", normal.bottom);
    profile.WriteProfileInt(kSection, name + "Right", normal.right);
}

// An available area of 0, 0, 1920, 1040 becomes 40, 40, 1880, 1000, so a dialog showing only
// inside the border strip counts as out of sight.
ZRect DialogPlacement::VisibleArea(const ZRect& available) {
    return {available.left + 40, available.top + 40, available.right - 40, available.bottom - 40};
}
