/*
 * Exports a small made-up list as CSV, text, HTML and XML and checks the bytes, then reads them
 * back into cells and compares these with the list's own. The expected cells are put in display
 * order here, apart from the exporter, so a mistake in the order cannot hide. A fixed clock,
 * language and time locale keep the output the same on each run. The later tests cover files that
 * cannot be written and the save dialog, where fakes answer for the user and record what was
 * asked, shown and stored.
 */
#include "console/ui/ListExport.h"

#include "console/ui/ZProfile.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeListSource.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Cells = std::vector<std::string>;  // one row in display order

// Holds the expected files, one for each format; ExpectGolden reads them and can write them anew.
const fs::path kGolden = TestLocation("TRAMOX_LIST_EXPORT_GOLDEN");

// 2026-05-03 14:07:00 local time.
constexpr int64_t kStampUs = 1777817220LL * 1000000;

// Text colour first, then background: white on red.
const IListSource::CellColors kRedCell{RGB(255, 255, 255), RGB(168, 14, 10)};

// The six characters take 2 + 2 + 1 + 2 + 1 = 8 bytes, with "Ł", "ó" and "ź" as two each, so 50
// rounds give 400 bytes. A writer that cuts at a fixed size would lose some, maybe in the middle
// of a character.
std::string LongName() {
    std::string name;
    for (int i = 0; i < 50; ++i) {
        name += "Łódź ";  // 8 bytes
    }
    return name;
}

// Three rows with everything that breaks a careless writer: a quote, a tab, a line break inside a
// cell, a name of 400 bytes of UTF-8, a caption change, two colour pairs, two equal headers and
// headers that are no XML names. The display order differs from the list's own.
FakeListSource Fixture() {
    FakeListSource list;
    list.columns = {{"1st", IListSource::kAlignLeft, 50},
                    {"Pos/Class", IListSource::kAlignRight, 61},
                    {"", IListSource::kAlignCenter, 40},
                    {"Name", IListSource::kAlignLeft, 200},
                    {"Name", IListSource::kAlignRight, 33}};
    // The list's own column numbers in the order shown: its column 3, the first "Name", comes
    // first. Cells and colours below stay in the list's own order.
    list.order = {3, 0, 1, 2, 4};
    FakeListSource::Row first;
    first.caption = "Heat 1";
    first.cells = {"1", "1/A", "a\tb", "Jan \"Flash\" Smit", "x"};
    // An empty entry leaves the cell in the default colours. The red one belongs to "Pos/Class",
    // column 1 here but third on display.
    first.colors = {{}, kRedCell, {}, {}, {}};
    FakeListSource::Row second;
    second.caption = "Heat 1";
    second.cells = {"2", "2/B", "line one\r\nline two", LongName(), "y"};
    FakeListSource::Row third;
    third.caption = "Heat 2";
    third.cells = {"3", "1/B", "", "Anne-Marie O'Neil <&>", "z"};
    // The first two columns are red, one aligned left and one right, so the same colours are
    // needed with both alignments.
    third.colors = {kRedCell, kRedCell, {}, {}, {}};
    list.rows = {first, second, third};
    return list;
}

// Turns each row into display order: "1", "1/A", "a\tb", the name, "x" becomes the name, "1",
// "1/A", "a\tb", "x". Captions are not cells and are left out.
std::vector<Cells> FixtureCells() {
    const FakeListSource list = Fixture();
    std::vector<Cells> rows;
    for (const FakeListSource::Row& row : list.rows) {
        Cells cells;
        for (const int column : list.order) {
            cells.push_back(row.cells[static_cast<size_t>(column)]);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The same reordering applied to the column titles, written out by hand. The empty title and the
// second "Name" stay as they are; only the XML names have to differ from them.
const Cells kHeaders = {"Name", "1st", "Pos/Class", "", "Name"};

using CsvContent = ExportedList::Csv;
using HtmlTable = ExportedList::HtmlTable;

// An ASSERT cannot be used in a function that returns a value, so a bad read is noted and what was
// read still goes back. Callers check the number of records before they index.
CsvContent ReadCsv(const std::string& bytes) {
    CsvContent content = ExportedList::ReadCsv(bytes);
    EXPECT_TRUE(content.read) << "the CSV does not read";
    return content;
}

std::vector<Cells> ReadTxt(const std::string& bytes) {
    return ExportedList::ReadTxt(bytes);
}

HtmlTable ReadHtmlTable(CXmlDocument& document) {
    HtmlTable table = ExportedList::ReadHtmlTable(document);
    EXPECT_TRUE(table.read) << "the page has no table";
    return table;
}

class ListExportTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }

    // The arguments hold "&", "<", ">" and quotes, which have to be escaped for the page to read
    // back as well-formed.
    std::string Html(const ListExport& writer) {
        return writer.BuildHtml("Footer & more", "Results", "Race <1>", "Heat \"A\"");
    }

    void ExpectGolden(const std::string& bytes, const std::string& name) {
        const fs::path golden = kGolden / name;
        // Set to anything, even to nothing, the variable makes the test write the file first and
        // compare with what it just wrote. Such a run passes whatever the output is, so the
        // changed files have to be looked at.
        if (std::getenv("TRAMOX_UPDATE_GOLDEN") != nullptr) {
            WriteFile(golden, bytes);
        }
        EXPECT_EQ(bytes, ReadFile(golden)) << name;
    }

    EnglishLanguage m_english;
    // Fixes how the page's date is written: the "C" locale gives "05/03/26" whatever the machine
    // is set to.
    ScopedLocale m_locale{LC_TIME, "C"};
    CManualClock m_clock{kStampUs};
    TempDir m_folder;
    FakeListSource m_list = Fixture();
};

// Goes through real files, so it also covers what writing adds or changes. The tests below mostly
// use the Build methods, which give the text without a file.
TEST_F(ListExportTest, EachFormatIsWrittenByteForByte) {
    const ListExport writer(m_list);
    ASSERT_TRUE(writer.ExportCsv(Path("a.csv")));
    ASSERT_TRUE(writer.ExportTxt(Path("a.txt")));
    ASSERT_TRUE(writer.ExportHtml("Footer & more", Path("a.html"), "Results", "Race <1>",
                                  "Heat \"A\""));
    ASSERT_TRUE(writer.ExportXml(Path("a.xml")));
    ExpectGolden(ReadFile(Path("a.csv")), "list-export.csv");
    ExpectGolden(ReadFile(Path("a.txt")), "list-export.txt");
    ExpectGolden(ReadFile(Path("a.html")), "list-export.html");
    ExpectGolden(ReadFile(Path("a.xml")), "list-export.xml");
}

TEST_F(ListExportTest, CsvReadsBackToTheSameCells) {
    const CsvContent csv = ReadCsv(ListExport(m_list).BuildCsv());
    const std::vector<Cells> rows = FixtureCells();
    // One record of headers and three rows. The reader keeps captions apart from the records, and
    // "Heat 1" comes once although two rows carry it.
    ASSERT_EQ(csv.records.size(), 4u);
    EXPECT_EQ(csv.records[0], kHeaders);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(csv.records[i + 1], rows[i]);
    }
    EXPECT_EQ(csv.captions, (std::vector<std::string>{"Heat 1", "Heat 2"}));
    // Record 2 is the second row, as 0 holds the headers, and its first cell on display is the
    // long name.
    EXPECT_EQ(csv.records[2][0].size(), 400u) << "no text is cut";
}

TEST_F(ListExportTest, TxtSplitsByTabsIntoTheCellsThatHoldNeitherTabNorLineBreak) {
    const std::vector<Cells> lines = ReadTxt(ListExport(m_list).BuildTxt());
    // Header, caption, row 1 (its tab cell splits in two), caption... the format has no way to
    // carry tabs and line breaks inside a cell.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], kHeaders);
    EXPECT_EQ(lines[1], Cells{"Heat 1"});
    // Six cells out of five, because the tab inside "a\tb" looks like the one between columns.
    EXPECT_EQ(lines[2], (Cells{"Jan \"Flash\" Smit", "1", "1/A", "a", "b", "x"}));
    EXPECT_EQ(lines[3], (Cells{LongName(), "2", "2/B", "line one"}));
    EXPECT_EQ(lines[4], (Cells{"line two", "y"}));
    EXPECT_EQ(lines[5], Cells{"Heat 2"});
    EXPECT_EQ(lines[6], (Cells{"Anne-Marie O'Neil <&>", "3", "1/B", "", "z"}));
}

TEST_F(ListExportTest, HtmlReadsBackWithCaptionRowsAndColourClasses) {
    const std::string html = Html(ListExport(m_list));
    // Unlike the CSV, which starts with the mark, the page must begin directly with its text.
    EXPECT_NE(html.compare(0, 3, "\xEF\xBB\xBF"), 0) << "no byte-order mark";
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(html));
    ASSERT_TRUE(document.IsDocumentWellFormed());
    const HtmlTable table = ReadHtmlTable(document);
    const std::vector<Cells> rows = FixtureCells();
    // The header row, "Heat 1" with two rows, then "Heat 2" with one. Captions are table rows of a
    // single cell.
    ASSERT_EQ(table.texts.size(), 6u);
    EXPECT_EQ(table.texts[0], kHeaders);
    // Each width is the list's times 1.2 with the fraction cut: 200 gives 240, 61 gives 73 (from
    // 73.2) and 33 gives 39 (from 39.6).
    EXPECT_EQ(table.widths[0], (Cells{"240", "60", "73", "48", "39"}));
    EXPECT_EQ(table.texts[1], Cells{"Heat 1"});
    EXPECT_EQ(table.texts[2], rows[0]);
    EXPECT_EQ(table.texts[3], rows[1]);
    EXPECT_EQ(table.texts[4], Cells{"Heat 2"});
    EXPECT_EQ(table.texts[5], rows[2]);
    // White first seen, so s1; red s2. Left columns "l", right and centred "r".
    EXPECT_EQ(table.classes[2], (Cells{"s1l", "s1l", "s2r", "s1r", "s1r"}));
    // Red is on the list's columns 0 and 1, shown second and third. They share the colour class
    // "s2" and differ only in the letter for their alignment.
    EXPECT_EQ(table.classes[5], (Cells{"s1l", "s2l", "s2r", "s1r", "s1r"}));
    // Rules in colour order: red's background (0x0A0EA8) sorts before white.
    const size_t red = html.find("td.s2l {text-align: left; color: rgb(255, 255, 255); "
                                 "background-color: rgb(168, 14, 10);");
    const size_t white = html.find("td.s1l {text-align: left; color: rgb(0, 0, 0); "
                                   "background-color: rgb(255, 255, 255);");
    // A search that fails gives the largest number there is, so a missing white rule would pass
    // the comparison below without this check.
    ASSERT_NE(red, std::string::npos);
    ASSERT_NE(white, std::string::npos);
    EXPECT_LT(red, white);
}

// A real HTML parser reads the page without a complaint: an element without content (the empty
// "headerbottom" block, an empty cell) has its end tag, and only void elements close themselves.
TEST_F(ListExportTest, HtmlIsReadByAnHtmlParserWithoutComplaint) {
    // The empty texts leave the page's blocks without content, which is the case where a writer
    // may shorten an element to one tag.
    ASSERT_TRUE(ListExport(m_list).ExportHtml("", Path("a.html"), "", "", ""));
    const std::string html = ReadFile(Path("a.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html>", 0), 0u);
    EXPECT_NE(html.find("<div class=\"headerbottom\"></div>"), std::string::npos);
    // These are beginnings of tags, so "<th" finds "<thead" as well, which must not close itself
    // either.
    for (const char* shortForm : {"<div", "<td", "<th", "<title", "<tr"}) {
        for (size_t at = html.find(shortForm); at != std::string::npos;
             at = html.find(shortForm, at + 1)) {
            // The character before the tag's ">" would be "/" in the short form, "<div/>". HTML
            // ignores that slash on such elements and would take all that follows as their
            // content.
            EXPECT_NE(html[html.find('>', at) - 1], '/') << html.substr(at, 40);
        }
    }
    Subprocess parser("/usr/bin/xmllint", {"--html", "--noout", Path("a.html")});
    // Without the program the test fails rather than passing unseen.
    ASSERT_TRUE(parser.Started()) << "xmllint (libxml2-utils) is needed";
    EXPECT_EQ(parser.Wait(ScaledTimeout(std::chrono::seconds(30))), 0) << parser.Transcript();
    // The parser mends many mistakes and carries on, so the exit code alone is not enough: with no
    // page printed, any line on either stream is a complaint.
    EXPECT_EQ(parser.LineCount(Subprocess::Stream::kError), 0u) << parser.Transcript();
    EXPECT_EQ(parser.LineCount(Subprocess::Stream::kOutput), 0u) << parser.Transcript();
}

TEST_F(ListExportTest, HtmlTimeStampFollowsTheLocalesClock) {
    // The fixture's "C" locale has a two-digit year and a 24-hour clock.
    EXPECT_NE(Html(ListExport(m_list)).find(">Generated on 05/03/26 14:07<"), std::string::npos);
    ScopedLocale american(LC_TIME, "en_US.UTF-8");
    // The locale may not be installed. The check above has run by then, so the skip leaves out
    // only the American form.
    if (!american.IsSet()) {
        GTEST_SKIP() << "en_US.UTF-8 is not generated on this machine";
    }
    // The same instant as above, 14:07, now with a four-digit year and as 02:07 PM.
    EXPECT_NE(Html(ListExport(m_list)).find(">Generated on 05/03/2026 02:07 PM<"),
              std::string::npos);
}

TEST_F(ListExportTest, XmlParsesWithValidUniqueNamesAndReadsBack) {
    const std::string xml = ListExport(m_list).BuildXml();
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(xml));
    ASSERT_TRUE(document.IsDocumentWellFormed());
    // The document keeps a position: entering the table makes the searches below look among its
    // rows, and each one goes on behind the row found last.
    ASSERT_TRUE(document.FindElement(u"table"));
    document.EnterElement();
    // An empty title becomes "_", and the second "Name" gets a number, since an element cannot
    // have two attributes of one name.
    const Cells names = {"Name", "First", "Pos_Class", "_", "Name_2"};
    for (const Cells& row : FixtureCells()) {
        ASSERT_TRUE(document.FindElement(u"row"));
        for (size_t i = 0; i < names.size(); ++i) {
            // Names are checked by position, values by name, so attributes in the wrong order fail
            // even when each holds the right text.
            EXPECT_EQ(WStringToUtf8(document.GetAttributeNameAt(static_cast<int>(i))), names[i]);
            EXPECT_EQ(document.GetAttributeUtf8(names[i]), row[i]) << names[i];
        }
    }
    // The three rows have been passed, so a fourth could only be a caption written as a row.
    EXPECT_FALSE(document.FindElement(u"row")) << "caption rows are not written";
}

// Ordinals from "1st" to "3rd" are spelled out, also behind a "/". Other characters a name may not
// have become one "_" each, so "Best (s)" has two in a row for the blank and the bracket. A digit
// or "-" may stand in a name but not begin it, so "12 Laps" and "-x" get a "_" in front. Letters
// such as "Ø" are valid and stay. Each title is taken alone here; equal names are told apart only
// when a whole row is built.
TEST(ListExportNameTest, HeaderTextsBecomeValidXmlNames) {
    const struct {
        const char* header;
        const char* name;
    } cases[] = {
        {"1st Lap", "First_Lap"}, {"2nd/3rd", "Second_Third"}, {"Pos/Class", "Pos_Class"},
        {"", "_"},                {"12 Laps", "_12_Laps"},     {"Best (s)", "Best__s_"},
        {"a:b", "a_b"},           {"Zeit-Ø", "Zeit-Ø"},        {"-x", "_-x"},
        {"<&>", "___"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListExport::MakeAttributeName(c.header), c.name) << c.header;
    }
}

TEST_F(ListExportTest, AnEmptyListGivesTheHeadersOnly) {
    // The columns stay, so each format still has its titles to write, except XML, which has them
    // only as the attributes of rows.
    m_list.rows.clear();
    const ListExport writer(m_list);
    // The byte-order mark and the headers are all there is. Each title is quoted, the empty one
    // too, so the number of columns can still be read.
    EXPECT_EQ(writer.BuildCsv(),
              "\xEF\xBB\xBF\"Name\",\"1st\",\"Pos/Class\",\"\",\"Name\"\r\n");
    EXPECT_EQ(writer.BuildTxt(), "Name\t1st\tPos/Class\t\tName\r\n");
    // The text ends right behind the closing tag, without the line end that the two formats above
    // have.
    EXPECT_EQ(writer.BuildXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<table>\r\n</table>");
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(Html(writer)));
    const HtmlTable table = ReadHtmlTable(document);
    ASSERT_EQ(table.texts.size(), 1u);
    EXPECT_EQ(table.texts[0], kHeaders);
}

// What is in the folder besides what the test put there.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST_F(ListExportTest, AFileThatCannotBeWrittenFailsAndLeavesNothing) {
    const ListExport writer(m_list);
    // A folder in the way of the file: nothing can be renamed over it, not even by root.
    fs::create_directory(Path("taken.csv"));
    // Both the CSV and the XML export meet the same folder. The listing afterwards has to show
    // that folder alone, which catches a half-written or temporary file left beside it.
    EXPECT_FALSE(writer.ExportCsv(Path("taken.csv")));
    EXPECT_FALSE(writer.ExportXml(Path("taken.csv")));
    EXPECT_EQ(Entries(m_folder.Path()), std::vector<std::string>{"taken.csv"});
    // A folder that does not exist.
    EXPECT_FALSE(writer.ExportTxt(Path("missing/a.txt")));
    // Root may write whatever the permissions say, so the locked folder would stop nothing there.
    if (geteuid() != 0) {
        fs::create_directory(Path("locked"));
        // Reading and entering are allowed but writing is not, so no file can be made in it.
        fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(writer.ExportHtml("", Path("locked/a.html"), "", "", ""));
        // Opened again before it is listed, and so that anything left inside can be deleted with
        // the test's folder.
        fs::permissions(Path("locked"), fs::perms::owner_all);
        EXPECT_TRUE(Entries(Path("locked")).empty());
    }
}

TEST_F(ListExportTest, AnExistingFileIsReplacedWhole) {
    // Far longer than the export, so a writer that only wrote over the beginning would leave a
    // tail of "x" and fail the comparison.
    WriteFile(Path("a.txt"), std::string(100000, 'x'));
    ASSERT_TRUE(ListExport(m_list).ExportTxt(Path("a.txt")));
    EXPECT_EQ(ReadFile(Path("a.txt")), ListExport(m_list).BuildTxt());
}

class ListExportDialogTest : public ListExportTest {
protected:
    // Puts one answer in line for the dialog: accepted, with this path and filter. The export that
    // follows uses it up, so each call stands for one visit of the user.
    bool Export(const std::string& chosen, int filterIndex) {
        m_services.fileDialog.answers.push_back({true, chosen, filterIndex});
        return ListExport(m_list).Export(nullptr, "Race: 1/2", "Export results", "", "", "", "");
    }
    // The default of -1 is no value the export stores, so it tells "nothing stored" from a stored
    // 0.
    int Stored() { return m_profile.Profile().GetProfileInt("ListCtrl", "Export results", -1); }

    TestProfile m_profile;
    FakeServices m_services;
};

TEST_F(ListExportDialogTest, TheChosenFilterDecidesTheFormatAndIsRemembered) {
    // No answer was put in line, and the dialog then counts as cancelled. The export gives false
    // although nothing went wrong.
    EXPECT_FALSE(ListExport(m_list).Export(nullptr, "Race: 1/2", "Export results", "", "", "",
                                           ""));  // cancelled
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].kind, "save");
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Export results");
    EXPECT_EQ(m_services.fileDialog.asked[0].filter,
              "CSV files (*.csv);;Text file (*.txt);;HTML files (*.html)");
    // The characters ":" and "/" cannot be in every file name and become a blank each; with the
    // blank already behind the colon that makes two in "Race  1 2".
    EXPECT_EQ(m_services.fileDialog.asked[0].start, "Race  1 2");
    EXPECT_EQ(Stored(), -1) << "a cancelled dialog stores nothing";

    // The filter's index counts from 0 and is not the number stored: text is 1 in the dialog and
    // stored as 2, HTML is 2 and stored as 3, while CSV is 0 in both.
    ASSERT_TRUE(Export(Path("r"), 1));
    EXPECT_EQ(ReadFile(Path("r.txt")), ListExport(m_list).BuildTxt());
    EXPECT_EQ(Stored(), 2);
    ASSERT_TRUE(Export(Path("r"), 2));
    EXPECT_TRUE(fs::exists(Path("r.html")));
    EXPECT_EQ(Stored(), 3);
    // Goes last so that the stored value has to change from 3 back to 0; a 0 is written like any
    // other choice.
    ASSERT_TRUE(Export(Path("r"), 0));
    EXPECT_EQ(ReadFile(Path("r.csv")), ListExport(m_list).BuildCsv());
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

// The way back from the stored number to the dialog's filter: 2 opens on 1 and 3 on 2. Both 0 and
// 1 open on the CSV filter.
TEST_F(ListExportDialogTest, TheDialogOpensOnTheFilterLastChosen) {
    const struct {
        int stored;
        int shown;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        m_profile.Profile().WriteProfileInt("ListCtrl", "Export results", c.stored);
        // Cancelled, so no file is written and the number under test is not replaced by a new
        // choice.
        m_services.fileDialog.answers.push_back({false, "", 0});
        ListExport(m_list).Export(nullptr, "r", "Export results", "", "", "", "");
        ASSERT_FALSE(m_services.fileDialog.asked.empty());
        // The fake keeps the questions of all rounds, so the last one belongs to this round.
        EXPECT_EQ(m_services.fileDialog.asked.back().filterIndex, c.shown) << c.stored;
    }
}

// The extension counts wherever it stands in the path, so "b.csv.bak" stays as it is. Case
// matters: "a.CSV" does not contain ".csv" and gets it added. An extension of another format is
// not replaced, so "d.txt" saved as HTML becomes "d.txt.html".
TEST_F(ListExportDialogTest, TheExtensionIsAddedUnlessThePathContainsIt) {
    const struct {
        const char* typed;
        int filter;
        const char* written;
    } cases[] = {
        {"a.CSV", 0, "a.CSV.csv"},   {"b.csv.bak", 0, "b.csv.bak"}, {"c.csv", 0, "c.csv"},
        {"d.txt", 2, "d.txt.html"},  {"e.html", 2, "e.html"},       {"f", 1, "f.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Export(Path(c.typed), c.filter)) << c.typed;
        // All cases write to one folder under different names, so a file found here is from its
        // own round.
        EXPECT_TRUE(fs::exists(Path(c.written))) << c.typed;
    }
}

TEST_F(ListExportDialogTest, AFailedWriteIsReportedAndLeavesNothing) {
    // The name already holds ".csv", so nothing is added and the export runs into the folder
    // itself. The user gets one message, and the folder is all that is there afterwards.
    fs::create_directory(Path("taken.csv"));
    EXPECT_FALSE(Export(Path("taken.csv"), 0));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Unable to create export file");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Export error");
    EXPECT_EQ(Entries(m_folder.Path()), std::vector<std::string>{"taken.csv"});
}

}  // namespace
