/*
 * Paints into an RGB32 picture that starts out black, or straight on the target when printing or
 * when the rectangle is empty.
 */
#include "console/ui/ZelMemoryDC.h"

#include "platform/ui/ZQtDC.h"

#include <QImage>
#include <QPainter>

CZelMemoryDC::CZelMemoryDC(ZQtDC& target, const ZRect& rect)
    : m_target(target), m_rect(rect.IsEmpty() ? target.GetClipBox() : rect) {
    if (target.IsPrinting() || m_rect.IsEmpty()) {
        return;
    }
    m_buffer = std::make_unique<QImage>(m_rect.Width(), m_rect.Height(), QImage::Format_RGB32);
    m_buffer->fill(Qt::black);
    m_bufferDC = std::make_unique<ZQtDC>(m_buffer.get());
    // Target coordinates stay valid: with left 100, x 100 lands in picture column 0.
    m_bufferDC->Painter().translate(-m_rect.left, -m_rect.top);
}

CZelMemoryDC::~CZelMemoryDC() {
    if (!m_buffer) {
        return;
    }
    m_bufferDC.reset();
    m_target.Painter().drawImage(m_rect.left, m_rect.top, *m_buffer);
}

ZDC& CZelMemoryDC::DC() {
    return m_bufferDC ? static_cast<ZDC&>(*m_bufferDC) : m_target;
}
