/*
 * Checks the 60-byte record form of a CDMPassing and the flags and driver number it derives from
 * its fields. The storage tests write a passing to a CVxBuffer, then either inspect the raw bytes
 * or rewind and read them into a second passing. The other tests set the inputs on a fresh
 * passing, run one calculation and compare the outcome, mostly over tables of cases. Expected
 * offsets and flags are spelled out as numbers, so a change to the stored layout or to a flag
 * value fails here.
 */
#include "server/data/DMPassing.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A passing with a distinct value in every stored field.
CDMPassing SamplePassing() {
    CDMPassing p(0x01020304);
    p.SetBits(0x15);
    p.SetDecoderPassingId(0x11121314);
    p.SetDecoderId(0x21222324);
    p.SetTimelineId(0x31323334);
    p.SetTransponderCode(0x41424344);
    p.SetRtcTime(0x5152535455565758);
    p.SetUtcTime(-2);
    p.SetOffsetTime(0x0102030405060708);
    // The extra 999,999 microseconds can't survive storage, which holds whole seconds:
    // 3,600,999,999 is written as 3600.
    p.SetUtcOffsetTime(3600LL * 1000000 + 999999);
    p.SetReserved(-5);
    p.SetHits(0x6162);
    p.SetStrength(0x7172);
    p.SetPassingBits(0x81);
    p.SetNoise(0x91);
    p.SetDriver(0xA1);
    // The last three fields are not part of the record. They are set to nonzero values so that a
    // Write that included them, or a Read that failed to leave them alone, would show.
    p.SetTimeOfDay(123456);
    p.SetCompetitorId(77);
    p.SetCalculatedBits(0x400002);
    return p;
}

// Callers name T explicitly because it sets the field width. Left to deduction, a literal such as
// 0x15 would be an int and add four bytes, not one, shifting every later field.
template <typename T>
void Append(std::vector<uint8_t>& bytes, T value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);  // the file is little-endian, as this machine
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// Copies the full reported length, not a fixed 60 bytes, so surplus bytes after the record also
// fail a comparison.
std::vector<uint8_t> Bytes(const CVxBuffer& buffer) {
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

TEST(DMPassingTest, RecordFormIsTheFileLayoutByteForByte) {
    // Offsets 0, 4, 5, 9, 13, 17, 21, 29, 37, 45, 49, 53, 55, 57, 58, 59.
    std::vector<uint8_t> expected;
    Append<uint32_t>(expected, 0x01020304);
    Append<uint8_t>(expected, 0x15);
    Append<uint32_t>(expected, 0x11121314);
    Append<uint32_t>(expected, 0x21222324);
    Append<uint32_t>(expected, 0x31323334);
    Append<uint32_t>(expected, 0x41424344);
    Append<int64_t>(expected, 0x5152535455565758);
    Append<int64_t>(expected, -2);
    Append<int64_t>(expected, 0x0102030405060708);
    Append<int32_t>(expected, 3600);
    Append<int32_t>(expected, -5);
    Append<uint16_t>(expected, 0x6162);
    Append<uint16_t>(expected, 0x7172);
    Append<uint8_t>(expected, 0x81);
    Append<uint8_t>(expected, 0x91);
    Append<uint8_t>(expected, 0xA1);
    // Guards the hand-built list itself: a wrong width above stops the test here, before Write is
    // blamed for the mismatch.
    ASSERT_EQ(expected.size(), 60u);

    CVxBuffer buffer(64);
    SamplePassing().Write(buffer);
    EXPECT_EQ(Bytes(buffer), expected);
    EXPECT_EQ(CDMPassing::GetRecordSize(), 60u);
}

TEST(DMPassingTest, ReadBackKeepsTheFieldsTheFileDoesNotHold) {
    CVxBuffer buffer(64);
    const CDMPassing written = SamplePassing();
    written.Write(buffer);
    buffer.Rewind();

    CDMPassing read(0);
    // A failed read ends the test, since the field comparisons below would then say nothing about
    // the format.
    ASSERT_TRUE(read.Read(buffer));
    EXPECT_EQ(read.GetId(), written.GetId());
    EXPECT_EQ(read.GetBits(), written.GetBits());
    EXPECT_EQ(read.GetDecoderPassingId(), written.GetDecoderPassingId());
    EXPECT_EQ(read.GetDecoderId(), written.GetDecoderId());
    EXPECT_EQ(read.GetTimelineId(), written.GetTimelineId());
    EXPECT_EQ(read.GetTransponderCode(), written.GetTransponderCode());
    EXPECT_EQ(read.GetRtcTime(), written.GetRtcTime());
    EXPECT_EQ(read.GetUtcTime(), written.GetUtcTime());
    EXPECT_EQ(read.GetOffsetTime(), written.GetOffsetTime());
    EXPECT_EQ(read.GetUtcOffsetTime(), 3600LL * 1000000);  // whole seconds only
    EXPECT_EQ(read.GetReserved(), -5);
    EXPECT_EQ(read.GetHits(), written.GetHits());
    EXPECT_EQ(read.GetStrength(), written.GetStrength());
    EXPECT_EQ(read.GetPassingBits(), written.GetPassingBits());
    EXPECT_EQ(read.GetNoise(), written.GetNoise());
    EXPECT_EQ(read.GetDriver(), written.GetDriver());
    // Not in the file: what a new passing holds.
    EXPECT_EQ(read.GetTimeOfDay(), 0);
    EXPECT_EQ(read.GetCompetitorId(), CBasePassing::kNoCompetitor);
    EXPECT_EQ(read.GetCalculatedBits(), 0u);
}

// Read must take the whole record or nothing. With 59 of the 60 bytes, only the final driver byte
// is missing, so id and hits are available in the buffer; a reader that assigned fields as it went
// would overwrite the 9 and the 3.
TEST(DMPassingTest, ShortRecordLeavesThePassingUnchanged) {
    CVxBuffer buffer(64);
    SamplePassing().Write(buffer);
    CVxBuffer cut(64);
    cut.PutBytes(buffer.GetData(), 59);
    cut.Rewind();
    CDMPassing read(9);
    read.SetHits(3);
    EXPECT_FALSE(read.Read(cut));
    EXPECT_EQ(read.GetId(), 9u);
    EXPECT_EQ(read.GetHits(), 3);
}

// Division drops the fraction on both sides of zero: -1,500,000 gives -1, where rounding down
// would give -2, and -999,999 gives 0. The 7,200,000,000 case doesn't fit in 32 bits, so the value
// may be narrowed only after the division.
TEST(DMPassingTest, UtcOffsetIsStoredInWholeSecondsTowardZero) {
    struct Case {
        int64_t given;
        int32_t stored;
        int64_t readBack;
    };
    const Case cases[] = {
        {1500000, 1, 1000000},     {-1500000, -1, -1000000}, {-2500000, -2, -2000000},
        {999999, 0, 0},            {-999999, 0, 0},          {0, 0, 0},
        {7200000000, 7200, 7200000000},
    };
    for (const Case& c : cases) {
        CDMPassing p(1);
        p.SetUtcOffsetTime(c.given);
        CVxBuffer buffer(64);
        p.Write(buffer);
        int32_t stored = 0;
        // The seconds start at byte 45, which is not aligned for an int32_t, hence the memcpy.
        // Looking at the raw value as well as the read-back one keeps matching errors in Write and
        // Read from cancelling out.
        std::memcpy(&stored, buffer.GetData() + 45, sizeof stored);
        EXPECT_EQ(stored, c.stored) << c.given;
        buffer.Rewind();
        CDMPassing read(0);
        ASSERT_TRUE(read.Read(buffer));
        EXPECT_EQ(read.GetUtcOffsetTime(), c.readBack) << c.given;
    }
}

// Only bit 0x01 of the passing bits carries over, as 0xFE with no flags gives 0. From the flags,
// 0x02 yields 0x40, 0x04 yields 0x08, 0x08 yields 0x10, and 0x10 yields 0x20 when 0x04 is also
// set. So 0x14 becomes 0x08 + 0x20 = 0x28.
TEST(DMPassingTest, TimelineBitsComeFromThePassingBitsAndTheTimelineFlags) {
    struct Case {
        uint8_t passingBits;
        uint32_t flags;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x81, 0x1E, 0x79},  // 0x1 + 0x18 + 0x20 + 0x40
        {0x81, 0x10, 0x01},  // 0x10 counts only with 0x4
        {0x80, 0x04, 0x08},
        {0x01, 0x0C, 0x19},
        {0x00, 0x14, 0x28},
        {0x01, 0x02, 0x41},
        {0xFE, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        CDMPassing p(1);
        p.SetPassingBits(c.passingBits);
        // SetTimelineBits replaces the calculated bits, unlike ComputeQualityBits, which adds to
        // them.
        p.SetCalculatedBits(0xFFFF0000);  // dropped
        p.SetTimelineBits(c.flags);
        EXPECT_EQ(p.GetCalculatedBits(), c.expected) << std::hex << c.flags;
    }
}

// Limits are inclusive, and the lowest one reached decides the class: with 10, 5 and 2, ten hits
// are class 1, four are class 2, two are class 3 and eleven are class 0. A measure without limits
// adds no bits.
TEST(DMPassingTest, QualityBitsClassHitsStrengthAndOverall) {
    CParameters hitLimits;
    hitLimits.SetInt64("hit_normal", 10);
    hitLimits.SetInt64("hit_low", 5);
    hitLimits.SetInt64("hit_critical", 2);
    CParameters strengthLimits;
    strengthLimits.SetInt64("strength_normal", 100);
    strengthLimits.SetInt64("strength_low", 80);
    strengthLimits.SetInt64("strenght_critical", 60);
    // The strength limits go into a separate set because the hitLimits cases with strength 0
    // expect no strength bits.
    CParameters both = hitLimits;
    both.SetInt64("strength_normal", 100);
    both.SetInt64("strength_low", 80);
    both.SetInt64("strenght_critical", 60);

    struct Case {
        const CParameters* limits;
        uint8_t bits;
        uint16_t hits;
        uint16_t strength;
        uint8_t noise;
        uint32_t expected;
    };
    // Traced for strength 150 and noise 70: the difference 80 equals the middle limit, so class 2
    // gives 0x400002 and overall 0x80000. In the case with both sets, strength 60 alone would be
    // class 3, yet the overall bit is 0x80000, from the class 2 hits.
    const Case cases[] = {
        // Hit class 2, overall class 2, no strength limits: no strength bits.
        {&hitLimits, 0x00, 4, 200, 0, 0x10000 | 0x80000},
        {&hitLimits, 0x00, 2, 0, 0, 0x20000 | 0x100000},
        {&hitLimits, 0x00, 10, 0, 0, 0x8000 | 0x40000},
        {&hitLimits, 0x00, 11, 0, 0, 0},
        // Strength is taken less the noise; the overall class follows it when hits are fine.
        {&strengthLimits, 0x00, 0, 150, 70, 0x400002 | 0x80000},
        {&strengthLimits, 0x00, 0, 60, 0, 0x800004 | 0x100000},
        {&strengthLimits, 0x00, 0, 95, 0, 0x200000 | 0x40000},
        // Noise above the strength wraps to a large value: class 0.
        {&strengthLimits, 0x00, 0, 50, 60, 0},
        // Hits win the overall class when they have one.
        {&both, 0x00, 4, 60, 0, 0x10000 | 0x80000 | 0x800004},
        // A manual passing keeps its bits.
        {&both, 0x0C, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CDMPassing p(1);
        p.SetBits(c.bits);
        p.SetHits(c.hits);
        p.SetStrength(c.strength);
        p.SetNoise(c.noise);
        p.ComputeQualityBits(CDMPassing::QualityLimits::Read(*c.limits));
        // The noise is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(p.GetCalculatedBits(), c.expected)
            << "hits " << c.hits << " strength " << c.strength << " noise " << int(c.noise);
    }

    // Bits already set stay set.
    CDMPassing p(1);
    p.SetCalculatedBits(0x41);
    p.SetHits(4);
    p.ComputeQualityBits(CDMPassing::QualityLimits::Read(hitLimits));
    EXPECT_EQ(p.GetCalculatedBits(), 0x41u | 0x10000 | 0x80000);
    // Class 0 for any strength limit below 65,526 when the noise exceeds the strength.
    CParameters high;
    // 50 - 60 wraps in 16 bits to 65,526, just one above this limit, so the case sits right at the
    // edge.
    high.SetInt64("strength_normal", 65525);
    CDMPassing noisy(1);
    noisy.SetStrength(50);
    noisy.SetNoise(60);
    noisy.ComputeQualityBits(CDMPassing::QualityLimits::Read(high));
    EXPECT_EQ(noisy.GetCalculatedBits(), 0u);
}

// The expected drivers match the top three bits of the code less one: 0x40000000 has 2 there and
// gives 1. Zero in those bits gives 255. 0xFFFFFFFF is an exception, as its top bits would
// otherwise give 6.
TEST(DMPassingTest, DriverFollowsTheTransponderKind) {
    struct Case {
        uint32_t code;
        uint8_t driver;
    };
    const Case cases[] = {
        {0x20000005, 0}, {0xE0000005, 6}, {0x00000005, 255}, {0xFFFFFFFF, 255}, {0x40000000, 1},
    };
    for (const Case& c : cases) {
        CDMPassing p(1);
        p.SetTransponderCode(c.code);
        EXPECT_EQ(p.GetDriverFromTransponder(), c.driver) << std::hex << c.code;
    }
}

// ApplyCalculatedBits copies the low byte of the calculated bits into the passing bits, here 0x78
// from 0x12345678, when the bits are 0x10. ResetCalculatedBits goes the other way.
TEST(DMPassingTest, CalculatedBitsAndPassingBitsStandInForEachOther) {
    CDMPassing other(1);
    other.SetBits(0x10);
    other.SetCalculatedBits(0x12345678);
    other.ApplyCalculatedBits();
    EXPECT_EQ(other.GetPassingBits(), 0x78);

    // With these bits the passing bits must stay 0x03; a copy of the low byte of 0x1FF would make
    // them 0xFF.
    for (uint8_t bits : {uint8_t{0x00}, uint8_t{0x0C}, uint8_t{0x04}}) {
        CDMPassing p(1);
        p.SetBits(bits);
        p.SetPassingBits(0x03);
        p.SetCalculatedBits(0x1FF);
        p.ApplyCalculatedBits();
        EXPECT_EQ(p.GetPassingBits(), 0x03) << int(bits);
    }

    CDMPassing read(1);
    read.SetPassingBits(0x81);
    // The earlier 0x40000 has to vanish, which shows that the reset overwrites and doesn't merge.
    read.SetCalculatedBits(0x40000);
    read.ResetCalculatedBits();
    EXPECT_EQ(read.GetCalculatedBits(), 0x81u);
}

}  // namespace
