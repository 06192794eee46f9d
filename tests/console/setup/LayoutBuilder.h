#pragma once

#include "console/setup/TrackLayout.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseTrack;

// Small track configurations built in code, for the setup tests, and a text of everything a
// layout holds, for comparing two layouts field by field.
namespace layouts {

struct TimelineSpec {
    uint32_t type;
    uint32_t index;
    std::string name;
    std::string shortName;
    uint8_t flags = 0x01;
    double x = 0;
    double y = 0;
    double distance = 0;
};

struct SectionSpec {
    uint32_t entry;
    uint32_t exit;
    std::string name;
    std::string shortName;
    uint8_t flags = 0x01;
    double length = 0;
    int64_t stopTimeoutUs = 0;
};

void AddTimeline(CTrackLayout& layout, const TimelineSpec& spec);
void AddSection(CTrackLayout& layout, const SectionSpec& spec);

// A layout of `count` timelines of kind 10 (serials 1..count, at most 254) and `sections`
// sections between neighbours, named after their serials.
std::unique_ptr<CTrackLayout> Numbered(size_t count, size_t sections);

// One line per field: the layout's own, then each timeline's and each section's, numbers in
// full precision.
std::string Describe(const CTrackLayout& layout);
// The same for a track's own fields, timelines and sections, in the track's order.
std::string DescribeTrack(CBaseTrack& track);

}  // namespace layouts
