/*
 * Answers a row's questions about its run from plain public fields, so a test sets up a race rule
 * by assigning one member before it makes or fills a row. The constructor joins the timelines and
 * sections into a small track through matching ids and orders.
 */
#pragma once

#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "server/results/ResultTableInterface.h"

#include <array>
#include <cstdint>
#include <limits>

// A run as the rows of its result table read it, with every setting a plain field, on a tiny
// track: 4 timelines (start/finish, two intermediates, pit in) and 3 sections (two round the
// lap, one into the pit lane).
class FakeResultTable : public CResultTableInterface {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    // The two lap sections, 0.4 and 0.8, add up to this; the pit section's 0.1 is left out.
    static constexpr double kLength = 1.2;

    FakeResultTable() {
        const std::array<uint32_t, 4> ids = {257, 2561, 2562, 1281};
        const std::array<uint8_t, 4> flags = {CBaseTimeline::kLapCounter, 0, 0,
                                              CBaseTimeline::kPitIn};
        for (size_t i = 0; i < timelines.size(); ++i) {
            timelines[i].SetId(ids[i]);
            timelines[i].SetFlags(flags[i]);
            timelines[i].SetOrder(static_cast<uint8_t>(i));
        }
        const std::array<double, 3> lengths = {0.4, 0.8, 0.1};
        // Section i runs from timeline i to timeline i + 1, so four ids serve three sections: the
        // last one enters at 2562 and leaves at 1281.
        for (size_t i = 0; i < sections.size(); ++i) {
            sections[i].SetId(static_cast<uint8_t>(i + 1));
            sections[i].SetOrder(static_cast<uint8_t>(i));
            sections[i].SetLength(lengths[i]);
            sections[i].SetEntryTimelineId(ids[i]);
            sections[i].SetExitTimelineId(ids[i + 1]);
        }
    }

    uint32_t GetRunFlags() const override { return runFlags; }
    uint8_t GetFinishMethod() const override { return finishMethod; }
    uint16_t GetRaceDistance() const override { return raceDistance; }
    int64_t GetRaceTime() const override { return raceTime; }
    int64_t GetMinimumLapTime() const override { return minimumLapTime; }
    int64_t GetTransponderUsageMode() const override { return transponderUsage; }
    double GetTrackLength() const override { return trackLength; }
    size_t GetTimelineCount() const override { return timelines.size(); }
    // Must follow the sections array by hand: its first two entries belong to the lap, so a row on
    // this table gets section slots 0 and 1.
    size_t GetLapSectionCount() const override { return 2; }
    size_t GetPitSectionCount() const override { return 1; }

    uint32_t runFlags = 0;
    uint8_t finishMethod = 0;
    uint16_t raceDistance = 0xFFFF;
    int64_t raceTime = kNoTime;
    int64_t minimumLapTime = kNoTime;
    int64_t transponderUsage = 0;
    double trackLength = kLength;
    std::array<CBaseTimeline, 4> timelines;
    std::array<CBaseSection, 3> sections;
};
