/*
 * Draws a drag picture in memory and shows it as a small window following the cursor: Draw makes
 * the image, the constructor masks it and MoveTo places it.
 */
#include "console/ui/ZelDragImage.h"

#include "console/ui/ZelBitmapDC.h"
#include "platform/ui/ZDC.h"

#include <QBitmap>
#include <QPainter>

ZelDragImage::ZelDragImage(const QImage& image)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      m_pixmap(QPixmap::fromImage(image)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The mask serves twice: in the pixmap for painting, and below as the window's shape.
    m_pixmap.setMask(m_pixmap.createMaskFromColor(Qt::black));
    setFixedSize(m_pixmap.size());
    setMask(m_pixmap.mask());
}

void ZelDragImage::MoveTo(const QPoint& globalCursor) {
    // Placed before the first show, so that the picture does not appear elsewhere first.
    move(globalCursor - kHotSpot);
    if (!isVisible())
        show();
}

void ZelDragImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmap);
}

QImage ZelDragImage::Draw(int width, int height, COLORREF fill, const std::string& text) {
    // A height of zero or less becomes one row.
    CZelBitmapDC bitmap(width, std::max(height, 1), fill);
    ZRect rect{0, 0, width, std::max(height, 1)};
    bitmap.DC()->DrawText(text, rect, DT_VCENTER);
    return bitmap.DetachBitmap();
}
