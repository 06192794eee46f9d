/*
 * Paints a dragged column's picture, reading buffering, colours, spacing and sort state from the
 * header at each repaint, so the header must outlive the window.
 */
#include "console/ui/ZelHeaderDragWnd.h"

#include "console/ui/ZelHeaderCtrl.h"
#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZQtDC.h"

#include <optional>

CZelHeaderDragWnd::CZelHeaderDragWnd(CZelHeaderCtrl& header, int item)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_header(header),
      m_item(item) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(header.font());
}

void CZelHeaderDragWnd::Create(const QRect& screenRect) {
    setGeometry(screenRect);
    show();
}

void CZelHeaderDragWnd::paintEvent(QPaintEvent*) {
    ZQtDC target(this);
    const ZRect client{0, 0, width(), height()};
    std::optional<CZelMemoryDC> memory;
    if (m_header.IsDoubleBuffered())
        memory.emplace(target, client);
    // The memory context is declared after the target, so it is destroyed first, while the target
    // it was made from still exists.
    ZDC& dc = memory ? memory->DC() : static_cast<ZDC&>(target);
    // Both gradients share this edge, so an odd height leaves no gap: 25 gives rows 0 to 12 and 12
    // to 25.
    const int middle = height() / 2;
    CZelStyleTable::DrawGradientRect(dc, 0, 0, width(), middle, 0xF0F0F0, 0xC8C8C8, true);
    CZelStyleTable::DrawGradientRect(dc, 0, middle, width(), height(), 0xC8C8C8, 0xF0F0F0, true);
    dc.Draw3dRect(client, m_header.GetLightColor(), m_header.GetShadowColor());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_header.GetTextColor());
    const int spacing = m_header.GetSpacing();
    bool ascending = false;
    // The sort arrow belongs to the sort column only; the call also fills in the direction passed
    // on below.
    const bool sorted = m_header.GetSortColumn(&ascending) == m_item;
    m_header.DrawHeaderItem(
        dc, {client.left + spacing, client.top, client.right - spacing, client.bottom}, m_item,
        sorted, ascending);
}
