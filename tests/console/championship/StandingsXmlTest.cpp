// The standings as the XML document of the online results service, read back through the XML
// reader: its three top-level elements, the drops attribute and the numbers' form.
#include "console/championship/Championship.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/championship/HtmlTree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Championship;
using ChampionshipRounds::AddRound;
using ChampionshipRounds::Entry;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Builds small championships, takes their standings as XML text and compares the parsed elements
// with literal names and attributes. Tests fill the shared championship first and then call
// Document, which calculates, writes and parses in one go and returns the three top elements in
// order: the championship, its events, its competitors. Attributes are compared as ordered pairs,
// so their order in the document counts as well as their values.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

class StandingsXmlTest : public ::testing::Test {
protected:
    StandingsXmlTest() {
        m_championship.SetId("0123456789abcdef0123456789abcdef");
        m_championship.SetName("Club Cup");
        m_championship.SetSeason("2026");
        m_championship.SetClass("Pro");
    }

    std::vector<HtmlNode> Document() {
        m_championship.Calculate();
        const std::string text = m_championship.GetStandingsXml();
        // A search backwards from position 0 can only match at the very start, so this asks
        // whether the text begins with the declaration.
        EXPECT_EQ(text.rfind(kDeclaration, 0), 0u) << text.substr(0, 60);
        std::vector<HtmlNode> top = ReadHtmlTree(text, true);
        EXPECT_EQ(top.size(), 3u);
        // A failed EXPECT does not stop the test, so the list is brought to three elements either
        // way; the callers index up to top[2] without a check of their own.
        top.resize(3);
        return top;
    }

    CChampionship m_championship{1, 7};
};

TEST_F(StandingsXmlTest, ARoundMissedHasAnEventWithoutAttributesAndEmptyResults) {
    // Only number 9 drives the first round and only number 7 the second, so each has one round
    // missed. Number 7 leads with 12.345678 + 0.00005 = 12.345728 points against 5.
    AddRound(m_championship, 2, {{.number = "9", .position = "1", .rows = {{1, 5, "1"}}}});
    AddRound(m_championship, 2,
             {{.number = "7",
               .cls = "Pro",
               .position = "2",
               .rows = {{1, 12.345678, "2"}, {2, 0.00005, "DNF"}},
               .firstName = "Ann",
               .lastName = "Lee"}});
    m_championship.GetRound(1)->SetDate("2026-05-01");
    const std::vector<HtmlNode> top = Document();
    EXPECT_EQ(top[0].name, "championship");
    EXPECT_EQ(top[0].attributes, (Attributes{{"id", "0123456789abcdef0123456789abcdef"},
                                             {"name", "Club Cup"},
                                             {"season", "2026"},
                                             {"class", "Pro"}}));
    EXPECT_TRUE(top[0].children.empty());

    EXPECT_EQ(top[1].name, "events");
    ASSERT_EQ(top[1].children.size(), 2u);
    const HtmlNode& event = top[1].children[1];
    EXPECT_EQ(event.attributes, (Attributes{{"name", "Round 2"}, {"date", "2026-05-01"}}));
    ASSERT_EQ(event.children.size(), 2u);
    EXPECT_EQ(event.children[1].attributes, (Attributes{{"name", "Heat 2"}, {"shortname", "H2"}}));

    EXPECT_EQ(top[2].name, "competitors");
    ASSERT_EQ(top[2].children.size(), 2u);
    const HtmlNode& ann = top[2].children[0];
    EXPECT_EQ(ann.attributes, (Attributes{{"no", "7"},
                                          {"firstname", "Ann"},
                                          {"lastname", "Lee"},
                                          {"class", "Pro"},
                                          {"position", "1"},
                                          {"total", "12.3457"},
                                          {"diff", "0"},
                                          {"gap", "0"}}));
    ASSERT_EQ(ann.children.size(), 2u);
    // The missed round keeps its element, with an empty one for each of its two runs, so a
    // competitor's children still line up by index with the events.
    EXPECT_TRUE(ann.children[0].attributes.empty());
    ASSERT_EQ(ann.children[0].children.size(), 2u);
    EXPECT_TRUE(ann.children[0].children[0].attributes.empty());
    EXPECT_TRUE(ann.children[0].children[1].attributes.empty());
    // The position is the one entered with the round, 2, although nobody else took part in it; the
    // 1 above is the place in the standings.
    EXPECT_EQ(ann.children[1].attributes, (Attributes{{"points", "12.3457"}, {"position", "2"}}));
    EXPECT_EQ(ann.children[1].children[0].attributes,
              (Attributes{{"points", "12.3457"}, {"position", "2"}}));
    // A very small number is written as 0, not in the exponent form 5e-05, and a position that is
    // no number passes through as text.
    EXPECT_EQ(ann.children[1].children[1].attributes,
              (Attributes{{"points", "0"}, {"position", "DNF"}}));
    // The gap is taken from the unrounded totals: 12.345728 - 5 = 7.345728, written with six
    // significant digits. Without the 0.00005 that is shown as 0 it would read 7.34568.
    EXPECT_EQ(top[2].children[1].Attribute("gap"), "7.34573");
}

TEST_F(StandingsXmlTest, DroppedPointsAreCarriedOnlyWhereSomethingCanBeDropped) {
    struct Case {
        int32_t validMethod;
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {kValidAll, {}},
        {kValidEvents, {"4", "0"}},
        {kValidRuns, {"4", "0"}},
    };
    for (const Case& c : cases) {
        m_championship.SetValidMethod(c.validMethod);
        // With one result counting, number 1 keeps 10 and drops 4, while number 2 has only its 6
        // and drops 0. That 0 is still written. Each round has a single run, so counting by rounds
        // and by runs drop the same points.
        m_championship.SetValidCount(1);
        // The cases share the fixture's championship, so the rounds of the case before are taken
        // out first; otherwise their points would count again.
        while (m_championship.GetRoundCount() > 0) {
            m_championship.RemoveRound(m_championship.GetRound(0));
        }
        AddRound(m_championship, 1,
                 {{.number = "1", .position = "1", .rows = {{1, 10, "1"}}},
                  {.number = "2", .position = "2", .rows = {{1, 6, "2"}}}});
        AddRound(m_championship, 1, {{.number = "1", .position = "2", .rows = {{1, 4, "2"}}}});
        const std::vector<HtmlNode> top = Document();
        std::vector<std::string> dropped;
        for (const HtmlNode& competitor : top[2].children) {
            if (competitor.HasAttribute("dropped")) {
                dropped.push_back(competitor.Attribute("dropped"));
                // Index 6 is directly after no, firstname, lastname, class, position and total,
                // and so before diff.
                EXPECT_EQ(competitor.AttributeNames()[6], "dropped");
            }
        }
        EXPECT_EQ(dropped, c.dropped) << c.validMethod;
    }
}

TEST_F(StandingsXmlTest, WithoutRoundsEventsAndCompetitorsHaveNoChildren) {
    // Document itself still expects three top elements here, so the two empty ones must be
    // present, not left out.
    const std::vector<HtmlNode> top = Document();
    EXPECT_TRUE(top[1].children.empty());
    EXPECT_TRUE(top[2].children.empty());
}

TEST_F(StandingsXmlTest, NamesWithMarkupCharactersStayValues) {
    const std::string name = "A<B & \"C\" 'D'";
    m_championship.SetName(name);
    AddRound(m_championship, 1,
             {{.number = "<1>", .position = "1", .rows = {{1, 3, "1"}}, .firstName = name}});
    // Written unescaped, this name would close the events element early and the parsed tree would
    // have another shape.
    m_championship.GetRound(0)->SetName("</events>");
    const std::vector<HtmlNode> top = Document();
    EXPECT_EQ(top[0].Attribute("name"), name);
    EXPECT_EQ(top[1].children[0].Attribute("name"), "</events>");
    EXPECT_EQ(top[2].children[0].Attribute("no"), "<1>");
    EXPECT_EQ(top[2].children[0].Attribute("firstname"), name);
}

}  // namespace
