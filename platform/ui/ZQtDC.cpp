/*
 * Turns device-context calls into QPainter calls, on a painter it owns or one it borrows. The pen,
 * brush, font and text colours wait in inherited members and reach the painter just before a shape
 * or text is drawn, so a new drawing method must call the matching Apply helper first. Solid
 * rectangles, frames and edges skip the pen and are built from plain fills, which keeps them exact
 * to the pixel. A ZRect's right and bottom lie just outside it.
 */
#include "platform/ui/ZQtDC.h"

#include "platform/ui/ZText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QTransform>

#include <algorithm>

namespace {

constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kLight = RGB(227, 227, 227);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr COLORREF kDarkShadow = RGB(105, 105, 105);

QRect ToQRect(const ZRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QString ToQString(const std::string& text) {
    return ZText::ToQ(text);
}

// Centre wins over right, and left is the fallback. Vertical alignment counts only with
// DT_SINGLELINE: DT_CENTER | DT_VCENTER alone gives horizontally centred text at the top.
int TextFlags(unsigned format) {
    int flags = 0;
    flags |= (format & DT_CENTER)  ? Qt::AlignHCenter
             : (format & DT_RIGHT) ? Qt::AlignRight
                                   : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) {
        flags |= Qt::TextWordWrap;
    }
    if (!(format & DT_NOPREFIX)) {
        flags |= Qt::TextShowMnemonic;
    }
    return flags;
}

}  // namespace

// m_ownPainter is declared before m_painter, so it is already set when its pointer is taken here;
// swapping the two members would break this.
ZQtDC::ZQtDC(QPaintDevice* device, bool printing)
    : m_ownPainter(std::make_unique<QPainter>(device)),
      m_painter(m_ownPainter.get()),
      m_printing(printing) {
    Begin();
}

ZQtDC::ZQtDC(QPainter* painter, bool printing) : m_painter(painter), m_printing(printing) {
    Begin();
}

// Defined here, where QPainter is complete, because the header only declares it. An owned painter
// ends its painting now; a borrowed one is left active.
ZQtDC::~ZQtDC() = default;

void ZQtDC::Begin() {
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    ApplyFont();
}

QColor ZQtDC::ToQColor(COLORREF color, int defaultRole) {
    // kDefaultColor is caught before the channels are split, since it stands for a palette role
    // and not for a colour.
    if (color == kDefaultColor) {
        const QPalette palette = QGuiApplication::palette();
        switch (defaultRole) {
            case 1:
                return palette.color(QPalette::Base);
            case 2:
                return palette.color(QPalette::Button);
            default:
                return palette.color(QPalette::WindowText);
        }
    }
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Runs before each outlined shape because DrawText leaves the text colour in the painter's pen.
void ZQtDC::ApplyPenAndBrush() {
    if (m_pen.style == PS_NULL) {
        m_painter->setPen(Qt::NoPen);
    } else {
        QPen pen(ToQColor(m_pen.color), std::max(1, m_pen.width));
        pen.setStyle(m_pen.style == PS_DASH  ? Qt::DashLine
                     : m_pen.style == PS_DOT ? Qt::DotLine
                                             : Qt::SolidLine);
        m_painter->setPen(pen);
    }
    if (m_brush.null) {
        m_painter->setBrush(Qt::NoBrush);
    } else {
        m_painter->setBrush(ToQColor(m_brush.color, 1));
    }
}

void ZQtDC::ApplyFont() {
    m_painter->setFont(m_font.ToQFont());
}

void ZQtDC::FillSolidRect(const ZRect& rect, COLORREF color) {
    if (!rect.IsEmpty()) {
        m_painter->fillRect(ToQRect(rect), ToQColor(color, 2));
    }
}

void ZQtDC::FrameRect(const ZRect& rect, COLORREF color) {
    Draw3dRect(rect, color, color);
}

void ZQtDC::Draw3dRect(const ZRect& rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect.IsEmpty()) {
        return;
    }
    // The strips divide the corners by their lengths: the top one stops a pixel short on the
    // right, the left one a pixel short at the bottom. For 0,0,10,5 the topLeft colour covers x 0
    // to 8 and y 0 to 3, and bottomRight takes column 9 and row 4 whole.
    FillSolidRect({rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
    FillSolidRect({rect.left, rect.top, rect.left + 1, rect.bottom - 1}, topLeft);
    FillSolidRect({rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
    FillSolidRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
}

void ZQtDC::DrawEdge(const ZRect& rect, unsigned edge, unsigned flags) {
    // Outer ring first, then the inner one a pixel further in; only the sides asked for.
    auto ring = [&](const ZRect& r, COLORREF topLeft, COLORREF bottomRight) {
        // Here the strips run full length, so where two sides meet the later fill wins: bottom and
        // right cover the corners they share with left and top.
        if (flags & BF_TOP)
            FillSolidRect({r.left, r.top, r.right, r.top + 1}, topLeft);
        if (flags & BF_LEFT)
            FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, topLeft);
        if (flags & BF_BOTTOM)
            FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT)
            FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    };
    if (edge & BDR_RAISEDOUTER)
        ring(rect, kLight, kDarkShadow);
    if (edge & BDR_SUNKENOUTER)
        ring(rect, kShadow, kHighlight);
    const ZRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (edge & BDR_RAISEDINNER)
        ring(inner, kHighlight, kShadow);
    if (edge & BDR_SUNKENINNER)
        ring(inner, kDarkShadow, kLight);
}

void ZQtDC::LineTo(int x, int y) {
    ApplyPenAndBrush();
    m_painter->drawLine(m_position.x, m_position.y, x, y);
    m_position = {x, y};
}

void ZQtDC::Rectangle(const ZRect& rect) {
    if (rect.IsEmpty()) {
        return;
    }
    ApplyPenAndBrush();
    // A one-pixel outline in Qt reaches one pixel past the QRect's size, hence the minus one: a
    // rect 10 wide at x 0 gives a QRect 9 wide and covers x 0 to 9.
    m_painter->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

void ZQtDC::Polygon(const std::vector<ZPoint>& points) {
    QPolygon polygon;
    for (const ZPoint& point : points) {
        polygon << QPoint(point.x, point.y);
    }
    ApplyPenAndBrush();
    m_painter->drawPolygon(polygon);
}

void ZQtDC::Ellipse(const ZRect& rect) {
    ApplyPenAndBrush();
    m_painter->drawEllipse(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
}

void ZQtDC::SetPixel(int x, int y, COLORREF color) {
    m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

int ZQtDC::DrawText(const std::string& text, ZRect& rect, unsigned format) {
    ApplyFont();
    const QFontMetrics metrics(m_painter->font(), m_painter->device());
    QString shown = ToQString(text);
    const int flags = TextFlags(format);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE)) {
        // Shortened before measuring, so DT_CALCRECT also reports the width of the elided text.
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max(0, rect.Width()));
    }
    const QRect area = ToQRect(rect);
    QRect bounds = metrics.boundingRect(area, flags, shown);
    if (format & DT_CALCRECT) {
        // Only right and bottom change, and nothing is painted.
        rect.right = rect.left + bounds.width();
        rect.bottom = rect.top + bounds.height();
        return bounds.height();
    }
    if (m_bkMode == OPAQUE) {
        // The background covers just the text's bounds, cut to the rectangle, and not the whole
        // rectangle.
        m_painter->fillRect(bounds.intersected(area), ToQColor(m_bkColor, 1));
    }
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(area, flags, shown);
    return bounds.height();
}

void ZQtDC::TextOut(int x, int y, const std::string& text) {
    ApplyFont();
    const QFontMetrics metrics(m_painter->font(), m_painter->device());
    const QString shown = ToQString(text);
    m_painter->save();
    m_painter->translate(x, y);
    if (m_font.escapement != 0) {
        // Escapement counts tenths of a degree anticlockwise while Qt turns clockwise, so 900
        // becomes -90. The translation before it makes x, y the pivot.
        m_painter->rotate(-m_font.escapement / 10.0);
    }
    const QRect box(0, 0, metrics.horizontalAdvance(shown), metrics.height());
    if (m_bkMode == OPAQUE) {
        m_painter->fillRect(box, ToQColor(m_bkColor, 1));
    }
    m_painter->setPen(ToQColor(m_textColor));
    // Qt takes the baseline, so the ascent is added to make y the top of the text.
    m_painter->drawText(0, metrics.ascent(), shown);
    m_painter->restore();
}

ZSize ZQtDC::GetTextExtent(const std::string& text) {
    ApplyFont();
    const QFontMetrics metrics(m_painter->font(), m_painter->device());
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void ZQtDC::DrawBitmap(const ZBitmap& bitmap, const ZRect& destination, const ZRect& source,
                       uint8_t constantAlpha) {
    if (bitmap.IsEmpty() || destination.IsEmpty() || source.IsEmpty() || constantAlpha == 0) {
        return;
    }
    // The image wraps the bitmap's pixels without copying them, at four bytes each: 16 pixels wide
    // means 64 bytes a row.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width,
                       bitmap.height, bitmap.width * 4, QImage::Format_ARGB32);
    m_painter->save();
    m_painter->setOpacity(constantAlpha / 255.0);
    m_painter->drawImage(ToQRect(destination), image, ToQRect(source));
    m_painter->restore();
}

ZRect ZQtDC::GetClipBox() const {
    // In the painter's own coordinates, which a translated painter (a buffer of part of a
    // window) moves away from the device's.
    const QRect device(0, 0, m_painter->device()->width(), m_painter->device()->height());
    const QRect box = m_painter->hasClipping()
                          ? m_painter->clipBoundingRect().toAlignedRect()
                          : m_painter->worldTransform().inverted().mapRect(device);
    // Right and bottom are computed as left plus width because QRect::right() is one less than
    // that, while ZRect's edges are exclusive.
    return {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

void ZQtDC::IntersectClipRect(const ZRect& rect) {
    // The first clip replaces, as there is nothing to intersect yet; later ones can only narrow
    // it.
    m_painter->setClipRect(ToQRect(rect),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}
