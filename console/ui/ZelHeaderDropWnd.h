#pragma once

#include "platform/ui/ZTypes.h"

#include <QColor>
#include <QWidget>

// The two coloured arrows, one above and one below a header, that mark where a dragged column
// would be dropped. Only the arrows show; the window takes no input.
class CZelHeaderDropWnd : public QWidget {
public:
    static constexpr int kWidth = 12;

    explicit CZelHeaderDropWnd(COLORREF color);

    // Shapes the window for a header of that client height.
    void Create(int headerHeight);
    // Centres the window on the screen point.
    void MoveTo(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
