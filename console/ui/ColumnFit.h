#pragma once

#include <vector>

// The widths of a list's columns kept within the list's width: each column wants its given width
// and needs at least the width of its header and its widest cell. When the wanted widths are wider
// than the list, every column gives up a share of what it has over its need, in proportion to
// that, so that the columns fill the list exactly; a column never goes below its need (when the
// needs alone are wider the list scrolls). Widget-free.
class ColumnFit {
public:
    static std::vector<int> Widths(const std::vector<int>& wanted, const std::vector<int>& needed,
                                   int room);
};
