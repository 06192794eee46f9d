/*
 * Checks how a section result turns an entry and an exit passing into a time, a speed, an elapsed
 * time, a stop timeout and a packed record. Most tests build the passings as locals, hand them
 * over through SetEntry and then Complete, and read the getters. The result refers to its section
 * and passings by address, so these have to outlive it, and a later change to the section shows in
 * the getters. The packing tests compare whole byte sequences, so they pin the order and width of
 * the fields as well as their values.
 */
#include "server/results/SectionResult.h"

#include "core/comm/RMSectionResult.h"
#include "core/foundation/PayloadFields.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BasePassing.h"
#include "server/results/LapRow.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/results/FakeResultTable.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

constexpr int64_t kNoTime = CSectionResult::kNoTime;
constexpr int64_t kSecond = 1000000;
// Times of day count in microseconds, so 14:00:00 is 50,400,000,000. That is beyond 32 bits; the
// product is 64 bits wide because kSecond is.
constexpr int64_t kEntry = 14 * 3600 * kSecond;

// Callers keep the returned passing in a named local, since the result is given its address and
// GetEntry is expected to return that same address.
CBasePassing Passing(uint32_t id, int64_t time) {
    CBasePassing passing(id);
    passing.SetTimeOfDay(time);
    return passing;
}

// The test framework makes a new fixture for each test, so a test may change its section without
// touching the others. m_section refers into m_track and therefore has to be declared after it.
class SectionResultTest : public testing::Test {
protected:
    FakeResultTable m_track;
    const CBaseSection& m_section = m_track.sections[0];  // 0.4 long
};

TEST_F(SectionResultTest, TimeAndSpeed) {
    CSectionResult result(&m_section, 7);
    const CBasePassing entry = Passing(10, kEntry);
    const CBasePassing exit = Passing(11, kEntry + 12 * kSecond);
    result.SetEntry(&entry);
    result.Complete(&exit, nullptr);
    EXPECT_EQ(result.GetSectionTime(), 12 * kSecond);
    // 12 s is 1/300 of an hour, and 0.4 * 300 gives 120.
    EXPECT_DOUBLE_EQ(result.GetSpeed(), 120.0);  // 0.4 in 12 s
    // Both passings are known, but without a lap handed to Complete there is no clock to read an
    // elapsed time from.
    EXPECT_EQ(result.GetElapsedAtExit(), kNoTime);
    EXPECT_EQ(result.GetEntry(), &entry);
    EXPECT_EQ(result.GetExit(), &exit);
    EXPECT_EQ(result.GetCompetitorId(), 7u);
}

TEST_F(SectionResultTest, SpeedIsTakenFromTheSectionLengthAsItIsNow) {
    CBaseSection& section = m_track.sections[0];
    CSectionResult result(&section, 7);
    const CBasePassing entry = Passing(10, kEntry);
    const CBasePassing exit = Passing(11, kEntry + 12 * kSecond);
    result.SetEntry(&entry);
    EXPECT_EQ(result.GetSpeed(), 0.0);  // still open
    result.Complete(&exit, nullptr);
    EXPECT_DOUBLE_EQ(result.GetSpeed(), 120.0);
    // The length corrected while the run goes on: the result gives the speed a recalculation
    // would give.
    section.SetLength(0.8);
    // The times are untouched and Complete is not called again: 0.8 * 300 gives 240, so the speed
    // is worked out from the section at the time of the call.
    EXPECT_DOUBLE_EQ(result.GetSpeed(), 240.0);
}

TEST_F(SectionResultTest, NoSpeedBelowTheShortestTimedSection) {
    // 3e-10 h is 1.08 microseconds: one microsecond gives no speed, two give one.
    const CBasePassing entry = Passing(10, kEntry);
    const CBasePassing oneUs = Passing(11, kEntry + 1);
    const CBasePassing twoUs = Passing(12, kEntry + 2);
    const CBasePassing same = Passing(13, kEntry);
    const CBasePassing earlier = Passing(14, kEntry - kSecond);

    CSectionResult one(&m_section, 7);
    one.SetEntry(&entry);
    one.Complete(&oneUs, nullptr);
    EXPECT_EQ(one.GetSectionTime(), 1);
    EXPECT_EQ(one.GetSpeed(), 0.0);

    CSectionResult two(&m_section, 7);
    two.SetEntry(&entry);
    two.Complete(&twoUs, nullptr);
    // Two microseconds are about 5.6e-10 h, above the limit, so the speed is given however
    // unlikely it is: 720,000,000 here.
    EXPECT_DOUBLE_EQ(two.GetSpeed(), 0.4 / (2.0 / 3600000000.0));

    CSectionResult zero(&m_section, 7);
    zero.SetEntry(&entry);
    zero.Complete(&same, nullptr);
    EXPECT_EQ(zero.GetSpeed(), 0.0);

    CSectionResult backwards(&m_section, 7);
    backwards.SetEntry(&entry);
    backwards.Complete(&earlier, nullptr);
    // A negative time is kept as it is, not clamped or replaced by kNoTime; only the speed falls
    // back to zero.
    EXPECT_EQ(backwards.GetSectionTime(), -kSecond);
    EXPECT_EQ(backwards.GetSpeed(), 0.0);
}

TEST_F(SectionResultTest, WithoutEntryThereIsNoTime) {
    CSectionResult result(&m_section, 7);
    const CBasePassing exit = Passing(11, kEntry);
    result.Complete(&exit, nullptr);
    // With the entry missing, the exit's time of day must not pass for a section time.
    EXPECT_EQ(result.GetSectionTime(), kNoTime);
    EXPECT_EQ(result.GetSpeed(), 0.0);
}

TEST_F(SectionResultTest, ElapsedAtExitFromTheCurrentLap) {
    const CBasePassing entry = Passing(10, kEntry);
    const CBasePassing exit = Passing(11, kEntry + 20 * kSecond);

    // The lap runs the clock: its elapsed time plus the time since its passing.
    CLapRow running;
    CBasePassing green(1);
    green.SetTimeOfDay(kEntry - 5 * kSecond);
    green.SetBits(0x10);
    green.SetCalculatedBits(1);
    running.InitFromFlagPassing(green, nullptr, nullptr);
    running.ClearElapsedTime();
    ASSERT_TRUE(running.HasRule(CLapRow::kRuleElapsed));
    CSectionResult timed(&m_section, 7);
    timed.SetEntry(&entry);
    timed.Complete(&exit, &running);
    // The clock was cleared at the green passing 5 s before the entry, and the exit comes 20 s
    // after the entry, so 0 + 25 s have run.
    EXPECT_EQ(timed.GetElapsedAtExit(), 25 * kSecond);

    // A lap that does not run the clock: its elapsed time as it stands.
    CLapRow held;
    CBasePassing red(2);
    red.SetTimeOfDay(kEntry - 5 * kSecond);
    red.SetBits(0x10);
    red.SetCalculatedBits(4);
    held.InitFromFlagPassing(red, nullptr, &running);
    ASSERT_FALSE(held.HasRule(CLapRow::kRuleElapsed));
    ASSERT_EQ(held.GetElapsedTime(), 0);
    CSectionResult untimed(&m_section, 7);
    untimed.SetEntry(&entry);
    untimed.Complete(&exit, &held);
    // The red passing lies as far before the exit as the green one did, so 25 s here would mean
    // that the missing clock rule was overlooked.
    EXPECT_EQ(untimed.GetElapsedAtExit(), 0);

    // A lap before the clock started has no elapsed time to give.
    CLapRow early;
    CSectionResult none(&m_section, 7);
    none.SetEntry(&entry);
    none.Complete(&exit, &early);
    EXPECT_EQ(none.GetElapsedAtExit(), kNoTime);
}

// One row of the timeout table. Designated initialisers have to follow the order of the members,
// so moving a field breaks the rows. The two state flags default to false, and a row names one
// only when the case is about it.
struct StopCase {
    const char* name;
    int64_t timeout;
    int64_t now;
    bool completed = false;
    bool stopped = false;
    bool exceeded;
};

// The limit is strict: at 30 s after the entry the timeout is not yet exceeded, one microsecond
// later it is. The completed and stopped rows ask at 60 s, well past the limit, so only their
// state can hold the answer at false. The rows without a usable timeout wait a whole hour for the
// same reason.
const StopCase kStopCases[] = {
    {.name = "inside", .timeout = 30 * kSecond, .now = kEntry + 29 * kSecond, .exceeded = false},
    {.name = "exactly_the_timeout",
     .timeout = 30 * kSecond,
     .now = kEntry + 30 * kSecond,
     .exceeded = false},
    {.name = "one_microsecond_more",
     .timeout = 30 * kSecond,
     .now = kEntry + 30 * kSecond + 1,
     .exceeded = true},
    {.name = "completed",
     .timeout = 30 * kSecond,
     .now = kEntry + 60 * kSecond,
     .completed = true,
     .exceeded = false},
    {.name = "already_stopped",
     .timeout = 30 * kSecond,
     .now = kEntry + 60 * kSecond,
     .stopped = true,
     .exceeded = false},
    {.name = "no_timeout", .timeout = kNoTime, .now = kEntry + 3600 * kSecond, .exceeded = false},
    {.name = "zero_timeout", .timeout = 0, .now = kEntry + 3600 * kSecond, .exceeded = false},
    {.name = "no_now", .timeout = 30 * kSecond, .now = kNoTime, .exceeded = false},
};

// The test framework finds this by argument lookup, so it has to stay in the namespace of
// StopCase; failures then show the case name in place of raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopTimeoutTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTimeoutTest, Exceeded) {
    const StopCase& c = GetParam();
    CBaseSection section;
    section.SetStopTimeout(c.timeout);
    CSectionResult result(&section, 7);
    const CBasePassing entry = Passing(10, kEntry);
    // The exit at 45 s is later than the 30 s timeout and earlier than the 60 s at which the
    // completed row asks, so a completed result is not exceeded even when the section itself took
    // too long.
    const CBasePassing exit = Passing(11, kEntry + 45 * kSecond);
    result.SetEntry(&entry);
    if (c.completed) {
        result.Complete(&exit, nullptr);
    }
    result.SetStopped(c.stopped);
    EXPECT_EQ(result.IsStopTimeoutExceeded(c.now), c.exceeded);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopTimeoutTest, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             // The name becomes part of the test name, so each row needs its own,
                             // made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SectionResultTest, OpenWithoutEntryNeverTimesOut) {
    CBaseSection section;
    section.SetStopTimeout(kSecond);
    const CSectionResult result(&section, 7);
    // There is no entry to count from. If the missing entry were taken as time zero, 14:00:00
    // would be far past the one second allowed.
    EXPECT_FALSE(result.IsStopTimeoutExceeded(kEntry));
}

TEST_F(SectionResultTest, PackWritesTheSectionRecord) {
    CBaseSection section;
    section.SetId(3);
    section.SetLength(0.5);
    CSectionResult result(&section, 0x01020304);
    const CBasePassing entry = Passing(0x0A0B0C0D, kEntry);
    // An eighth of an hour, so that the speed is exact.
    const CBasePassing exit = Passing(0x0A0B0C0E, kEntry + 450 * kSecond);
    CLapRow lap;
    CBasePassing green(1);
    green.SetTimeOfDay(kEntry - kSecond);
    green.SetBits(0x10);
    green.SetCalculatedBits(1);
    lap.InitFromFlagPassing(green, nullptr, nullptr);
    lap.ClearElapsedTime();
    result.SetEntry(&entry);
    result.Complete(&exit, &lap);

    CVxBuffer buffer(16);
    // Both lap counts are wider than their 16-bit fields: 0x10011 is written as 0x0011 and 0x10007
    // as 0x0007, the upper bits being dropped.
    result.Pack(buffer, 0x10011, 0x10007);
    const Bytes expected = WireBytes()
                               .U32(0x0A0B0C0D)              // entry passing id
                               .U32(0x01020304)              // competitor id
                               .U32(3)                       // section id
                               .I64(450 * kSecond)           // section time
                               .Double(4.0)                  // speed: 0.5 in 1/8 h
                               .U16(0x0011)                  // laps, 16 bits
                               .U16(0x0007)                  // leader laps, 16 bits
                               .I64(451 * kSecond)           // elapsed at exit
                               .I64(kEntry)                  // entry passing time
                               .I64(kEntry + 450 * kSecond)  // exit passing time
                               .Get();
    EXPECT_EQ(Content(buffer), expected);
    // The fields add up to 56 bytes: three ids of 4, two counts of 2, and five values of 8. A
    // field added to Pack needs kPackedSize, this list and the reader changed together.
    EXPECT_EQ(expected.size(), size_t{CSectionResult::kPackedSize});

    // The console's reader takes the same record.
    CVxBuffer received = Received(expected);
    CRMSectionResult record;
    ASSERT_TRUE(record.ReadFrom(received));
    EXPECT_EQ(record.uniqueId, 0x0A0B0C0D);
    EXPECT_EQ(record.lap, 0x0011);
    EXPECT_EQ(record.exitTime, kEntry + 450 * kSecond);
}

TEST_F(SectionResultTest, OpenResultPacksWithoutTimes) {
    CSectionResult result(&m_section, 7);
    CVxBuffer buffer(16);
    result.Pack(buffer, 0, 0);
    // An open result still writes every field, so the record keeps its length: the missing entry
    // has the id 0xFFFFFFFF, the times are kNoTime and the speed is 0.0.
    const Bytes expected = WireBytes()
                               .U32(0xFFFFFFFF)
                               .U32(7)
                               .U32(1)
                               .I64(kNoTime)
                               .Double(0.0)
                               .U16(0)
                               .U16(0)
                               .I64(kNoTime)
                               .I64(kNoTime)
                               .I64(kNoTime)
                               .Get();
    EXPECT_EQ(Content(buffer), expected);
}

TEST_F(SectionResultTest, OrderAndSectionFlags) {
    CBaseSection section;
    section.SetOrder(5);
    section.SetFlags(0);
    const CSectionResult result(&section, 7);
    EXPECT_EQ(result.GetOrder(), 5);
    EXPECT_FALSE(result.IsSpeedOnly());
    EXPECT_FALSE(result.IsStopSection());
    EXPECT_FALSE(result.IsPitTimeSection());
    section.SetFlags(0x02);
    EXPECT_TRUE(result.IsSpeedOnly());
    section.SetFlags(0x04);
    EXPECT_TRUE(result.IsStopSection());
    EXPECT_FALSE(result.IsSpeedOnly());
    // The flags are tested bit by bit, not as a whole value: 0x08 is found among other bits that
    // are set, and the stop bit 0x04 from the step before no longer counts.
    section.SetFlags(0x08 | 0x01 | 0x10);
    EXPECT_TRUE(result.IsPitTimeSection());
    EXPECT_FALSE(result.IsStopSection());

    // A result may have no section at all; its getters then fall back to zero and false, and no
    // timeout applies.
    const CSectionResult detached(nullptr, 7);
    EXPECT_EQ(detached.GetOrder(), 0);
    EXPECT_FALSE(detached.IsStopSection());
    EXPECT_FALSE(detached.IsStopTimeoutExceeded(kEntry));
}

TEST_F(SectionResultTest, MarkerStopAndLap) {
    CSectionResult result(&m_section, 7);
    EXPECT_EQ(result.GetMarker(), CSectionResult::kMarkerNone);
    EXPECT_FALSE(result.IsStopped());
    EXPECT_EQ(result.GetLap(), nullptr);
    CLapRow lap;
    result.SetLap(&lap);
    result.SetMarker(CSectionResult::kMarkerPersonalBest);
    result.SetStopped(true);
    EXPECT_EQ(result.GetLap(), &lap);
    // The plain number pins the value behind kMarkerPersonalBest, so renumbering the markers fails
    // here.
    EXPECT_EQ(result.GetMarker(), 3);
    EXPECT_TRUE(result.IsStopped());
}

}  // namespace
