/*
 * Runs the database layer on one SQLite connection, in two ways. Exec turns a statement text into
 * a prepared statement and fills a CDBTable with the rows, or with a one-row response for a write.
 * PutValue, GetValue and DeleteValue work on tables of keys and blobs with bound parameters, and
 * start over when the schema changes under them. Connect opens the connection these calls share
 * and Close ends it, while VerifyFile and BackupTo open a second one for the other file. SQLite
 * errors are passed to ReportError, except in VerifyFile, which hands the reason back as text.
 */
#include "server/data/SQLiteLayer.h"

#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/foundation/Clock.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "server/data/DBTable.h"
#include "server/data/SQLiteStatement.h"

namespace {

// prepare_v2 already re-prepares a statement whose schema changed; a change that keeps coming
// back is given up after this many runs of the whole operation.
constexpr int kMaxSchemaAttempts = 3;
constexpr uint32_t kQueryColumnWidth = 18;

// Decides what Exec puts in the table: the last row id for Insert, the number of affected rows for
// Modify, the result rows for Query.
enum class StatementKind { Insert, Modify, Query };

StatementKind GetStatementKind(const std::string& sql) {
    std::string lower = sql;
    MakeLower(lower);
    // Searching backwards from position 0 can match only at the start, so a long statement is not
    // scanned.
    const auto startsWith = [&lower](const char* word) { return lower.rfind(word, 0) == 0; };
    if (startsWith("insert")) {
        return StatementKind::Insert;
    }
    if (startsWith("create") || startsWith("delete") || startsWith("update") ||
        startsWith("replace")) {
        return StatementKind::Modify;
    }
    return StatementKind::Query;
}

// SQLite gives a type to each value rather than to the column, so Exec asks this for the first
// row's values and keeps the answer for the column. A null there falls to the default and makes a
// text column.
int GetQueryColumnType(int sqliteType) {
    switch (sqliteType) {
        case SQLITE_INTEGER:
            return CDBTable::kTypeInt64;
        case SQLITE_FLOAT:
            return CDBTable::kTypeDouble;
        case SQLITE_BLOB:
            return CDBTable::kTypeBlob;
        default:
            return CDBTable::kTypeText;
    }
}

// Removes spaces only; tabs and line ends stay. A text of nothing but spaces becomes empty. The
// result points into the text passed in and must not outlive it.
std::string_view TrimTrailingBlanks(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// "%-20s" and "%8.3f" without regard to the process locale.
std::string FormatProfile(const std::string& statement, double elapsedMs) {
    char number[64];
    const auto written =
        std::to_chars(number, number + sizeof(number), elapsedMs, std::chars_format::fixed, 3);
    const std::string elapsed(number, written.ptr);
    std::string text = "SQL: " + statement;
    if (statement.size() < 20) {
        text.append(20 - statement.size(), ' ');
    }
    text += " [ELAP: ";
    // An elapsed time of 1.5 gives 1.500, five characters, so three blanks go in front; longer
    // numbers are not cut.
    if (elapsed.size() < 8) {
        text.append(8 - elapsed.size(), ' ');
    }
    text += elapsed;
    text += " ms]";
    return text;
}

}  // namespace

void CSQLiteLayer::ConnectionCloser::operator()(sqlite3* connection) const {
    // Statements never outlive their operation, so nothing keeps the connection open.
    sqlite3_close(connection);
}

CSQLiteLayer::CSQLiteLayer(CVxLogWriter* owner)
    : CDBLayer(owner), m_profileStartUs(CClock::Current().GetCounterTimeUs()) {}

CSQLiteLayer::~CSQLiteLayer() = default;

// Harmless when nothing is open. SQLite rolls back a transaction still open when its connection
// closes.
void CSQLiteLayer::Close() {
    m_connection.reset();
}

bool CSQLiteLayer::IsConnected() const {
    return m_connection != nullptr;
}

// Only the database path is used; the file is created when it does not exist. The former
// connection is closed first, so a failed Connect leaves the layer unconnected.
bool CSQLiteLayer::Connect(const std::string& database, const std::string& /*user*/,
                           const std::string& /*password*/, const std::string& /*name*/,
                           uint32_t /*number*/) {
    Close();
    sqlite3* opened = nullptr;
    int result = sqlite3_open_v2(database.c_str(), &opened,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite may hand out a handle even when opening fails, and it has to be closed too; owning it
    // before the result is checked covers every return.
    std::unique_ptr<sqlite3, ConnectionCloser> connection(opened);
    if (result == SQLITE_OK) {
        // Set before the first statements, so that they too wait for a lock held by another
        // connection.
        sqlite3_busy_timeout(opened, static_cast<int>(m_busyTimeout.count()));
        // A rollback journal keeps the committed state in the file alone; the schema read
        // refuses a file that is no database now rather than at the first value.
        result = sqlite3_exec(opened,
                              "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                              "SELECT count(*) FROM sqlite_master;",
                              nullptr, nullptr, nullptr);
    }
    if (result != SQLITE_OK) {
        // The handle is null only when SQLite could not allocate one; the text then has to come
        // from the result code.
        const std::string message =
            opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
        ReportError("SQLitelayerConnect",
                    "Error connecting to database on " + database + " (" + message + ")",
                    kLevelLayerError, 0);
        return false;
    }
    // The member takes the connection only after the schema was read, so IsConnected never reports
    // one that failed halfway.
    m_connection = std::move(connection);
    return true;
}

bool CSQLiteLayer::VerifyFile(const std::string& path, std::string& why) {
    // "immutable" reads the file alone: what a restore copies is the file without its journal.
    std::string uri = "file:";
    for (const char c : path) {
        // In a URI a percent sign starts an escape, a question mark the parameters and a hash the
        // fragment. The path a#1.db becomes file:a%231.db?immutable=1.
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* opened = nullptr;
    const int result =
        sqlite3_open_v2(uri.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<sqlite3, ConnectionCloser> connection(opened);
    if (result != SQLITE_OK) {
        why = opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
        return false;
    }
    // Declared after the connection and therefore destroyed before it, as closing needs the
    // statements gone.
    CSQLiteStatement statement;
    // SQLite opens a file without reading it, so a file that is no database is first noticed here.
    if (statement.Prepare(opened, "PRAGMA integrity_check") != SQLITE_OK ||
        statement.Step() != SQLITE_ROW) {
        why = sqlite3_errmsg(opened);
        return false;
    }
    // The check answers with a single row reading ok, or with rows that describe what it found;
    // the first of those is enough as the reason.
    const std::string_view answer = statement.GetColumnText(0);
    if (answer != "ok") {
        why = answer.empty() ? std::string("the integrity check gave no answer")
                             : std::string(answer);
        return false;
    }
    return true;
}

// Copies the open database page by page through SQLite's backup interface. Without a connection
// the file at the path is left alone; otherwise it is removed first, so the copy starts from
// nothing, and a copy that failed is removed again.
bool CSQLiteLayer::BackupTo(const std::string& path) {
    if (!m_connection) {
        return false;
    }
    ::unlink(path.c_str());
    sqlite3* opened = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &opened,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, ConnectionCloser> target(opened);
    if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(opened, "main", m_connection.get(), "main");
        if (backup == nullptr) {
            // When the backup cannot start, SQLite leaves the error in the destination connection,
            // not in the source.
            result = sqlite3_errcode(opened);
        } else {
            // The -1 asks for all pages in one step, which ends in SQLITE_DONE rather than
            // SQLITE_OK. The finish call is needed after a failed step as well, since it releases
            // the backup object.
            result = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            // The step's own error is kept because finish may return SQLITE_OK after a step that
            // only met a busy or locked database.
            result = result == SQLITE_DONE ? finished : result;
        }
    }
    if (result == SQLITE_OK) {
        // The copy's own journal went with its last transaction; the file alone is the copy.
        result = sqlite3_exec(opened, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    }
    // Closes the copy before it is removed or left to the caller. With the connection gone, the
    // message below is made from the result code.
    target.reset();
    if (result != SQLITE_OK) {
        ReportError("SQLitelayerBackup",
                    "Error copying the database to " + path + " (" + sqlite3_errstr(result) + ")",
                    kLevelLayerError, 0);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// The value is kept for the next Connect and also given to a connection that is already open.
void CSQLiteLayer::SetBusyTimeout(std::chrono::milliseconds timeout) {
    m_busyTimeout = timeout;
    if (m_connection) {
        sqlite3_busy_timeout(m_connection.get(), static_cast<int>(timeout.count()));
    }
}

// SQLite holds the text of the latest failed call only, so this has to be asked before anything
// else runs on the connection.
std::string CSQLiteLayer::ErrorMessage() const {
    return m_connection ? sqlite3_errmsg(m_connection.get()) : "no database connection";
}

// Leaves a table without columns whose header carries the message, so the failure can be read from
// the table as well as from the log. The result is false throughout, which lets Exec return it
// directly.
bool CSQLiteLayer::FailStatement(CDBTable& table, const std::string& sql,
                                 const std::string& message) {
    table.Reset();
    table.SetHeader(EscapeString(sql), "empty", message, 0);
    ReportError("SQLitelayerSQLError", message, kLevelLayerError, 0);
    return false;
}

bool CSQLiteLayer::Exec(CDBTable& table, const std::string& statement) {
    m_profileStartUs = CClock::Current().GetCounterTimeUs();
    // The table is input as well as output: its parameters go into the statement text before Reset
    // readies it for the answer.
    const std::string sql = GetStatement(statement, table.GetParameters());
    table.Reset();

    CSQLiteStatement prepared;
    if (prepared.Prepare(m_connection.get(), sql) != SQLITE_OK) {
        return FailStatement(table, sql, ErrorMessage());
    }
    if (!prepared.IsPrepared()) {
        // An empty text (a label whose parameters were missing) must not pass for success.
        return FailStatement(table, sql, "no statement to run");
    }

    const StatementKind kind = GetStatementKind(sql);
    if (kind != StatementKind::Query) {
        // A write has to finish in this one step; a returned row counts as failure just as an
        // error does.
        if (prepared.Step() != SQLITE_DONE) {
            return FailStatement(table, sql, ErrorMessage());
        }
        if (kind == StatementKind::Insert) {
            WriteLastRowId(table, sql);
        } else {
            WriteAffectedRows(table, sql);
        }
        return true;
    }

    const int columns = prepared.GetColumnCount();
    // The first column alone names the table, so a join goes by the table of its first column. A
    // result without such a name is called empty.
    std::string tableName = columns > 0 ? prepared.GetColumnTableName(0) : std::string();
    if (tableName.empty()) {
        tableName = "empty";
    }
    // The header is set before the first step, so a query that finds nothing still reports its
    // column count.
    table.SetHeader(EscapeString(sql), tableName, std::string(), static_cast<size_t>(columns));
    int result = SQLITE_ROW;
    bool first = true;
    while ((result = prepared.Step()) == SQLITE_ROW) {
        // Column types can be read only once a row is there, so the columns are added with the
        // first row; a result without rows has none.
        if (first) {
            for (int i = 0; i < columns; ++i) {
                table.AddColumn(prepared.GetColumnName(i),
                                GetQueryColumnType(prepared.GetColumnType(i)), kQueryColumnWidth);
            }
            first = false;
        }
        table.AddRow();
        for (int i = 0; i < columns; ++i) {
            // Blobs are taken whole; a blank at their end is data.
            const std::string_view value = table.GetColumnType(i) == CDBTable::kTypeBlob
                                               ? prepared.GetColumnBlob(i)
                                               : TrimTrailingBlanks(prepared.GetColumnText(i));
            table.SetValue(static_cast<size_t>(i), value.data(), value.size());
        }
    }
    if (result != SQLITE_DONE) {
        // A commit that could not be written must not pass for success.
        return FailStatement(table, sql, ErrorMessage());
    }
    // Ended before the profile is taken, so the measured time includes it.
    prepared.Finalize();
    WriteProfile(sql);
    return true;
}

// SQLite keeps the last row id per connection, so it must be read before another insert runs. A
// row stored under id 42 gives one column, lastrowid, holding the text 42.
void CSQLiteLayer::WriteLastRowId(CDBTable& table, const std::string& sql) {
    const std::string id = std::to_string(sqlite3_last_insert_rowid(m_connection.get()));
    table.SetHeader(EscapeString(sql), "response", std::string(), 1);
    table.AddColumn("lastrowid", CDBTable::kTypeInt, 2);
    table.AddRow();
    table.SetValue(0, id.data(), id.size());
}

// An update or delete that matches nothing is still a success and answers 0. Rows changed by
// triggers are not in the count.
void CSQLiteLayer::WriteAffectedRows(CDBTable& table, const std::string& sql) {
    const std::string count =
        std::to_string(static_cast<int64_t>(sqlite3_changes(m_connection.get())));
    table.SetHeader(EscapeString(sql), "response", std::string(), 1);
    table.AddColumn("affectedrows", CDBTable::kTypeText, 2);
    table.AddRow();
    table.SetValue(0, count.data(), count.size());
}

// Doubles each single quote, which is how SQL writes one inside a quoted text: O'Neil becomes
// O''Neil. The enclosing quotes are left to the caller. Backslashes pass unchanged, as they have
// no special meaning in SQLite texts.
std::string CSQLiteLayer::EscapeString(std::string_view text) const {
    std::string output;
    output.reserve(text.size());
    for (const char c : text) {
        output += c;
        if (c == '\'') {
            output += '\'';
        }
    }
    return output;
}

std::string CSQLiteLayer::ColumnDefinition(const std::string& name, int type, bool autoIncrement,
                                           bool notNull) const {
    // The type number is the index into this list, so its order has to follow the type constants
    // of CDBTable, and a new type needs its text here and a new upper bound below.
    static constexpr const char* kTypeTexts[] = {
        "tinyint(3) unsigned", "int(5)", "int(10)", "bigint(20)", "double", "text", "blob"};
    if (type < CDBTable::kTypeByte || type > CDBTable::kTypeBlob) {
        return std::string();
    }
    std::string output = "`" + name + "` " + kTypeTexts[type];
    output += notNull ? " NOT NULL" : " default NULL";
    if (autoIncrement) {
        output += " auto_increment";
    }
    return output;
}

std::string CSQLiteLayer::FormatAssignment(const std::string& name,
                                           const std::string& value) const {
    // Numbers are quoted like texts; a column declared as integer or double converts them on
    // storing, so '42' ends up as the number 42.
    return "`" + name + "` = '" + EscapeString(value) + "'";
}

std::string CSQLiteLayer::FormatAssignmentInt64(const std::string& name, int64_t value) const {
    return FormatAssignment(name, std::to_string(value));
}

std::string CSQLiteLayer::FormatAssignmentUInt(const std::string& name, uint32_t value) const {
    return FormatAssignment(name, std::to_string(value));
}

std::string CSQLiteLayer::FormatAssignmentDouble(const std::string& name, double value) const {
    // The longest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the conversion always fits. A value of 2.5 is written as 2.500000.
    char number[512];
    const auto written =
        std::to_chars(number, number + sizeof(number), value, std::chars_format::fixed, 6);
    return FormatAssignment(name, std::string(number, written.ptr));
}

// Goes through Exec so that a failure is reported like that of any other statement; the table with
// the answer is dropped.
bool CSQLiteLayer::RunTransactionStatement(const char* statement) {
    CDBTable discarded;
    return Exec(discarded, statement);
}

// SQLite takes no lock at a plain BEGIN, so a busy database shows only at the first statement that
// reads or writes.
bool CSQLiteLayer::BeginTransaction() {
    return RunTransactionStatement("BEGIN TRANSACTION;");
}

// A commit refused because the database is busy leaves the transaction open, to be committed again
// or rolled back.
bool CSQLiteLayer::CommitTransaction() {
    return RunTransactionStatement("COMMIT TRANSACTION;");
}

bool CSQLiteLayer::RollbackTransaction() {
    return RunTransactionStatement("ROLLBACK TRANSACTION;");
}

// Table names cannot be bound as parameters and are joined into the SQL text, which is why each
// key and value method checks the name first. A table that exists already is left as it is and
// counts as success.
bool CSQLiteLayer::CreateKeyValueTable(const std::string& table) {
    if (!CheckTableName(table)) {
        return false;
    }
    const std::string sql =
        "CREATE TABLE IF NOT EXISTS " + table + " (key TEXT PRIMARY KEY, value BLOB)";
    // Without a connection the misuse code stands in for a result, so that the same report is
    // made.
    const int result =
        m_connection ? sqlite3_exec(m_connection.get(), sql.c_str(), nullptr, nullptr, nullptr)
                     : SQLITE_MISUSE;
    return !ReportSQLiteError(result, "C", "exec", table);
}

// Looks the key up and then updates or inserts. All attempts write the same padded copy of the
// content.
DBStatus CSQLiteLayer::PutValue(const std::string& table, const std::string& key,
                                const CVxBuffer& value) {
    if (!CheckTableName(table)) {
        return DBStatus::Failed;
    }
    // The stored blob is the content and zeros up to the next multiple of the granule above it.
    const uint32_t length = value.GetLength();
    // At least one zero is added each time: were the granule 16, 5 bytes would become 16 and 16
    // would become 32. The vector starts out zeroed, so only the content has to be copied.
    std::vector<uint8_t> padded(static_cast<size_t>(length) + kValueGranule -
                                length % kValueGranule);
    if (length > 0) {
        std::memcpy(padded.data(), value.GetData(), length);
    }

    const std::string select = "SELECT `key` FROM " + table + " WHERE key=?";
    // Both writes name the value first and the key second, so one pair of bind calls serves
    // either; changing the order in one breaks that.
    const std::string update = "UPDATE " + table + " SET value=? WHERE key=?";
    const std::string insert = "INSERT INTO " + table + "(value, key) VALUES(?, ?)";
    // Only a schema change goes round again, and it starts from the lookup, because whether the
    // key exists has to be established anew.
    for (int attempt = 0; attempt < kMaxSchemaAttempts; ++attempt) {
        CSQLiteStatement lookup;
        int result = lookup.Prepare(m_connection.get(), select);
        if (result != SQLITE_OK) {
            ReportSQLiteError(result, "W", "prepair1", key);
            return DBStatus::Failed;
        }
        lookup.BindText(1, key);
        result = lookup.Step();
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            // Without knowing whether the key exists, writing could only fail or guess.
            ReportSQLiteError(result, "W", "step1", key);
            if (result == SQLITE_SCHEMA) {
                continue;
            }
            return DBStatus::Failed;
        }
        const bool exists = result == SQLITE_ROW;
        // An open select holds a read lock on the file outside a transaction; ending it keeps it
        // from overlapping the write.
        lookup.Finalize();

        CSQLiteStatement write;
        result = write.Prepare(m_connection.get(), exists ? update : insert);
        if (result != SQLITE_OK) {
            ReportSQLiteError(result, "W", "prepair2", key);
            return DBStatus::Failed;
        }
        write.BindBlob(1, padded.data(), padded.size());
        write.BindText(2, key);
        result = write.Step();
        // Outside a transaction SQLite commits within the step, so reaching this result means the
        // value is committed.
        if (result == SQLITE_DONE) {
            return DBStatus::Done;
        }
        ReportSQLiteError(result, "W", "step2", key);
        if (result != SQLITE_SCHEMA) {
            return DBStatus::Failed;
        }
    }
    return DBStatus::Failed;
}

// Hands the value back with the zeros PutValue added, as the table does not keep the content's
// length. A missing key is NoRow, without a report and with the output untouched.
DBStatus CSQLiteLayer::GetValue(const std::string& table, const std::string& key,
                                CVxBuffer& output) {
    if (!CheckTableName(table)) {
        return DBStatus::Failed;
    }
    const std::string select = "SELECT value FROM " + table + " WHERE key = ?";
    for (int attempt = 0; attempt < kMaxSchemaAttempts; ++attempt) {
        CSQLiteStatement query;
        int result = query.Prepare(m_connection.get(), select);
        if (result != SQLITE_OK) {
            ReportSQLiteError(result, "R", "prepair", key);
            return DBStatus::Failed;
        }
        query.BindText(1, key);
        result = query.Step();
        if (result == SQLITE_DONE) {
            return DBStatus::NoRow;
        }
        if (result == SQLITE_ROW) {
            const std::string_view blob = query.GetColumnBlob(0);
            output.Rewind();
            if (!output.EnsureSpace(static_cast<uint32_t>(blob.size()))) {
                ReportError("database",
                            "No room for a value of " + std::to_string(blob.size()) +
                                " bytes [R, copy, " + key + "]",
                            kLevelDatabaseError, 0);
                return DBStatus::Failed;
            }
            if (!blob.empty()) {
                // The blob belongs to the statement and goes with it at the return, so the bytes
                // are copied out first.
                std::memcpy(output.GetData(), blob.data(), blob.size());
            }
            output.SetPosition(0);
            return DBStatus::Done;
        }
        ReportSQLiteError(result, "R", "step", key);
        if (result != SQLITE_SCHEMA) {
            return DBStatus::Failed;
        }
    }
    return DBStatus::Failed;
}

DBStatus CSQLiteLayer::DeleteValue(const std::string& table, const std::string& key) {
    if (!CheckTableName(table)) {
        return DBStatus::Failed;
    }
    const std::string remove = "DELETE FROM " + table + " WHERE key = ?";
    for (int attempt = 0; attempt < kMaxSchemaAttempts; ++attempt) {
        CSQLiteStatement statement;
        int result = statement.Prepare(m_connection.get(), remove);
        if (result != SQLITE_OK) {
            ReportSQLiteError(result, "D", "prepair", key);
            return DBStatus::Failed;
        }
        statement.BindText(1, key);
        result = statement.Step();
        if (result == SQLITE_DONE) {
            // The step ends the same way whether or not the key was there; only the change count
            // tells Done from NoRow.
            return sqlite3_changes(m_connection.get()) > 0 ? DBStatus::Done : DBStatus::NoRow;
        }
        ReportSQLiteError(result, "D", "step", key);
        if (result != SQLITE_SCHEMA) {
            return DBStatus::Failed;
        }
    }
    return DBStatus::Failed;
}

// Returns true when the result is an error, and only then reports it. A failed write step for key
// abc ends its message in [W, step2, abc]. The text comes from the connection, so the call has to
// follow the failed one directly.
bool CSQLiteLayer::ReportSQLiteError(int result, const char* operation, const char* step,
                                     const std::string& key) const {
    if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE) {
        return false;
    }
    ReportError("database", ErrorMessage() + " [" + operation + ", " + step + ", " + key + "]",
                kLevelDatabaseError, static_cast<uint32_t>(result));
    return true;
}

void CSQLiteLayer::WriteProfile(const std::string& statement) {
    const int64_t nowUs = CClock::Current().GetCounterTimeUs();
    // Microseconds to milliseconds: a difference of 2500 is shown as 2.500.
    const double elapsedMs = static_cast<double>(nowUs - m_profileStartUs) / 1000.0;
    ReportError("SQLitelayerProfile", EscapeString(FormatProfile(statement, elapsedMs)),
                kLevelProfile, 0);
    // The next measurement starts here unless Exec sets a later start.
    m_profileStartUs = nowUs;
}
