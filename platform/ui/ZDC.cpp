/*
 * Keeps the drawing state that the back-ends share. Each setter swaps in the new value and returns
 * the old one for restoring; MoveTo returns nothing, so read GetCurrentPosition first.
 */
#include "platform/ui/ZDC.h"

#include <utility>

COLORREF ZDC::SetTextColor(COLORREF color) {
    return std::exchange(m_textColor, color);
}

COLORREF ZDC::SetBkColor(COLORREF color) {
    return std::exchange(m_bkColor, color);
}

int ZDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

ZFontSpec ZDC::SelectFont(const ZFontSpec& font) {
    return std::exchange(m_font, font);
}

ZPen ZDC::SelectPen(const ZPen& pen) {
    return std::exchange(m_pen, pen);
}

ZBrush ZDC::SelectBrush(const ZBrush& brush) {
    return std::exchange(m_brush, brush);
}

void ZDC::MoveTo(int x, int y) {
    m_position = {x, y};
}
