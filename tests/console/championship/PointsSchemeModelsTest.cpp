// The rules of the points scheme list and editor over schemes that a scripted file server holds:
// the list's order, texts and modes, and the editor's rows, typed points, rules and saves,
// renames included.
#include "console/championship/PointSchemesModel.h"
#include "console/championship/PointsEditModel.h"

#include "console/championship/PointsCallback.h"
#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "core/comm/WFComm.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FileServerScript.h"
#include "tests/fakes/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using Championship::CPointsScheme;
using Championship::CPointsSchemeList;
using Championship::PointSchemesModel;
using Championship::PointsEditModel;

// The two models hold the dialogs' rules without any widget, so the tests call them directly with
// what the operator would pick or type. The fixture has already loaded two table schemes and both
// built-in ones when a test starts. A model works on its own copy of rows, name and rules from
// Load on, and Save passes them to the scheme list, which asks the server. Tests that check stored
// results therefore call Answer() after Save or Delete.
constexpr uint16_t kFileServer = 1;

// Leaves "%s" in the text where the name belongs, for Scheme to fill in. Positions count from 1,
// so {10, 8} gives pos 1 with 10 and pos 2 with 8.
std::string Table(const std::vector<double>& points) {
    std::string text = "<POINTS name=\"%s\" assigntype=\"0\">";
    for (size_t i = 0; i < points.size(); ++i) {
        char pos[96];
        std::snprintf(pos, sizeof pos, "<POS pos=\"%zu\" points=\"%g\"/>", i + 1, points[i]);
        text += pos;
    }
    return text + "</POINTS>";
}

std::string Scheme(const std::string& name, const std::vector<double>& points) {
    std::string text = Table(points);
    // The placeholder is two characters long. The name goes in as it is, without XML escaping, so
    // it must hold no markup characters.
    text.replace(text.find("%s"), 2, name);
    return text;
}

class PointsSchemeModelsTest : public ::testing::Test {
protected:
    PointsSchemeModelsTest() {
        m_comm.OnServerConnection(kFileServer, 6, commtest::kRemoteComputer, true);
        m_server.files["Points\\Club.xml"] = Scheme("Club", {25, 20, 16});
        m_server.files["Points\\cup.xml"] = Scheme("cup", {10, 8});
        m_server.files["Points\\Ascending.xml"] = "<POINTS name=\"x\" assigntype=\"1\"/>";
        m_server.files["Points\\Descending.xml"] = "<POINTS name=\"y\" assigntype=\"2\"/>";
        // The load is finished within the constructor, so every test starts with four schemes.
        // EXPECT is used because an ASSERT cannot stand in a constructor.
        EXPECT_TRUE(m_list.RequestFileList());
        Answer();
    }

    void Answer() { m_server.AnswerAll(m_module, m_comm); }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& shown : m_services.messageBox.shown) {
            texts.push_back(shown.text);
        }
        return texts;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // The walk moves the list's own position, which is why this helper is not const.
        for (CPointsScheme* s = m_list.GetFirst(); s != nullptr; s = m_list.GetNext()) {
            names.push_back(s->GetName());
        }
        return names;
    }
    // Types the points row by row, as the operator does with Enter.
    static void Type(PointsEditModel& model, const std::vector<std::string>& entries) {
        size_t row = 0;
        for (const std::string& entry : entries) {
            const int next = model.EndEdit(row, entry);
            ASSERT_EQ(next, static_cast<int>(row + 1)) << entry;
            row = static_cast<size_t>(next);
        }
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    FakeModule m_module;
    CWFComm m_comm{&m_module};
    FileServerScript m_server;
    CPointsSchemeList m_list{m_comm, m_module, nullptr};
};

TEST_F(PointsSchemeModelsTest, ListsTableSchemesFirstByNameThenTheBuiltInOnes) {
    PointSchemesModel model(m_list);
    // The rows are a snapshot taken here. Later changes to the list show only after another Fill.
    model.Fill();
    ASSERT_EQ(model.GetCount(), 4u);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Club", "25 20 16"},
        {"cup", "10 8"},
        {"Built-in: Ascending scheme", ""},
        {"Built-in: Descending scheme", ""}};
    for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(model.GetText(row, 0), rows[row].first);
        EXPECT_EQ(model.GetText(row, 1), rows[row].second);
    }

    // 40 entries show the first 30.
    std::vector<double> forty;
    // Builds the expected text "1.5 2.5 ... 30.5", with a space before every entry but the first.
    std::string thirty;
    for (int i = 1; i <= 40; ++i) {
        forty.push_back(i + 0.5);
        if (i <= 30) {
            thirty += (thirty.empty() ? "" : " ") + std::to_string(i) + ".5";
        }
    }
    CPointsScheme* big = m_list.CreateScheme("Big");
    // The table itself keeps all 40 entries. Only the text of the row is cut.
    big->GetTable() = forty;
    model.Fill();
    EXPECT_EQ(model.GetText(static_cast<size_t>(model.FindRow(big)), 1), thirty);
    // "Big" sorts before "Club", so the new scheme takes the first row although it was added last.
    EXPECT_EQ(model.FindRow(big), 0);
}

TEST_F(PointsSchemeModelsTest, ManageAndSelectModesAndDelete) {
    PointSchemesModel model(m_list);
    model.Fill();
    // A new model starts in manage mode, where a double click edits and closing needs no
    // selection.
    EXPECT_EQ(model.OnDoubleClick(), PointSchemesModel::Activation::kEdit);
    EXPECT_TRUE(model.Accept(-1));

    model.SetManageMode(false);
    EXPECT_EQ(model.OnDoubleClick(), PointSchemesModel::Activation::kAccept);
    EXPECT_FALSE(model.Accept(-1));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Please select a point scheme to use"});
    // Row 1 is "cup", the scheme that is deleted further down.
    EXPECT_TRUE(model.Accept(1));
    EXPECT_EQ(model.GetSelected(), model.GetScheme(1));

    // Delete asks with No as the default; No keeps the scheme, and a built-in one is never
    // deleted.
    m_services.messageBox.answers = {IDNO, IDYES, IDYES};
    EXPECT_FALSE(model.Delete(0));
    // Row 2 is the ascending scheme. A box is shown for it as well, yet the scheme stays.
    EXPECT_FALSE(model.Delete(2));
    // Three boxes: the request to select a scheme and one for each of the two deletes. The first
    // delete question is therefore at index 1.
    ASSERT_EQ(m_services.messageBox.shown.size(), 3u);
    EXPECT_EQ(m_services.messageBox.shown[1].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(m_list.GetCount(), 4u);
    EXPECT_TRUE(model.Delete(1));
    Answer();
    EXPECT_EQ(m_server.files.count("Points\\cup.xml"), 0u);
    // Delete only sends the request, so the rows are filled again once the server has replied.
    model.Fill();
    EXPECT_EQ(model.GetCount(), 3u);
    // The selected scheme was the deleted "cup", so the model must not go on handing out its
    // pointer.
    EXPECT_EQ(model.GetSelected(), nullptr);
}

TEST_F(PointsSchemeModelsTest, TypedPointsAreDigitsWithEitherDecimalMark) {
    // The C library takes its decimal mark from the locale, a point in "C" and a comma in German.
    // Both marks have to give the same number under either one.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ScopedLocale scoped(LC_ALL, locale);
        ASSERT_TRUE(scoped.IsSet()) << locale;
        SCOPED_TRACE(locale);
        // The entry "1.2.3" is accepted and read up to its second mark, giving 1.2. A sign, a
        // letter, a space or an empty text makes an entry invalid.
        const struct {
            const char* text;
            bool valid;
            double points;
        } cases[] = {{"12.5", true, 12.5}, {"12,5", true, 12.5}, {"25", true, 25},
                     {"0", true, 0},       {"1.2.3", true, 1.2}, {"-1", false, 0},
                     {"a", false, 0},      {"", false, 0},       {"1 2", false, 0}};
        for (const auto& c : cases) {
            EXPECT_EQ(PointsEditModel::IsValidEntry(c.text), c.valid) << c.text;
            if (c.valid) {
                EXPECT_EQ(PointsEditModel::ParsePoints(c.text), c.points) << c.text;
            }
        }
    }
    PointsEditModel model(m_list, nullptr);
    model.Load();
    for (const char* refused : {"-1", "a", ""}) {
        EXPECT_EQ(model.EndEdit(0, refused), -1);
    }
    EXPECT_EQ(Shown(), std::vector<std::string>(3, "Please enter digits only."));
    // A refused entry adds no row, so the model still has the one empty row it started with.
    EXPECT_EQ(model.GetRowCount(), 1u);
}

TEST_F(PointsSchemeModelsTest, RowsGiveTheTable) {
    // Only the end of the table is trimmed. A zero in the middle has to stay, because dropping it
    // would move later points up a place: in the first case 15 belongs to fourth place, not third.
    const struct {
        const char* what;
        std::vector<std::string> typed;
        std::vector<double> table;
    } cases[] = {
        {"a zero kept inside, the empty last row dropped",
         {"25", "20", "0", "15"},
         {25, 20, 0, 15}},
        {"a zero in the last row dropped", {"25", "20", "0"}, {25, 20}},
        {"decimals", {"12,5", "7.25"}, {12.5, 7.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PointsEditModel model(m_list, nullptr);
        model.Load();
        Type(model, c.typed);
        // Enter on the last row added one after it.
        EXPECT_EQ(model.GetRowCount(), c.typed.size() + 1);
        if (c.typed.back() == "0") {
            // The zero typed last stands in the last row once the empty one is deleted.
            model.DeleteRow(model.GetRowCount() - 1);
        }
        EXPECT_EQ(model.BuildTable(), c.table);
    }

    // Deleting row 3 of 5 moves the rows after it up.
    PointsEditModel model(m_list, nullptr);
    model.Load();
    Type(model, {"10", "8", "6", "4"});
    ASSERT_EQ(model.GetRowCount(), 5u);
    // Rows count from 0, so index 2 is the third row, the one with "6".
    model.DeleteRow(2);
    ASSERT_EQ(model.GetRowCount(), 4u);
    const std::vector<std::string> points = {"10", "8", "4", ""};
    for (size_t row = 0; row < 4; ++row) {
        EXPECT_EQ(model.GetPointsText(row), points[row]);
        // Positions come from the row index alone, so they stay 1 to 4 without gaps after a
        // delete.
        EXPECT_EQ(PointsEditModel::GetPositionText(row), std::to_string(row + 1));
    }
}

TEST_F(PointsSchemeModelsTest, LoadsRulesAndKeepsBuiltInNamesAndTables) {
    using R = PointsEditModel;
    // Without a scheme the model starts a new one, with one empty row, no name and preset rules.
    PointsEditModel fresh(m_list, nullptr);
    fresh.Load();
    EXPECT_EQ(fresh.GetRowCount(), 1u);
    EXPECT_EQ(fresh.GetName(), "");
    EXPECT_TRUE(fresh.IsTableEditable());
    const std::vector<int32_t> preset = {fresh.GetRuleMethod(R::kDNS), fresh.GetRuleMethod(R::kDNF),
                                         fresh.GetRuleMethod(R::kDQ),
                                         fresh.GetRuleMethod(R::kNotClassified)};
    EXPECT_EQ(preset, (std::vector<int32_t>{2, 2, 0, 2}));

    CPointsScheme* club = m_list.FindByName("Club");
    // The scheme keeps its rules by text key, and the model reaches the same ones through its own
    // constants.
    club->SetMethod("DNF", 1);
    club->SetOtherPoints("DNF", 2.5);
    PointsEditModel edit(m_list, club);
    edit.Load();
    // Three points from the file and the empty row for typing.
    EXPECT_EQ(edit.GetRowCount(), 4u);
    EXPECT_EQ(edit.GetPointsText(1), "20");
    EXPECT_EQ(edit.GetRuleMethod(R::kDNF), 1);
    // The fixed points box goes with method 1, which DNF was just given and DNS was not.
    EXPECT_TRUE(edit.IsFixedPointsShown(R::kDNF));
    EXPECT_FALSE(edit.IsFixedPointsShown(R::kDNS));
    EXPECT_EQ(edit.GetFixedPointsText(R::kDNF), "2.5");

    // A built-in scheme keeps its name and table; its rules change, and a fixed value typed
    // while its box was hidden is read as well.
    CPointsScheme* ascending = m_list.FindByName("Built-in: Ascending scheme");
    PointsEditModel builtIn(m_list, ascending);
    builtIn.Load();
    EXPECT_FALSE(builtIn.IsTableEditable());
    EXPECT_EQ(builtIn.GetRowCount(), 1u);
    // The new name is simply not taken over: Save still succeeds, and the scheme keeps its name
    // and file.
    builtIn.SetName("Mine");
    builtIn.SetRuleMethod(R::kDQ, 2);
    // The DNS rule is not on fixed points, but its value is stored all the same, with the comma
    // read as a decimal mark.
    builtIn.SetFixedPointsText(R::kDNS, "3,5");
    ASSERT_TRUE(builtIn.Save());
    Answer();
    EXPECT_EQ(ascending->GetName(), "Built-in: Ascending scheme");
    EXPECT_TRUE(ascending->GetTable().empty());
    EXPECT_EQ(ascending->GetMethod("DQ"), 2);
    EXPECT_EQ(ascending->GetOtherPoints("DNS"), 3.5);
    EXPECT_EQ(m_server.files.count("Points\\Ascending.xml"), 1u);
}

TEST_F(PointsSchemeModelsTest, SavesNewSchemesUnderAFreeName) {
    PointsEditModel model(m_list, nullptr);
    model.Load();
    Type(model, {"30", "25,5"});
    // Refused for want of a name. The typed rows stay in the model and are saved below once the
    // name is good.
    ASSERT_FALSE(model.Save());
    // "Club" exists, and names that differ only in letter case count as the same.
    model.SetName("CLUB");
    ASSERT_FALSE(model.Save());
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Please enter the point scheme name.",
                           "The point scheme already exists, please enter another point "
                           "scheme name."}));
    // No scheme was created by the two refused saves, so nothing is left behind in the list.
    EXPECT_EQ(model.GetScheme(), nullptr);

    model.SetName("Sprint");
    ASSERT_TRUE(model.Save());
    Answer();
    ASSERT_NE(model.GetScheme(), nullptr);
    EXPECT_EQ(model.GetScheme()->GetTable(), (std::vector<double>{30, 25.5}));
    ASSERT_EQ(m_server.files.count("Points\\Sprint.xml"), 1u);
    // The stored text is parsed into a separate scheme, so the check covers writing and reading
    // back and not just the object in memory.
    CPointsScheme reread;
    reread.ReadXml("Points\\Sprint.xml", m_server.files["Points\\Sprint.xml"]);
    EXPECT_EQ(reread.GetTable(), (std::vector<double>{30, 25.5}));
    // The preset DQ method of a new scheme came through the file unchanged.
    EXPECT_EQ(reread.GetMethod("DQ"), 0);
}

TEST_F(PointsSchemeModelsTest, RenamesStoreTheNewFileBeforeTheOldGoes) {
    CPointsScheme* club = m_list.FindByName("Club");

    // A name another scheme has, letter case aside.
    PointsEditModel taken(m_list, club);
    taken.Load();
    // Differs from "cup" only in letter case. The check is made before anything is sent, so no
    // Answer() is needed.
    taken.SetName("CUP");
    EXPECT_FALSE(taken.Save());
    EXPECT_EQ(Shown().size(), 1u);

    // A store the server refuses keeps the old file and the old name.
    m_server.failWrites = true;
    // Each attempt uses a fresh model, so nothing typed in the one before carries over.
    PointsEditModel refused(m_list, club);
    refused.Load();
    refused.SetName("League");
    // Save is true because the store was sent. The refusal comes with the answer, and until then
    // the scheme must keep its old name.
    ASSERT_TRUE(refused.Save());
    Answer();
    EXPECT_EQ(club->GetName(), "Club");
    EXPECT_EQ(club->GetPath(), "Points\\Club.xml");
    EXPECT_EQ(m_server.files.count("Points\\Club.xml"), 1u);
    EXPECT_EQ(m_server.files.count("Points\\League.xml"), 0u);
    // One box for the taken name and one for the refused store.
    EXPECT_EQ(Shown().size(), 2u);

    // Stored, the scheme takes the new name and path and the old file is deleted.
    m_server.failWrites = false;
    PointsEditModel renamed(m_list, club);
    renamed.Load();
    renamed.SetName("League");
    ASSERT_TRUE(renamed.Save());
    // A single call serves both steps, the store of League.xml and then the delete of Club.xml.
    Answer();
    EXPECT_EQ(club->GetName(), "League");
    EXPECT_EQ(club->GetPath(), "Points\\League.xml");
    EXPECT_EQ(m_server.files.count("Points\\Club.xml"), 0u);
    ASSERT_EQ(m_server.files.count("Points\\League.xml"), 1u);
    EXPECT_NE(m_server.files["Points\\League.xml"].find("name=\"League\""), std::string::npos);
    // A rename changes the scheme in place, so the pointer taken at the start is still the listed
    // one.
    EXPECT_EQ(m_list.FindByName("League"), club);
    // Still the four schemes of the fixture: the rename left no second entry under the old name.
    EXPECT_EQ(Names().size(), 4u);
}

}  // namespace
