/*
 * Checks how a passing derives its time of day, transponder and quality warning, and how it is
 * saved, loaded and copied. The time rules run from a table, with one fresh passing and one
 * calculation per row. For saving and copying, Fill gives a passing distinctive values and Written
 * turns it into its binary form, so that two passings are compared byte by byte instead of getter
 * by getter.
 */
#include "core/model/BasePassing.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyVector.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int64_t kDayUs = 86'400'000'000;

// Times and offsets are in microseconds. The chosen offset is added first and the sum is then cut
// down to a multiple of 100: 2'000'000'199 with an offset of 1 gives 2'000'000'200, where cutting
// first would have lost that step. A UTC time of 0 counts as unknown, and the RTC time is then
// used even with the flag set.
struct TimeCase {
    const char* name;
    bool useUtc;
    int64_t rtcTime;
    int64_t offsetTime;
    int64_t utcTime;
    int64_t utcOffsetTime;
    int64_t expected;
};

class PassingTimeOfDayTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(PassingTimeOfDayTest, IsCutToTheTimingResolution) {
    const TimeCase& c = GetParam();
    CBasePassing passing(1);
    passing.SetTimeOfDay(123);  // replaced whatever it was
    passing.SetRtcTime(c.rtcTime);
    passing.SetOffsetTime(c.offsetTime);
    passing.SetUtcTime(c.utcTime);
    passing.SetUtcOffsetTime(c.utcOffsetTime);
    passing.ComputeTimeOfDay(c.useUtc);
    EXPECT_EQ(passing.GetTimeOfDay(), c.expected);
}

const TimeCase kTimeCases[] = {
    {"RtcWithoutUtcFlag", false, 1'000'000'123, 0, 0, 0, 1'000'000'100},
    {"RtcWhenUtcIsUnknown", true, 1'000'000'123, 0, 0, 0, 1'000'000'100},
    {"UtcWithItsOffset", true, 7, 0, 5'000'000'050, 3'600'000'000, 8'600'000'000},
    {"UtcIgnoredWithoutTheFlag", false, 2'000'000'199, 1, 5'000'000'050, 3'600'000'000,
     2'000'000'200},
    {"WholeResolutionUnchanged", false, 1'000'000'100, 0, 0, 0, 1'000'000'100},
    {"NeverRoundedUp", false, 1'000'000'199, 0, 0, 0, 1'000'000'100},
    // The last 100 µs of a day stay in that day; the cut never carries into the next.
    {"LastStepOfADayStaysInIt", false, 20'000 * kDayUs - 1, 0, 0, 0, 20'000 * kDayUs - 100},
    // An offset that crosses midnight gives the next day's time, not a wrap to the same day.
    {"OffsetCrossesMidnight", true, 0, 0, 20'000 * kDayUs - 50, 3'600'000'000,
     20'000 * kDayUs + 3'600'000'000 - 100},
    {"OffsetBackOverMidnight", false, 20'000 * kDayUs + 1'234'567, -3'600'000'000, 0, 0,
     20'000 * kDayUs - 3'600'000'000 + 1'234'500},
};

INSTANTIATE_TEST_SUITE_P(Cases, PassingTimeOfDayTest, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Adding two INT64_MAX values directly would overflow, which is undefined for signed integers. The
// test does not fix the resulting time, only that it is still a multiple of the resolution.
TEST(BasePassingTest, ClockValuesOutOfRangeDoNotOverflow) {
    CBasePassing passing(1);
    passing.SetRtcTime(INT64_MAX);
    passing.SetOffsetTime(INT64_MAX);
    passing.ComputeTimeOfDay(false);
    EXPECT_EQ(passing.GetTimeOfDay() % CBasePassing::kTimingResolutionUs, 0);
}

TEST(BasePassingTest, SetTimeMakesEveryTimeTheSameWithoutOffsets) {
    CBasePassing passing(1);
    // Nonzero offsets first, so that the zeros below can only come from SetTime. SetTime also
    // keeps its value uncut: 1'234'567 is not a multiple of 100.
    passing.SetOffsetTime(5);
    passing.SetUtcOffsetTime(6);
    passing.SetTime(1'234'567);
    EXPECT_EQ(passing.GetTimeOfDay(), 1'234'567);
    EXPECT_EQ(passing.GetRtcTime(), 1'234'567);
    EXPECT_EQ(passing.GetUtcTime(), 1'234'567);
    EXPECT_EQ(passing.GetOffsetTime(), 0);
    EXPECT_EQ(passing.GetUtcOffsetTime(), 0);
}

TEST(BasePassingTest, TransponderWithoutItsKindBits) {
    CBasePassing passing(1);
    passing.SetTransponderCode(0x20000000 | 123);
    EXPECT_EQ(passing.GetTransponder(), 123u);
    EXPECT_EQ(passing.GetTransponderCode(), 0x2000007Bu);
    // All ones is returned whole, although masking out kind bits would change it.
    passing.SetTransponderCode(0xFFFFFFFF);
    EXPECT_EQ(passing.GetTransponder(), 0xFFFFFFFFu);
}

TEST(BasePassingTest, QualityWarningFromTheCalculatedBits) {
    struct Case {
        uint32_t bits;
        uint8_t expected;
    };
    // Bits 18, 19 and 20 stand for the warnings 1, 2 and 3, but only when exactly one of them is
    // set; two or three together give 0. 0xFFE3FFFF has just these three bits clear.
    const Case cases[] = {
        {0, 0},
        {(1u << 0) | (1u << 18), 1},  // medium quality, and a low battery
        {1u << 19, 2},
        {1u << 20, 3},
        {(1u << 18) | (1u << 19), 0},
        {7u << 18, 0},
        {0xFFE3FFFF, 0},  // every other bit
    };
    for (const Case& c : cases) {
        CBasePassing passing(1);
        passing.SetCalculatedBits(c.bits);
        EXPECT_EQ(passing.GetQualityWarning(), c.expected) << std::hex << c.bits;
    }
}

// Leaves the reserved field alone: the parameter form has no key for it, so a value there would be
// lost and the byte comparison of the round trip would fail.
void Fill(CBasePassing& p) {
    p.SetBits(0x0E);
    p.SetTransponderCode(0x6000123);
    p.SetDriver(3);
    p.SetTimeOfDay(-5);
    p.SetHits(65535);
    p.SetStrength(1000);
    p.SetNoise(200);
    p.SetPassingBits(0x81);
    p.SetTimelineId(0xFFFFFFFE);
    p.SetCompetitorId(12);
    p.SetCalculatedBits(0x80040001);
    p.SetDecoderPassingId(4000000000u);
    p.SetDecoderId(77);
    p.SetRtcTime(1);
    p.SetUtcTime(2);
    p.SetOffsetTime(-3);
    p.SetUtcOffsetTime(INT64_MIN);
}

Bytes Written(CBasePassing& passing) {
    CVxBuffer buffer(128);
    passing.Serialize(buffer, false);
    return Content(buffer);
}

TEST(BasePassingTest, ParameterFormRoundTripsEveryKey) {
    CBasePassing passing(0xFFFFFFF0);
    Fill(passing);
    CParameters params;
    passing.Exchange(params, false);
    EXPECT_EQ(params.GetStringValue("id"), "4294967280");
    EXPECT_EQ(params.GetStringValue("utcoffsettime"), "-9223372036854775808");
    EXPECT_FALSE(params.HasKey("reserved"));

    CBasePassing read(0);
    // The id comes from the parameters too: it is part of the compared bytes, and this passing
    // starts with 0.
    read.Exchange(params, true);
    EXPECT_EQ(Written(read), Written(passing));
}

TEST(BasePassingTest, LoadingLeavesAbsentKeysAlone) {
    CBasePassing passing(8);
    Fill(passing);
    const Bytes before = Written(passing);
    CParameters params;
    params.SetUInt("competitorid", 99);
    passing.Exchange(params, true);
    EXPECT_EQ(passing.GetCompetitorId(), 99u);
    // Puts back the value Fill gave, so the comparison covers the other fields.
    passing.SetCompetitorId(12);
    EXPECT_EQ(Written(passing), before);
}

TEST(ModifyPassingTest, ANewPassingHasIdZeroAndTheInitialValues) {
    const CModifyPassing passing;
    EXPECT_EQ(passing.GetId(), 0u);
    EXPECT_EQ(passing.GetDriver(), CBasePassing::kNoDriver);
    EXPECT_EQ(passing.GetCompetitorId(), CBasePassing::kNoCompetitor);
}

TEST(ModifyPassingTest, AQueuedModificationCopiesAllButTheReservedField) {
    CBasePassing stored(42);
    Fill(stored);
    stored.SetReserved(0x55AA);
    CModifyVector<CBasePassing, CModifyPassing> pending;
    CModifyPassing* modify = pending.Modify(stored);
    EXPECT_EQ(modify->GetReserved(), 0);
    // Evens out the one field that the copy leaves at 0, so the bytes can show that the rest was
    // copied.
    modify->SetReserved(0x55AA);
    EXPECT_EQ(Written(*modify), Written(stored));
}

}  // namespace
