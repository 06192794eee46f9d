#pragma once

#include <cstdint>

// Where a chart's scroll bar stands, in the 0-4000 range the charts give their bars: whether it is
// shown, its page and its position, from the offset, the length of the content and the length of
// the client area in the scrolling direction. An empty content (length 0) puts it at 0, hidden.
struct ChartScrollBar {
    static constexpr int kRange = 4000;

    bool shown = false;
    int page = 0;
    int position = 0;

    static ChartScrollBar For(int offset, int extent, int clientSize);
    // The offset into the content that a bar position stands for.
    static int OffsetFor(int position, int extent);
};
