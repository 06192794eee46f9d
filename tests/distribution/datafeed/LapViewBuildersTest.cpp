// The lap-times and section-time builders on lap rows and section results as the console's lap
// view holds them, and on a real lap view fed by the result manager's messages.
#include "distribution/datafeed/LaptimesPBView.h"
#include "distribution/datafeed/SectionTimePBView.h"

#include <gtest/gtest.h>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewLapTimes.pb.h"
#include "distribution/protobuf/TramoxViewSectionTime.pb.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/distribution/datafeed/BuilderKit.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace builderkit;
using namespace TramoxBaseEnums;
using TramoxViewLapTimes::LapTimesViewRow;
using TramoxViewSectionTime::SectionTimeViewRow;

// Bit 30 is set, so the id takes five varint bytes, 83 80 80 80 04, which the hex expectations
// below contain.
constexpr uint32_t kRun = 0x40000003;
// Times count microseconds: 62 * kSecond is a lap of 1:02.
constexpr int64_t kSecond = 1'000'000;
constexpr uint32_t kKindShift = CRMLapViewRow::kKindShift;

// The console's side of a row, paired with Expected below: a value changed here has to change
// there too. The id is added to the passing time, so rows with different ids also differ in time
// of day. The flags word carries the row's kind, shifted by kKindShift, as well as its flag and
// state bits.
RMLapRow Fields(uint32_t id, uint32_t flags = 0, int64_t lapTime = 62 * kSecond) {
    RMLapRow fields;
    fields.rowId = id;
    fields.flags = flags;
    fields.competitorId = 7;
    fields.transponder = 0x20000457;
    fields.value = 0x0101;
    fields.hits = 300;
    fields.strength = 4000;
    fields.noise = 12;
    fields.driver = 2;
    fields.lap = 5;
    fields.leadLaps = 6;
    fields.lapTime = lapTime;
    fields.passingTime = 36'000 * kSecond + id;
    fields.elapsedTime = 600 * kSecond;
    fields.photocellTime = kNoTime;
    return fields;
}

// The message of the fields above on a track of 2.48 km (lap speed 144 km/h).
LapTimesViewRow Expected(uint32_t id) {
    LapTimesViewRow row;
    row.set_unique_id(id);
    row.set_competitor_id(7);
    // 0x20000457 with its top three bits cleared.
    row.set_transponder(0x457);
    row.set_timeline_id(0x0101);
    row.set_hits(300);
    row.set_strength(4000);
    row.set_noise(12);
    row.set_driver_id(2);
    row.set_lap(5);
    row.set_lap_leader(6);
    row.set_laptime(62 * kSecond);
    // 2.48 km * 3600 / 62 s = 144. SameMessage compares doubles exactly, so another length or lap
    // time needs a speed that the builder's arithmetic reaches to the last bit.
    row.set_speed(144.0);
    row.set_time_of_day(36'000 * kSecond + id);
    row.set_elapsed_time(600 * kSecond);
    row.set_photocell_time_of_day(kNoTime);
    return row;
}

// Holds what a lap row needs to be built: a run on a track of known length, and the competitor
// that rows are linked to. Tests may change the track between builds, as the run only points to
// it.
class LaptimesPBViewTest : public ::testing::Test {
protected:
    LaptimesPBViewTest() {
        track.SetLength(2.48);
        competitor.SetId(7);
    }

    // A row of the competitor, as the lap view links it.
    CRMLapViewRow& Row(const RMLapRow& fields, bool linked = true) {
        // Each row has its own allocation, so the references handed out stay valid while the
        // vector grows; a test collects the addresses of several rows before building.
        rows.push_back(std::make_unique<CRMLapViewRow>(fields));
        if (linked) {
            rows.back()->SetCompetitor(&competitor);
        }
        return *rows.back();
    }

    // The one row built from the fields.
    LapTimesViewRow BuildOne(const RMLapRow& fields, CBaseRun& on) {
        const TramoxViews::View view = Parse(builder.BuildLapTimesView(&on, {&Row(fields)}));
        EXPECT_EQ(view.lap_times_view().lap_times_view_row_size(), 1);
        // The EXPECT above doesn't stop the function, so a message without rows yields a default
        // row instead of an access past the end.
        return view.lap_times_view().lap_times_view_row_size() > 0
                   ? view.lap_times_view().lap_times_view_row(0)
                   : LapTimesViewRow();
    }

    LaidTrack track;
    TrackedRun run{kRun, &track};
    CBaseCompetitor competitor;
    // Declared after the competitor, so the rows are destroyed before the competitor they point
    // to.
    std::vector<std::unique_ptr<CRMLapViewRow>> rows;
    LaptimesPBView builder;
};

TEST_F(LaptimesPBViewTest, CompetitorsPassingsGoAndFlagChangesAndUnknownTranspondersDoNot) {
    // Kinds 0, 1, 2, 3 and 6 are sent when linked to a competitor. Row 2 is a flag change (kind 4)
    // and stays out although it is linked; rows 4 and 8 are of kinds that are sent, 0 and 3, but
    // have no competitor.
    const std::vector<CRMLapViewRow*> list = {
        &Row(Fields(1, 0 << kKindShift)), &Row(Fields(2, 4 << kKindShift)),
        &Row(Fields(3, 1 << kKindShift)), &Row(Fields(4, 0), false),
        &Row(Fields(5, 2 << kKindShift)), &Row(Fields(6, 3 << kKindShift)),
        &Row(Fields(7, 6 << kKindShift)), &Row(Fields(8, 3 << kKindShift), false),
    };
    TramoxViewLapTimes::LapTimesView expected;
    expected.set_run_id(kRun);
    for (const uint32_t id : {1u, 3u, 5u, 6u, 7u}) {
        LapTimesViewRow& row = *expected.add_lap_times_view_row() = Expected(id);
        // Only kind 3, here row 6, counts as a manual lap. For the others this sets the default,
        // which is the same as leaving the field out.
        row.set_is_manual_lap(id == 6);
    }
    const TramoxViews::View built = Parse(builder.BuildLapTimesView(&run, list));
    // Reading lap_times_view() of another message kind would give an empty default, so the kind is
    // checked first.
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kLapTimesView);
    EXPECT_TRUE(SameMessage(expected, built.lap_times_view()));

    // Flag changes alone: the run's id alone, still sent.
    EXPECT_EQ(Hex(builder.BuildLapTimesView(&run, {list[1]})), "3A 06 08 83 80 80 80 04");
}

// A missing run gives no bytes at all, while a missing lap view still gives a message with the
// run's id and no rows.
TEST_F(LaptimesPBViewTest, WithoutARunThereIsNothingToSend) {
    EXPECT_TRUE(builder.BuildLapTimesView(nullptr, {&Row(Fields(1))}).empty());
    EXPECT_TRUE(builder.BuildAllLapTimes(nullptr, nullptr).empty());
    EXPECT_EQ(Hex(builder.BuildAllLapTimes(&run, nullptr)), "3A 06 08 83 80 80 80 04");
}

TEST_F(LaptimesPBViewTest, FlagWordDecodesIntoFlagSpecialFlagAndLapState) {
    struct FlagCase {
        uint32_t flags;
        int flag;
        FlagStateSpecial special;
        LapState state;
    };
    // Bits 16 to 18 are the flag and bits 19 to 21 the special flag, where 1 is white, 2 finish, 3
    // stop and the rest normal. 0x110000 is thus flag 1 with finish, and 0x3F0000 is flag 7 with
    // special value 7, which reads as normal. Bit 0 means deleted and bit 1 invalid; deleted wins
    // when both are set, as in 0x000003. The bits from 22 up change none of the three, as
    // 0xFFC00000 shows.
    const std::vector<FlagCase> cases = {
        {0x000000, 0, FSS_NORMAL, LS_NORMAL},   {0x010000, 1, FSS_NORMAL, LS_NORMAL},
        {0x020000, 2, FSS_NORMAL, LS_NORMAL},   {0x040000, 4, FSS_NORMAL, LS_NORMAL},
        {0x050000, 5, FSS_NORMAL, LS_NORMAL},   {0x070000, 7, FSS_NORMAL, LS_NORMAL},
        {0x080000, 0, FSS_WHITE, LS_NORMAL},    {0x100000, 0, FSS_FINISH, LS_NORMAL},
        {0x180000, 0, FSS_STOP, LS_NORMAL},     {0x200000, 0, FSS_NORMAL, LS_NORMAL},
        {0x280000, 0, FSS_NORMAL, LS_NORMAL},   {0x380000, 0, FSS_NORMAL, LS_NORMAL},
        {0x110000, 1, FSS_FINISH, LS_NORMAL},   {0x3F0000, 7, FSS_NORMAL, LS_NORMAL},
        {0x000001, 0, FSS_NORMAL, LS_DELETED},  {0x000002, 0, FSS_NORMAL, LS_INVALID},
        {0x000003, 0, FSS_NORMAL, LS_DELETED},  {0x000843, 0, FSS_NORMAL, LS_DELETED},
        {0xFFC00000, 0, FSS_NORMAL, LS_NORMAL},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.flags);
        const LapTimesViewRow row = BuildOne(Fields(1, c.flags), run);
        EXPECT_EQ(static_cast<int>(row.flag()), c.flag);
        EXPECT_EQ(row.flag_special(), c.special);
        EXPECT_EQ(row.lap_state(), c.state);
    }
    // Warm-up, no special flag, a counted lap: none of the three is written.
    const std::set<std::string> written = WrittenFields(BuildOne(Fields(1), run));
    EXPECT_EQ(written.count("flag") + written.count("flag_special") + written.count("lap_state"),
              0u);
}

// The speed is length * 3600 / seconds in the track's own unit, with no conversion: 1.5 miles in
// 90 s is 60 and 2.4 km in 90 s is 96. A lap time that is missing, zero or negative gives speed 0,
// yet the unit is still written from the track flags.
TEST_F(LaptimesPBViewTest, SpeedIsTheTrackLengthPerHourOfTheLapTime) {
    struct SpeedCase {
        std::string what;
        double length;
        uint8_t trackFlags;
        int64_t lapTime;
        double speed;
        LengthUnit unit;
    };
    const std::vector<SpeedCase> cases = {
        {"1.5 miles in 90 s", 1.5, CBaseTrack::kMiles, 90 * kSecond, 60.0, LU_MILE},
        {"2.4 km in 90 s", 2.4, 0, 90 * kSecond, 96.0, LU_KILOMETER},
        {"no lap time", 2.4, 0, kNoTime, 0.0, LU_KILOMETER},
        {"zero lap time", 2.4, 0, 0, 0.0, LU_KILOMETER},
        {"negative lap time", 2.4, CBaseTrack::kMiles, -90 * kSecond, 0.0, LU_MILE},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        track.SetLength(c.length);
        track.SetFlags(c.trackFlags);
        const LapTimesViewRow row = BuildOne(Fields(1, 0, c.lapTime), run);
        EXPECT_DOUBLE_EQ(row.speed(), c.speed);
        EXPECT_EQ(row.length_unit(), c.unit);
        // The message field is unsigned, so the negative lap time is compared by its bit pattern.
        EXPECT_EQ(row.laptime(), static_cast<uint64_t>(c.lapTime)) << "the lap time unchanged";
    }
    // A run without a track has no length and no unit.
    TrackedRun trackless{kRun, nullptr};
    // The default lap time of 62 s is valid, so the zero speed comes from the missing track alone.
    const LapTimesViewRow row = BuildOne(Fields(1), trackless);
    EXPECT_EQ(row.speed(), 0.0);
    EXPECT_EQ(row.length_unit(), LU_KILOMETER);
}

// The top three bits are cleared, so 0xFFFFFFFE becomes 0x1FFFFFFE, but 0xFFFFFFFF means no
// transponder and has to pass whole; masked, it would look like a real number. Driver 255 passes
// unchanged too.
TEST_F(LaptimesPBViewTest, TransponderKeepsItsNumberAndNoneStaysNone) {
    RMLapRow none = Fields(1);
    none.transponder = 0xFFFFFFFF;
    EXPECT_EQ(BuildOne(none, run).transponder(), 0xFFFFFFFFu);
    RMLapRow kinds = Fields(2);
    kinds.transponder = 0xFFFFFFFE;
    EXPECT_EQ(BuildOne(kinds, run).transponder(), 0x1FFFFFFEu);
    RMLapRow noDriver = Fields(3);
    noDriver.driver = 255;
    EXPECT_EQ(BuildOne(noDriver, run).driver_id(), 255u);
}

// The message of Result below, field by field. The length unit is the one value that the result
// doesn't hold: it comes from the track of the run, so the caller gives it.
SectionTimeViewRow ExpectedResult(int32_t id, LengthUnit unit) {
    SectionTimeViewRow row;
    row.set_unique_id(static_cast<uint32_t>(id));
    row.set_competitor_id(7);
    row.set_section_id(2);
    row.set_section_time(31 * kSecond);
    row.set_section_speed(87.5);
    row.set_lap(4);
    row.set_leader_lap(5);
    row.set_elapsed_time(kNoTime);
    row.set_entry_time(36'000 * kSecond);
    row.set_exit_time(36'031 * kSecond);
    row.set_length_unit(unit);
    return row;
}

// The times agree with each other: exit minus entry is the section time of 31 s. The elapsed time
// is left at kNoTime to show that the marker is passed on as it is.
CRMSectionResult Result(int32_t id) {
    CRMSectionResult result;
    result.uniqueId = id;
    result.competitorId = 7;
    result.sectionId = 2;
    result.sectionTime = 31 * kSecond;
    result.sectionSpeed = 87.5;
    result.lap = 4;
    result.leaderLap = 5;
    result.elapsedTime = kNoTime;
    result.entryTime = 36'000 * kSecond;
    result.exitTime = 36'031 * kSecond;
    return result;
}

TEST(SectionTimePBViewTest, AResultIsCopiedWithoutConversion) {
    LaidTrack track;
    // Miles differ from the zero default, so the unit shows up in the message only if the builder
    // reads it from the track.
    track.SetFlags(CBaseTrack::kMiles);
    TrackedRun run{kRun, &track};
    SectionTimePBView builder;

    TramoxViewSectionTime::SectionTimeView expected;
    expected.set_run_id(kRun);
    *expected.add_section_times_view_row() = ExpectedResult(11, LU_MILE);
    EXPECT_TRUE(SameMessage(
        expected, Parse(builder.BuildSectionTimeView(&run, Result(11))).section_time_view()));

    // Without a run: no run id and the unit left at 0.
    TramoxViewSectionTime::SectionTimeView runless;
    *runless.add_section_times_view_row() = ExpectedResult(11, LU_KILOMETER);
    EXPECT_TRUE(SameMessage(
        runless, Parse(builder.BuildSectionTimeView(nullptr, Result(11))).section_time_view()));

    // No time travels as the largest int64, a nine-byte varint (tag 0x40, elapsed time).
    const std::string hex = Hex(builder.BuildSectionTimeView(nullptr, Result(11)));
    // The 63 one bits split into nine groups of seven: eight bytes FF with the continuation bit,
    // then 7F.
    EXPECT_NE(hex.find("40 FF FF FF FF FF FF FF FF 7F"), std::string::npos) << hex;
    // The section message is empty here, without even the run's id, unlike the lap-times message
    // built without a lap view.
    EXPECT_EQ(Hex(builder.BuildAllSectionTimes(&run, nullptr)), "6A 00") << "without a lap view";
}

// The lap view of a run with two competitors, fed by the result manager's messages.
class LapViewFeedTest : public ::testing::Test, public RMCommFixture {
protected:
    // The lap view is fetched and observed before the run is opened, so the observer is attached
    // for all that follows. The open-run message then brings competitors 7 and 8, which the lap
    // rows refer to by id; its fields have to be written in this order, with the count of 2
    // matching the competitors that follow.
    void SetUp() override {
        Load();
        view = Comm().GetLapView(RMCommFixture::kRun, 1);
        observer.AttachLapView(view);
        anna.SetId(7);
        ben.SetId(8);
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            b.PutUInt32(RMCommFixture::kRun).PutInt32(2);
            anna.Serialize(b, false);
            ben.Serialize(b, false);
            b.PutInt32(0);
        });
    }

    CBaseCompetitor anna;
    CBaseCompetitor ben;
    CRMLapView* view = nullptr;
    RecordingLapObserver observer;
};

TEST_F(LapViewFeedTest, AllRowsGoInTheViewsOrderAndAllResultsInTheirs) {
    // The rows arrive out of order. By time they are 5 (5 s), 1 (10 s), 2 (20 s), 4 (25 s) and 3
    // (30 s); rows 2 and 4 name competitor -1, which the run doesn't have, so 5, 1 and 3 remain.
    // Row 5 is of kind 3, a manual lap.
    DeliverRows(RM_LapRows, {LapRow(3, 30 * kSecond, 8), LapRow(1, 10 * kSecond, 7),
                             LapRow(2, 20 * kSecond, -1), LapRow(4, 25 * kSecond, -1, 4),
                             LapRow(5, 5 * kSecond, 7, 3)});
    // Two groups in one message; the view lists their results one after the other as 21, 22, 23.
    RMSectionResultGroups groups{RMCommFixture::kRun, {{Result(21), Result(22)}, {Result(23)}}};
    Deliver(RM_SectionResults, [&](CVxBuffer& b) { groups.WriteTo(b); });
    // All five rows are in the view, so it is the builder that leaves two of them out.
    ASSERT_EQ(view->GetSortedRows().size(), 5u);
    ASSERT_EQ(view->GetSectionResults().size(), 3u);

    LaidTrack track;
    track.SetLength(1.0);
    // The builders take the run and the view separately; the id in the message is that of the run
    // passed here.
    TrackedRun run{RMCommFixture::kRun, &track};
    LaptimesPBView laps;
    const TramoxViews::View built = Parse(laps.BuildAllLapTimes(&run, view));
    std::vector<uint32_t> ids;
    for (const LapTimesViewRow& row : built.lap_times_view().lap_times_view_row()) {
        ids.push_back(row.unique_id());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 1, 3})) << "by time of day, known competitors only";
    EXPECT_TRUE(built.lap_times_view().lap_times_view_row(0).is_manual_lap());
    EXPECT_EQ(built.lap_times_view().run_id(), RMCommFixture::kRun);

    SectionTimePBView sections;
    TramoxViewSectionTime::SectionTimeView expected;
    expected.set_run_id(RMCommFixture::kRun);
    for (const int32_t id : {21, 22, 23}) {
        *expected.add_section_times_view_row() = ExpectedResult(id, LU_KILOMETER);
    }
    EXPECT_TRUE(SameMessage(expected,
                            Parse(sections.BuildAllSectionTimes(&run, view)).section_time_view()));
    // Without a run the section results are still sent, just without the run's id, whereas the
    // lap-times builder sends nothing then.
    expected.clear_run_id();
    EXPECT_TRUE(SameMessage(
        expected, Parse(sections.BuildAllSectionTimes(nullptr, view)).section_time_view()));
}

}  // namespace
