#pragma once

#include "platform/ui/ZTypes.h"

class ZDC;

// How the splitter's bar is drawn: the bar colour with a gradient to the shadow colour and back
// along its length, and in its middle the collapse button: two arrows pointing to the pane the
// button folds, with a grip between them. Widget-free; CZelSplitterWnd's handle paints through
// it.
class SplitterBar {
public:
    enum class Arrow { kLeft, kRight, kUp, kDown };

    // Draws the bar in the rectangle (tall: the panes lie side by side) and returns the collapse
    // button's rectangle for hit tests.
    static ZRect Draw(ZDC& dc, const ZRect& bar, bool tall, bool collapseFirstPane,
                      COLORREF barColor);
    // The arrow with its corner at (x, y).
    static void DrawArrow(ZDC& dc, Arrow arrow, int x, int y);
    // Staggered light and dark dots every third pixel.
    static void DrawGrip(ZDC& dc, int left, int top, int right, int bottom);
};
