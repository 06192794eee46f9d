/*
 * Converts between content offsets and bar positions in whole numbers, so fractions are cut off in
 * both directions.
 */
#include "console/controls/ChartScrollBar.h"

#include <algorithm>

ChartScrollBar ChartScrollBar::For(int offset, int extent, int clientSize) {
    ChartScrollBar bar;
    if (extent <= 0) {
        return bar;
    }
    // Offset 150 of 600 gives 150 * 4000 / 600 = 1000; the 64-bit product cannot overflow.
    bar.position = static_cast<int>(static_cast<int64_t>(offset) * kRange / extent);
    if (clientSize < extent) {
        bar.shown = true;
        bar.page = std::max(1, static_cast<int>(static_cast<int64_t>(clientSize) * kRange / extent));
    }
    return bar;
}

int ChartScrollBar::OffsetFor(int position, int extent) {
    return static_cast<int>(static_cast<int64_t>(position) * extent / kRange);
}
