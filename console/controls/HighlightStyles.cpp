#include "console/controls/HighlightStyles.h"

HighlightStyles HighlightStyles::ForCode(uint32_t code) {
    uint32_t background = 0x101;
    switch (code) {
        case 3:
            background = 0x103;
            break;
        case 4:
            background = 0x104;
            break;
        case 11:
            background = 0x10A;
            break;
        case 14:
            background = 0x108;
            break;
        case 16:
            background = 0x109;
            break;
        case 18:
            background = 0x10B;
            break;
        case 20:
            background = 0x10C;
            break;
        default:
            break;
    }
    // A style's text colour lies 0x10000000 above the element's own colour.
    return {0x10000000 + background, background};
}
