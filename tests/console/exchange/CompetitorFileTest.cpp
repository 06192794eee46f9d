// Competitor text files read by the importer: the separator and quote found in the first line,
// lines split into cells (quoted cells keep their separators and line breaks), the encodings of
// both file kinds, the header row, and the operator's messages when a file cannot be read.
#include "console/exchange/ImportCompetitor.h"

#include "core/foundation/TextEncoding.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Copies only the cells, so tests can compare rows by value and leave the rows' other fields, such
// as the key and the selection, aside.
Rows CellsOf(const CImportCompetitor& importer) {
    Rows rows;
    for (const auto& row : importer.GetRows()) {
        rows.push_back(row->cells);
    }
    return rows;
}

TEST(CompetitorFileDetectionTest, TheFirstLineNamesTheSeparatorAndTheQuote) {
    // A space as separator means that none was found, and '\0' as quote means that the file uses
    // none.
    struct Case {
        const char* text;
        char separator;
        char quote;
    };
    // The most frequent candidate wins, and ties go in the order tab, comma, slash, semicolon,
    // backslash. A quote is named in these cases only when it occurs more often than the
    // separator: 'a',"b",'c' has four single quotes against two commas, so the single quote wins,
    // while the two double quotes do not exceed them.
    const std::vector<Case> cases = {
        {"No;Class;FirstName", ';', '\0'},
        {"a,b;c/d\\e", ',', '\0'},              // one each: the comma wins the tie
        {"a\tb,c\td,e", '\t', '\0'},            // as many tabs as commas: the tab wins
        {"a/b;c;d/e", '/', '\0'},               // slash before semicolon
        {"a;b\\c\\d;e", ';', '\0'},             // semicolon before backslash
        {"one column only\na,b,c", ' ', '\0'},  // later lines do not count
        {"", ' ', '\0'},
        {"\"No\",\"Class\",\"FirstName\"", ',', '"'},
        {"\"No\"\t\"Class\"\t\"FirstName\"\r\n1\t2\t3", '\t', '"'},
        {"'No';'Class';'FirstName'", ';', '\''},
        {"No;\"Class\";FirstName", ';', '\0'},  // two quotes, two separators: none
        {"a,b,\"c\",d,e", ',', '\0'},           // a quoted word among many separators
        {"'a',\"b\",'c'", ',', '\''},
        {"it's,a,b", ',', '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The separator found here is handed on to DetectQuote, as a caller does it, so a wrong
        // separator can show up in both results.
        const char separator = CImportCompetitor::DetectSeparator(c.text);
        EXPECT_EQ(separator, c.separator);
        EXPECT_EQ(CImportCompetitor::DetectQuote(c.text, separator), c.quote);
    }
}

TEST(CompetitorFileDetectionTest, LinesBecomeCleanedCells) {
    // SplitLine takes the quote before the separator, the other way round from the cases of the
    // test above. Both are plain characters, so the compiler does not notice a swap.
    struct Case {
        const char* name;
        std::string text;
        char quote;
        char separator;
        Rows rows;
    };
    // Blanks around a cell go, and a row with nothing but empty cells is dropped, but "a,,c,"
    // keeps four cells because its last comma opens an empty one. A quote inside an unquoted cell
    // opens nothing: in ab"c, d"e ,f the comma still splits and the quotes vanish. With '\0' as
    // the quote they stay as text.
    const std::vector<Case> cases = {
        {"a quoted comma", "\"Smith, John\", 12\r\n", '"', ',', {{"Smith, John", "12"}}},
        {"a doubled quote", "\"Bob \"\"Jr\"\"\",7", '"', ',', {{"Bob \"Jr\"", "7"}}},
        {"a quoted line break",
         "\"two\nlines\",x\ny,z",
         '"',
         ',',
         {{"two\nlines", "x"}, {"y", "z"}}},
        {"stray quotes without a quote character",
         "No;\"Class\";First Name  ",
         '\0',
         ';',
         {{"No", "\"Class\"", "First Name"}}},
        {"stray quotes with one", "ab\"c, d\"e ,f", '"', ',', {{"abc", "de", "f"}}},
        {"single quotes", "'O''Neil','Ann, B'", '\'', ',', {{"O'Neil", "Ann, B"}}},
        {"empty rows dropped",
         "a,b\r\n,,,\r\n\"\",\"\",\"\"\r\n\r\n   \r\nc,d",
         '"',
         ',',
         {{"a", "b"}, {"c", "d"}}},
        {"empty cells kept", "a,,c,", '\0', ',', {{"a", "", "c", ""}}},
        {"a tab inside a comma line", "a\tb,c", '"', ',', {{"a\tb", "c"}}},
        {"a last line without its end", "a;b\nc;d", '\0', ';', {{"a", "b"}, {"c", "d"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own importer, so no rows of an earlier case can mix with the expected
        // ones.
        CImportCompetitor importer;
        importer.SplitLine(c.text, c.quote, c.separator);
        EXPECT_EQ(CellsOf(importer), c.rows);
    }
}

TEST(CompetitorFileDetectionTest, LinesOfAnyLengthAndAnyNumberOfCells) {
    std::string line;
    for (int i = 0; i < 5000; ++i) {
        // The lengths run from 0 to 6, so every seventh cell is empty and must still be counted.
        line += std::string(i % 7, 'x') + ",";
    }
    line += std::string(100000, 'y');
    CImportCompetitor importer;
    importer.SplitLine(line, '\0', ',');
    ASSERT_EQ(importer.GetRows().size(), 1u);
    // The 5000 cells each end with a comma, and the long text after the last comma makes one more.
    EXPECT_EQ(importer.GetRows()[0]->cells.size(), 5001u);
    EXPECT_EQ(importer.GetRows()[0]->cells.back().size(), 100000u);
}

TEST(CompetitorFileDetectionTest, NumbersSortByTheirDigitsAndTextsWithoutCase) {
    EXPECT_EQ(CImportCompetitor::CellNumber("10"), 10u);
    EXPECT_EQ(CImportCompetitor::CellNumber("A12"), 12u);
    // The digits are joined across whatever stands between them, so "1-2b3" counts as 123. A text
    // without digits counts as 0 and sorts first.
    EXPECT_EQ(CImportCompetitor::CellNumber("1-2b3"), 123u);
    EXPECT_EQ(CImportCompetitor::CellNumber("none"), 0u);
    // A number too large for 64 bits stops at the largest value instead of wrapping round, so it
    // cannot land among the small ones.
    EXPECT_EQ(CImportCompetitor::CellNumber(std::string(40, '9')), UINT64_MAX);

    CImportCompetitor importer;
    importer.SplitLine("No,Class\n10,beta\n7,Alpha\nA12,gamma\nx,ALPHA", '\0', ',');
    // Has to come before the sorting: it fills the column map in which SortRows looks up its key,
    // and marks the first row as a header to be left in place.
    importer.DetectHeader();
    ASSERT_EQ(importer.GetHeader(), 1);
    // The sort values are 0 for "x", then 7, 10 and 12 for "A12"; as plain text "10" would come
    // before "7".
    importer.SortRows("No", true);
    EXPECT_EQ(
        CellsOf(importer),
        (Rows{{"No", "Class"}, {"x", "ALPHA"}, {"7", "Alpha"}, {"10", "beta"}, {"A12", "gamma"}}));
    importer.SortRows("No", false);
    // Row 0 is the header, so index 1 is the first row of data in descending order.
    EXPECT_EQ(importer.GetRows()[1]->cells[0], "A12");
    importer.SortRows("Class", true);
    EXPECT_EQ(importer.GetRows()[0]->cells[0], "No") << "the header stays first";
    // Only the last two rows are checked, because "Alpha" and "ALPHA" are equal without case and
    // their order is left open.
    EXPECT_EQ(importer.GetRows()[3]->cells[1], "beta");
    EXPECT_EQ(importer.GetRows()[4]->cells[1], "gamma");
    importer.SortRows("FirstName", true);  // not mapped: nothing happens
    EXPECT_EQ(importer.GetRows()[4]->cells[1], "gamma");
}

// These tests write real files into a temporary folder, read them back through ReadFile and take
// the operator's messages from m_services.
class CompetitorFileReadTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = m_folder.Path() / name;
        // Binary mode keeps the line ends and encoded bytes exactly as given. The stream is a
        // temporary, so it is closed at the end of this statement and the file is complete before
        // the importer opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Writes each unit with its low byte first, so U+00E9 becomes E9 00 whatever the byte order of
    // the machine. The mark, where wanted, is FF FE in front.
    static std::string Utf16(const std::u16string& text, bool mark) {
        std::string bytes = mark ? "\xFF\xFE" : "";
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    TempDir m_folder;
};

TEST_F(CompetitorFileReadTest, EveryEncodingGivesTheSameRows) {
    const std::string utf8 = "FirstName;LastName\r\nRen\xC3\xA9;D\xC3\xBCrr\r\n";
    // The UTF-16 cases are made from the UTF-8 text, so the files in Unicode differ only in their
    // encoding.
    const std::u16string wide = Utf8StringToWide(utf8);
    struct Case {
        const char* name;
        uint8_t kind;
        std::string bytes;
    };
    // In windows-1252 the é is the single byte E9, in UTF-8 the pair C3 A9; the rows are expected
    // in UTF-8 for all of them.
    const std::vector<Case> cases = {
        {"windows-1252", CImportCompetitor::kSystemCodePageFile,
         "FirstName;LastName\r\nRen\xE9;D\xFCrr\r\n"},
        {"UTF-8", CImportCompetitor::kUnicodeFile, utf8},
        {"UTF-8 with its mark", CImportCompetitor::kUnicodeFile, "\xEF\xBB\xBF" + utf8},
        {"UTF-16 LE", CImportCompetitor::kUnicodeFile, Utf16(wide, false)},
        {"UTF-16 LE with its mark", CImportCompetitor::kUnicodeFile, Utf16(wide, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImportCompetitor importer;
        // The kind is set before reading, since it decides how ReadFile decodes the bytes.
        importer.SetSourceKind(c.kind);
        ASSERT_EQ(importer.ReadFile(Write("file.txt", c.bytes)), 1);
        EXPECT_EQ(CellsOf(importer),
                  (Rows{{"FirstName", "LastName"}, {"Ren\xC3\xA9", "D\xC3\xBCrr"}}));
        EXPECT_EQ(importer.GetHeader(), 1);
        EXPECT_EQ(importer.GetColumnMapComplete(), 1);
        EXPECT_EQ(importer.GetColumnIndex("LastName"), 1);
    }
    EXPECT_TRUE(m_services.messageBox.shown.empty());

    // A UTF-8 file read in the system code page keeps its mark before the first header cell.
    CImportCompetitor importer;
    ASSERT_EQ(importer.ReadFile(Write("marked.txt", "\xEF\xBB\xBF" + utf8)), 1);
    // With the mark in front, the first cell is no longer "FirstName". LastName alone does not
    // complete a header, so the first row counts as data, though its column stays mapped.
    EXPECT_EQ(importer.GetHeader(), 0);
    EXPECT_EQ(importer.GetColumnIndex("FirstName"), -1);
    EXPECT_EQ(importer.GetColumnIndex("LastName"), 1);
}

TEST_F(CompetitorFileReadTest, TheHeaderIsFoundWithoutRegardToCaseAndOnlyWhenComplete) {
    CImportCompetitor importer;
    ASSERT_EQ(importer.ReadFile(Write("a.csv", "firstname,LASTNAME,no\n Ann ,Berg,7\n")), 1);
    EXPECT_EQ(importer.GetHeader(), 1);
    // The map holds the importer's own spelling of the keys, not the "firstname" and "LASTNAME" of
    // the file.
    EXPECT_EQ(importer.GetColumnMap(),
              (std::map<std::string, int32_t>{{"FirstName", 0}, {"LastName", 1}, {"No", 2}}));

    // A second file without a complete header inherits nothing of the first (its first row is
    // data), and keeps the keys it did name until the column setup replaces them.
    ASSERT_EQ(importer.ReadFile(Write("b.csv", "Class,Nickname\nJunior,Ace\n")), 1);
    EXPECT_EQ(importer.GetHeader(), 0);
    EXPECT_EQ(importer.GetColumnMapComplete(), 0);
    EXPECT_EQ(importer.GetColumnMap(), (std::map<std::string, int32_t>{{"Class", 0}}));
    // Both lines are counted, because without a header the first one is data too.
    EXPECT_EQ(importer.GetRows().size(), 2u);

    // A later cell with the same key takes its place.
    ASSERT_EQ(importer.ReadFile(Write("c.csv", "No,No\n1,2\n")), 1);
    EXPECT_EQ(importer.GetColumnIndex("No"), 1);
    // No alone is enough for a complete header, whereas Class alone in the file before was not.
    EXPECT_EQ(importer.GetHeader(), 1);
}

TEST_F(CompetitorFileReadTest, FilesThatCannotBeReadAreToldAndLeaveNoRows) {
    struct Case {
        const char* name;
        uint8_t kind;
        std::string path;
        std::vector<std::string> messages;
    };
    const std::string unableToOpen =
        "Unable to open the selected file.\r\n\r\nMake sure the file is not is use by another "
        "program.";
    const std::string noSeparator =
        "The selected file does not contain a valid separator. \r\nMake sure the file is tab, "
        "comma or semi-colon delimited.";
    // An empty file and a source that is no file fail without a message. In the files with one
    // column the semicolon stands in the second line, which the search for a separator does not
    // look at. A folder gives the same message as a missing file.
    const std::vector<Case> cases = {
        {"missing",
         CImportCompetitor::kUnicodeFile,
         (m_folder.Path() / "none.csv").string(),
         {unableToOpen}},
        {"a folder", CImportCompetitor::kUnicodeFile, m_folder.Path().string(), {unableToOpen}},
        {"empty", CImportCompetitor::kUnicodeFile, Write("empty.csv", ""), {}},
        {"one column",
         CImportCompetitor::kSystemCodePageFile,
         Write("one.csv", "Name\nAnn;Berg\n"),
         {noSeparator}},
        {"one column in Unicode",
         CImportCompetitor::kUnicodeFile,
         Write("one16.csv", "Name\nAnn;Berg\n"),
         {noSeparator}},
        {"a source that is no file",
         CImportCompetitor::kCompetitorDatabase,
         Write("any.csv", "a;b\n"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        CImportCompetitor importer;
        importer.SetSourceKind(CImportCompetitor::kUnicodeFile);
        // A good file is read first, so that there are rows and a header which the failed read
        // must clear. The messages were emptied before it, so this read has to be silent as well.
        ASSERT_EQ(importer.ReadFile(Write("ok.csv", "No;Class\n1;A\n")), 1);
        importer.SetSourceKind(c.kind);
        EXPECT_EQ(importer.ReadFile(c.path), 0);
        EXPECT_TRUE(importer.GetRows().empty());
        EXPECT_EQ(importer.GetHeader(), 0);
        std::vector<std::string> shown;
        for (const auto& box : m_services.messageBox.shown) {
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, c.messages);
    }
}

}  // namespace
