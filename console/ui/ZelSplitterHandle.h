#pragma once

#include "platform/ui/ZTypes.h"

#include <QSplitterHandle>

class CZelSplitterWnd;

// The bar of CZelSplitterWnd: drawn by SplitterBar, with the collapse button in its middle. A
// click on the button folds the first pane away or back; any other release ends a drag.
class ZelSplitterHandle : public QSplitterHandle {
public:
    ZelSplitterHandle(Qt::Orientation orientation, CZelSplitterWnd* splitter);

    // Where the button was last drawn, in the handle's coordinates.
    const ZRect& ButtonRect() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool InButton(const QPoint& point) const;

    CZelSplitterWnd* m_splitter;
    ZRect m_button;
};
