#pragma once

#include "platform/ui/ZTypes.h"

#include <memory>

class QImage;
class ZDC;
class ZQtDC;

// Flicker-free painting: drawing goes to an off-screen picture of the rectangle, in the target's
// coordinates, and is copied to the target when the object goes. On a printer or PDF page it
// draws straight to the target.
class CZelMemoryDC {
public:
    // An empty rectangle means the target's clip box.
    CZelMemoryDC(ZQtDC& target, const ZRect& rect = {});
    ~CZelMemoryDC();
    CZelMemoryDC(const CZelMemoryDC&) = delete;
    CZelMemoryDC& operator=(const CZelMemoryDC&) = delete;

    ZDC& DC();
    bool IsBuffered() const { return m_buffer != nullptr; }

private:
    ZQtDC& m_target;
    ZRect m_rect;
    std::unique_ptr<QImage> m_buffer;
    std::unique_ptr<ZQtDC> m_bufferDC;
};
