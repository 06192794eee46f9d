#pragma once

#include "platform/ui/ZDC.h"

#include <memory>

class QColor;
class QPainter;
class QPaintDevice;

// A ZDC that paints with a QPainter: on a widget (in its paint event), a QImage, a QPrinter or a
// QPdfWriter. Shapes are drawn without antialiasing and pictures scale nearest-neighbour, so
// that every pixel lands where the controls' rules put it.
class ZQtDC : public ZDC {
public:
    // Paints on the device for the object's lifetime; printing tells that the device is a page.
    explicit ZQtDC(QPaintDevice* device, bool printing = false);
    // Paints with a painter that someone else began and ends.
    explicit ZQtDC(QPainter* painter, bool printing = false);
    ~ZQtDC() override;
    ZQtDC(const ZQtDC&) = delete;
    ZQtDC& operator=(const ZQtDC&) = delete;

    QPainter& Painter() { return *m_painter; }

    void FillSolidRect(const ZRect& rect, COLORREF color) override;
    void FrameRect(const ZRect& rect, COLORREF color) override;
    void Draw3dRect(const ZRect& rect, COLORREF topLeft, COLORREF bottomRight) override;
    void DrawEdge(const ZRect& rect, unsigned edge, unsigned flags) override;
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
    ZRect GetClipBox() const override;
    void IntersectClipRect(const ZRect& rect) override;
    bool IsPrinting() const override { return m_printing; }

    // The colour a COLORREF stands for; kDefaultColor is the palette's colour of the role
    // (0 window text, 1 window background, 2 button face).
    static QColor ToQColor(COLORREF color, int defaultRole = 0);

private:
    void Begin();
    void ApplyPenAndBrush();
    void ApplyFont();

    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    bool m_printing = false;
};
