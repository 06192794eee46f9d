// The run dialog's timing controls against the run's flag word: every start method with every
// first passing rule both ways, each box with its bit (the stop-clock box inverted), the bits the
// controls do not stand for kept, and the first passing list fitted to the start method.
#include "console/events/RunFlagCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using State = RunFlagCodec::TimingState;

constexpr int kFirst = RunFlagCodec::kStartOnFirstPassing;
constexpr int kFlag = RunFlagCodec::kStartOnFlag;
constexpr int kStaggered = RunFlagCodec::kStaggeredStart;
constexpr int kNone = RunFlagCodec::kFirstPassingNone;
constexpr int kLap = RunFlagCodec::kFirstPassingIsLap;
constexpr int kGreen = RunFlagCodec::kFirstPassingIsLapFromGreen;
// Deleted, running, has data, single competitor qualifying, passing times in universal time and
// bits no control stands for: none of them is the dialog's to change.
constexpr uint32_t kForeignBits = 0x1 | 0x2 | 0x4 | 0x80 | 0x200 | 0x800 | 0x4000 | 0x80000000;

State Timing(int startMethod, int firstPassing) {
    State state;
    state.startMethod = startMethod;
    state.firstPassing = firstPassing;
    state.stopClockDuringRed = true;
    return state;
}

struct StartCase {
    const char* name;
    int startMethod;
    int firstPassing;
    // The start and first passing bits written, 0x10 included.
    uint32_t written;
    // What the written word reads back as.
    int readStart;
    int readFirst;
};

class StartAndFirstPassing : public testing::TestWithParam<StartCase> {};

TEST_P(StartAndFirstPassing, WriteTheirBitsAndReadBack) {
    const StartCase& c = GetParam();
    const uint32_t flags = RunFlagCodec::Encode(Timing(c.startMethod, c.firstPassing), 0);
    EXPECT_EQ(flags, c.written);
    const State read = RunFlagCodec::Decode(flags);
    EXPECT_EQ(read.startMethod, c.readStart);
    EXPECT_EQ(read.firstPassing, c.readFirst);
    EXPECT_TRUE(read.stopClockDuringRed);
}

TEST_P(StartAndFirstPassing, KeepTheBitsNoControlStandsFor) {
    const StartCase& c = GetParam();
    // The word starts with every controlled bit set, so each one the controls clear is seen.
    const uint32_t before =
        kForeignBits | 0x20 | 0x40 | 0x08 | 0x1000 | 0x400 | 0x100 | 0x8000 | 0x10000 | 0x2000;
    const uint32_t flags = RunFlagCodec::Encode(Timing(c.startMethod, c.firstPassing), before);
    EXPECT_EQ(flags & kForeignBits, kForeignBits);
    EXPECT_EQ(flags & ~kForeignBits, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    RunFlagCodec, StartAndFirstPassing,
    testing::Values(StartCase{"FirstPassingNone", kFirst, kNone, 0x10, kFirst, kNone},
                    StartCase{"FirstPassingLap", kFirst, kLap, 0x18, kFirst, kLap},
                    StartCase{"FlagNone", kFlag, kNone, 0x30, kFlag, kNone},
                    StartCase{"FlagLap", kFlag, kLap, 0x38, kFlag, kLap},
                    StartCase{"FlagLapFromGreen", kFlag, kGreen, 0x1038, kFlag, kGreen},
                    StartCase{"StaggeredNone", kStaggered, kNone, 0x50, kStaggered, kNone},
                    StartCase{"StaggeredLap", kStaggered, kLap, 0x58, kStaggered, kLap},
                    // No selection in the first passing list writes neither bit.
                    StartCase{"FlagNoSelection", kFlag, RunFlagCodec::kNoSelection, 0x30, kFlag,
                              kNone}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    uint32_t flags;
    State expected;
};

State Read(int startMethod, int firstPassing, bool stopClock = true) {
    State state = Timing(startMethod, firstPassing);
    state.stopClockDuringRed = stopClock;
    return state;
}

class FlagWords : public testing::TestWithParam<ReadCase> {};

TEST_P(FlagWords, ReadAsTheControlsShowThem) {
    EXPECT_EQ(RunFlagCodec::Decode(GetParam().flags), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RunFlagCodec, FlagWords,
    testing::Values(
        // Start on flag wins when both start bits are set.
        ReadCase{"BothStartBitsReadAsFlag", 0x60, Read(kFlag, kNone)},
        // The green-flag rule is offered only for a start on the flag: elsewhere it reads as a
        // completed lap, and so does the green-flag bit alone.
        ReadCase{"GreenRuleWithoutFlagStart", 0x1008, Read(kFirst, kLap)},
        ReadCase{"GreenRuleWithStaggeredStart", 0x1048, Read(kStaggered, kLap)},
        ReadCase{"GreenBitAlone", 0x1020, Read(kFlag, kLap)},
        ReadCase{"ClockRunsDuringRed", 0x100, Read(kFirst, kNone, false)},
        ReadCase{"ForeignBitsOnly", kForeignBits, Read(kFirst, kNone)}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    bool State::*box;
    uint32_t bit;
    // The stop-clock box stands for the bit's absence.
    bool inverted;
};

class TimingBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(TimingBoxes, EachWritesAndReadsItsOwnBit) {
    const BoxCase& c = GetParam();
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "clear");
        State state = Timing(kFirst, kNone);
        state.stopClockDuringRed = false;
        state.*c.box = ticked;
        const uint32_t flags = RunFlagCodec::Encode(state, 0);
        // The clock-runs bit belongs to the stop-clock box, which is clear in the other cases.
        const uint32_t others = 0x10 | (c.bit == 0x100 ? 0 : 0x100);
        EXPECT_EQ(flags, others | (ticked != c.inverted ? c.bit : 0));
        EXPECT_EQ(RunFlagCodec::Decode(flags).*c.box, ticked);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunFlagCodec, TimingBoxes,
    testing::Values(BoxCase{"CountLapsDuringRed", &State::countLapsDuringRed, 0x400, false},
                    BoxCase{"AllSectionTimes", &State::allSectionTimes, 0x10000, false},
                    BoxCase{"StopClockDuringRed", &State::stopClockDuringRed, 0x100, true},
                    BoxCase{"DeletePassingsDuringRed", &State::deletePassingsDuringRed, 0x8000,
                            false},
                    BoxCase{"DontCopyFromGroup", &State::dontCopyFromGroup, 0x2000, false}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(RunFlagCodec, SetsCountingDuringYellowOnEverySave) {
    EXPECT_EQ(RunFlagCodec::Encode(Timing(kFirst, kNone), 0) & 0x10, 0x10u);
    EXPECT_EQ(RunFlagCodec::Encode(Timing(kFirst, kNone), 0x10) & 0x10, 0x10u);
}

TEST(RunFlagCodec, FitsTheFirstPassingListToTheStartMethod) {
    struct Case {
        int selected;
        int startMethod;
        int items;
        int kept;
    };
    const Case cases[] = {
        {kGreen, kFlag, 3, kGreen},
        {kGreen, kStaggered, 2, kLap},
        {kGreen, kFirst, 2, kLap},
        {kLap, kStaggered, 2, kLap},
        {kNone, kFirst, 2, kNone},
        {RunFlagCodec::kNoSelection, kFlag, 3, RunFlagCodec::kNoSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "selected " << c.selected << ", start " << c.startMethod);
        EXPECT_EQ(RunFlagCodec::FirstPassingItemCount(c.startMethod), c.items);
        EXPECT_EQ(RunFlagCodec::RefillFirstPassing(c.selected, c.startMethod), c.kept);
    }
}

TEST(RunFlagCodec, ShowsNoMinimumLapTimeAsZeroAndSavesZeroAsNone) {
    constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(RunFlagCodec::MinimumLapTimeToControl(kNoTime), 0);
    EXPECT_EQ(RunFlagCodec::MinimumLapTimeFromControl(0), kNoTime);
    EXPECT_EQ(RunFlagCodec::MinimumLapTimeToControl(45'000'000), 45'000'000);
    EXPECT_EQ(RunFlagCodec::MinimumLapTimeFromControl(45'000'000), 45'000'000);
}

}  // namespace
