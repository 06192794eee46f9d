#pragma once

#include "tests/fakes/ResultManagerEcho.h"

#include <cstdint>
#include <string>
#include <vector>

// The records a points export reads, at the result manager stand-in: the event "Spring Cup" on
// the track, the race kRun ("Final/A", short name "F") and kOtherRun ("Heat 2", no short name)
// with three competitors each, kRun's results with their points and a row without a competitor,
// and the merge kMerge over given sources.
class PointsExportFixture {
public:
    static constexpr uint32_t kRun = RMCommFixture::kRun;
    static constexpr uint32_t kOtherRun = RMCommFixture::kOtherRun;
    static constexpr uint32_t kEvent = RMCommFixture::kEvent;
    static constexpr uint32_t kMerge = 0x20000001;

    PointsExportFixture();

    // The event, both runs, their competitors and kRun's results.
    void PutRunResults();
    // A new merge of the event, as the server makes it; its id.
    uint32_t NewMerge(const std::string& name);
    // kMerge over the sources, with three rows (numbers 7, 3 and 12) whose cells come from the
    // runs' results, and the rows' points in order; kRun loses its short name.
    void PutMerge(const std::vector<uint32_t>& sources, const std::vector<double>& points);

    ResultManagerEcho m_echo;
};
