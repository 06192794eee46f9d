#pragma once

#include "server/replay/RaceCase.h"

#include <cstdint>
#include <map>
#include <string>

class CVxView;

// A race for the live views of the line: the pit-lane case's track (finish 257, pit in 1281,
// pit finish 1025, pit out 1537), karts 1 and 2 of class A, kart 3 of class B and kart 4
// (hidden by the race run), transponders 101 to 104; the green flag at 10:00:00 and then the
// crossings of the finish line by karts 1, 2, 3, 1, 2 ... every 20 s from 10:00:05, passing
// ids from 2.
namespace line_race {

constexpr uint32_t kFinish = 257;
constexpr uint32_t kPitIn = 1281;
constexpr uint32_t kPitFinish = 1025;
constexpr uint32_t kPitOut = 1537;
constexpr int64_t kCrossingGap = 20'000'000;

RaceCase MakeCase(int crossings);
// The time of the crossing of that number (0 the first).
int64_t CrossingTime(int crossing);
// A decoder passing arriving at its time.
RaceCasePassing Passing(uint32_t id, int64_t time, uint32_t transponder,
                        uint32_t timeline = kFinish);

// What a list shows of a mirror: per row id its position, heading and every cell's value,
// attribute and text.
std::map<int32_t, std::string> Snapshot(const CVxView& view);

}  // namespace line_race
