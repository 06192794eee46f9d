// The points rule of the result engine: scheme texts as the console writes them (and as an
// operator may damage them), read into a scheme and asked for the points of positions and
// statuses.
#include "server/results/PointsSchemeLite.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Competitor statuses as the model numbers them.
constexpr int32_t kActive = 0;
constexpr int32_t kGarage = 1;
constexpr int32_t kDnf = 2;
constexpr int32_t kDisqualified = 3;
constexpr int32_t kRetired = 4;
constexpr int32_t kOut = 5;
constexpr int32_t kDns = 6;
constexpr int32_t kExcluded = 7;

const char* const kTopThree =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<POINTS name=\"Club\">\n"
    "  <POS pos=\"1\" points=\"25\"/>\n"
    "  <POS pos=\"2\" points=\"18\"/>\n"
    "  <POS pos=\"3\" points=\"15\"/>\n"
    "</POINTS>\n";

// The scheme's names of built-in assignments are the user's language.
class PointsSchemeLiteTest : public ::testing::Test {
protected:
    PointsSchemeLiteTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
    }
    ~PointsSchemeLiteTest() override { CLanguages::SetCurrent(nullptr); }

    static CPointsSchemeLite Read(const std::string& text) {
        CPointsSchemeLite scheme;
        scheme.Read(text);
        return scheme;
    }

    // The defaults of a scheme that read nothing: table empty, type 0, the status rules as built.
    static void ExpectDefaults(const CPointsSchemeLite& scheme) {
        EXPECT_EQ(scheme.GetAssignmentType(), 0);
        EXPECT_TRUE(scheme.GetPointsTable().empty());
        EXPECT_EQ(scheme.GetMethod(kDnf), 2);
        EXPECT_EQ(scheme.GetMethod(kDns), 2);
        EXPECT_EQ(scheme.GetMethod(kExcluded), 0);
        EXPECT_EQ(scheme.GetOtherPoints(kDnf), 0.0);
        EXPECT_EQ(scheme.GetPoints(1, kActive, 10, true), 0.0);
    }

    CLanguages m_languages;
};

TEST_F(PointsSchemeLiteTest, DefaultsBeforeAnyText) {
    const CPointsSchemeLite scheme;
    EXPECT_EQ(scheme.GetName(), "");
    ExpectDefaults(scheme);
    // Statuses without a rule of their own have no method and no fixed points.
    for (const int32_t status : {kActive, kGarage, 8, -1, 255}) {
        EXPECT_EQ(scheme.GetMethod(status), -1) << status;
        EXPECT_EQ(scheme.GetOtherPoints(status), 0.0) << status;
    }
    // Each status maps to its rule.
    EXPECT_EQ(scheme.GetMethod(kRetired), 2);
    EXPECT_EQ(scheme.GetMethod(kOut), 2);
    EXPECT_EQ(scheme.GetMethod(kDisqualified), 0);
}

TEST_F(PointsSchemeLiteTest, TableOfPositions) {
    const CPointsSchemeLite scheme = Read(kTopThree);
    EXPECT_EQ(scheme.GetName(), "Club");
    EXPECT_EQ(scheme.GetPointsTable(), (std::vector<double>{25.0, 18.0, 15.0}));
    struct Case {
        int32_t position;
        double points;
    };
    for (const Case& c : {Case{1, 25.0}, Case{2, 18.0}, Case{3, 15.0}, Case{4, 0.0}, Case{0, 0.0},
                          Case{-3, 0.0}, Case{2001, 0.0}}) {
        EXPECT_EQ(scheme.GetPoints(c.position, kActive, 20, true), c.points) << c.position;
    }
}

TEST_F(PointsSchemeLiteTest, PositionsOutOfOrderFillTheGaps) {
    const CPointsSchemeLite scheme = Read(
        "<POINTS name=\"Gaps\"><POS pos=\"3\" points=\"10\"/><POS pos=\"1\" points=\"30.5\"/>"
        "</POINTS>");
    EXPECT_EQ(scheme.GetPointsTable(), (std::vector<double>{30.5, 0.0, 10.0}));
    EXPECT_EQ(scheme.GetPoints(1, kActive, 3, true), 30.5);
    EXPECT_EQ(scheme.GetPoints(2, kActive, 3, true), 0.0);
    EXPECT_EQ(scheme.GetPoints(3, kActive, 3, true), 10.0);
}

TEST_F(PointsSchemeLiteTest, AssignmentTypesReplaceTheTableAndTheName) {
    const CPointsSchemeLite descending =
        Read("<POINTS name=\"Mine\" assigntype=\"2\"><POS pos=\"1\" points=\"99\"/></POINTS>");
    EXPECT_EQ(descending.GetAssignmentType(), 2);
    EXPECT_EQ(descending.GetName(), m_languages.GetText("lgLabel_Descending_Points"));
    EXPECT_NE(descending.GetName(), "lgLabel_Descending_Points");
    EXPECT_EQ(descending.GetPoints(1, kActive, 12, true), 12.0);
    EXPECT_EQ(descending.GetPoints(12, kActive, 12, true), 1.0);
    EXPECT_EQ(descending.GetPoints(5, kActive, 12, true), 8.0);
    // Positions beyond the count score nothing, not less than nothing.
    EXPECT_EQ(descending.GetPoints(13, kActive, 12, true), 0.0);
    EXPECT_EQ(descending.GetPoints(20, kActive, 12, true), 0.0);

    const CPointsSchemeLite ascending = Read("<POINTS name=\"Mine\" assigntype=\"1\"/>");
    EXPECT_EQ(ascending.GetName(), m_languages.GetText("lgLabel_Ascending_Points"));
    EXPECT_EQ(ascending.GetPoints(1, kActive, 12, true), 1.0);
    EXPECT_EQ(ascending.GetPoints(7, kActive, 12, true), 7.0);

    // Present but empty leaves the table in use.
    const CPointsSchemeLite empty =
        Read("<POINTS name=\"Mine\" assigntype=\"\"><POS pos=\"1\" points=\"5\"/></POINTS>");
    EXPECT_EQ(empty.GetAssignmentType(), 0);
    EXPECT_EQ(empty.GetName(), "Mine");
    EXPECT_EQ(empty.GetPoints(1, kActive, 12, true), 5.0);
}

TEST_F(PointsSchemeLiteTest, StatusRules) {
    const CPointsSchemeLite defaults = Read(kTopThree);
    const CPointsSchemeLite changed = Read(
        "<POINTS name=\"Strict\">"
        "<POS pos=\"1\" points=\"25\"/><POS pos=\"2\" points=\"18\"/>"
        "<OTHER>"
        "<DNF method=\"1\" points=\"3\"/>"
        "<DNS method=\"0\" points=\"7\"/>"
        "<DQ method=\"1\" points=\"2\"/>"
        "<NOT_CLASSIFIED method=\"1\" points=\"1.5\"/>"
        "</OTHER></POINTS>");
    struct Case {
        const CPointsSchemeLite* scheme;
        int32_t position;
        int32_t status;
        bool qualified;
        double points;
    };
    const Case cases[] = {
        // The defaults: DNF and DNS score their position, DQ nothing, an unclassified
        // competitor its position.
        {&defaults, 2, kDnf, true, 18.0},
        {&defaults, 2, kRetired, false, 18.0},
        {&defaults, 1, kDns, true, 25.0},
        {&defaults, 1, kExcluded, true, 0.0},
        {&defaults, 1, kDisqualified, false, 0.0},
        {&defaults, 3, kActive, false, 15.0},
        {&defaults, 3, kGarage, true, 15.0},
        // Changed rules: fixed points, no points.
        {&changed, 1, kDnf, true, 3.0},
        {&changed, 1, kOut, true, 3.0},
        {&changed, 1, kDns, true, 0.0},
        {&changed, 1, kExcluded, true, 2.0},
        {&changed, 2, kDisqualified, true, 2.0},
        // A status without a rule scores by the unclassified rule only when not qualified.
        {&changed, 1, kActive, false, 1.5},
        {&changed, 1, kActive, true, 25.0},
        {&changed, 2, kGarage, false, 1.5},
        // A status with a rule keeps it when not qualified.
        {&changed, 1, kDnf, false, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scheme->GetPoints(c.position, c.status, 10, c.qualified), c.points)
            << "position " << c.position << " status " << c.status << " qualified " << c.qualified;
    }
    EXPECT_EQ(changed.GetMethod(kDns), 0);
    EXPECT_EQ(changed.GetOtherPoints(kDns), 7.0);
    EXPECT_EQ(changed.GetOtherPoints(kExcluded), 2.0);
    // The unclassified rule belongs to no status.
    EXPECT_EQ(changed.GetMethod(kActive), -1);
    EXPECT_EQ(changed.GetOtherPoints(kActive), 0.0);
}

TEST_F(PointsSchemeLiteTest, AnyOtherMethodScoresThePosition) {
    const CPointsSchemeLite scheme = Read(
        "<POINTS><POS pos=\"1\" points=\"25\"/>"
        "<OTHER><DNF method=\"7\" points=\"3\"/><DNS method=\"-4\" points=\"3\"/></OTHER>"
        "</POINTS>");
    EXPECT_EQ(scheme.GetMethod(kDnf), 7);
    EXPECT_EQ(scheme.GetPoints(1, kDnf, 5, true), 25.0);
    EXPECT_EQ(scheme.GetPoints(1, kDns, 5, true), 25.0);
}

TEST_F(PointsSchemeLiteTest, StatusRulesOutOfOrderArePassedOver) {
    // DNF is found after DQ; DNS and DQ are then searched after DNF and are not there.
    const CPointsSchemeLite scheme = Read(
        "<POINTS><POS pos=\"1\" points=\"25\"/>"
        "<OTHER><DQ method=\"1\" points=\"9\"/><DNF method=\"1\" points=\"4\"/></OTHER>"
        "</POINTS>");
    EXPECT_EQ(scheme.GetMethod(kDnf), 1);
    EXPECT_EQ(scheme.GetOtherPoints(kDnf), 4.0);
    EXPECT_EQ(scheme.GetMethod(kDns), 2);
    EXPECT_EQ(scheme.GetMethod(kExcluded), 0);
    EXPECT_EQ(scheme.GetOtherPoints(kExcluded), 0.0);
    EXPECT_EQ(scheme.GetPoints(1, kExcluded, 5, true), 0.0);
}

TEST_F(PointsSchemeLiteTest, StatusRulesBeforeThePositionsAreRead) {
    const CPointsSchemeLite scheme = Read(
        "<POINTS><OTHER><DQ method=\"1\" points=\"9\"/></OTHER>"
        "<POS pos=\"1\" points=\"25\"/></POINTS>");
    EXPECT_EQ(scheme.GetPoints(1, kActive, 5, true), 25.0);
    EXPECT_EQ(scheme.GetMethod(kExcluded), 1);
    EXPECT_EQ(scheme.GetPoints(1, kExcluded, 5, true), 9.0);
}

TEST_F(PointsSchemeLiteTest, AnInvalidPositionIsSkippedAndTheReadingGoesOn) {
    for (const char* position : {"0", "2001", "-1", "", "first", "99999999999999999999"}) {
        const std::string text =
            std::string("<POINTS name=\"Cut\"><POS pos=\"1\" points=\"25\"/><POS pos=\"") +
            position +
            "\" points=\"18\"/><POS pos=\"3\" points=\"15\"/>"
            "<OTHER><DQ method=\"1\" points=\"2\"/></OTHER></POINTS>";
        CPointsSchemeLite scheme;
        const std::vector<std::string> skipped = scheme.Read(text);
        EXPECT_EQ(scheme.GetName(), "Cut") << position;
        EXPECT_EQ(scheme.GetPointsTable(), (std::vector<double>{25.0, 0.0, 15.0})) << position;
        // The status rules after it are read.
        EXPECT_EQ(scheme.GetMethod(kExcluded), 1) << position;
        ASSERT_EQ(skipped.size(), 1u) << position;
        EXPECT_NE(skipped[0].find(std::string("\"") + position + "\""), std::string::npos);
    }
    // The ends of the range are valid.
    const CPointsSchemeLite ends =
        Read("<POINTS><POS pos=\"2000\" points=\"1\"/><POS pos=\"1\" points=\"50\"/></POINTS>");
    ASSERT_EQ(ends.GetPointsTable().size(), 2000u);
    EXPECT_EQ(ends.GetPoints(2000, kActive, 2000, true), 1.0);
    EXPECT_EQ(ends.GetPoints(1, kActive, 2000, true), 50.0);
    EXPECT_EQ(ends.GetPoints(1999, kActive, 2000, true), 0.0);
}

TEST_F(PointsSchemeLiteTest, NonNumericValuesReadAsZero) {
    const CPointsSchemeLite scheme = Read(
        "<POINTS assigntype=\"many\"><POS pos=\"1\" points=\"lots\"/>"
        "<POS pos=\"2\" points=\" 12.5 points\"/><POS pos=\" 3\" points=\"1e1\"/>"
        "<POS pos=\"4\"/>"
        "<OTHER><DNF method=\"fixed\" points=\"x\"/><DNS points=\"4\"/></OTHER></POINTS>");
    EXPECT_EQ(scheme.GetAssignmentType(), 0);
    EXPECT_EQ(scheme.GetPointsTable(), (std::vector<double>{0.0, 12.5, 10.0, 0.0}));
    EXPECT_EQ(scheme.GetMethod(kDnf), 0);
    EXPECT_EQ(scheme.GetOtherPoints(kDnf), 0.0);
    EXPECT_EQ(scheme.GetMethod(kDns), 0);
    EXPECT_EQ(scheme.GetOtherPoints(kDns), 4.0);
    // Decimal separators are points whatever the process's locale.
    EXPECT_EQ(Read("<POINTS><POS pos=\"1\" points=\"2,5\"/></POINTS>").GetPoints(1, 0, 1, true),
              2.0);
}

TEST_F(PointsSchemeLiteTest, TextsThatAreNoSchemeKeepTheDefaults) {
    const char* const texts[] = {
        "",
        "not xml at all",
        "<POINTS",
        "<?xml version=\"1.0\"?>",
        "<SCHEME><POINTS name=\"Inner\"><POS pos=\"1\" points=\"5\"/></POINTS></SCHEME>",
        "\xff\xfe<\x00P\x00",
        "<points name=\"lower\"><POS pos=\"1\" points=\"5\"/></points>",
    };
    for (const char* text : texts) {
        const CPointsSchemeLite scheme = Read(text);
        EXPECT_EQ(scheme.GetName(), "") << text;
        ExpectDefaults(scheme);
    }
}

TEST_F(PointsSchemeLiteTest, TextCutShortKeepsWhatWasReadAndTheDefaultRules) {
    // A scheme cut short in the middle of its table: whatever of the table was recognised, every
    // entry comes from the text, and the status rules keep their defaults.
    const CPointsSchemeLite scheme =
        Read("<POINTS name=\"Cut\"><POS pos=\"1\" points=\"25\"/><POS pos=\"2\" poi");
    EXPECT_EQ(scheme.GetName(), "Cut");
    EXPECT_LE(scheme.GetPointsTable().size(), 2u);
    for (const double points : scheme.GetPointsTable()) {
        EXPECT_TRUE(points == 25.0 || points == 0.0) << points;
    }
    EXPECT_EQ(scheme.GetMethod(kDnf), 2);
    EXPECT_EQ(scheme.GetMethod(kExcluded), 0);
}

TEST_F(PointsSchemeLiteTest, BuiltInNamesWithoutALanguageTableAreTheirKeys) {
    CLanguages::SetCurrent(nullptr);
    const CPointsSchemeLite scheme = Read("<POINTS assigntype=\"2\"/>");
    EXPECT_EQ(scheme.GetName(), "lgLabel_Descending_Points");
    EXPECT_EQ(scheme.GetPoints(3, kActive, 4, true), 2.0);
}

}  // namespace
