// Simulator scenario files as operators write them. A text is either refused with a reason or
// gives a scenario whose texts end inside their fields, and an appliance built from it runs its
// traffic for ten minutes without fault.
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatorScenario.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

// The seeds range from an empty object to one with nearly every section. The fourth has a trailing
// comma, which JSON forbids, to reach the refusal. The last starts its race at 1709294390000000,
// ten seconds before the clock set below.
std::vector<std::string> MakeFuzzSeeds() {
    return {
        "{}",
        R"({"devices": [{"id": 5001, "loop": 1, "ip": "127.0.0.1"}], "loops": [{"id": 1}]})",
        R"({"appliance": {"id": 9, "name": "Circuit J6"}, "login": {"user": "race"},
            "clock": {"offsetSeconds": -1.5, "zoneMinutes": 60, "synced": false},
            "systemSetup": {"name": "Kart", "timeZone": "Europe/Berlin", "sport": 3},
            "loops": [{"id": 7, "name": "Finish", "lapCounterSlot": 1}],
            "transponders": [{"code": 1234, "onboardLicensed": false}],
            "competitors": [{"key": "AB-1", "firstName": "Anna", "transponder": 1234}],
            "drivers": [{"transponder": 1234, "driverTransponder": 99, "from": -5, "to": 5}],
            "traffic": [{"at": -2, "passing": {"loop": 7, "transponder": 1234}},
                        {"at": 1, "loopStatus": {"loop": 7, "noise": -20}},
                        {"at": 2, "deviceStatus": {"device": 1, "zoneMinutes": 60}},
                        {"at": 3, "gps": {"transponder": 1234, "latitude": 1, "longitude": 2}},
                        {"at": 4, "drop": 7}],
            "laps": {"seed": 3, "transponders": [1, 2], "minLapSeconds": 30, "maxLapSeconds": 31}})",
        R"({"loops": [{"id": 1},]})",
        R"({"race": {"startUtc": 1709294390000000, "loops": [{"timeline": 257, "loop": 1}],
            "case": {"format": "tramox-race-case/1", "name": "r", "run": {},
                     "track": {"timelines": [{"id": 257}]}, "clock": {"start": "10:00:00"},
                     "passings": [{"time": "10:00:05", "timeline": 257, "transponder": 7},
                                  {"time": "10:00:30", "arrival": "10:00:40", "timeline": 257,
                                   "transponder": 8}]}}})",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built with the size, so zero bytes inside the input reach the parser as well.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<SimulatorScenario> scenario = SimulatorScenario::Parse(text, error);
    if (!scenario) {
        // A refusal without a reason counts as a failure.
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const SdkObject& object : scenario->objects) {
        if (const SdkLoop* loop = std::get_if<SdkLoop>(&object)) {
            // Strictly less leaves room for the terminator: in a field of 16 characters a text may
            // have at most 15. One that fills its field would run on into the memory behind it
            // when read as a C string.
            FUZZ_CHECK(GetSdkText(loop->name).size() < loop->name.size());
        }
        if (const SdkCompetitor* competitor = std::get_if<SdkCompetitor>(&object)) {
            FUZZ_CHECK(GetSdkText(competitor->number).size() < competitor->number.size());
        }
    }
    // A fixed start in microseconds, so the same input meets the same time on each run.
    CManualClock clock(1'709'294'400'000'000);
    // Bounded work per input: at most a few thousand generated laps.
    if (scenario->laps) {
        const uint64_t runners = scenario->laps->transponders.size();
        // With two transponders, 2500 laps each make 5000 and stay, while 2501 make 5002 and are
        // dropped. Laps shorter than one second are dropped too. Only the lap generator goes; the
        // rest of the scenario still runs.
        if (runners * scenario->laps->laps > 5000 || scenario->laps->minLapUs < 1'000'000) {
            scenario->laps.reset();
        }
    }
    // The scenario is moved from here, so every look at it has to come before.
    CSimulatedAppliance appliance(std::move(*scenario), clock);
    // The end is counted from the appliance's own time, so the run lasts 600 seconds whatever time
    // it starts at. Nothing is compared afterwards: a fault shows as a crash during the run.
    appliance.RunUntil(appliance.GetUtc() + 600'000'000);
    return 0;
}
