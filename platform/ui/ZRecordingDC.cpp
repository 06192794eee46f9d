/*
 * Writes each drawing or state call as one line of text and draws nothing. State setters also pass
 * their value on to ZDC, so the selected font still decides the height that text measuring
 * returns. Queries such as GetTextExtent add no line. Clearing the lines keeps the font, the
 * position and the clip box, so a test that needs a fresh state needs a new object.
 */
#include "platform/ui/ZRecordingDC.h"

#include <algorithm>
#include <cstdio>

namespace {

// The digits are a minimum, padded with zeros: Hex(0xFF00, 6) gives 0x00FF00 and Hex(0x25, 1)
// gives 0x25. Even a full 32-bit value fits the buffer.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Characters, not bytes: continuation bytes of UTF-8 are not counted.
int CountCharacters(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        // The letter é is the two bytes C3 A9; A9 masks to 0x80 and is skipped, so it counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string ZRecordingDC::Color(COLORREF color) {
    return color == kDefaultColor ? std::string("default") : Hex(color, 6);
}

std::string ZRecordingDC::Rect(const ZRect& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

std::vector<std::string> ZRecordingDC::CallsOf(const std::string& prefix) const {
    std::vector<std::string> calls;
    // rfind from position 0 tests only the start of the line. The bracket matters in a prefix:
    // SetBk matches both SetBkColor and SetBkMode.
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    return calls;
}

COLORREF ZRecordingDC::SetTextColor(COLORREF color) {
    // Recorded even when the colour does not change, so repeated selections show up as repeated
    // lines.
    Record("SetTextColor(" + Color(color) + ")");
    return ZDC::SetTextColor(color);
}

COLORREF ZRecordingDC::SetBkColor(COLORREF color) {
    Record("SetBkColor(" + Color(color) + ")");
    return ZDC::SetBkColor(color);
}

int ZRecordingDC::SetBkMode(int mode) {
    Record("SetBkMode(" + std::string(mode == TRANSPARENT ? "TRANSPARENT" : "OPAQUE") + ")");
    return ZDC::SetBkMode(mode);
}

ZFontSpec ZRecordingDC::SelectFont(const ZFontSpec& font) {
    // Optional parts appear only when set: face Sans at 9 points, weight 700, italic gives
    // SelectFont("Sans",9pt,700,italic).
    Record("SelectFont(\"" + font.face + "\"," + std::to_string(font.height) +
           (font.inPoints ? "pt," : "px,") + std::to_string(font.weight) +
           (font.italic ? ",italic" : "") + (font.underline ? ",underline" : "") +
           (font.strikeOut ? ",strikeout" : "") +
           (font.escapement != 0 ? ",esc=" + std::to_string(font.escapement) : "") + ")");
    return ZDC::SelectFont(font);
}

ZPen ZRecordingDC::SelectPen(const ZPen& pen) {
    Record("SelectPen(" + std::to_string(pen.style) + "," + std::to_string(pen.width) + "," +
           Color(pen.color) + ")");
    return ZDC::SelectPen(pen);
}

ZBrush ZRecordingDC::SelectBrush(const ZBrush& brush) {
    Record("SelectBrush(" + (brush.null ? std::string("null") : Color(brush.color)) + ")");
    return ZDC::SelectBrush(brush);
}

void ZRecordingDC::FillSolidRect(const ZRect& rect, COLORREF color) {
    Record("FillSolidRect(" + Rect(rect) + "," + Color(color) + ")");
}

void ZRecordingDC::FrameRect(const ZRect& rect, COLORREF color) {
    Record("FrameRect(" + Rect(rect) + "," + Color(color) + ")");
}

void ZRecordingDC::Draw3dRect(const ZRect& rect, COLORREF topLeft, COLORREF bottomRight) {
    Record("Draw3dRect(" + Rect(rect) + "," + Color(topLeft) + "," + Color(bottomRight) + ")");
}

void ZRecordingDC::DrawEdge(const ZRect& rect, unsigned edge, unsigned flags) {
    Record("DrawEdge(" + Rect(rect) + "," + Hex(edge, 1) + "," + Hex(flags, 1) + ")");
}

void ZRecordingDC::MoveTo(int x, int y) {
    Record("MoveTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    ZDC::MoveTo(x, y);
}

void ZRecordingDC::LineTo(int x, int y) {
    Record("LineTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
    // The recorded line names only the end point; the start is wherever the position stood before.
    m_position = {x, y};
}

void ZRecordingDC::Rectangle(const ZRect& rect) {
    Record("Rectangle(" + Rect(rect) + ")");
}

void ZRecordingDC::Polygon(const std::vector<ZPoint>& points) {
    std::string line = "Polygon(";
    for (size_t i = 0; i < points.size(); ++i) {
        // Points are separated by spaces, as in Polygon(0,0 4,0 4,3).
        line += (i ? " " : "") + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
    }
    Record(line + ")");
}

void ZRecordingDC::Ellipse(const ZRect& rect) {
    Record("Ellipse(" + Rect(rect) + ")");
}

void ZRecordingDC::SetPixel(int x, int y, COLORREF color) {
    Record("SetPixel(" + std::to_string(x) + "," + std::to_string(y) + "," + Color(color) + ")");
}

int ZRecordingDC::LineHeight() const {
    if (m_font.height == 0) {
        return kLineHeight;
    }
    // The sign of the height is dropped. Points become pixels at 96 to the inch, rounded down: 9
    // gives 12 and 10 gives 13.
    const int height = m_font.height < 0 ? -m_font.height : m_font.height;
    return m_font.inPoints ? height * 4 / 3 : height;
}

int ZRecordingDC::DrawText(const std::string& text, ZRect& rect, unsigned format) {
    // Recorded before DT_CALCRECT changes the rectangle, so the line shows it as the caller passed
    // it.
    Record("DrawText(\"" + text + "\"," + Rect(rect) + "," + Hex(format, 1) + ")");
    const int height = LineHeight();
    if (format & DT_CALCRECT) {
        // The text is measured as one line: abc is 21 wide.
        rect.right = rect.left + GetTextExtent(text).cx;
        rect.bottom = rect.top + height;
    }
    return height;
}

void ZRecordingDC::TextOut(int x, int y, const std::string& text) {
    Record("TextOut(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + text + "\")");
}

ZSize ZRecordingDC::GetTextExtent(const std::string& text) {
    return {CountCharacters(text) * kCharWidth, LineHeight()};
}

void ZRecordingDC::DrawBitmap(const ZBitmap& bitmap, const ZRect& destination, const ZRect& source,
                              uint8_t constantAlpha) {
    // Only the bitmap's size is written, not its pixels, so two pictures of equal size look the
    // same here.
    Record("DrawBitmap(" + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height) +
           "," + Rect(destination) + "," + Rect(source) + "," + std::to_string(constantAlpha) +
           ")");
}

void ZRecordingDC::IntersectClipRect(const ZRect& rect) {
    Record("IntersectClipRect(" + Rect(rect) + ")");
    // A clip of 0,0,100,50 cut by 10,20,200,40 leaves 10,20,100,40.
    m_clip = {std::max(m_clip.left, rect.left), std::max(m_clip.top, rect.top),
              std::min(m_clip.right, rect.right), std::min(m_clip.bottom, rect.bottom)};
}
