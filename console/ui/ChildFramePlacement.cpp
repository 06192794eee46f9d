/*
 * Moves a frame's placement to and from a profile section, one integer entry per number. Read and
 * Write spell the same keys separately, so a key renamed in one must be renamed in the other or
 * its value is lost on the next load.
 */
#include "console/ui/ChildFramePlacement.h"

#include "console/ui/ZProfile.h"

std::optional<ChildFramePlacement> ChildFramePlacement::Read(ZProfile& profile,
                                                             const std::string& section) {
    // The default of -1 makes a missing entry and a stored -1 look the same, so one test covers
    // both.
    const int flags = profile.GetProfileInt(section, "Flags", -1);
    if (flags == -1) {
        return std::nullopt;
    }
    ChildFramePlacement placement;
    placement.flags = flags;
    // From here on a missing entry does not fail the read; it counts as 0.
    placement.showCmd = profile.GetProfileInt(section, "ShowCmd", 0);
    placement.minPosition = {profile.GetProfileInt(section, "MinPosition_x", 0),
                             profile.GetProfileInt(section, "MinPosition_y", 0)};
    placement.maxPosition = {profile.GetProfileInt(section, "MaxPosition_x", 0),
                             profile.GetProfileInt(section, "MaxPosition_y", 0)};
    placement.normalPosition.top = profile.GetProfileInt(section, "NormalPosition_top", 0);
    placement.normalPosition.bottom = profile.GetProfileInt(section, "NormalPosition_bottom", 0);
    placement.normalPosition.left = profile.GetProfileInt(section, "NormalPosition_left", 0);
    placement.normalPosition.right = profile.GetProfileInt(section, "NormalPosition_right", 0);
    return placement;
}

// A placement whose flags are -1 is written in full, yet Read then reports nothing saved.
void ChildFramePlacement::Write(ZProfile& profile, const std::string& section) const {
    profile.WriteProfileInt(section, "Flags", flags);
    profile.WriteProfileInt(section, "ShowCmd", showCmd);
    profile.WriteProfileInt(section, "MinPosition_x", minPosition.x);
    profile.WriteProfileInt(section, "MinPosition_y", minPosition.y);
    profile.WriteProfileInt(section, "MaxPosition_x", maxPosition.x);
    profile.WriteProfileInt(section, "MaxPosition_y", maxPosition.y);
    profile.WriteProfileInt(section, "NormalPosition_top", normalPosition.top);
    profile.WriteProfileInt(section, "NormalPosition_bottom", normalPosition.bottom);
    profile.WriteProfileInt(section, "NormalPosition_left", normalPosition.left);
    profile.WriteProfileInt(section, "NormalPosition_right", normalPosition.right);
}
