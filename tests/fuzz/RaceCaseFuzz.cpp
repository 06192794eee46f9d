// Race case files as people write them by hand. A text is either refused with the place of its
// fault or gives a case whose stream keeps the promises the replay relies on: arrivals never go
// back, passing ids are unique, every time lies within the case's days and the snapshots within
// the clock; passings read one at a time agree with a reading of the whole text.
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

namespace {

// A case's passings are read one at a time where the text allows it. The same text with the
// key written "pass\u0069ngs" (the same key to JSON) is read as a whole: both readings agree.
void CheckPassingsReadOneAtATime(const std::string& text) {
    const size_t at = text.find("\"passings\"");
    if (at == std::string::npos) {
        return;
    }
    std::string escaped = text;
    escaped.replace(at, 10, "\"pass\\u0069ngs\"");
    RaceCase parts;
    RaceCase whole;
    std::string partsError;
    std::string wholeError;
    const bool partsRead = CRaceCaseReader::Read(text, parts, partsError);
    FUZZ_CHECK(partsRead == CRaceCaseReader::Read(escaped, whole, wholeError));
    if (!partsRead) {
        // A JSON fault's column may move with the longer key; any other fault reads alike.
        FUZZ_CHECK(partsError.rfind("not JSON", 0) == 0 || partsError == wholeError);
        return;
    }
    FUZZ_CHECK(parts.passings.size() == whole.passings.size());
    for (size_t i = 0; i < parts.passings.size(); ++i) {
        const RaceCasePassing& a = parts.passings[i];
        const RaceCasePassing& b = whole.passings[i];
        FUZZ_CHECK(a.id == b.id && a.kind == b.kind && a.time == b.time &&
                   a.arrival == b.arrival && a.timeline == b.timeline &&
                   a.transponder == b.transponder && a.competitor == b.competitor &&
                   a.driver == b.driver && a.calculatedBits == b.calculatedBits &&
                   a.deleted == b.deleted && a.invalid == b.invalid &&
                   a.accepted == b.accepted && a.timeCorrection == b.timeCorrection &&
                   a.hits == b.hits && a.strength == b.strength && a.noise == b.noise &&
                   a.flag == b.flag && a.finish == b.finish);
    }
    FUZZ_CHECK(parts.clockStart == whole.clockStart && parts.clockEnd == whole.clockEnd);
    FUZZ_CHECK(parts.changes.size() == whole.changes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckPassingsReadOneAtATime(text);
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
