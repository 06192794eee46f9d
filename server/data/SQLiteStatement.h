#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of a connection, finalized when the object goes. Results are SQLite's
// result codes. Bound texts and blobs are not copied: they must outlive the steps that use them.
class CSQLiteStatement {
public:
    CSQLiteStatement() = default;
    ~CSQLiteStatement();
    CSQLiteStatement(const CSQLiteStatement&) = delete;
    CSQLiteStatement& operator=(const CSQLiteStatement&) = delete;
    CSQLiteStatement(CSQLiteStatement&& other) noexcept;
    CSQLiteStatement& operator=(CSQLiteStatement&& other) noexcept;

    // Prepares the first statement of the text, finalizing any earlier one. A text without a
    // statement (blank, a comment) succeeds with no statement: IsPrepared is false.
    int Prepare(sqlite3* connection, std::string_view sql);
    bool IsPrepared() const { return m_statement != nullptr; }
    void Finalize();
    // Clears the bindings' use so the statement can run again.
    int Reset();

    int BindText(int index, std::string_view text);
    int BindBlob(int index, const void* data, size_t size);
    int Step();

    int GetColumnCount() const;
    int GetColumnType(int column) const;
    std::string GetColumnName(int column) const;
    // The name of the table the column comes from; empty for an expression.
    std::string GetColumnTableName(int column) const;
    // The value's bytes as text or blob; valid until the next step.
    std::string_view GetColumnText(int column) const;
    std::string_view GetColumnBlob(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
};
