#pragma once

#include "server/replay/RaceCase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The result of a race case as the replay program gives it (its final snapshot), read back into
// plain values: what the server's road must deliver to a console for the same race.
struct ReplayedRace {
    struct Lap {
        uint32_t passing = 0;
        std::optional<uint32_t> competitor;
        int64_t transponder = -1;  // -1: none
        uint32_t timeline = 0;
        uint32_t kind = 0;
        std::optional<int64_t> time;
        uint32_t lap = 0;
        uint32_t leaderLaps = 0;
        std::optional<int64_t> lapTime;
        std::optional<int64_t> elapsed;
        uint32_t flags = 0;
        bool removed = false;
        std::optional<int64_t> photocellTime;
    };
    // A write of the engine: an added passing (an automatic or operator's flag), a
    // competitor's status or the run's flags.
    struct Commit {
        int64_t at = 0;
        std::string kind;
        uint32_t id = 0;
        std::optional<int64_t> time;
        std::string flag;
        std::string finish;
        uint32_t status = 0;
        uint32_t runFlags = 0;
    };
    struct Classified {
        std::optional<uint32_t> position;
        uint32_t competitor = 0;
        std::string number;
        std::string className;
        uint32_t laps = 0;
        std::optional<int64_t> totalTime;
        std::optional<int64_t> bestLap;
        uint32_t bestLapNumber = 0;
        std::optional<int64_t> lastLap;
        uint32_t status = 0;
    };

    // The run at a snapshot: its laps to go (-1 where none apply) and the flag in force, by
    // the case's names.
    struct RunState {
        int64_t at = 0;
        int32_t lapsToGo = -1;
        std::string flag;
        std::string finish;
    };

    std::vector<Lap> laps;
    std::vector<Commit> commits;
    std::vector<Classified> classification;
    // One a snapshot, in time order; the last is the end's.
    std::vector<RunState> states;

    // Plays the case through the replay library; nothing, with the reason, when the output
    // does not read. The replay installs the case's clock as the process's clock while it
    // plays: call it while no other thread of the process reads the clock (no kernel runs in
    // the process).
    static std::optional<ReplayedRace> Play(const RaceCase& raceCase, std::string& why);
    // The number a lap row's kind name stands for.
    static std::optional<uint32_t> KindNumber(const std::string& name);
};
