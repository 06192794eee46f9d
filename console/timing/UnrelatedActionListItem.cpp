/*
 * Paints one decision line from back to front: background, picture, title, wrapped explanation
 * and, except on the last line, a grey rule in the bottom pixel row.
 */
#include "console/timing/UnrelatedActionListItem.h"

#include "console/controls/RMCommImages.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

void CUnrelatedActionListItem::Draw(ZDC& dc, int left, int top, int right, int bottom,
                                    bool selected, int, bool isLast) {
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    CRMCommImages::Instance().Draw(dc, left + 5, top + 5, m_key + kImageOffset);
    m_selected = selected;
    DrawText(dc, left + 50, top + 5, m_title);
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        dc.SelectFont(styles->GetNormalFont());
    }
    // The explanation wraps 45 pixels short of the right edge, the side where CUnrelatedActionList
    // places its number edit.
    ZRect explanation{left + 50, top + 22, right - 45, bottom};
    dc.DrawText(m_explanation, explanation, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    if (!isLast) {
        dc.FillSolidRect({left, bottom - 1, right, bottom}, RGB(192, 192, 192));
    }
}
