// Reading a merge definition: source ids and the collector's values with their defaults.
#include "server/results/MergeDefinition.h"

#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reading takes the leading hexadecimal digits and stops at the first other character, so "1F xyz"
// gives 0x1F. Text that starts with no such digit, as "run" or the empty string, gives kNoSource
// instead of a number.
TEST(MergeDefinitionTest, SourceIdsAreHexadecimalInEitherCase) {
    struct Case {
        const char* text;
        uint32_t id;
    };
    const Case cases[] = {
        {"40000001", 0x40000001},      {"20000003", 0x20000003}, {"4000000a", 0x4000000A},
        {"4000000A", 0x4000000A},      {"1F xyz", 0x1F},         {"", CMergeDefinition::kNoSource},
        {"run", CMergeDefinition::kNoSource},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMergeDefinition::ReadSourceId(c.text), c.id) << c.text;
    }
}

// Text after the number is ignored, so "7 laps" reads as 7. Unlike a source id, text without
// leading digits has no marker of its own here: it reads as plain zero.
TEST(MergeDefinitionTest, NumbersReadTheirLeadingDigitsAndOtherwiseZero) {
    EXPECT_EQ(CMergeDefinition::ReadInteger("12"), 12);
    EXPECT_EQ(CMergeDefinition::ReadInteger("-3"), -3);
    EXPECT_EQ(CMergeDefinition::ReadInteger("7 laps"), 7);
    EXPECT_EQ(CMergeDefinition::ReadInteger("abc"), 0);
    EXPECT_EQ(CMergeDefinition::ReadInteger(""), 0);
    EXPECT_DOUBLE_EQ(CMergeDefinition::ReadNumber("107.5"), 107.5);
    EXPECT_DOUBLE_EQ(CMergeDefinition::ReadNumber("x1"), 0.0);
}

// Wraps the element in a MERGE root, since the reader takes a document that already stands on its
// COLLECTOR: the root is found, entered, and only then searched. The checks are EXPECT because a
// function that returns a value cannot use ASSERT.
MergeCollector Collector(const std::string& element) {
    CXmlDocument document;
    EXPECT_TRUE(document.SetDocumentUtf8("<MERGE>" + element + "</MERGE>"));
    EXPECT_TRUE(document.FindElement(u"MERGE"));
    EXPECT_TRUE(document.EnterElement());
    document.FindElement(u"COLLECTOR");
    return CMergeDefinition::ReadCollector(document);
}

TEST(MergeDefinitionTest, CollectorWithoutAttributesTakesTheDefaults) {
    const MergeCollector c = Collector("<COLLECTOR/>");
    // No duplicate key: every row stays its own competitor.
    EXPECT_EQ(c.duplicate, "");
    EXPECT_EQ(c.method, 0);
    // The case table below expects 0xFFFF for the same missing attribute, so kNoLimit has to stay
    // the largest 16-bit value.
    EXPECT_EQ(c.bestX, MergeCollector::kNoLimit);
    EXPECT_TRUE(c.keepBest);
    EXPECT_TRUE(c.ascending);
    EXPECT_EQ(c.tieSolver, 0);
}

// Each case sets one or two attributes but states all five fields, which also proves that an
// attribute leaves the others at their defaults. An unknown method such as "median" falls back to
// 0, the value of "min".
TEST(MergeDefinitionTest, CollectorValues) {
    struct Case {
        const char* attributes;
        int32_t method;
        uint16_t bestX;
        bool keepBest;
        bool ascending;
        int32_t tieSolver;
    };
    // The bestx value is cut to 16 bits before its zero check: 65536 becomes 0 and so means no
    // limit, while 65538 becomes 2. The dropmax and descending switches react to exactly 1, so
    // "yes" and "2" leave keepBest and ascending true.
    const Case cases[] = {
        {R"(method="max")", 1, 0xFFFF, true, true, 0},
        {R"(method="avg")", 2, 0xFFFF, true, true, 0},
        {R"(method="sum" bestx="3")", 3, 3, true, true, 0},
        {R"(method="team")", 4, 0xFFFF, true, true, 0},
        {R"(method="min")", 0, 0xFFFF, true, true, 0},
        {R"(method="median")", 0, 0xFFFF, true, true, 0},
        {R"(bestx="0")", 0, 0xFFFF, true, true, 0},
        {R"(bestx="65536")", 0, 0xFFFF, true, true, 0},
        {R"(bestx="65538")", 0, 2, true, true, 0},
        {R"(dropmax="1")", 0, 0xFFFF, false, true, 0},
        {R"(dropmax="yes")", 0, 0xFFFF, true, true, 0},
        {R"(descending="1")", 0, 0xFFFF, true, false, 0},
        {R"(descending="2")", 0, 0xFFFF, true, true, 0},
        {R"(tiesolvertype="1")", 0, 0xFFFF, true, true, 1},
        {R"(tiesolvertype="2")", 0, 0xFFFF, true, true, 2},
        {R"(tiesolvertype="x")", 0, 0xFFFF, true, true, 0},
    };
    for (const Case& c : cases) {
        const MergeCollector read = Collector(std::string("<COLLECTOR ") + c.attributes + "/>");
        EXPECT_EQ(read.method, c.method) << c.attributes;
        EXPECT_EQ(read.bestX, c.bestX) << c.attributes;
        EXPECT_EQ(read.keepBest, c.keepBest) << c.attributes;
        EXPECT_EQ(read.ascending, c.ascending) << c.attributes;
        EXPECT_EQ(read.tieSolver, c.tieSolver) << c.attributes;
    }
}

TEST(MergeDefinitionTest, DuplicateFieldsThatJoin) {
    // Names match by exact case, so "no" joins and "NO" does not. The numbered fields run from
    // additional1 to additional8; the loop below tries both neighbours, 0 and 9, and the name
    // without a number.
    for (const char* field : {"registration", "driverregistration", "firstname", "lastname", "name",
                              "no", "class", "noclass", "additional1", "additional8"}) {
        EXPECT_TRUE(CMergeDefinition::IsKnownField(field)) << field;
    }
    for (const char* field : {"", "team", "additional0", "additional9", "additional", "NO"}) {
        EXPECT_FALSE(CMergeDefinition::IsKnownField(field)) << field;
    }
    EXPECT_EQ(Collector(R"(<COLLECTOR duplicate="registration"/>)").duplicate, "registration");
}

}  // namespace
