#pragma once

#include "server/replay/RaceCase.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Replays a race case through the real result engine under a scripted clock.
//
// The clock starts at the case's clock start, where the run's table is activated with the
// passings that arrived before it as the run's stored passings. It then steps every 200 ms (the
// engine's tick, the first one 200 ms after the start) and stops on every arrival, change and
// snapshot time in between, up to the end. At each instant: the changes of that time in file
// order, the passings arriving then in file order, whatever the engine wrote back meanwhile,
// then the tick when the instant is one, and what the tick wrote back. A snapshot is taken after
// everything of its instant.
class CRaceReplay {
public:
    struct Options {
        // 0: as fast as possible; above 0: paced at that many times real time.
        double speed = 0;
        // Every passing delivered at the last arrival time, in an order drawn from the seed.
        std::optional<uint64_t> permuteSeed;
        // After the end: a full recalculation, compared with the incremental result.
        bool checkRecalculation = false;
        // The final figures kept in the result, for comparing one replay with another; a
        // replay that only writes its document does without them.
        bool keepFigures = true;
        // Where the result document goes as it is written, instead of into the result's text
        // (a day's document is tens of megabytes); not owned.
        std::ostream* output = nullptr;
        // How many of its newest passings a recalculation takes after the point a late
        // passing's recalculation may resume from; the engine's own when unset.
        std::optional<int64_t> resumePassings;
    };

    struct Result {
        // The result document; empty when it went to the options' output.
        std::string text;
        // The classification and lap rows after the last instant, in the document's form;
        // empty unless kept.
        std::string figures;
        // With the recalculation check: where the recalculated figures differ.
        std::vector<std::string> recalculationDifferences;
        // The recalculations of late passings that resumed from a saved point.
        size_t resumedRecalculations = 0;
    };

    static Result Run(const RaceCase& raceCase, const Options& options);

    // What in the case hangs on the clock or on the order of delivery, so that a shuffled
    // delivery at the last arrival time cannot end the same: operator changes (they act at their
    // time), a finish that watches the race time, the automatic finish flag of a lap race (put
    // where the leader reached the distance in the order the passings came), photocell or camera
    // passings while pairing is on (their window counts ticks).
    // Empty for a case without such steps.
    static std::string TimeDependentStep(const RaceCase& raceCase);

    // The case as a permuted replay plays it: every passing arriving at the last arrival time,
    // in an order drawn from the seed (the same order for the same seed everywhere).
    static RaceCase Permuted(const RaceCase& raceCase, uint64_t seed);
};
