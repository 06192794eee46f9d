/*
 * Builds track layouts from short specs and turns layouts and tracks into text that tests can
 * compare. AddTimeline and AddSection number each item by the count already in the layout, so the
 * order of the calls becomes the stored order. Layouts and tracks share the same line helpers, so
 * equal timelines and sections give equal lines whichever of the two holds them.
 */
#include "tests/console/setup/LayoutBuilder.h"

#include "core/model/BaseTrack.h"

#include <cstdio>

namespace layouts {

namespace {

// Seventeen significant digits are enough to tell any two different doubles apart, so 0.1 prints
// as 0.10000000000000001. The longest result has 24 characters and fits the buffer.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The names stand in quotes so that an empty one or a trailing space shows up in a comparison.
std::string TimelineLine(const CBaseTimeline& t) {
    return "timeline " + std::to_string(t.GetId()) + " flags " + std::to_string(t.GetFlags()) +
           " order " + std::to_string(t.GetOrder()) + " '" + t.GetName() + "' '" +
           t.GetShortName() + "' x " + Number(t.GetXPos()) + " y " + Number(t.GetYPos()) +
           " distance " + Number(t.GetDistanceFromSf()) + "\n";
}

// A section is identified in the text by its entry and exit timeline ids.
std::string SectionLine(const CBaseSection& s) {
    return "section " + std::to_string(s.GetEntryTimelineId()) + "-" +
           std::to_string(s.GetExitTimelineId()) + " flags " + std::to_string(s.GetFlags()) +
           " order " + std::to_string(s.GetOrder()) + " '" + s.GetName() + "' '" +
           s.GetShortName() + "' length " + Number(s.GetLength()) + " stop " +
           std::to_string(s.GetStopTimeout()) + "\n";
}

}  // namespace

void AddTimeline(CTrackLayout& layout, const TimelineSpec& spec) {
    auto timeline = std::make_unique<CModifyTimeline>();
    // The spec gives type and index separately, whereas a SectionSpec expects ids already combined
    // by MakeTimelineId.
    timeline->SetId(CTrackLayout::MakeTimelineId(spec.type, spec.index));
    timeline->SetName(spec.name);
    timeline->SetShortName(spec.shortName);
    timeline->SetFlags(spec.flags);
    // Read before the timeline is added, so the first one gets 0. The order is kept in eight bits,
    // which limits how many timelines can have distinct values.
    timeline->SetOrder(static_cast<uint8_t>(layout.GetTimelineCount()));
    timeline->SetXPos(spec.x);
    timeline->SetYPos(spec.y);
    timeline->SetDistanceFromSf(spec.distance);
    layout.AddTimeline(std::move(timeline));
}

void AddSection(CTrackLayout& layout, const SectionSpec& spec) {
    auto section = std::make_unique<CModifySection>();
    section->SetEntryTimelineId(spec.entry);
    section->SetExitTimelineId(spec.exit);
    section->SetName(spec.name);
    section->SetShortName(spec.shortName);
    section->SetFlags(spec.flags);
    section->SetOrder(static_cast<uint8_t>(layout.GetSectionCount()));
    section->SetLength(spec.length);
    section->SetStopTimeout(spec.stopTimeoutUs);
    layout.AddSection(std::move(section));
}

std::unique_ptr<CTrackLayout> Numbered(size_t count, size_t sections) {
    auto layout = std::make_unique<CTrackLayout>("Tracks\\numbered.xml");
    layout->SetName("Numbered");
    layout->SetPicturePath("Tracks\\numbered.png");
    layout->SetLength(5.5);
    for (uint32_t i = 1; i <= count; ++i) {
        // Timeline 150 gets x 12.5, y 0 and distance 2.34375. The steps are powers of two, so
        // these values are exact in binary.
        AddTimeline(*layout, {10, i, "Loop " + std::to_string(i), "L" + std::to_string(i),
                              static_cast<uint8_t>(i == 1 ? 0x03 : 0x01), (i % 100) * 0.25,
                              (i % 50) * 0.5, i * 0.015625});
    }
    // With fewer than two timelines there are no neighbours, and the modulo below would divide by
    // zero.
    for (uint32_t i = 1; i <= sections && count > 1; ++i) {
        // Entries run from 1 to count - 1 and then start again: with four timelines, sections 1 to
        // 4 go 1-2, 2-3, 3-4 and 1-2. No section leads from the last timeline back to the first.
        const uint32_t entry = (i - 1) % (static_cast<uint32_t>(count) - 1) + 1;
        AddSection(*layout, {CTrackLayout::MakeTimelineId(10, entry),
                             CTrackLayout::MakeTimelineId(10, entry + 1),
                             "Sector " + std::to_string(i), "S" + std::to_string(i),
                             static_cast<uint8_t>(i % 2 == 0 ? 0x03 : 0x05), i * 0.125, 0});
    }
    return layout;
}

std::string Describe(const CTrackLayout& layout) {
    std::string text = "name '" + layout.GetName() + "' path '" + layout.GetPath() + "' picture '" +
                       layout.GetPicturePath() + "' length " + Number(layout.GetLength()) +
                       (layout.IsMiles() ? " miles" : " km") + " direction " +
                       std::to_string(layout.GetDirection()) + "\n";
    // Follows the layout's own sequence, so two layouts with the same items in a different
    // sequence give different texts.
    for (size_t i = 0; i < layout.GetTimelineCount(); ++i) {
        text += TimelineLine(*layout.GetTimeline(i));
    }
    for (size_t i = 0; i < layout.GetSectionCount(); ++i) {
        text += SectionLine(*layout.GetSection(i));
    }
    return text;
}

// The first line differs in wording from that of Describe and has no direction, so only the
// timeline and section lines can be compared between the two.
std::string DescribeTrack(CBaseTrack& track) {
    std::string text = "track '" + track.GetName() + "' picture '" + track.GetLayoutText() +
                       "' file '" + track.GetLayoutFile() + "' length " +
                       Number(track.GetLength()) + (track.IsMiles() ? " miles" : " km") + "\n";
    for (size_t i = 0; i < track.GetTimelines().GetCount(); ++i) {
        text += TimelineLine(*track.GetTimelines().GetAt(i));
    }
    for (size_t i = 0; i < track.GetSections().GetCount(); ++i) {
        text += SectionLine(*track.GetSections().GetAt(i));
    }
    return text;
}

}  // namespace layouts
