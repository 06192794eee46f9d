#pragma once

#include "platform/ui/ZFontSpec.h"

// The fonts a page's header band draws with: the current style table's, or the dialog font's
// defaults when no table is current.
struct HeaderFonts {
    ZFontSpec normal = ZFontSpec::Points("MS Shell Dlg 2", 8);
    ZFontSpec bold = ZFontSpec::Points("MS Shell Dlg 2", 8, 700);
    ZFontSpec large = ZFontSpec::Pixels("MS Shell Dlg 2", 21, 700);
    ZFontSpec title = ZFontSpec::Pixels("MS Shell Dlg 2", 16, 700);

    HeaderFonts();
};
