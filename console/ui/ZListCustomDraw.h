#pragma once

#include "platform/ui/ZTypes.h"

// The colours of one cell as a list is about to draw it: row and list column index in, text and
// background colour to fill in (black on white unless the list says otherwise).
struct ZListCustomDraw {
    int item = 0;
    int subItem = 0;
    COLORREF clrText = 0x000000;
    COLORREF clrTextBk = 0xFFFFFF;
};
