// A page's style sheet read as a web browser reads it, per element; and the HTML writer's view
// form, which carries what the sheet gives each element as the element's own attributes.
#include "console/championship/HtmlWriter.h"
#include "console/championship/ViewStyles.h"
#include "tests/console/championship/HtmlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Championship::CHtmlWriter;
using Championship::CViewStyles;

// The tests compare flattened text: this helper writes declarations as "property: value;" with no
// blank between them, whereas the writer's style attributes do put one there. CViewStyles is tried
// first on its own, through Parse for one block of declarations and Resolve for an element under a
// whole sheet. It is then handed to CHtmlWriter, which that argument switches to the view form; a
// writer made without it keeps classes and sheet as given. Written pages are compared as a whole
// string or read back through ReadHtmlTree.
std::string Joined(const std::vector<CViewStyles::Declaration>& declarations) {
    std::string text;
    for (const CViewStyles::Declaration& declaration : declarations) {
        text += declaration.property + ": " + declaration.value + ";";
    }
    return text;
}

struct ParseCase {
    const char* declarations;
    const char* read;
};

// An empty expected text means that no declaration survived. The second case also shows that
// property names are lowercased, outer blanks trimmed and empty declarations between semicolons
// skipped. A border shorthand with two widths is dropped whole, while one with a style alone is
// kept.
TEST(ViewStylesTest, ReadsDeclarationsAsABrowserDoes) {
    const ParseCase cases[] = {
        {"color:red", "color: red;"},
        {"  Font-Weight : bold ;; text-align: right  ", "font-weight: bold;text-align: right;"},
        // A number apart from its unit is no length: the declaration goes.
        {"font-size:9 px; color: white", "color: white;"},
        {"margin-left: 0 px; margin-top: 10px", "margin-top: 10px;"},
        {"width: 160 px;", ""},
        // A number without a unit is a length in pages without a document type.
        {"width: 2500", "width: 2500;"},
        // No colon, or a property no browser knows.
        {"margin-bottom=0; marginheight=0; padding: 1px", "padding: 1px;"},
        {"srollbar-base-color: #EEEEEE; spacing: 1px; cellspacing: 0px", ""},
        {"color:", ""},
        // Border shorthands in the order width, style, colour, whatever order they came in.
        {"border-bottom: solid 1px black", "border-bottom: 1px solid black;"},
        {"border: black 1px solid", "border: 1px solid black;"},
        {"border-top: 2px solid #a80e0a", "border-top: 2px solid #a80e0a;"},
        {"border-right: solid", "border-right: solid;"},
        {"border-left: 1px 2px solid", ""},
        {"border-style: solid; border-width: 0px", "border-style: solid;border-width: 0px;"},
    };
    for (const ParseCase& test : cases) {
        // The input is added to the failure message because several cases expect the same empty
        // text.
        EXPECT_EQ(Joined(CViewStyles::Parse(test.declarations)), test.read) << test.declarations;
    }
}

TEST(ViewStylesTest, AClassOutweighsANameAndTheElementsOwnStyleOutweighsBoth) {
    // The first td.total rule stands before the plain td rules and must still win, so weight
    // counts before order. "table, TD ,div" must match td despite its blanks and capitals, while
    // "div td" and "a:hover" must give nothing to a plain td or a.
    const CHtmlWriter::StyleRule rules[] = {
        {"td.total", "color: green; font-weight: bold"},
        {"table, TD ,div", "font-size: 10px; color: blue"},
        {"td", "color: black; text-align: left"},
        {"td.total", "font-size:9 px; text-align: right"},
        {"a:hover", "color: black"},
        {"div td", "color: yellow"},
        {"a", "color: red"},
    };
    const CViewStyles styles(rules);
    // Blue from the group rule is replaced by black from the later td rule of equal weight.
    EXPECT_EQ(Joined(styles.Resolve("td", "", "")),
              "font-size: 10px;color: black;text-align: left;");
    // An overriding declaration moves to the end instead of keeping its old place: green follows
    // font-size, then bold, then the right alignment that replaced left. The "9 px" size is
    // dropped, so 10px stays.
    EXPECT_EQ(Joined(styles.Resolve("td", "total", "")),
              "font-size: 10px;color: green;font-weight: bold;text-align: right;");
    // Class names match without regard to case. The element's own red replaces green and moves
    // last.
    EXPECT_EQ(Joined(styles.Resolve("td", "TOTAL", "color:red")),
              "font-size: 10px;font-weight: bold;text-align: right;color: red;");
    EXPECT_EQ(Joined(styles.Resolve("td", "unknown", "")),
              "font-size: 10px;color: black;text-align: left;");
    EXPECT_EQ(Joined(styles.Resolve("a", "", "")), "color: red;") << "no hover";
    EXPECT_EQ(Joined(styles.Resolve("span", "", "")), "");
}

TEST(HtmlWriterViewFormTest, WritesEachElementsStylesAsItsOwnAttributes) {
    const CHtmlWriter::StyleRule rules[] = {
        {"table", "cellspacing: 0 px"},
        {"tr.odd", "background-color: #eeeeee"},
        {"td.pos", "font-weight: bold; width: 35px; text-align: right; background-color: red"},
        {"td.gap", "border-right: solid 1px black; width: 3em"},
        {"a", "color: #BF110B"},
    };
    const CViewStyles styles(rules);
    CHtmlWriter html(styles);
    html.BeginPage("A <title>", CHtmlWriter::StyleSheet(rules));
    // Enter makes the added element the parent of what follows; without it the next Add makes a
    // sibling, as with the first two cells. Leave goes back up one level. Class "points" has no
    // rule and is left out, and "0 px" is written as 0.
    html.Add("table").Attribute("class", "points").Attribute("cellspacing", "0 px").Enter();
    html.Add("tr").Attribute("class", "odd").Enter();
    // The sheet's width of 35px beats the attribute's 50. Alignment, background and pixel width
    // become attributes, and only the bold stays in a style.
    html.Add("td", "1").Attribute("class", "pos").Attribute("width", 50);
    // A width in em has no attribute form, so it stays in the style, followed by the cell's own
    // colour.
    html.Add("td", "x & \"y\"").Attribute("class", "gap").Attribute("style", "color:red");
    // The leading number is kept, giving colspan 2; "wide" on the last cell has none, so that
    // attribute is dropped.
    html.Add("td").Attribute("colspan", "2 columns").Enter();
    html.Add("a", "Place up").Attribute("href", "?action=1&id=2").Attribute("class", "task");
    html.Leave();
    // Left open: the text ends every element still open.
    html.Add("td").Attribute("colspan", "wide");
    EXPECT_EQ(html.GetText(),
              "<html><head><title>A &lt;title&gt;</title>"
              "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>"
              "</head><body><table cellspacing=\"0\"><tr bgcolor=\"#eeeeee\">"
              "<td align=\"right\" bgcolor=\"red\" width=\"35\" style=\"font-weight: bold;\">1</td>"
              "<td style=\"border-right: 1px solid black; width: 3em; color: red;\">"
              "x &amp; \"y\"</td>"
              "<td colspan=\"2\"><a style=\"color: #BF110B;\" href=\"?action=1&amp;id=2\">"
              "Place up</a></td><td></td></tr></table></body></html>");
}

TEST(HtmlWriterViewFormTest, ALookOfMostOfThePageGetsARuleOfItsOwn) {
    const CHtmlWriter::StyleRule rules[] = {
        {"td.e", "font-weight: bold; border-right: solid 1px black"},
        {"td.x", "color: gray"},
    };
    const CViewStyles styles(rules);
    CHtmlWriter html(styles);
    html.BeginPage("Rounds", CHtmlWriter::StyleSheet(rules));
    html.Add("table").Enter();
    html.Add("tr").Enter();
    html.Add("td", "gray").Attribute("class", "x");
    // Twelve of the thirteen cells share this look, enough for a rule in the head.
    for (int i = 0; i < 12; ++i) {
        html.Add("td", std::to_string(i)).Attribute("class", "e");
    }
    const std::string text = html.GetText();
    const std::vector<HtmlNode> page = ReadHtmlTree(text);
    ASSERT_EQ(page.size(), 1u);
    const std::vector<const HtmlNode*> cells = page[0].FindAll("td");
    ASSERT_EQ(cells.size(), 13u);
    // One cell of thirteen: a style attribute.
    EXPECT_EQ(cells[0]->Attribute("style"), "color: gray;");
    EXPECT_FALSE(cells[0]->HasAttribute("class"));
    const std::string cls = cells[1]->Attribute("class");
    // The class name is generated, so only its length and its use by all twelve cells are checked.
    EXPECT_EQ(cls.size(), 9u);
    for (size_t i = 1; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i]->Attribute("class"), cls);
        EXPECT_FALSE(cells[i]->HasAttribute("style"));
    }
    // Only the shared look reaches the head: td.x has no rule there, and the border shorthand is
    // already in its normal order.
    EXPECT_EQ(page[0].Child("head").Child("style").text,
              "td." + cls + " { font-weight: bold; border-right: 1px solid black; }\n");
}

TEST(HtmlWriterViewFormTest, ThePublishedFormIsWrittenAsBefore) {
    const CHtmlWriter::StyleRule rules[] = {{"td.pos", "font-weight: bold"}};
    // No styles are passed, so classes, the sheet's text and even the "0 px" attribute come out
    // unchanged.
    CHtmlWriter html;
    html.BeginPage("Title", CHtmlWriter::StyleSheet(rules));
    html.Add("td", "1").Attribute("class", "pos").Attribute("cellspacing", "0 px");
    const std::vector<HtmlNode> page = ReadHtmlTree(html.GetText());
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].Child("head").Child("style").text, "td.pos { font-weight: bold }\n");
    const HtmlNode& cell = page[0].Child("body").Child("td");
    EXPECT_EQ(cell.Attribute("class"), "pos");
    EXPECT_EQ(cell.Attribute("cellspacing"), "0 px");
}

}  // namespace
