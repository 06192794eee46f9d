/*
 * Puts the rows of a view in the order of its sort column. The constructor turns the column's key
 * or type into a kind of comparison; Sort then builds one Entry per row with MakeEntry, folds the
 * texts, sorts indexes with Compare and writes the row pointers back. The entries point to texts
 * inside the cells, so the rows must not change while Sort runs.
 */
#include "core/comm/VxRowSorter.h"

#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/TextFunctions.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Stands in for a missing text, so entry.text is never null and Sort can take its size unchecked.
const std::string kEmpty;

// Compares rather than subtracts, since a difference of two int64 values could overflow. A NaN
// comes out equal to everything.
template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// As the C library compares without case: letters folded to lower case (here, beforehand),
// bytes unsigned.
int CompareFolded(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged.
char FoldToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

CVxRowSorter::CVxRowSorter(const CVxView& view) : m_ascending(view.IsSortAscending()) {
    m_column = view.GetSortColumnIndex();
    const CVxColumn* column = m_column >= 0 ? view.GetColumn(m_column) : nullptr;
    if (column == nullptr) {
        // Without a sort column m_kind stays kNone, and Sort leaves the rows alone.
        return;
    }
    // The key wins over the type: these two columns sort by their digits whatever type code they
    // carry.
    if (column->GetKey() == "lgHeader_No" || column->GetKey() == "lgHeader_ShortNr") {
        m_kind = Kind::kNumberText;
        return;
    }
    switch (column->GetType()) {
        case 0:
        case 7:
        case 8:
            m_kind = Kind::kDWord;
            break;
        case 1:
            m_kind = Kind::kInteger;
            break;
        case 2:
            m_kind = Kind::kDouble;
            break;
        case 3:
            m_kind = Kind::kText;
            m_secondaryColumn = view.FindColumnIndex(view.GetName() == "lgView_Results" ||
                                                             view.GetName() == "lgView_MergeResults"
                                                         ? "lgHeader_Pos"
                                                         : "lgHeader_No");
            break;
        case 4:
        case 5:
            m_kind = Kind::kInt64;
            break;
        case 9:
            m_kind = Kind::kTransponderText;
            break;
        default:  // time differences keep their order
            break;
    }
}

CVxRowSorter::Entry CVxRowSorter::MakeEntry(CVxViewRow* row) const {
    Entry entry{row, row->GetId(), &kEmpty, {}, 0, 0.0, 0, 0};
    const CVxViewCell* cell = row->GetCell(m_column);
    // A row without this cell sorts as value 0 with an empty text; in an ascending integer column
    // it lands between -1 and 1.
    if (cell == nullptr) {
        return entry;
    }
    switch (m_kind) {
        case Kind::kDWord:
            // Widened to int64_t without a sign, so 0xFFFFFFFF sorts as 4294967295 and not as -1.
            entry.value = cell->GetDWord();
            break;
        case Kind::kInteger:
            entry.value = cell->GetInteger();
            break;
        case Kind::kInt64:
            // A running time is taken once, at the moment of sorting.
            entry.value = cell->GetInt64();
            break;
        case Kind::kDouble:
            entry.real = cell->GetDouble();
            break;
        case Kind::kNumberText:
            entry.value = NumberFromDigits(cell->GetText());
            break;
        case Kind::kTransponderText:
            entry.text = &cell->GetText();
            entry.value = static_cast<uint32_t>(ParseInt(*entry.text));
            break;
        case Kind::kText:
            entry.text = &cell->GetText();
            entry.value = ParseInt(*entry.text);
            if (const CVxViewCell* secondary = row->GetCell(m_secondaryColumn)) {
                entry.secondaryInteger = secondary->GetInteger();
                entry.secondaryDigits = NumberFromDigits(secondary->GetText());
            }
            break;
        case Kind::kNone:
            break;
    }
    return entry;
}

int CVxRowSorter::Compare(const Entry& a, const Entry& b) const {
    switch (m_kind) {
        case Kind::kDWord:
        case Kind::kInteger:
        case Kind::kInt64:
        case Kind::kNumberText:
            return Order(a.value, b.value);
        case Kind::kDouble:
            return Order(a.real, b.real);
        case Kind::kTransponderText:
            // Numbers decide only when both are nonzero: 9 goes before 10, but a value of 0
            // against 10 is settled by the folded texts.
            if (a.value != 0 && b.value != 0) {
                return Order(a.value, b.value);
            }
            return CompareFolded(a.folded, b.folded);
        case Kind::kText: {
            // The number comes first, so 2 goes before 10 although the text "10" would precede
            // "2".
            if (const int byNumber = Order(a.value, b.value)) {
                return byNumber;
            }
            if (const int byText = CompareFolded(a.folded, b.folded)) {
                return byText;
            }
            if (m_secondaryColumn < 0) {
                return 0;
            }
            if (const int bySecondary = Order(a.secondaryInteger, b.secondaryInteger)) {
                return bySecondary;
            }
            return Order(a.secondaryDigits, b.secondaryDigits);
        }
        case Kind::kNone:
            break;
    }
    return 0;
}

void CVxRowSorter::Sort(std::vector<CVxViewRow*>& rows) const {
    if (m_kind == Kind::kNone || rows.size() < 2) {
        return;
    }
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    size_t textBytes = 0;
    for (CVxViewRow* row : rows) {
        entries.push_back(MakeEntry(row));
        textBytes += entries.back().text->size();
    }
    // One buffer holds every folded text, so the entries move cheaply while they are sorted.
    std::string folded;
    if (m_kind == Kind::kText || m_kind == Kind::kTransponderText) {
        // The reserve is needed for correctness: entry.folded points into this string, and a
        // reallocation during a later append would leave the earlier views dangling. Folding maps
        // one byte to one byte, so textBytes is exactly the final size.
        folded.reserve(textBytes);
        for (Entry& entry : entries) {
            const size_t start = folded.size();
            std::transform(entry.text->begin(), entry.text->end(), std::back_inserter(folded),
                           FoldToLower);
            entry.folded = std::string_view(folded).substr(start, entry.text->size());
        }
    }
    // The sort moves indexes, not the entries themselves.
    std::vector<uint32_t> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [this, &entries](uint32_t x, uint32_t y) {
        const Entry& a = entries[x];
        const Entry& b = entries[y];
        const int byValue = Compare(a, b);
        if (byValue != 0) {
            return m_ascending ? byValue < 0 : byValue > 0;
        }
        // The direction turns only the order by value; ties go by ascending id either way, and
        // rows with the same id keep their incoming order because the sort is stable.
        return a.id < b.id;
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        // The entries hold their own copies of the row pointers, so overwriting rows in place
        // loses none.
        rows[i] = entries[order[i]].row;
    }
}
