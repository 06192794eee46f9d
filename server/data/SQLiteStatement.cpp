/*
 * Wraps the SQLite calls for one prepared statement and hands their result codes back unchanged. A
 * statement is prepared, its parameters are bound by index from 1, Step moves through the rows,
 * and the columns of the current row are read by index from 0. The handle has one owner: moves
 * leave the source empty, and Prepare, assignment and destruction finalize what was held.
 */
#include "server/data/SQLiteStatement.h"

#include <sqlite3.h>

#include <utility>

CSQLiteStatement::~CSQLiteStatement() {
    Finalize();
}

CSQLiteStatement::CSQLiteStatement(CSQLiteStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)) {}

CSQLiteStatement& CSQLiteStatement::operator=(CSQLiteStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

// Compiles up to the end of the first statement; the null tail pointer means text behind it is
// ignored. A null connection gives SQLITE_MISUSE and leaves nothing prepared.
int CSQLiteStatement::Prepare(sqlite3* connection, std::string_view sql) {
    Finalize();
    if (connection == nullptr) {
        return SQLITE_MISUSE;
    }
    return sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &m_statement,
                              nullptr);
}

void CSQLiteStatement::Finalize() {
    // The result repeats the last step's error, which the caller has already seen.
    sqlite3_finalize(std::exchange(m_statement, nullptr));
}

int CSQLiteStatement::Reset() {
    return sqlite3_reset(m_statement);
}

// SQLite binds NULL, not an empty text, when the view's data pointer is null, as in a default
// string_view.
int CSQLiteStatement::BindText(int index, std::string_view text) {
    return sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

int CSQLiteStatement::BindBlob(int index, const void* data, size_t size) {
    return sqlite3_bind_blob64(m_statement, index, data, size, SQLITE_STATIC);
}

int CSQLiteStatement::Step() {
    return sqlite3_step(m_statement);
}

int CSQLiteStatement::GetColumnCount() const {
    return sqlite3_column_count(m_statement);
}

int CSQLiteStatement::GetColumnType(int column) const {
    return sqlite3_column_type(m_statement, column);
}

std::string CSQLiteStatement::GetColumnName(int column) const {
    const char* name = sqlite3_column_name(m_statement, column);
    return name != nullptr ? std::string(name) : std::string();
}

std::string CSQLiteStatement::GetColumnTableName(int column) const {
    const char* name = sqlite3_column_table_name(m_statement, column);
    return name != nullptr ? std::string(name) : std::string();
}

// The text is fetched before its size, because fetching may convert the value and change its byte
// count.
std::string_view CSQLiteStatement::GetColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return text != nullptr ? std::string_view(text, static_cast<size_t>(size)) : std::string_view();
}

// SQLite returns a null pointer for a zero-length blob too, so NULL and an empty blob both give an
// empty view.
std::string_view CSQLiteStatement::GetColumnBlob(int column) const {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return blob != nullptr ? std::string_view(blob, static_cast<size_t>(size)) : std::string_view();
}
