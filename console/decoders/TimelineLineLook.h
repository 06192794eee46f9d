#pragma once

#include "platform/ui/ZFontSpec.h"

// The fonts the timeline list's lines draw their texts in: those of the style table, else the
// dialog font at its normal and bold weight.
struct TimelineLineLook {
    static ZFontSpec NormalFont();
    static ZFontSpec BoldFont();
};
