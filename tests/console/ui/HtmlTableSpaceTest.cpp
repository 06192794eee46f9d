// The white space between table rows and cells that the console's browser drops from a page,
// and what it keeps.
#include "console/ui/HtmlTableSpace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One page and the exact text that must be left of it. The whole text is compared, so a case fails
// as much for a blank too many dropped as for one too few. The first member only names the case in
// a failure.
struct SpaceCase {
    const char* what;
    std::string page;
    std::string kept;
};

// White space goes only where nothing but white space lies between two tags of the table's
// structure. With "\n x " between a row and its cell the whole run stays, line break included, and
// so does "\n" between "</table>" and "<table>", which is outside both tables. Space right after
// "<td>" belongs to the cell and stays, while a table nested in that cell loses its own again.
TEST(HtmlTableSpaceTest, DropsOnlyTheSpaceBetweenRowsAndCells) {
    const SpaceCase cases[] = {
        {"rows and cells one a line",
         "<table class=\"points\" cellspacing=\"0 px\">\n<tr class=\"odd\">\n<td "
         "class=\"pos\">1</td>"
         "\n<td> Anna  Berg </td>\r\n\t</tr>\n</table>\n<p>x</p>",
         "<table class=\"points\" cellspacing=\"0 px\"><tr class=\"odd\"><td class=\"pos\">1</td>"
         "<td> Anna  Berg </td></tr></table>\n<p>x</p>"},
        {"cells closed in their own tag, any case",
         "<TR>\n<TH colspan='8'/>\n<Td/> <th>a</th> </tR>",
         "<TR><TH colspan='8'/><Td/><th>a</th></tR>"},
        {"sections of rows",
         "<table> <thead> <tr> </tr> </thead>\n<tbody> <tr></tr> </tbody> </table>",
         "<table><thead><tr></tr></thead><tbody><tr></tr></tbody></table>"},
        {"inside a cell: text and inline elements keep their space",
         "<td> <b>a</b> <i>b</i> <table> <tr> <td> x </td> </tr> </table> </td>",
         "<td> <b>a</b> <i>b</i> <table><tr><td> x </td></tr></table> </td>"},
        {"between a table and what follows it", "</table>\n<table>\n<tr>", "</table>\n<table><tr>"},
        {"text between cells", "<tr>\n x <td>1</td> y\n<td>", "<tr>\n x <td>1</td> y\n<td>"},
        {"a \">\" in a quoted value", "<tr title=\"a > b\">\n<td title='<td>'>\n</td>\n</tr>",
         "<tr title=\"a > b\"><td title='<td>'>\n</td></tr>"},
        {"preformatted text and scripts whole",
         "<pre>\n<tr>\n<td>a</td>\n</tr>\n</PRE>\n<tr>\n<script> <tr>\n<td> </script>\n<td>",
         "<pre>\n<tr>\n<td>a</td>\n</tr>\n</PRE>\n<tr>\n<script> <tr>\n<td> </script>\n<td>"},
        {"a comment between rows is kept, and the space around it", "<tr> <!-- <td> --> <td>",
         "<tr> <!-- <td> --> <td>"},
        {"a tag without its end keeps the rest", "<tr>\n<td title=\"open",
         "<tr>\n<td title=\"open"},
        {"no tags", " a\n\tb ", " a\n\tb "},
        {"a stray \"<\"", "<tr> < <td> 3 <4 </td>", "<tr> < <td> 3 <4 </td>"},
        {"an unclosed preformatted block", "<pre>\n<tr>\n<td>", "<pre>\n<tr>\n<td>"},
        {"empty", "", ""},
    };
    // The failure text carries the case's name, because two pages that differ in blanks alone are
    // hard to tell apart.
    for (const SpaceCase& c : cases) {
        EXPECT_EQ(HtmlTableSpace::Drop(c.page), c.kept) << c.what;
    }
}

}  // namespace
