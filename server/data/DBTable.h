#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/Parameters.h"

class CVxObject;

// One statement's input and output through the database layer: the parameters that fill the
// statement's placeholders, and the result (query text, table name, error text, typed columns and
// rows of cells). The layer fills it; callers read cells of the current row, or write the whole
// result as XML.
//
// Every cell owns its value: numbers keep their whole text and texts and blobs their bytes, so no
// value is cut to a column width and nothing points into the database library's buffers.
class CDBTable {
public:
    // Column type numbers.
    static constexpr int kTypeByte = 0;    // unsigned 8-bit
    static constexpr int kTypeShort = 1;   // unsigned 16-bit
    static constexpr int kTypeInt = 2;     // 32-bit
    static constexpr int kTypeInt64 = 3;   // 64-bit
    static constexpr int kTypeDouble = 4;  // double
    static constexpr int kTypeText = 5;    // text, held in the cell's byte vector
    static constexpr int kTypeBlob = 6;    // blob, held in the cell's byte vector
    static constexpr int kTypeNone = 7;    // the answer for a column that doesn't exist

    CDBTable();
    virtual ~CDBTable();
    CDBTable(const CDBTable&) = delete;
    CDBTable& operator=(const CDBTable&) = delete;

    // Building.

    // Removes columns, rows and cells, selects no row and empties the query, table and error
    // texts. The parameters stay.
    void Reset();
    // Stores the three texts and announces how many columns will be added.
    void SetHeader(const std::string& query, const std::string& tableName,
                   const std::string& error, size_t columnCount);
    // Appends a column; the text width is 1 for texts and blobs, else the larger of width and 7.
    // False (nothing added) past the announced count or for a type outside 0-6.
    bool AddColumn(const std::string& name, int type, uint32_t width);
    // Appends a row with empty cells, makes it current and returns its index.
    size_t AddRow();
    // Stores length bytes as the value of a cell of the current row: the bytes of a text or
    // blob, the text of a number. Nothing happens without a current row or such a column.
    void SetValue(size_t column, const void* data, size_t length);

    // Reading.

    // An index past the last row is ignored.
    void SelectRow(size_t row);
    // The index of the column with exactly that name, or -1.
    int FindColumn(const std::string& name) const;
    // The column's type number; kTypeNone when there is no such column.
    int GetColumnType(int column) const;
    int GetColumnType(const std::string& name) const;
    // The column's text width (see AddColumn); 0 when there is no such column.
    uint32_t GetColumnWidth(int column) const;
    const std::string& GetColumnName(int column) const;
    size_t GetColumnCount() const { return m_columns.size(); }
    size_t GetRowCount() const { return m_rows.size(); }
    // The text of a text cell of the current row; empty for other types, a missing cell or
    // column, and for a value that begins with "(NULL)".
    std::string GetString(int column) const;
    std::string GetString(const std::string& name) const;
    // Replaces the output by a blob cell's bytes; other types and missing cells leave it as it
    // was. True when it was replaced.
    bool GetBlob(int column, std::vector<uint8_t>& output) const;
    bool GetBlob(const std::string& name, std::vector<uint8_t>& output) const;

    const std::string& GetQuery() const { return m_query; }
    const std::string& GetTableName() const { return m_tableName; }
    const std::string& GetError() const { return m_error; }

    // Parameters for the statement's placeholders.

    CParameters& GetParameters() { return m_parameters; }
    void SetParameter(const std::string& name, uint8_t value);
    void SetParameter(const std::string& name, uint16_t value);
    void SetParameter(const std::string& name, uint32_t value);
    void SetParameter(const std::string& name, int32_t value);
    void SetParameter(const std::string& name, int64_t value);
    void SetParameter(const std::string& name, double value);
    void SetParameter(const std::string& name, const std::string& value);
    void SetParameter(const std::string& name, const char* value);
    void SetParameter(const std::string& name, const std::vector<uint8_t>& list);
    void SetParameters(const std::map<std::string, std::string>& values);
    // The object's fields (its exchange in the store direction) become parameters named after
    // their keys.
    void CopyParameters(CVxObject& object);

    // Output.

    // Appends the result document to the output; with rowsOnly only the row elements. Lines end
    // in CR LF; the query, error and cell texts are written with their markup characters as
    // entities, so the document is always well formed.
    void ToXml(std::string& output, bool rowsOnly) const;
    // One row as an element named after the table, one attribute per column holding the number
    // text (text and blob columns appear empty). Without append the output is emptied first.
    void WriteRowXml(size_t row, std::string& output, bool append) const;
    // The current row, or nothing without one.
    void WriteCurrentRowXml(std::string& output, bool append) const;

private:
    struct Column {
        std::string name;
        int type = kTypeNone;
        uint32_t textWidth = 0;
    };
    struct Cell {
        std::string number;          // the text of a numeric cell
        std::vector<uint8_t> bytes;  // the value of a text or blob cell
        bool stored = false;         // whether the text or blob cell holds a value
    };
    using Row = std::vector<Cell>;

    // The current row's cell of a column of that type, or null.
    const Cell* FindCell(int column, int type) const;

    CParameters m_parameters;
    std::string m_query;
    std::string m_tableName;
    std::string m_error;
    size_t m_announcedColumns = 0;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    static constexpr size_t kNoRow = static_cast<size_t>(-1);
    size_t m_currentRow = kNoRow;
};
