/*
 * Draws the stored text with a scaled copy of the stored font, so one setup serves several scales.
 */
#include "console/printing/DrawTextRenderer.h"

#include "platform/ui/ZDC.h"

#include <cmath>

void CDrawTextRenderer::SetFont(const ZFontSpec& font, int characterHeight) {
    m_font = font;
    m_characterHeight = characterHeight;
}

void CDrawTextRenderer::Draw(ZDC& dc, const ZRect& rect, double scale) {
    ZFontSpec font = m_font;
    font.inPoints = false;
    // The height is rounded to the nearest whole number: 15 at scale 1.5 gives 22.5, drawn as 23.
    font.height = static_cast<int>(std::lround(m_characterHeight * scale));
    const ZFontSpec previous = dc.SelectFont(font);
    ZRect area = rect;
    dc.DrawText(m_text, area, m_alignment | m_flags);
    dc.SelectFont(previous);
}
