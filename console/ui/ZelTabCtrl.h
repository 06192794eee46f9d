#pragma once

#include "console/ui/UTF8TabCtrl.h"
#include "platform/ui/ZTypes.h"

class ZDC;

// The console's owner-drawn tab control: its own background and text colours, tabs at the top or
// the bottom.
class CZelTabCtrl : public CUTF8TabCtrl {
public:
    explicit CZelTabCtrl(QWidget* parent = nullptr);

    void SetColors(COLORREF background, COLORREF text);
    void SetTabsAtBottom(bool bottom);
    // Draws one tab into its rectangle.
    void DrawItem(ZDC& dc, int index, const ZRect& rect, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_background = kDefaultColor;
    COLORREF m_text = kDefaultColor;
    bool m_bottom = false;
};
