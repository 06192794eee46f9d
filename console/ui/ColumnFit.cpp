/*
 * Shrinks columns in two steps: proportional shares rounded down, then single pixels for the
 * remainder. Wanted 100 and 50, needed 40 and 40, room 120: 30 must go, the shares are 25 and 4,
 * and the last pixel comes from the first column, giving 74 and 46.
 */
#include "console/ui/ColumnFit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

std::vector<int> ColumnFit::Widths(const std::vector<int>& wanted, const std::vector<int>& needed,
                                   int room) {
    std::vector<int> widths(wanted.size());
    std::vector<int> need(wanted.size());
    int64_t total = 0;
    int64_t spare = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        // A missing or negative need counts as 0.
        need[i] = i < needed.size() ? std::max(needed[i], 0) : 0;
        widths[i] = std::max(wanted[i], need[i]);
        total += widths[i];
        spare += widths[i] - need[i];
    }
    const int64_t over = total - room;
    if (over <= 0) {
        return widths;
    }
    // Past this point spare exceeds over, so the division has a nonzero divisor and the pixel loop
    // below is sure to finish.
    if (spare <= over) {
        return need;
    }
    int64_t given = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int64_t share = over * (widths[i] - need[i]) / spare;
        widths[i] -= static_cast<int>(share);
        given += share;
    }
    // What the rounding left: a pixel at a time from the columns that still have some to give.
    for (size_t i = 0; given < over; i = (i + 1) % widths.size()) {
        if (widths[i] > need[i]) {
            --widths[i];
            ++given;
        }
    }
    return widths;
}
