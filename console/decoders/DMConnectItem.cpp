/*
 * Draws the connection's progress as one list line, working out picture, word and sentence anew at
 * each drawing, so a repaint is enough to show a new state.
 */
#include "console/decoders/DMConnectItem.h"

#include "console/decoders/ConnectProgressLine.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <cstdint>

int CDMConnectItem::GetKey() {
    // The box shows one line; any key unique to the connection serves.
    return static_cast<int>(reinterpret_cast<uintptr_t>(&m_connection) & 0x7FFFFFFF);
}

void CDMConnectItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int,
                          bool) {
    const ConnectProgressLine line = ConnectProgressLine::Of(m_connection, m_comm);
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    CVekImages::Instance().DrawImage(dc, left + 5, top + 5, line.image, line.overlay, 1.0);
    m_selected = selected;
    DrawText(dc, left + 60, top + 5, line.word);
    // Selected after the word is drawn, so it affects the sentence alone; without a style table
    // the current font stays.
    if (const CZelStyleTable* styles = CZelStyleTable::Current()) {
        dc.SelectFont(styles->GetNormalFont());
    }
    dc.TextOut(left + 60, top + 20, line.sentence);
    // Drawn last, as the background fill covers this bottom row too.
    dc.FillSolidRect({left, bottom - 1, right, bottom}, RGB(192, 192, 192));
}
