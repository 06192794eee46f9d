#pragma once

#include "console/ui/LogFont.h"

// The announcer window's font: a logical font as its settings file keeps it, and the font the
// window starts with.
class AnnouncerFont {
public:
    using LogFont = ::LogFont;

    // The window's font before a file says otherwise: the dialog font, 16 pixels, bold.
    static LogFont Default();
};
