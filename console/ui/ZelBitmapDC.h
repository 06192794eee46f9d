#pragma once

#include "platform/ui/ZTypes.h"

#include <QImage>

#include <memory>

class ZDC;
class ZQtDC;

// An off-screen picture of a given size, filled with a colour, to draw into once and hand to a
// control. The picture stays with the object unless DetachBitmap takes it.
class CZelBitmapDC {
public:
    CZelBitmapDC(int width, int height, COLORREF background);
    ~CZelBitmapDC();
    CZelBitmapDC(const CZelBitmapDC&) = delete;
    CZelBitmapDC& operator=(const CZelBitmapDC&) = delete;

    // Null after DetachBitmap.
    ZDC* DC();
    // Ends the drawing and hands the picture over; an empty picture the second time.
    QImage DetachBitmap();

private:
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<ZQtDC> m_dc;
};
