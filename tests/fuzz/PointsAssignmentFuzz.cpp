// The points assignment a run or merge stores (any bytes, as another console or an older one may
// have written them), read into the points wizard's rows. The rows stay as the classes made them:
// a text that is no XML is refused and changes nothing; a scheme lands only on a row that takes
// one and only when its name is known; and handing the rows over gives the calculation exactly
// the rows that have a scheme, under their class keys.
#include "console/championship/Points.h"
#include "console/championship/PointsAssignmentRows.h"
#include "console/championship/PointsScheme.h"
#include "core/foundation/XmlDocument.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Championship::CPoints;
using Championship::CPointsScheme;
using Championship::PointsAssignmentRows;

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string(1, '\x03') +
            "<ASSIGN PERCLASS=\"1\"><POINTS CLASS=\"Pro\" SCHEME=\"Club\"/>"
            "<POINTS CLASS=\"Pro Am\" SCHEME=\"Open\"/></ASSIGN>",
        std::string(1, '\x02') +
            "<ASSIGN PERCLASS=\"0\">\r\n<POINTS CLASS=\"A\tB\t\" SCHEME=\"Club\"/>\r\n</ASSIGN>\r\n",
        std::string(1, '\x01') + "<ASSIGN PERCLASS=\"x\"><POINTS/><POINTS CLASS=\"\" SCHEME=\"\"/>",
        std::string(1, '\x00') + "no xml at all <",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // How many of the classes the run has.
    const std::vector<std::string> all = {"Pro", "Pro Am", "A", "B"};
    const std::vector<std::string> classes(all.begin(), all.begin() + (input.Byte() % 5));
    const std::string stored = input.Rest();

    CPointsScheme club;
    club.SetName("Club");
    CPointsScheme open;
    open.SetName("Open");
    PointsAssignmentRows rows;
    rows.Fill(classes, "Use one points scheme", "Select a points scheme per class");
    const std::vector<PointsAssignmentRows::Row> before = rows.GetRows();
    const bool read = rows.ApplyAssignment(stored, [&](const std::string& name) {
        return name == "Club" ? &club : name == "Open" ? &open : nullptr;
    });

    const std::vector<PointsAssignmentRows::Row>& after = rows.GetRows();
    FUZZ_CHECK(after.size() == before.size());
    size_t withScheme = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        FUZZ_CHECK(after[i].label == before[i].label && after[i].key == before[i].key);
        if (after[i].scheme != nullptr) {
            FUZZ_CHECK(read);
            FUZZ_CHECK(rows.TakesScheme(i));
            FUZZ_CHECK(after[i].scheme == &club || after[i].scheme == &open);
            ++withScheme;
        }
    }
    if (!read) {
        CXmlDocument document;
        FUZZ_CHECK(!document.SetDocumentUtf8(stored) || !document.IsDocumentWellFormed());
    }
    CPoints points;
    rows.HandTo(points, false);
    size_t handed = 0;
    for (const auto& [key, scheme] : points.GetSchemes()) {
        FUZZ_CHECK(scheme != nullptr);
        ++handed;
    }
    // Keys are distinct per row, so every row with a scheme arrives.
    FUZZ_CHECK(handed == withScheme);
    return 0;
}
