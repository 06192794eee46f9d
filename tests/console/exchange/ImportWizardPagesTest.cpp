// The rules of the import wizard's column and row pages and of the export wizard's choices,
// without windows: choices filled from the importer's map and from templates served by the file
// server script, the template menu's commands, the sample, the rows chosen and sorted, and the
// export's options and file names.
#include "console/exchange/ExportCompetitorChoices.h"
#include "console/exchange/ImportColumnChoices.h"
#include "console/exchange/ImportCompetitor.h"
#include "console/exchange/ImportRowPicker.h"
#include "console/exchange/ImportTemplate.h"
#include "console/exchange/ImportTemplateList.h"

#include "core/comm/WFComm.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint16_t kFileServer = 1;

// Column indexes of the wizard's table.
constexpr size_t kNo = 0, kFirstName = 1, kLastName = 2, kClass = 3, kAdditional3 = 10;

class ImportColumnChoicesTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so m_choices already refers to m_importer while
    // that importer is still empty. The templates are requested and answered here because the
    // tests look them up by name at once.
    ImportColumnChoicesTest() {
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        // After its name line a template holds one key and one position per line. Positions count
        // from 0 while choices count from 1, with 0 for None, so "FirstName;2" becomes choice 3
        // and "No;0" becomes choice 1.
        m_server.files["Templates\\Club.template"] =
            "Club\r\nFirstName;2\r\nLastName;1\r\nNo;0\r\n";
        // Position 7 lies past the three cells of the sample file, which gives the tests a
        // template that fits the file only in part.
        m_server.files["Templates\\Wide.template"] = "Wide\r\nClass;7\r\nNo;1\r\n";
        m_list.RequestList();
        m_server.AnswerAll(m_module, m_comm);
        m_server.AnswerAll(m_module, m_comm);
        // Five rows of three cells and no header line. The first row supplies the texts of the
        // entries, so the tests expect "7", "Berg" and "Anna" there.
        const std::string file = "7;Berg;Anna\n8;Cole;Ben\n9;Dahl;Cy\n10;Eck;Di\n11;Falk;Ed\n";
        m_importer.SplitLine(file, '\0', ';');
        // No cell of the first row is a column key, so row 0 stays an ordinary row until a test
        // calls SetHeader.
        m_importer.DetectHeader();
    }
    // Gathers the choice of each column in index order, so that one comparison also catches a
    // column changed by mistake.
    std::vector<int> Choices() const {
        std::vector<int> choices;
        for (size_t c = 0; c < ImportColumnChoices::kColumnCount; ++c) {
            choices.push_back(m_choices.GetChoice(c));
        }
        return choices;
    }

    // Declared first so that the English texts are in force while the other members are built. The
    // tests compare texts such as "None" and "No.:".
    EnglishLanguage m_english;
    FakeModule m_module;
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
    // The list refers to the comm and the module, and the choices below refer to the importer, so
    // the members they use must stay declared above them.
    CImportTemplateList m_list{m_comm, m_module};
    CImportCompetitor m_importer;
    ImportColumnChoices m_choices{m_importer};
};

TEST_F(ImportColumnChoicesTest, ChoicesComeFromTheMapAndFromTemplates) {
    // Entry 0 is None and entry n shows n with the first row's cell n - 1. No Fill has been called
    // yet, so the entries do not depend on it.
    EXPECT_EQ(m_choices.Entries(),
              (std::vector<std::string>{"None", "1 , 7", "2 , Berg", "3 , Anna"}));
    // The map counts from 0: position 1 is the second cell, which Fill turns into choice 2. The
    // importer's map is changed directly, so Fill is needed to bring the choices in line.
    m_importer.SetColumn("LastName", 1);
    m_choices.Fill();
    std::vector<int> expected(16, 0);
    expected[kLastName] = 2;
    EXPECT_EQ(Choices(), expected);
    // A sample cell is found through the column's choice: LastName has choice 2, so row 0
    // "7;Berg;Anna" gives its second cell.
    EXPECT_EQ(m_choices.SampleCell(0, kLastName), "Berg");
    EXPECT_EQ(m_choices.SampleCell(3, kLastName), "Eck");
    EXPECT_EQ(m_choices.SampleCell(0, kNo), "") << "None shows nothing";
    EXPECT_EQ(m_choices.SampleCell(9, kLastName), "") << "a row the file lacks";
    EXPECT_FALSE(m_choices.IsHeaderRow(0));
    // One header line makes row 0 the header and leaves row 1 as data.
    m_importer.SetHeader(1);
    EXPECT_TRUE(m_choices.IsHeaderRow(0));
    EXPECT_FALSE(m_choices.IsHeaderRow(1));

    // The remembered template by its exact name; another spelling applies nothing.
    EXPECT_EQ(m_choices.ApplyNamed(m_list, "club"), nullptr);
    // The result is the template found, or null when no name matches. ASSERT stops the test here,
    // since the choices compared below would otherwise still be those of the map.
    ASSERT_NE(m_choices.ApplyNamed(m_list, "Club"), nullptr);
    expected[kNo] = 1;
    expected[kFirstName] = 3;
    expected[kLastName] = 2;
    EXPECT_EQ(Choices(), expected);

    // A position past the first row's cells leaves no entry; leaving unmaps that key.
    ASSERT_NE(m_choices.ApplyNamed(m_list, "Wide"), nullptr);
    // Position 7 would be choice 8, but the entries end at 3. The column gets kNoEntry instead of
    // None, so the two cases can be told apart.
    EXPECT_EQ(m_choices.GetChoice(kClass), ImportColumnChoices::kNoEntry);
    EXPECT_EQ(m_choices.GetChoice(kNo), 2);
    EXPECT_EQ(m_choices.GetChoice(kFirstName), 0) << "a key the template lacks is None";
    // Leaving writes the choices back to the importer's map. Both None and kNoEntry take a key
    // out, so LastName, mapped at the start of the test, is gone, and No with choice 2 is left at
    // position 1.
    m_choices.Leave();
    EXPECT_EQ(m_importer.GetColumnMap(), (std::map<std::string, int32_t>{{"No", 1}}));
}

TEST_F(ImportColumnChoicesTest, StoringRemovesTheKeysSetToNone) {
    CImportTemplate* club = m_list.GetFirst();
    ASSERT_EQ(club->GetName(), "Club");
    // Applying first gives the choices the template's own values, so the two changes below are the
    // only differences when it is stored again.
    m_choices.ApplyTemplate(*club);
    m_choices.SetChoice(kNo, 0);
    // Choice 3 is stored as position 2, the one FirstName already has. Two keys may share a
    // position, and neither pushes the other out.
    m_choices.SetChoice(kAdditional3, 3);
    m_choices.StoreTemplate(*club);
    // No was set to None and its key is removed from the template, not kept with a special
    // position.
    EXPECT_EQ(club->GetColumns(), (std::map<std::string, int32_t>{
                                      {"Additional3", 2}, {"FirstName", 2}, {"LastName", 1}}));
}

TEST_F(ImportColumnChoicesTest, TheTemplateMenuListsEveryTemplateUnderEachCommand) {
    const std::vector<ZMenuItem> menu = ImportColumnChoices::TemplateMenu(m_list);
    ASSERT_EQ(menu.size(), 3u);
    // Flattens a submenu into lines of command number and text, with "-" for a separator, so that
    // order, numbers and names are checked together.
    const auto commands = [](const ZMenuItem& sub) {
        std::vector<std::string> lines;
        for (const ZMenuItem& item : sub.items) {
            lines.push_back(item.separator ? "-" : std::to_string(item.command) + " " + item.text);
        }
        return lines;
    };
    // Loading counts from 33000 and deleting from 35000 by the template's place in the list.
    // Saving starts at 34001, because 34000 stands for a new template.
    EXPECT_EQ(commands(menu[0]), (std::vector<std::string>{"33000 Club", "33001 Wide"}));
    EXPECT_EQ(commands(menu[1]),
              (std::vector<std::string>{"34001 Club", "34002 Wide", "-", "34000 New"}));
    EXPECT_EQ(commands(menu[2]), (std::vector<std::string>{"35000 Club", "35001 Wide"}));

    using Action = ImportColumnChoices::MenuAction;
    struct Case {
        uint32_t command;
        Action::Kind kind;
        const char* name;
    };
    // The saving numbers are shifted by one: 34001 is the first template, Club, while 33001 is the
    // second, Wide. With two templates 33002 is past the end and, like 0, gives kNone.
    for (const Case& c : std::vector<Case>{{33001, Action::kLoad, "Wide"},
                                           {34001, Action::kSave, "Club"},
                                           {34000, Action::kNew, ""},
                                           {35001, Action::kDelete, "Wide"},
                                           {33002, Action::kNone, ""},
                                           {0, Action::kNone, ""}}) {
        SCOPED_TRACE(c.command);
        const Action action = ImportColumnChoices::Action(m_list, c.command);
        EXPECT_EQ(action.kind, c.kind);
        // A new template and an unknown command have no target, so the pointer is tested before
        // the name is read.
        EXPECT_EQ(action.target != nullptr ? action.target->GetName() : "", c.name);
    }
}

TEST_F(ImportColumnChoicesTest, AdditionalLabelsAreTheEventsFieldNames) {
    // Two fields are defined, the second without a name. Column 8 takes the first name, column 9
    // the empty one, and column 10 lies past the list and keeps its standard label.
    m_choices.SetFieldNames({"Club", ""});
    EXPECT_EQ(m_choices.Label(8), "Club:");
    EXPECT_EQ(m_choices.Label(9), "") << "a defined field without a name";
    EXPECT_EQ(m_choices.Label(10), "Additional 3:");
    EXPECT_EQ(m_choices.Caption(8), "Club");
    EXPECT_EQ(m_choices.Caption(10), "");
    EXPECT_EQ(m_choices.Label(kNo), "No.:");
}

TEST(ImportRowPickerTest, HighlightedRowsAreChosenAndSorted) {
    CImportCompetitor importer;
    // The header holds two known keys, so detecting it also maps No and Additional3. The values
    // are unsorted and one letter is a capital, which the sorting checks below depend on.
    const std::string file = "No;Additional3\n3;b\n1;C\n2;a\n4;d\n";
    importer.SplitLine(file, '\0', ';');
    importer.DetectHeader();
    ImportRowPicker picker(importer);
    // The header line counts as row 0, so the four competitors are rows 1 to 4.
    ASSERT_EQ(picker.GetRowCount(), 5u);
    EXPECT_EQ(picker.Cell(1, kNo), "3");
    EXPECT_EQ(picker.Cell(1, kAdditional3), "b");
    EXPECT_EQ(picker.Cell(1, kLastName), "") << "unmapped";
    EXPECT_EQ(picker.RowColors(0).back, ImportRowPicker::kHeaderBack);

    // Rows start out chosen: row 4 is not named here and stays black, while the three named rows
    // turn grey.
    picker.Choose({1, 2, 3}, false);
    EXPECT_EQ(picker.RowColors(2).text, ImportRowPicker::kGrey);
    EXPECT_EQ(picker.RowColors(4).text, ImportRowPicker::kBlack);
    // Each named row is flipped on its own: row 3 was off and comes back, row 4 was on and goes
    // off. Row 0 has not been touched and is still chosen.
    picker.Toggle({3, 4});
    std::vector<bool> chosen;
    for (size_t r = 0; r < 5; ++r) {
        chosen.push_back(picker.IsChosen(r));
    }
    EXPECT_EQ(chosen, (std::vector<bool>{true, false, false, true, false}));

    // Joins a column's cells from row 1 down, leaving out the header, so a sort order reads as one
    // short text.
    const auto column = [&](size_t c) {
        std::string text;
        for (size_t r = 1; r < picker.GetRowCount(); ++r) {
            text += picker.Cell(r, c);
        }
        return text;
    };
    picker.SortBy(kAdditional3);
    EXPECT_TRUE(picker.IsAscending());
    // Upper and lower case sort together. By plain character codes the capital would come first
    // and give "Cabd".
    EXPECT_EQ(column(kAdditional3), "abCd");
    // Sorting again by the same column turns the direction round.
    picker.SortBy(kAdditional3);
    EXPECT_FALSE(picker.IsAscending());
    EXPECT_EQ(column(kAdditional3), "dCba");
    picker.SortBy(kNo);
    EXPECT_TRUE(picker.IsAscending()) << "another column starts ascending";
    EXPECT_EQ(column(kNo), "1234");
    EXPECT_EQ(picker.GetSortColumn(), static_cast<int>(kNo));
    picker.ChooseAll(true);
    EXPECT_TRUE(picker.IsChosen(2));
}

TEST(ExportCompetitorChoicesTest, FileNamesGetTheFiltersExtension) {
    EnglishLanguage english;
    using E = ExportCompetitorChoices;
    struct Case {
        const char* path;
        int filter;
        const char* name;
    };
    // The extension is added unless the path already ends with it, whatever its case. Another
    // extension is not replaced, so "list.txt" saved as CSV becomes "list.txt.csv", and ".txt" in
    // a folder's name does not count.
    for (const Case& c :
         std::vector<Case>{{"/data/list", E::kTextFilter, "/data/list.txt"},
                           {"/data/list", E::kCsvFilter, "/data/list.csv"},
                           {"/data/List.TXT", E::kTextFilter, "/data/List.TXT"},
                           {"/data/list.txt", E::kCsvFilter, "/data/list.txt.csv"},
                           {"/data/a.csv.txt", E::kCsvFilter, "/data/a.csv.txt.csv"},
                           {"/da.txt/list", E::kTextFilter, "/da.txt/list.txt"}}) {
        EXPECT_EQ(E::FileName(c.path, c.filter), c.name) << c.path;
    }
    EXPECT_EQ(E::FileFilter(), "Text file (*.txt);;CSV files (*.csv)");
}

TEST(ExportCompetitorChoicesTest, HighlightedRowsDecideTheOptions) {
    using E = ExportCompetitorChoices;
    constexpr uint32_t kDatabase = CImportCompetitor::kDatabaseId;
    struct Case {
        size_t highlighted;
        uint32_t group;
        bool hasList;
        E::Choice checked;
        bool selectedEnabled;
        bool databaseShown;
    };
    // One highlighted row enables the choice of selected rows but leaves all rows checked; from
    // two on, selected is checked. Without a list even two highlighted rows count for nothing.
    for (const Case& c : std::vector<Case>{{0, 7, true, E::kAll, false, false},
                                           {1, 7, true, E::kAll, true, false},
                                           {2, 7, true, E::kSelected, true, false},
                                           {0, kDatabase, true, E::kAll, false, true},
                                           {1, kDatabase, true, E::kAll, true, true},
                                           {2, kDatabase, true, E::kSelected, true, true},
                                           {2, 7, false, E::kAll, false, false}}) {
        SCOPED_TRACE(std::to_string(c.highlighted) + " " + std::to_string(c.group));
        const E::Options o = E::For(c.highlighted, c.group, c.hasList);
        EXPECT_EQ(o.checked, c.checked);
        EXPECT_EQ(o.selectedEnabled, c.selectedEnabled);
        EXPECT_EQ(o.databaseShown, c.databaseShown);
        EXPECT_EQ(o.allReadsVisible, c.group == kDatabase);
    }
}

}  // namespace
