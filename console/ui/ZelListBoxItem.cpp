/*
 * Draws an item's text in bold, coloured by its selection state, then restores the colour and
 * selects the normal font for later drawing.
 */
#include "console/ui/ZelListBoxItem.h"

#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

void CZelListBoxItem::DrawText(ZDC& dc, int x, int y, const std::string& text) {
    const CZelStyleTable* styles = CZelStyleTable::Current();
    // Without a current style table the context keeps its own font.
    if (styles)
        dc.SelectFont(styles->GetBoldFont());
    const COLORREF before =
        dc.SetTextColor(GetSysColor(m_selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc.TextOut(x, y, text);
    dc.SetTextColor(before);
    if (styles)
        dc.SelectFont(styles->GetNormalFont());
}
