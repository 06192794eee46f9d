// The replay tool's expected file (--expect), written by hand. Reading never fails on content
// but refuses what is no JSON, nesting too deep included; what it read compares equal to itself,
// and nothing an expected file leaves out is checked.
#include "server/replay/RaceCaseValues.h"
#include "server/replay/RaceResultComparer.h"
#include "tests/fuzz/FuzzTarget.h"

#include <json/json.h>

#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {
        R"({"format": "tramox-race-result/1", "snapshots": [{"at": "10:01:10.000",
            "classification": [{"position": 1, "competitor": 7, "bestLap": "1:02.345",
            "gapToLeader": {"laps": 0, "time": "0.5"}, "pitTimes": ["30", null],
            "points": 12.5, "classified": true}],
            "laps": [{"passing": 3, "time": 36060123400, "removed": false}]}]})",
        R"([1, -1, 18446744073709551615, -9223372036854775808, 1e308, "", {}])",
        "{\"a\": " + std::string(40, '['),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value value;
    std::string error;
    if (!CRaceResultComparer::Parse(text, value, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const CRaceResultComparer comparer(*racecase::DaysOfDate(2026, 5, 9));
    FUZZ_CHECK(comparer.Compare(value, value).empty());
    FUZZ_CHECK(comparer.Compare(Json::Value(Json::objectValue), value).empty() ==
               (value.isObject()));
    return 0;
}
