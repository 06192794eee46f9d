// Race case files as people write them by hand. A text is either refused with the place of its
// fault or gives a case whose stream keeps the promises the replay relies on: arrivals never go
// back, passing ids are unique, every time lies within the case's days and the snapshots within
// the clock.
#include "server/replay/RaceCaseReader.h"
#include "tests/fuzz/FuzzTarget.h"

#include <set>
#include <string>
#include <vector>

std::vector<std::string> MakeFuzzSeeds() {
    return {
        "{}",
        R"({"format": "tramox-race-case/1", "name": "x", "track": {"timelines": [{"id": 257}]},
            "run": {}})",
        R"({"format": "tramox-race-case/1", "name": "lap", "date": "2026-05-09",
            "track": {"timelines": [{"id": 257, "flags": ["lapCounter"]}, {"id": 2561}],
                      "sections": [{"id": 1, "entry": 257, "exit": 2561, "stopTimeout": "30"}]},
            "run": {"flags": ["running", "startOnFlag"], "finishMethod": "laps",
                    "raceDistance": 10, "raceTime": "20:00"},
            "competitors": [{"id": 1, "transponders": [5, 6], "selectedTransponder": 1,
                             "corrections": {"totalTime": "-1.5"}}],
            "settings": {"set_dnf_on_stop": 1, "ClassifiedText": "x"},
            "passings": [{"kind": "flag", "time": "10:00:00", "flag": "green"},
                         {"time": "10:00:30.5", "timeline": 257, "transponder": 5},
                         {"time": "2026-05-10T00:00:01", "timeline": "0x101",
                          "arrival": "2026-05-10T00:00:02"}],
            "changes": [{"at": "10:00:40", "passing": {"id": 2, "deleted": true}},
                        {"at": "10:00:41", "lapEdit": {"kind": "manual", "timeline": 257,
                                                       "time": "10:00:41"}}],
            "snapshots": ["10:00:35"]})",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RaceCase raceCase;
    std::string error;
    if (!CRaceCaseReader::Read(text, raceCase, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    constexpr int64_t kLatest = 31LL * 86'400'000'000;
    FUZZ_CHECK(raceCase.clockStart >= 0 && raceCase.clockStart <= raceCase.clockEnd);
    FUZZ_CHECK(!raceCase.track.timelines.empty());
    std::set<uint32_t> ids;
    int64_t lastArrival = 0;
    for (const RaceCasePassing& passing : raceCase.passings) {
        FUZZ_CHECK(ids.insert(passing.id).second);
        FUZZ_CHECK(passing.arrival >= lastArrival);
        FUZZ_CHECK(passing.time >= 0 && passing.time <= kLatest);
        lastArrival = passing.arrival;
    }
    for (const RaceCaseChange& change : raceCase.changes) {
        FUZZ_CHECK(change.at >= raceCase.clockStart && change.at <= raceCase.clockEnd);
    }
    for (int64_t at : raceCase.snapshots) {
        FUZZ_CHECK(at >= raceCase.clockStart && at <= raceCase.clockEnd);
    }
    for (const RaceCaseCompetitor& competitor : raceCase.competitors) {
        FUZZ_CHECK(competitor.transponders.empty()
                       ? competitor.selectedTransponder == 0
                       : competitor.selectedTransponder < competitor.transponders.size());
    }
    return 0;
}
