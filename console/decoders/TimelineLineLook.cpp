/*
 * Chooses fonts for the list lines, looking the style table up on each call, so a table that
 * appears later is used from then on.
 */
#include "console/decoders/TimelineLineLook.h"

#include "console/ui/ZelStyleTable.h"

ZFontSpec TimelineLineLook::NormalFont() {
    const CZelStyleTable* styles = CZelStyleTable::Current();
    return styles != nullptr ? styles->GetNormalFont() : ZFontSpec::Pixels("MS Shell Dlg 2", 11);
}

ZFontSpec TimelineLineLook::BoldFont() {
    const CZelStyleTable* styles = CZelStyleTable::Current();
    return styles != nullptr ? styles->GetBoldFont() : ZFontSpec::Pixels("MS Shell Dlg 2", 11, 700);
}
