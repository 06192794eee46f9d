/*
 * Paints a splitter bar with a shaded body and a button on it made of two arrows around a dotted
 * grip. Draw works from back to front: the flat bar colour, two mirrored gradients, the cleared
 * button area, then arrows and grip. It returns the button's rectangle, so the caller knows where
 * the button was painted. The tall and the wide bar use the same layout with the axes exchanged.
 */
#include "console/ui/SplitterBar.h"

#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <vector>

namespace {

// Measured along the bar: an arrow from 0 to 8, the grip from 10 to 37, the second arrow from 40
// to 48.
constexpr int kButtonLength = 50;

}  // namespace

// Takes x and y as the top left corner of the arrow's box, which spans 4 by 8 pixels for left and
// right and 8 by 4 for up and down. One edge is drawn again in the highlight colour for a raised
// look.
void SplitterBar::DrawArrow(ZDC& dc, Arrow arrow, int x, int y) {
    std::vector<ZPoint> shape;
    ZPoint from, to;
    switch (arrow) {
        case Arrow::kLeft:
            shape = {{x, y + 4}, {x + 4, y}, {x + 4, y + 8}};
            from = {x, y + 4};
            to = {x + 4, y};
            break;
        case Arrow::kRight:
            shape = {{x, y}, {x + 4, y + 4}, {x, y + 8}};
            from = {x, y};
            to = {x + 4, y + 4};
            break;
        case Arrow::kUp:
            shape = {{x, y + 4}, {x + 4, y}, {x + 8, y + 4}};
            from = {x, y + 4};
            to = {x + 4, y};
            break;
        case Arrow::kDown:
            shape = {{x, y}, {x + 8, y}, {x + 4, y + 4}};
            from = {x, y};
            to = {x, y + 4};
            break;
    }
    // The previous pen and brush are held here and selected again at the end, so the caller's
    // drawing state survives.
    const ZPen pen = dc.SelectPen({PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)});
    const ZBrush brush = dc.SelectBrush({RGB(80, 80, 80), false});
    dc.Polygon(shape);
    // Must follow the polygon, whose shadow outline would otherwise cover the light edge. The pen
    // this call returns is the shadow pen, not the caller's, and is not kept.
    dc.SelectPen({PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)});
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
    dc.SelectPen(pen);
    dc.SelectBrush(brush);
}

// Each dot is a light pixel with a dark one diagonally below it, so a dot needs two pixels both
// ways; that is why the loops test x + 1 and y + 1.
void SplitterBar::DrawGrip(ZDC& dc, int left, int top, int right, int bottom) {
    const int evenWidth = (right - left) / 2 * 2;
    int x = left;
    for (int y = top; y + 1 < bottom; y += 3) {
        while (x + 1 < right) {
            dc.SetPixel(x, y, RGB(230, 230, 230));
            dc.SetPixel(x + 1, y + 1, RGB(128, 128, 128));
            x += 3;
        }
        // Going back by the even width rather than to `left` shifts the rows against each other.
        // For a width of 27 the first row stops at x = 27 and goes back 26, so the rows start at
        // offsets 0, 1, 2 and 0 again.
        x -= evenWidth;
    }
}

ZRect SplitterBar::Draw(ZDC& dc, const ZRect& bar, bool tall, bool collapseFirstPane,
                        COLORREF barColor) {
    dc.FillSolidRect(bar, barColor);
    // The three pixels left out on each side keep the plain bar colour as a frame around the
    // gradients.
    ZRect inner{bar.left + 3, bar.top + 3, bar.right - 3, bar.bottom - 3};
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (tall) {
        // Both gradients meet here in the shadow colour, so the bar is darkest in the middle and
        // fades to its own colour at the ends.
        const int middle = inner.top + inner.Height() / 2;
        CZelStyleTable::DrawGradientRect(dc, inner.left, inner.top, inner.right, middle, barColor,
                                         shadow, true);
        CZelStyleTable::DrawGradientRect(dc, inner.left, middle, inner.right, inner.bottom, shadow,
                                         barColor, true);
    } else {
        const int middle = inner.left + inner.Width() / 2;
        CZelStyleTable::DrawGradientRect(dc, inner.left, inner.top, middle, inner.bottom, barColor,
                                         shadow, false);
        CZelStyleTable::DrawGradientRect(dc, middle, inner.top, inner.right, inner.bottom, shadow,
                                         barColor, false);
    }
    const ZRect r{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    ZRect button;
    if (tall) {
        const int d = (r.Height() - kButtonLength) / 2;
        // The button reaches five pixels beyond the arrows' stretch at both ends, 60 in all, and
        // widening `r` by one brings it back to the bar's full width.
        button = {r.left - 1, d - 5, r.right + 1, d + kButtonLength + 5};
        // Clears the gradient under the button, so it has to come before the arrows and the grip.
        dc.FillSolidRect(button, barColor);
        // The arrows point towards the pane that collapses: left for the first, right for the
        // second.
        const Arrow arrow = collapseFirstPane ? Arrow::kLeft : Arrow::kRight;
        DrawArrow(dc, arrow, r.left + 1, d);
        DrawArrow(dc, arrow, r.left + 1, d + 40);
        DrawGrip(dc, r.left, d + 10, r.right, d + 37);
    } else {
        const int d = (r.Width() - kButtonLength) / 2;
        button = {d - 5, r.top - 1, d + kButtonLength + 5, r.bottom + 1};
        dc.FillSolidRect(button, barColor);
        // The same choice for a wide bar: up for the first pane, down for the second.
        const Arrow arrow = collapseFirstPane ? Arrow::kUp : Arrow::kDown;
        DrawArrow(dc, arrow, d, r.top + 1);
        DrawArrow(dc, arrow, d + 40, r.top + 1);
        DrawGrip(dc, d + 10, r.top, d + 37, r.bottom);
    }
    return button;
}
