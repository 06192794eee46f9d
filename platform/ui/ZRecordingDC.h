#pragma once

#include "platform/ui/ZDC.h"

#include <string>
#include <vector>

// A ZDC that paints nothing and writes down every call with its arguments, in order, as one
// line each ("FillSolidRect(0,0,10,2,0x00FF00)"; colours as 0xBBGGRR, texts in quotes), so that
// tests compare drawing rules without pixels. Texts measure with fixed metrics: every character
// kCharWidth wide, lines as high as the font's pixel height (kLineHeight when it has none).
class ZRecordingDC : public ZDC {
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kLineHeight = 13;

    explicit ZRecordingDC(const ZRect& clipBox = {0, 0, 1 << 16, 1 << 16}) : m_clip(clipBox) {}

    const std::vector<std::string>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // Calls whose line starts with the name (e.g. "FillSolidRect(").
    std::vector<std::string> CallsOf(const std::string& prefix) const;
    void SetPrinting(bool printing) { m_printing = printing; }

    COLORREF SetTextColor(COLORREF color) override;
    COLORREF SetBkColor(COLORREF color) override;
    int SetBkMode(int mode) override;
    ZFontSpec SelectFont(const ZFontSpec& font) override;
    ZPen SelectPen(const ZPen& pen) override;
    ZBrush SelectBrush(const ZBrush& brush) override;

    void FillSolidRect(const ZRect& rect, COLORREF color) override;
    void FrameRect(const ZRect& rect, COLORREF color) override;
    void Draw3dRect(const ZRect& rect, COLORREF topLeft, COLORREF bottomRight) override;
    void DrawEdge(const ZRect& rect, unsigned edge, unsigned flags) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(const ZRect& rect) override;
    void Polygon(const std::vector<ZPoint>& points) override;
    void Ellipse(const ZRect& rect) override;
    void SetPixel(int x, int y, COLORREF color) override;
    int DrawText(const std::string& text, ZRect& rect, unsigned format) override;
    void TextOut(int x, int y, const std::string& text) override;
    ZSize GetTextExtent(const std::string& text) override;
    void DrawBitmap(const ZBitmap& bitmap, const ZRect& destination, const ZRect& source,
                    uint8_t constantAlpha) override;
    ZRect GetClipBox() const override { return m_clip; }
    void IntersectClipRect(const ZRect& rect) override;
    bool IsPrinting() const override { return m_printing; }

    static std::string Color(COLORREF color);
    static std::string Rect(const ZRect& rect);

private:
    int LineHeight() const;
    void Record(std::string line) { m_calls.push_back(std::move(line)); }

    std::vector<std::string> m_calls;
    ZRect m_clip;
    bool m_printing = false;
};
