/*
 * Answers a list's queries from vectors that the test fills directly, so a change to them shows in
 * the next call. A row or header column outside its vector throws through at(), while a cell or
 * colour missing from a row falls back to a default.
 */
#include "tests/console/kit/FakeListSource.h"

#include <cstddef>

std::vector<int> FakeListSource::GetColumnOrderArray() const {
    if (!order.empty()) {
        return order;
    }
    // With no order set, three columns give 0, 1, 2.
    std::vector<int> identity(columns.size());
    for (size_t i = 0; i < identity.size(); ++i) {
        identity[i] = static_cast<int>(i);
    }
    return identity;
}

std::string FakeListSource::GetHeaderText(int column) const {
    return columns.at(static_cast<size_t>(column)).header;
}

int FakeListSource::GetHeaderFormat(int column) const {
    return columns.at(static_cast<size_t>(column)).format;
}

int FakeListSource::GetColumnWidth(int column) const {
    return columns.at(static_cast<size_t>(column)).width;
}

int FakeListSource::GetItemCount() const { return static_cast<int>(rows.size()); }

std::string FakeListSource::GetItemText(int row, int column) const {
    const Row& r = rows.at(static_cast<size_t>(row));
    // A row may hold fewer cells than there are columns; the rest read as empty text. A negative
    // column turns into a huge size_t and ends there too.
    return static_cast<size_t>(column) < r.cells.size() ? r.cells[static_cast<size_t>(column)]
                                                        : std::string();
}

std::string FakeListSource::GetRowCaption(int row) const {
    return rows.at(static_cast<size_t>(row)).caption;
}

IListSource::CellColors FakeListSource::GetCellColors(int row, int column) const {
    const Row& r = rows.at(static_cast<size_t>(row));
    // Colours are looked up apart from the cells, so a row can have text without giving colours.
    return static_cast<size_t>(column) < r.colors.size() ? r.colors[static_cast<size_t>(column)]
                                                         : CellColors{};
}

bool FakeListSource::IsRowSelected(int row) const {
    return rows.at(static_cast<size_t>(row)).selected;
}
