/*
 * Checks the rules for the rows of a merge, first as plain functions and then against a scripted
 * result manager. The plans for moving and renumbering are lists of row id and new place, computed
 * without a store. Move and Delete turn such a plan into queued changes and send them in one
 * commit. The fixture notes the length of the server's journal once the merge is open, so that a
 * test sees its own messages alone. Answer must be called before the store is compared, as it
 * changes with the server's reply.
 */
#include "console/timing/MergeRows.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseMerge.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/ModifyRun.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Rows = std::vector<MergeRows::RowPosition>;
using resultviews::MergeResultRow;

constexpr uint32_t kMerge = 0x20000001;

// Six rows in place 1 to 6, ids 11 to 16.
Rows SixRows() {
    Rows rows;
    for (uint16_t place = 1; place <= 6; ++place) {
        rows.push_back({10u + place, place});
    }
    return rows;
}

TEST(MergeRowsTest, AMoveShiftsTheRowsBetweenTheTwoPlaces) {
    struct Case {
        const char* what;
        uint32_t moved;
        uint16_t target;
        Rows plan;
    };
    // A plan lists the shifted rows in their old order and the moved row last. Moving 15 from
    // place 5 to 2 pushes 12, 13 and 14 down by one; 11 and 16 lie outside the range and are left
    // out. A move to the row's own place still names that row, while an unknown row gives an empty
    // plan.
    const Case cases[] = {
        {"the fifth row to 2 shifts rows 2-4 down", 15, 2, {{12, 3}, {13, 4}, {14, 5}, {15, 2}}},
        {"the second row to 5 shifts rows 3-5 up", 12, 5, {{13, 2}, {14, 3}, {15, 4}, {12, 5}}},
        {"the last row to the top", 16, 1, {{11, 2}, {12, 3}, {13, 4}, {14, 5}, {15, 6}, {16, 1}}},
        {"to its own place", 13, 3, {{13, 3}}},
        {"a row the merge lacks", 99, 1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeRows::MovePlan(SixRows(), c.moved, c.target), c.plan) << c.what;
    }
}

TEST(MergeRowsTest, DeletedRowsLeaveTheRestNumberedFromOne) {
    // The plan covers all the rows that remain, also those whose place does not change, such as
    // 11.
    EXPECT_EQ(MergeRows::RenumberPlan(SixRows(), {12, 14}),
              (Rows{{11, 1}, {13, 2}, {15, 3}, {16, 4}}));
    EXPECT_EQ(MergeRows::RenumberPlan(SixRows(), {}), SixRows());
    EXPECT_TRUE(MergeRows::RenumberPlan({{11, 1}}, {11}).empty());
}

TEST(MergeRowsTest, EqualNonZeroPointsOfNeighboursAreTies) {
    struct Case {
        const char* what;
        double points;
        std::optional<double> above;
        std::optional<double> below;
        bool tied;
    };
    // A missing neighbour is nullopt rather than 0, so the first and last rows have nothing to
    // match on that side. Zero is excluded even when both neighbours are equal to it.
    const Case cases[] = {
        {"equal to the row above", 40.0, 50.0, 40.0, true},
        {"equal to the row below", 40.0, 40.0, 30.0, true},
        {"between other values", 40.0, 50.0, 30.0, false},
        {"0 points are never marked", 0.0, 0.0, 0.0, false},
        {"the first row", 50.0, std::nullopt, 50.0, true},
        {"alone", 50.0, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeRows::IsTied(c.points, c.above, c.below), c.tied) << c.what;
    }
}

TEST(MergeRowsTest, CellColoursAlternateAndMarkTiesAndRowsWithoutData) {
    struct Case {
        const char* what;
        int item;
        bool hasCells;
        bool tied;
        COLORREF text;
        COLORREF background;
    };
    // COLORREF holds blue, green, red from the high byte down, so 0x3232DE is a red. A tie
    // overrides the grey of odd row 3, and missing cell data overrides the white of even row 2.
    const Case cases[] = {
        {"an even row", 0, true, false, 0x000000, 0xFFFFFF},
        {"an odd row", 1, true, false, 0x000000, 0xE6E6E6},
        {"tied points", 3, true, true, 0xFFFFFF, 0x3232DE},
        {"no cell data", 2, false, false, 0x808080, 0xE6E6E6},
    };
    for (const Case& c : cases) {
        // Both start at 1, a colour that no case expects, so an output left unset would fail.
        COLORREF text = 1;
        COLORREF background = 1;
        MergeRows::CellColors(c.item, c.hasCells, c.tied, text, background);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(background, c.background) << c.what;
    }
}

TEST(MergeRowsTest, ColumnSetsTemplatesAndStatesByMerge) {
    const std::map<uint8_t, std::pair<std::string, std::string>> byType = {
        {0, {"", ""}},
        {1, {"MergePracticeQualify", "MergeQualify.PMT"}},
        {2, {"MergeRace", "MergeRace.PMT"}},
        {3, {"MergePoints", "MergePoints.PMT"}},
        {4, {"", ""}},
    };
    for (const auto& [type, names] : byType) {
        EXPECT_EQ(MergeRows::ColumnSetName(type), names.first) << int(type);
        EXPECT_EQ(MergeRows::PrintTemplate(type), names.second) << int(type);
    }
    // The bit 0x04 must be set and 0x02 clear: 0x06 has both and does not count as calculated.
    EXPECT_TRUE(MergeRows::IsCalculated(0x04));
    EXPECT_FALSE(MergeRows::IsCalculated(0x06)) << "a calculation asked for again";
    EXPECT_FALSE(MergeRows::IsCalculated(0x02));
    EXPECT_FALSE(MergeRows::IsCalculated(0x00));
}

TEST(MergeRowsTest, TheContextMenuGreysWhatCannotBeDone) {
    EnglishLanguage english;
    const auto states = [](const std::vector<ZMenuItem>& items) {
        std::vector<std::string> lines;
        for (const ZMenuItem& item : items) {
            lines.push_back(item.separator ? "-" : item.text + (item.enabled ? "" : " (grey)"));
        }
        return lines;
    };
    // With no row selected, the entries to modify and remove are left out rather than greyed.
    EXPECT_EQ(states(MergeRows::ContextMenu(0, "", false, false, nullptr)),
              (std::vector<std::string>{"Print results (grey)", "Export results (grey)", "-",
                                        "Choose columns (grey)"}));
    const std::vector<ZMenuItem> one = MergeRows::ContextMenu(1, "Anna Berg", true, true, nullptr);
    // Modify, remove, a separator, print, export, a separator and the column choice make seven.
    ASSERT_EQ(one.size(), 7u);
    EXPECT_EQ(one[0].command, MergeRows::kModify);
    EXPECT_EQ(one[0].text.find("Anna Berg") != std::string::npos, true) << one[0].text;
    EXPECT_FALSE(one[0].enabled) << "live";
    EXPECT_FALSE(one[1].enabled) << "live";
    EXPECT_TRUE(one[3].enabled);
    const std::vector<ZMenuItem> several = MergeRows::ContextMenu(2, "", false, true, nullptr);
    EXPECT_TRUE(several[0].enabled);
    EXPECT_EQ(several[1].command, MergeRows::kRemove);
    EXPECT_EQ(several[1].text.find("competitors") != std::string::npos, true) << several[1].text;
}

// A merge of six rows at the result manager, opened by the store as a window opens it.
class MergeRowsCommitTest : public ::testing::Test, public CMergeRowsObserver {
protected:
    void SetUp() override {
        m_echo.Load();
        std::vector<MergeResultRow> rows;
        for (uint16_t place = 1; place <= 6; ++place) {
            rows.push_back({10u + place, place, std::to_string(place), "First", "Last", 10.0, ""});
        }
        m_echo.SetMergeRows(kMerge, rows);
        // The attached observer makes this an open merge; its rows are there after Answer.
        CMergeRowsObserver::Attach(m_echo.Comm().FindMerge(kMerge));
        m_echo.Answer();
        ASSERT_EQ(m_echo.Comm().FindMerge(kMerge)->GetRowCount(), 6u);
        m_sent = m_echo.Journal().size();
    }
    // The observer is a base class and so is destroyed after m_echo. It has to detach here, while
    // the merge it watches still exists.
    void TearDown() override { DetachFromAll(); }

    // The places as the server now holds them, by row id.
    std::map<uint32_t, uint16_t> Places() {
        std::map<uint32_t, uint16_t> places;
        for (const MergeResultRow& row : m_echo.MergeRows(kMerge)) {
            places[row.id] = row.position;
        }
        return places;
    }
    // The places as the console's store holds them after the server's answer.
    std::map<uint32_t, uint16_t> StorePlaces() {
        std::map<uint32_t, uint16_t> places;
        // This reads through MergeRows::Sorted, but the map orders by row id, so a wrong sort
        // order would not show here.
        for (const MergeRows::RowPosition& row :
             MergeRows::Sorted(*m_echo.Comm().FindMerge(kMerge))) {
            places[row.rowId] = row.position;
        }
        return places;
    }
    std::vector<std::string> SentSince() {
        return {m_echo.Journal().begin() + static_cast<std::ptrdiff_t>(m_sent),
                m_echo.Journal().end()};
    }

    ResultManagerEcho m_echo;
    size_t m_sent = 0;
};

TEST_F(MergeRowsCommitTest, AMoveGoesOutInOneCommit) {
    // The last argument is a row, not a place: row 15 takes the place of row 12, which is 2.
    ASSERT_TRUE(MergeRows::Move(m_echo.Comm(), kMerge, 15, 12));
    m_echo.Answer();
    EXPECT_EQ(SentSince(), std::vector<std::string>{"0x0054 20000001"});
    const std::map<uint32_t, uint16_t> expected = {{11, 1}, {15, 2}, {12, 3},
                                                   {13, 4}, {14, 5}, {16, 6}};
    EXPECT_EQ(Places(), expected);
    EXPECT_EQ(StorePlaces(), expected) << "the store holds what the server sent back";
}

TEST_F(MergeRowsCommitTest, DeletionsAndTheNewNumbersGoOutInOneCommit) {
    ASSERT_TRUE(MergeRows::Delete(m_echo.Comm(), kMerge, {12, 14}));
    m_echo.Answer();
    // The new numbers go out before the deletions, as two messages from a single call.
    EXPECT_EQ(SentSince(), (std::vector<std::string>{"0x0054 20000001", "0x0055 20000001"}));
    const std::map<uint32_t, uint16_t> expected = {{11, 1}, {13, 2}, {15, 3}, {16, 4}};
    EXPECT_EQ(Places(), expected);
    EXPECT_EQ(StorePlaces(), expected);
}

TEST_F(MergeRowsCommitTest, AFailedChangeSendsNothingWithTheNextCommit) {
    // The second row's change cannot be had, after the first was queued.
    EXPECT_FALSE(MergeRows::Apply(m_echo.Comm(), kMerge, {16}, {{11, 2}, {99, 1}, {12, 3}}));
    // Row 99 fails after the change of 11 was queued. Answer has nothing to work on, since Apply
    // must not commit part of a plan.
    m_echo.Answer();
    EXPECT_TRUE(SentSince().empty());
    // An unrelated change of another window goes out alone.
    m_echo.Comm().ModifyRun(RMCommFixture::kRun)->SetRunName("Heat 2");
    // This commit would also carry anything Apply had left queued: the new place of 11 or the
    // deletion of 16.
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    EXPECT_EQ(SentSince(), std::vector<std::string>{"0x0042 40000001"});
    EXPECT_EQ(Places().size(), 6u) << "no row deleted";
    EXPECT_EQ(Places().at(11), 1u) << "no row moved";
}

TEST_F(MergeRowsCommitTest, NothingIsSentForRowsOrMergesTheStoreLacks) {
    EXPECT_FALSE(MergeRows::Move(m_echo.Comm(), kMerge, 99, 12));
    EXPECT_FALSE(MergeRows::Move(m_echo.Comm(), kMerge, 12, 99));
    EXPECT_FALSE(MergeRows::Move(m_echo.Comm(), 0x20000077, 12, 13));
    EXPECT_FALSE(MergeRows::Delete(m_echo.Comm(), kMerge, {99}));
    EXPECT_FALSE(MergeRows::Delete(m_echo.Comm(), 0x20000077, {12}));
    // A refused call might still have queued a change, and this commit would bring it to light.
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    EXPECT_TRUE(SentSince().empty());
}

TEST_F(MergeRowsCommitTest, RowsSortByPlaceThenId) {
    CModifyMergeRow* row = m_echo.Comm().ModifyMergeRow(kMerge, 16);
    // Setting the place directly, without a plan, moves no other row, so 11 and 16 now share place
    // 1.
    row->SetPosition(1);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    const Rows sorted = MergeRows::Sorted(*m_echo.Comm().FindMerge(kMerge));
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted[0], (MergeRows::RowPosition{11, 1}));
    EXPECT_EQ(sorted[1], (MergeRows::RowPosition{16, 1})) << "equal places by id";
}

}  // namespace
