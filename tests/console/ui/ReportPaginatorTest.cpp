/*
 * Checks how report tables are cut into pages. Paginate stacks the tables one below the other and
 * changes them in place, putting a filler row without cells before a row that would cross a page
 * bottom, so that the row starts on the next page. CountPages then measures the finished layout,
 * which is why it is called after Paginate, and PageOrder turns its grid into numbered pages.
 */
#include "console/ui/ReportPaginator.h"

#include "console/ui/ZelReportTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Tables = std::vector<std::unique_ptr<CZelReportTable>>;

// A page of 686 by 920 units; the expected fillers and page counts below for portrait A4 follow
// from these two numbers.
const ZSize kA4 = ReportPaginator::GetPageSize(ReportPaginator::kPaperA4, false);

// One table with a row per height and one column of the width.
Tables TableOf(const std::vector<int>& heights, int width = 100) {
    Tables tables;
    tables.push_back(std::make_unique<CZelReportTable>(nullptr));
    tables.back()->AddColumn(width, CZelReportColumn::kLeft, nullptr);
    for (const int height : heights) {
        // The one cell tells a real row from a filler, which has none.
        tables.back()->AddRow(height, nullptr)->AddCell("x", nullptr);
    }
    return tables;
}

std::vector<int> Heights(const CZelReportTable& table) {
    std::vector<int> heights;
    for (const auto& row : table.Rows()) {
        heights.push_back(row->GetHeight());
    }
    return heights;
}

TEST(ReportPaginatorTest, PaperSizesInReportUnitsLessTheFooter) {
    // The footer takes 50 units off the height in either orientation: A4 is 686 by 970 before it,
    // so portrait leaves 920 and landscape 686 - 50 = 636. Paper 0 gets the size of Letter.
    const struct {
        int paper;
        bool landscape;
        ZSize size;
    } cases[] = {
        {ReportPaginator::kPaperA4, false, {686, 920}},
        {ReportPaginator::kPaperA4, true, {970, 636}},
        {ReportPaginator::kPaperLetter, false, {705, 861}},
        {0, false, {705, 861}},
        {ReportPaginator::kPaperLegal, false, {702, 1110}},
        {ReportPaginator::kPaperExecutive, false, {601, 819}},
        {ReportPaginator::kPaperA3, false, {970, 1322}},
        {ReportPaginator::kPaperA5, true, {686, 433}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportPaginator::GetPageSize(c.paper, c.landscape), c.size)
            << c.paper << " " << c.landscape;
    }
}

TEST(ReportPaginatorTest, HundredRowsOnA4GetOneFillerBeforeRow66) {
    Tables tables = TableOf(std::vector<int>(100, 14));
    ReportPaginator::Paginate(tables, kA4.cy);
    const auto& rows = tables[0]->Rows();
    // Stops the test here on a wrong count, since the lines below index into the rows.
    ASSERT_EQ(rows.size(), 101u);
    // 65 rows of 14 reach 910 and the next would end at 924, past 920, so a filler of 10 takes
    // index 65 and the real row moves to 66. The table's height includes the filler: 100 * 14 + 10
    // = 1410.
    EXPECT_EQ(rows[65]->GetHeight(), 10);
    EXPECT_EQ(rows[65]->GetCellCount(), 0u);
    EXPECT_EQ(rows[66]->GetCellCount(), 1u);
    EXPECT_EQ(tables[0]->height, 1410);
    const ReportPaginator::Grid grid = ReportPaginator::CountPages(tables, kA4);
    EXPECT_EQ(grid.across, 1);
    EXPECT_EQ(grid.down, 2);
}

TEST(ReportPaginatorTest, LayoutsAndPageCounts) {
    // A row may end exactly on the page bottom: 906 + 14 = 920 needs no filler. A row taller than
    // a page is cut to one page: after 14 comes a filler of 906, then 2000 becomes 920, and the
    // last 14 brings the total to 1854, hence three pages down. An empty table still counts as one
    // page.
    const struct {
        const char* name;
        std::vector<int> heights;
        int width;
        std::vector<int> after;
        int across;
        int down;
    } cases[] = {
        {"row ends at the page bottom", {906, 14, 14}, 100, {906, 14, 14}, 1, 2},
        {"exactly one page", std::vector<int>(46, 20), 686, std::vector<int>(46, 20), 1, 1},
        {"one unit more", {920, 1}, 687, {920, 1}, 2, 2},
        {"row taller than a page", {14, 2000, 14}, 100, {14, 906, 920, 14}, 1, 3},
        {"row of exactly a page after others", {14, 920}, 100, {14, 906, 920}, 1, 2},
        {"empty table", {}, 0, {}, 1, 1},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because Paginate adds rows and changes heights in the tables
        // it is given.
        Tables tables = TableOf(c.heights, c.width);
        ReportPaginator::Paginate(tables, kA4.cy);
        EXPECT_EQ(Heights(*tables[0]), c.after) << c.name;
        const ReportPaginator::Grid grid = ReportPaginator::CountPages(tables, kA4);
        EXPECT_EQ(grid.across, c.across) << c.name;
        EXPECT_EQ(grid.down, c.down) << c.name;
    }
}

TEST(ReportPaginatorTest, TablesFollowOneAnotherAcrossPages) {
    Tables tables = TableOf({900});
    Tables second = TableOf({14, 14});
    // Moves ownership of the table, leaving a null pointer in second, which is not used again.
    tables.push_back(std::move(second[0]));
    ReportPaginator::Paginate(tables, kA4.cy);
    EXPECT_EQ(tables[0]->y, 0);
    EXPECT_EQ(tables[1]->y, 900);
    // 900 + 14 fits, the next 14 would cross: a filler of 6.
    EXPECT_EQ(Heights(*tables[1]), (std::vector<int>{14, 6, 14}));
}

TEST(ReportPaginatorTest, PagesAreNumberedDownEachColumnThenAcross) {
    // One unit more than two page widths, 1373, forces a third page across; with two down that
    // makes six.
    Tables tables = TableOf(std::vector<int>(100, 14), 686 * 2 + 1);
    ReportPaginator::Paginate(tables, kA4.cy);
    const ReportPaginator::Grid grid = ReportPaginator::CountPages(tables, kA4);
    ASSERT_EQ(grid.Total(), 6);
    const std::vector<ReportPaginator::Page> pages = ReportPaginator::PageOrder(grid);
    const int expected[][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {1, 1, 4}, {2, 0, 5}, {2, 1, 6}};
    ASSERT_EQ(pages.size(), 6u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].across, expected[i][0]);
        EXPECT_EQ(pages[i].down, expected[i][1]);
        EXPECT_EQ(pages[i].number, expected[i][2]);
    }
}

TEST(ReportPaginatorTest, LandscapeAndLetterCutAtTheirOwnHeights) {
    for (const ZSize page : {ReportPaginator::GetPageSize(ReportPaginator::kPaperA4, true),
                             ReportPaginator::GetPageSize(ReportPaginator::kPaperLetter, false)}) {
        Tables tables = TableOf(std::vector<int>(100, 14));
        ReportPaginator::Paginate(tables, page.cy);
        int y = 0;
        for (const auto& row : tables[0]->Rows()) {
            // The remainder is the row's offset within its page, so offset plus height over the
            // page height would mean a row split between pages. Fillers are in the loop too, as
            // they take up room.
            EXPECT_LE(y % page.cy + row->GetHeight(), page.cy) << page.cy;
            y += row->GetHeight();
        }
        // Rounds up: on landscape A4, 45 rows fill 630 of 636, so two fillers of 6 bring the total
        // to 1412 and the count to 3.
        EXPECT_EQ(ReportPaginator::CountPages(tables, page).down, (y + page.cy - 1) / page.cy);
    }
}

}  // namespace
