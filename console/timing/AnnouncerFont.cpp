/*
 * Sets the starting font's height, weight and face; weight 700 is bold.
 */
#include "console/timing/AnnouncerFont.h"

AnnouncerFont::LogFont AnnouncerFont::Default() {
    LogFont font;
    font.height = LogFont::kDefaultHeight;
    font.weight = 700;
    font.faceName = "MS Shell Dlg 2";
    return font;
}
