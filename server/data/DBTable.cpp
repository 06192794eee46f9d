/*
 * Holds the parameters and the result of one statement and writes the result as XML. It is filled
 * in a fixed order: Reset, SetHeader, AddColumn up to the announced count, then AddRow and
 * SetValue for each row, because a new row is sized by the columns present and values go to the
 * current row. GetString and GetBlob both read through FindCell, which checks row, column type and
 * stored flag in one place.
 */
#include "server/data/DBTable.h"

#include <algorithm>

#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxObject.h"

namespace {

constexpr uint32_t kMinimumNumberWidth = 7;
// GetColumnName returns a reference, so its answer for a missing column must be an object that
// outlives the call.
const std::string kEmpty;

bool IsStoredAsBytes(int type) {
    return type == CDBTable::kTypeText || type == CDBTable::kTypeBlob;
}

}  // namespace

CDBTable::CDBTable() = default;
CDBTable::~CDBTable() = default;

void CDBTable::Reset() {
    m_columns.clear();
    m_rows.clear();
    m_currentRow = kNoRow;
    // With the count at 0, AddColumn refuses every column until SetHeader announces new ones.
    m_announcedColumns = 0;
    m_query.clear();
    m_tableName.clear();
    m_error.clear();
}

void CDBTable::SetHeader(const std::string& query, const std::string& tableName,
                         const std::string& error, size_t columnCount) {
    m_query = query;
    m_tableName = tableName;
    m_error = error;
    m_announcedColumns = columnCount;
    // This only reserves space. Columns of an earlier result stay and count against the new number
    // unless Reset ran first.
    m_columns.reserve(columnCount);
}

bool CDBTable::AddColumn(const std::string& name, int type, uint32_t width) {
    // The range test relies on the type numbers running without gaps from kTypeByte to kTypeBlob;
    // kTypeNone lies above and is refused.
    if (m_columns.size() >= m_announcedColumns || type < kTypeByte || type > kTypeBlob) {
        return false;
    }
    // An integer column of width 3 gets 7 and one of width 12 keeps 12; a text column gets 1
    // whatever width is passed.
    const uint32_t textWidth = IsStoredAsBytes(type) ? 1 : std::max(width, kMinimumNumberWidth);
    m_columns.push_back({name, type, textWidth});
    return true;
}

size_t CDBTable::AddRow() {
    m_rows.emplace_back(m_columns.size());
    m_currentRow = m_rows.size() - 1;
    return m_currentRow;
}

void CDBTable::SetValue(size_t column, const void* data, size_t length) {
    if (m_currentRow == kNoRow || column >= m_columns.size()) {
        return;
    }
    Row& row = m_rows[m_currentRow];
    // A row added before the last AddColumn is shorter than the column list and is widened here,
    // before the cell is touched.
    if (row.size() <= column) {
        row.resize(m_columns.size());
    }
    Cell& cell = row[column];
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (IsStoredAsBytes(m_columns[column].type)) {
        cell.bytes.assign(bytes, bytes + length);
        // The flag, not the length, says that there is a value: a blob stored with length 0 makes
        // GetBlob return true with an empty output.
        cell.stored = true;
    } else {
        // Numbers leave the stored flag false, so FindCell never returns them; their text comes
        // out through WriteRowXml.
        cell.number.assign(reinterpret_cast<const char*>(bytes), length);
    }
}

void CDBTable::SelectRow(size_t row) {
    if (row < m_rows.size()) {
        m_currentRow = row;
    }
}

// With duplicate names the first column wins, and the others can be reached only by index.
int CDBTable::FindColumn(const std::string& name) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CDBTable::GetColumnType(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) {
        return kTypeNone;
    }
    return m_columns[column].type;
}

int CDBTable::GetColumnType(const std::string& name) const {
    // A name that isn't found arrives as -1, which the index overload answers with kTypeNone; the
    // other lookups by name rely on the same path.
    return GetColumnType(FindColumn(name));
}

uint32_t CDBTable::GetColumnWidth(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) {
        return 0;
    }
    return m_columns[column].textWidth;
}

const std::string& CDBTable::GetColumnName(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) {
        return kEmpty;
    }
    return m_columns[column].name;
}

const CDBTable::Cell* CDBTable::FindCell(int column, int type) const {
    // GetColumnType gives kTypeNone for a negative or too large index, so the casts below only see
    // valid columns. The returned pointer leads into m_rows and is good only until the rows
    // change.
    if (m_currentRow == kNoRow || GetColumnType(column) != type) {
        return nullptr;
    }
    const Row& row = m_rows[m_currentRow];
    if (static_cast<size_t>(column) >= row.size() || !row[column].stored) {
        return nullptr;
    }
    return &row[column];
}

std::string CDBTable::GetString(int column) const {
    const Cell* cell = FindCell(column, kTypeText);
    if (cell == nullptr) {
        return std::string();
    }
    std::string text(cell->bytes.begin(), cell->bytes.end());
    // Only the first six characters are compared, so "(NULL) x" reads as empty too.
    if (text.rfind("(NULL)", 0) == 0) {
        return std::string();
    }
    return text;
}

std::string CDBTable::GetString(const std::string& name) const {
    return GetString(FindColumn(name));
}

bool CDBTable::GetBlob(int column, std::vector<uint8_t>& output) const {
    const Cell* cell = FindCell(column, kTypeBlob);
    if (cell == nullptr) {
        return false;
    }
    output = cell->bytes;
    return true;
}

bool CDBTable::GetBlob(const std::string& name, std::vector<uint8_t>& output) const {
    return GetBlob(FindColumn(name), output);
}

// The argument's C++ type picks the overload and with it the typed setter, so a cast at the call
// changes how the value is set.
void CDBTable::SetParameter(const std::string& name, uint8_t value) {
    m_parameters.SetByte(name, value);
}

void CDBTable::SetParameter(const std::string& name, uint16_t value) {
    m_parameters.SetUShort(name, value);
}

void CDBTable::SetParameter(const std::string& name, uint32_t value) {
    m_parameters.SetUInt(name, value);
}

void CDBTable::SetParameter(const std::string& name, int32_t value) {
    m_parameters.SetInt(name, value);
}

void CDBTable::SetParameter(const std::string& name, int64_t value) {
    m_parameters.SetInt64(name, value);
}

void CDBTable::SetParameter(const std::string& name, double value) {
    m_parameters.SetDouble(name, value);
}

void CDBTable::SetParameter(const std::string& name, const std::string& value) {
    m_parameters.SetString(name, value);
}

void CDBTable::SetParameter(const std::string& name, const char* value) {
    m_parameters.SetText(name, value);
}

void CDBTable::SetParameter(const std::string& name, const std::vector<uint8_t>& list) {
    m_parameters.SetList(name, list);
}

void CDBTable::SetParameters(const std::map<std::string, std::string>& values) {
    // Nothing is removed first, so parameters set earlier under other names remain.
    for (const auto& [name, value] : values) {
        m_parameters.SetString(name, value);
    }
}

void CDBTable::CopyParameters(CVxObject& object) {
    WriteObjectExchange(m_parameters, object);
}

void CDBTable::ToXml(std::string& output, bool rowsOnly) const {
    if (!rowsOnly) {
        output += "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";
        output += "<dbresult query=\"";
        output += XmlEncode(m_query);
        output += '"';
        // The attribute is left out when there is no error text, so a reader can tell a failure by
        // its presence.
        if (!m_error.empty()) {
            output += " error=\"";
            output += XmlEncode(m_error);
            output += '"';
        }
        output += ">\r\n";
    }
    for (size_t row = 0; row < m_rows.size(); ++row) {
        // Append has to be true here, since false would empty the output at each row and lose the
        // opening element.
        WriteRowXml(row, output, true);
    }
    if (!rowsOnly) {
        output += "</dbresult>\r\n";
    }
}

void CDBTable::WriteRowXml(size_t row, std::string& output, bool append) const {
    // Emptied before the range check, so that a bad index gives an empty output and not the text
    // of an earlier call.
    if (!append) {
        output.clear();
    }
    if (row >= m_rows.size()) {
        return;
    }
    const Row& cells = m_rows[row];
    output += '<';
    output += m_tableName;
    for (size_t column = 0; column < m_columns.size(); ++column) {
        output += ' ';
        output += m_columns[column].name;
        output += "=\"";
        // A short row still gets the attribute, only empty, so all rows carry the same names. A
        // row with id 5 and the text "Bob" under name gives id="5" name="".
        if (column < cells.size()) {
            output += XmlEncode(cells[column].number);
        }
        output += '"';
    }
    output += "/>\r\n";
}

void CDBTable::WriteCurrentRowXml(std::string& output, bool append) const {
    // Gives the same result as WriteRowXml does for an index out of range.
    if (m_currentRow == kNoRow) {
        if (!append) {
            output.clear();
        }
        return;
    }
    WriteRowXml(m_currentRow, output, append);
}
