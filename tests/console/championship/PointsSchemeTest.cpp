// A points scheme as the console edits it: the points of positions and statuses, the scheme file
// read by the rule the result engine shares, and the file written back.
#include "console/championship/PointsScheme.h"

#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Championship::CPointsScheme;

// Neither 0 nor 18 has a status key, so both score by position, or by the NOT_CLASSIFIED rule when
// the row is not classified.
constexpr int32_t kActive = 0;
constexpr int32_t kPastChampion = 18;

// WriteXml returns bytes; as a string they can be compared with literals and given back to
// ReadXml.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const std::vector<double> kTopThree{25.0, 18.0, 15.0};

TEST(PointsSchemeTest, PointsOfPositionsAndStatuses) {
    // The table 25, 18, 15 with the construction defaults, and with one change each.
    CPointsScheme table;
    CPointsScheme ascending;
    CPointsScheme descending;
    CPointsScheme unclassifiedFixed;
    CPointsScheme disqualifiedFixed;
    // GetTable returns the scheme's own table by reference, so assigning to it replaces the table
    // in place. All five schemes get the same one, and the differences in points come from the
    // calls below.
    for (CPointsScheme* scheme :
         {&table, &ascending, &descending, &unclassifiedFixed, &disqualifiedFixed}) {
        scheme->GetTable() = kTopThree;
    }
    // Types 1 and 2 leave the table unused. Type 1 gives the position itself, so position 3 scores
    // 3. Type 2 counts down from the size of the group: of 10, position 1 scores 10, position 10
    // scores 1, and position 12 scores 0 instead of a negative number.
    ascending.SetAssignType(1);
    descending.SetAssignType(2);
    // Method 1 gives the fixed points set beside it, whatever the position; both calls are needed
    // to get 5.
    unclassifiedFixed.SetMethod("NOT_CLASSIFIED", 1);
    unclassifiedFixed.SetOtherPoints("NOT_CLASSIFIED", 5.0);
    // The statuses 3 and 7 share the DQ rule. The method is set through one and the points through
    // the other, and both statuses then score 5.
    disqualifiedFixed.SetMethod(3, 1);
    disqualifiedFixed.SetOtherPoints(7, 5.0);
    struct Case {
        const char* what;
        const CPointsScheme* scheme;
        int32_t position;
        int32_t status;
        int32_t count;
        bool classified;
        double points;
    };
    // By default a disqualified entry scores 0, and the other rules give the points of the
    // position. The status is looked at before the classified flag: status 2 at position 2, not
    // classified, scores 18 by its own DNF rule and not the 5 of the NOT_CLASSIFIED rule. Status
    // 18 has no rule of its own, so the flag decides there. A fixed rule also holds beyond the
    // table, as position 40 shows.
    const Case cases[] = {
        {"first", &table, 1, kActive, 10, true, 25.0},
        {"beyond the table", &table, 4, kActive, 10, true, 0.0},
        {"position 12 of a table of 3", &table, 12, kActive, 10, true, 0.0},
        {"position 0", &table, 0, kActive, 10, true, 0.0},
        {"ascending", &ascending, 3, kActive, 10, true, 3.0},
        {"descending first", &descending, 1, kActive, 10, true, 10.0},
        {"descending last", &descending, 10, kActive, 10, true, 1.0},
        {"descending beyond the count", &descending, 12, kActive, 10, true, 0.0},
        {"disqualified 3", &table, 1, 3, 10, true, 0.0},
        {"disqualified 7", &table, 2, 7, 10, true, 0.0},
        {"did not finish 2", &table, 2, 2, 10, true, 18.0},
        {"did not finish 4", &table, 2, 4, 10, true, 18.0},
        {"did not finish 5", &table, 3, 5, 10, true, 15.0},
        {"did not start", &table, 1, 6, 10, true, 25.0},
        {"not classified", &table, 2, kActive, 10, false, 18.0},
        {"not classified, fixed", &unclassifiedFixed, 1, kActive, 10, false, 5.0},
        {"classified, fixed unclassified rule", &unclassifiedFixed, 1, kActive, 10, true, 25.0},
        {"did not finish uses its own rule", &unclassifiedFixed, 2, 2, 10, false, 18.0},
        {"disqualified, fixed", &disqualifiedFixed, 1, 3, 10, true, 5.0},
        {"disqualified, fixed, far back", &disqualifiedFixed, 40, 7, 10, true, 5.0},
        {"past champion", &table, 1, kPastChampion, 10, true, 25.0},
        {"past champion, not classified", &unclassifiedFixed, 1, kPastChampion, 10, false, 5.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scheme->GetPoints(c.position, c.status, c.count, c.classified), c.points)
            << c.what;
    }
}

TEST(PointsSchemeTest, StatusKeysMethodsAndFixedPoints) {
    CPointsScheme scheme;
    EXPECT_EQ(scheme.GetName(), "");
    EXPECT_EQ(scheme.GetPath(), "");
    EXPECT_EQ(scheme.GetAssignType(), 0);
    EXPECT_TRUE(scheme.GetTable().empty());
    struct Case {
        int32_t status;
        const char* key;
        int32_t method;
    };
    // The defaults after construction: method 2 scores the position and method 0 scores nothing.
    // The three DNF statuses share one rule, as do the two DQ statuses.
    for (const Case& c : {Case{2, "DNF", 2}, Case{4, "DNF", 2}, Case{5, "DNF", 2},
                          Case{6, "DNS", 2}, Case{3, "DQ", 0}, Case{7, "DQ", 0}}) {
        EXPECT_EQ(GetPointsStatusKey(c.status), c.key) << c.status;
        EXPECT_EQ(scheme.GetMethod(c.status), c.method) << c.status;
        EXPECT_EQ(scheme.GetOtherPoints(c.status), 0.0) << c.status;
    }
    // Keys exist for 2 to 7; the list takes the neighbours on both sides, 1 and 8, a negative
    // number and 255.
    for (const int32_t status : {0, 1, 8, 17, 18, -1, 255}) {
        EXPECT_EQ(GetPointsStatusKey(status), "") << status;
    }
    EXPECT_EQ(scheme.GetMethod("NOT_CLASSIFIED"), 2);
    // An unknown key answers -1, which can't be mistaken for method 0, the valid rule that scores
    // nothing. Its points read as 0.
    EXPECT_EQ(scheme.GetMethod("LATE"), -1);
    EXPECT_EQ(scheme.GetOtherPoints("LATE"), 0.0);
    // A rule set by status number is read by key, and the other way round, since both name the
    // same entry.
    scheme.SetMethod(6, 1);
    scheme.SetOtherPoints("DNS", 2.5);
    EXPECT_EQ(scheme.GetMethod("DNS"), 1);
    EXPECT_EQ(scheme.GetOtherPoints(6), 2.5);
}

// The built-in scheme names are compared as English text, so each test holds the English language
// for as long as it runs.
class PointsSchemeFileTest : public ::testing::Test {
protected:
    EnglishLanguage m_english;
};

TEST_F(PointsSchemeFileTest, ReaderTable) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> table;
        int32_t dqMethod;
        double dqPoints;
        int32_t dnfMethod;
        size_t skipped;
    };
    // Placed after a skipped position, these rules show that reading goes on: DQ must still come
    // out as method 1 with 5 points.
    const std::string other = "<OTHER><DQ method=\"1\" points=\"5\"/></OTHER>";
    // Positions 1 to 2000 are accepted, and position p goes to index p - 1. The table grows to the
    // highest position read and fills gaps with 0, so 3 then 1 gives 25, 0, 15. A position out of
    // range or missing is skipped and counted, without ending the read. Status rules are looked
    // for forwards, DNF before DQ, so a DQ that stands ahead of DNF is passed over and keeps its
    // defaults.
    const Case cases[] = {
        {"position 2000 is read", "<POINTS><POS pos=\"2000\" points=\"1\"/></POINTS>",
         [] {
             std::vector<double> table(2000, 0.0);
             table.back() = 1.0;
             return table;
         }(),
         0, 0.0, 2, 0},
        {"2001 is skipped",
         "<POINTS><POS pos=\"1\" points=\"25\"/><POS pos=\"2001\" points=\"9\"/>"
         "<POS pos=\"2\" points=\"18\"/>" +
             other + "</POINTS>",
         {25.0, 18.0},
         1,
         5.0,
         2,
         1},
        {"0 is skipped",
         "<POINTS><POS pos=\"0\" points=\"9\"/><POS pos=\"1\" points=\"25\"/>" + other +
             "</POINTS>",
         {25.0},
         1,
         5.0,
         2,
         1},
        {"-1 is skipped",
         "<POINTS><POS pos=\"-1\" points=\"9\"/>" + other + "</POINTS>",
         {},
         1,
         5.0,
         2,
         1},
        {"a missing position is skipped",
         "<POINTS><POS points=\"9\"/><POS pos=\"2\" points=\"18\"/>" + other + "</POINTS>",
         {0.0, 18.0},
         1,
         5.0,
         2,
         1},
        {"3 then 1 keeps the table of 3",
         "<POINTS><POS pos=\"3\" points=\"15\"/><POS pos=\"1\" points=\"25\"/></POINTS>",
         {25.0, 0.0, 15.0},
         0,
         0.0,
         2,
         0},
        {"status rules out of order: DNF found, DQ passed over",
         "<POINTS><POS pos=\"1\" points=\"25\"/><OTHER><DQ method=\"1\" points=\"9\"/>"
         "<DNF method=\"1\" points=\"4\"/></OTHER></POINTS>",
         {25.0},
         0,
         0.0,
         1,
         0},
        {"status rules before the positions are read",
         "<POINTS>" + other + "<POS pos=\"1\" points=\"25\"/></POINTS>",
         {25.0},
         1,
         5.0,
         2,
         0},
        {"no POINTS element", "<SCHEME><POS pos=\"1\" points=\"25\"/></SCHEME>", {}, 0, 0.0, 2, 0},
    };
    for (const Case& c : cases) {
        // A fresh scheme for each case, so that values not in the text show the construction
        // defaults.
        CPointsScheme scheme;
        const std::vector<std::string> skipped = scheme.ReadXml("Points\\Club.xml", c.text);
        // The path is kept even when the text has no POINTS element.
        EXPECT_EQ(scheme.GetPath(), "Points\\Club.xml") << c.what;
        EXPECT_EQ(scheme.GetTable(), c.table) << c.what;
        EXPECT_EQ(scheme.GetMethod("DQ"), c.dqMethod) << c.what;
        EXPECT_EQ(scheme.GetOtherPoints("DQ"), c.dqPoints) << c.what;
        EXPECT_EQ(scheme.GetMethod("DNF"), c.dnfMethod) << c.what;
        EXPECT_EQ(skipped.size(), c.skipped) << c.what;
    }
}

TEST_F(PointsSchemeFileTest, BuiltInAssignTypesTakeTheNameOfTheBuiltInScheme) {
    CPointsScheme descending;
    // For types 1 and 2 the name in the file gives way to the built-in one; a scheme of type 0
    // keeps the name from its file.
    descending.ReadXml("Points\\Club.xml", "<POINTS name=\"Club\" assigntype=\"2\"/>");
    EXPECT_EQ(descending.GetName(), "Built-in: Descending scheme");
    EXPECT_EQ(descending.GetPoints(1, kActive, 10, true), 10.0);
    EXPECT_EQ(descending.GetPoints(10, kActive, 10, true), 1.0);
    CPointsScheme ascending;
    ascending.ReadXml("Points\\Up.xml", "<POINTS name=\"Up\" assigntype=\"1\"/>");
    EXPECT_EQ(ascending.GetName(), "Built-in: Ascending scheme");
    CPointsScheme named;
    named.ReadXml("Points\\Club.xml", "<POINTS name=\"Club\" assigntype=\"\"/>");
    EXPECT_EQ(named.GetName(), "Club");
    EXPECT_EQ(named.GetAssignType(), 0);
}

TEST_F(PointsSchemeFileTest, WritesTheFileWithRoundTripNumbers) {
    CPointsScheme scheme;
    scheme.SetName("Club & Co");
    // The values cover whole numbers, a half, a number too small to be kept and one with six
    // decimals. 0.00005 is written as 0, while 12.345678 keeps all its digits.
    scheme.GetTable() = {25.0, 18.0, 12.5, 0.00005, 12.345678};
    scheme.SetMethod("DQ", 1);
    scheme.SetOtherPoints("DQ", -2.5);
    const std::string written = Text(scheme.WriteXml());
    // The status rules are written with DNF first, the order in which the reader looks for them;
    // with DQ ahead of DNF its rule would be lost on reading. The ampersand in the name is
    // escaped.
    EXPECT_EQ(written,
              "<POINTS name=\"Club &amp; Co\" assigntype=\"0\">\r\n"
              "<POS pos=\"1\" points=\"25\"/>\r\n"
              "<POS pos=\"2\" points=\"18\"/>\r\n"
              "<POS pos=\"3\" points=\"12.5\"/>\r\n"
              "<POS pos=\"4\" points=\"0\"/>\r\n"
              "<POS pos=\"5\" points=\"12.345678\"/>\r\n"
              "<OTHER>\r\n"
              "<DNF method=\"2\" points=\"0\"/>\r\n"
              "<DNS method=\"2\" points=\"0\"/>\r\n"
              "<DQ method=\"1\" points=\"-2.5\"/>\r\n"
              "<NOT_CLASSIFIED method=\"2\" points=\"0\"/>\r\n"
              "</OTHER>\r\n"
              "</POINTS>\r\n");

    CPointsScheme again;
    EXPECT_TRUE(again.ReadXml("Points\\Club & Co.xml", written).empty());
    EXPECT_EQ(again.GetName(), "Club & Co");
    EXPECT_EQ(again.GetTable(), (std::vector<double>{25.0, 18.0, 12.5, 0.0, 12.345678}));
    // Position 9 is beyond the table of 5, so -2.5 can come only from the DQ rule, which status 7
    // uses; negative points survive the file.
    EXPECT_EQ(again.GetPoints(9, 7, 10, true), -2.5);
    // The small value is already 0 after the first write, so a second write gives the same text.
    EXPECT_EQ(Text(again.WriteXml()), written);
}

}  // namespace
