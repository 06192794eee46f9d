// The importer against the result manager stand-in: the rows it applies become the modification
// records the server receives, one commit for all; only the mapped keys change a competitor; a
// competitor found by class and number keeps its registration; and the sources that make rows of
// existing competitors or the appliance's list.
#include "console/exchange/ImportCompetitor.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/foundation/TransponderCodes.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;

// The tests import mostly into kEvent; kRun serves as a second target and as a source of
// competitors.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kRun = RMCommFixture::kRun;

// One competitor record as text, field by field, for tables of expected records.
std::string Describe(const CBaseCompetitor& c) {
    // An empty text or driver is written as "-", so its place stays visible: "texts - - x" means
    // that only the third text is filled. The selected transponder is given as an index into the
    // list, not as a code.
    std::string text = c.GetNumber() + "|" + c.GetClass() + "|" + c.GetFirstName() + "|" +
                       c.GetLastName() + "|" + c.GetRegistration() + "|" +
                       c.GetDriverRegistration() + "|tx";
    for (const uint32_t code : c.GetTransponders()) {
        text += " " + std::to_string(code);
    }
    text += "|sel " + std::to_string(c.GetSelectedTransponderIndex()) + "|texts";
    for (const std::string& t : c.GetTexts()) {
        text += " " + (t.empty() ? std::string("-") : t);
    }
    text += "|drivers";
    for (const std::string& d : c.GetDriverNames()) {
        text += " " + (d.empty() ? std::string("-") : d);
    }
    return text;
}

// The field of a described record, with its bars.
std::string Field(const std::string& record, int index) {
    // Starts at the blank after the "+" or the id, then moves on one bar for each index. In "11
    // 7|Junior|Anna|Berg|R7|DR7" index 4 stops at the bar after Berg and gives "|R7|". An empty
    // field comes out as two bars.
    size_t start = record.find(' ');
    for (int i = 0; i < index; ++i) {
        start = record.find('|', start + 1);
    }
    const size_t end = record.find('|', start + 1);
    return "|" + record.substr(start + 1, end - start - 1) + "|";
}

// Nearly every field is filled, so an import that touches one it should leave alone shows up in
// the described record.
ResultManagerEcho::Competitor Anna() {
    ResultManagerEcho::Competitor anna{11, "7", "Anna", "Berg"};
    anna.className = "Junior";
    anna.registration = "R7";
    anna.driverRegistration = "DR7";
    anna.transponders = {1001, 1002};
    // An index into the list above, so the selected transponder is 1002.
    anna.selectedTransponder = 1;
    anna.texts = {"Club A", "Blue"};
    anna.drivers = {"Anna", "Bob"};
    return anna;
}

class CompetitorImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        // Gives the console one translation, short number "S7" for code 4242, which a transponder
        // cell may name instead of the code.
        m_echo.Deliver(DM_AddTxTranslation,
                       [](CVxBuffer& b) { ServerForms::PutTxTranslation(b, 4242, "S7"); });
        m_importer.Attach(&m_echo.Comm(), &m_dm.Comm());
    }
    // The target's competitors as the server holds them; the target's list is then open.
    void Target(uint32_t id, std::vector<ResultManagerEcho::Competitor> competitors) {
        // The server gets its competitors before the target is set, so that its answer already
        // holds them.
        m_echo.SetCompetitors(id, std::move(competitors));
        m_importer.SetTargetId(id);
        m_echo.Answer();
        // Taken after the answer, so the messages that opened the list are not counted as part of
        // the import.
        m_sent = m_echo.Sent().size();
    }
    // Reads the file's text with a header row, as the wizard leaves it after its column setup.
    void Rows(const std::string& text) {
        const char separator = CImportCompetitor::DetectSeparator(text);
        m_importer.SplitLine(text, CImportCompetitor::DetectQuote(text, separator), separator);
        m_importer.DetectHeader();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(m_importer.GetHeader(), 1);
    }
    // The competitor records sent since the target was set: "+" for an addition, else the id.
    std::vector<std::string> Records() {
        std::vector<std::string> records;
        const std::vector<CMessage*> sent = m_echo.Sent();
        for (size_t i = m_sent; i < sent.size(); ++i) {
            CMessage& message = *sent[i];
            if (message.GetId() != DM_AddCompetitor && message.GetId() != DM_ModifyCompetitor) {
                continue;
            }
            // Reading starts from the beginning, however far the message was read before.
            message.Rewind();
            // The message holds its owner and a count, then for each record an id and the
            // competitor. Additions carry an id as well, which has to be read to get past it, but
            // "+" is shown in its place.
            uint32_t owner = 0;
            int32_t count = 0;
            message.GetUInt32(owner).GetInt32(count);
            // The loop also ends when a read fails, so a count larger than the content does not
            // produce made-up records.
            for (int32_t n = 0; n < count && !message.Failed(); ++n) {
                uint32_t id = 0;
                message.GetUInt32(id);
                CBaseCompetitor record;
                record.Serialize(message, true);
                records.push_back(
                    (message.GetId() == DM_AddCompetitor ? std::string("+") : std::to_string(id)) +
                    " " + Describe(record));
            }
        }
        return records;
    }

    ResultManagerEcho m_echo;
    DecoderManagerScript m_dm;
    CImportCompetitor m_importer;
    size_t m_sent = 0;
};

TEST_F(CompetitorImportTest, OnlyMappedKeysChangeACompetitor) {
    // Anna as the server holds her; the cases spell out the whole record, so unchanged fields are
    // checked together with the changed one.
    const std::string anna =
        "7|Junior|Anna|Berg|R7|DR7|tx 1001 1002|sel 1|texts Club A Blue|"
        "drivers Anna Bob";
    struct Case {
        const char* name;
        std::string file;
        std::string record;
    };
    // One mapped transponder column rebuilds the whole list: an empty first cell before 123456
    // gives "0 123456", and a code named twice is kept once. The selection is looked up by its
    // code, so 123456 gives index 1, and it falls back to 0 when the old code is gone. Drivers are
    // rebuilt too, so Driver2 alone removes Anna, while texts change one by one. An empty cell
    // clears a name but not the driver registration.
    const std::vector<Case> cases = {
        {"nothing mapped but the key", "CarRegistration\nR7", "11 " + anna},
        {"one name", "CarRegistration;LastName\nR7;Berger",
         "11 7|Junior|Anna|Berger|R7|DR7|tx 1001 1002|sel 1|texts Club A Blue|drivers Anna Bob"},
        {"mapped empty cells clear", "CarRegistration;FirstName;Additional2;Class\nR7;;;",
         "11 7|||Berg|R7|DR7|tx 1001 1002|sel 1|texts Club A -|drivers Anna Bob"},
        {"transponders 0 and 123456", "CarRegistration;Transponder1;Transponder2\nR7;;123456",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 0 123456|sel 0|texts Club A Blue|drivers Anna Bob"},
        {"one code twice", "CarRegistration;Transponder1;Transponder3\nR7;5555;5555",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 5555|sel 0|texts Club A Blue|drivers Anna Bob"},
        {"the main selection",
         "CarRegistration;Transponder1;Transponder2;SelectedMainTransponder\nR7;;123456;123456",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 0 123456|sel 1|texts Club A Blue|drivers Anna Bob"},
        {"a selection in the held list", "CarRegistration;SelectedMainTransponder\nR7;1001",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 1001 1002|sel 0|texts Club A Blue|drivers Anna Bob"},
        {"a translation's short number in any case", "CarRegistration;Transponder1\nR7;s7",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 4242|sel 0|texts Club A Blue|drivers Anna Bob"},
        {"an unusable transponder", "CarRegistration;Transponder1\nR7;not a code",
         "11 7|Junior|Anna|Berg|R7|DR7|tx|sel 0|texts Club A Blue|drivers Anna Bob"},
        {"drivers", "CarRegistration;Driver2\nR7;Carl",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 1001 1002|sel 1|texts Club A Blue|drivers - Carl"},
        {"a driver registration", "CarRegistration;DriverRegistration\nR7;X1",
         "11 7|Junior|Anna|Berg|R7|X1|tx 1001 1002|sel 1|texts Club A Blue|drivers Anna Bob"},
        {"an empty driver registration", "CarRegistration;DriverRegistration\nR7;",
         "11 7|Junior|Anna|Berg|R7|DR7|tx 1001 1002|sel 1|texts Club A Blue|drivers Anna Bob"},
        {"found by class and number: the registration stays", "No;Class;FirstName\n7;Junior;Anne",
         "11 7|Junior|Anne|Berg|R7|DR7|tx 1001 1002|sel 1|texts Club A Blue|drivers Anna Bob"},
        {"a registration in other letter case is another competitor",
         "CarRegistration;FirstName\nr7;Zed", "+ ||Zed||r7|Dr7|tx|sel 0|texts|drivers"},
        {"a new competitor", "No;CarRegistration;Transponder2;Additional3\n9; R9 ;CFG-12345;x",
         "+ 9||||R9|DR9|tx 0 " + std::to_string(ParseTransponderCode("CFG-12345")) +
             "|sel 0|texts - - x|drivers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and counters stay in an importer, so each case starts with a new one. It needs no
        // decoder manager, hence the null.
        CImportCompetitor importer;
        importer.Attach(&m_echo.Comm(), nullptr);
        // Puts the server's list back to Anna alone, which undoes the changes of the case before.
        m_echo.SetCompetitors(kEvent, {Anna()});
        importer.SetTargetId(kEvent);
        m_echo.Answer();
        m_sent = m_echo.Sent().size();
        const char separator = CImportCompetitor::DetectSeparator(c.file);
        importer.SplitLine(c.file, '\0', separator);
        importer.DetectHeader();
        ASSERT_EQ(importer.Import(), 1);
        // Exactly one record may be sent, so a row that should modify Anna cannot also add a
        // competitor.
        EXPECT_EQ(Records(), std::vector<std::string>{c.record});
        // The row's key is the registration the competitor got.
        EXPECT_EQ("|" + importer.GetRows()[1]->key + "|", Field(c.record, 4));
        // The import's own messages are answered before the next case replaces the competitors.
        m_echo.Answer();
    }
}

TEST_F(CompetitorImportTest, AllRowsGoInOneCommitAndTheCountersAddUp) {
    Target(kEvent, {Anna()});
    // Without a mapped column the import refuses with 0 and sends nothing.
    EXPECT_EQ(m_importer.Import(), 0) << "no column mapped";
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(m_echo.MessagesTo(5, DM_AddCompetitor).empty());

    Rows("CarRegistration,FirstName\nR7,Ann\nR8,Ben\nR9,Cleo\nR10,Dan");
    // Row 0 is the header, so index 3 is the row of R9, which is left out of the import.
    m_importer.GetRows()[3]->selected = 0;
    ASSERT_EQ(m_importer.Import(), 1);
    // The additions go out before the changes, although R7 stands first in the file.
    EXPECT_EQ(Records(), (std::vector<std::string>{"+ ||Ben||R8|DR8|tx|sel 0|texts|drivers",
                                                   "+ ||Dan||R10|DR10|tx|sel 0|texts|drivers",
                                                   "11 7|Junior|Ann|Berg|R7|DR7|tx 1001 1002|sel 1|"
                                                   "texts Club A Blue|drivers Anna Bob"}));
    // Both new competitors travel in one message, and the change in another.
    EXPECT_EQ(m_echo.MessagesTo(5, DM_AddCompetitor).size(), 1u);
    EXPECT_EQ(m_echo.MessagesTo(5, DM_ModifyCompetitor).size(), 1u);
    EXPECT_EQ(m_importer.GetAddedCount(), 2);
    EXPECT_EQ(m_importer.GetUpdatedCount(), 1);
    EXPECT_EQ(m_importer.FindRow("R10"), m_importer.GetRows()[4].get());
    EXPECT_EQ(m_importer.FindRow("R9"), nullptr) << "not imported";

    // A second import by the same importer: the three competitors are there now.
    m_echo.Answer();
    ASSERT_EQ(m_importer.Import(), 1);
    EXPECT_EQ(m_importer.GetAddedCount(), 2);
    // The counters run on over the imports of one importer: 1 update before and 3 now make 4,
    // while the additions stay at 2. R9 is still not selected.
    EXPECT_EQ(m_importer.GetUpdatedCount(), 4);
}

TEST_F(CompetitorImportTest, AGeneratedRegistrationIsOneTheTargetDoesNotHold) {
    // The registration the first draw gives for number 12 without a class is taken already.
    std::srand(4711);
    Target(kEvent, {});
    Rows("No;FirstName\n12;Probe");
    ASSERT_EQ(m_importer.Import(), 1);
    const std::string taken = m_importer.GetRows()[1]->key;
    // The generated text is two to eight lowercase hexadecimal digits.
    EXPECT_TRUE(std::regex_match(taken, std::regex("[0-9a-f]{2,8}"))) << taken;
    m_echo.Answer();

    // The holder has another number and class than the rows below, so neither row is taken for
    // this competitor and only the registration collides.
    ResultManagerEcho::Competitor holder{21, "99", "Holder", "Taken"};
    holder.className = "Senior";
    holder.registration = taken;
    CImportCompetitor importer;
    importer.Attach(&m_echo.Comm(), nullptr);
    m_echo.SetCompetitors(kRun, {holder});
    importer.SetTargetId(kRun);
    m_echo.Answer();
    m_sent = m_echo.Sent().size();
    importer.SplitLine("No;FirstName;Class\n12;Ann;\n12;Ben;", '\0', ';');
    importer.DetectHeader();
    // Set directly before the import, so nothing else can use up the draw that has to collide.
    std::srand(4711);
    ASSERT_EQ(importer.Import(), 1);
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::string ann = importer.GetRows()[1]->key;
    const std::string ben = importer.GetRows()[2]->key;
    // With the same seed the first draw gives the taken registration again, so a different result
    // shows that the importer drew once more.
    EXPECT_NE(ann, taken);
    EXPECT_NE(ann, ben) << "two new competitors of one number and class differ";
    // The driver registration of a new competitor is "D" followed by the registration, here as in
    // the other tests.
    EXPECT_EQ(records[0], "+ 12||Ann||" + ann + "|D" + ann + "|tx|sel 0|texts|drivers");
    EXPECT_EQ(importer.GetAddedCount(), 2);
}

TEST_F(CompetitorImportTest, ExistingCompetitorsBecomeRowsOfEveryKey) {
    ResultManagerEcho::Competitor hidden{12, "8", "Hid", "Den"};
    // Three competitors go in and one row comes out: a hidden one and one whose last name is
    // "ClassCompetitor" are both left out.
    hidden.hidden = 1;
    ResultManagerEcho::Competitor placeholder{13, "", "", "ClassCompetitor"};
    m_echo.SetCompetitors(kRun, {Anna(), hidden, placeholder});
    int told = 0;
    // The call returns 1 although there are no rows yet; they and the notice come with the answer.
    ASSERT_EQ(m_importer.SetSource(kRun, [&told] { ++told; }), 1);
    EXPECT_TRUE(m_importer.GetRows().empty()) << "the run's list comes with the server's answer";
    m_echo.Answer();
    EXPECT_EQ(told, 1);
    ASSERT_EQ(m_importer.GetRows().size(), 1u);
    // The order of the cells is fixed: six of identity, six transponders (6 to 11), eight texts
    // (12 to 19), six drivers (20 to 25) and the selection at 26. The selection is given as the
    // code 1002, not as index 1, just as an import expects it.
    EXPECT_EQ(m_importer.GetRows()[0]->cells,
              (std::vector<std::string>{"7",    "Junior", "Anna", "Berg", "R7", "DR7",    "1001",
                                        "1002", "",       "",     "",     "",   "Club A", "Blue",
                                        "",     "",       "",     "",     "",   "",       "Anna",
                                        "Bob",  "",       "",     "",     "",   "1002"}));
    EXPECT_EQ(m_importer.GetColumnMap().size(), 27u);
    EXPECT_EQ(m_importer.GetColumnIndex("SelectedMainTransponder"), 26);
    EXPECT_EQ(m_importer.GetColumnMapComplete(), 1);
    // The columns are mapped by the source itself, so there is no header row and row 0 is already
    // a competitor.
    EXPECT_EQ(m_importer.GetHeader(), 0);

    // Later changes of the source tell nobody.
    m_echo.UpdateCompetitors(kRun, {Anna(), hidden});
    // The notification is also called directly, so the count stays at 1 whichever way a later
    // change arrives.
    m_importer.OnCompetitorsChanged(0, m_echo.Comm().FindRun(kRun), 0);
    EXPECT_EQ(told, 1);

    // The database is taken at once, without a notice; an unknown record is not observed.
    m_echo.SetCompetitors(CImportCompetitor::kDatabaseId, {});
    ASSERT_EQ(m_importer.SetSource(CImportCompetitor::kDatabaseId, [&told] { ++told; }), 1);
    EXPECT_EQ(told, 1);
    // An unknown id still returns 1, but its notice never comes, so the result alone does not say
    // that rows will follow.
    ASSERT_EQ(m_importer.SetSource(0x40000099, [&told] { ++told; }), 1);
    m_echo.Answer();
    EXPECT_EQ(told, 1);
}

TEST_F(CompetitorImportTest, TheDatabaseIsLoadedAndToldOnce) {
    ResultManagerEcho::Competitor ben{31, "12", "Ben", "Cole"};
    m_echo.SetCompetitors(CImportCompetitor::kDatabaseId, {ben});
    // The console holds the database's list from its start.
    m_echo.Answer();
    int told = 0;
    // Unlike SetSource on the database, this call does tell when the rows are there, once, even
    // though the console already holds the list.
    ASSERT_EQ(m_importer.LoadDatabase([&told] { ++told; }), 1);
    m_echo.Answer();
    EXPECT_EQ(told, 1);
    ASSERT_EQ(m_importer.GetRows().size(), 1u);
    EXPECT_EQ(m_importer.GetRows()[0]->cells[3], "Cole");
    EXPECT_EQ(m_importer.GetSourceKind(), CImportCompetitor::kCompetitorDatabase);
}

TEST_F(CompetitorImportTest, TheAppliancesListBecomesRowsOnlyForAPageThatWaits) {
    m_dm.Connect({}, {});
    // Here 0 goes with a request that was sent, as the next line shows, while Import returns 1
    // when it has worked.
    ASSERT_EQ(m_importer.RequestApplianceCompetitors(), 0);
    EXPECT_EQ(m_dm.SentIds(), std::vector<uint16_t>{VDM_ReadCompetitors});

    ApplianceCompetitor competitor;
    competitor.transponder = 123456;
    competitor.texts[ApplianceCompetitor::kNumber] = "5";
    // The comma here and the quote in the last name would break a text line. Both values must
    // arrive whole, each in its own cell.
    competitor.texts[ApplianceCompetitor::kFirstName] = "Smith, John";
    competitor.texts[ApplianceCompetitor::kLastName] = "O\"Neil";
    competitor.texts[ApplianceCompetitor::kCarRegistration] = "A5";
    // Nobody waits: the list is logged and dropped.
    m_dm.ApplianceCompetitors({competitor});
    EXPECT_TRUE(m_importer.GetRows().empty());
    bool logged = false;
    for (const ResultManagerEcho::LogLine& line : m_echo.LogLines()) {
        logged = logged || line.text.find("dropped") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    int32_t done = 0;
    // The importer is given the address of the flag and writes 1 there when a list has come in.
    // Having a flag is what makes it take the list.
    m_importer.SetCompletionFlag(&done);
    m_dm.ApplianceCompetitors({competitor});
    // The flag is already 1 at this point, and the list is taken all the same.
    m_dm.ApplianceCompetitors({competitor});
    EXPECT_EQ(done, 1);
    ASSERT_EQ(m_importer.GetRows().size(), 2u) << "a second list adds to the first";
    const std::vector<std::string>& cells = m_importer.GetRows()[0]->cells;
    // Checked before the cells are read by index, since reading past the end of a vector is
    // undefined.
    ASSERT_GE(cells.size(), 17u);
    EXPECT_EQ(cells[0], "5");
    EXPECT_EQ(cells[2], "Smith, John");
    EXPECT_EQ(cells[3], "O\"Neil");
    EXPECT_EQ(cells[4], "A5");
    EXPECT_EQ(cells[6], "123456");
    // This source has 17 columns, fewer than the 27 of existing competitors, so the same key has
    // another index: Additional1 is at 8 here and at 12 there. Columns should be found through
    // GetColumnIndex.
    EXPECT_EQ(m_importer.GetColumnMap().size(), 17u);
    EXPECT_EQ(m_importer.GetColumnIndex("SelectedMainTransponder"), 16);
    EXPECT_EQ(m_importer.GetColumnIndex("Additional1"), 8);
}

}  // namespace
