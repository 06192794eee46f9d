// The passing builder on the console's passing records.
#include "distribution/datafeed/PassingPBView.h"

#include <gtest/gtest.h>

#include "core/model/BasePassing.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewPassing.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"

#include <string>
#include <vector>

namespace {

using namespace builderkit;
using namespace TramoxBaseEnums;
using TramoxViewPassing::Passing;

// As a varint this id takes five bytes, 83 80 80 80 04: the low seven bits give 03 with the
// continuation bit set, and bit 30 lands in the fifth byte as 04. The byte strings in
// EmptyViewsAreStillSent depend on this value.
constexpr uint32_t kRun = 0x40000003;
// The warning code starts at bit 18 of the calculated bits. Codes 1, 2 and 4 lower the quality to
// medium, low and very low, while 0, 3, 5, 6 and 7 leave it high. The code is therefore one
// number, not a set of bits: 5 contains the bit of 4 and is still high.
constexpr uint32_t kQualityShift = 18;

// The `bits` argument packs state and kind: bit 0 is deleted, bit 1 invalid, bits 2 to 4 the kind.
// So 0x0D is a deleted passing of kind 3, and 0x10 and 0x14 are kinds 4 and 5, which the views
// leave out. The time starts at ten hours in microseconds and moves one timing step per id.
CBasePassing MakePassing(uint32_t id, uint8_t bits = 0, uint32_t transponder = 0x20000457,
                         uint32_t calculated = 0) {
    CBasePassing passing(id);
    passing.SetBits(bits);
    passing.SetTransponderCode(transponder);
    passing.SetCalculatedBits(calculated);
    passing.SetTime(36'000'000'000 + id * CBasePassing::kTimingResolutionUs);
    passing.SetTimelineId(0x0101);
    passing.SetHits(300);
    passing.SetStrength(4000);
    passing.SetNoise(12);
    passing.SetCompetitorId(5);
    return passing;
}

// The message of MakePassing's fields that do not vary between the cases.
Passing Expected(uint32_t id) {
    Passing expected;
    expected.set_passing_id(id);
    expected.set_passing_quality(PQ_HIGH);
    expected.set_time_of_day(36'000'000'000 + id * CBasePassing::kTimingResolutionUs);
    expected.set_timeline_id(0x0101);
    // The top three bits of the transponder code are dropped: 0x20000457 becomes 0x457 and
    // 0xFFFFFFFE becomes 0x1FFFFFFE. The code 0xFFFFFFFF is the exception and goes out whole.
    expected.set_transponder_number(0x457);
    expected.set_hits(300);
    expected.set_strength(4000);
    expected.set_noise(12);
    expected.set_competitor_id(5);
    return expected;
}

TramoxViewPassing::PassingView BuiltView(const BasePBView::Bytes& bytes) {
    const TramoxViews::View view = Parse(bytes);
    // Reading a member that the View does not hold yields a default instance, so without this
    // check a wrong kind of message would look like an empty passing view.
    EXPECT_EQ(view.msg_case(), TramoxViews::View::kPassingView);
    return view.passing_view();
}

struct PassingCase {
    std::string what;
    uint8_t bits;
    uint32_t transponder;
    uint32_t calculated;
    PassingState state;
    int type;
    PassingQuality quality;
    uint32_t number;
    bool lowBattery;
};

// With both state bits set, deleted wins over invalid. The row of other calculated bits sets bits
// 1 to 17, those between the battery bit and the warning code, and must change nothing.
TEST(PassingPBViewTest, EachPassingRecordFillsItsMessage) {
    const std::vector<PassingCase> cases = {
        {"transponder passing", 0x00, 0x20000457, 0, PS_NORMAL, 0, PQ_HIGH, 0x457, false},
        {"first photocell", 0x04, 0x20000457, 0, PS_NORMAL, 1, PQ_HIGH, 0x457, false},
        {"second photocell", 0x08, 0x20000457, 0, PS_NORMAL, 2, PQ_HIGH, 0x457, false},
        {"manual", 0x0C, 0x20000457, 0, PS_NORMAL, 3, PQ_HIGH, 0x457, false},
        {"camera photocell", 0x18, 0x20000457, 0, PS_NORMAL, 6, PQ_HIGH, 0x457, false},
        {"kind 7 goes raw", 0x1C, 0x20000457, 0, PS_NORMAL, 7, PQ_HIGH, 0x457, false},
        {"deleted", 0x01, 0x20000457, 0, PS_DELETED, 0, PQ_HIGH, 0x457, false},
        {"invalid", 0x02, 0x20000457, 0, PS_INVALID, 0, PQ_HIGH, 0x457, false},
        {"deleted and invalid", 0x03, 0x20000457, 0, PS_DELETED, 0, PQ_HIGH, 0x457, false},
        {"deleted manual", 0x0D, 0x20000457, 0, PS_DELETED, 3, PQ_HIGH, 0x457, false},
        {"warning 1", 0, 0x20000457, 1u << kQualityShift, PS_NORMAL, 0, PQ_MEDIUM, 0x457, false},
        {"warning 2", 0, 0x20000457, 2u << kQualityShift, PS_NORMAL, 0, PQ_LOW, 0x457, false},
        {"warning 3 is none", 0, 0x20000457, 3u << kQualityShift, PS_NORMAL, 0, PQ_HIGH, 0x457,
         false},
        {"warning 4", 0, 0x20000457, 4u << kQualityShift, PS_NORMAL, 0, PQ_VERY_LOW, 0x457, false},
        {"warning 5", 0, 0x20000457, 5u << kQualityShift, PS_NORMAL, 0, PQ_HIGH, 0x457, false},
        {"warning 6", 0, 0x20000457, 6u << kQualityShift, PS_NORMAL, 0, PQ_HIGH, 0x457, false},
        {"warning 7", 0, 0x20000457, 7u << kQualityShift, PS_NORMAL, 0, PQ_HIGH, 0x457, false},
        {"no transponder", 0x04, 0xFFFFFFFF, 0, PS_NORMAL, 1, PQ_HIGH, 0xFFFFFFFF, false},
        {"all kind bits", 0, 0xFFFFFFFE, 0, PS_NORMAL, 0, PQ_HIGH, 0x1FFFFFFE, false},
        {"low battery", 0, 0x20000457, 0x1, PS_NORMAL, 0, PQ_HIGH, 0x457, true},
        {"low battery and warning 4", 0, 0x20000457, 0x1 | 4u << kQualityShift, PS_NORMAL, 0,
         PQ_VERY_LOW, 0x457, true},
        {"other calculated bits", 0, 0x20000457, 0x3FFFE & ~0x1u, PS_NORMAL, 0, PQ_HIGH, 0x457,
         false},
    };
    for (const PassingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Passing expected = Expected(21);
        expected.set_passing_state(c.state);
        expected.set_passing_type(static_cast<PassingType>(c.type));
        expected.set_passing_quality(c.quality);
        expected.set_transponder_number(c.number);
        expected.set_has_low_battery(c.lowBattery);
        Passing built;
        PassingPBView::FillPassing(built, MakePassing(21, c.bits, c.transponder, c.calculated));
        EXPECT_TRUE(SameMessage(expected, built));
    }
}

TEST(PassingPBViewTest, AChangeGoesInListOrderWithoutTheUncountedKinds) {
    // Kinds 4 (id 10) and 5 (id 12) drop out, and the deleted bit on 12 does not bring it back.
    // The deleted 11 is still sent, with its state, and stays behind 30 because a change keeps the
    // order of its list.
    std::vector<CBasePassing> passings = {MakePassing(30), MakePassing(10, 0x10),
                                          MakePassing(12, 0x14 | 0x01), MakePassing(11, 0x03)};
    CObjectVector<CBasePassing> list;
    for (CBasePassing& passing : passings) {
        // The list is given the addresses of the vector's own elements, so the vector must not
        // grow once this loop has started.
        list.Add(&passing);
    }
    TrackedRun run{kRun, nullptr};
    PassingPBView builder;
    const TramoxViewPassing::PassingView built = BuiltView(builder.BuildPassingView(list, &run));

    TramoxViewPassing::PassingView expected;
    expected.set_run_id(kRun);
    *expected.add_passings() = Expected(30);
    Passing& both = *expected.add_passings() = Expected(11);
    both.set_passing_state(PS_DELETED);
    EXPECT_TRUE(SameMessage(expected, built));
}

TEST(PassingPBViewTest, TheRunsPassingsGoInAscendingId) {
    // The ids are given out of order, so the ascending result cannot be the order of insertion.
    // 0x0E is invalid (0x02) with kind 3 (0x0C).
    PassingRun live(kRun, {MakePassing(30), MakePassing(10), MakePassing(20, 0x0E)});
    ASSERT_EQ(live.run.GetPassingCount(), 3u);
    PassingPBView builder;
    const TramoxViewPassing::PassingView built = BuiltView(builder.BuildAllPassings(&live.run));

    TramoxViewPassing::PassingView expected;
    expected.set_run_id(kRun);
    *expected.add_passings() = Expected(10);
    Passing& manual = *expected.add_passings() = Expected(20);
    manual.set_passing_type(PT_MANUAL);
    manual.set_passing_state(PS_INVALID);
    *expected.add_passings() = Expected(30);
    EXPECT_TRUE(SameMessage(expected, built));
}

TEST(PassingPBViewTest, EmptyViewsAreStillSent) {
    PassingPBView builder;
    EXPECT_EQ(Hex(builder.BuildAllPassings(nullptr)), "52 00") << "no run: the empty view";

    // Only uncounted kinds: the run's id alone.
    std::vector<CBasePassing> passings = {MakePassing(1, 0x10), MakePassing(2, 0x14)};
    CObjectVector<CBasePassing> list;
    list.Add(&passings[0]);
    list.Add(&passings[1]);
    TrackedRun run{kRun, nullptr};
    // 52 is field 10 with a length, 06 counts the bytes that follow, 08 is field 1 as a varint,
    // and the remaining five bytes are kRun.
    EXPECT_EQ(Hex(builder.BuildPassingView(list, &run)), "52 06 08 83 80 80 80 04");
    PassingRun none(kRun, {});
    EXPECT_EQ(Hex(builder.BuildAllPassings(&none.run)), "52 06 08 83 80 80 80 04");
    // A change without a run carries no run id.
    const TramoxViewPassing::PassingView runless =
        BuiltView(builder.BuildPassingView(list, nullptr));
    EXPECT_EQ(runless.run_id(), 0u);
    EXPECT_EQ(runless.passings_size(), 0);
}

}  // namespace
