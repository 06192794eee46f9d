// The run schedule's exports, read back: CSV (RFC 4180, a run name with a quote and a comma),
// text and the HTML table, headings included and in the list's column order; and the export
// with the operator scripted: a name without extension under the text filter, opening the file
// or failing to, an unknown extension and an unwritable file reported with nothing offered to
// open, and Cancel.
#include "console/events/RunScheduleExport.h"
#include "console/events/RunScheduleModel.h"
#include "console/events/RunScheduleSource.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cells = ExportedList::Cells;
using Outcome = RunScheduleExport::Outcome;

// Exports a small schedule and parses the files again, so the checks are on cells rather than on
// raw text. The fixture stores two runs on two days, loads the model from them and wraps it in the
// source that the export reads. One test calls Write directly for each format and for a changed
// column order. The other goes through Run with scripted file and message dialogs, and compares
// the outcome, the messages, the files left in the folder and the addresses opened.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kHeats = 0x80000010;
constexpr int64_t kDay1 = 1'718'406'000;  // 2024-06-15 00:00 in the zone
constexpr int64_t kHour = 3600;
// In CSV such a field has to be quoted with its inner quotes doubled, as "Heat ""A"", 1". Without
// that the comma would split it into two cells.
constexpr const char* kQuotedName = "Heat \"A\", 1";

// Binary mode hands the readers the line ends exactly as written. A file that cannot be opened
// gives an empty string, which then fails in the comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RunScheduleExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kHeats);
        group.SetEventName("Heats");
        group.SetParentId(kEvent);
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        SetRun(RMCommFixture::kRun, kQuotedName, kDay1 + 9 * kHour);
        SetRun(RMCommFixture::kOtherRun, "Final", kDay1 + 86'400 + 10 * kHour);
        // The model takes its lines from the stored runs, so Load comes after the last delivery.
        m_model.Load();
    }
    // Works only for runs that m_echo.Load() has already stored, since the result of FindRun is
    // dereferenced unchecked. The copy keeps the stored run's other fields, its id among them.
    void SetRun(uint32_t id, const char* name, int64_t start) {
        CModifyRun run;
        static_cast<CBaseRun&>(run) = *m_echo.Comm().FindRun(id);
        run.SetEventId(kHeats);
        run.SetRunName(name);
        run.SetDateTime(static_cast<uint32_t>(start));
        m_echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    }

    // The lines as exported in the columns' own order, captions first.
    static std::vector<Cells> Expected() {
        // Five rows: the captions, then a date heading and a run for each of the two days.
        // Headings fill just the time cell, and the "#" cell is empty in every line.
        return {{"#", "Time", "Group", "Name"},
                {"", "06/15/24", "", ""},
                {"", "09:00", "Heats", kQuotedName},
                {"", "06/16/24", "", ""},
                {"", "10:00", "Heats", "Final"}};
    }

    // Declaration order is construction order: the model needs the connection in m_echo, and the
    // source needs the model.
    ScopedTimeZone m_zone{"XYZ-1"};
    ScopedLocale m_locale{LC_TIME, "C"};
    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    RunScheduleModel m_model{m_echo.Comm(), kEvent};
    RunScheduleSource m_source{m_model};
    TempDir m_folder;
};

TEST_F(RunScheduleExportTest, FilesReadBackAsTheListShowsIt) {
    const std::filesystem::path csvPath = m_folder.Path() / "schedule.csv";
    ASSERT_EQ(RunScheduleExport::Write(m_source, csvPath.string(), "Tramox", "Summer Cup"),
              Outcome::kWritten);
    const ExportedList::Csv csv = ExportedList::ReadCsv(ReadFile(csvPath));
    ASSERT_TRUE(csv.read);
    // The column names come back as the first record and not as captions, which is why Expected()
    // starts with them.
    EXPECT_TRUE(csv.captions.empty());
    EXPECT_EQ(csv.records, Expected());

    // The upper case extension must select the text format just as .txt does.
    const std::filesystem::path txtPath = m_folder.Path() / "schedule.TXT";
    ASSERT_EQ(RunScheduleExport::Write(m_source, txtPath.string(), "Tramox", "Summer Cup"),
              Outcome::kWritten);
    EXPECT_EQ(ExportedList::ReadTxt(ReadFile(txtPath)), Expected());

    // The short form .htm is accepted as HTML too.
    const std::filesystem::path htmlPath = m_folder.Path() / "schedule.htm";
    ASSERT_EQ(RunScheduleExport::Write(m_source, htmlPath.string(), "Tramox", "Summer Cup"),
              Outcome::kWritten);
    const std::string page = ReadFile(htmlPath);
    CXmlDocument document;
    // The page has to parse as XML, so an unclosed tag or a bare ampersand would fail here.
    ASSERT_TRUE(document.SetDocumentUtf8(page));
    const ExportedList::HtmlTable table = ExportedList::ReadHtmlTable(document);
    ASSERT_TRUE(table.read);
    EXPECT_EQ(table.texts, Expected());
    // Headings white on grey, runs black on white, each with its own class.
    ASSERT_EQ(table.classes.size(), 5u);
    // Row 0 holds the captions, rows 1 and 3 the headings, rows 2 and 4 the runs. The time cell is
    // compared because headings and runs both fill it.
    EXPECT_NE(table.classes[1][1], table.classes[2][1]);
    EXPECT_EQ(table.classes[1][1], table.classes[3][1]);
    EXPECT_NE(page.find("<title>Summer Cup</title>"), std::string::npos);
    EXPECT_NE(page.find("Tramox"), std::string::npos);
    // The text alone is checked, since what follows it may differ from one test run to the next.
    EXPECT_NE(page.find("Generated on"), std::string::npos);

    // The operator dragged the name column to the front.
    m_source.SetColumnOrder({3, 1, 2, 0});
    const std::filesystem::path movedPath = m_folder.Path() / "moved.csv";
    ASSERT_EQ(RunScheduleExport::Write(m_source, movedPath.string(), "", ""), Outcome::kWritten);
    const ExportedList::Csv moved = ExportedList::ReadCsv(ReadFile(movedPath));
    ASSERT_EQ(moved.records.size(), 5u);
    // The order {3, 1, 2, 0} swaps the first and last columns and leaves the middle two in place.
    // Captions and cells must move together, so a run's row is checked as well.
    EXPECT_EQ(moved.records[0], (Cells{"Name", "Time", "Group", "#"}));
    EXPECT_EQ(moved.records[2], (Cells{kQuotedName, "09:00", "Heats", ""}));
}

// Each case is one pass through the dialogs: the name typed, the filter chosen and the answers to
// the message boxes in the order they appear.
TEST_F(RunScheduleExportTest, TheOperatorsExportReportsWhatWasNotWritten) {
    struct Case {
        const char* name;
        std::string typed;  // in the test's folder
        // Position in the file dialog's filter list, from 0: CSV, text, HTML. It decides the
        // format when the typed name has no extension; "schedule.html" under filter 0 is still
        // written as HTML.
        int filter;
        std::vector<int> answers;  // of the message boxes
        bool openFails;
        Outcome outcome;
        std::string written;  // the file expected, empty for none
        std::vector<std::string> messages;
        // True when an open was attempted, even if it failed: the fake opener records the address
        // in both cases.
        bool opened;
    };
    // The subfolder does not exist, so the file cannot be created, and the export must not create
    // the folder either.
    const std::string noFolder = "missing/schedule.csv";
    const Case cases[] = {
        {"no extension under the text filter",
         "schedule",
         1,
         {IDNO},
         false,
         Outcome::kWritten,
         "schedule.txt",
         {"Do you want to open the export file?"},
         false},
        {"opened",
         "schedule.html",
         0,
         {IDYES},
         false,
         Outcome::kWritten,
         "schedule.html",
         {"Do you want to open the export file?"},
         true},
        {"opening fails",
         "schedule.csv",
         0,
         {IDYES, IDOK},
         true,
         Outcome::kWritten,
         "schedule.csv",
         {"Do you want to open the export file?", "Unable to open the exported file."},
         true},
        {"unknown extension",
         "schedule.pdf",
         0,
         {IDOK},
         false,
         Outcome::kUnknownExtension,
         "",
         {"Nothing was written: the file name must end in .csv, .txt or .html."},
         false},
        {"unwritable",
         noFolder,
         0,
         {IDOK},
         false,
         Outcome::kNotWritten,
         "",
         {"Unable to create export file"},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir folder;
        // Run is not handed any services, so the fakes must exist before the call. New ones for
        // each case start with empty records and no leftover answers.
        FakeServices services;
        services.fileDialog.answers.push_back(
            {true, (folder.Path() / test.typed).string(), test.filter});
        // Answers are used up in order, so "opening fails" needs two: Yes to the question, then OK
        // to the error.
        services.messageBox.answers.assign(test.answers.begin(), test.answers.end());
        services.urlOpener.fail = test.openFails;

        // A failed open does not change the outcome: the file is there, so the result is still
        // kWritten.
        EXPECT_EQ(RunScheduleExport::Run(nullptr, m_source, "Tramox", "Summer Cup"), test.outcome);
        ASSERT_EQ(services.fileDialog.asked.size(), 1u);
        EXPECT_EQ(services.fileDialog.asked[0].title, "Export");
        EXPECT_EQ(services.fileDialog.asked[0].filter,
                  "CSV files (*.csv);;Text file (*.txt);;HTML files (*.html)");
        std::vector<std::string> messages;
        for (const FakeMessageBox::Shown& shown : services.messageBox.shown) {
            messages.push_back(shown.text);
        }
        // Comparing the whole list also shows that a failed export never goes on to ask about
        // opening the file.
        EXPECT_EQ(messages, test.messages);

        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            files.push_back(entry.path().filename().string());
        }
        // The folder must hold the expected file and nothing else, so a refused or failed export
        // may not leave an empty or partial file behind.
        EXPECT_EQ(files, test.written.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{test.written});
        const std::string url = "file://" + (folder.Path() / test.written).string();
        EXPECT_EQ(services.urlOpener.opened,
                  test.opened ? std::vector<std::string>{url} : std::vector<std::string>{});
        // The name alone would not prove the format, so the content is parsed as text: filter 1
        // must choose the writer as well as the extension.
        if (test.written == "schedule.txt") {
            EXPECT_EQ(ExportedList::ReadTxt(ReadFile(folder.Path() / test.written)), Expected());
        }
    }

    // Cancel: nothing written, nothing asked.
    FakeServices services;
    // No file dialog answer is scripted here, and the fake then behaves as if the operator had
    // cancelled.
    EXPECT_EQ(RunScheduleExport::Run(nullptr, m_source, "", ""), Outcome::kCancelled);
    EXPECT_TRUE(services.messageBox.shown.empty());
}

}  // namespace
