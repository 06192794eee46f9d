/*
 * Runs the SQLite database layer against real files and checks what it stores, returns and logs.
 * Values go in through the layer and are looked at through a second plain SQLite connection, so
 * the stored form is checked without relying on the layer's own reading. Keyed values, free
 * statements with their result tables, transactions and text pieces are covered first. The later
 * tests provoke failures: no connection, a corrupt or read-only file, a lock held elsewhere, a
 * full database and a killed process. Connections share the file, so statements must be finished
 * and locks given up before the other side can write.
 */
#include "server/data/SQLiteLayer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/VxBuffer.h"
#include "server/data/DBTable.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/ManualClock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// StoredValue below has this table name written into its SQL, so the two must change together.
const char* const kTable = "file";

// A connection of its own to the file, as another program would open it.
class PlainDatabase {
public:
    // The file is created when it is missing, which lets a test build a database before the layer
    // ever opens it.
    explicit PlainDatabase(const fs::path& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
    }
    ~PlainDatabase() { sqlite3_close(m_db); }
    PlainDatabase(const PlainDatabase&) = delete;
    PlainDatabase& operator=(const PlainDatabase&) = delete;

    // The SQLite result code goes back to the caller and is not checked here, so a test has to
    // compare it itself.
    int Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }

    // The first column of the first row as text; "<none>" without a row.
    std::string QueryText(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        std::string text = "<none>";
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* value = sqlite3_column_text(statement, 0);
            text = value != nullptr ? reinterpret_cast<const char*>(value) : "<null>";
        }
        // Only one row is fetched, so the statement may still be in the middle of its result and
        // hold a read lock. Finalizing it gives the lock up, without which the layer could not
        // write and the connection could not close.
        sqlite3_finalize(statement);
        return text;
    }

    // A missing row and a stored value of length zero both give an empty vector, so callers
    // compare the size first.
    std::vector<uint8_t> StoredValue(const std::string& key) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, "SELECT value FROM file WHERE key=?", -1, &statement,
                                     nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<uint8_t> bytes;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
            // SQLite owns the blob's memory and frees it when the statement is finalized, so the
            // bytes are copied out before that.
            bytes.assign(blob, blob + sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        return bytes;
    }

private:
    sqlite3* m_db = nullptr;
};

// Each byte is 7 more than the one before, modulo 256, so Pattern(3) is 1, 8, 15. Shifted or
// swapped bytes therefore show up in a comparison, and different seeds tell an old value from its
// replacement.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// The number given to the constructor is not the length: the buffers made with 16 in the tests
// below report a length of 0 until something is put into them.
CVxBuffer BufferOf(const std::vector<uint8_t>& bytes) {
    CVxBuffer buffer(64);
    buffer.PutRawVector(bytes);
    return buffer;
}

// Takes the bytes from the start of the buffer whatever the read position is, so it gives the full
// content even after a number has been read from it.
std::vector<uint8_t> ContentOf(CVxBuffer& buffer) {
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

class SQLiteLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_layer = CDBLayer::Create(&m_log, "sqlite3", m_file.string(), "", "", "", 0);
        // Failing here keeps the test body from running with a null layer.
        ASSERT_NE(m_layer, nullptr);
        ASSERT_TRUE(m_layer->CreateKeyValueTable(kTable));
    }

    // The cast is unchecked. It holds because SetUp asks the factory for the type "sqlite3", and
    // it is needed for calls made on the SQLite class, such as the busy time-out and the profile
    // line.
    CSQLiteLayer& Layer() { return static_cast<CSQLiteLayer&>(*m_layer); }

    std::vector<RecordingLogWriter::Line> LinesOf(const std::string& category) {
        std::vector<RecordingLogWriter::Line> found;
        for (auto& line : m_log.Lines()) {
            if (line.category == category) {
                found.push_back(line);
            }
        }
        return found;
    }

    // The order of the members matters. The path is built from the directory, and destruction runs
    // backwards: the layer closes the database first, then the log it writes to goes, and the
    // directory is removed last.
    TempDir m_dir;
    fs::path m_file = m_dir.Path() / "Objects.data";
    RecordingLogWriter m_log;
    std::unique_ptr<CDBLayer> m_layer;
};

TEST_F(SQLiteLayerTest, TheFileHoldsOneTableOfKeysAndPaddedBlobs) {
    const std::vector<uint8_t> value = Pattern(100);
    ASSERT_EQ(m_layer->PutValue(kTable, "run40000003", BufferOf(value)), DBStatus::Done);

    PlainDatabase plain(m_file);
    // The second name is the index that SQLite makes by itself for a text primary key. The layer
    // adds no further tables or indexes of its own.
    EXPECT_EQ(plain.QueryText("SELECT group_concat(name) FROM sqlite_master"), "file,"
                                                                               "sqlite_autoindex_file_1");
    EXPECT_EQ(plain.QueryText("SELECT sql FROM sqlite_master WHERE name='file'"),
              "CREATE TABLE file (key TEXT PRIMARY KEY, value BLOB)");
    // In this mode SQLite keeps a rollback journal beside the file during a write and deletes it
    // at the commit. The test with the killed writer depends on that.
    EXPECT_EQ(plain.QueryText("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(plain.QueryText("SELECT typeof(value) FROM file"), "blob");
    const std::vector<uint8_t> stored = plain.StoredValue("run40000003");
    ASSERT_EQ(stored.size(), 4096u);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), stored.begin()));
    EXPECT_TRUE(std::all_of(stored.begin() + 100, stored.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SQLiteLayerTest, ValuesArePaddedToTheNextMultipleOf4096) {
    const struct {
        size_t length;
        // The stored size is (length / 4096 + 1) * 4096 with whole division: 4095 gives 4096, but
        // 4096 gives 8192 and 0 still gives 4096. At least one zero byte therefore follows the
        // value.
        size_t stored;
    } cases[] = {{0, 4096}, {1, 4096}, {100, 4096}, {4095, 4096}, {4096, 8192}, {8193, 12288}};
    PlainDatabase plain(m_file);
    for (const auto& c : cases) {
        const std::string key = "len" + std::to_string(c.length);
        const std::vector<uint8_t> value = Pattern(c.length, 3);
        ASSERT_EQ(m_layer->PutValue(kTable, key, BufferOf(value)), DBStatus::Done);
        const std::vector<uint8_t> stored = plain.StoredValue(key);
        ASSERT_EQ(stored.size(), c.stored) << c.length;
        EXPECT_TRUE(std::equal(value.begin(), value.end(), stored.begin())) << c.length;
        EXPECT_TRUE(std::all_of(stored.begin() + c.length, stored.end(),
                                [](uint8_t b) { return b == 0; }))
            << c.length;

        CVxBuffer read(16);
        ASSERT_EQ(m_layer->GetValue(kTable, key, read), DBStatus::Done);
        EXPECT_EQ(read.GetPosition(), 0u);
        // Reading gives back the padding as well. The original length is not stored beside the
        // value, so whoever reads it must find the end from the content.
        EXPECT_EQ(ContentOf(read), stored);
    }
}

TEST(SQLiteLayerFileTest, AFileMadeByAnotherProgramIsRead) {
    TempDir dir;
    const fs::path file = dir.Path() / "Objects.data";
    {
        PlainDatabase plain(file);
        // The blob is 8 bytes long and unpadded, which shows that reading does not depend on the
        // padding that the layer writes.
        ASSERT_EQ(plain.Exec("CREATE TABLE file (key TEXT PRIMARY KEY, value BLOB);"
                             "INSERT INTO file VALUES('event80000000', x'0000090501020304');"),
                  SQLITE_OK);
    }
    RecordingLogWriter log;
    std::unique_ptr<CDBLayer> layer = CDBLayer::Create(&log, "sqlite", file.string(), "", "", "", 0);
    ASSERT_NE(layer, nullptr);
    // The table is already there, and creating it again must succeed and keep its row.
    ASSERT_TRUE(layer->CreateKeyValueTable("file"));
    CVxBuffer read(16);
    ASSERT_EQ(layer->GetValue("file", "event80000000", read), DBStatus::Done);
    uint32_t version = 0;
    read.GetUInt32(version);
    // The number is stored with its lowest byte first: 00 00 09 05 reads as 0x05090000.
    EXPECT_EQ(version, 0x05090000u);
    EXPECT_EQ(ContentOf(read), (std::vector<uint8_t>{0, 0, 9, 5, 1, 2, 3, 4}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SQLiteLayerTest, PutReplacesUnderAKnownKeyAndInsertsUnderANewOne) {
    ASSERT_EQ(m_layer->PutValue(kTable, "a", BufferOf(Pattern(10, 1))), DBStatus::Done);
    ASSERT_EQ(m_layer->PutValue(kTable, "a", BufferOf(Pattern(20, 2))), DBStatus::Done);
    ASSERT_EQ(m_layer->PutValue(kTable, "b", BufferOf(Pattern(30, 3))), DBStatus::Done);

    PlainDatabase plain(m_file);
    // Three puts under two keys leave two rows, so the second put on "a" replaced the first and
    // did not add to it.
    EXPECT_EQ(plain.QueryText("SELECT count(*) FROM file"), "2");
    const std::vector<uint8_t> a = plain.StoredValue("a");
    const std::vector<uint8_t> expected = Pattern(20, 2);
    ASSERT_EQ(a.size(), 4096u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), a.begin()));
}

TEST_F(SQLiteLayerTest, MissingKeysAreNoRowAndLeaveTheOutputAlone) {
    CVxBuffer read(16);
    // A missing key is an ordinary answer and is kept apart from a failure: it has its own status
    // and writes no log line. Callers can then treat NoRow as "not stored yet".
    EXPECT_EQ(m_layer->GetValue(kTable, "nothing", read), DBStatus::NoRow);
    EXPECT_EQ(read.GetLength(), 0u);

    ASSERT_EQ(m_layer->PutValue(kTable, "x", BufferOf(Pattern(5))), DBStatus::Done);
    EXPECT_EQ(m_layer->DeleteValue(kTable, "x"), DBStatus::Done);
    // The first delete removed the row. The second runs without an error but touches nothing, and
    // that is reported as NoRow.
    EXPECT_EQ(m_layer->DeleteValue(kTable, "x"), DBStatus::NoRow);
    EXPECT_EQ(m_layer->GetValue(kTable, "x", read), DBStatus::NoRow);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SQLiteLayerTest, CreatingTheTableAgainReportsNothing) {
    EXPECT_TRUE(m_layer->CreateKeyValueTable(kTable));
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SQLiteLayerTest, KeysAreBoundAndTableNamesMustBeIdentifiers) {
    // If the key were pasted into the statement, its quotes would end the text early. As a bound
    // value it is stored and found exactly as given.
    const std::string key = "a'b\"; DROP TABLE file; --";
    ASSERT_EQ(m_layer->PutValue(kTable, key, BufferOf(Pattern(3))), DBStatus::Done);
    CVxBuffer read(16);
    EXPECT_EQ(m_layer->GetValue(kTable, key, read), DBStatus::Done);

    // SQLite can't bind a table name as a parameter, so the name has to be checked before it
    // becomes part of a statement. The list holds a second statement, a leading digit, an empty
    // name, a blank and a comment mark.
    for (const std::string table : {"file; DROP TABLE file", "1file", "", "fi le", "file--"}) {
        EXPECT_FALSE(m_layer->CreateKeyValueTable(table)) << table;
        EXPECT_EQ(m_layer->PutValue(table, "k", BufferOf(Pattern(3))), DBStatus::Failed) << table;
        EXPECT_EQ(m_layer->GetValue(table, "k", read), DBStatus::Failed) << table;
        EXPECT_EQ(m_layer->DeleteValue(table, "k"), DBStatus::Failed) << table;
    }
    // Five names with four calls each make 20 lines, one for each refusal.
    EXPECT_EQ(LinesOf("database").size(), 20u);
    PlainDatabase plain(m_file);
    EXPECT_EQ(plain.QueryText("SELECT count(*) FROM file"), "1");
    // The name is valid here but the table does not exist yet. A put fails in that case and does
    // not create the table by itself.
    EXPECT_EQ(m_layer->PutValue("Other_table2", "k", BufferOf(Pattern(3))), DBStatus::Failed);
    ASSERT_TRUE(m_layer->CreateKeyValueTable("Other_table2"));
    EXPECT_EQ(m_layer->PutValue("Other_table2", "k", BufferOf(Pattern(3))), DBStatus::Done);
}

TEST_F(SQLiteLayerTest, ExecStatementKinds) {
    CDBTable table;
    ASSERT_TRUE(m_layer->Exec(table, "CREATE TABLE runs (id INTEGER PRIMARY KEY, name TEXT)"));
    // A statement without result rows is answered with a table named "response" and a single
    // column: "lastrowid" after an insert, "affectedrows" after the other kinds run here.
    EXPECT_EQ(table.GetTableName(), "response");
    EXPECT_EQ(table.GetColumnName(0), "affectedrows");
    EXPECT_EQ(table.GetColumnType(0), CDBTable::kTypeText);

    ASSERT_TRUE(m_layer->Exec(table, "INSERT INTO runs(name) VALUES('A')"));
    // The statement kind is recognized whatever the case of its first word. Two rows have gone in
    // by now, so the id is 2.
    ASSERT_TRUE(m_layer->Exec(table, "insert INTO runs(name) VALUES('B')"));
    EXPECT_EQ(table.GetTableName(), "response");
    EXPECT_EQ(table.FindColumn("lastrowid"), 0);
    EXPECT_EQ(table.GetColumnType(0), CDBTable::kTypeInt);
    std::string xml;
    table.WriteCurrentRowXml(xml, false);
    EXPECT_EQ(xml, "<response lastrowid=\"2\"/>\r\n");

    ASSERT_TRUE(m_layer->Exec(table, "UPDATE runs SET name='C'"));
    EXPECT_EQ(table.GetString("affectedrows"), "2");
    ASSERT_TRUE(m_layer->Exec(table, "REPLACE INTO runs VALUES(1, 'D')"));
    // SQLite does not count the row that a REPLACE pushes out, so overwriting row 1 counts as one
    // change and not two.
    EXPECT_EQ(table.GetString("affectedrows"), "1");
    ASSERT_TRUE(m_layer->Exec(table, "DELETE FROM runs WHERE id=2"));
    EXPECT_EQ(table.GetString("affectedrows"), "1");

    // With a leading blank an insert is run as a query: no last row id comes back.
    ASSERT_TRUE(m_layer->Exec(table, " INSERT INTO runs(name) VALUES('E')"));
    EXPECT_EQ(table.FindColumn("lastrowid"), -1);
    EXPECT_EQ(table.GetColumnCount(), 0u);
    EXPECT_EQ(table.GetTableName(), "empty");

    ASSERT_TRUE(m_layer->Exec(table, "SELECT name, id FROM runs ORDER BY id"));
    EXPECT_EQ(table.GetTableName(), "runs");
    // The insert with the leading blank did run, although its result was empty. Row 2 had been
    // deleted, so its id was free and SQLite gave it to "E".
    ASSERT_EQ(table.GetRowCount(), 2u);
    table.SelectRow(0);
    EXPECT_EQ(table.GetString("name"), "D");
    table.SelectRow(1);
    EXPECT_EQ(table.GetString("name"), "E");
    xml.clear();
    table.ToXml(xml, true);
    EXPECT_EQ(xml, "<runs name=\"\" id=\"1\"/>\r\n<runs name=\"\" id=\"2\"/>\r\n");
}

TEST_F(SQLiteLayerTest, QueryColumnsTakeTheTypesOfTheFirstRow) {
    CDBTable table;
    ASSERT_TRUE(m_layer->Exec(table,
                              "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)"));
    // 10 KB of text, to show that a long value comes back uncut.
    const std::string longText(10 * 1024, 'y');
    ASSERT_TRUE(m_layer->Exec(table, "INSERT INTO t VALUES(-9223372036854775808, 1.5, "
                                     "'text  ', x'0102032020', NULL)"));
    ASSERT_TRUE(m_layer->Exec(table, "INSERT INTO t VALUES(1, 2.5, '" + longText +
                                         "', x'', 'later text')"));
    // The order is fixed because the first row decides the column types. With the rows swapped,
    // column n would take its type from a text and not from a null.
    ASSERT_TRUE(m_layer->Exec(table, "SELECT i, r, s, b, n FROM t ORDER BY rowid"));
    EXPECT_EQ(table.GetColumnType("i"), CDBTable::kTypeInt64);
    EXPECT_EQ(table.GetColumnType("r"), CDBTable::kTypeDouble);
    EXPECT_EQ(table.GetColumnType("s"), CDBTable::kTypeText);
    EXPECT_EQ(table.GetColumnType("b"), CDBTable::kTypeBlob);
    EXPECT_EQ(table.GetColumnType("n"), CDBTable::kTypeText);  // null in the first row
    // The smallest 64-bit number checks the far end of the range, as its positive counterpart does
    // not fit the type.
    EXPECT_EQ(table.GetColumnWidth(0), 18u);

    table.SelectRow(0);
    EXPECT_EQ(table.GetString("s"), "text");  // trailing blanks cut
    EXPECT_EQ(table.GetString("n"), "");
    std::vector<uint8_t> blob;
    ASSERT_TRUE(table.GetBlob("b", blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2, 3, 0x20, 0x20}));  // blobs are taken whole
    std::string xml;
    table.WriteCurrentRowXml(xml, false);
    EXPECT_EQ(xml, "<t i=\"-9223372036854775808\" r=\"1.5\" s=\"\" b=\"\" n=\"\"/>\r\n");

    table.SelectRow(1);
    EXPECT_EQ(table.GetString("s"), longText);
    // The type taken from the null in the first row does not hide the later value: a text in the
    // second row is still returned.
    EXPECT_EQ(table.GetString("n"), "later text");
}

TEST_F(SQLiteLayerTest, AStatementThatFailsIsReportedAndCarriedInTheHeader) {
    CDBTable table;
    // A parameter set before the call shows that a failure clears the columns but leaves the
    // parameters in the header.
    table.SetParameter("kept", std::string("1"));
    EXPECT_FALSE(m_layer->Exec(table, "SELEC 'it''s' FROM nowhere"));
    EXPECT_EQ(table.GetTableName(), "empty");
    // The header carries the statement with its quotes doubled: the four single quotes of the
    // statement become eight.
    EXPECT_EQ(table.GetQuery(), "SELEC ''it''''s'' FROM nowhere");
    EXPECT_EQ(table.GetError(), "near \"SELEC\": syntax error");
    EXPECT_EQ(table.GetColumnCount(), 0u);
    EXPECT_EQ(table.GetParameters().GetStringValue("kept"), "1");
    const auto lines = LinesOf("SQLitelayerSQLError");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "near \"SELEC\": syntax error");
    EXPECT_EQ(lines[0].level, 10);

    // A step failure of a modifying statement.
    ASSERT_TRUE(m_layer->Exec(table, "CREATE TABLE u (k TEXT PRIMARY KEY)"));
    ASSERT_TRUE(m_layer->Exec(table, "INSERT INTO u VALUES('a')"));
    // This statement is prepared without trouble and fails only when it is stepped, so errors from
    // both stages must end up in the header and in the log.
    EXPECT_FALSE(m_layer->Exec(table, "INSERT INTO u VALUES('a')"));
    EXPECT_EQ(table.GetError(), "UNIQUE constraint failed: u.k");

    // An empty statement (as a label with a missing parameter gives) is no success.
    EXPECT_FALSE(m_layer->Exec(table, ""));
    EXPECT_FALSE(table.GetError().empty());
    // One line each for the syntax error, the broken constraint and the empty statement. The two
    // that succeeded in between added none.
    EXPECT_EQ(LinesOf("SQLitelayerSQLError").size(), 3u);
}

TEST_F(SQLiteLayerTest, DictionaryStatementsRunWithTheirParameters) {
    ASSERT_TRUE(m_layer->LoadSqlDictionary(
        "<sqldictionary><entry label='SqlFind' sql=\"SELECT '{{name}}' AS v[, {{n}} AS n]\">"
        "<p>name</p></entry></sqldictionary>"));
    CDBTable table;
    table.SetParameter("name", std::string("O'Hara"));
    // The label is found whatever its case. The name is put between quotes in the SQL text, so its
    // apostrophe has to be escaped on the way in, and it comes back as a single one.
    ASSERT_TRUE(m_layer->Exec(table, "SQLFIND"));
    EXPECT_EQ(table.GetString("v"), "O'Hara");
    // The part in square brackets is left out as a whole when its parameter is not set, so the
    // result has no column n and no error is raised.
    EXPECT_EQ(table.FindColumn("n"), -1);
    // Running a labelled statement uses up its parameters. They must be set again before each run,
    // which is why the same call fails below.
    EXPECT_FALSE(table.GetParameters().HasKey("name"));

    // A missing parameter: nothing runs and the failure is returned.
    EXPECT_FALSE(m_layer->Exec(table, "SqlFind"));
    EXPECT_EQ(LinesOf("DBLayerParamMissing").size(), 1u);
}

TEST_F(SQLiteLayerTest, QueriesWriteAProfileLine) {
    CManualClock clock(1'000'000);
    CDBTable table;
    ASSERT_TRUE(m_layer->Exec(table, "BEGIN TRANSACTION;"));
    ASSERT_TRUE(m_layer->Exec(table, "SELECT 'it''s a rather long statement'"));
    ASSERT_TRUE(m_layer->Exec(table, "COMMIT TRANSACTION;"));
    // The clock moves only when told to, so the three statements before this show an elapsed time
    // of exactly 0.
    clock.Advance(1500);
    Layer().WriteProfile("manual");
    clock.Advance(12'345'678);
    Layer().WriteProfile("later");

    const auto lines = LinesOf("SQLitelayerProfile");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "SQL: BEGIN TRANSACTION;   [ELAP:    0.000 ms]");
    EXPECT_EQ(lines[0].level, 240);
    EXPECT_EQ(lines[0].context, 0u);
    EXPECT_EQ(lines[1].text, "SQL: SELECT ''it''''s a rather long statement'' [ELAP:    0.000 ms]");
    EXPECT_EQ(lines[3].text, "SQL: manual               [ELAP:    1.500 ms]");
    // The time counts from the previous profile line and not from the start, otherwise 12347.178
    // would stand here. The statement is filled with blanks to 20 characters but never cut, and
    // the number is filled to 8, so this 9-character one is simply wider.
    EXPECT_EQ(lines[4].text, "SQL: later                [ELAP: 12345.678 ms]");
}

TEST_F(SQLiteLayerTest, TransactionsCommitAndRollBack) {
    ASSERT_TRUE(m_layer->BeginTransaction());
    // A put inside an open transaction belongs to it: the call reports Done, and yet the value is
    // gone after the rollback.
    ASSERT_EQ(m_layer->PutValue(kTable, "gone", BufferOf(Pattern(8))), DBStatus::Done);
    ASSERT_TRUE(m_layer->RollbackTransaction());
    CVxBuffer read(16);
    EXPECT_EQ(m_layer->GetValue(kTable, "gone", read), DBStatus::NoRow);

    ASSERT_TRUE(m_layer->BeginTransaction());
    ASSERT_EQ(m_layer->PutValue(kTable, "kept", BufferOf(Pattern(8))), DBStatus::Done);
    ASSERT_TRUE(m_layer->CommitTransaction());
    // The second connection can see only what is committed, so finding the value here proves more
    // than reading it back through the layer would.
    PlainDatabase plain(m_file);
    EXPECT_EQ(plain.StoredValue("kept").size(), 4096u);

    // A commit without a transaction is a reported failure.
    EXPECT_FALSE(m_layer->CommitTransaction());
    EXPECT_EQ(LinesOf("SQLitelayerSQLError").size(), 1u);
}

TEST(SQLiteLayerTextTest, EscapingAndStatementPieces) {
    // Neither a log nor a connection is needed, because these methods only build text.
    CSQLiteLayer layer(nullptr);
    EXPECT_EQ(layer.EscapeString("it's 'x'"), "it''s ''x''");
    EXPECT_EQ(layer.FormatAssignment("name", "O'Brien"), "`name` = 'O''Brien'");
    EXPECT_EQ(layer.FormatAssignmentInt64("t", std::numeric_limits<int64_t>::min()),
              "`t` = '-9223372036854775808'");
    EXPECT_EQ(layer.FormatAssignmentUInt("u", 4294967295u), "`u` = '4294967295'");
    // Doubles are written with six decimals. Anything smaller is rounded away while the sign
    // stays, so -0.0000004 becomes '-0.000000'.
    EXPECT_EQ(layer.FormatAssignmentDouble("d", 1.5), "`d` = '1.500000'");
    EXPECT_EQ(layer.FormatAssignmentDouble("d", -0.0000004), "`d` = '-0.000000'");

    const struct {
        int type;
        bool autoIncrement;
        bool notNull;
        const char* expected;
    } cases[] = {
        {0, false, false, "`c` tinyint(3) unsigned default NULL"},
        {1, false, true, "`c` int(5) NOT NULL"},
        {2, true, true, "`c` int(10) NOT NULL auto_increment"},
        {3, false, false, "`c` bigint(20) default NULL"},
        {4, false, false, "`c` double default NULL"},
        {5, false, false, "`c` text default NULL"},
        {6, false, true, "`c` blob NOT NULL"},
        {7, false, false, ""},
        {-1, true, true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layer.ColumnDefinition("c", c.type, c.autoIncrement, c.notNull), c.expected)
            << c.type;
    }
}

TEST(SQLiteLayerFaultTest, WithoutAConnectionEveryOperationFails) {
    RecordingLogWriter log;
    CSQLiteLayer layer(&log);
    EXPECT_FALSE(layer.IsConnected());
    CDBTable table;
    EXPECT_FALSE(layer.Exec(table, "SELECT 1"));
    EXPECT_FALSE(layer.BeginTransaction());
    EXPECT_FALSE(layer.CreateKeyValueTable(kTable));
    CVxBuffer read(16);
    EXPECT_EQ(layer.PutValue(kTable, "k", BufferOf(Pattern(3))), DBStatus::Failed);
    EXPECT_EQ(layer.GetValue(kTable, "k", read), DBStatus::Failed);
    EXPECT_EQ(layer.DeleteValue(kTable, "k"), DBStatus::Failed);
    // Six operations and six lines: each one reports its own failure, while asking whether there
    // is a connection logs nothing.
    EXPECT_EQ(log.Lines().size(), 6u);
    EXPECT_EQ(read.GetLength(), 0u);
}

TEST(SQLiteLayerFaultTest, ACorruptFileIsRefusedAtConnect) {
    TempDir dir;
    const fs::path file = dir.Path() / "Objects.data";
    // Opening a database does not yet make SQLite read it, so a wrong file header would normally
    // show up only with the first statement. The null result below shows that the layer touches
    // the file while connecting and finds out then.
    WriteFile(file, std::string(8192, '\x5A'));
    RecordingLogWriter log;
    EXPECT_EQ(CDBLayer::Create(&log, "sqlite", file.string(), "", "", "", 0), nullptr);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "SQLitelayerConnect");
    EXPECT_EQ(lines[0].text,
              "Error connecting to database on " + file.string() + " (file is not a database)");
    // The file is left as it was for whoever looks at it.
    EXPECT_EQ(ReadFile(file), std::string(8192, '\x5A'));
}

TEST(SQLiteLayerFaultTest, AReadOnlyFileIsReadButNotWritten) {
    TempDir dir;
    const fs::path file = dir.Path() / "Objects.data";
    {
        RecordingLogWriter log;
        std::unique_ptr<CDBLayer> layer =
            CDBLayer::Create(&log, "sqlite", file.string(), "", "", "", 0);
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->CreateKeyValueTable(kTable));
        ASSERT_EQ(layer->PutValue(kTable, "k", BufferOf(Pattern(10, 1))), DBStatus::Done);
    }
    // Readable by everyone, writable by no one; the superuser tries as an ordinary user.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read |
                               fs::perms::others_read;
    fs::permissions(file, readOnly);
    // The directory loses its write permission too, because SQLite needs to create a journal
    // beside the file before it changes anything. The execute permission stays, since without it
    // the file could not be reached at all.
    fs::permissions(dir.Path(), readOnly | fs::perms::owner_exec | fs::perms::group_exec |
                                    fs::perms::others_exec);
    // Differs from 0 and from the numbers 1 to 4 that name the failing step, so the parent can
    // tell "could not be tried" from "went wrong".
    constexpr int kCannotDropRights = 99;
    // Giving up the superuser's rights can't be undone within a process, so it happens in a child.
    // The child answers only with its exit number, which is why it returns codes and uses no test
    // macros.
    const int status = RunInChildProcess([&] {
        // The group has to change first: once the user is an ordinary one, the process may no
        // longer change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return kCannotDropRights;
        }
        // The permissions are tried out and not assumed. If the file can still be written, the
        // rest would prove nothing.
        if (access(file.c_str(), W_OK) == 0) {
            return kCannotDropRights;
        }
        RecordingLogWriter log;
        std::unique_ptr<CDBLayer> layer =
            CDBLayer::Create(&log, "sqlite", file.string(), "", "", "", 0);
        if (layer == nullptr) {
            return 1;
        }
        CVxBuffer read(16);
        // Creating the table succeeds even here, because it exists already and nothing has to be
        // written.
        if (!layer->CreateKeyValueTable(kTable) ||
            layer->GetValue(kTable, "k", read) != DBStatus::Done || read.GetLength() != 4096) {
            return 2;
        }
        if (layer->PutValue(kTable, "k", BufferOf(Pattern(10, 2))) != DBStatus::Failed ||
            layer->DeleteValue(kTable, "k") != DBStatus::Failed) {
            return 3;
        }
        const auto lines = log.Lines();
        // Exactly two lines, from the put and the delete. The line's context carries the SQLite
        // result code.
        if (lines.size() != 2 || lines[0].category != "database" || lines[0].level != 100 ||
            lines[0].context != static_cast<uint32_t>(SQLITE_READONLY)) {
            return 4;
        }
        return 0;
    });
    // The permissions come back before the possible skip, so that the temporary directory can be
    // removed on either way out.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    if (status == kCannotDropRights) {
        GTEST_SKIP() << "no way to open the file without the right to write it";
    }
    EXPECT_EQ(status, 0);
    // The file itself is still write-protected. SQLite then opens it for reading only, although
    // reading and writing was asked for.
    PlainDatabase plain(file);
    const std::vector<uint8_t> expected = Pattern(10, 1);
    const std::vector<uint8_t> stored = plain.StoredValue("k");
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored.begin()));
}

TEST_F(SQLiteLayerTest, ADatabaseHeldByAnotherConnectionFailsAfterTheBusyTimeout) {
    ASSERT_EQ(m_layer->PutValue(kTable, "k", BufferOf(Pattern(10))), DBStatus::Done);
    Layer().SetBusyTimeout(std::chrono::milliseconds(100));
    PlainDatabase other(m_file);
    // An exclusive lock keeps out readers as well as writers in this journal mode, so even the
    // plain read below runs into it.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);

    CVxBuffer read(16);
    EXPECT_EQ(m_layer->GetValue(kTable, "k", read), DBStatus::Failed);  // not "no row"
    // The buffer stays empty. Together with the status this keeps a caller from taking a locked
    // database for a missing key and storing a fresh value over an existing one.
    EXPECT_EQ(read.GetLength(), 0u);
    EXPECT_EQ(m_layer->PutValue(kTable, "k", BufferOf(Pattern(10, 9))), DBStatus::Failed);
    EXPECT_EQ(m_layer->DeleteValue(kTable, "k"), DBStatus::Failed);
    const auto lines = LinesOf("database");
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.context, static_cast<uint32_t>(SQLITE_BUSY));
        EXPECT_EQ(line.level, 100);
    }
    // The brackets hold the operation, the step that failed and the key. A put names its steps by
    // number: a lock stops it at step1, while the full database in the next test stops it at
    // step2.
    EXPECT_EQ(lines[0].text, "database is locked [R, step, k]");
    EXPECT_EQ(lines[1].text, "database is locked [W, step1, k]");
    EXPECT_EQ(lines[2].text, "database is locked [D, step, k]");

    // A lock given up within the time-out is waited for.
    Layer().SetBusyTimeout(std::chrono::seconds(30));
    // The lock is given up after about 50 milliseconds, far within the 30 seconds now allowed, so
    // a slow machine does not make the read fail.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        other.Exec("COMMIT");
    });
    EXPECT_EQ(m_layer->GetValue(kTable, "k", read), DBStatus::Done);
    // The thread uses the other connection by reference, so it has to end before that connection
    // is destroyed.
    release.join();
    EXPECT_EQ(ContentOf(read).size(), 4096u);
}

TEST_F(SQLiteLayerTest, AFullDiskIsAReportedFailureThatKeepsTheStoredValue) {
    const std::vector<uint8_t> first = Pattern(1000, 4);
    ASSERT_EQ(m_layer->PutValue(kTable, "k", BufferOf(first)), DBStatus::Done);
    CDBTable table;
    // Room for what is stored, but not for a value of 17 pages more.
    ASSERT_TRUE(m_layer->Exec(table, "PRAGMA max_page_count = 8"));

    // 64 KB is already a multiple of 4096, so the padding adds one more whole block: 65,536 +
    // 4,096 = 69,632 bytes, well above the limit.
    EXPECT_EQ(m_layer->PutValue(kTable, "k", BufferOf(Pattern(64 * 1024, 5))), DBStatus::Failed);
    EXPECT_EQ(m_layer->PutValue(kTable, "new", BufferOf(Pattern(64 * 1024, 6))), DBStatus::Failed);
    const auto lines = LinesOf("database");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].context, static_cast<uint32_t>(SQLITE_FULL));
    EXPECT_EQ(lines[0].text, "database or disk is full [W, step2, k]");

    CVxBuffer read(16);
    ASSERT_EQ(m_layer->GetValue(kTable, "k", read), DBStatus::Done);
    const std::vector<uint8_t> stored = ContentOf(read);
    // The failed replacement left nothing behind: the value from before is complete, and the new
    // key has no row.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), stored.begin()));
    EXPECT_EQ(m_layer->GetValue(kTable, "new", read), DBStatus::NoRow);
}

TEST(SQLiteLayerCrashTest, AKilledWriterLeavesTheLastCommittedState) {
    TempDir dir;
    const fs::path file = dir.Path() / "Objects.data";
    const fs::path reached = dir.Path() / "reached";
    const std::vector<uint8_t> committed = Pattern(5000, 1);

    const int status = RunInChildProcess([&] {
        std::unique_ptr<CDBLayer> layer =
            CDBLayer::Create(nullptr, "sqlite", file.string(), "", "", "", 0);
        // One value is committed on its own before the transaction opens. It is the state that
        // must be found again later.
        if (layer == nullptr || !layer->CreateKeyValueTable(kTable) ||
            layer->PutValue(kTable, "run40000001", BufferOf(committed)) != DBStatus::Done ||
            !layer->BeginTransaction()) {
            return 1;
        }
        // Enough to spill the page cache into the file before the commit.
        for (int i = 0; i < 400; ++i) {
            // Each value of 12,000 bytes is padded to 12,288, so the 400 puts come to about 4.9
            // million bytes.
            const std::string key = "run" + std::to_string(40000002 + i);
            if (layer->PutValue(kTable, key, BufferOf(Pattern(12000, 2))) != DBStatus::Done) {
                return 2;
            }
        }
        // The committed key is overwritten inside the open transaction, so recovery has to bring
        // back an old value and not merely drop new rows.
        if (layer->PutValue(kTable, "run40000001", BufferOf(Pattern(100, 3))) !=
            DBStatus::Done) {
            return 3;
        }
        // The marker proves that the child got this far. The status -1 alone would also fit a
        // child that was killed by something earlier.
        WriteFile(reached, "yes");
        // This signal can't be caught, so no destructor runs, the transaction is not rolled back
        // and the journal stays behind.
        raise(SIGKILL);
        return 4;
    });
    EXPECT_EQ(status, -1);
    ASSERT_TRUE(fs::exists(reached)) << "the child ended with " << status;
    EXPECT_TRUE(fs::exists(dir.Path() / "Objects.data-journal"));

    RecordingLogWriter log;
    // Nothing special is called for the recovery. SQLite finds the leftover journal when the file
    // is next used and puts the old pages back from it.
    std::unique_ptr<CDBLayer> layer = CDBLayer::Create(&log, "sqlite", file.string(), "", "", "", 0);
    ASSERT_NE(layer, nullptr);
    CVxBuffer read(16);
    ASSERT_EQ(layer->GetValue(kTable, "run40000001", read), DBStatus::Done);
    const std::vector<uint8_t> stored = ContentOf(read);
    // The committed 5,000 bytes are padded to 8,192. The uncommitted replacement of 100 bytes
    // would have given 4,096.
    ASSERT_EQ(stored.size(), 8192u);
    EXPECT_TRUE(std::equal(committed.begin(), committed.end(), stored.begin()));
    EXPECT_EQ(layer->GetValue(kTable, "run40000002", read), DBStatus::NoRow);
    CDBTable table;
    ASSERT_TRUE(layer->Exec(table, "PRAGMA integrity_check"));
    EXPECT_EQ(table.GetString("integrity_check"), "ok");
    // The recovery is silent: the only lines allowed are the profile lines that running a
    // statement writes.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.category, "SQLitelayerProfile") << line.text;
    }
}

}  // namespace
