#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <string>
#include <vector>

struct ZPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    friend bool operator==(const ZPen&, const ZPen&) = default;
};

struct ZBrush {
    COLORREF color = RGB(255, 255, 255);
    bool null = false;  // shapes are not filled
    friend bool operator==(const ZBrush&, const ZBrush&) = default;
};

// A painting surface in the terms the console's controls draw in: a current font, text and
// background colours, a pen and a brush, and the shapes, texts and pictures below. Coordinates
// are device pixels; texts are UTF-8. Two back-ends: ZQtDC paints, ZRecordingDC writes down each
// call for tests. Used from the user interface thread only.
class ZDC {
public:
    virtual ~ZDC() = default;

    virtual COLORREF SetTextColor(COLORREF color);
    virtual COLORREF SetBkColor(COLORREF color);
    virtual int SetBkMode(int mode);
    // Each returns what was selected before, so that a caller can put it back.
    virtual ZFontSpec SelectFont(const ZFontSpec& font);
    virtual ZPen SelectPen(const ZPen& pen);
    virtual ZBrush SelectBrush(const ZBrush& brush);

    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }
    int GetBkMode() const { return m_bkMode; }
    const ZFontSpec& GetFont() const { return m_font; }
    const ZPen& GetPen() const { return m_pen; }
    const ZBrush& GetBrush() const { return m_brush; }
    ZPoint GetCurrentPosition() const { return m_position; }

    virtual void FillSolidRect(const ZRect& rect, COLORREF color) = 0;
    // A one-pixel frame just inside the rectangle.
    virtual void FrameRect(const ZRect& rect, COLORREF color) = 0;
    // A one-pixel frame: top and left in the first colour, bottom and right in the second.
    virtual void Draw3dRect(const ZRect& rect, COLORREF topLeft, COLORREF bottomRight) = 0;
    // Raised, sunken, etched or bump edges (EDGE_*) on the sides named by BF_* flags.
    virtual void DrawEdge(const ZRect& rect, unsigned edge, unsigned flags) = 0;
    virtual void MoveTo(int x, int y);
    // A line with the pen from the current position to the point, without its last pixel; the
    // point becomes the current position.
    virtual void LineTo(int x, int y) = 0;
    // Outline with the pen, inside with the brush.
    virtual void Rectangle(const ZRect& rect) = 0;
    virtual void Polygon(const std::vector<ZPoint>& points) = 0;
    virtual void Ellipse(const ZRect& rect) = 0;
    virtual void SetPixel(int x, int y, COLORREF color) = 0;

    // Draws the text in the rectangle by the DT_* format and returns the text's height. With
    // DT_CALCRECT nothing is drawn and the rectangle's right and bottom are set to fit the text.
    virtual int DrawText(const std::string& text, ZRect& rect, unsigned format) = 0;
    // The text's top left at the point (rotated by the font's escapement about it).
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual ZSize GetTextExtent(const std::string& text) = 0;

    // Draws the picture's source rectangle into the destination rectangle, nearest neighbour
    // when the sizes differ, blended by each pixel's alpha times constantAlpha / 255.
    virtual void DrawBitmap(const ZBitmap& bitmap, const ZRect& destination, const ZRect& source,
                            uint8_t constantAlpha = 255) = 0;

    // The part of the surface that painting may change.
    virtual ZRect GetClipBox() const = 0;
    // Painting is limited to the rectangle (within the current clip) until the next call.
    virtual void IntersectClipRect(const ZRect& rect) = 0;
    // True on a printer or PDF page, where painting must go straight to the device.
    virtual bool IsPrinting() const { return false; }

protected:
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    ZFontSpec m_font = ZFontSpec::Pixels("MS Shell Dlg 2", 11);
    ZPen m_pen;
    ZBrush m_brush;
    ZPoint m_position;
};
