/*
 * Walks the rows from a start row, leaves the comparison to the caller's function, and remembers
 * the lower-cased text to tell a repeat from a new search.
 */
#include "console/ui/ListSearch.h"

#include "core/foundation/TextFunctions.h"

int ListSearch::FindNext(const std::string& text, int firstSelectedRow, int rowCount,
                         const RowContainsText& rowContainsText) {
    std::string lower = text;
    MakeLower(lower);
    // Repeating a text with row 4 selected starts at 5; with -1 it starts at 0.
    const int start = lower == m_lastSearchText && firstSelectedRow >= 0 ? firstSelectedRow + 1 : 0;
    m_lastSearchText = lower;
    for (int row = start; row < rowCount; ++row) {
        if (rowContainsText(row, lower))
            return row;
    }
    return -1;
}
