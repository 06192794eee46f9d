// The timeline and section builders on the console's live track, with the decoders of a real
// decoder-manager client.
#include "distribution/datafeed/SectionPBView.h"
#include "distribution/datafeed/TimelinePBView.h"

#include <gtest/gtest.h>

#include "core/model/ChangeKinds.h"
#include "core/model/SectionsObserver.h"
#include "core/model/Timeline.h"
#include "core/model/TimelinesObserver.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewSection.pb.h"
#include "distribution/protobuf/TramoxViewTimeline.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace builderkit;
using namespace TramoxBaseEnums;
using TramoxViewSection::SectionViewRow;
using TramoxViewTimeline::TimelineViewRow;

constexpr uint32_t kTrack = 0x21;
constexpr uint32_t kFinish = 0x0101;
constexpr uint32_t kSplit = 0x0A01;
constexpr uint32_t kAfterPit = 0x0A02;
constexpr uint32_t kPitIn = 0x0501;
constexpr uint32_t kPitOut = 0x0502;
// Marks a timeline that no decoder serves; the expected rows below take it from the builder so
// that the two cannot drift apart.
constexpr uint32_t kNoLoop = TimelinePBView::kNoLoop;

// Takes the flags as a raw byte, so each test states exactly the bits it means. The short name is
// the first two bytes of the name; substr accepts an empty name and then gives an empty short
// name, which EachFlagBitGivesItsRole relies on.
CBaseTimeline Timeline(uint32_t id, uint8_t flags, uint8_t order, const std::string& name,
                       double distance) {
    CBaseTimeline timeline;
    timeline.SetId(id);
    timeline.SetFlags(flags);
    timeline.SetOrder(order);
    timeline.SetName(name);
    timeline.SetShortName(name.substr(0, 2));
    timeline.SetDistanceFromSf(distance);
    return timeline;
}

// The bits of a section's flag byte do not mean what they mean on a timeline. For example 0x02
// makes a timeline a lap counter but gives a section a speed, and 0x10 marks a pit-out line there
// but speed with time here.
CBaseSection Section(uint8_t id, uint8_t flags, uint8_t order, uint32_t entry, uint32_t exit,
                     const std::string& name, double length) {
    CBaseSection section;
    section.SetId(id);
    section.SetFlags(flags);
    section.SetOrder(order);
    section.SetEntryTimelineId(entry);
    section.SetExitTimelineId(exit);
    section.SetName(name);
    section.SetShortName(name.substr(0, 2));
    section.SetLength(length);
    return section;
}

// Gives the row without any role, so the caller sets those that apply. The unit is fixed at miles,
// so the row only matches a timeline of a track made with kMiles.
TimelineViewRow TimelineRow(uint32_t id, uint32_t order, const std::string& name, double distance,
                            uint32_t loop) {
    TimelineViewRow row;
    row.set_timeline_id(id);
    row.set_track_id(kTrack);
    row.set_name(name);
    row.set_short_name(name.substr(0, 2));
    row.set_track_order(order);
    row.set_distance_from_start_finish(distance);
    row.set_length_unit(LU_MILE);
    row.set_j6_loop_id(loop);
    return row;
}

// The index is passed in because it does not follow from the order. Type, location and the pit
// mark stay unset here, and ExpectedSections sets them where they differ.
SectionViewRow SectionRow(uint32_t id, uint32_t order, uint32_t entry, uint32_t exit,
                          const std::string& name, double length, uint32_t index) {
    SectionViewRow row;
    row.set_unique_id(id);
    row.set_track_id(kTrack);
    row.set_name(name);
    row.set_short_name(name.substr(0, 2));
    row.set_length(length);
    row.set_length_unit(LU_MILE);
    row.set_entry_timeline_id(entry);
    row.set_exit_timeline_id(exit);
    row.set_order(order);
    row.set_index(index);
    return row;
}

DecoderManagerScript::Decoder Decoder(uint32_t id, uint32_t timeline) {
    DecoderManagerScript::Decoder decoder;
    decoder.id = id;
    decoder.values.timelineId = timeline;
    return decoder;
}

// A track in miles: start/finish, a split that is a blend line and not sent to feeds by its
// bit, the first line after the pit exit, and a pit lane with its pit-in line and a pit-out line
// that counts laps in the pit lane. Two sections on the track (the first shown with speed and
// time, the second with speed, a best-lap section), the pit lane, and a section still without
// its exit timeline. The split is served by decoders 7 and 3, the finish by decoder 9.
class TrackRecordViewsTest : public ::testing::Test {
protected:
    // The flag bytes are sums of single bits: 0x0D is 0x08 (pit-in) + 0x04 (in the pit) + 0x01,
    // and 0x95 is 0x80 (counts pit laps) + 0x10 (pit-out) + 0x04 + 0x01. The split's 0x40 lacks
    // 0x01 and is still expected in the view, so that bit must not filter rows. A change to a
    // record here needs the same change in ExpectedTimelines or ExpectedSections.
    TrackRecordViewsTest() {
        live.Add(Timeline(kFinish, 0x03, 0, "Finish", 0.0));
        live.Add(Timeline(kSplit, 0x40, 1, "Split", 0.75));
        live.Add(Timeline(kAfterPit, 0x21, 2, "After pit", 1.1));
        live.Add(Timeline(kPitIn, 0x0D, 3, "Pit in", 1.3));
        live.Add(Timeline(kPitOut, 0x95, 4, "Pit out", 0.2));
        live.Add(Section(1, 0x13, 0, kFinish, kSplit, "Sector 1", 0.75));
        live.Add(Section(2, 0x07, 1, kSplit, kFinish, "Sector 2", 0.75));
        live.Add(Section(3, 0x09, 2, kPitIn, kPitOut, "Pit lane", 0.4));
        live.Add(Section(4, 0x01, 3, kFinish, CBaseSection::kNoTimeline, "New", 0.0));
        // Decoder 7 is listed before decoder 3, yet 3 is the loop expected for the split, so a
        // lookup that stops at the first match would fail.
        decoders.Connect({}, {Decoder(7, kSplit), Decoder(9, kFinish), Decoder(3, kSplit)});
    }

    // The last argument of each row is its loop: decoder 9 for the finish, decoder 3 for the
    // split, and kNoLoop for the three lines that no decoder serves.
    std::vector<TimelineViewRow> ExpectedTimelines() const {
        std::vector<TimelineViewRow> rows = {
            TimelineRow(kFinish, 0, "Finish", 0.0, 9),
            TimelineRow(kSplit, 1, "Split", 0.75, 3),
            TimelineRow(kAfterPit, 2, "After pit", 1.1, kNoLoop),
            TimelineRow(kPitIn, 3, "Pit in", 1.3, kNoLoop),
            TimelineRow(kPitOut, 4, "Pit out", 0.2, kNoLoop),
        };
        rows[0].set_is_lap_counter(true);
        rows[1].set_is_blend_line(true);
        rows[2].set_is_first_after_pit_out(true);
        rows[3].set_in_pit(true);
        rows[3].set_is_pit_in(true);
        rows[4].set_in_pit(true);
        rows[4].set_is_pit_out(true);
        rows[4].set_is_pit_counter(true);
        return rows;
    }

    // The last argument is the section's index within its own group, not over the whole track: the
    // two track sections get 0 and 1, the pit lane starts again at 0, and the section without an
    // exit timeline gets 255.
    std::vector<SectionViewRow> ExpectedSections() const {
        std::vector<SectionViewRow> rows = {
            SectionRow(1, 0, kFinish, kSplit, "Sector 1", 0.75, 0),
            SectionRow(2, 1, kSplit, kFinish, "Sector 2", 0.75, 1),
            SectionRow(3, 2, kPitIn, kPitOut, "Pit lane", 0.4, 0),
            SectionRow(4, 3, kFinish, CBaseSection::kNoTimeline, "New", 0.0, 255),
        };
        // The types follow from the flags: 0x13 contains 0x10 and gives speed with time, while
        // 0x07 contains 0x02 without 0x10 and gives speed. The 0x04 bit of Sector 2 leaves no
        // trace in its row.
        rows[0].set_section_type(ST_SPEED_TIME);
        rows[1].set_section_type(ST_SPEED);
        rows[2].set_section_location(SL_PIT);
        rows[2].set_is_pit_in_out(true);
        return rows;
    }

    // Googletest makes a new fixture for each test, so a test may add or remove records here
    // without affecting the next one.
    LiveTrack live{kTrack, CBaseTrack::kMiles, 2.4};
    DecoderManagerScript decoders;
};

TramoxViewTimeline::TimelineView TimelinesOf(const std::vector<TimelineViewRow>& rows) {
    TramoxViewTimeline::TimelineView view;
    for (const TimelineViewRow& row : rows) {
        *view.add_timeline_view_row() = row;
    }
    return view;
}

TramoxViewSection::SectionView SectionsOf(const std::vector<SectionViewRow>& rows) {
    TramoxViewSection::SectionView view;
    for (const SectionViewRow& row : rows) {
        *view.add_section_view_row() = row;
    }
    return view;
}

// A null timeline asks for all rows, a given one for its row alone. The message case is checked
// before the content, because reading timeline_view() under another case would quietly give an
// empty message instead of an error.
TEST_F(TrackRecordViewsTest, EveryTimelineGoesInTrackOrderWithItsRolesAndLoop) {
    TimelinePBView builder(&decoders.Comm());
    const TramoxViews::View built = Parse(builder.BuildTimelineView(&live.track, nullptr));
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kTimelineView);
    EXPECT_TRUE(SameMessage(TimelinesOf(ExpectedTimelines()), built.timeline_view()));

    // One timeline alone, as a change sends it.
    const TramoxViews::View one =
        Parse(builder.BuildTimelineView(&live.track, live.track.FindTimeline(kSplit)));
    EXPECT_TRUE(SameMessage(TimelinesOf({ExpectedTimelines()[1]}), one.timeline_view()));
}

TEST_F(TrackRecordViewsTest, WithoutDecodersNoTimelineHasALoop) {
    TimelinePBView builder(nullptr);
    // Only the loop changes against the usual rows: the roles come from the timeline's own flags
    // and must not depend on a decoder manager being there.
    std::vector<TimelineViewRow> rows = ExpectedTimelines();
    for (TimelineViewRow& row : rows) {
        row.set_j6_loop_id(kNoLoop);
    }
    const TramoxViews::View built = Parse(builder.BuildTimelineView(&live.track, nullptr));
    EXPECT_TRUE(SameMessage(TimelinesOf(rows), built.timeline_view()));

    // A decoder serving no timeline reports 0, which names no timeline.
    DecoderManagerScript unassigned;
    unassigned.Connect({}, {Decoder(5, 0)});
    // A plain comparison would match timeline 0 with decoder 5, whose timeline id is also 0, and
    // answer loop 5. Both lookups must give kNoLoop.
    EXPECT_EQ(TimelinePBView(&unassigned.Comm()).FindLoopId(0), kNoLoop);
    EXPECT_EQ(TimelinePBView(&unassigned.Comm()).FindLoopId(kFinish), kNoLoop);
}

// Compares the whole set of roles for each byte, so a role too many fails just like a missing one.
// For example 0x86 is 0x80 + 0x04 + 0x02, which gives the pit counter, the pit and the lap
// counter. Bit 0x01 gives no role, so 0xFF yields seven roles from eight bits.
TEST_F(TrackRecordViewsTest, EachFlagBitGivesItsRole) {
    struct RoleCase {
        uint8_t flags;
        std::vector<std::string> roles;
    };
    const std::vector<RoleCase> cases = {
        {0x01, {}},
        {0x00, {}},
        {0x86, {"in_pit", "is_lap_counter", "is_pit_counter"}},
        {0x08, {"is_pit_in"}},
        {0x10, {"is_pit_out"}},
        {0x20, {"is_first_after_pit_out"}},
        {0x40, {"is_blend_line"}},
        {0xFF,
         {"in_pit", "is_lap_counter", "is_pit_counter", "is_pit_in", "is_pit_out",
          "is_first_after_pit_out", "is_blend_line"}},
    };
    const TimelinePBView builder(nullptr);
    for (const RoleCase& c : cases) {
        // Without the cast the uint8_t would be streamed as a character and the trace would be
        // hard to read.
        SCOPED_TRACE(static_cast<int>(c.flags));
        TimelineViewRow row;
        // FillRow works from the record and the track it is handed, so the timeline need not
        // belong to the track; 0x0777 was not added to it.
        builder.FillRow(row, Timeline(0x0777, c.flags, 0, "", 0.0), live.track);
        std::set<std::string> roles;
        for (const std::string& field : WrittenFields(row)) {
            // Drops the ids and other plain values and keeps the roles. A new field named with the
            // is_ prefix is picked up without a change here and would then fail the 0xFF case if
            // its bit were set.
            if (field.rfind("is_", 0) == 0 || field == "in_pit") {
                roles.insert(field);
            }
        }
        EXPECT_EQ(roles, std::set<std::string>(c.roles.begin(), c.roles.end()));
    }
}

TEST_F(TrackRecordViewsTest, EverySectionGoesWithTheTracksPlacement) {
    SectionPBView builder;
    const TramoxViews::View built = Parse(builder.BuildSectionView(&live.track, nullptr));
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kSectionView);
    EXPECT_TRUE(SameMessage(SectionsOf(ExpectedSections()), built.section_view()));
    // The expected row sets index 0, yet a default value is left off the wire, so a reader cannot
    // tell index 0 from no index at all.
    EXPECT_EQ(WrittenFields(built.section_view().section_view_row(0)).count("index"), 0u)
        << "the first track section carries neither index nor location";

    // The pit list has its own positions: the pit lane is third in the expected rows but first in
    // this list, which is also why its index is 0.
    const CBaseSection* pit = live.track.GetPitSections().GetAt(0);
    ASSERT_NE(pit, nullptr);
    const TramoxViews::View one = Parse(builder.BuildSectionView(&live.track, pit));
    EXPECT_TRUE(SameMessage(SectionsOf({ExpectedSections()[2]}), one.section_view()));
}

// Bit 0x10 takes precedence over 0x02: 0x12 has both and gives ST_SPEED_TIME, 0x02 alone gives
// ST_SPEED, and with neither the type is ST_TIME. The pit mark comes from 0x08 and is independent
// of the type, as 0x08 and 0x1F show. Bit 0x04 must not turn into is_lap_section.
TEST_F(TrackRecordViewsTest, EachSectionFlagGivesItsType) {
    struct TypeCase {
        uint8_t flags;
        SectionType type;
        bool pitInOut;
    };
    const std::vector<TypeCase> cases = {
        {0x00, ST_TIME, false},       {0x01, ST_TIME, false},       {0x02, ST_SPEED, false},
        {0x10, ST_SPEED_TIME, false}, {0x12, ST_SPEED_TIME, false}, {0x04, ST_TIME, false},
        {0x08, ST_TIME, true},        {0x1F, ST_SPEED_TIME, true},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        SectionViewRow row;
        SectionPBView::FillRow(row, Section(9, c.flags, 0, kFinish, kSplit, "S", 0), live.track);
        EXPECT_EQ(row.section_type(), c.type);
        EXPECT_EQ(row.is_pit_in_out(), c.pitInOut);
        EXPECT_FALSE(row.is_lap_section());
    }
}

TEST_F(TrackRecordViewsTest, IllFormedNamesGoWithReplacementCharactersSoTheViewStillParses) {
    live.Add(Timeline(0x0601, 0x00, 5, "Bo\xFF\xFEx", 2.0));
    live.Add(Section(5, 0x00, 4, kFinish, kSplit, "Kurve \xC3", 0.1));
    // This is U+FFFD in UTF-8. One stands in for each bad byte: 0xFF and 0xFE never occur in UTF-8
    // and give two, and the lead byte 0xC3 with nothing after it gives one.
    const std::string replacement = "\xEF\xBF\xBD";

    TimelinePBView timelines(nullptr);
    const TramoxViews::View timeline =
        Parse(timelines.BuildTimelineView(&live.track, live.track.FindTimeline(0x0601)));
    ASSERT_EQ(timeline.timeline_view().timeline_view_row_size(), 1);
    EXPECT_EQ(timeline.timeline_view().timeline_view_row(0).name(),
              "Bo" + replacement + replacement + "x");
    // The short name was cut after two bytes, before the first bad one, so nothing in it needs
    // replacing.
    EXPECT_EQ(timeline.timeline_view().timeline_view_row(0).short_name(), "Bo");

    SectionPBView sections;
    const TramoxViews::View all = Parse(sections.BuildSectionView(&live.track, nullptr));
    // The four sections of the fixture and the new one, which comes last. Its flags of 0x00 do not
    // keep it out of the view.
    ASSERT_EQ(all.section_view().section_view_row_size(), 5);
    EXPECT_EQ(all.section_view().section_view_row(4).name(), "Kurve " + replacement);
}

TEST_F(TrackRecordViewsTest, ARunWithoutATrackGetsEmptyViews) {
    TimelinePBView timelines(&decoders.Comm());
    SectionPBView sections;
    // By protobuf's encoding 4A is the tag of a length-delimited field 9 (9 * 8 + 2 = 74) and 5A
    // that of field 11 (11 * 8 + 2 = 90), each followed by a length of 0. An empty view therefore
    // still tells which kind it is. A track without records must give the same bytes as no track.
    EXPECT_EQ(Hex(timelines.BuildTimelineView(nullptr, nullptr)), "4A 00");
    EXPECT_EQ(Hex(sections.BuildSectionView(nullptr, nullptr)), "5A 00");
    LiveTrack empty{kTrack, 0, 1.0};
    EXPECT_EQ(Hex(timelines.BuildTimelineView(&empty.track, nullptr)), "4A 00");
    EXPECT_EQ(Hex(sections.BuildSectionView(&empty.track, nullptr)), "5A 00");
}

// Builds the one row of each timeline or section the track reports, as the feed does.
class Forwarder : public CTimelinesObserver, public CSectionsObserver {
public:
    explicit Forwarder(CDMComm* decoders) : m_timelines(decoders) {}

    // The row is built inside the call, while the record can still be read; once the removal is
    // over the track no longer finds it. The subject comes as its base type, and the cast gives
    // null if it is not a CBaseTrack.
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t,
                            CTimelinesSubject* subject) override {
        kinds.push_back(kind);
        sent.push_back(m_timelines.BuildTimelineView(dynamic_cast<CBaseTrack*>(subject), timeline));
    }
    void OnSectionsChanged(int32_t kind, CBaseSection* section, int64_t,
                           CSectionsSubject* subject) override {
        kinds.push_back(kind);
        sent.push_back(m_sections.BuildSectionView(dynamic_cast<CBaseTrack*>(subject), section));
    }

    // Entries at the same position in kinds and sent come from the same call, so the two must be
    // cleared together.
    std::vector<int32_t> kinds;
    std::vector<BasePBView::Bytes> sent;

private:
    TimelinePBView m_timelines;
    SectionPBView m_sections;
};

TEST_F(TrackRecordViewsTest, ARemovedTimelineOrSectionIsSentOnceMoreAsItWas) {
    Forwarder forwarder(&decoders.Comm());
    // Both observer bases bring an Attach, so the call has to name its base; unqualified it would
    // be ambiguous.
    forwarder.CTimelinesObserver::Attach(&live.track);
    forwarder.CSectionsObserver::Attach(&live.track);

    // Removing a section must be reported exactly once, and its row still carries index 1, the
    // place it had before it went.
    live.RemoveSection(2);
    ASSERT_EQ(forwarder.kinds, std::vector<int32_t>{kChangeRemoved});
    EXPECT_TRUE(
        SameMessage(SectionsOf({ExpectedSections()[1]}), Parse(forwarder.sent[0]).section_view()));

    forwarder.kinds.clear();
    forwarder.sent.clear();
    live.RemoveTimeline(kAfterPit);
    // Only the first call is pinned down: it must be the removal with the old row. Further calls
    // may follow it.
    ASSERT_FALSE(forwarder.kinds.empty());
    EXPECT_EQ(forwarder.kinds[0], kChangeRemoved);
    EXPECT_TRUE(SameMessage(TimelinesOf({ExpectedTimelines()[2]}),
                            Parse(forwarder.sent[0]).timeline_view()));
    EXPECT_EQ(live.track.FindTimeline(kAfterPit), nullptr);
}

}  // namespace
