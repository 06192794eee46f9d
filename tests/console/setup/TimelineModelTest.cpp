// The timeline dialog's rules: the id of a new timeline (first free serial of its kind, refused
// when all 254 are taken), the flags that follow from the type, the distance typed in inches or
// centimetres and stored in the track's unit, and what Apply sends or refuses.
#include "console/setup/TimelineModel.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "tests/console/setup/SetupTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using T = TimelineModel;

// One row of the id test: the ids already on the track, the kind of timeline asked for, and the id
// expected. An empty id means that no serial is left and the request must be refused.
struct IdCase {
    const char* title;
    T::Type type;
    bool pit;
    std::vector<uint32_t> taken;
    // Kind in the high byte, serial in the low one: kind 0x0A with serial 2 is 0x0A02.
    std::optional<uint32_t> id;
};

// Every id a kind can hold. Serials run from 1 to 254, so kind 5 gives 0x0501 up to 0x05FE; 0 and
// 255 are not handed out.
std::vector<uint32_t> AllSerials(uint32_t kind) {
    std::vector<uint32_t> ids;
    for (uint32_t serial = 1; serial <= 254; ++serial) {
        ids.push_back(kind * 256 + serial);
    }
    return ids;
}

// A kind with a single hole. Kind 0x0A with 254 left free lacks just 0x0AFE, which makes the
// search go all the way to its last serial.
std::vector<uint32_t> AllSerialsBut(uint32_t kind, uint32_t free) {
    std::vector<uint32_t> ids = AllSerials(kind);
    std::erase(ids, kind * 256 + free);
    return ids;
}

// The pit lane changes the kind of a lap counter, from 1 to 4, but not that of a normal timeline,
// which stays 0x0A. That is why 0x0101 does not stand in the way of 0x0401, while 0x0A01 pushes a
// normal pit timeline on to 0x0A02.
TEST(TimelineModelTest, ANewTimelineTakesTheFirstFreeSerialOfItsKind) {
    const std::vector<IdCase> cases = {
        {"the first normal timeline", T::kNormal, false, {}, 0x0A01},
        {"the next normal timeline", T::kNormal, false, {0x0A01}, 0x0A02},
        {"a gap is filled", T::kNormal, false, {0x0A01, 0x0A03}, 0x0A02},
        {"other kinds do not count", T::kNormal, false, {0x0101, 0x0501}, 0x0A01},
        {"normal in the pit lane", T::kNormal, true, {0x0A01}, 0x0A02},
        {"lap counter on the track", T::kLapCounter, false, {}, 0x0101},
        {"lap counter in the pit lane", T::kLapCounter, true, {0x0101}, 0x0401},
        {"pit in", T::kPitIn, true, {}, 0x0501},
        {"pit out", T::kPitOut, true, {0x0601, 0x0602}, 0x0603},
        {"only the last serial free", T::kNormal, false, AllSerialsBut(0x0A, 254), 0x0AFE},
        {"only the first serial free", T::kPitIn, true, AllSerialsBut(5, 1), 0x0501},
        {"all 254 taken", T::kNormal, false, AllSerials(0x0A), std::nullopt},
        {"all 254 pit-out serials taken", T::kPitOut, true, AllSerials(6), std::nullopt},
    };
    for (const IdCase& c : cases) {
        // A new track for each row, as ids left over from the row before would count as taken.
        SetupTrack track;
        for (uint32_t id : c.taken) {
            CModifyTimeline* timeline = track.Track().CreateNewTimeline();
            // The row's id replaces whatever the new timeline was given, so gaps and full kinds
            // can be set up directly.
            timeline->SetId(id);
        }
        // The timelines are committed and the commit answered before an id is asked for, so the
        // search meets a track at rest, without changes still under way.
        track.Data().CommitChanges(0, 0);
        track.Rm().Answer();
        EXPECT_EQ(T::NewId(track.Track(), T::KindCode(c.type, c.pit)), c.id) << c.title;
    }
}

// Flags works from the bits the timeline had before, so the rows check both what is set and what
// must be cleared or left alone. For example, a pit-in timeline turned normal loses its in and out
// bits but keeps the pit lane bit.
TEST(TimelineModelTest, TheTypeGivesTheFlags) {
    constexpr uint8_t kFeed = CBaseTimeline::kSendToFeed;
    constexpr uint8_t kLap = CBaseTimeline::kLapCounter;
    constexpr uint8_t kPit = CBaseTimeline::kPitLane;
    constexpr uint8_t kIn = CBaseTimeline::kPitIn;
    constexpr uint8_t kOut = CBaseTimeline::kPitOut;
    constexpr uint8_t kFirst = CBaseTimeline::kFirstAfterPitOut;
    constexpr uint8_t kPitLap = CBaseTimeline::kPitLaneLapCounter;
    struct Case {
        const char* title;
        uint8_t before;
        uint32_t id;
        T::Type type;
        // What the caller says, not the final pit bit: the row with id 0x0901 passes false and
        // still expects the pit lane bit, because the kind in the id decides there.
        bool pit;
        bool feed;
        bool first;
        uint8_t after;
    };
    const std::vector<Case> cases = {
        {"new normal track timeline", kFeed, 0x0A01, T::kNormal, false, true, false, kFeed},
        {"not sent to the feeds", kFeed, 0x0A01, T::kNormal, false, false, false, 0},
        {"track lap counter", kFeed, 0x0101, T::kLapCounter, false, true, false, kFeed | kLap},
        {"first after pit out", 0, 0x0A02, T::kNormal, false, true, true, kFeed | kFirst},
        {"pit lap counter carries both bits", kFeed, 0x0401, T::kLapCounter, true, true, false,
         kFeed | kPit | kLap | kPitLap},
        {"pit in", kFeed, 0x0501, T::kPitIn, true, true, false, kFeed | kPit | kIn},
        {"pit out", kFeed, 0x0601, T::kPitOut, true, false, false, kPit | kOut},
        {"pit in becoming normal clears it", kFeed | kPit | kIn | kOut, 0x0501, T::kNormal, true,
         true, false, kFeed | kPit},
        {"pit lap counter becoming normal drops 0x80", kFeed | kPit | kLap | kPitLap, 0x0401,
         T::kNormal, true, true, false, kFeed | kPit},
        {"a pit timeline keeps its first-after-pit-out bit", kPit | kFirst, 0x0A05, T::kNormal,
         true, true, true, kFeed | kPit | kFirst},
        {"0x80 of a track timeline is left alone", kPitLap, 0x0A03, T::kNormal, false, true, false,
         kFeed | kPitLap},
        {"kinds 4, 5, 6 and 9 imply the pit lane", 0, 0x0901, T::kNormal, false, true, false,
         kFeed | kPit},
        {"pit in is not offered on the track", 0, 0x0A04, T::kPitIn, false, true, false, kFeed},
    };
    for (const Case& c : cases) {
        // For a pit row the row's own value is ignored and the bit is taken from the flags before:
        // kPit | kFirst passes true and keeps the bit, while plain kFeed passes false.
        const bool first = c.pit ? (c.before & kFirst) != 0 : c.first;
        EXPECT_EQ(T::Flags(c.before, c.id, c.type, c.pit, c.feed, first), c.after) << c.title;
    }
    // The way back from flags to type. The pit-in bit counts only in the pit lane; on the track
    // the same bit reads as a normal timeline.
    EXPECT_EQ(T::TypeOf(kLap, false), T::kLapCounter);
    EXPECT_EQ(T::TypeOf(kPit | kIn, true), T::kPitIn);
    EXPECT_EQ(T::TypeOf(kPit | kOut, true), T::kPitOut);
    EXPECT_EQ(T::TypeOf(kIn, false), T::kNormal);
}

// A value typed in the small unit, stored, and shown again: the same whole number.
TEST(TimelineModelTest, DistancesConvertToTheTrackUnitAndBackWithoutDrift) {
    struct Case {
        const char* title;
        bool miles;
        // Inches or centimetres, in 64 bits, since the ten-digit rows do not fit in 32.
        int64_t typed;
        double stored;
    };
    const std::vector<Case> cases = {
        {"0 cm", false, 0, 0},
        {"1 cm", false, 1, 0.00001},
        {"12345 cm", false, 12345, 0.12345},
        {"a full lap of 1.2 km", false, 120000, 1.2},
        {"one short of a 99 km lap", false, 9899999, 98.99999},
        {"ten digits of cm", false, 9999999999, 99999.99999},
        {"0 in", true, 0, 0},
        {"1 in", true, 1, 1.0 / 63360},
        {"one mile", true, 63360, 1.0},
        {"2.5 miles", true, 158400, 2.5},
        {"an odd number of inches", true, 100003, 100003.0 / 63360},
        {"ten digits of in", true, 9999999999, 9999999999.0 / 63360},
    };
    for (const Case& c : cases) {
        // Small units in one track unit: 12345 cm / 100000 is stored as 0.12345 km, and 158400 in
        // / 63360 as 2.5 miles.
        const double factor = c.miles ? T::kInchesPerMile : T::kCentimetresPerKilometre;
        const std::optional<int64_t> parsed = T::ParseWhole(std::to_string(c.typed));
        ASSERT_TRUE(parsed) << c.title;
        const double stored = static_cast<double>(*parsed) / factor;
        // The tolerance is relative, so small and huge distances are held to the same precision.
        // For 0 it is zero too, and the stored value must be exactly 0.
        EXPECT_NEAR(stored, c.stored, std::abs(c.stored) * 1e-12) << c.title;
        // Dividing and multiplying again may land a hair below the whole number, so the result has
        // to be rounded; cutting it off could show 100002 for a typed 100003.
        EXPECT_EQ(T::FormatDistance(stored, factor), std::to_string(c.typed)) << c.title;
    }
    // Every whole number of inches up to two miles comes back the same.
    for (int64_t inches = 0; inches <= 2 * 63360; ++inches) {
        // An assertion that stops at the first mismatch, as the loop runs through 126721 values
        // and one cause could otherwise report thousands of failures.
        ASSERT_EQ(T::FormatDistance(static_cast<double>(inches) / 63360, 63360),
                  std::to_string(inches));
    }
}

// Leading blanks are skipped, a minus sign is accepted and whatever follows the digits is dropped,
// so 150.75 gives 150 without rounding. No digits at all, or eleven nines, gives no value. A
// negative number does parse here; turning it down is left to Apply.
TEST(TimelineModelTest, ATypedDistanceIsItsLeadingWholeNumber) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    };
    const std::vector<Case> cases = {
        {"150", 150},
        {"150.75", 150},
        {"  42", 42},
        {"-3", -3},
        {"7 cm", 7},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T::ParseWhole(c.text), c.value) << c.text;
    }
}

// One timeline's life through the model: loaded with defaults, added, answered by the server side,
// then loaded again by its id and modified.
TEST(TimelineModelTest, ApplySendsOneTimelineInOneCommit) {
    SetupTrack track(1.2);
    track.AddTimeline(0x0101, "Start/Finish", "SF", 0x03, 0, 0);
    T::Input input;
    input.track = &track.Track();
    // Order and position come with the input and not from the typed values, and must reach the
    // stored timeline unchanged.
    input.order = 255;
    input.x = 40;
    input.y = 60;
    // Without a timeline id in the input, Load gives the defaults of a new timeline.
    T::Values values = T::Load(input);
    EXPECT_TRUE(values.sendToFeed) << "a new timeline goes to the feeds";
    EXPECT_EQ(values.type, T::kNormal);
    values.name = "Split 1";
    values.shortName = "S1";
    values.distance = "40000";

    const T::Outcome outcome = T::Apply(track.Data(), input, values);
    EXPECT_TRUE(outcome.applied);
    // Exactly one message: name, distance, position and flags travel together and not as an add
    // followed by changes.
    EXPECT_EQ(track.SentSinceMark(), std::vector<uint16_t>{DM_AddTimeline});
    track.Rm().Answer();
    // The existing 0x0101 is of another kind, so the first normal timeline gets serial 1.
    const CTimeline* split = track.Track().FindTimeline(0x0A01);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetName(), "Split 1");
    // 40000 cm / 100000 is 0.4 in the track's kilometres.
    EXPECT_DOUBLE_EQ(split->GetDistanceFromSf(), 0.4);
    EXPECT_EQ(split->GetOrder(), 255);
    EXPECT_DOUBLE_EQ(split->GetXPos(), 40);
    EXPECT_EQ(split->GetFlags(), CBaseTimeline::kSendToFeed);

    // Edited: the id stays when the type changes; the distance shows as typed.
    input.timelineId = 0x0A01;
    values = T::Load(input);
    EXPECT_EQ(values.distance, "40000");
    values.type = T::kLapCounter;
    // Sets the starting point anew, so that the add from before is not counted with the edit.
    track.Mark();
    EXPECT_TRUE(T::Apply(track.Data(), input, values).applied);
    EXPECT_EQ(track.SentSinceMark(), std::vector<uint16_t>{DM_ModifyTimeline});
    track.Rm().Answer();
    // Still found under 0x0A01, although a new lap counter on the track would get an id of kind 1.
    // Only the flags follow the type.
    EXPECT_TRUE(track.Track().FindTimeline(0x0A01)->HasFlag(CBaseTimeline::kLapCounter));
    EXPECT_EQ(track.Track().FindTimeline(0x0101)->GetName(), "Start/Finish");
}

// Each row spoils one field of otherwise good values, so the refusal can have just that one cause.
// The outcome must name both the message to show and the field at fault.
TEST(TimelineModelTest, InvalidInputIsRefusedAndSendsNothing) {
    struct Case {
        const char* title;
        // The track's length in kilometres; 1.2 allows up to 120000 cm, which makes 120001 the
        // first value refused. With 0 there is no upper limit, so the row with too many digits
        // fails on parsing alone.
        double length;
        T::Values values;
        const char* key;
        T::Field field;
    };
    const T::Values good{"Split", "S", "1000", T::kNormal, false, true};
    // Works on a copy, so a change made for one row does not leak into the next.
    auto with = [&](auto change) {
        T::Values v = good;
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        {"no name", 1.2, with([](T::Values& v) { v.name = " "; }),
         "lgMsgGeneral_Timeline_Name_Empty", T::Field::kName},
        {"no short name", 1.2, with([](T::Values& v) { v.shortName = ""; }),
         "lgMsgGeneral_Timeline_Short_Name_Empty", T::Field::kShortName},
        {"beyond the track's length", 1.2, with([](T::Values& v) { v.distance = "120001"; }),
         "lgMsgGeneral_Timeline_Distance_Error", T::Field::kDistance},
        {"negative", 1.2, with([](T::Values& v) { v.distance = "-1"; }),
         "lgMsgGeneral_Timeline_Distance_Error", T::Field::kDistance},
        {"not a number", 1.2, with([](T::Values& v) { v.distance = "far"; }),
         "lgMsgGeneral_Timeline_Distance_Error", T::Field::kDistance},
        {"too many digits", 0, with([](T::Values& v) { v.distance = "123456789012"; }),
         "lgMsgGeneral_Timeline_Distance_Error", T::Field::kDistance},
    };
    for (const Case& c : cases) {
        SetupTrack track(c.length);
        T::Input input;
        input.track = &track.Track();
        const T::Outcome outcome = T::Apply(track.Data(), input, c.values);
        EXPECT_FALSE(outcome.applied) << c.title;
        EXPECT_EQ(outcome.messageKey, c.key) << c.title;
        EXPECT_EQ(outcome.field, c.field) << c.title;
        EXPECT_TRUE(track.SentSinceMark().empty()) << c.title;
        // A refused Apply must not leave a half-made change behind either, as the next commit
        // would send it along.
        EXPECT_FALSE(track.Data().HasPendingModifications()) << c.title;
    }
    // A full lap is on the track; a track without a length takes any distance.
    for (double length : {1.2, 0.0}) {
        SetupTrack track(length);
        T::Input input;
        input.track = &track.Track();
        // 120000 cm is exactly 1.2 km, so the limit itself has to be accepted.
        EXPECT_TRUE(T::Apply(track.Data(), input, with([](T::Values& v) { v.distance = "120000"; }))
                        .applied)
            << length;
    }
}

TEST(TimelineModelTest, AFullKindIsRefusedWithAMessageAndNoDuplicateIsMade) {
    SetupTrack track(0);
    for (uint32_t id : AllSerials(0x0A)) {
        track.Track().CreateNewTimeline()->SetId(id);
    }
    track.Data().CommitChanges(0, 0);
    track.Rm().Answer();
    // The 254 adds of the preparation are left out of the count from here on.
    track.Mark();
    T::Input input;
    input.track = &track.Track();
    const T::Values values{"Extra", "X", "0", T::kNormal, false, true};
    const T::Outcome outcome = T::Apply(track.Data(), input, values);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.messageKey, "lgMsgGeneral_No_Free_Timeline_Id");
    EXPECT_TRUE(track.SentSinceMark().empty());
    // Another kind still has room.
    EXPECT_TRUE(
        T::Apply(track.Data(), input, {"S/F", "SF", "0", T::kLapCounter, false, true}).applied);
    // A single add shows that the refused attempt left nothing waiting to go out with this commit.
    EXPECT_EQ(track.SentSinceMark(), std::vector<uint16_t>{DM_AddTimeline});
}

// The values would pass every other check, so read-only alone stops them, first for a new timeline
// and then for an existing one.
TEST(TimelineModelTest, ReadOnlySendsNothing) {
    SetupTrack track;
    track.AddTimeline(0x0101, "Start/Finish", "SF", 0x03, 0, 0);
    T::Input input;
    input.track = &track.Track();
    input.readOnly = true;
    T::Values values{"Split", "S", "0", T::kNormal, false, true};
    EXPECT_FALSE(T::Apply(track.Data(), input, values).applied);
    input.timelineId = 0x0101;
    EXPECT_FALSE(T::Apply(track.Data(), input, values).applied);
    EXPECT_TRUE(track.SentSinceMark().empty());
}

TEST(TimelineModelTest, ThePitLaneOffersNoFirstAfterPitOut) {
    SetupTrack track;
    track.AddTimeline(0x0501, "Pit in", "PI", 0x0D, 3, 0);
    T::Input input;
    input.track = &track.Track();
    EXPECT_TRUE(T::ShowsFirstAfterPitOut(input));
    input.pit = true;
    EXPECT_FALSE(T::ShowsFirstAfterPitOut(input));
    // Back to false, so that the answer for the existing timeline can come only from its own
    // flags.
    input.pit = false;
    input.timelineId = 0x0501;
    EXPECT_FALSE(T::ShowsFirstAfterPitOut(input)) << "the timeline's own pit flag decides";
    EXPECT_EQ(T::Load(input).type, T::kPitIn);
}

}  // namespace
