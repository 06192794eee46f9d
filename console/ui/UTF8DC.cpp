/*
 * Forwards text drawing, output and measuring to the ZDC it was given, passing strings on
 * unchanged. The object keeps a reference to that ZDC, which must therefore outlive it.
 */
#include "console/ui/UTF8DC.h"

int CUTF8DC::DrawTextUtf8(const std::string& text, int count, ZRect& rect, unsigned format) {
    // A negative count, or one reaching the end, draws the whole string without copying it. A
    // shorter count is in bytes, so it should end on a character boundary: "é" takes two.
    if (count < 0 || static_cast<size_t>(count) >= text.size()) {
        return m_dc.DrawText(text, rect, format);
    }
    return m_dc.DrawText(text.substr(0, static_cast<size_t>(count)), rect, format);
}

int CUTF8DC::DrawTextUtf8(const std::string& text, ZRect& rect, unsigned format) {
    return m_dc.DrawText(text, rect, format);
}

void CUTF8DC::TextOutUtf8(int x, int y, const std::string& text) {
    m_dc.TextOut(x, y, text);
}

ZSize CUTF8DC::GetTextExtentUtf8(const std::string& text) {
    return m_dc.GetTextExtent(text);
}

ZSize CUTF8DC::GetOutputTextExtentUtf8(const std::string& text) {
    return m_dc.GetTextExtent(text);
}
