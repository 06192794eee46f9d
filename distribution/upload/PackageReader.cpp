/*
 * Turns a table stream back into a tree by recursive descent and looks values up in that tree. One
 * cursor moves forward through the bytes: a table gives its counts, then its column definitions,
 * and those definitions alone decide how the row bytes behind them are cut up, since values carry
 * no type or length of their own. Reads check the bytes left first; the first failed check records
 * its offset and unwinds through false returns, so a partly filled tree never leaves Read.
 * Comparison and lookup work on the finished tree and no longer need the bytes.
 */
#include "distribution/upload/PackageReader.h"

#include <algorithm>
#include <cstring>

// Compares the fields the type does not use as well; in values from Read they keep their defaults
// and so agree. A double that is NaN makes a value unequal even to itself.
bool PackageValue::operator==(const PackageValue& other) const {
    return type == other.type && integer == other.integer && number == other.number &&
           text == other.text && table == other.table;
}

// When two columns share a name, the first one wins. The pointer leads into this table and is good
// only while its rows stay unchanged.
const PackageValue* PackageTable::Cell(size_t row, std::string_view column) const {
    if (row >= rows.size()) {
        return nullptr;
    }
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [column](const PackageColumn& c) { return c.name == column; });
    if (found == columns.end()) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(found - columns.begin());
    // Read gives every row one value per column, but the members are public, so a row filled
    // elsewhere may be shorter.
    return index < rows[row].size() ? &rows[row][index] : nullptr;
}

// An empty path gives this table itself. "A/B" looks up "A" in row 0, steps into its nested table
// with "B" left, and ends at the table in that cell; a trailing slash changes nothing.
const PackageTable* PackageTable::Find(std::string_view path) const {
    const PackageTable* table = this;
    while (table != nullptr && !path.empty()) {
        const size_t slash = path.find('/');
        const PackageValue* cell = table->Cell(0, path.substr(0, slash));
        // Only a nested-table value has an element in `table`, so a path through a number or a
        // text ends here with null.
        table = cell != nullptr && !cell->table.empty() ? &cell->table.front() : nullptr;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return table;
}

namespace {

// Has to agree with the switch in StreamParser::Value, whose default case takes whatever passes
// here as a nested table.
bool IsKnownType(uint8_t type) {
    switch (type) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
        case 12:
        case 100:
            return true;
        default:
            return false;
    }
}

class StreamParser {
public:
    StreamParser(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    // The outermost table has depth 1, so 16 levels are read and a 17th is refused before its
    // counts; this also bounds the recursion.
    bool Table(PackageTable& table, size_t depth) {
        if (depth > PackageReader::kMaxDepth) {
            return Fail("a table nested no deeper than 16");
        }
        uint32_t columnCount = 0;
        uint32_t rowCount = 0;
        if (!Number(columnCount, "a column count") || !Number(rowCount, "a row count")) {
            return false;
        }
        // Checked before the resize, so a false count cannot cause a huge allocation. Dividing the
        // bytes left avoids the overflow a multiplication could bring: with 10 bytes left, 5
        // columns pass and 6 do not.
        if (columnCount > Left() / 2) {
            return Fail("a column count the bytes left can hold");
        }
        // A row of no columns takes no bytes; counting it as one keeps its count bounded too.
        if (rowCount > Left() / std::max<size_t>(columnCount, 1)) {
            // With 3 columns and 30 bytes left, 10 rows pass and 11 end here.
            return Fail("a row count the bytes left can hold");
        }
        table.columns.resize(columnCount);
        for (auto& column : table.columns) {
            if (!Byte(column.type, "a column type")) {
                return false;
            }
            if (!IsKnownType(column.type)) {
                // Byte has already stepped past the code; going back makes the failure offset
                // point at it.
                --m_at;
                return Fail("a known column type");
            }
            if (!Text(column.name, "a column name")) {
                return false;
            }
        }
        table.rows.resize(rowCount);
        for (auto& row : table.rows) {
            // Rows get their values one at a time, so a stream that ends early fails before the
            // later rows are filled out.
            row.resize(columnCount);
            for (size_t column = 0; column < columnCount; ++column) {
                if (!Value(table.columns[column].type, row[column], depth)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool OnlyZerosLeft() {
        const auto* end = m_bytes + m_size;
        const auto* nonZero = std::find_if(m_bytes + m_at, end, [](uint8_t b) { return b != 0; });
        if (nonZero != end) {
            // The offset reported is that of the first stray byte, not of the table's end.
            m_at = static_cast<size_t>(nonZero - m_bytes);
            return Fail("only zero bytes after the table");
        }
        return true;
    }

    PackageReadFailure failure;

private:
    bool Value(uint8_t type, PackageValue& value, size_t depth) {
        value.type = type;
        switch (type) {
            case 2:
            case 7:
            case 8: {
                uint32_t number = 0;
                if (!Number(number, "an unsigned 32-bit value"))
                    return false;
                // Widened without a sign: the bytes FF FF FF FF give 4294967295 here, but -1 as
                // type 3.
                value.integer = number;
                return true;
            }
            case 3: {
                int32_t number = 0;
                if (!Number(number, "a signed 32-bit value"))
                    return false;
                value.integer = number;
                return true;
            }
            case 4:
                return Number(value.number, "a double");
            case 6:
            case 12:
                return Number(value.integer, "a 64-bit value");
            case 5:
                return Text(value.text, "a text ended by a zero byte");
            default:  // 10 and 100, the only other known types
                value.table.resize(1);
                return Table(value.table.front(), depth + 1);
        }
    }

    template <typename Value>
    bool Number(Value& number, const char* expected) {
        if (Left() < sizeof number) {
            return Fail(expected);
        }
        // Values lie unaligned in the stream, so they are copied out rather than read through a
        // cast pointer.
        std::memcpy(&number, m_bytes + m_at, sizeof number);
        m_at += sizeof number;
        return true;
    }

    bool Byte(uint8_t& byte, const char* expected) { return Number(byte, expected); }

    bool Text(std::string& text, const char* expected) {
        const auto* start = m_bytes + m_at;
        // The search ends with the input, so a text without its zero byte fails instead of running
        // on.
        const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, Left()));
        if (zero == nullptr) {
            return Fail(expected);
        }
        text.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
        m_at += text.size() + 1;
        return true;
    }

    bool Fail(const char* expected) {
        failure = {m_at, expected};
        return false;
    }

    // Cannot wrap: the cursor moves only over bytes already found to be there.
    size_t Left() const { return m_size - m_at; }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
};

}  // namespace

std::optional<PackageTable> PackageReader::Read(const uint8_t* bytes, size_t size,
                                                PackageReadFailure* failure) {
    StreamParser parser(bytes, size);
    PackageTable table;
    if (parser.Table(table, 1) && parser.OnlyZerosLeft()) {
        return table;
    }
    if (failure != nullptr) {
        *failure = parser.failure;
    }
    return std::nullopt;
}
