// One points scheme file, two readers: the console's scheme and the result engine's give every
// position and status the same points, for each file of one table of reader cases.
#include "console/championship/PointsScheme.h"
#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "server/results/PointsSchemeLite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. The expected points are written out, so two readers that are wrong in the
// same way still fail: agreement alone would not show it.
struct ReaderCase {
    const char* what;
    std::string text;
    // The points of positions 1 to 4 of an active, classified competitor among 10.
    std::vector<double> firstFour;
};

// Must stand above kCases: both are filled at run time in the order they are written, and the
// table joins this text into its cases. The four rules give different points, so a reader that
// mixes two of them up gives a different figure.
const std::string kOther =
    "<OTHER><DNF method=\"1\" points=\"3\"/><DNS method=\"0\" points=\"7\"/>"
    "<DQ method=\"1\" points=\"2\"/><NOT_CLASSIFIED method=\"1\" points=\"1.5\"/></OTHER>";

// A position without a usable entry earns 0, so "3 then 1" expects 25, 0, 15, 0. The built-in
// schemes work from the position and the 10 competitors: descending gives position 1 ten points
// and position 4 seven, while ascending gives the position itself and leaves the entry of 99
// points unused.
const ReaderCase kCases[] = {
    {"a table",
     "<POINTS name=\"Club\"><POS pos=\"1\" points=\"25\"/><POS pos=\"2\" points=\"18\"/>"
     "<POS pos=\"3\" points=\"15\"/>" +
         kOther + "</POINTS>",
     {25, 18, 15, 0}},
    {"3 then 1",
     "<POINTS><POS pos=\"3\" points=\"15\"/><POS pos=\"1\" points=\"25\"/></POINTS>",
     {25, 0, 15, 0}},
    {"an invalid position among them",
     "<POINTS><POS pos=\"1\" points=\"25\"/><POS pos=\"2001\" points=\"9\"/>"
     "<POS pos=\"2\" points=\"18\"/>" +
         kOther + "</POINTS>",
     {25, 18, 0, 0}},
    {"a missing position",
     "<POINTS><POS points=\"9\"/><POS pos=\"4\" points=\"1\"/>" + kOther + "</POINTS>",
     {0, 0, 0, 1}},
    {"the status rules first",
     "<POINTS>" + kOther + "<POS pos=\"1\" points=\"25\"/></POINTS>",
     {25, 0, 0, 0}},
    {"status rules out of order",
     "<POINTS><POS pos=\"1\" points=\"25\"/><OTHER><DQ method=\"1\" points=\"9\"/>"
     "<DNF method=\"1\" points=\"4\"/></OTHER></POINTS>",
     {25, 0, 0, 0}},
    {"descending", "<POINTS name=\"Club\" assigntype=\"2\"/>", {10, 9, 8, 7}},
    {"ascending", "<POINTS assigntype=\"1\"><POS pos=\"1\" points=\"99\"/></POINTS>", {1, 2, 3, 4}},
    {"no scheme", "twenty-five for a win", {0, 0, 0, 0}},
};

// The names of the built-in schemes are the user's language on both sides.
class PointsSchemeAgreementTest : public ::testing::TestWithParam<ReaderCase> {
protected:
    // The texts are loaded before a scheme is made, because the name of a built-in scheme is
    // compared too.
    PointsSchemeAgreementTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "");
        CLanguages::SetCurrent(&m_languages);
    }
    // The current language points at the member, which is destroyed after this body has run, so
    // the pointer is taken back first.
    ~PointsSchemeAgreementTest() override { CLanguages::SetCurrent(nullptr); }

    CLanguages m_languages;
};

TEST_P(PointsSchemeAgreementTest, TheSameFileGivesTheSamePointsOnEachSide) {
    const ReaderCase& c = GetParam();
    Championship::CPointsScheme console;
    const std::vector<std::string> consoleSkipped = console.ReadXml("Points\\Case.xml", c.text);
    CPointsSchemeLite server;
    const std::vector<std::string> serverSkipped = server.Read(c.text);
    EXPECT_EQ(consoleSkipped, serverSkipped);
    EXPECT_EQ(console.GetName(), server.GetName());
    EXPECT_EQ(console.GetTable(), server.GetPointsTable());
    // Only the server is held against the written points; the wider comparison below ties the
    // console to the same figures.
    for (int32_t position = 1; position <= 4; ++position) {
        EXPECT_EQ(server.GetPoints(position, 0, 10, true),
                  c.firstFour[static_cast<size_t>(position) - 1])
            << "position " << position;
    }
    // The positions lie on both sides of the edges: zero, the field of 10, and 2000. That makes 12
    // positions, 19 statuses and 2 classifications, or 456 comparisons for each file.
    for (const int32_t position : {-1, 0, 1, 2, 3, 4, 5, 10, 11, 12, 2000, 2001}) {
        for (int32_t status = 0; status <= 18; ++status) {
            for (const bool classified : {true, false}) {
                EXPECT_EQ(console.GetPoints(position, status, 10, classified),
                          server.GetPoints(position, status, 10, classified))
                    << "position " << position << " status " << status << " classified "
                    << classified;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderTable, PointsSchemeAgreementTest, ::testing::ValuesIn(kCases));

}  // namespace
