/*
 * Serves the cells of a virtual list from two callbacks, passing the column's header item data as
 * its id; a callback that was not set leaves the text or colours as they came.
 */
#include "console/decoders/CellSourceListCtrl.h"

#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"

void CCellSourceListCtrl::ShowRows(int count) {
    SetItemCount(count);
    RedrawItems(GetTopIndex(), GetTopIndex() + GetCountPerPage());
}

bool CCellSourceListCtrl::FillItem(ZListItem& item) const {
    if (m_text) {
        item.text = m_text(item.item, GetHeaderItemData(item.subItem));
    }
    return true;
}

int CCellSourceListCtrl::GetItemColors(ZListCustomDraw& draw) const {
    if (m_colors) {
        m_colors(draw.item, GetHeaderItemData(draw.subItem), draw.clrText, draw.clrTextBk);
    }
    return 0;
}
