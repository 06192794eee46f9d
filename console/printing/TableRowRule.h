#pragma once

#include <cstdint>

// How a printed table spreads a view's rows over its pages and its child tables: the parent
// shows rows s to s + R - 1 of a page, its first child table the next R rows and so on, and the
// next page goes on after the last child table.
struct CTableRowRule {
    int32_t rows = 0;          // N: the rows of the parent's view
    int32_t rowsPerTable = 0;  // R
    int32_t startRow = 0;      // s
    int32_t childCount = 0;    // K: the parent's child tables
    int32_t pageIndex = 0;     // p: the object's page
    int32_t childIndex = 0;    // i: 0 on the parent, 1, 2 ... on its child tables
    int32_t parentRowsPerTable = 0;
    bool reversed = false;

    // The pages the parent needs: ceil(N / ((R - s)(K + 1))), and 1 when R - s is not above 0,
    // where that has no value. The caller answers 0 where a table spreads over no pages.
    int32_t PageCount() const;
    // The view row shown in printed row r of page P (from 1); outside 0 to N - 1 when that row
    // shows nothing. A view that fits is shown from its start on every page.
    int64_t ViewRow(int32_t printedRow, int32_t page) const;
};
