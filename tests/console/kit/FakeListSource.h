#pragma once

#include "console/ui/IListSource.h"

#include <string>
#include <vector>

// A list held in plain vectors, for tests of whatever reads an IListSource. The order array is
// the columns in index order unless `order` is set. A row's colours default to black on white for
// every cell it gives none.
class FakeListSource : public IListSource {
public:
    struct Column {
        std::string header;
        int format = kAlignLeft;
        int width = 100;
    };
    struct Row {
        std::vector<std::string> cells;
        std::string caption;
        std::vector<CellColors> colors;  // per list column
        bool selected = false;
    };

    std::vector<Column> columns;
    std::vector<int> order;
    std::vector<Row> rows;

    std::vector<int> GetColumnOrderArray() const override;
    std::string GetHeaderText(int column) const override;
    int GetHeaderFormat(int column) const override;
    int GetColumnWidth(int column) const override;
    int GetItemCount() const override;
    std::string GetItemText(int row, int column) const override;
    std::string GetRowCaption(int row) const override;
    CellColors GetCellColors(int row, int column) const override;
    bool IsRowSelected(int row) const override;
};
