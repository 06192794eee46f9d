// A list's selection kept across a sort by record id, find-next and the header's column order.
#include "console/ui/HeaderItemEx.h"
#include "console/ui/HeaderOrder.h"
#include "console/ui/ListSearch.h"
#include "console/ui/SelectionKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int, int>>;

TEST(SelectionKeeperTest, SelectedIdsFollowTheirRowsAndEqualIdsGoTogether) {
    // Record ids by row before and after a sort that reverses the rows; -1 rows have no record.
    std::vector<int> ids = {10, 11, -1, 12, 13, -1, 14};
    SelectionKeeper keeper;
    const auto idAt = [&ids](int row) { return ids[static_cast<size_t>(row)]; };
    keeper.Remember({1, 2, 4}, idAt);
    std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(keeper.RowsToSelect(7, idAt), (Runs{{1, 2}, {4, 5}}))
        << "13 at row 2, 11 at row 5, and both -1 rows (1 and 4) since one of them was selected";

    keeper.Remember({}, idAt);
    EXPECT_TRUE(keeper.RowsToSelect(7, idAt).empty()) << "nothing selected stays so";

    ids = {1, 2, 3, 4, 5, 6};
    keeper.Remember({0, 1, 2, 3}, idAt);
    ids = {9, 4, 3, 2, 1, 8};
    EXPECT_EQ(keeper.RowsToSelect(6, idAt), (Runs{{1, 4}})) << "adjacent rows make one run";
    ids = {8, 9};
    EXPECT_TRUE(keeper.RowsToSelect(2, idAt).empty()) << "ids that left the list select nothing";
}

TEST(ListSearchTest, FindNextSequences) {
    const std::vector<std::string> rows = {"12 anna berg", "7 bo dahl", "31 anders berg",
                                           "4 cara ek", "8 berglund"};
    const auto contains = [&rows](int row, const std::string& lower) {
        return rows[static_cast<size_t>(row)].find(lower) != std::string::npos;
    };
    ListSearch search;
    struct Step {
        const char* text;
        int firstSelected;
        int expected;
    };
    const std::vector<Step> steps = {
        {"BERG", -1, 0},                   // a new text starts at the top, lower-cased
        {"berg", 0, 2},                    // the same text goes on after the first selected row
        {"Berg", 2, 4},  {"berg", 4, -1},  // no wrap-around after the last match
        {"berg", -1, 0},                   // nothing selected: from the top
        {"bo", 3, 1},                      // a new text starts at the top whatever is selected
        {"zz", 0, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(search.FindNext(step.text, step.firstSelected, 5, contains), step.expected);
    }
}

TEST(HeaderOrderTest, DropPositionAndRebuiltOrder) {
    // Over item 4 (of five) right of its centre, dragging the third: position 5, after the last.
    EXPECT_EQ(HeaderOrder::DropPosition(4, true, 2), 5);
    EXPECT_EQ(HeaderOrder::DropPosition(0, false, 2), 0);
    EXPECT_EQ(HeaderOrder::DropPosition(2, false, 2), -1) << "its own left divider";
    EXPECT_EQ(HeaderOrder::DropPosition(2, true, 2), -1) << "its own right divider";
    EXPECT_EQ(HeaderOrder::DropPosition(3, false, 2), -1) << "the next item's left edge";
    EXPECT_EQ(HeaderOrder::DropPosition(1, true, 2), -1);
    EXPECT_EQ(HeaderOrder::DropPosition(-1, false, 2), -1) << "over no item";

    struct Case {
        std::vector<int> order;
        int dragged;
        int position;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 3, 4}, 2, 5, {0, 1, 3, 4, 2}},  // third right of fifth: 1 2 4 5 3
        {{0, 1, 2, 3, 4}, 2, 0, {2, 0, 1, 3, 4}},  // before the first: 3 1 2 4 5
        {{0, 1, 2, 3, 4}, 0, 3, {1, 2, 0, 3, 4}},
        {{4, 3, 2, 1, 0}, 4, 5, {3, 2, 1, 0, 4}},  // an item index, not a position
        {{0, 1, 2}, 1, 1, {0, 1, 2}},
        {{0, 1, 2}, 1, -1, {0, 1, 2}},
        {{0, 1, 2}, 1, 4, {0, 1, 2}},
        {{0, 1, 2}, 7, 0, {0, 1, 2}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(HeaderOrder::Rebuild(test.order, test.dragged, test.position), test.expected);
}

TEST(HeaderItemExTest, WidthLimits) {
    HeaderItemEx none;
    EXPECT_EQ(none.Clamp(5000), 5000) << "a new record has no limits";
    HeaderItemEx limited{0, 50, 200};
    EXPECT_EQ(limited.Clamp(10), 50);
    EXPECT_EQ(limited.Clamp(120), 120);
    EXPECT_EQ(limited.Clamp(900), 200);
    HeaderItemEx fixed{HeaderItemEx::kFixedWidth, 50, 200};
    EXPECT_EQ(fixed.Clamp(10), 10);
    EXPECT_TRUE(fixed.IsFixed());
}

}  // namespace
