/*
 * Shapes a window into two arrows by a mask and fills it with one colour; Create must run before
 * MoveTo, which centres by the height set there.
 */
#include "console/ui/ZelHeaderDropWnd.h"

#include "platform/ui/ZQtDC.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>

CZelHeaderDropWnd::CZelHeaderDropWnd(COLORREF color)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      m_color(ZQtDC::ToQColor(color)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CZelHeaderDropWnd::Create(int headerHeight) {
    // Leaves 10 pixels above and below the header: height 24 gives 44, with the down tip at row 9
    // and the up tip at row 34.
    const int h = headerHeight + 20;
    setFixedSize(kWidth, h);
    const QPolygon down({{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}});
    const QPolygon up(
        {{4, h}, {4, h - 4}, {0, h - 4}, {6, h - 10}, {12, h - 4}, {8, h - 4}, {8, h}});
    setMask(QRegion(down).united(QRegion(up)));
}

void CZelHeaderDropWnd::MoveTo(int x, int y) {
    move(x - kWidth / 2, y - height() / 2);
    show();
    raise();
}

void CZelHeaderDropWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}
