#pragma once

#include <functional>
#include <utility>
#include <vector>

// Keeps a list's selection across a sort by record id: the rows whose record ids were selected
// are selected wherever the sort puts them, all others are not. Rows sharing an id (such as -1,
// rows without a record) are selected or not together. Widget-free.
class SelectionKeeper {
public:
    using RecordIdAt = std::function<int(int row)>;

    // Before the sort: the selected rows.
    void Remember(const std::vector<int>& selectedRows, const RecordIdAt& recordIdAt);
    // After the sort: the rows to select, as ascending runs [first, last].
    std::vector<std::pair<int, int>> RowsToSelect(int rowCount, const RecordIdAt& recordIdAt) const;

private:
    std::vector<int> m_ids;  // sorted, unique
};
