/*
 * Compares two pages as text and reduces the difference to a list of table rows and a small
 * scratch page. Find cuts both pages with SplitRows, demands equal text between the rows, then
 * compares the rows pairwise by index. A changed row must keep its Skeleton, and too many changed
 * rows end the search. Only when all tests have passed are the row list and the scratch page
 * filled, so after a false result both are empty.
 */
#include "console/ui/HtmlRowChanges.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads text[at + i] without a bounds test: the caller must know that lower.size() characters
// follow at. IsTagAt tests the length first for this reason.
bool SameLetters(std::string_view text, size_t at, std::string_view lower) {
    for (size_t i = 0; i < lower.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != lower[i]) {
            return false;
        }
    }
    return true;
}

// The character after the name must end it, so "<track>" is not taken for "tr". A name that runs
// up to the end of the text is no tag either. End tags never match, as their "/" stands where the
// name should begin.
bool IsTagAt(std::string_view text, size_t at, std::string_view name) {
    const size_t after = at + 1 + name.size();
    return after < text.size() && SameLetters(text, at + 1, name) &&
           (text[after] == '>' || text[after] == '/' || IsSpace(text[after]));
}

// Where the next start tag of the name (given in lower case, found in any case) begins ("<tr>",
// "<TR ...", "<tr/>"), from the position.
size_t FindTag(std::string_view text, size_t from, std::string_view name) {
    for (size_t at = text.find('<', from); at != kNone; at = text.find('<', at + 1)) {
        if (IsTagAt(text, at, name)) {
            return at;
        }
    }
    return kNone;
}

// One search for both names keeps "td" and "th" cells in the order they stand in the row.
size_t FindCell(std::string_view text, size_t from) {
    for (size_t at = text.find('<', from); at != kNone; at = text.find('<', at + 1)) {
        if (IsTagAt(text, at, "td") || IsTagAt(text, at, "th")) {
            return at;
        }
    }
    return kNone;
}

// The text is a view into the page given to Find, so a TableRow or RowSplit is good only while
// that page's string lives unchanged.
struct TableRow {
    int32_t table;
    int32_t row;
    std::string_view text;
};

// A page cut into its table rows and the text between them (one more piece than rows).
struct RowSplit {
    std::vector<std::string_view> between;
    std::vector<TableRow> rows;
    int32_t tables = 0;
};

// Walks the page row by row, position being one past the last "</tr>". Returns false for a page it
// cannot cut reliably; split may then be partly filled and must not be used.
bool SplitRows(std::string_view page, RowSplit& split) {
    if (page.find("<!--") != kNone || page.find("<script") != kNone) {
        return false;
    }
    size_t position = 0;
    int32_t table = -1;
    int32_t row = 0;
    while (true) {
        const size_t start = FindTag(page, position, "tr");
        // The tables that start before the row (searched up to it only: a page is large).
        const std::string_view before = page.substr(0, start == kNone ? page.size() : start);
        for (size_t at = FindTag(before, position, "table"); at != kNone;
             at = FindTag(before, at + 1, "table")) {
            ++table;
            row = 0;
        }
        // Set on each pass, the last one included, so tables without rows and tables after the
        // last row are counted too.
        split.tables = table + 1;
        if (start == kNone) {
            split.between.push_back(page.substr(position));
            return true;
        }
        const size_t end = page.find("</tr>", start);
        // A row before the first table has no table number to be found by.
        if (table < 0 || end == kNone) {
            return false;
        }
        const std::string_view text = page.substr(start, end + 5 - start);
        // The search for "tr" starts at 1 to pass over the row's own tag. A second one means the
        // first row was not closed before the next began: "<tr>a<tr>b</tr>" would otherwise count
        // as one row and put the numbering out.
        if (FindTag(text, 1, "tr") != kNone || FindTag(text, 0, "table") != kNone) {
            return false;
        }
        split.between.push_back(page.substr(position, start - position));
        split.rows.push_back({table, row++, text});
        position = end + 5;
    }
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

// Both views need to live only for the call, since the scratch page is built as a copy.
bool CHtmlRowChanges::Find(std::string_view shown, std::string_view page, size_t maxRows) {
    m_rows.clear();
    m_scratch.clear();
    RowSplit before;
    RowSplit after;
    // The table tags lie in the text between rows, so equal pieces mean that row i has the same
    // table and row number in both pages. That is what lets the loops below pair rows by index
    // alone.
    if (!SplitRows(shown, before) || !SplitRows(page, after) ||
        before.rows.size() != after.rows.size() || before.between != after.between) {
        return false;
    }
    std::vector<bool> changed(after.rows.size(), false);
    std::vector<bool> tableChanged(static_cast<size_t>(after.tables), false);
    size_t count = 0;
    for (size_t i = 0; i < after.rows.size(); ++i) {
        if (before.rows[i].text == after.rows[i].text) {
            continue;
        }
        // With maxRows 16, the seventeenth changed row ends the search before its skeleton is
        // built.
        if (++count > maxRows || Skeleton(before.rows[i].text) != Skeleton(after.rows[i].text)) {
            return false;
        }
        changed[i] = true;
        tableChanged[static_cast<size_t>(after.rows[i].table)] = true;
    }
    if (count == 0) {
        return true;
    }
    // Rows written to the scratch page so far, by table. If rows 2 and 4 of a table changed, they
    // get scratch rows 0 and 1.
    std::vector<int32_t> scratchRows(static_cast<size_t>(after.tables), 0);
    for (size_t i = 0; i < after.rows.size(); ++i) {
        // Added even when the row itself is left out, since these pieces carry the table tags.
        m_scratch += after.between[i];
        const TableRow& row = after.rows[i];
        const auto table = static_cast<size_t>(row.table);
        if (!changed[i] && (tableChanged[table] || row.row != 0)) {
            continue;
        }
        if (changed[i]) {
            // Must come before the counter goes up, as it records the number this row is about to
            // take.
            m_rows.push_back({row.table, row.row, scratchRows[table]});
        }
        ++scratchRows[table];
        m_scratch += row.text;
    }
    m_scratch += after.between.back();
    return true;
}

// A cell written <td class=x width="50"> gives "td(width=50;)": other attributes and the cell's
// content leave no trace, so they may change freely. Tag letters and values are kept as written,
// so "TD" and "td" count as different.
std::string CHtmlRowChanges::Skeleton(std::string_view row) {
    std::string skeleton;
    size_t position = 0;
    while (true) {
        const size_t start = FindCell(row, position);
        if (start == kNone) {
            return skeleton;
        }
        size_t end = row.find('>', start);
        if (end == kNone) {
            end = row.size();
        }
        const std::string_view tag = row.substr(start + 1, end - start - 1);
        skeleton += tag.substr(0, 2);
        skeleton += '(';
        size_t i = 2;
        while (true) {
            while (i < tag.size() && IsSpace(tag[i])) {
                ++i;
            }
            if (i >= tag.size() || tag[i] == '/') {
                break;
            }
            const size_t nameStart = i;
            while (i < tag.size() && tag[i] != '=' && tag[i] != '/' && !IsSpace(tag[i])) {
                ++i;
            }
            // The name is empty when the tag has a stray "=", but that "=" is consumed below, so
            // the loop still moves on.
            const std::string name = Lower(tag.substr(nameStart, i - nameStart));
            while (i < tag.size() && IsSpace(tag[i])) {
                ++i;
            }
            std::string_view value;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                while (i < tag.size() && IsSpace(tag[i])) {
                    ++i;
                }
                if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                    const char quote = tag[i++];
                    // Without a closing quote the value runs to the end of the tag. i then stands
                    // one past that end, which the bounds tests above treat as finished.
                    const size_t close = std::min(tag.find(quote, i), tag.size());
                    value = tag.substr(i, close - i);
                    i = close + 1;
                } else {
                    const size_t valueStart = i;
                    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '/') {
                        ++i;
                    }
                    value = tag.substr(valueStart, i - valueStart);
                }
            }
            if (name == "colspan" || name == "rowspan" || name == "width") {
                skeleton += name;
                skeleton += '=';
                skeleton += value;
                skeleton += ';';
            }
        }
        skeleton += ')';
        position = end;
    }
}
