#include "console/printing/TableRowRule.h"

#include <cmath>

int32_t CTableRowRule::PageCount() const {
    const int64_t perPage = static_cast<int64_t>(rowsPerTable) - startRow;
    if (perPage <= 0) {
        return 1;
    }
    return static_cast<int32_t>(
        std::ceil(static_cast<double>(rows) / (static_cast<double>(perPage) * (childCount + 1))));
}

int64_t CTableRowRule::ViewRow(int32_t printedRow, int32_t page) const {
    const int64_t effectivePage = rowsPerTable < rows ? page : pageIndex + 1;
    int64_t index =
        printedRow +
        ((effectivePage - 1) * (static_cast<int64_t>(childCount) + 1) - pageIndex) * rowsPerTable +
        startRow;
    // A child table continues its parent before the order is turned round, so that a reversed
    // table and its child tables show the rows from the last on without a gap.
    index += static_cast<int64_t>(parentRowsPerTable) * childIndex;
    return reversed ? rows - index - 1 : index;
}
