/*
 * Maps a flag's colour and kind to two style ids and, in GetFlagColors, resolves those ids through
 * the current style table.
 */
#include "console/controls/FlagColors.h"

#include "console/ui/ZelStyleTable.h"

bool GetFlagStyles(uint32_t flagColor, uint32_t flagKind, uint32_t& backgroundStyle,
                   uint32_t& textStyle) {
    uint32_t background = 0;
    uint32_t text = 0;
    switch (flagKind) {
        case 0:
            // The colour field of a flag word has three bits, so 5 to 7 can arrive here; they have
            // no style.
            if (flagColor > 4) {
                return false;
            }
            // Purple, green, yellow, dark yellow and red have the styles 1 to 5 in that order.
            background = flagColor + 1;
            // Colour 1, for example, gives background style 2 and text style 0x10000002.
            text = 0x10000000 + background;
            break;
        case 1:
            background = 7;
            text = 0x10000006;
            break;
        case 2:
            background = 6;
            text = 0x10000007;
            break;
        case 3:
            background = 8;
            text = 0x10000008;
            break;
        default:
            return false;
    }
    // The outputs are written only here, after the last failing return, which is what keeps them
    // untouched on false.
    backgroundStyle = background;
    textStyle = text;
    return true;
}

void GetFlagColors(uint32_t flagColor, uint32_t flagKind, COLORREF& background, COLORREF& text) {
    uint32_t backgroundStyle = 0;
    uint32_t textStyle = 0;
    CZelStyleTable* table = CZelStyleTable::Current();
    // Either failure returns before the first assignment, so the caller may preset both colours as
    // its defaults.
    if (table == nullptr || !GetFlagStyles(flagColor, flagKind, backgroundStyle, textStyle)) {
        return;
    }
    background = table->GetStyle(backgroundStyle);
    text = table->GetStyle(textStyle);
}
