/*
 * Remembers the ids behind the selected rows and later looks up each row's id among them, since
 * row numbers change in a sort while ids do not. An empty selection yields no runs.
 */
#include "console/ui/SelectionKeeper.h"

#include <algorithm>

void SelectionKeeper::Remember(const std::vector<int>& selectedRows, const RecordIdAt& recordIdAt) {
    m_ids.clear();
    m_ids.reserve(selectedRows.size());
    for (const int row : selectedRows)
        m_ids.push_back(recordIdAt(row));
    // RowsToSelect uses a binary search, which needs this order.
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
}

std::vector<std::pair<int, int>> SelectionKeeper::RowsToSelect(int rowCount,
                                                               const RecordIdAt& recordIdAt) const {
    std::vector<std::pair<int, int>> runs;
    if (m_ids.empty())
        return runs;
    for (int row = 0; row < rowCount; ++row) {
        if (!std::binary_search(m_ids.begin(), m_ids.end(), recordIdAt(row)))
            continue;
        // Rows 2, 3 and 5 give the runs [2, 3] and [5, 5].
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}
