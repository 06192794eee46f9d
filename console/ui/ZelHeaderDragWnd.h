#pragma once

#include <QWidget>

class CZelHeaderCtrl;

// The floating picture of a header column while it is dragged along the header.
class CZelHeaderDragWnd : public QWidget {
public:
    CZelHeaderDragWnd(CZelHeaderCtrl& header, int item);

    // Shows the window over the screen rectangle.
    void Create(const QRect& screenRect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CZelHeaderCtrl& m_header;
    int m_item;
};
