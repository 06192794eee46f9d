#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a page differs from the page the browser shows, when it differs only within some table
// rows: the browser then replaces those rows' cells instead of reading and laying out the whole
// page again (a standings page after a place-up differs in two rows of three hundred).
//
// The rows are found in the text: a row is "<tr" ... "</tr>", numbered within its table, tables
// numbered in the order they start. The pages must be alike everywhere outside the rows, hold as
// many rows, and each changed row must keep its cells' tags, spans and widths (its "skeleton"),
// so that the table's columns come out as they did. Anything the search cannot vouch for (a
// comment, a script, a table inside a row, a row left unclosed) counts as a different page.
class CHtmlRowChanges {
public:
    struct Row {
        // The table's number in the page and the row's number in the table, counted from 0.
        int32_t table = 0;
        int32_t row = 0;
        // The row's number in its table in the scratch page.
        int32_t scratchRow = 0;
    };

    // Whether the page differs from the shown one in at most maxRows rows (none for the same
    // page); then Rows and Scratch describe the change.
    bool Find(std::string_view shown, std::string_view page, size_t maxRows);

    const std::vector<Row>& Rows() const { return m_rows; }
    // The page with the rows of each table left out but the changed ones (and, in a table
    // without changes, its first row, so that no table disappears): read on its own, its tables
    // hold the changed rows as the whole page would give them, at each Row's scratchRow.
    const std::string& Scratch() const { return m_scratch; }

    // The cells' tags with their spans and widths, in order: what must stay for a row to be
    // replaced cell by cell.
    static std::string Skeleton(std::string_view row);

private:
    std::vector<Row> m_rows;
    std::string m_scratch;
};
