#pragma once

#include "console/ui/LogFont.h"

// A logical font with every field set to a value of its own.
inline LogFont SampleLogFont() {
    LogFont font;
    font.height = -27;
    font.width = 11;
    font.escapement = 900;
    font.orientation = 450;
    font.weight = 600;
    font.italic = 1;
    font.underline = 1;
    font.strikeOut = 1;
    font.charSet = 238;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    font.pitchAndFamily = 34;
    font.faceName = "Fira Sans Condensed";
    return font;
}
