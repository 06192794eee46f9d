#pragma once

#include <vector>

class CZelHeaderColumn;

// The header a column set is shown in: list columns by index (the order they were shown in) and
// the header's display order over them. The list control is one; tests use a plain one.
class IColumnHost {
public:
    virtual ~IColumnHost() = default;

    // False while the window or its header does not exist; the set then changes nothing shown.
    virtual bool HasHeader() const = 0;
    // Appends a list column with the definition's caption, format and width (the column set
    // already counts it as shown); false when it fails.
    virtual bool AppendColumn(const CZelHeaderColumn& column) = 0;
    // Deletes the list column (the column set no longer counts it); the columns after it move
    // down one index.
    virtual void DeleteColumn(int index) = 0;
    // List column indices in display order.
    virtual std::vector<int> GetColumnOrderArray() const = 0;
    virtual void SetColumnOrderArray(const std::vector<int>& order) = 0;
    virtual int GetColumnWidth(int index) const = 0;
    virtual void SetColumnWidth(int index, int width) = 0;
    virtual void SetRedraw(bool redraw) = 0;
};
