// The standings page read back through the XML reader: its element tree, the view modes, the
// medal and drop classes, the tasks column, escaped texts and the file it is saved to.
#include "console/championship/Championship.h"
#include "console/championship/StandingsHtml.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/championship/HtmlTree.h"
#include "tests/core/comm/CommTestKit.h"
#include "tests/fakes/FakeModule.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Championship;
using ChampionshipRounds::AddRound;
using ChampionshipRounds::Driver;
using ChampionshipRounds::Entry;
using ChampionshipRounds::Row;
using Texts = std::vector<std::string>;

// Builds small championships in memory, renders their standings page and compares the parsed
// element tree with expected cells, classes and links. A test adds rounds, sets names or modes on
// m_championship and then calls Page, which recalculates and parses in one go; WidthDiv, Table,
// RowTexts and Classes pick parts out of the returned tree. The fixture also sets the process-wide
// current languages, which have to be in place before a page is rendered and are taken back when
// the test ends. Two derived fixtures reuse all this: one runs the same checks per view mode, the
// other adds a temporary folder for saving.
class StandingsHtmlTest : public ::testing::Test {
protected:
    StandingsHtmlTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
        m_module.SetDisplayText("Tramox Dozeze Console");
        m_championship.SetModule(&m_module);
        m_championship.SetName("Club Cup");
        m_championship.SetSeason("2026");
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while m_languages still exists. Without this it would dangle between tests.
    ~StandingsHtmlTest() override { CLanguages::SetCurrent(nullptr); }

    // The expected figures follow from these rounds: Driver 1 scores 18, 12 and 20, Driver 2
    // scores 18, 20 and 2, Driver 3 scores 12 and 16 and misses round 3. The best two rounds
    // count, so the totals are 38, 38 and 28, which gives a tie at the top.
    void ThreeRounds() { ChampionshipRounds::AddThreeRounds(m_championship); }

    // The page's "html" element.
    HtmlNode Page(bool links, bool tasks) {
        // Calculating here lets a test change rounds or settings right up to the call. Tests that
        // render or save without Page have to call Calculate themselves.
        m_championship.Calculate();
        std::vector<HtmlNode> top = ReadHtmlTree(m_championship.GetStandingsHtml(links, tasks));
        EXPECT_EQ(top.size(), 1u);
        // EXPECT_EQ does not stop the function, and ASSERT cannot be used where a value is
        // returned, so an empty result needs its own branch before front().
        return top.empty() ? HtmlNode{} : top.front();
    }
    // The result refers into the given page, so callers keep the page in a variable for as long as
    // they use it. The same holds for Table.
    static const HtmlNode& WidthDiv(const HtmlNode& page) {
        return page.Child("body").Child("div");
    }
    static const HtmlNode& Table(const HtmlNode& page) {
        // at(0) throws when the page has no points table, which fails the test instead of reading
        // past the end. A page without rounds has none, so Table and RowTexts are only for pages
        // with rounds.
        return *page.FindAll("table", "points").at(0);
    }
    // The texts of a data row's cells (rows counted from 0 after the two header rows).
    static Texts RowTexts(const HtmlNode& page, size_t row) {
        return Table(page).Child("tr", row + 2).ChildTexts();
    }
    // Lists all attributes of each cell as "name=value" in document order, not just the class. A
    // comparison therefore also fails on an extra attribute or a changed order, such as an
    // unexpected "style=color:red".
    static std::vector<Texts> Classes(const HtmlNode& row) {
        std::vector<Texts> classes;
        for (const HtmlNode& cell : row.children) {
            Texts attributes;
            for (const auto& [name, value] : cell.attributes) {
                attributes.push_back(name + "=" + value);
            }
            classes.push_back(attributes);
        }
        return classes;
    }

    // Members are destroyed in reverse order, so m_championship goes first, while the module it
    // was given still exists. Keep it declared after m_module.
    CLanguages m_languages;
    FakeModule m_module;
    CChampionship m_championship{1, 7};
};

TEST_F(StandingsHtmlTest, TheHeadCarriesTheTitleTheContentTypeAndTheStyleSheet) {
    ThreeRounds();
    const HtmlNode page = Page(false, false);
    EXPECT_EQ(page.name, "html");
    const HtmlNode& head = page.Child("head");
    EXPECT_EQ(head.Child("title").text, "Championship Standings of Club Cup");
    // The list is compared as a whole, so the order of the two attributes counts too.
    EXPECT_EQ(head.Child("meta").attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"http-equiv", "content-type"}, {"content", "text/html; charset=utf-8"}}));
    EXPECT_EQ(head.Child("style").Attribute("type"), "text/css");
    // This ties the page to GetStyleSheet, and the next test ties GetStyleSheet to the golden
    // file.
    EXPECT_EQ(head.Child("style").text, CStandingsHtml::GetStyleSheet());
}

TEST_F(StandingsHtmlTest, TheStyleSheetIsTheRulesAsWrittenSlipsIncluded) {
    // The rules of the published page as a file of their own, one rule a line.
    const std::string golden =
        ReadFile(std::string(TestLocation("TRAMOX_CHAMPIONSHIP_GOLDEN")) + "/standings-style.css");
    // Stops here on an empty golden text, which would otherwise match an empty style sheet.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(CStandingsHtml::GetStyleSheet(), golden);
    // Both odd spellings are looked up in the golden text itself, so correcting them in the sheet
    // and the golden file together still fails the test.
    EXPECT_NE(golden.find("srollbar-base-color: #EEEEEE;"), std::string::npos);
    EXPECT_NE(golden.find("margin-bottom=0;"), std::string::npos);
}

TEST_F(StandingsHtmlTest, TheBandTheTableTheLegendsAndTheBannerComeInOrder) {
    ThreeRounds();
    m_championship.SetFooter2("Organised by the club");
    const HtmlNode page = Page(false, false);
    const HtmlNode& width = WidthDiv(page);
    EXPECT_EQ(width.Attribute("style"), "width: 800");
    // ASSERT rather than EXPECT, because the lines below index up to child 6.
    ASSERT_EQ(width.children.size(), 7u);
    EXPECT_EQ(width.children[0].Attribute("class"), "headerbig");
    EXPECT_EQ(width.children[0].text, "Club Cup");
    EXPECT_EQ(width.children[1].Attribute("class"), "headerbottom");
    EXPECT_EQ(width.children[2].Attribute("class"), "headersmall");
    EXPECT_EQ(width.children[2].text, "  Season: 2026");
    EXPECT_EQ(width.children[3].Attribute("class"), "points");
    EXPECT_EQ(width.children[3].Attribute("cellspacing"), "0 px");
    EXPECT_EQ(width.children[4].Attribute("class"), "runlegend");
    EXPECT_EQ(width.children[5].Attribute("class"), "eventlegend");
    const HtmlNode& footer = width.children[6].Child("table");
    EXPECT_EQ(footer.Attribute("class"), "footer");
    ASSERT_EQ(footer.children.size(), 3u);
    // Only the second footer line was set. The first line's row is still written, with an empty
    // cell, so the second keeps its place.
    EXPECT_EQ(footer.children[0].Child("td").text, "");
    EXPECT_EQ(footer.children[1].Child("td").text, "Organised by the club");

    // Only direct children of the body count here: the width division and, after it, the banner
    // with the module's display text.
    const std::vector<const HtmlNode*> after = page.Child("body").Children("div");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]->Attribute("class"), "footer");
    EXPECT_EQ(after[1]->text, "Tramox Dozeze Console");

    const HtmlNode& events = width.children[5];
    // One row per round and no heading row, so index 2 is round 3.
    ASSERT_EQ(events.children.size(), 3u);
    EXPECT_EQ(events.children[2].ChildTexts(), (Texts{"2026-06-01", "Round 3"}));
    EXPECT_EQ(events.children[2].Child("td").Attribute("class"), "footerdate");
    EXPECT_EQ(events.children[2].Child("td", 1).Attribute("class"), "footername");
    // Each label follows a cell holding a single space, which makes nine cells. The last pair, for
    // "Dropped", is there because these rounds have drops.
    EXPECT_EQ(
        width.children[4].Child("tr").ChildTexts(),
        (Texts{"Legend", " ", "1st place", " ", "2nd place", " ", "3rd place", " ", "Dropped"}));
}

TEST_F(StandingsHtmlTest, WithoutFooterLinesThereIsNoFooterBlock) {
    ThreeRounds();
    const HtmlNode page = Page(false, false);
    // The footer block was child 6 in the test above; the six children before it remain.
    EXPECT_EQ(WidthDiv(page).children.size(), 6u);
}

// The columns of each view mode: a round's heading spans its columns, 25 wide each.
struct ViewModeCase {
    // One of the kView constants, passed to SetViewMode as it is.
    int32_t viewMode;
    // Columns per round, from which the test derives the heading's colspan and width, for example
    // 3 columns and 75.
    int32_t columns;
    // The complete second header row, including the seven standing headings before the round
    // columns. firstRow is complete in the same way.
    Texts secondHeader;
    Texts firstRow;
};

// Each case runs on a newly constructed fixture, so a view mode set by one does not reach the
// next.
class StandingsViewModeTest : public StandingsHtmlTest,
                              public ::testing::WithParamInterface<ViewModeCase> {};

TEST_P(StandingsViewModeTest, EachRoundTakesItsColumns) {
    const ViewModeCase& c = GetParam();
    ThreeRounds();
    m_championship.SetViewMode(c.viewMode);
    const HtmlNode page = Page(false, false);
    const HtmlNode& header = Table(page).Child("tr");
    EXPECT_EQ(header.Attribute("class"), "header");
    // One cell over the standing columns, one for each of the three rounds and a closing cell.
    ASSERT_EQ(header.children.size(), 5u);
    EXPECT_EQ(header.children[0].Attribute("colspan"), "7");
    // Starts at 1 to skip the cell over the standing columns. The expected date follows from r:
    // cell 1 gives "2026-04-01", cell 3 gives "2026-06-01".
    for (size_t r = 1; r <= 3; ++r) {
        const HtmlNode& cell = header.children[r];
        EXPECT_EQ(cell.AttributeNames(), (Texts{"class", "width", "colspan"}));
        EXPECT_EQ(cell.Attribute("class"), "event");
        EXPECT_EQ(cell.Attribute("width"), std::to_string(25 * c.columns));
        EXPECT_EQ(cell.Attribute("colspan"), std::to_string(c.columns));
        EXPECT_EQ(cell.text, "2026-0" + std::to_string(r + 3) + "-01");
    }
    // The closing cell spans two columns in each mode, while the rows compared below end with the
    // last round's cells.
    EXPECT_EQ(header.children[4].Attribute("colspan"), "2");
    EXPECT_EQ(Table(page).Child("tr", 1).ChildTexts(), c.secondHeader);
    EXPECT_EQ(RowTexts(page, 0), c.firstRow);
    // The standing that missed round 3 has "x" in each of its cells there.
    const Texts third = RowTexts(page, 2);
    // The loop subtracts from an unsigned size, so a row that is too short must stop the test
    // first. With three columns per round the row has 16 cells and the loop checks 13 to 15.
    ASSERT_EQ(third.size(), c.firstRow.size());
    for (size_t i = third.size() - static_cast<size_t>(c.columns); i < third.size(); ++i) {
        EXPECT_EQ(third[i], "x");
    }
}

const Texts kStandingHeadings{"Pos", "No.", "Name", "Total", "Drop", "Diff", "Gap"};
// 38 is 18 + 20, the dropped round gives 12, and the leader is 0 points away from itself.
const Texts kFirstStanding{"1", "1", "Driver 1", "38", "12", "0", "0"};

// Takes the first list by value, so the shared constants stay unchanged.
Texts Join(Texts first, const Texts& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The three modes show the same rounds: results 10 and 8 make the round total 18, 6 and 6 make 12,
// 10 and 10 make 20. The last mode puts each round's total right after its results.
INSTANTIATE_TEST_SUITE_P(
    ViewModes, StandingsViewModeTest,
    ::testing::Values(
        ViewModeCase{kViewEvent, 1, Join(kStandingHeadings, {"Total", "Total", "Total"}),
                     Join(kFirstStanding, {"18", "12", "20"})},
        ViewModeCase{kViewRun, 2, Join(kStandingHeadings, {"H1", "H2", "H1", "H2", "H1", "H2"}),
                     Join(kFirstStanding, {"10", "8", "6", "6", "10", "10"})},
        ViewModeCase{kViewRunEvent, 3,
                     Join(kStandingHeadings,
                          {"H1", "H2", "Total", "H1", "H2", "Total", "H1", "H2", "Total"}),
                     Join(kFirstStanding, {"10", "8", "18", "6", "6", "12", "10", "10", "20"})}));

TEST_F(StandingsHtmlTest, RowsAlternateAndCarryTotalsDropsAndDistances) {
    ThreeRounds();
    const HtmlNode page = Page(false, false);
    const HtmlNode& table = Table(page);
    // Two header rows and three standings.
    ASSERT_EQ(table.Children("tr").size(), 5u);
    EXPECT_EQ(table.Child("tr", 2).Attribute("class"), "even");
    EXPECT_EQ(table.Child("tr", 3).Attribute("class"), "odd");
    EXPECT_EQ(table.Child("tr", 4).Attribute("class"), "even");
    // The total equals the leader's, so both distances are 0 although the position is 2. The
    // dropped round is the one with 2 points.
    EXPECT_EQ(RowTexts(page, 1),
              (Texts{"2", "2", "Driver 2", "38", "2", "0", "0", "18", "20", "2"}));
    // The missed round takes the place of the dropped one, so 12 + 16 = 28 counts in full and Drop
    // is 0. Both standings ahead have 38, so both distances are 10.
    EXPECT_EQ(RowTexts(page, 2),
              (Texts{"3", "3", "Driver 3", "28", "0", "10", "10", "12", "16", "x"}));
    const std::vector<Texts> classes = Classes(table.Child("tr", 2));
    EXPECT_EQ(classes[0], Texts{"class=pos"});
    EXPECT_EQ(classes[1], Texts{"class=no"});
    EXPECT_EQ(classes[2], Texts{"class=name"});
    EXPECT_EQ(classes[3], Texts{"class=total"});
    EXPECT_EQ(classes[4], Texts{"class=total"});
    EXPECT_EQ(classes[5], Texts{"class=diff"});
    EXPECT_EQ(classes[6], Texts{"class=gap"});
}

TEST_F(StandingsHtmlTest, PlacesOneToThreeGetMedalsPerResultAndPerRoundAndDropsAreRed) {
    ThreeRounds();
    m_championship.SetViewMode(kViewRunEvent);
    const HtmlNode page = Page(false, false);
    const HtmlNode& table = Table(page);
    // Rounds: first 1st and 2nd (1st overall), then the dropped round 3rd and 5th (3rd
    // overall), then 1st twice.
    const std::vector<Texts> first = Classes(table.Child("tr", 2));
    // Three cells per round: two results, then the round total, whose medal classes start with
    // "e". A dropped round reddens only its total, which keeps its medal class; the results inside
    // it stay as they are.
    const std::vector<Texts> expectedFirst{
        {"class=gold"},   {"class=silver"}, {"class=egold"},
        {"class=bronze"}, {"class=result"}, {"class=ebronze", "style=color:red"},
        {"class=gold"},   {"class=gold"},   {"class=egold"}};
    EXPECT_EQ(std::vector<Texts>(first.begin() + 7, first.end()), expectedFirst);
    // The second standing's dropped round 3, where it was 4th: a bronze result, one not
    // finished (its status, a plain cell) and the round total red.
    const HtmlNode& second = table.Child("tr", 3);
    const std::vector<Texts> classes = Classes(second);
    // Cell 13 is the first one of round 3: seven standing columns plus two rounds of three cells.
    EXPECT_EQ(second.children[13].text, "2");
    EXPECT_EQ(classes[13], Texts{"class=bronze"});
    EXPECT_EQ(second.children[14].text, "DNF");
    EXPECT_EQ(classes[14], Texts{"class=result"});
    EXPECT_EQ(classes[15], (Texts{"class=eventtotal", "style=color:red"}));
    // Missing a round: plain "x" cells, the round total without colour.
    const std::vector<Texts> third = Classes(table.Child("tr", 4));
    EXPECT_EQ(third[13], Texts{"class=result"});
    EXPECT_EQ(third[15], Texts{"class=eventtotal"});
}

TEST_F(StandingsHtmlTest, AResultDroppedByTheBestResultsIsRedUnlessItHasAMedal) {
    m_championship.SetValidMethod(kValidRuns);
    m_championship.SetValidCount(2);
    m_championship.SetViewMode(kViewRun);
    // Each triple gives the result's number, its points and its place. With two results counting,
    // "1" keeps 10 + 10 and drops 8, and "2" keeps 10 + 8 and drops 1.
    AddRound(m_championship, 3,
             {Driver("1", "1", {{1, 10, "1"}, {2, 10, "1"}, {3, 8, "2"}}),
              Driver("2", "2", {{1, 8, "2"}, {2, 1, "5"}, {3, 10, "1"}})});
    const HtmlNode page = Page(false, false);
    // "1" drops its second place, "2" its fifth.
    const std::vector<Texts> first = Classes(Table(page).Child("tr", 2));
    // Cells 7 to 9 are the three results. The dropped 8 points were a second place, so the silver
    // class stands alone, without the red style.
    EXPECT_EQ(first[9], Texts{"class=silver"});
    const std::vector<Texts> second = Classes(Table(page).Child("tr", 3));
    // A dropped result has its style before its class, the other way round from a dropped round
    // total, and Classes compares in that order.
    EXPECT_EQ(second[8], (Texts{"style=color:red", "class=result"}));
    EXPECT_EQ(second[7], Texts{"class=silver"});
}

TEST_F(StandingsHtmlTest, WithValidMethodAllThereIsNoDropColumnNorDroppedLegend) {
    // No valid method is set here, so the one a new championship starts with applies.
    AddRound(m_championship, 1,
             {Driver("1", "1", {{1, 10, "1"}}), Driver("2", "2", {{1, 8, "2"}})});
    for (const bool tasks : {false, true}) {
        const HtmlNode page = Page(false, tasks);
        // Six standing columns are left without "Drop"; the tasks column makes it seven.
        EXPECT_EQ(Table(page).Child("tr").children[0].Attribute("colspan"), tasks ? "7" : "6");
        const Texts headings = Table(page).Child("tr", 1).ChildTexts();
        EXPECT_EQ(std::count(headings.begin(), headings.end(), "Drop"), 0);
        // The standing columns plus a single cell for the one round.
        EXPECT_EQ(RowTexts(page, 0).size(), tasks ? 8u : 7u);
        const Texts legend = page.FindAll("table", "runlegend").at(0)->Child("tr").ChildTexts();
        // Two fewer than the nine cells of a legend with drops: "Dropped" and the space cell
        // before it are gone.
        EXPECT_EQ(legend.size(), 7u);
        EXPECT_EQ(legend.back(), "3rd place");
        // The tasks column does not widen the page. In these tests the width is 500 without
        // rounds, 600 with one and 800 with three.
        EXPECT_EQ(WidthDiv(page).Attribute("style"), "width: 600");
    }
}

TEST_F(StandingsHtmlTest, TheTasksColumnOffersPlaceUpBelowTheFirstOfAnUnsettledTie) {
    ThreeRounds();
    const HtmlNode withTasks = Page(false, true);
    const HtmlNode& table = Table(withTasks);
    EXPECT_EQ(table.Child("tr").children[0].Attribute("colspan"), "8");
    const HtmlNode& headings = table.Child("tr", 1);
    EXPECT_EQ(headings.children[0].text, "Tasks");
    EXPECT_EQ(headings.children[0].Attribute("class"), "edit");

    const HtmlNode& first = table.Child("tr", 2);
    // The first of the tied standings has nobody to pass, so its tasks cell is empty, yet its
    // position is marked as tied like the second's.
    EXPECT_TRUE(first.children[0].children.empty());
    EXPECT_EQ(first.children[1].Attribute("class"), "tiepos");
    const HtmlNode& second = table.Child("tr", 3);
    ASSERT_EQ(second.children[0].children.size(), 1u);
    const HtmlNode& link = second.children[0].children[0];
    EXPECT_EQ(link.name, "a");
    EXPECT_EQ(link.text, "Place up");
    // The id is that of the standing to move up. The address is compared as the XML reader returns
    // it, with entities already resolved.
    EXPECT_EQ(link.attributes, (std::vector<std::pair<std::string, std::string>>{
                                   {"href", "?action=1&id=2"}, {"class", "task"}}));
    EXPECT_EQ(second.children[1].Attribute("class"), "tiepos");
    const HtmlNode& third = table.Child("tr", 4);
    EXPECT_TRUE(third.children[0].children.empty());
    EXPECT_EQ(third.children[1].Attribute("class"), "pos");

    // Without the tasks column the tie is not marked either: the same standings get the plain
    // "pos" class.
    const HtmlNode withoutTasks = Page(false, false);
    EXPECT_EQ(Table(withoutTasks).Child("tr", 1).children[0].text, "Pos");
    EXPECT_EQ(Table(withoutTasks).Child("tr", 2).children[0].Attribute("class"), "pos");
    EXPECT_TRUE(withoutTasks.FindAll("a").empty());
}

TEST_F(StandingsHtmlTest, ATieTheRuleSettledIsGreenAndOffersNoPlaceUp) {
    // Equal totals; "1" won a result, "2" none.
    AddRound(m_championship, 2,
             {Driver("1", "1", {{1, 10, "1"}, {2, 0, "5"}}),
              Driver("2", "2", {{1, 5, "2"}, {2, 5, "2"}})});
    const HtmlNode page = Page(false, true);
    for (size_t row = 0; row < 2; ++row) {
        const HtmlNode& cells = Table(page).Child("tr", row + 2);
        // The tasks cell is child 0, which moves the position to child 1. Both tied rows get the
        // settled class, not just the one that was moved ahead.
        EXPECT_EQ(cells.children[1].Attribute("class"), "tiepossolved") << row;
        EXPECT_TRUE(cells.children[0].children.empty()) << row;
    }
}

TEST_F(StandingsHtmlTest, TheLinksLeadBackToTheIndexAndToANewEventResult) {
    ThreeRounds();
    const HtmlNode page = Page(true, false);
    const HtmlNode& width = WidthDiv(page);
    // The two link blocks shift the rest: the name moves from child 0 to 1, and the points table
    // from 3 to 5, since the second link block stands right before it.
    EXPECT_EQ(width.children[0].Attribute("class"), "info");
    EXPECT_EQ(width.children[0].Child("a").text, "Click here to select another championship");
    EXPECT_EQ(width.children[0].Child("a").Attribute("href"), "?action=8");
    EXPECT_EQ(width.children[1].Attribute("class"), "headerbig");
    EXPECT_EQ(width.children[4].Attribute("class"), "info");
    EXPECT_EQ(width.children[4].Child("a").text, "Add event result");
    EXPECT_EQ(width.children[4].Child("a").Attribute("href"), "?action=3");
    EXPECT_EQ(width.children[5].Attribute("class"), "points");
}

TEST_F(StandingsHtmlTest, WithoutRoundsTheBannerClosesTheWidthDivision) {
    const HtmlNode page = Page(true, false);
    const HtmlNode& width = WidthDiv(page);
    EXPECT_EQ(width.Attribute("style"), "width: 500");
    // The index link, the three parts of the band, the hint, the link to add a result and the
    // banner.
    ASSERT_EQ(width.children.size(), 7u);
    EXPECT_EQ(width.children[4].text,
              "No event added to the championship yet. Click on 'Add event result' or click on "
              "the following link:");
    EXPECT_EQ(width.children[5].Child("a").Attribute("href"), "?action=3");
    EXPECT_EQ(width.children[6].Attribute("class"), "footer");
    EXPECT_EQ(width.children[6].text, "Tramox Dozeze Console");
    // With rounds the banner is a second division of the body; here it is inside the width
    // division, so the body has one child.
    EXPECT_EQ(page.Child("body").children.size(), 1u);
    EXPECT_TRUE(page.FindAll("table").empty());
}

TEST_F(StandingsHtmlTest, NamesWithMarkupCharactersStayText) {
    // Holds all five characters that XML reserves, both kinds of quotes included.
    const std::string name = "A<B & \"C\" 'D'";
    m_championship.SetName(name);
    m_championship.SetSeason("</div>");
    // The "&amp;" is meant literally. It must be escaped once more on the page, or the reader
    // would return a bare "&".
    m_championship.SetFooter1("<script>&amp;");
    m_module.SetDisplayText("<b>Console</b>");
    Entry entry = Driver("<7>", "1", {{1, 10, "1"}});
    entry.firstName = name;
    // Long enough to show that a name is not cut off; the row check below compares its full
    // length.
    entry.lastName = std::string(20000, 'z');
    AddRound(m_championship, 1, {entry});
    // The date is set as free text, so it needs escaping like the names.
    m_championship.GetRound(0)->SetDate("1 & 2");
    m_championship.GetRound(0)->GetResult(0)->SetShortName("<H>");
    m_championship.SetViewMode(kViewRun);
    const HtmlNode page = Page(false, false);
    EXPECT_EQ(page.Child("head").Child("title").text, "Championship Standings of " + name);
    const HtmlNode& width = WidthDiv(page);
    EXPECT_EQ(width.children[0].text, name);
    EXPECT_EQ(width.children[2].text, "  Season: </div>");
    EXPECT_EQ(RowTexts(page, 0)[1], "<7>");
    EXPECT_EQ(RowTexts(page, 0)[2], name + " " + std::string(20000, 'z'));
    EXPECT_EQ(Table(page).Child("tr").children[1].text, "1 & 2");
    // In this view mode the last heading belongs to the round's only result, so it shows the short
    // name set above.
    EXPECT_EQ(Table(page).Child("tr", 1).children.back().text, "<H>");
    EXPECT_EQ(page.FindAll("table", "footer").at(0)->Child("tr").Child("td").text, "<script>&amp;");
    EXPECT_EQ(page.Child("body").Child("div", 1).text, "<b>Console</b>");
    // A text that got through unescaped could come back as an element, so neither tag may exist in
    // the tree.
    EXPECT_TRUE(page.FindAll("script").empty());
    EXPECT_TRUE(page.FindAll("b").empty());
}

TEST_F(StandingsHtmlTest, WithoutAModuleTheBannerIsEmpty) {
    // No rounds are added, so the banner is the last child of the width division. The element is
    // still written, with no text in it.
    m_championship.SetModule(nullptr);
    const HtmlNode page = Page(false, false);
    EXPECT_EQ(WidthDiv(page).children.back().Attribute("class"), "footer");
    EXPECT_EQ(WidthDiv(page).children.back().text, "");
}

class SaveStandingsHtmlTest : public StandingsHtmlTest {
protected:
    // Only builds a path inside the test's own folder; it creates nothing, so "missing/a.html"
    // refers to a folder that does not exist.
    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }
    TempDir m_folder;
};

TEST_F(SaveStandingsHtmlTest, ALongerOldFileIsReplacedWhole) {
    ThreeRounds();
    // Saving does not go through Page, so the standings are calculated here.
    m_championship.Calculate();
    // If the page were written over the start of the old file without cutting it, a tail of "x"
    // would remain and the comparison below would fail.
    WriteFile(Path("standings.html"), std::string(200000, 'x'));
    ASSERT_EQ(m_championship.SaveStandingsHtml(Path("standings.html"), false, false), 0);
    EXPECT_EQ(ReadFile(Path("standings.html")), m_championship.GetStandingsHtml(false, false));
}

TEST_F(SaveStandingsHtmlTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
    ThreeRounds();
    m_championship.Calculate();
    // A folder in the way of the file: nothing can be renamed over it, not even by root.
    std::filesystem::create_directory(Path("taken.html"));
    EXPECT_NE(m_championship.SaveStandingsHtml(Path("taken.html"), false, false), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken.html")));
    // Here the parent folder does not exist, which is a second way to fail.
    EXPECT_NE(m_championship.SaveStandingsHtml(Path("missing/a.html"), false, false), 0);
    const std::vector<std::string> logs = commtest::LogTexts(m_module);
    // One log entry for each of the two failed saves. The list is read before the locked folder is
    // tried, so that attempt does not count.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("Club Cup"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(Path("taken.html")), std::string::npos) << logs[0];
    // Root is not held back by permission bits, so this part would not fail as expected when run
    // as root.
    if (geteuid() != 0) {
        // The old file has to be written while the folder still accepts changes.
        WriteFile(Path("locked/a.html"), "old");
        std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        // EXPECT lets the test go on after a failure, so the permissions below are restored either
        // way.
        EXPECT_NE(m_championship.SaveStandingsHtml(Path("locked/a.html"), false, false), 0);
        // Write access comes back so that the folder's contents can be deleted afterwards.
        std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadFile(Path("locked/a.html")), "old");
    }
}

}  // namespace
