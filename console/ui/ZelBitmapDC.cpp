/*
 * Owns an image and a drawing context on it, and moves the image out once the context is gone.
 */
#include "console/ui/ZelBitmapDC.h"

#include "platform/ui/ZQtDC.h"

#include <algorithm>

// Sizes below 1 become 1, because a QImage without area is null and cannot be painted on.
CZelBitmapDC::CZelBitmapDC(int width, int height, COLORREF background)
    : m_image(
          std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)),
      m_dc(std::make_unique<ZQtDC>(m_image.get())) {
    m_dc->FillSolidRect({0, 0, m_image->width(), m_image->height()}, background);
}

CZelBitmapDC::~CZelBitmapDC() = default;

ZDC* CZelBitmapDC::DC() {
    return m_dc.get();
}

QImage CZelBitmapDC::DetachBitmap() {
    if (!m_image) {
        return {};
    }
    m_dc.reset();  // ends the painting
    QImage image = std::move(*m_image);
    m_image.reset();
    return image;
}
