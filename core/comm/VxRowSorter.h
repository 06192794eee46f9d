#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CVxView;
class CVxViewRow;

// The order of a view's rows by its sort column. The comparison is chosen by the column: start
// numbers by the number their digits form, text columns by a leading number, then the text
// without regard to case, then a secondary column (the position in result views, else the start
// number), and the other types by their value; time differences are not sorted. Rows that
// compare equal go by row id, so equal rows keep one order from run to run. The sort is a
// merge sort, which stays inside the list and ends whatever the comparison answers (the mixed
// numeric and text comparison of transponder texts is not a consistent order for every mix).
class CVxRowSorter {
public:
    // Prepares the comparison for the view's sort column and direction.
    explicit CVxRowSorter(const CVxView& view);

    // False when the view is unsorted or its sort column keeps the order.
    bool Sorts() const { return m_kind != Kind::kNone; }
    void Sort(std::vector<CVxViewRow*>& rows) const;

private:
    enum class Kind {
        kNone,
        kDWord,
        kInteger,
        kInt64,
        kDouble,
        kNumberText,
        kTransponderText,
        kText
    };

    // What a comparison needs of a row, taken once per sort.
    struct Entry {
        CVxViewRow* row;
        int32_t id;
        const std::string* text;
        // The text with its letters folded to lower case, once per sort rather than in every
        // comparison; it points into the sort's own buffer.
        std::string_view folded;
        int64_t value;
        double real;
        int64_t secondaryInteger;
        int64_t secondaryDigits;
    };

    Entry MakeEntry(CVxViewRow* row) const;
    // Below zero when a goes before b in ascending order, 0 when they are equal.
    int Compare(const Entry& a, const Entry& b) const;

    Kind m_kind = Kind::kNone;
    int32_t m_column = -1;
    int32_t m_secondaryColumn = -1;
    bool m_ascending = true;
};
