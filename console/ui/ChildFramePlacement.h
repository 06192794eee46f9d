#pragma once

#include "platform/ui/ZTypes.h"

#include <optional>
#include <string>

class ZProfile;

// A child frame's place as its profile section keeps it: "Flags" (-1: nothing saved),
// "ShowCmd", "MinPosition_x/_y", "MaxPosition_x/_y" and "NormalPosition_top/_bottom/_left/
// _right".
struct ChildFramePlacement {
    // How the frame shows, by the numbers the section stores.
    enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

    int flags = 0;
    int showCmd = SW_SHOWNORMAL;
    ZPoint minPosition;
    ZPoint maxPosition;
    ZRect normalPosition;

    // Nothing when the section has no "Flags" or it is -1: the frame opens at its default place.
    static std::optional<ChildFramePlacement> Read(ZProfile& profile, const std::string& section);
    void Write(ZProfile& profile, const std::string& section) const;

    friend bool operator==(const ChildFramePlacement&, const ChildFramePlacement&) = default;
};
