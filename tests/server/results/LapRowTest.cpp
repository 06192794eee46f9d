/*
 * Checks how a lap row is filled from a passing, a flag passing or a photocell passing, and how it
 * is written to and read from the wire. Two tables of cases drive the rules: each case sets up a
 * run, the rows that came before and a passing, then compares flags, rule word, lap number and
 * times. The earlier rows are built by unpacking a record, so the rule tests lean on Unpack, which
 * has tests of its own further down. The pack tests compare bytes with a layout written out by
 * hand and read them back through the console's record types.
 */
#include "server/results/LapRow.h"

#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/PayloadFields.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BasePassing.h"
#include "server/results/SectionResult.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/results/FakeResultTable.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kNoTime = CLapRow::kNoTime;
// Times count in millionths of a second, so a 60 second lap is 60,000,000.
constexpr int64_t kSecond = 1000000;
// The previous lap's passing; the lap under test comes a minute later.
constexpr int64_t kT0 = 10 * 3600 * kSecond;
// The previous lap stands at 180 s on the race clock, so a lap of this length ends at 180 + 60 =
// 240 s, the elapsed time most cases start from.
constexpr int64_t kLapTime = 60 * kSecond;
// The race clock started three minutes before the previous lap.
constexpr int64_t kStart = kT0 - 180 * kSecond;

// The flag's colour is a number that starts at bit 16 of the flag word, not a set of separate
// bits: a value of 3 is a colour of its own and not green together with yellow.
constexpr uint32_t kWarmUpFlag = 0;
constexpr uint32_t kGreenFlag = 1u << 16;
constexpr uint32_t kYellowFlag = 2u << 16;
constexpr uint32_t kRedFlag = 4u << 16;
// The finish kind is a two-bit number above the colour, so it must be compared as a whole: kExtra
// is 3, which contains the bits of both kWhiteFinish and kFinish. A green finish lap is 0x10000 |
// 0x100000 = 0x110000.
constexpr uint32_t kWhiteFinish = 1u << 19;
constexpr uint32_t kFinish = 2u << 19;
constexpr uint32_t kExtra = 3u << 19;

// Bits of the passing itself; they reappear unchanged in the low byte of the row's flags, beside
// the bits 0x1 and 0x2 that the rules may set there.
constexpr uint8_t kAccepted = 0x40;
constexpr uint8_t kIgnored = 0x01;

// Builds a passing whose three clocks differ, RTC by 5 units and UTC by an hour, so that a row
// that takes the wrong one is noticed. The values tests rarely vary are fixed here, and the tests
// expect them back by number: 42 hits, strength 130, noise 12.
CBasePassing Passing(uint32_t id, int64_t time, uint32_t transponder = 1001, uint8_t driver = 0,
                     uint8_t bits = 0, uint32_t calculated = 0, int32_t correction = 0) {
    CBasePassing passing(id);
    passing.SetTimeOfDay(time);
    passing.SetRtcTime(time - 5);
    passing.SetUtcTime(time - 3600 * kSecond);
    passing.SetTransponderCode(transponder);
    passing.SetDriver(driver);
    passing.SetBits(bits);
    passing.SetCalculatedBits(calculated);
    // A passing brings its time correction in the reserved field; the row reads it from there.
    passing.SetReserved(correction);
    // The id of the first timeline of FakeResultTable, its lap counter.
    passing.SetTimelineId(257);
    passing.SetHits(42);
    passing.SetStrength(130);
    passing.SetNoise(12);
    return passing;
}

// The fields of an earlier row that the lap rules read, given through the lap record.
struct EarlierRow {
    // The defaults are a green lap 3 that ended at kT0 with 180 s on the clock. LapCase expects
    // lap 4 and 240 s on that ground, so a change here shifts the defaults there.
    uint32_t flags = kGreenFlag;
    uint32_t lap = 3;
    int64_t time = kT0;
    int64_t elapsed = 180 * kSecond;
    uint32_t transponder = 1001;
    uint8_t driver = 0;
    int32_t correction = 0;
};

// Fills a row by writing a record and unpacking it again. The form for the server leaves out the
// passing and competitor ids, which Unpack does not read either. A failed ASSERT leaves this
// function only, so the calling test goes on after it has been reported.
void Fill(CLapRow& row, const EarlierRow& fields) {
    RMLapRow record;
    record.flags = fields.flags;
    // The record holds 16 bits of lap number, so a larger lap given by a test would wrap.
    record.lap = static_cast<uint16_t>(fields.lap);
    record.passingTime = fields.time;
    record.elapsedTime = fields.elapsed;
    record.transponder = fields.transponder;
    record.driver = fields.driver;
    // The record carries the time correction as value2.
    record.value2 = fields.correction;
    CVxBuffer buffer(128);
    CPayloadWriter writer(buffer);
    record.Fields(writer, LapRowForm::kToServer);
    buffer.Rewind();
    ASSERT_TRUE(row.Unpack(buffer));
}

// One lap under the rules: the run, the previous lap and the race start, the passing, and what
// the row must say.
struct LapCase {
    // A case names just what differs from the defaults below. Designated initializers must follow
    // the order of the members, so moving a field here means reordering the cases that use it.
    const char* name;
    uint32_t runFlags = 0;
    uint8_t finishMethod = 0;
    uint16_t raceDistance = 0xFFFF;
    int64_t raceTime = kNoTime;
    int64_t minimumLapTime = kNoTime;
    int64_t transponderUsage = 0;
    // When false, the row gets a null pointer instead of the filled row, as for a competitor's
    // first passing; hasStart works the same way for a race whose clock has not started.
    bool hasPrevious = true;
    EarlierRow previous = {};
    bool hasStart = true;
    // A case with a start of its own replaces this whole initializer. The fields it leaves out
    // then come from EarlierRow, not from here, which is why those cases repeat both the time and
    // the elapsed time: the defaults there are kT0 and 180 s.
    EarlierRow start = {.flags = kGreenFlag, .lap = 0, .time = kStart, .elapsed = 0};
    uint32_t flags = kGreenFlag;
    int64_t time = kT0 + kLapTime;
    uint32_t transponder = 1001;
    uint8_t driver = 0;
    uint8_t bits = 0;
    uint32_t calculated = 0;
    int32_t correction = 0;
    int32_t competitorId = 7;
    // Expected.
    uint32_t rowFlags = kGreenFlag;
    // Three bits: 1 counts the lap, 2 lets it be the best one, 4 runs the clock. So 7 is an
    // ordinary green lap, 5 a lap that counts but cannot be best, and 1 a lap counted under red
    // while the clock stands still.
    uint32_t rule = 7;
    uint32_t lap = 4;
    int64_t elapsed = 240 * kSecond;
    int64_t lapTime = kLapTime;
};

// The numbers follow from the defaults. Lap 3 + 1 = 4 reaches a distance of 4 and is past 2, but
// is short of 5. On time, 240 s finishes against a limit of 240 s less one unit and does not
// against exactly 240 s. Corrections add the passing's and take off the start's: 240 s + 500 - 200
// = 240 s + 300. A row whose rule lacks bit 4 keeps the previous 180 s, and one lacking bit 1
// keeps lap 3.
const LapCase kLapCases[] = {
    {.name = "a green lap counts, may be best and runs the clock"},
    {.name = "a yellow lap counts the same", .flags = kYellowFlag, .rowFlags = kYellowFlag},
    // First passings: the lap number starts at 0 unless the first passing counts.
    {.name = "first passing", .hasPrevious = false, .rule = 5, .lap = 0, .lapTime = kNoTime},
    {.name = "first passing counted",
     .runFlags = 0x08,
     .hasPrevious = false,
     .rule = 5,
     .lap = 1,
     .lapTime = kNoTime},
    {.name = "first passing counted but under warm-up",
     .runFlags = 0x08,
     .hasPrevious = false,
     .flags = kWarmUpFlag,
     .rowFlags = kWarmUpFlag,
     .rule = 0,
     .lap = 0,
     .elapsed = kNoTime,
     .lapTime = kNoTime},
    {.name = "first passing with the lap time from green",
     .runFlags = 0x1008,
     .hasPrevious = false,
     .rule = 5,
     .lap = 0,
     .lapTime = kNoTime},
    // After a warm-up row the first green lap is the lap that starts counting.
    {.name = "after warm-up", .previous = {.flags = kWarmUpFlag, .lap = 0}, .rule = 5, .lap = 0},
    {.name = "after warm-up, first passing counted",
     .runFlags = 0x08,
     .previous = {.flags = kWarmUpFlag, .lap = 0},
     .rule = 5,
     .lap = 1},
    {.name = "after warm-up, lap time from green",
     .runFlags = 0x1008,
     .previous = {.flags = kWarmUpFlag, .lap = 0},
     .rule = 5,
     .lap = 0},
    // Minimum lap time: strictly shorter is a breach; with the built-in table it counts but
    // cannot be best.
    {.name = "shorter than the minimum",
     .minimumLapTime = kLapTime + 1,
     .rowFlags = kGreenFlag | 0x2,
     .rule = 5},
    {.name = "exactly the minimum", .minimumLapTime = kLapTime},
    {.name = "no minimum check without a previous passing time",
     .minimumLapTime = kLapTime + 1,
     .previous = {.time = kNoTime},
     .lapTime = kNoTime},
    // Red flag.
    {.name = "red, deleting passings during red",
     .runFlags = 0x8000,
     .flags = kRedFlag,
     .rowFlags = kRedFlag | 0x1,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "red, accepted but deleted all the same",
     .runFlags = 0x8000,
     .flags = kRedFlag,
     .bits = kAccepted,
     .rowFlags = kRedFlag | kAccepted | 0x1,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "red makes the lap invalid",
     .flags = kRedFlag,
     .rowFlags = kRedFlag | 0x2,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "red, accepted",
     .flags = kRedFlag,
     .bits = kAccepted,
     .rowFlags = kRedFlag | kAccepted,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "red, laps count under red",
     .runFlags = 0x400,
     .flags = kRedFlag,
     .rowFlags = kRedFlag | 0x2,
     .rule = 1,
     .lap = 4,
     .elapsed = 180 * kSecond},
    {.name = "red, laps count under red but the passing is ignored",
     .runFlags = 0x400,
     .flags = kRedFlag,
     .bits = kIgnored,
     .rowFlags = kRedFlag | 0x3,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    // Transponder usage.
    {.name = "manual usage, another transponder",
     .transponderUsage = 1,
     .transponder = 1002,
     .rowFlags = kGreenFlag | 0x2,
     .rule = 5},
    {.name = "manual usage, another transponder accepted",
     .transponderUsage = 1,
     .transponder = 1002,
     .bits = kAccepted,
     .rowFlags = kGreenFlag | kAccepted},
    {.name = "manual usage, the same transponder", .transponderUsage = 1},
    {.name = "automatic usage, another transponder", .transponder = 1002},
    // Finishing.
    {.name = "the finish lap", .flags = kGreenFlag | kFinish, .rowFlags = kGreenFlag | kFinish},
    {.name = "a lap after the finish lap",
     .previous = {.flags = kGreenFlag | kFinish},
     .flags = kGreenFlag | kFinish,
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "a lap after an extra lap",
     .previous = {.flags = kGreenFlag | kExtra},
     .flags = kGreenFlag | kFinish,
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "individual on laps, reaching the distance",
     .finishMethod = 5,
     .raceDistance = 4,
     .rowFlags = kGreenFlag | kFinish},
    {.name = "individual on laps, past the distance",
     .finishMethod = 5,
     .raceDistance = 2,
     .rowFlags = kGreenFlag | kFinish},
    {.name = "individual on laps, short of the distance", .finishMethod = 5, .raceDistance = 5},
    {.name = "individual on laps, after finishing",
     .finishMethod = 5,
     .raceDistance = 4,
     .previous = {.flags = kGreenFlag | kFinish},
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "individual on time, past the race time",
     .finishMethod = 6,
     .raceTime = 240 * kSecond - 1,
     .rowFlags = kGreenFlag | kFinish},
    {.name = "individual on time, exactly the race time",
     .finishMethod = 6,
     .raceTime = 240 * kSecond},
    {.name = "individual on time, after finishing",
     .finishMethod = 6,
     .raceTime = 100 * kSecond,
     .previous = {.flags = kGreenFlag | kFinish},
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "staggered start on the distance",
     .runFlags = 0x40,
     .raceDistance = 4,
     .rowFlags = kGreenFlag | kFinish},
    {.name = "staggered start short of the distance", .runFlags = 0x40, .raceDistance = 5},
    {.name = "staggered start without automatic finish", .runFlags = 0xC0, .raceDistance = 4},
    {.name = "staggered start, after finishing on the distance",
     .runFlags = 0x40,
     .raceDistance = 3,
     .previous = {.flags = kGreenFlag | kFinish},
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "staggered start without automatic finish, a lap after the distance",
     .runFlags = 0xC0,
     .raceDistance = 3,
     .previous = {.flags = kGreenFlag | kFinish}},
    // Elapsed time.
    {.name = "time corrections move the elapsed time",
     .start = {.time = kStart, .elapsed = 0, .correction = 200},
     .correction = 500,
     .elapsed = 240 * kSecond + 300},
    {.name = "the elapsed time runs from the start lap's",
     .start = {.time = kStart, .elapsed = 10 * kSecond},
     .elapsed = 250 * kSecond},
    {.name = "without a start lap the clock has not started",
     .hasStart = false,
     .elapsed = kNoTime},
    {.name = "no clock advance keeps the previous elapsed time",
     .flags = kGreenFlag | kExtra,
     .rowFlags = kGreenFlag | kExtra,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    // Flag word.
    {.name = "driver change", .driver = 1, .rowFlags = kGreenFlag | 0x400000},
    {.name = "a pit passing cannot be best",
     .calculated = 0x08,
     .rowFlags = kGreenFlag | 0x800,
     .rule = 5},
    {.name = "only the low byte of the calculated bits",
     .calculated = 0x1208,
     .rowFlags = kGreenFlag | 0x800,
     .rule = 5},
    {.name = "a lap after a pit lap cannot be best",
     .previous = {.flags = kGreenFlag | 0x800},
     .rule = 5},
    {.name = "the passing's own bits", .bits = 0x0C, .rowFlags = kGreenFlag | 0x0C},
    {.name = "without a competitor there is no rule",
     .competitorId = -1,
     .rule = 0,
     .lap = 3,
     .elapsed = 180 * kSecond},
    {.name = "white flag lap",
     .flags = kGreenFlag | kWhiteFinish,
     .rowFlags = kGreenFlag | kWhiteFinish},
};

// GoogleTest finds this by the type of its argument and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const LapCase& c, std::ostream* os) {
    *os << c.name;
}

class LapRuleTest : public testing::TestWithParam<LapCase> {};

// Sets the run on the table first, then makes the earlier rows, then the row under test. The order
// matters because the row asks the table and the rules while it is being filled.
TEST_P(LapRuleTest, Lap) {
    const LapCase& c = GetParam();
    FakeResultTable table;
    table.runFlags = c.runFlags;
    table.finishMethod = c.finishMethod;
    table.raceDistance = c.raceDistance;
    table.raceTime = c.raceTime;
    table.minimumLapTime = c.minimumLapTime;
    table.transponderUsage = c.transponderUsage;
    CTheMatrix rules;
    // The expected rule words are those of the built-in rules, so these have to be loaded before
    // the row is filled.
    rules.SetDefaults();

    // Both earlier rows are filled even when the case has none; the call below then leaves them
    // out by passing null.
    CLapRow previous;
    Fill(previous, c.previous);
    CLapRow start;
    Fill(start, c.start);
    CLapRow row(nullptr, c.competitorId, &table, &rules);
    const CBasePassing passing =
        Passing(900, c.time, c.transponder, c.driver, c.bits, c.calculated, c.correction);
    // The flag in force comes as an argument of its own, apart from the passing's bits. The row
    // may still change its finish kind: a finish flag after a finished lap turns into an extra
    // lap.
    row.InitFromPassing(passing, c.hasPrevious ? &previous : nullptr, c.flags,
                        c.hasStart ? &start : nullptr);

    // The message gives the flags in hex, where the low bits, the colour and the finish kind can
    // be told apart.
    EXPECT_EQ(row.GetFlags(), c.rowFlags) << std::hex << row.GetFlags();
    EXPECT_EQ(row.GetRuleWord(), c.rule);
    EXPECT_EQ(row.GetLapNumber(), c.lap);
    EXPECT_EQ(row.GetElapsedTime(), c.elapsed);
    EXPECT_EQ(row.GetLapTime(), c.lapTime);
}

// GoogleTest takes letters, digits and underscores in these names and wants them unique, so other
// characters become underscores: "red, accepted" turns into "red__accepted". Two case names that
// differ in punctuation alone would collide.
INSTANTIATE_TEST_SUITE_P(Cases, LapRuleTest, testing::ValuesIn(kLapCases),
                         [](const testing::TestParamInfo<LapCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char may have.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// One competitor's race as the table feeds it: the green flag starts the clock, each lap follows
// the one before, the leader's finish turns the next crossing into the finish lap and any
// crossing after it into an extra lap that neither counts nor runs the clock.
TEST(LapRowTest, OneCompetitorsRace) {
    FakeResultTable table;
    CTheMatrix rules;
    rules.SetDefaults();
    CLapRow green(nullptr, -1, &table, nullptr);
    // Calculated bits of 1 make this the green flag. It is given no start lap, so it has no
    // elapsed time of its own yet.
    green.InitFromFlagPassing(Passing(1, kStart, 0, 255, 0x10, 1), nullptr, nullptr);
    // Puts the clock at zero on the green flag. Without it the start row would have no elapsed
    // time and the laps measured from it would have none either.
    green.ClearElapsedTime();

    struct Crossing {
        int64_t time;
        // The flag in force as passed in, while finish below is what the row makes of it: the last
        // two crossings get the same finish flag, but one is the finish lap and the other an extra
        // lap.
        uint32_t flags;
        uint32_t lap;
        int64_t elapsed;
        int64_t lapTime;
        uint32_t finish;
    };
    // Lap times are the gaps between crossings: 110 - 20 = 90 s, 198 - 110 = 88 s, 289 - 198 = 91
    // s, 380 - 289 = 91 s. The extra lap still has its lap time, but its number stays 3 and its
    // clock stays at 289 s.
    const Crossing crossings[] = {
        {kStart + 20 * kSecond, kGreenFlag, 0, 20 * kSecond, kNoTime, CLapRow::kFinishNormal},
        {kStart + 110 * kSecond, kGreenFlag, 1, 110 * kSecond, 90 * kSecond,
         CLapRow::kFinishNormal},
        {kStart + 198 * kSecond, kGreenFlag | kWhiteFinish, 2, 198 * kSecond, 88 * kSecond,
         CLapRow::kFinishWhite},
        {kStart + 289 * kSecond, kGreenFlag | kFinish, 3, 289 * kSecond, 91 * kSecond,
         CLapRow::kFinished},
        {kStart + 380 * kSecond, kGreenFlag | kFinish, 3, 289 * kSecond, 91 * kSecond,
         CLapRow::kFinishExtra},
    };
    // Each row has its own allocation, so it stays where it is while the vector grows.
    std::vector<std::unique_ptr<CLapRow>> laps;
    for (const Crossing& crossing : crossings) {
        // The row just before, whatever its kind; the rules for laps after the finish depend on
        // getting this one.
        const CLapRow* previous = laps.empty() ? nullptr : laps.back().get();
        auto lap = std::make_unique<CLapRow>(nullptr, 7, &table, &rules);
        lap->InitFromPassing(Passing(static_cast<uint32_t>(laps.size() + 10), crossing.time),
                             previous, crossing.flags, &green);
        SCOPED_TRACE(laps.size());
        EXPECT_EQ(lap->GetLapNumber(), crossing.lap);
        EXPECT_EQ(lap->GetElapsedTime(), crossing.elapsed);
        EXPECT_EQ(lap->GetLapTime(), crossing.lapTime);
        EXPECT_EQ(lap->GetFinishKind(), crossing.finish);
        laps.push_back(std::move(lap));
    }
    // The first crossing has no lap before it and cannot be best; the laps after it may.
    EXPECT_EQ(laps[0]->GetRuleWord(), 5u);
    EXPECT_EQ(laps[1]->GetRuleWord(), 7u);
    EXPECT_EQ(laps[3]->GetRuleWord(), 7u);
    EXPECT_EQ(laps[4]->GetRuleWord(), 0u);
}

TEST(LapRowTest, TakesThePassingsData) {
    FakeResultTable table;
    CTheMatrix rules;
    rules.SetDefaults();
    CLapRow row(nullptr, 7, &table, &rules);
    // 0xA00003E9 is 1001 (0x3E9) with two of the highest bits set on top, which the row must
    // strip.
    const CBasePassing passing = Passing(901, kT0, 0xA00003E9, 2, 0, 0, -250);
    row.InitFromPassing(passing, nullptr, kGreenFlag, nullptr);

    EXPECT_EQ(row.GetPassingId(), 901);
    EXPECT_EQ(row.GetCompetitorId(), 7);
    EXPECT_EQ(row.GetTransponder(), 1001u);  // the kind bits are not the number
    EXPECT_EQ(row.GetDriver(), 2);
    EXPECT_EQ(row.GetTimelineId(), 257u);
    EXPECT_EQ(row.GetHits(), 42);
    EXPECT_EQ(row.GetStrength(), 130);
    EXPECT_EQ(row.GetNoise(), 12);
    EXPECT_EQ(row.GetPassingTime(), kT0);
    EXPECT_EQ(row.GetRtcTime(), kT0 - 5);
    EXPECT_EQ(row.GetUtcTime(), kT0 - 3600 * kSecond);
    EXPECT_EQ(row.GetTimeCorrection(), -250);
    EXPECT_EQ(row.GetPhotocellTime(), kNoTime);
    EXPECT_EQ(row.GetQueueState(), CLapRow::kQueueNone);
}

TEST(LapRowTest, PassingWithoutTransponder) {
    CLapRow row;
    // The mark for no transponder has to come out as all ones, not shortened like a real number.
    // The row has neither table nor rules here, and filling it must work all the same.
    row.InitFromPassing(Passing(1, kT0, CBasePassing::kNoTransponder), nullptr, kGreenFlag,
                        nullptr);
    EXPECT_EQ(row.GetTransponder(), 0xFFFFFFFFu);
}

TEST(LapRowTest, SpeedIsTrackLengthPerHour) {
    FakeResultTable table;
    table.trackLength = 1.2;
    CTheMatrix rules;
    rules.SetDefaults();
    CLapRow previous;
    Fill(previous, {});
    CLapRow row(nullptr, 7, &table, &rules);
    // A lap of 60 s fits 60 times into an hour, so 60 * 1.2 = 72.
    row.InitFromPassing(Passing(2, kT0 + kLapTime), &previous, kGreenFlag, nullptr);
    EXPECT_DOUBLE_EQ(row.GetSpeed(), 72.0);
    EXPECT_DOUBLE_EQ(row.GetTrackLength(), 1.2);

    CLapRow same(nullptr, 7, &table, &rules);
    // This passing has the same time as the previous one, so the lap time is 0 and the speed must
    // come out as 0 instead of a division by zero.
    same.InitFromPassing(Passing(3, kT0), &previous, kGreenFlag, nullptr);
    EXPECT_EQ(same.GetLapTime(), 0);
    EXPECT_EQ(same.GetSpeed(), 0.0);

    CLapRow first(nullptr, 7, &table, &rules);
    // Without a previous row there is no lap time, and the mark for that must not be taken for a
    // very long lap: the speed is 0 here too.
    first.InitFromPassing(Passing(4, kT0), nullptr, kGreenFlag, nullptr);
    EXPECT_EQ(first.GetSpeed(), 0.0);
}

TEST(LapRowTest, UnsetTransponderUsageIsNotManual) {
    // An absent setting reads as the largest int64; only its low 32 bits (-1) count.
    FakeResultTable table;
    table.transponderUsage = 0x7FFFFFFFFFFFFFFF;
    CTheMatrix rules;
    rules.SetDefaults();
    CLapRow previous;
    Fill(previous, {});
    CLapRow row(nullptr, 7, &table, &rules);
    // Transponder 1002 follows 1001 on the previous lap. Under manual usage, a setting of 1, this
    // would add 0x2 to the flags; here the flags must stay plain green.
    row.InitFromPassing(Passing(5, kT0 + kLapTime, 1002), &previous, kGreenFlag, nullptr);
    EXPECT_EQ(row.GetFlags(), kGreenFlag);
}

// Flag rows: the calculated bits carry the flag and finish kinds; white and finish flags take
// the colour of the flag in force.
struct FlagCase {
    const char* name;
    // The low three bits are the colour and the next two the finish kind, the same order as in the
    // row's flags 16 bits higher. So 24 + 4 = 28 is finish kind 3 with red: 28 << 16 equals kExtra
    // | kRedFlag.
    uint32_t calculated;
    uint8_t bits = 0x10;
    uint32_t runFlags = 0;
    // The flag in force when the passing comes. It matters for white and finish, which bring no
    // colour; the other kinds in the table keep their own although yellow is the default here.
    uint32_t current = kYellowFlag;
    // The expected values have no defaults, so a case that leaves one out expects zero.
    uint32_t rowFlags;
    uint32_t rule;
};

// White is 8 and takes yellow from the flag in force; finish is 16 and takes green, or warm-up,
// which leaves the clock bit out. Of 0x1201 the low five bits give 1, plain green. Red gets rule
// 0, or 4 when the run flag 0x100 lets the clock run on. Bit 0x1 among the passing's bits takes
// the clock away even from a green flag.
const FlagCase kFlagCases[] = {
    {.name = "warm_up", .calculated = 0, .rowFlags = 0x10, .rule = 0},
    {.name = "green", .calculated = 1, .rowFlags = kGreenFlag | 0x10, .rule = 4},
    {.name = "yellow", .calculated = 2, .rowFlags = kYellowFlag | 0x10, .rule = 4},
    {.name = "not_counting_yellow", .calculated = 3, .rowFlags = (3u << 16) | 0x10, .rule = 4},
    {.name = "red", .calculated = 4, .rowFlags = kRedFlag | 0x10, .rule = 0},
    {.name = "red_clock_runs",
     .calculated = 4,
     .runFlags = 0x100,
     .rowFlags = kRedFlag | 0x10,
     .rule = 4},
    {.name = "white_takes_current_colour",
     .calculated = 8,
     .rowFlags = kYellowFlag | kWhiteFinish | 0x10,
     .rule = 4},
    {.name = "finish_takes_current_colour",
     .calculated = 16,
     .current = kGreenFlag,
     .rowFlags = kGreenFlag | kFinish | 0x10,
     .rule = 4},
    {.name = "finish_under_warm_up",
     .calculated = 16,
     .current = kWarmUpFlag,
     .rowFlags = kFinish | 0x10,
     .rule = 0},
    {.name = "stop_keeps_own_colour",
     .calculated = 24 + 4,
     .rowFlags = kRedFlag | kExtra | 0x10,
     .rule = 0},
    {.name = "deleted_green",
     .calculated = 1,
     .bits = 0x11,
     .rowFlags = kGreenFlag | 0x11,
     .rule = 0},
    {.name = "bits_above_the_kinds_stay_out",
     .calculated = 0x1201,
     .rowFlags = kGreenFlag | 0x10,
     .rule = 4},
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

class FlagRowTest : public testing::TestWithParam<FlagCase> {};

TEST_P(FlagRowTest, Flag) {
    const FlagCase& c = GetParam();
    FakeResultTable table;
    table.runFlags = c.runFlags;
    CLapRow current;
    Fill(current, {.flags = c.current | 0x10});
    CLapRow row(nullptr, -1, &table, nullptr);
    // No start lap is given, so the elapsed time is expected to be none even where the rule word
    // says that the clock runs.
    row.InitFromFlagPassing(Passing(77, kT0, 0, 255, c.bits, c.calculated), &current, nullptr);
    EXPECT_EQ(row.GetFlags(), c.rowFlags) << std::hex << row.GetFlags();
    EXPECT_EQ(row.GetRuleWord(), c.rule);
    EXPECT_EQ(row.GetPassingId(), 77);
    EXPECT_EQ(row.GetPassingTime(), kT0);
    EXPECT_EQ(row.GetElapsedTime(), kNoTime);
    EXPECT_EQ(row.GetLapNumber(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlagRowTest, testing::ValuesIn(kFlagCases),
                         [](const testing::TestParamInfo<FlagCase>& info) {
                             // These names go to GoogleTest as they are, so a new case must keep
                             // to letters, digits and underscores and not repeat a name.
                             return std::string(info.param.name);
                         });

TEST(LapRowTest, FlagRowElapsedFromTheStartLap) {
    FakeResultTable table;
    CLapRow green;
    green.InitFromFlagPassing(Passing(1, kStart, 0, 255, 0x10, 1), nullptr, nullptr);
    // The next step needs a start lap that runs the clock, because that is what decides how the
    // elapsed time is worked out.
    ASSERT_TRUE(green.HasRule(CLapRow::kRuleElapsed));
    green.ClearElapsedTime();

    // The clock runs at the start lap: the time since it, plus this row's correction.
    CLapRow yellow(nullptr, -1, &table, nullptr);
    // The green row is both the flag in force and the start lap. Its clock was set to zero, so 95
    // s later the row reads 95 s.
    yellow.InitFromFlagPassing(Passing(2, kStart + 95 * kSecond, 0, 255, 0x10, 2), &green, &green);
    EXPECT_EQ(yellow.GetElapsedTime(), 95 * kSecond);

    // A start lap that does not run the clock: its elapsed time less its correction.
    CLapRow stopped;
    Fill(stopped, {.flags = kRedFlag, .time = kStart, .elapsed = 30 * kSecond, .correction = 400});
    ASSERT_FALSE(stopped.HasRule(CLapRow::kRuleElapsed));
    CLapRow red(nullptr, -1, &table, nullptr);
    // The 95 s that have passed since the start lap must not count, because that lap did not run
    // the clock: the result is 30 s less 400, whatever the time of this passing.
    red.InitFromFlagPassing(Passing(3, kStart + 95 * kSecond, 0, 255, 0x10, 4), &green, &stopped);
    EXPECT_EQ(red.GetElapsedTime(), 30 * kSecond - 400);
}

TEST(LapRowTest, StartLapWithoutElapsedTimeGivesNone) {
    FakeResultTable table;
    CTheMatrix rules;
    rules.SetDefaults();
    CLapRow start;
    // kNoTime is a mark and not an amount. Adding the time since the start to it would give a
    // meaningless number, so the row has to pass the mark on.
    Fill(start, {.time = kStart, .elapsed = kNoTime});
    CLapRow row(nullptr, 7, &table, &rules);
    row.InitFromPassing(Passing(1, kT0), nullptr, kGreenFlag, &start);
    EXPECT_EQ(row.GetElapsedTime(), kNoTime);
}

TEST(LapRowTest, PhotocellRowWaitsWithItsTime) {
    FakeResultTable table;
    CLapRow row(nullptr, -1, &table, nullptr);
    // The time goes into the photocell field and the passing time stays empty. The flag word is
    // the given flag together with the passing's own bits, kGreenFlag | 0x04.
    row.InitFromPhotocellPassing(Passing(55, kT0, CBasePassing::kNoTransponder, 255, 0x04),
                                 kGreenFlag);
    EXPECT_EQ(row.GetPassingId(), 55);
    EXPECT_EQ(row.GetPhotocellTime(), kT0);
    EXPECT_EQ(row.GetPassingTime(), kNoTime);
    EXPECT_EQ(row.GetTimelineId(), 257u);
    EXPECT_EQ(row.GetNoise(), 12);
    EXPECT_EQ(row.GetRtcTime(), kT0 - 5);
    EXPECT_EQ(row.GetUtcTime(), kT0 - 3600 * kSecond);
    EXPECT_EQ(row.GetFlags(), kGreenFlag | 0x04);
    EXPECT_TRUE(row.IsPhotocell());
    EXPECT_EQ(row.GetPassingKind(), CLapRow::kKindPhotocell1);
    // What the photocell does not know stays empty.
    EXPECT_EQ(row.GetTransponder(), 0u);
    EXPECT_EQ(row.GetHits(), 0xFFFF);
    EXPECT_EQ(row.GetRuleWord(), 0u);
}

TEST(LapRowTest, PhotocellKinds) {
    // The kind is the value of several bits read together, not a test of one bit: 0x04 and 0x08
    // are photocells but 0x0C, which has both bits, is not, and 0x10 is not while 0x18 is.
    const std::vector<std::pair<uint8_t, bool>> kinds = {
        {0x00, false}, {0x04, true}, {0x08, true}, {0x0C, false}, {0x10, false}, {0x18, true}};
    for (const auto& [bits, photocell] : kinds) {
        CLapRow row;
        row.InitFromPhotocellPassing(Passing(1, kT0, 0, 255, bits), 0);
        // The bits are turned into an int for the message, since a uint8_t would be printed as a
        // character.
        EXPECT_EQ(row.IsPhotocell(), photocell) << int{bits};
    }
}

TEST(LapRowTest, SecondTransponder) {
    CLapRow row;
    row.InitFromPassing(Passing(1, kT0), nullptr, kGreenFlag, nullptr);
    EXPECT_EQ(row.GetSecondTransponder(), 0u);
    EXPECT_EQ(row.GetSecondPassingTime(), kNoTime);
    // 0x200007D2 is 2002 (0x7D2) with a high bit on top, stripped as for the first transponder.
    // The second passing's time is kept apart, and the row's own passing time must not change.
    row.SetSecondTransponder(Passing(2, kT0 + kSecond, 0x200007D2));
    EXPECT_EQ(row.GetSecondTransponder(), 2002u);
    EXPECT_EQ(row.GetSecondPassingTime(), kT0 + kSecond);
    EXPECT_EQ(row.GetPassingTime(), kT0);
}

TEST(LapRowTest, ResetSizesTheSlotsFromTheTrack) {
    FakeResultTable table;
    CLapRow row(nullptr, 7, &table, nullptr);
    EXPECT_EQ(row.GetTimelineCount(), 4u);
    // The track has three sections, but the pit lane's gets no slot in a lap row.
    EXPECT_EQ(row.GetSectionCount(), 2u);
    EXPECT_EQ(row.GetCompetitorId(), 7);
    EXPECT_EQ(row.GetPassingId(), -1);
    EXPECT_EQ(row.GetTimelineId(), 255u);
    EXPECT_EQ(row.GetDriver(), 255);
    EXPECT_EQ(row.GetElapsedTime(), kNoTime);

    // A row without a table must still be usable: it has no slots, competitor -1 and a track
    // length of 0.
    CLapRow empty;
    EXPECT_EQ(empty.GetTimelineCount(), 0u);
    EXPECT_EQ(empty.GetSectionCount(), 0u);
    EXPECT_EQ(empty.GetCompetitorId(), -1);
    EXPECT_EQ(empty.GetTrackLength(), 0.0);
}

TEST(LapRowTest, TimelineSlots) {
    FakeResultTable table;
    CLapRow row(nullptr, 7, &table, nullptr);
    const CBasePassing passing = Passing(1, kT0 + 12 * kSecond);
    // The timeline's order picks the slot, not its id. Slot 2 therefore belongs to the third
    // timeline of the track.
    row.SetTimelinePassing(table.timelines[2], &passing);
    EXPECT_EQ(row.GetTimelinePassing(2), &passing);
    EXPECT_EQ(row.GetTimelineTime(2), kT0 + 12 * kSecond);
    EXPECT_EQ(row.GetTimelineTime(1), kNoTime);
    // The valid slots are 0 to 3, so 4 is the first one past the end; it has to answer like an
    // empty slot.
    EXPECT_EQ(row.GetTimelineTime(4), kNoTime);
    EXPECT_EQ(row.GetTimelinePassing(4), nullptr);

    CBaseTimeline beyond;
    // Order 9 lies outside the four slots. The write is expected to have no effect, and reading
    // slot 9 gives no time.
    beyond.SetOrder(9);
    row.SetTimelinePassing(beyond, &passing);
    EXPECT_EQ(row.GetTimelineTime(9), kNoTime);

    // Filling the lap keeps what the lap under construction collected.
    row.InitFromPassing(Passing(2, kT0 + 60 * kSecond), nullptr, kGreenFlag, nullptr);
    EXPECT_EQ(row.GetTimelineTime(2), kT0 + 12 * kSecond);
}

TEST(LapRowTest, SectionSlots) {
    FakeResultTable table;
    CLapRow row(nullptr, 7, &table, nullptr);
    CSectionResult first(&table.sections[0], 7);
    CSectionResult beyond(&table.sections[2], 7);
    // The index given decides the slot, not the section the result was made for: this result
    // belongs to the track's first section and still lands in slot 1.
    row.SetSectionResult(1, &first);
    // The row has two section slots, 0 and 1, so a result for index 2 is dropped.
    row.SetSectionResult(2, &beyond);
    EXPECT_EQ(row.GetSectionResult(0), nullptr);
    EXPECT_EQ(row.GetSectionResult(1), &first);
    EXPECT_EQ(row.GetSectionResult(2), nullptr);
}

// A lap with every field distinct, to see each land in its place: a pit passing with a driver
// change after lap 0x1234.
struct DistinctLap {
    // The row is given the addresses of this object's own table and rules, so the object must stay
    // where it was made. A list of them therefore holds unique pointers rather than the objects.
    explicit DistinctLap(int32_t competitorId) : row(nullptr, competitorId, &table, &rules) {
        rules.SetDefaults();
        CLapRow previous;
        // Lap 0x1234 makes the tested lap 0x1235, whose two bytes differ, so swapped bytes would
        // be noticed on the wire. Its transponder equals that of the new passing once the high bit
        // is stripped.
        Fill(previous, {.flags = kGreenFlag, .lap = 0x1234, .time = kT0, .transponder = 1001});
        CLapRow start;
        Fill(start, {.time = kStart, .elapsed = 0});
        // Driver 3 after driver 0 sets the change bit 0x400000, and the calculated 0x08 becomes
        // 0x800 in the flags. With a correction of -7 the clock reads 240 s - 7.
        row.InitFromPassing(Passing(0x01020304, kT0 + kLapTime, 0x800003E9, 3, 0, 0x08, -7),
                            &previous, kGreenFlag, &start);
        // More than 16 bits on purpose: the packed record keeps the low half, so 0x10002 goes out
        // as 2.
        row.SetLeaderLaps(0x10002);
        row.SetSecondTransponder(Passing(9, kT0 + kLapTime + 1, 1002));
        row.SetPhotocellTime(kT0 + kLapTime - 20);
    }

    // Members are built in this order whatever the constructor says, and the row asks the table
    // for its slot counts and track length while it is made. Table and rules must therefore stay
    // above the row.
    FakeResultTable table;
    CTheMatrix rules;
    CLapRow row;
};

Bytes Packed(const CLapRow& row) {
    // 16 bytes is a starting size only; the buffer has to grow to take the 94 bytes of a row.
    CVxBuffer buffer(16);
    row.Pack(buffer);
    return Content(buffer);
}

TEST(LapRowTest, PackWritesTheLapRecord) {
    const DistinctLap lap(0x0A0B0C0D);
    // The layout adds up as follows: 29 bytes up to the leader laps, seven times of 8 bytes to
    // reach 85, then 4 for the correction, 2 each for hits and strength and 1 for noise, 94 in
    // all.
    const Bytes expected = WireBytes()
                               .U32(0x01020304)                       // passing id
                               .U32(0x0A0B0C0D)                       // competitor id
                               .U32(1001)                             // transponder
                               .U8(3)                                 // driver
                               .U32(1002)                             // second transponder
                               .U32(257)                              // timeline id
                               .U32(kGreenFlag | 0x400000 | 0x800)    // flags
                               .U16(0x1235)                           // lap number
                               .U16(0x0002)                           // leader laps, 16 bits
                               .I64(kLapTime)                         // lap time
                               .I64(kT0 + kLapTime)                   // passing time
                               .I64(kT0 + kLapTime + 1)               // second passing time
                               .I64(240 * kSecond - 7)                // elapsed time
                               .I64(kT0 + kLapTime - 20)              // photocell time
                               .I64(kT0 + kLapTime - 5)               // RTC time
                               .I64(kT0 + kLapTime - 3600 * kSecond)  // UTC time
                               .I32(-7)                               // time correction
                               .U16(42)                               // hits
                               .U16(130)                              // strength
                               .U8(12)                                // noise
                               .Get();
    EXPECT_EQ(Packed(lap.row), expected);
    EXPECT_EQ(expected.size(), 94u);
    // The size a row announces must match what Pack writes, so a field added to the record has to
    // change both.
    EXPECT_EQ(lap.row.GetPackedSize(), 94u);
}

TEST(LapRowTest, EmptyRowPacksToTheSameSize) {
    const Bytes bytes = Packed(CLapRow());
    // An ASSERT, because the checks below take ranges out of these bytes and would run past the
    // end of a shorter record.
    ASSERT_EQ(bytes.size(), 94u);
    // Passing id and competitor id -1; the lap time (from byte 29) says none.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes(8, 0xFF));
    EXPECT_EQ(Bytes(bytes.begin() + 29, bytes.begin() + 37), WireBytes().I64(kNoTime).Get());
}

TEST(LapRowTest, TheConsoleReadsWhatThePackWrites) {
    const DistinctLap lap(31);
    CVxBuffer received = Received(Packed(lap.row));
    RMLapRow record;
    // The form for the client has the two ids in front, which the form for the server leaves out.
    record.ReadFrom(received, LapRowForm::kToClient);
    ASSERT_FALSE(received.Failed());
    EXPECT_EQ(record.rowId, 0x01020304u);
    EXPECT_EQ(record.competitorId, 31);
    EXPECT_EQ(record.lap, 0x1235);
    EXPECT_EQ(record.passingTime, kT0 + kLapTime);
    EXPECT_EQ(record.photocellTime, kT0 + kLapTime - 20);
    EXPECT_EQ(record.value2, -7);
    // Nothing may be left over: a record read short would put the next one in a list out of step.
    EXPECT_EQ(received.GetPosition(), received.GetLength());
}

TEST(LapRowTest, UnpackReadsAllButTheIds) {
    const DistinctLap lap(31);
    const Bytes packed = Packed(lap.row);

    CLapRow row(nullptr, 5, nullptr, nullptr);
    // Cuts off the passing id and the competitor id, 4 bytes each, which leaves 94 - 8 = 86 for
    // Unpack.
    CVxBuffer received = Received(Bytes(packed.begin() + 8, packed.end()));
    ASSERT_TRUE(row.Unpack(received));
    EXPECT_EQ(received.GetPosition(), 86u);
    EXPECT_EQ(row.GetPassingId(), -1);
    // The competitor given when the row was made stays; the record's 31 was cut away with the ids.
    EXPECT_EQ(row.GetCompetitorId(), 5);
    const Bytes again = Packed(row);
    // The ids differ between the two rows, so the comparison starts behind them.
    EXPECT_EQ(Bytes(again.begin() + 8, again.end()), Bytes(packed.begin() + 8, packed.end()));
}

TEST(LapRowTest, ShortRecordLeavesTheRowUnchanged) {
    const DistinctLap lap(31);
    const Bytes packed = Packed(lap.row);

    CLapRow row;
    // 85 of the 86 bytes, so that just the noise is missing. A row that took its fields over while
    // reading would already hold transponder 1001 when the read fails; Unpack has to read the
    // whole record before it changes anything.
    CVxBuffer received = Received(Bytes(packed.begin() + 8, packed.end() - 1));
    EXPECT_FALSE(row.Unpack(received));
    EXPECT_TRUE(received.Failed());
    EXPECT_EQ(row.GetTransponder(), 0u);
    EXPECT_EQ(row.GetPassingTime(), kNoTime);
    EXPECT_EQ(row.GetLapNumber(), 0u);
}

TEST(LapRowTest, PackListWritesCountAndRecords) {
    const DistinctLap lap(1);
    const CLapRow& first = lap.row;
    CLapRow second(nullptr, 2, nullptr, nullptr);
    second.InitFromPassing(Passing(7, kT0), nullptr, kGreenFlag, nullptr);

    CVxBuffer buffer(16);
    // The null entry in the middle must be skipped and not counted: the head says 2 and the two
    // records follow directly on each other.
    const CLapRow* const rows[] = {&first, nullptr, &second};
    CLapRow::PackList(buffer, 0x80000011, rows);
    ASSERT_FALSE(buffer.Failed());

    const Bytes expected =
        WireBytes().U32(0x80000011).U32(2).Append(Packed(first)).Append(Packed(second)).Get();
    EXPECT_EQ(Content(buffer), expected);
    // Two records of 94 bytes behind a head of 8, the run id and the count.
    EXPECT_EQ(buffer.GetLength(), 2 * 94u + 8u);

    CVxBuffer received = Received(expected);
    RMLapRowList list;
    ASSERT_TRUE(list.ReadFrom(received, LapRowForm::kToClient));
    EXPECT_EQ(list.runId, 0x80000011u);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[1].rowId, 7u);
}

TEST(LapRowTest, PackPiecesCutsTheWholeListIntoPiecesOfItsOwnBytes) {
    std::vector<std::unique_ptr<DistinctLap>> laps;
    std::vector<const CLapRow*> rows;
    for (int i = 0; i < 5; ++i) {
        laps.push_back(std::make_unique<DistinctLap>(40 + i));
        rows.push_back(&laps.back()->row);
        // Makes six entries with five records. Places and counts in the pieces go by records, so
        // the null must not shift them. The last check relies on this as well: with a limit of 5
        // per piece the list still counts as one piece.
        if (i == 1) {
            rows.push_back(nullptr);
        }
    }
    CVxBuffer whole(16);
    CLapRow::PackList(whole, 0x80000011, rows);
    const Bytes wholeBytes = Content(whole);

    std::vector<Bytes> pieces;
    // The function asks the first callback for an empty buffer and hands the filled one, with its
    // ownership, to the second. It returns whether it cut the list; if not, the caller has to send
    // the list whole.
    const bool cut = CLapRow::PackPieces(
        0x80000011, rows, 2, [] { return std::make_unique<CVxBuffer>(16); },
        [&pieces](std::unique_ptr<CVxBuffer> piece) {
            // Leaves the callback only, so a failed piece is not added and the count of three
            // below no longer holds.
            ASSERT_FALSE(piece->Failed());
            pieces.push_back(Content(*piece));
        });
    ASSERT_TRUE(cut);
    ASSERT_EQ(pieces.size(), 3u);
    // Run id, the list's total, the piece's first place in it and its count, then the records,
    // which are the whole list's records in its order.
    Bytes records;
    const uint32_t firsts[] = {0, 2, 4};
    const uint32_t counts[] = {2, 2, 1};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Bytes head = WireBytes().U32(0x80000011).U32(5).U32(firsts[i]).U32(counts[i]).Get();
        // A full piece is 16 + 2 * 94 = 204 bytes and the last one, with a single record, 16 + 94
        // = 110.
        ASSERT_EQ(pieces[i].size(), RMLapRowPiece::kHeadSize + counts[i] * 94u);
        EXPECT_EQ(Bytes(pieces[i].begin(), pieces[i].begin() + 16), head);
        records.insert(records.end(), pieces[i].begin() + 16, pieces[i].end());

        CVxBuffer received = Received(pieces[i]);
        RMLapRowPiece read;
        ASSERT_TRUE(read.ReadFrom(received));
        EXPECT_EQ(read.first, firsts[i]);
        // A reader can tell the end from the piece alone: the last one starts at 4 and holds 1,
        // which makes up the total of 5.
        EXPECT_EQ(read.IsLast(), i + 1 == pieces.size());
    }
    // The whole list has a shorter head than a piece, 8 bytes against 16, so each is cut by its
    // own before the records are compared.
    EXPECT_EQ(records, Bytes(wholeBytes.begin() + 8, wholeBytes.end()));

    // A list of one piece or less is left to go whole.
    EXPECT_FALSE(CLapRow::PackPieces(
        1, rows, 5, [] { return std::make_unique<CVxBuffer>(16); },
        [](std::unique_ptr<CVxBuffer>) { ADD_FAILURE() << "a piece of a short list"; }));
}

TEST(LapRowTest, EmptyPackList) {
    CVxBuffer buffer(16);
    // An empty list still gets its head: the run id and a count of zero, with no records after it.
    CLapRow::PackList(buffer, 3, std::span<const CLapRow* const>());
    EXPECT_EQ(Content(buffer), WireBytes().U32(3).U32(0).Get());
}

}  // namespace

namespace {

// A row holds the values few rows have (a second transponder, a photocell time) apart from the
// rest: every mix of them, set and cleared again, on rows with links of their own, without
// links and from a store, reads back and packs as it was given.
TEST(LapRowTest, EveryMixOfValuesReadsBackAndPacksAsGiven) {
    struct Case {
        const char* what;
        uint32_t secondTransponder;
        int64_t secondTime;
        int64_t photocellTime;
    };
    // A passing time without a transponder must be kept too, so neither value may stand for the
    // presence of the other. In the last case a photocell time of 0 is a real time and not the
    // same as kNoTime.
    const Case cases[] = {
        {"neither", 0, kNoTime, kNoTime},
        {"a second transponder", 1002, kT0 + 1, kNoTime},
        {"a second passing time alone", 0, kT0 + 2, kNoTime},
        {"a photocell time", 0, kNoTime, kT0 - 20},
        {"both", 1002, kT0 + 1, kT0 - 20},
        {"the extremes", 0xFFFFFFFF, std::numeric_limits<int64_t>::min(), 0},
    };
    FakeResultTable table;
    CTheMatrix rules;
    rules.SetDefaults();
    for (const Case& c : cases) {
        RMLapRow record;
        record.transponder = 4242;
        record.driver = 1;
        record.secondTransponder = c.secondTransponder;
        record.time3 = c.secondTime;
        record.photocellTime = c.photocellTime;
        record.value = 3;
        record.flags = kGreenFlag;
        record.lap = 17;
        record.leadLaps = 18;
        record.lapTime = kLapTime;
        record.passingTime = kT0;
        record.elapsedTime = 600 * kSecond;
        record.time4 = kT0 - 5;
        record.time5 = kT0 - 3600 * kSecond;
        record.value2 = -3;
        record.hits = 7;
        record.strength = 99;
        record.noise = 4;
        CVxBuffer written(128);
        CPayloadWriter writer(written);
        record.Fields(writer, LapRowForm::kToServer);
        // The payload has no ids, which is why it is later compared with the packed row from byte
        // 8 on.
        const Bytes payload = Content(written);

        CLapRow own(nullptr, 9, &table, &rules);
        CLapRow bare(nullptr, 9, nullptr, nullptr);
        CLapRow::Links links = CLapRow::MakeLinks(nullptr, 9, &table, &rules);
        // Differs from the table's 1.2, so the checks at the end can tell whether a row took its
        // length from the links or from the table. The links are declared before the row that is
        // given their address, and so outlive it.
        links.trackLength = 2.5;
        CLapRow linked(&links, nullptr, 0);
        for (CLapRow* row : {&own, &bare, &linked}) {
            // Reading moves through the buffer, so each of the three rows gets a fresh one with
            // the same payload.
            CVxBuffer received = Received(payload);
            ASSERT_TRUE(row->Unpack(received)) << c.what;
            EXPECT_EQ(row->GetSecondTransponder(), c.secondTransponder) << c.what;
            EXPECT_EQ(row->GetSecondPassingTime(), c.secondTime) << c.what;
            EXPECT_EQ(row->GetPhotocellTime(), c.photocellTime) << c.what;
            EXPECT_EQ(row->GetTransponder(), 4242u) << c.what;
            EXPECT_EQ(row->GetUtcTime(), kT0 - 3600 * kSecond) << c.what;
            const Bytes packed = Packed(*row);
            EXPECT_EQ(Bytes(packed.begin() + 8, packed.end()), payload) << c.what;

            // Cleared again, the row reads as one that never held them.
            row->RestoreSecondTransponder(0, kNoTime);
            row->SetPhotocellTime(kNoTime);
            EXPECT_EQ(row->GetSecondTransponder(), 0u) << c.what;
            EXPECT_EQ(row->GetSecondPassingTime(), kNoTime) << c.what;
            EXPECT_EQ(row->GetPhotocellTime(), kNoTime) << c.what;
        }
        // The track length is not part of the record. After unpacking the same payload the three
        // rows must still have the length they were made with.
        EXPECT_EQ(own.GetTrackLength(), FakeResultTable::kLength) << c.what;
        EXPECT_EQ(bare.GetTrackLength(), 0.0) << c.what;
        EXPECT_EQ(linked.GetTrackLength(), 2.5) << c.what;
        // The record's 60 s lap time gives 60 laps an hour, and 60 * 2.5 = 150.
        EXPECT_DOUBLE_EQ(linked.GetSpeed(), 2.5 * 60) << c.what;
    }
}

}  // namespace
