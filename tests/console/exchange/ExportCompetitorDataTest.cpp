// The competitor text file writer: its bytes in the short layout against a file written by hand,
// the separator the path gives, which competitors are written, the wide layout, a file that
// cannot be written, and every field read back by the importer in both layouts and with both
// separators.
#include "console/exchange/ExportCompetitorData.h"

#include "console/exchange/ImportColumnKeys.h"
#include "console/exchange/ImportCompetitor.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/Message.h"
#include "core/model/CompetitorsObserver.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the exporter against an echoing result manager and judges it by the bytes it leaves in a
// temporary folder. Tests that write fill the manager through Store, hand the exporter a path and,
// unless the whole database is meant, a row list, then call Write, which returns 1 on success and
// 0 on failure. The transponderusage setting, changed through SetMode, picks the layout of a later
// Write. The last test feeds the written files to the importer and compares the cells with the
// competitors it began with.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kDatabase = 0x80000000;

// Binary mode keeps "\r\n" as two characters on any platform, so comparisons see the real line
// ends. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ResultManagerEcho::Competitor Anna() {
    ResultManagerEcho::Competitor anna{11, "7", "Anna", "Berg"};
    anna.className = "Junior";
    anna.registration = "R7";
    anna.driverRegistration = "DR7";
    anna.transponders = {1001, 1002, 1003};
    // A zero-based index into transponders: 1 means 1002.
    anna.selectedTransponder = 1;
    anna.texts = {"Club A"};
    anna.drivers = {"Anna"};
    return anna;
}

ResultManagerEcho::Competitor Ben() {
    ResultManagerEcho::Competitor ben{12, "12", "Ben \"Bo\"", "Cole, Jr"};
    ben.registration = "R12";
    return ben;
}

class ExportCompetitorDataTest : public ::testing::Test {
protected:
    // The competitors are set before the observer attaches to their owner, and the echo answers
    // last, so its replies are in before a test calls Write.
    void Store(uint32_t owner, std::vector<ResultManagerEcho::Competitor> competitors) {
        m_echo.SetCompetitors(owner, std::move(competitors));
        m_lists.Attach(m_echo.Comm().FindEvent(owner));
        m_echo.Answer();
    }
    // Sends the setting as a client does; the scripted answer delivers the same payload back under
    // the same message id. A failed assertion here leaves only SetMode, not the calling test.
    void SetMode(int32_t mode) {
        m_echo.ScriptAnswer(DM_SetSetting, [this](CMessage& message) {
            const uint8_t* data = message.GetData();
            const std::vector<uint8_t> payload(data, data + message.GetLength());
            m_echo.Deliver(DM_SetSetting, [&payload](CVxBuffer& b) { b.PutRawVector(payload); });
        });
        ASSERT_TRUE(m_echo.Comm().SetSettingInt64("transponderusage", mode));
        m_echo.Answer();
    }
    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }

    void SetUp() override {
        m_echo.Load();
        m_data.SetDataStore(&m_echo.Comm());
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    // Declared ahead of the observer and the exporter, which both work on its Comm(). Members are
    // destroyed in reverse order, so it outlives them.
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    CExportCompetitorData m_data;
    TempDir m_folder;
};

TEST_F(ExportCompetitorDataTest, TheShortLayoutIsWrittenAsTheFileByHand) {
    Store(kEvent, {Anna(), Ben()});
    // Each entry is a competitor id with its selected flag. No competitor 99 is stored, and 12 is
    // unselected, so Ben depends on allItems.
    m_data.SetList({{11, true}, {99, true}, {12, false}}, kEvent);
    m_data.SetPath(Path("export.csv"));
    ASSERT_EQ(m_data.Write(true, false), 1);
    const std::string golden =
        ReadAll(std::filesystem::path(TestLocation("TRAMOX_EXCHANGE_GOLDEN")) / "short.csv");
    // Guards against a golden file that was not found, which ReadAll would return as an empty
    // text.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadAll(Path("export.csv")), golden);

    // Only the selected rows without allItems.
    ASSERT_EQ(m_data.Write(false, false), 1);
    const std::string selected = ReadAll(Path("export.csv"));
    EXPECT_NE(selected.find("\"R7\""), std::string::npos);
    EXPECT_EQ(selected.find("\"R12\""), std::string::npos);

    // An empty list: the mark and the header alone.
    m_data.SetList({}, kEvent);
    // The third write to the same path: the exact comparison below holds only if Write replaces
    // the former content.
    ASSERT_EQ(m_data.Write(false, false), 1);
    EXPECT_EQ(ReadAll(Path("export.csv")), golden.substr(0, golden.find("\r\n") + 2));
}

TEST_F(ExportCompetitorDataTest, TheSeparatorFollowsThePathsLastExtension) {
    // Only the last extension of the file name counts: "list.txt.csv" gives a comma, and the dot
    // in the folder "dir.txt" gives "list" no extension, so a comma again.
    const std::vector<std::pair<std::string, char>> cases = {
        {"a.csv", ','},        {"export.txt", '\t'},         {"EXPORT.TXT", '\t'},
        {"list.txt.csv", ','}, {"a.csv.Txt", '\t'},          {"dir.txt/list", ','},
        {"no extension", ','}, {"/tmp/x.txt.d/a.txt", '\t'},
    };
    for (const auto& [path, separator] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CExportCompetitorData::SeparatorFor(path), separator);
    }
}

TEST_F(ExportCompetitorDataTest, TheWholeDatabaseLeavesOutHiddenCompetitorsAndPlaceholders) {
    ResultManagerEcho::Competitor hidden{13, "8", "Hid", "Den"};
    hidden.hidden = 1;
    ResultManagerEcho::Competitor placeholder{14, "", "", "ClassCompetitor"};
    Store(kDatabase, {Anna(), hidden, placeholder, Ben()});
    m_data.SetPath(Path("all.txt"));
    // The second argument takes the database's competitors, so no SetList call is needed and the
    // false for allItems drops nobody.
    ASSERT_EQ(m_data.Write(false, true), 1);
    const std::string text = ReadAll(Path("all.txt"));
    EXPECT_NE(text.find("\"7\"\t\"Junior\""), std::string::npos);
    EXPECT_NE(text.find("\"12\"\t\"\""), std::string::npos);
    EXPECT_EQ(text.find("Den"), std::string::npos);
    EXPECT_EQ(text.find("ClassCompetitor"), std::string::npos);
    // One header line and two rows, Anna and Ben, each with its own line end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(ExportCompetitorDataTest, TheWideLayoutCarriesSixTranspondersAndTheDrivers) {
    SetMode(2);
    Store(kEvent, {Anna()});
    m_data.SetList({{11, true}}, kEvent);
    m_data.SetPath(Path("wide.csv"));
    ASSERT_EQ(m_data.Write(true, false), 1);
    const std::string text = ReadAll(Path("wide.csv"));
    EXPECT_NE(text.find("\"Driver6\",\"SelectedMainTransponder\"\r\n"), std::string::npos);
    // Six transponder cells, unquoted: three codes, then three empty ones, which make the four
    // commas before "Club A". Unused additional texts are quoted even when empty.
    EXPECT_NE(text.find(",1001,1002,1003,,,,\"Club A\",\"\","), std::string::npos);
    // One driver and five empty unquoted cells, then the selected code 1002. The row ends with a
    // separator, which the header does not.
    EXPECT_NE(text.find(",\"Anna\",,,,,,1002,\r\n"), std::string::npos);
}

TEST_F(ExportCompetitorDataTest, AFileThatCannotBeWrittenLeavesNothingBehind) {
    Store(kEvent, {Anna()});
    m_data.SetList({{11, true}}, kEvent);
    std::ofstream(Path("kept.csv")) << "old";
    // Three different failures: a folder that does not exist, a path that is itself a folder, and
    // an empty path.
    for (const std::string& path :
         {Path("missing/export.csv"), m_folder.Path().string(), std::string()}) {
        SCOPED_TRACE(path);
        m_data.SetPath(path);
        EXPECT_EQ(m_data.Write(true, false), 0);
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
        left.push_back(entry.path().filename().string());
    }
    // Neither a partial file nor a newly made "missing" folder may show up beside the old file.
    EXPECT_EQ(left, std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(ReadAll(Path("kept.csv")), "old");
}

TEST_F(ExportCompetitorDataTest, EveryFieldReadsBack) {
    ResultManagerEcho::Competitor comma{21, "1", "Smith, John", "Doe"};
    comma.className = "Pro, Am";
    comma.registration = "C1";
    comma.driverRegistration = "D,1";
    comma.transponders = {1, 22, 333, 4444, 55555, 0x6000000 + 12345};
    // Selects the sixth transponder, which has no column of its own in the short layout but must
    // still appear as the selected one.
    comma.selectedTransponder = 5;
    comma.texts = {"a", "b", "c", "d", "e", "f", "g", "h"};
    comma.drivers = {"Ann", "Bea", "Cy", "Di", "Ed", "Flo"};
    ResultManagerEcho::Competitor quote{22, "2", "Say \"Hi\"", "'Quo'"};
    quote.registration = "Q\"2";
    quote.texts = {"\"", "\"\"", "x\"y"};
    quote.drivers = {"", "Tab\there"};
    quote.transponders = {7, 8};
    ResultManagerEcho::Competitor unicode{23, "3", "Zo\xC3\xAB", "\xC3\x98rsted \xE2\x82\xAC"};
    unicode.registration = "\xE6\x97\xA5\xE6\x9C\xAC";
    // The line break inside a quoted cell must not start a new row.
    unicode.texts = {"", "tab\tinside", "line\r\nbreak"};
    const std::vector<ResultManagerEcho::Competitor> competitors = {comma, quote, unicode};
    Store(kEvent, competitors);
    m_data.SetList({{21, true}, {22, true}, {23, true}}, kEvent);

    const auto code = [](uint32_t value) {
        char text[32];
        return std::string(FormatTransponderCode(text, sizeof text, value));
    };
    for (const int32_t mode : {0, 2}) {
        SetMode(mode);
        const bool wide = mode == 2;
        for (const char* name : {"round.csv", "round.TXT"}) {
            SCOPED_TRACE(std::string(name) + (wide ? " wide" : " short"));
            m_data.SetPath(Path(name));
            ASSERT_EQ(m_data.Write(true, false), 1);
            CImportCompetitor importer;
            importer.SetSourceKind(CImportCompetitor::kUnicodeFile);
            ASSERT_EQ(importer.ReadFile(Path(name)), 1);
            EXPECT_EQ(importer.GetHeader(), 1);
            EXPECT_EQ(importer.GetColumnMapComplete(), 1);
            // Short: 6 leading columns, 2 transponders, 8 texts and the selected transponder make
            // 17. Wide: 4 more transponders and 6 drivers make 27.
            EXPECT_EQ(importer.GetColumnMap().size(), wide ? 27u : 17u);
            // The header is kept as row 0, so competitor i is found in row i + 1.
            ASSERT_EQ(importer.GetRows().size(), 4u);
            for (size_t i = 0; i < competitors.size(); ++i) {
                const ResultManagerEcho::Competitor& c = competitors[i];
                const CImportRow& row = *importer.GetRows()[i + 1];
                // Looks columns up by key, since their positions differ between the layouts.
                const auto cell = [&](const char* key) {
                    return CImportCompetitor::GetCell(row, importer.GetColumnIndex(key));
                };
                EXPECT_EQ(cell("No"), c.number);
                EXPECT_EQ(cell("Class"), c.className);
                EXPECT_EQ(cell("FirstName"), c.firstName);
                EXPECT_EQ(cell("LastName"), c.lastName);
                EXPECT_EQ(cell("CarRegistration"), *c.registration);
                EXPECT_EQ(cell("DriverRegistration"), c.driverRegistration);
                const size_t transponders = wide ? kImportTransponders : 2;
                for (size_t t = 0; t < transponders; ++t) {
                    // CImportColumnKeys follows the wide order in both modes: transponders from 6,
                    // texts from 12, drivers from 20.
                    EXPECT_EQ(cell(CImportColumnKeys[6 + t]),
                              t < c.transponders.size() ? code(c.transponders[t]) : "");
                }
                for (size_t t = 0; t < kImportAdditionalTexts; ++t) {
                    EXPECT_EQ(cell(CImportColumnKeys[12 + t]),
                              t < c.texts.size() ? c.texts[t] : "");
                }
                // The short layout has no driver columns, so the loop is skipped there.
                for (size_t d = 0; wide && d < kImportDrivers; ++d) {
                    EXPECT_EQ(cell(CImportColumnKeys[20 + d]),
                              d < c.drivers.size() ? c.drivers[d] : "");
                }
                // The unicode competitor has no transponders, so indexing must be avoided and an
                // empty cell is expected.
                EXPECT_EQ(
                    cell("SelectedMainTransponder"),
                    c.transponders.empty() ? "" : code(c.transponders[c.selectedTransponder]));
            }
        }
    }
}

}  // namespace
