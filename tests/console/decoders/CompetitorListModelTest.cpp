/*
 * Checks the list model by itself, without a widget or a connection: its columns, cell texts,
 * colours, menu and the adding and removal of rows. The model is filled with ids and finds the
 * competitors through the function given to its constructor, so a test puts them into
 * m_competitors and then names their ids in Fill or Add. An id that finds no competitor is allowed
 * and gives a row with empty cells.
 */
#include "console/decoders/CompetitorListModel.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Competitors held by id, as a run holds them, and a list over them.
class CompetitorListModelTest : public ::testing::Test {
protected:
    CompetitorListModelTest()
        : m_model([this](uint32_t id) -> const CBaseCompetitor* {
              // Looked up at the time of the call, so competitors added after the model was made
              // are found too. The pointer returned stays good while others are added, because a
              // std::map does not move its elements.
              const auto it = m_competitors.find(id);
              return it != m_competitors.end() ? &it->second : nullptr;
          }) {}

    CBaseCompetitor& Add(uint32_t id, const std::string& number, const std::string& last) {
        CBaseCompetitor& competitor = m_competitors[id];
        competitor.SetId(id);
        competitor.SetNumber(number);
        competitor.SetLastName(last);
        // Comes after the last name is set, since the full name is built from it; the Name column
        // shows the result, "Berg" for a competitor with no first name.
        competitor.BuildFullName();
        return competitor;
    }

    // The fields "lgHeader_CarAdditional0" to "lgHeader_CarAdditional10", in that order.
    void SetElevenFields() {
        std::vector<const CBaseField*> fields;
        for (int i = 0; i <= 10; ++i) {
            auto field = std::make_unique<CBaseField>();
            const std::string name = "lgHeader_CarAdditional" + std::to_string(i);
            field->SetFieldName(name);
            field->SetCaption(i == 10 ? "Pit crew" : name);
            // The widths run from 60 to 70 and differ for each field, so the last column's 70
            // shows that it took its width from field 10.
            field->SetSize1(60 + i);
            // The model receives plain pointers and m_fields keeps the objects alive. Moving the
            // unique_ptr afterwards leaves the field at the same address.
            fields.push_back(field.get());
            m_fields.push_back(std::move(field));
        }
        m_model.SetFields(fields);
    }

    EnglishLanguage m_english;
    std::map<uint32_t, CBaseCompetitor> m_competitors;
    std::vector<std::unique_ptr<CBaseField>> m_fields;
    CompetitorListModel m_model;
};

TEST_F(CompetitorListModelTest, SkipsTheNinthAndTenthFieldsAndKeepsEachColumnOnItsOwnField) {
    SetElevenFields();
    std::vector<std::string> captions;
    std::vector<int> fields;
    for (const CompetitorListModel::Column& column : m_model.Columns()) {
        captions.push_back(column.caption);
        fields.push_back(column.field);
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{"ID", "Number", "Name", "Class", "Tx.No.", "Registration",
                                        "Nat/State", "Sponsor", "Make", "Hometown", "Club",
                                        "Model/Engine", "Tires", "Email", "Pit crew"}));
    // The six fixed columns have no field and carry -1. Fields 8 and 9 get no column, so from
    // there on column and field drift apart: column 13 is field 7 and column 14 is field 10.
    EXPECT_EQ(fields, (std::vector<int>{-1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(m_model.Columns().back().width, 70);

    CBaseCompetitor& competitor = Add(5, "7", "Berg");
    competitor.SetTexts(
        {"NL", "Acme", "", "", "", "", "", "anna@example.org", "nine", "ten", "Crew B"});
    m_model.Fill({5});
    EXPECT_EQ(m_model.CellText(0, 6), "NL");
    EXPECT_EQ(m_model.CellText(0, 13), "anna@example.org");
    // Counting columns straight on from field 7 would give "nine" here; the stored field index
    // leads to the eleventh text.
    EXPECT_EQ(m_model.CellText(0, 14), "Crew B");
}

TEST_F(CompetitorListModelTest, CellTextsOfEveryKindOfCompetitor) {
    CBaseCompetitor& full = Add(0x2A, "7", "Berg");
    full.SetRegistration("R-7");
    full.SetClass("Pro");
    full.SetTransponders({1001});
    Add(0x2B, "", "Cole").SetRegistration("R-8");  // no number, no transponder
    // A transponder of 0xFFFFFFFF reads "Unassigned", which is not the same as having none at all,
    // shown as "-" for 0x2B.
    Add(0x2C, "9", "Dorn").SetTransponders({0xFFFFFFFF});
    // 0x2D is in nobody's hands: its row 3 exists but is empty, just as row 4, past the end, reads
    // empty.
    m_model.Fill({0x2A, 0x2B, 0x2C, 0x2D});
    struct Cell {
        int row;
        int column;
        const char* text;
    };
    const Cell cells[] = {
        {0, 0, "0x0000002A"}, {0, 1, "7"},          {0, 2, "Berg"}, {0, 3, "Pro"},
        {0, 4, "1001"},       {0, 5, "R-7"},        {1, 1, "----"}, {1, 4, "-"},
        {1, 5, "R-8"},        {2, 4, "Unassigned"}, {3, 0, ""},     {4, 0, ""},
    };
    for (const Cell& cell : cells) {
        EXPECT_EQ(m_model.CellText(cell.row, cell.column), cell.text)
            << cell.row << "/" << cell.column;
    }

    m_model.Remove({0x2A, 0x2D});
    EXPECT_EQ(m_model.RowCount(), 2);
    m_model.Add({0x2A});
    // Removing left 0x2B and 0x2C in rows 0 and 1. The returning competitor goes to the end and
    // does not get its former row 0 back.
    EXPECT_EQ(m_model.RowId(2), 0x2A);
    // A competitor that comes back while listed keeps its one row.
    m_model.Add({0x2B, 0x2A, 0x2E});
    // Two of the three ids are listed already, so 3 rows become 4, and the new id follows at the
    // end.
    EXPECT_EQ(m_model.RowCount(), 4);
    EXPECT_EQ(m_model.RowId(3), 0x2E);
}

TEST_F(CompetitorListModelTest, TheMenuOffersWhatActsOnTheSelectionAndTheOwner) {
    Add(1, "7", "Berg");
    Add(2, "8", "Cole");
    m_model.Fill({1, 2});
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool ownerIsRun;
        std::vector<std::string> texts;
    };
    // With several rows selected, editing names the first of them while deleting speaks of them
    // together.
    const Case cases[] = {
        {"RunNothingSelected", {}, true, {"&New competitor\t(Insert)"}},
        {"RunOneSelected",
         {1},
         true,
         {"&New competitor\t(Insert)", "&Edit Cole\t(Enter)", "&Delete Cole\t(Delete)"}},
        {"RunTwoSelected",
         {0, 1},
         true,
         {"&New competitor\t(Insert)", "&Edit Berg\t(Enter)", "&Delete competitors\t(Delete)"}},
        // An event's competitors are edited, never added or deleted here.
        {"EventOneSelected", {0}, false, {"&Edit Berg\t(Enter)"}},
        {"EventNothingSelected", {}, false, {}},
        // A row past the end selects nothing.
        {"RowPastTheEnd", {5}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const ZMenuItem& item : m_model.ContextMenu(c.selected, c.ownerIsRun)) {
            texts.push_back(item.text);
            // Menu and IsEnabled have to agree for the same selection and owner, or a command
            // could be offered and then refused. The count comes from RowIds, which drops rows
            // past the end, so {5} counts as 0.
            EXPECT_TRUE(CompetitorListModel::IsEnabled(
                item.command, m_model.RowIds(c.selected).size(), c.ownerIsRun))
                << c.name;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
    }
    EXPECT_FALSE(CompetitorListModel::IsEnabled(CompetitorListModel::kNoCommand, 1, true));
    // The ids come in the order of the rows asked for, not in list order, and row 7 is left out.
    EXPECT_EQ(m_model.RowIds({1, 7, 0}), (std::vector<uint32_t>{2, 1}));
}

TEST_F(CompetitorListModelTest, HiddenCompetitorsAreRedOnGreyButTheirId) {
    // Column 7 exists only with additional fields, as the fixed columns end at 5.
    SetElevenFields();
    Add(1, "7", "Berg");
    Add(2, "8", "Cole").SetHidden(1);
    m_model.Fill({1, 2});
    struct Case {
        int row;
        int column;
        COLORREF text;
        COLORREF background;
    };
    // Visible rows have grey (240) in columns 0 and 7 and white in column 3. For the hidden
    // competitor columns 1 and 7 share one darker grey, so hiding overrides the column's own
    // background except in the id column.
    const Case cases[] = {
        {0, 0, RGB(0, 0, 0), RGB(240, 240, 240)},   {0, 3, RGB(0, 0, 0), RGB(255, 255, 255)},
        {0, 7, RGB(0, 0, 0), RGB(240, 240, 240)},   {1, 0, RGB(0, 0, 0), RGB(240, 240, 240)},
        {1, 1, RGB(255, 0, 0), RGB(192, 192, 192)}, {1, 7, RGB(255, 0, 0), RGB(192, 192, 192)},
    };
    for (const Case& c : cases) {
        const CompetitorListModel::Colors colors = m_model.CellColors(c.row, c.column);
        EXPECT_EQ(colors.text, c.text) << c.row << "/" << c.column;
        EXPECT_EQ(colors.background, c.background) << c.row << "/" << c.column;
    }
}

}  // namespace
