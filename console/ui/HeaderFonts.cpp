/*
 * Takes the four header fonts from the current style table; without a table the constructor
 * assigns none.
 */
#include "console/ui/HeaderFonts.h"

#include "console/ui/ZelStyleTable.h"

HeaderFonts::HeaderFonts() {
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        normal = styles->GetNormalFont();
        bold = styles->GetBoldFont();
        large = styles->GetLargeBoldFont();
        title = styles->GetHeadingFont();
    }
}
