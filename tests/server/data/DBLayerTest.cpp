/*
 * Checks how the SQL layer is created by type name and how it turns a dictionary label and a
 * parameter set into statement text. The fixture loads one small dictionary into a SQLite layer
 * that is never asked to connect, so the statement tests need no database file. GetStatement looks
 * the label up, keeps or drops the bracketed parts and fills the placeholders; what it reports
 * lands in the recording log. A successful fill empties the parameter set, while a failed or
 * passed-through one leaves it alone, so a test that reuses a set has to fill it again.
 */
#include "server/data/DBLayer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/Parameters.h"
#include "server/data/SQLiteLayer.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Each entry serves a rule: GetRun has a required value in quotes and a bracketed part that
// depends on b, Plain has a placeholder but no child naming a parameter, and the last two labels
// differ only in case, so they compete for one place.
const char* const kDictionary = R"(<?xml version="1.0" encoding="utf-8"?>
<sqldictionary>
  <entry label="GetRun" sql="SELECT * FROM runs WHERE name='{{a}}'[ AND id={{b}}]">
    <param>a</param>
    <param>b</param>
  </entry>
  <entry label="Plain" sql="SELECT {{x}} FROM runs"/>
  <entry label="Twice" sql="first"><p>x</p></entry>
  <entry label="twice" sql="second"><p>y</p></entry>
</sqldictionary>
)";

class DBLayerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on an empty
    // dictionary.
    void SetUp() override { ASSERT_TRUE(m_layer.LoadSqlDictionary(kDictionary)); }

    // Declared before the layer, which takes its address, so the log is built first and destroyed
    // last.
    RecordingLogWriter m_log;
    CSQLiteLayer m_layer{&m_log};
};

// The type name is compared exactly, case included. An unknown type gives null without a log line,
// unlike the failed connection in the next test.
TEST(DBLayerCreateTest, OnlyTheTwoTypeNamesMakeALayer) {
    TempDir dir;
    RecordingLogWriter log;
    const std::string file = (dir.Path() / "Objects.data").string();
    for (const char* type : {"sqlite", "sqlite3"}) {
        // The layer is destroyed at the end of each pass, so the second type name opens the same
        // path after the first has let go of it.
        std::unique_ptr<CDBLayer> layer = CDBLayer::Create(&log, type, file, "", "", "", 0);
        ASSERT_NE(layer, nullptr) << type;
        EXPECT_TRUE(layer->IsConnected());
    }
    for (const char* type : {"SQLite", "SQLITE3", "mysql", ""}) {
        EXPECT_EQ(CDBLayer::Create(&log, type, file, "", "", "", 0), nullptr) << type;
    }
    EXPECT_TRUE(log.Lines().empty());
}

// The folder "missing" is never made. SQLite can create a database file but not its folder, so
// opening fails and exactly one line is logged.
TEST(DBLayerCreateTest, AFailedConnectionIsReportedAndGivesNoLayer) {
    TempDir dir;
    RecordingLogWriter log;
    const std::string file = (dir.Path() / "missing" / "Objects.data").string();
    EXPECT_EQ(CDBLayer::Create(&log, "sqlite", file, "", "", "", 0), nullptr);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "SQLitelayerConnect");
    EXPECT_EQ(lines[0].level, 10);
    EXPECT_EQ(lines[0].text,
              "Error connecting to database on " + file + " (unable to open database file)");
    // Without an owner nothing is reported and nothing else changes.
    EXPECT_EQ(CDBLayer::Create(nullptr, "sqlite", file, "", "", "", 0), nullptr);
}

// A text that matches no label is returned unchanged, which lets callers pass plain SQL. The
// lookup ignores case, but the returned text keeps its own, as 'MiXeD' shows. SQLGetAll is
// returned too, and its report gives the label in lower case.
TEST_F(DBLayerTest, AnUnknownTextRunsAsWrittenAndOnlySqlLabelsAreReported) {
    CParameters params;
    params.SetString("a", "kept");
    EXPECT_EQ(m_layer.GetStatement("COMMIT TRANSACTION;", params), "COMMIT TRANSACTION;");
    EXPECT_EQ(m_layer.GetStatement("SELECT 'MiXeD' AS v", params), "SELECT 'MiXeD' AS v");
    EXPECT_TRUE(m_log.Lines().empty());

    EXPECT_EQ(m_layer.GetStatement("SQLGetAll", params), "SQLGetAll");
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "DBLayerLabelNotFound");
    EXPECT_EQ(lines[0].text, "Label [sqlgetall] not found.");
    EXPECT_EQ(lines[0].level, 10);
    EXPECT_EQ(params.GetStringValue("a"), "kept");
}

TEST_F(DBLayerTest, LabelsAreFoundInAnyCase) {
    CParameters params;
    params.SetString("a", "x");
    for (const char* label : {"GetRun", "getrun", "GETRUN"}) {
        // Filled again on each pass because the GetStatement before it emptied the set.
        params.SetString("a", "x");
        EXPECT_EQ(m_layer.GetStatement(label, params), "SELECT * FROM runs WHERE name='x'")
            << label;
    }
    // The stored label is lower case; the entry lookup takes it exactly.
    EXPECT_EQ(m_layer.GetDictionaryEntry("getrun"),
              "SELECT * FROM runs WHERE name='{{a}}'[ AND id={{b}}]");
    EXPECT_EQ(m_layer.GetDictionaryEntry("GetRun"), "");
}

TEST_F(DBLayerTest, OptionalPartsAndPlaceholders) {
    struct Case {
        const char* name;
        const char* a;  // null: not set
        const char* b;
        const char* expected;
    };
    // Filling is a single pass over the stored text. With a = "[{{b}}]" and b = "7", the brackets
    // and placeholder that come from a stay in the result, and only the entry's own {{b}} becomes
    // 7.
    const Case cases[] = {
        {"quote doubled, optional part dropped", "O'Neil", nullptr,
         "SELECT * FROM runs WHERE name='O''Neil'"},
        {"optional part kept without brackets", "x", "5",
         "SELECT * FROM runs WHERE name='x' AND id=5"},
        {"unset value counts as missing", "x", "(NULL)", "SELECT * FROM runs WHERE name='x'"},
        {"a value holding its own placeholder", "{{a}}", nullptr,
         "SELECT * FROM runs WHERE name='{{a}}'"},
        {"a value is never scanned again", "[{{b}}]", "7",
         "SELECT * FROM runs WHERE name='[{{b}}]' AND id=7"},
        {"placeholders in the optional part's value stay", "x", "{{a}}",
         "SELECT * FROM runs WHERE name='x' AND id={{a}}"},
    };
    for (const Case& c : cases) {
        CParameters params;
        if (c.a != nullptr) {
            params.SetString("a", c.a);
        }
        // Leaving b out drops the bracketed part. Setting it to "(NULL)" has the same effect,
        // since that text stands for no value.
        if (c.b != nullptr) {
            params.SetString("b", c.b);
        }
        EXPECT_EQ(m_layer.GetStatement("getrun", params), c.expected) << c.name;
        EXPECT_FALSE(params.HasKey("a")) << c.name << ": the set is emptied after success";
    }
    EXPECT_TRUE(m_log.Lines().empty());
}

// Only a bracketed part may lack its value. Here a is required, so the caller gets an empty text
// and the log shows the statement as far as it was filled: b has become 5 and the gap is marked
// ->a<-. The set keeps b.
TEST_F(DBLayerTest, AMissingParameterGivesAnEmptyStatementAndAReport) {
    CParameters params;
    params.SetString("b", "5");
    EXPECT_EQ(m_layer.GetStatement("GetRun", params), "");
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "DBLayerParamMissing");
    EXPECT_EQ(lines[0].level, 10);
    EXPECT_EQ(lines[0].text, "\"getrun\"->SQL: SELECT * FROM runs WHERE name=''->a<-'' AND id=5");
    EXPECT_EQ(params.GetStringValue("b"), "5");
}

// Without a child naming a parameter the entry's text is returned as stored, even though x is set,
// and the set isn't emptied.
TEST_F(DBLayerTest, ALabelWithoutParameterMarksComesBackUnfilled) {
    CParameters params;
    params.SetString("x", "1");
    EXPECT_EQ(m_layer.GetStatement("plain", params), "SELECT {{x}} FROM runs");
    EXPECT_EQ(params.GetStringValue("x"), "1");
}

// Labels that are equal in lower case share one entry and the later one wins. The walk keeps its
// position between calls: past the end it goes on giving an empty text until GetFirstLabel starts
// it again.
TEST_F(DBLayerTest, DictionaryWalkReplacementAndClearing) {
    EXPECT_EQ(m_layer.GetDictionaryEntry("twice"), "second");
    EXPECT_EQ(m_layer.GetFirstLabel(), "getrun");
    EXPECT_EQ(m_layer.GetNextLabel(), "plain");
    EXPECT_EQ(m_layer.GetNextLabel(), "twice");
    EXPECT_EQ(m_layer.GetNextLabel(), "");
    EXPECT_EQ(m_layer.GetNextLabel(), "");
    EXPECT_EQ(m_layer.GetFirstLabel(), "getrun");

    // A text that isn't well formed leaves the dictionary as it was.
    EXPECT_FALSE(m_layer.LoadSqlDictionary("<sqldictionary><entry label='a' sql='b'>"));
    EXPECT_EQ(m_layer.GetDictionaryEntry("plain"), "SELECT {{x}} FROM runs");

    // A document without the root element empties it.
    EXPECT_TRUE(m_layer.LoadSqlDictionary("<other/>"));
    // True means only that the text was well formed; the dictionary can still be empty afterwards.
    EXPECT_EQ(m_layer.GetFirstLabel(), "");

    ASSERT_TRUE(m_layer.LoadSqlDictionary(kDictionary));
    m_layer.ClearSqlDictionary();
    EXPECT_EQ(m_layer.GetFirstLabel(), "");
    CParameters params;
    // With the entry gone, the former label is treated like any other text and returned with its
    // capital letter.
    EXPECT_EQ(m_layer.GetStatement("Plain", params), "Plain");
}

TEST_F(DBLayerTest, AnEntryWithoutALabelIsSkippedAndReported) {
    ASSERT_TRUE(m_layer.LoadSqlDictionary(
        "<sqldictionary><entry sql='DELETE FROM runs'><p>x</p></entry>"
        "<entry label='' sql='SELECT 2'/><entry label='Kept' sql='SELECT 1'/></sqldictionary>"));
    // The walk reaches the labelled entry and the empty text runs as written.
    EXPECT_EQ(m_layer.GetFirstLabel(), "kept");
    EXPECT_EQ(m_layer.GetNextLabel(), "");
    CParameters params;
    EXPECT_EQ(m_layer.GetStatement("", params), "");
    EXPECT_EQ(m_layer.GetDictionaryEntry(""), "");
    // Read after the lookups of the empty label, so the count of two also shows that those lookups
    // report nothing.
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, "DBLayerLabelMissing");
    EXPECT_EQ(lines[0].level, 10);
    EXPECT_EQ(lines[0].text, "Entry without a label skipped: DELETE FROM runs");
    EXPECT_EQ(lines[1].text, "Entry without a label skipped: SELECT 2");
}

// The result is false when a value is missing, but the text is filled as far as possible. The last
// argument chooses between marking the gap as ->b<- and leaving nothing there. Unlike
// GetStatement, this call keeps the set, so a can be used three times.
TEST_F(DBLayerTest, SubstituteParameters) {
    CParameters params;
    params.SetString("a", "it's");
    params.SetString("loop", "{{loop}}{{loop}}");

    std::string text = "{{a}} {{b}} {{loop}}";
    EXPECT_FALSE(m_layer.SubstituteParameters(text, params, true));
    EXPECT_EQ(text, "it''s ->b<- {{loop}}{{loop}}");

    text = "{{a}} {{b}}";
    EXPECT_FALSE(m_layer.SubstituteParameters(text, params, false));
    EXPECT_EQ(text, "it''s ");

    // A placeholder that is never closed is ordinary text, not a missing value, so the result is
    // true.
    text = "{{a}} {{unclosed";
    EXPECT_TRUE(m_layer.SubstituteParameters(text, params, true));
    EXPECT_EQ(text, "it''s {{unclosed");
    EXPECT_TRUE(m_log.Lines().empty());
}

}  // namespace
