// A points scheme's text as a run carries it or the Points folder holds it: any bytes. Reading
// never fails, the table stays within the positions a scheme may hold, reading is repeatable, the
// points of every position and status follow the scheme's own rules, the console reads the text
// to the same points as the result engine, and what the console writes of it reads back to a file
// that writes the same again.
#include "console/championship/PointsScheme.h"
#include "server/results/PointsSchemeLite.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// What GetPoints must give, from the scheme's accessors.
double ExpectedPoints(const CPointsSchemeLite& scheme, int32_t position, int32_t status,
                      int32_t counted, bool qualified) {
    const std::vector<double>& table = scheme.GetPointsTable();
    double base = position >= 1 && static_cast<size_t>(position) <= table.size()
                      ? table[static_cast<size_t>(position) - 1]
                      : 0.0;
    if (scheme.GetAssignmentType() == CPointsSchemeLite::kAssignAscending) {
        base = position;
    } else if (scheme.GetAssignmentType() == CPointsSchemeLite::kAssignDescending) {
        base = static_cast<double>(std::max<int64_t>(int64_t{counted} - position + 1, 0));
    }
    const int32_t method = scheme.GetMethod(status);
    if (method == -1) {
        // Without a rule of its own the status scores its position, unless not qualified; the
        // unclassified rule is then not visible through a status, so only its bounds are known.
        return qualified ? base : std::nan("");
    }
    if (method == CPointsSchemeLite::kMethodNoPoints) {
        return 0.0;
    }
    if (method == CPointsSchemeLite::kMethodFixedPoints) {
        return scheme.GetOtherPoints(status);
    }
    return base;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string(),
        "<POINTS name=\"Club\"><POS pos=\"1\" points=\"25\"/><POS pos=\"2\" points=\"18\"/>"
        "<POS pos=\"3\" points=\"15\"/></POINTS>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<POINTS name=\"Full\" assigntype=\"0\">\n"
        "  <POS pos=\"3\" points=\"10.5\"/>\n  <POS pos=\"1\" points=\"30\"/>\n"
        "  <OTHER>\n    <DNF method=\"1\" points=\"3\"/>\n    <DNS method=\"0\" points=\"0\"/>\n"
        "    <DQ method=\"1\" points=\"-2\"/>\n    <NOT_CLASSIFIED method=\"2\" points=\"0\"/>\n"
        "  </OTHER>\n</POINTS>\n",
        "<POINTS name=\"Down\" assigntype=\"2\"/>",
        "<POINTS assigntype=\"1\"><POS pos=\"2000\" points=\"1e308\"/></POINTS>",
        "<POINTS><POS pos=\"2001\" points=\"1\"/><OTHER><DQ method=\"1\" points=\"5\"/></OTHER>"
        "</POINTS>",
        "<POINTS><OTHER><DQ method=\"x\" points=\"nan\"/><DNF method=\"1\"/></OTHER></POINTS>",
        "<POINTS name=\"&amp;&#x41;\"><POS pos=\"1\" points=\"2",
        "<POINTS name=\"Wide\"><OTHER><DNF method=\"1\" points=\"1e400\"/></OTHER>"
        "<POS pos=\"0\" points=\"1\"/><POS pos=\"2\" points=\"-0.00001\"/></POINTS>",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPointsSchemeLite scheme;
    scheme.Read(text);
    FUZZ_CHECK(scheme.GetPointsTable().size() <=
               static_cast<size_t>(CPointsSchemeLite::kLastPosition));

    CPointsSchemeLite again;
    again.Read(text);
    Championship::CPointsScheme console;
    console.ReadXml("Points\\Fuzz.xml", text);
    FUZZ_CHECK(console.GetName() == scheme.GetName());
    FUZZ_CHECK(console.GetAssignType() == scheme.GetAssignmentType());
    FUZZ_CHECK(console.GetTable().size() == scheme.GetPointsTable().size());

    // Written and read back, the file settles after one round: it writes the same again.
    Championship::CPointsScheme written;
    const std::vector<uint8_t> first = console.WriteXml();
    FUZZ_CHECK(
        written.ReadXml("Points\\Fuzz.xml", std::string(first.begin(), first.end())).empty());
    FUZZ_CHECK(written.GetTable().size() == console.GetTable().size());
    const std::vector<uint8_t> second = written.WriteXml();
    Championship::CPointsScheme rewritten;
    rewritten.ReadXml("Points\\Fuzz.xml", std::string(second.begin(), second.end()));
    FUZZ_CHECK(rewritten.WriteXml() == second);
    FUZZ_CHECK(again.GetName() == scheme.GetName());
    FUZZ_CHECK(again.GetAssignmentType() == scheme.GetAssignmentType());
    FUZZ_CHECK(again.GetPointsTable().size() == scheme.GetPointsTable().size());
    for (size_t i = 0; i < scheme.GetPointsTable().size(); ++i) {
        FUZZ_CHECK(SameValue(again.GetPointsTable()[i], scheme.GetPointsTable()[i]));
    }

    const int32_t counted = static_cast<int32_t>(size % 50);
    const int32_t table = static_cast<int32_t>(scheme.GetPointsTable().size());
    for (const int32_t position : {-1, 0, 1, 2, 3, table, table + 1, 2000, 2001}) {
        for (int32_t status = -1; status <= 9; ++status) {
            for (const bool qualified : {true, false}) {
                const double points = scheme.GetPoints(position, status, counted, qualified);
                const double expected =
                    ExpectedPoints(scheme, position, status, counted, qualified);
                if (!std::isnan(expected)) {
                    FUZZ_CHECK(SameValue(points, expected));
                }
                FUZZ_CHECK(
                    SameValue(points, again.GetPoints(position, status, counted, qualified)));
                FUZZ_CHECK(
                    SameValue(points, console.GetPoints(position, status, counted, qualified)));
            }
        }
    }
    return 0;
}
