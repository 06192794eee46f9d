/*
 * Checks the three kinds of records that hang below a track, namely timelines, sections and track
 * records, in their binary form, their key and value form and their copies for modification. The
 * fill functions give a record recognisable values, and one struct per kind bundles its class,
 * fill, empty size and comparison so that the typed tests can run one body for all three. The
 * plain tests cover defaults, key names, mask bits and what loading does with keys that are
 * absent. The round trips through the parameters set the flags by hand before comparing.
 */
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/ModifyVector.h"
#include "core/model/Section.h"
#include "core/model/Timeline.h"
#include "core/model/TrackRecord.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The largest 64-bit signed value. The tests below expect it as the default of the stop timeout,
// the lap time and the date.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

// The three doubles differ, so two swapped fields would show. They are also exact in binary and
// fit into six decimals, so they come back from text unchanged and can be compared with EXPECT_EQ.
void FillTimeline(CBaseTimeline& timeline) {
    timeline.SetId(0x0A01);
    timeline.SetFlags(CBaseTimeline::kSendToFeed | CBaseTimeline::kFirstAfterPitOut);
    timeline.SetName("Split 1");
    timeline.SetShortName("S1");
    timeline.SetOrder(3);
    timeline.SetDistanceFromSf(1.25);
    timeline.SetXPos(-4.5);
    timeline.SetYPos(100.0);
}

// The entry and exit ids differ, 2561 and 257 in decimal, so that a mix-up of the two ends is
// noticed.
void FillSection(CBaseSection& section) {
    section.SetId(7);
    section.SetFlags(CBaseSection::kBestLap | CBaseSection::kShowSpeed);
    section.SetName("Back straight");
    section.SetShortName("BS");
    section.SetLength(0.75);
    section.SetEntryTimelineId(0x0A01);
    section.SetExitTimelineId(0x0101);
    section.SetOrder(2);
    section.SetStopTimeout(30'000'000);
}

// The comma in the comment checks that the text comes through the parameters whole and is not
// taken for a separator.
void FillTrackRecord(CBaseTrackRecord& record) {
    record.SetId(12);
    record.SetFlags(0x80);
    record.SetClass("Junior");
    record.SetLapTime(61'234'500);
    record.SetDate(1'700'000'000'000'000);
    record.SetComment("Anna, spring cup");
}

// Each record kind with its fill, the size of its form with empty texts and a field comparison.
struct TimelineKind {
    using Live = CTimeline;
    static void Fill(CBaseTimeline& r) { FillTimeline(r); }
    // Id 4, flags 1, order 1 and three doubles 24 make 30 bytes; each empty text adds 4, which
    // gives 38.
    static constexpr size_t kEmptySize = 38;
    // Compares field by field instead of comparing bytes, so a failure names the getter. A new
    // field has to be added here as well or the round trips will not cover it.
    static void ExpectEqual(const CBaseTimeline& a, const CBaseTimeline& b) {
        EXPECT_EQ(a.GetId(), b.GetId());
        EXPECT_EQ(a.GetFlags(), b.GetFlags());
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetShortName(), b.GetShortName());
        EXPECT_EQ(a.GetOrder(), b.GetOrder());
        EXPECT_EQ(a.GetDistanceFromSf(), b.GetDistanceFromSf());
        EXPECT_EQ(a.GetXPos(), b.GetXPos());
        EXPECT_EQ(a.GetYPos(), b.GetYPos());
    }
};

struct SectionKind {
    using Live = CSection;
    static void Fill(CBaseSection& r) { FillSection(r); }
    // Id, flags and order take 3 bytes, the length 8, the two timeline ids 8 and the stop timeout
    // 8, together 27; two empty texts of 4 bytes bring it to 35.
    static constexpr size_t kEmptySize = 35;
    // Covers the stored fields only. Linked timelines and list indexes come from the track and are
    // not part of the comparison.
    static void ExpectEqual(const CBaseSection& a, const CBaseSection& b) {
        EXPECT_EQ(a.GetId(), b.GetId());
        EXPECT_EQ(a.GetFlags(), b.GetFlags());
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetShortName(), b.GetShortName());
        EXPECT_EQ(a.GetLength(), b.GetLength());
        EXPECT_EQ(a.GetEntryTimelineId(), b.GetEntryTimelineId());
        EXPECT_EQ(a.GetExitTimelineId(), b.GetExitTimelineId());
        EXPECT_EQ(a.GetOrder(), b.GetOrder());
        EXPECT_EQ(a.GetStopTimeout(), b.GetStopTimeout());
    }
};

struct TrackRecordKind {
    using Live = CTrackRecord;
    static void Fill(CBaseTrackRecord& r) { FillTrackRecord(r); }
    // Id 4, flags 1, lap time 8 and date 8 make 21 bytes, and the two empty texts add 8.
    static constexpr size_t kEmptySize = 29;
    static void ExpectEqual(const CBaseTrackRecord& a, const CBaseTrackRecord& b) {
        EXPECT_EQ(a.GetId(), b.GetId());
        EXPECT_EQ(a.GetFlags(), b.GetFlags());
        EXPECT_EQ(a.GetClass(), b.GetClass());
        EXPECT_EQ(a.GetLapTime(), b.GetLapTime());
        EXPECT_EQ(a.GetDate(), b.GetDate());
        EXPECT_EQ(a.GetComment(), b.GetComment());
    }
};

// The fixture has no state; it exists to carry the type parameter. A kind must supply Live, Fill,
// kEmptySize and ExpectEqual.
template <typename Kind>
class TrackChildFormTest : public ::testing::Test {};

using Kinds = ::testing::Types<TimelineKind, SectionKind, TrackRecordKind>;
TYPED_TEST_SUITE(TrackChildFormTest, Kinds);

TYPED_TEST(TrackChildFormTest, EmptyTextsGiveTheDocumentedSize) {
    typename TypeParam::Live record;
    // The 16 given here is below all three expected sizes, so it does not limit how much can be
    // written.
    CVxBuffer buffer(16);
    WriteVxObject(buffer, record);
    EXPECT_EQ(buffer.GetLength(), TypeParam::kEmptySize);
}

// Compares the binary form of a filled record with that of its modification copy. Any field that
// is written but not copied shows as a difference, without the test having to list the fields.
TYPED_TEST(TrackChildFormTest, AModificationCopyTakesEveryField) {
    typename TypeParam::Live live;
    TypeParam::Fill(live);
    CVxBuffer liveForm(16);
    WriteVxObject(liveForm, live);

    // All three vectors are declared before the branches because the pointer returned by Modify is
    // still used after them.
    CModifyVector<CBaseTimeline, CModifyTimeline> timelines;
    CModifyVector<CBaseSection, CModifySection> sections;
    CModifyVector<CBaseTrackRecord, CModifyTrackRecord> records;
    CVxObject* copy = nullptr;
    // The choice must be made at compile time: each Modify takes another record type, and the
    // discarded calls would not compile. The last branch stands for track records, so a fourth
    // kind needs a branch of its own.
    if constexpr (std::is_same_v<TypeParam, TimelineKind>) {
        copy = timelines.Modify(live);
    } else if constexpr (std::is_same_v<TypeParam, SectionKind>) {
        copy = sections.Modify(live);
    } else {
        copy = records.Modify(live);
    }
    CVxBuffer copyForm(16);
    WriteVxObject(copyForm, *copy);
    EXPECT_EQ(Content(copyForm), Content(liveForm));
}

// Ids are written in decimal, 0x0A01 as 2561, and doubles with six decimals. The default flags
// have to be checked before the fill overwrites them.
TEST(TimelineTest, DefaultsAndKeys) {
    CTimeline timeline;
    EXPECT_EQ(timeline.GetFlags(), CBaseTimeline::kSendToFeed);
    FillTimeline(timeline);
    CParameters params;
    WriteObjectExchange(params, timeline);
    EXPECT_EQ(params.GetStringValue("id"), "2561");
    EXPECT_EQ(params.GetStringValue("name"), "Split 1");
    EXPECT_EQ(params.GetStringValue("shortname"), "S1");
    EXPECT_EQ(params.GetStringValue("order"), "3");
    EXPECT_EQ(params.GetStringValue("distancefromsf"), "1.250000");
    EXPECT_EQ(params.GetStringValue("xpos"), "-4.500000");
    EXPECT_EQ(params.GetStringValue("ypos"), "100.000000");

    CTimeline loaded;
    ReadObjectExchange(params, loaded);
    // Flags are not among the timeline's keys, so they are copied by hand to let the comparison
    // cover the rest.
    loaded.SetFlags(timeline.GetFlags());
    TimelineKind::ExpectEqual(loaded, timeline);
}

// Each bit of the mask stands for one key: 0x01 for the id, 0x02 for the name, 0x40 for ypos. Zero
// writes nothing, and -1 has all bits set and so writes all seven.
TEST(TimelineTest, KeyMaskSelectsTheKeysWritten) {
    CTimeline timeline;
    FillTimeline(timeline);
    struct Case {
        int mask;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {0x02, {"name"}},
        {0, {}},
        {0x01 | 0x40, {"id", "ypos"}},
        {-1, {"distancefromsf", "id", "name", "order", "shortname", "xpos", "ypos"}},
    };
    for (const Case& c : cases) {
        CParameters params;
        timeline.Exchange(params, false, c.mask);
        std::vector<std::string> keys;
        // An empty key marks the end. The keys come in alphabetical order, not in the order of the
        // mask bits, and the expected lists are written accordingly.
        for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys) << "mask " << c.mask;
    }
}

TEST(TimelineTest, LoadingKeepsFieldsOfAbsentOrUnsetKeysAndNarrowsTheOrder) {
    CTimeline timeline;
    FillTimeline(timeline);
    CParameters params;
    // The text "(NULL)" counts as no value, so the name keeps "Split 1". The order has no key at
    // all yet and stays at 3.
    params.SetString("name", "(NULL)");
    ReadObjectExchange(params, timeline);
    EXPECT_EQ(timeline.GetOrder(), 3);
    EXPECT_EQ(timeline.GetName(), "Split 1");

    params.SetUInt("order", 300);
    ReadObjectExchange(params, timeline);
    // The order is kept in one byte: 300 - 256 = 44. A larger value is cut without an error.
    EXPECT_EQ(timeline.GetOrder(), 44);
}

TEST(TimelineTest, DisplayName) {
    CTimeline timeline;
    timeline.SetName("Finish");
    timeline.SetId(257);
    // With true, the id follows in decimal and in brackets. With false the result is the bare
    // name, which may be empty.
    EXPECT_EQ(timeline.GetDisplayName(true), "Finish     (257)");
    EXPECT_EQ(timeline.GetDisplayName(false), "Finish");
    timeline.SetName("");
    EXPECT_EQ(timeline.GetDisplayName(false), "");
}

// An unlinked section has 255 as both timeline ids, null pointers for both timelines and no stop
// timeout.
TEST(SectionTest, DefaultsLeaveTheSectionUnlinked) {
    CSection section;
    EXPECT_EQ(section.GetFlags(), CBaseSection::kSendToFeed);
    EXPECT_EQ(section.GetEntryTimelineId(), 255u);
    EXPECT_EQ(section.GetExitTimelineId(), 255u);
    EXPECT_EQ(section.GetStopTimeout(), kNoTime);
    EXPECT_EQ(section.GetEntryTimeline(), nullptr);
    EXPECT_EQ(section.GetExitTimeline(), nullptr);
    EXPECT_FALSE(section.IsPitSection());
    // Index 0 is a valid place in the pit list, so being a pit section cannot be tested by
    // comparing the index with zero.
    section.SetPitSectionIndex(0);
    EXPECT_TRUE(section.IsPitSection());
}

TEST(SectionTest, KeysAndMaskBits) {
    CSection section;
    FillSection(section);
    CParameters params;
    WriteObjectExchange(params, section);
    EXPECT_EQ(params.GetStringValue("id"), "7");
    EXPECT_EQ(params.GetStringValue("length"), "0.750000");
    EXPECT_EQ(params.GetStringValue("entrytimelineid"), "2561");
    EXPECT_EQ(params.GetStringValue("exittimelineid"), "257");
    EXPECT_EQ(params.GetStringValue("stoptimeout"), "30000000");

    // The bits do not follow the binary form: there the order comes after the two timeline ids,
    // here its bit comes before theirs.
    const std::pair<int, const char*> bits[] = {
        {0x01, "id"},
        {0x02, "name"},
        {0x04, "shortname"},
        {0x08, "length"},
        {0x10, "order"},
        {0x20, "entrytimelineid"},
        {0x40, "exittimelineid"},
        {0x80, "stoptimeout"},
    };
    for (const auto& [bit, key] : bits) {
        CParameters one;
        section.Exchange(one, false, bit);
        EXPECT_EQ(one.GetFirstKey(), key);
        // The empty second key shows that one bit writes exactly one key.
        EXPECT_EQ(one.GetNextKey(), "");
    }

    CSection loaded;
    ReadObjectExchange(params, loaded);
    loaded.SetFlags(section.GetFlags());
    SectionKind::ExpectEqual(loaded, section);
}

// A new record has an id with all bits set and neither lap time nor date. Times are written as
// plain decimal numbers, without units or separators.
TEST(TrackRecordTest, DefaultsAndKeys) {
    CTrackRecord record;
    EXPECT_EQ(record.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(record.GetLapTime(), kNoTime);
    EXPECT_EQ(record.GetDate(), kNoTime);
    FillTrackRecord(record);
    CParameters params;
    WriteObjectExchange(params, record);
    EXPECT_EQ(params.GetStringValue("id"), "12");
    EXPECT_EQ(params.GetStringValue("class"), "Junior");
    EXPECT_EQ(params.GetStringValue("laptime"), "61234500");
    EXPECT_EQ(params.GetStringValue("date"), "1700000000000000");
    EXPECT_EQ(params.GetStringValue("comment"), "Anna, spring cup");

    CTrackRecord loaded;
    ReadObjectExchange(params, loaded);
    loaded.SetFlags(record.GetFlags());
    TrackRecordKind::ExpectEqual(loaded, record);
}

}  // namespace
