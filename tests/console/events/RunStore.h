#pragma once

#include "tests/fakes/ResultManagerEcho.h"

#include <cstdint>

// The scripted result manager as the run dialog's tests find it: the data set's event, runs and
// default run, a group "Heats" of the event on the data set's track, the track's finish line
// followed by the timelines "Split 1" and "Pit in", and a default run worth copying (staggered
// start, passings deleted under red, qualifying, a 30 s minimum lap time, the pit entry
// ignored). Log lines of every level are kept.
class RunStore : public ResultManagerEcho {
public:
    static constexpr uint32_t kDefaultRun = 0x40000000;
    static constexpr uint32_t kGroup = 0x80000010;
    static constexpr uint32_t kTrack = 1;
    static constexpr uint32_t kFinishLine = 0x0101;
    static constexpr uint32_t kSplit = 0x0A02;
    static constexpr uint32_t kPitIn = 0x0503;

    RunStore();
};
