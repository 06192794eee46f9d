// How a page differs from the page shown, when only some table rows differ: which rows, and the
// scratch page that holds them; and every other difference refused, so that the browser reads
// such a page whole.
#include "console/ui/HtmlRowChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page of two tables: the first of a header row and rows "a" to "d", the second of one row.
std::string Page(const std::vector<std::string>& rows, const std::string& head = "<p>Cup</p>") {
    std::string page = "<html><body>" + head + "<table><tr><th colspan=\"2\">Cup</th></tr>";
    for (const std::string& row : rows) {
        page += row;
    }
    return page +
           "</table><p>Legend</p><table class=\"x\"><tr><td>L</td></tr></table></body></html>";
}

const std::vector<std::string> kRows = {
    "<tr><td>1</td><td>a</td></tr>",
    "<tr class=\"odd\"><td>2</td><td>b</td></tr>",
    "<tr><td>3</td><td>c</td></tr>",
    "<tr class=\"odd\"><td>4</td><td>d</td></tr>",
};

std::vector<std::string> With(std::vector<std::string> rows, size_t index, std::string row) {
    rows[index] = std::move(row);
    return rows;
}

TEST(HtmlRowChangesTest, FindsTheChangedRowsAndTheScratchPageHoldingThem) {
    const std::string shown = Page(kRows);
    std::vector<std::string> rows = With(kRows, 1, "<tr class=\"odd\"><td>2</td><td>c</td></tr>");
    rows = With(rows, 2, "<tr><td style=\"color: red\">3</td><td><a href=\"?x\">b</a></td></tr>");
    CHtmlRowChanges changes;
    ASSERT_TRUE(changes.Find(shown, Page(rows), 4));
    ASSERT_EQ(changes.Rows().size(), 2u);
    // Rows counted with the header row, from 0; in the scratch page, only the changed ones.
    EXPECT_EQ(changes.Rows()[0].table, 0);
    EXPECT_EQ(changes.Rows()[0].row, 2);
    EXPECT_EQ(changes.Rows()[0].scratchRow, 0);
    EXPECT_EQ(changes.Rows()[1].table, 0);
    EXPECT_EQ(changes.Rows()[1].row, 3);
    EXPECT_EQ(changes.Rows()[1].scratchRow, 1);
    EXPECT_EQ(changes.Scratch(),
              "<html><body><p>Cup</p><table>" + rows[1] + rows[2] +
                  "</table><p>Legend</p><table class=\"x\"><tr><td>L</td></tr></table>"
                  "</body></html>");

    // The second table changed too: each table keeps its changed rows.
    std::string second = Page(rows);
    second.replace(second.find("<td>L</td>"), 10, "<td>M</td>");
    ASSERT_TRUE(changes.Find(shown, second, 4));
    ASSERT_EQ(changes.Rows().size(), 3u);
    EXPECT_EQ(changes.Rows()[2].table, 1);
    EXPECT_EQ(changes.Rows()[2].row, 0);
    EXPECT_EQ(changes.Rows()[2].scratchRow, 0);

    // A change in the second table only: the first keeps its first row, so that it stays a table.
    std::string legend = shown;
    legend.replace(legend.find("<td>L</td>"), 10, "<td>M</td>");
    ASSERT_TRUE(changes.Find(shown, legend, 4));
    ASSERT_EQ(changes.Rows().size(), 1u);
    EXPECT_EQ(changes.Rows()[0].table, 1);
    EXPECT_EQ(changes.Scratch(),
              "<html><body><p>Cup</p><table><tr><th colspan=\"2\">Cup</th></tr>"
              "</table><p>Legend</p><table class=\"x\"><tr><td>M</td></tr></table>"
              "</body></html>");

    // The same page: no rows.
    ASSERT_TRUE(changes.Find(shown, shown, 4));
    EXPECT_TRUE(changes.Rows().empty());
}

TEST(HtmlRowChangesTest, AnyOtherDifferenceIsADifferentPage) {
    const std::string shown = Page(kRows);
    std::vector<std::string> more = kRows;
    more.push_back("<tr><td>5</td><td>e</td></tr>");
    std::vector<std::string> twoChanged =
        With(With(kRows, 0, "<tr><td>1</td><td>z</td></tr>"), 3, "<tr><td>4</td><td>y</td></tr>");
    const std::string different[] = {
        // Outside the rows.
        Page(kRows, "<p>Club Cup</p>"),
        // More rows.
        Page(more),
        // A row with another cell, another span, another width, a header cell for a data cell.
        Page(With(kRows, 0, "<tr><td>1</td><td>a</td><td>x</td></tr>")),
        Page(With(kRows, 0, "<tr><td colspan=\"2\">1</td></tr>")),
        Page(With(kRows, 0, "<tr><td width=\"30\">1</td><td>a</td></tr>")),
        Page(With(kRows, 0, "<tr><th>1</th><td>a</td></tr>")),
        // Things the search cannot vouch for.
        Page(With(kRows, 0, "<tr><td>1</td><td><table><tr><td>a</td></tr></table></td></tr>")),
        Page(With(kRows, 0, "<tr><td>1<!-- </tr> --></td><td>a</td></tr>")),
        Page(With(kRows, 0, "<tr><td>1</td><td>a</td>")),
    };
    CHtmlRowChanges changes;
    for (const std::string& page : different) {
        EXPECT_FALSE(changes.Find(shown, page, 4)) << page;
    }
    // More rows changed than allowed.
    EXPECT_TRUE(changes.Find(shown, Page(twoChanged), 2));
    EXPECT_FALSE(changes.Find(shown, Page(twoChanged), 1));
}

TEST(HtmlRowChangesTest, ASkeletonIsTheCellsTagsSpansAndWidths) {
    EXPECT_EQ(CHtmlRowChanges::Skeleton(
                  "<tr class=\"odd\"><td align=\"right\" width=\"35\" style=\"x\">1</td>"
                  "<TD COLSPAN = '2'>a</TD><th rowspan=3 bgcolor=red/><thead></tr>"),
              "td(width=35;)TD(colspan=2;)th(rowspan=3;)");
    EXPECT_EQ(CHtmlRowChanges::Skeleton("<tr><td>1</td><td>2</td></tr>"), "td()td()");
    EXPECT_EQ(CHtmlRowChanges::Skeleton("<tr></tr>"), "");
}

}  // namespace
