/*
 * Paints a tab bar by itself: paintEvent fills the bar, has DrawItem draw every tab, then frames
 * the current one on top. The setters store the colours and the side that the next paint reads.
 */
#include "console/ui/ZelTabCtrl.h"

#include "platform/ui/ZQtDC.h"

#include <QPainter>

namespace {

constexpr COLORREF kSelectedFrame = 0xA0A0A0;

}  // namespace

CZelTabCtrl::CZelTabCtrl(QWidget* parent) : CUTF8TabCtrl(parent) {
    setDrawBase(false);
}

void CZelTabCtrl::SetColors(COLORREF background, COLORREF text) {
    m_background = background;
    m_text = text;
    update();
}

void CZelTabCtrl::SetTabsAtBottom(bool bottom) {
    m_bottom = bottom;
    setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
}

void CZelTabCtrl::DrawItem(ZDC& dc, int index, const ZRect& rect, bool selected) {
    dc.FillSolidRect(rect, m_background);
    dc.SetTextColor(m_text);
    dc.SetBkMode(TRANSPARENT);
    int down = 3;
    if (m_bottom) {
        down = selected ? 4 : 0;
    }
    // The caption box is moved, not narrowed: both sides shift by 24 and by down, so a tab
    // spanning 0 to 100 gets text from 24 to 124.
    ZRect text{rect.left + 24, rect.top + down, rect.right + 24, rect.bottom + down};
    dc.DrawText(GetItemTextUtf8(index), text, DT_SINGLELINE | DT_NOPREFIX);
}

void CZelTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    dc.FillSolidRect({0, 0, width(), height()}, m_background);
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        // QRect's right() and bottom() name the last pixel inside, while ZRect's are one past it,
        // hence the + 1.
        DrawItem(dc, i, {tab.left(), tab.top(), tab.right() + 1, tab.bottom() + 1},
                 i == currentIndex());
    }
    // The owner draws only the tabs' contents: the frame that marks the selected tab is the
    // control's own, open towards the page.
    if (currentIndex() >= 0) {
        const QRect tab = tabRect(currentIndex());
        painter.setPen(QColor(GetRValue(kSelectedFrame), GetGValue(kSelectedFrame),
                              GetBValue(kSelectedFrame)));
        // With tabs at the top, the line runs along the tab's top edge and the bottom stays open;
        // at the bottom the two swap.
        const int edge = m_bottom ? tab.bottom() : tab.top();
        const int open = m_bottom ? tab.top() : tab.bottom();
        painter.drawLine(tab.left(), open, tab.left(), edge);
        painter.drawLine(tab.left(), edge, tab.right(), edge);
        painter.drawLine(tab.right(), edge, tab.right(), open);
    }
}
