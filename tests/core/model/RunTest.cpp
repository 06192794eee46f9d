// The run's parameter form, flag bits, copies and range list.
#include "core/model/BaseRun.h"
#include "core/model/ModifyRun.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseRange.h"
#include "core/model/ModifyRange.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Copies the parameters out through their first-key/next-key walk, which an empty key ends. The
// map sorts by key, so comparisons don't depend on the order the keys were stored in.
std::map<std::string, std::string> Values(CParameters& params) {
    std::map<std::string, std::string> values;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        values[key] = params.GetStringValue(key);
    }
    return values;
}

// A mask of -1 has every bit set and so asks for all keys; RunMaskTest passes single bits instead.
std::map<std::string, std::string> Stored(CBaseRun& run, int mask = -1) {
    CParameters params;
    run.Exchange(params, false, mask);
    return Values(params);
}

// The bytes the run writes. They start with four bytes ahead of the part a read begins at, which
// RunStateBitTest cuts off before it loads them.
Bytes BufferForm(CBaseRun& run) {
    CVxBuffer buffer(64);
    run.Serialize(buffer, false);
    return Content(buffer);
}

// Gives the run just the listed keys, as text. Keys left out are absent rather than empty, which
// the tests of missing keys below depend on.
void Load(CBaseRun& run, const std::map<std::string, std::string>& values) {
    CParameters params;
    for (const auto& [key, value] : values) {
        params.SetString(key, value);
    }
    run.Exchange(params, true);
}

void FillRun(CBaseRun& run) {
    run.SetId(0x40000005);
    // The started bit and 0x80 go into the buffer form but not the parameter form, so a run loaded
    // from parameters comes back without them.
    run.SetFlags(CBaseRun::kFlagRecord | CBaseRun::kFlagStartStaggered |
                 CBaseRun::kFlagFirstPassingIsLap | CBaseRun::kFlagLapsCountDuringRed |
                 CBaseRun::kFlagAllSectionTimes | CBaseRun::kFlagStarted | 0x80);
    // 0x80000003 is 2147483651, above the signed 32-bit maximum of 2147483647, so its way through
    // decimal text needs unsigned handling.
    run.SetEventId(0x80000003);
    run.SetRunName("Final");
    run.SetShortName("F");
    run.SetDateTime(1700000000);
    run.SetFinishMethod(CBaseRun::kFinishTimeOrLaps);
    run.SetRaceDistance(20);
    run.SetRaceTime(600000000);
    run.SetMinimumLapTime(25000000);
    run.SetType(CBaseRun::kTypeRace);
    run.SetQualificationType(CBaseRun::kQualificationMaxBestLapTime);
    run.SetQualificationValue(1.5);
    run.SetOptionByte(7);
    run.SetTextLine(0, "line 1");
    run.GetExtraSettings().SetString("grid", "reverse");
    run.SetDataBlock("a", {1, 2});
    run.SetIgnoredTimelines({0x101});
}

TEST(RunParameters, StoresTheDefaultRecord) {
    CBaseRun run;
    // Unset values show as the largest number of their width: 4294967295 for ids, 65535 for the
    // distance, 9223372036854775807 for the times. Comparing whole maps also catches an extra key.
    const std::map<std::string, std::string> expected = {
        {"id", "4294967295"},
        {"eventid", "4294967295"},
        {"parentid", "4294967295"},
        {"name", "New Run"},
        {"preamble", ""},
        {"datetime", "0"},
        {"type", "0"},
        {"startmethod", "f"},
        {"finishmethod", "0"},
        {"racedistance", "65535"},
        {"racetime", "9223372036854775807"},
        {"minimumlaptime", "9223372036854775807"},
        {"countfirst", "1"},
        {"countlapsred", "0"},
        {"counttimered", "0"},
        {"deletepassingsduringred", "0"},
        {"countallsectiontimes", "0"},
        {"copyfromgroup", "1"},
        {"qualificationtype", "0"},
        {"qualificationvalue", "0.000000"},
    };
    EXPECT_EQ(Stored(run), expected);
    EXPECT_EQ(run.GetFlags(), 0x30u);
}

// One mask bit and the keys it lets through, listed alphabetically because the test collects them
// from a sorted map.
struct RunMaskCase {
    uint32_t bit;
    std::vector<std::string> keys;
};

class RunMaskTest : public ::testing::TestWithParam<RunMaskCase> {};

TEST_P(RunMaskTest, EachBitSelectsItsKeys) {
    CBaseRun run;
    std::vector<std::string> keys;
    for (const auto& [key, value] : Stored(run, static_cast<int>(GetParam().bit))) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, GetParam().keys);
}

// The 20 bits cover the 20 keys of the default record: 0x400 brings two, 0x1000 none and the
// others one each.
INSTANTIATE_TEST_SUITE_P(
    Bits, RunMaskTest,
    ::testing::Values(RunMaskCase{0x1, {"id"}}, RunMaskCase{0x2, {"name"}},
                      RunMaskCase{0x4, {"eventid"}}, RunMaskCase{0x8, {"parentid"}},
                      RunMaskCase{0x10, {"preamble"}}, RunMaskCase{0x20, {"datetime"}},
                      RunMaskCase{0x40, {"racedistance"}}, RunMaskCase{0x80, {"racetime"}},
                      RunMaskCase{0x100, {"startmethod"}}, RunMaskCase{0x200, {"finishmethod"}},
                      RunMaskCase{0x400, {"countfirst", "minimumlaptime"}},
                      RunMaskCase{0x800, {"type"}}, RunMaskCase{0x1000, {}},
                      RunMaskCase{0x2000, {"countlapsred"}}, RunMaskCase{0x4000, {"counttimered"}},
                      RunMaskCase{0x8000, {"copyfromgroup"}},
                      RunMaskCase{0x10000, {"qualificationtype"}},
                      RunMaskCase{0x20000, {"qualificationvalue"}},
                      RunMaskCase{0x40000, {"deletepassingsduringred"}},
                      RunMaskCase{0x80000, {"countallsectiontimes"}}));

// A settings bit and the key value that stands for it.
struct FlagCase {
    uint32_t flag;
    const char* key;
    const char* whenSet;
    // The text stored with the record bit alone. For the start method that is "p", as neither
    // start bit is left.
    const char* whenClear;
};

class RunFlagTest : public ::testing::TestWithParam<FlagCase> {};

// SetFlags replaces the whole word, so the default start-on-flag bit is gone too. Both loads run
// on one object, so the second has to take away the bit the first one gave.
TEST_P(RunFlagTest, TheBitTravelsAsItsKey) {
    const FlagCase& c = GetParam();
    CBaseRun run;
    run.SetFlags(CBaseRun::kFlagRecord | c.flag);
    EXPECT_EQ(Stored(run)[c.key], c.whenSet);
    run.SetFlags(CBaseRun::kFlagRecord);
    EXPECT_EQ(Stored(run)[c.key], c.whenClear);

    CBaseRun loaded;
    loaded.SetFlags(CBaseRun::kFlagRecord);
    Load(loaded, {{c.key, c.whenSet}});
    EXPECT_TRUE(loaded.HasFlag(c.flag));
    Load(loaded, {{c.key, c.whenClear}});
    EXPECT_FALSE(loaded.HasFlag(c.flag));
}

// The copy-group bit travels inverted: set is "0", clear is "1". countfirst and startmethod each
// serve two bits, so their clear value means that neither bit is set.
INSTANTIATE_TEST_SUITE_P(
    SettingsBits, RunFlagTest,
    ::testing::Values(FlagCase{CBaseRun::kFlagFirstPassingIsLap, "countfirst", "2", "1"},
                      FlagCase{CBaseRun::kFlagStartOnFlag, "startmethod", "f", "p"},
                      FlagCase{CBaseRun::kFlagStartStaggered, "startmethod", "s", "p"},
                      FlagCase{CBaseRun::kFlagClockRunsDuringRed, "counttimered", "1", "0"},
                      FlagCase{CBaseRun::kFlagLapsCountDuringRed, "countlapsred", "1", "0"},
                      FlagCase{CBaseRun::kFlagFirstLapFromGreen, "countfirst", "3", "1"},
                      FlagCase{CBaseRun::kFlagCopyGroupCompetitor, "copyfromgroup", "0", "1"},
                      FlagCase{CBaseRun::kFlagDeletePassingsDuringRed, "deletepassingsduringred",
                               "1", "0"},
                      FlagCase{CBaseRun::kFlagAllSectionTimes, "countallsectiontimes", "1", "0"}));

class RunStateBitTest : public ::testing::TestWithParam<uint32_t> {};

// Marking a run leaves its parameter map equal to that of an unmarked one, yet the bit comes back
// from the bytes.
TEST_P(RunStateBitTest, TravelsInTheBufferFormButNotInTheParameterForm) {
    CBaseRun plain;
    CBaseRun marked;
    marked.SetFlags(marked.GetFlags() | GetParam());
    EXPECT_EQ(Stored(marked), Stored(plain));

    const Bytes bytes = BufferForm(marked);
    CBaseRun read;
    CVxBuffer buffer = Received(Bytes(bytes.begin() + 4, bytes.end()));
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_TRUE(read.HasFlag(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(StateBits, RunStateBitTest,
                         ::testing::Values(CBaseRun::kFlagDeleted, CBaseRun::kFlagStarted,
                                           CBaseRun::kFlagStopped, 0x80u,
                                           CBaseRun::kFlagUtcPassingTimes, 0x800u, 0x4000u));

// Both keys fill the event id. With 5 and 7 given together the parent id 7 stays; with eventid
// alone the 5 replaces it.
TEST(RunParameters, ParentIdWinsOverEventId) {
    CBaseRun run;
    Load(run, {{"eventid", "5"}, {"parentid", "7"}});
    EXPECT_EQ(run.GetEventId(), 7u);
    Load(run, {{"eventid", "5"}});
    EXPECT_EQ(run.GetEventId(), 5u);
}

// 0x60 covers both start bits. Loading over a staggered start shows that unknown, empty and
// missing words really reset the run to start on flag, and don't just leave the default.
TEST(RunParameters, StartMethodWords) {
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"p", 0},
        {"s", CBaseRun::kFlagStartStaggered},
        {"f", CBaseRun::kFlagStartOnFlag},
        {"x", CBaseRun::kFlagStartOnFlag},
        {"", CBaseRun::kFlagStartOnFlag},
    };
    for (const auto& [word, bits] : cases) {
        CBaseRun run;
        Load(run, {{"startmethod", "s"}});
        Load(run, {{"startmethod", word}});
        EXPECT_EQ(run.GetFlags() & 0x60, bits) << word;
    }
    CBaseRun run;
    Load(run, {{"startmethod", "s"}});
    Load(run, {{"name", "no start method"}});
    EXPECT_EQ(run.GetFlags() & 0x60, CBaseRun::kFlagStartOnFlag);
}

// 0x1008 holds the two count-first bits. Both are set beforehand, so a value must clear what it
// doesn't stand for: "3" leaves just the from-green bit, and the unknown "7" leaves neither.
TEST(RunParameters, CountFirstRules) {
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"1", 0},
        {"2", CBaseRun::kFlagFirstPassingIsLap},
        {"3", CBaseRun::kFlagFirstLapFromGreen},
        {"7", 0},
    };
    for (const auto& [value, bits] : cases) {
        CBaseRun run;
        run.SetFlags(run.GetFlags() | 0x1008);
        Load(run, {{"countfirst", value}});
        EXPECT_EQ(run.GetFlags() & 0x1008, bits) << value;
    }
    // A missing countfirst key clears both bits too, unlike the flag keys in
    // AbsentFlagKeysKeepTheirBits.
    CBaseRun run;
    run.SetFlags(run.GetFlags() | 0x1008);
    Load(run, {{"name", "no count rule"}});
    EXPECT_EQ(run.GetFlags() & 0x1008, 0u);
    Load(run, {{"countfirst", "3"}});
    EXPECT_EQ(Stored(run)["countfirst"], "3");
}

// These keys leave their bit as it was when absent, so a partial set of parameters can be loaded
// over a run.
TEST(RunParameters, AbsentFlagKeysKeepTheirBits) {
    CBaseRun run;
    const uint32_t bits = CBaseRun::kFlagLapsCountDuringRed | CBaseRun::kFlagClockRunsDuringRed |
                          CBaseRun::kFlagDeletePassingsDuringRed | CBaseRun::kFlagAllSectionTimes |
                          CBaseRun::kFlagCopyGroupCompetitor;
    run.SetFlags(run.GetFlags() | bits);
    Load(run, {{"name", "other"}});
    EXPECT_EQ(run.GetFlags() & bits, bits);
    // For countlapsred a 2 is not 1 and clears the bit. copyfromgroup is inverted, and "(NULL)" is
    // not the "1" that would clear its bit.
    Load(run, {{"countlapsred", "2"}, {"copyfromgroup", "(NULL)"}});
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagLapsCountDuringRed));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagCopyGroupCompetitor));
}

// The flag words aren't compared, because the started bit and 0x80 don't travel in parameters.
TEST(RunParameters, LoadsWhatItStored) {
    CBaseRun source;
    FillRun(source);
    CBaseRun loaded;
    Load(loaded, Stored(source));
    EXPECT_EQ(Stored(loaded), Stored(source));
    EXPECT_EQ(loaded.GetId(), 0x40000005u);
    EXPECT_EQ(loaded.GetEventId(), 0x80000003u);
    EXPECT_EQ(loaded.GetQualificationValue(), 1.5);
}

// The flag word read is 0, yet the run ends with the record bit. The repeated key "k" shows that a
// later data block replaces an earlier one: {1} then {2} leaves {2}.
TEST(RunBuffer, ReadingAlwaysSetsTheRecordBit) {
    // The fields carry no names, so their order and widths must follow what Serialize reads; one
    // left out shifts those after it.
    const Bytes body = WireBytes()
                           .U32(0)  // flags
                           .U32(1)
                           .Text("R")
                           .U32(0)
                           .U16(0)
                           .I64(0)
                           .U8(0)
                           .I64(0)
                           .U8(0)
                           .Text("")
                           .U8(0)
                           .Double(0)
                           .U8(0)
                           .I32(0)  // text lines
                           .I32(0)  // extra values
                           .I32(0)  // extra lists
                           .I32(2)  // data blocks, one key twice
                           .Text("k")
                           .U32(1)
                           .U8(1)
                           .Text("k")
                           .U32(1)
                           .U8(2)
                           .I32(0)  // ignored timelines
                           .Get();
    CBaseRun run;
    CVxBuffer buffer = Received(body);
    run.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(run.GetFlags(), CBaseRun::kFlagRecord);
    EXPECT_EQ(run.GetDataBlocks(), (CBaseRun::DataBlocks{{"k", {2}}}));
}

// Settings are replaced but ranges are added: the copy's own range at 1 stays in front of 10 and
// 20. Equal buffer forms with 3 ranges against 2 also show that ranges aren't part of that form.
TEST(RunCopy, AssignmentCopiesEverySettingAndAppendsTheRanges) {
    CBaseRun source;
    FillRun(source);
    source.AddRange()->SetFirst(10);
    source.AddRange()->SetFirst(20);
    CModifyRun copy;
    copy.AddRange()->SetFirst(1);
    copy = source;
    EXPECT_EQ(BufferForm(copy), BufferForm(source));
    ASSERT_EQ(copy.GetRanges().GetCount(), 3u);
    EXPECT_EQ(copy.GetRanges().GetAt(0)->GetFirst(), 1u);
    EXPECT_EQ(copy.GetRanges().GetAt(1)->GetFirst(), 10u);
    EXPECT_EQ(copy.GetRanges().GetAt(2)->GetFirst(), 20u);
    EXPECT_NE(copy.GetRanges().GetAt(1), source.GetRanges().GetAt(0));

    // The base reference selects the same assignment as from source. Assigning a run to itself
    // must change nothing; appending its own ranges would give 6.
    CBaseRun& self = copy;
    copy = self;
    EXPECT_EQ(copy.GetRanges().GetCount(), 3u);
}

// The target keeps its id, extra settings, data blocks and range, and takes the text lines,
// ignored timelines and flags, less the started and stopped bits.
TEST(RunCopy, CopySettingsFromLeavesStateIdAndStoredBlocks) {
    CBaseRun source;
    FillRun(source);
    source.SetFlags(source.GetFlags() | CBaseRun::kFlagStopped);
    CBaseRun target;
    target.SetId(0x40000009);
    target.SetTextLine(0, "a");
    target.SetTextLine(1, "b");
    target.GetExtraSettings().SetString("own", "1");
    target.SetDataBlock("own", {9});
    target.AddRange();
    target.CopySettingsFrom(source);

    EXPECT_EQ(target.GetId(), 0x40000009u);
    EXPECT_EQ(target.GetFlags(),
              source.GetFlags() & ~(CBaseRun::kFlagStarted | CBaseRun::kFlagStopped));
    EXPECT_EQ(target.GetTextLines(), source.GetTextLines());
    EXPECT_EQ(target.GetDataBlocks(), (CBaseRun::DataBlocks{{"own", {9}}}));
    EXPECT_TRUE(target.GetExtraSettings().HasKey("own"));
    EXPECT_FALSE(target.GetExtraSettings().HasKey("grid"));
    EXPECT_EQ(target.GetRanges().GetCount(), 1u);
    EXPECT_EQ(target.GetIgnoredTimelines(), source.GetIgnoredTimelines());
    target.SetId(source.GetId());
    EXPECT_EQ(Stored(target), Stored(source));
}

// An index below the count replaces, one equal to it appends, a larger one is ignored. Index 1 is
// past the end of the empty list, but appends once "first" is there.
TEST(RunLists, SetTextLineAppendsOnlyAtTheEnd) {
    CBaseRun run;
    run.SetTextLine(1, "ignored");
    run.SetTextLine(0, "first");
    run.SetTextLine(1, "second");
    run.SetTextLine(0, "changed");
    EXPECT_EQ(run.GetTextLines(), (std::vector<std::string>{"changed", "second"}));
}

// A range without a last value is open upward: 600 falls in the one from 500. After its removal
// 600 is outside again.
TEST(RunLists, RangesAndIgnoredTimelines) {
    CBaseRun run;
    CModifyRange* first = run.AddRange();
    first->SetFirst(100);
    first->SetLast(200);
    CModifyRange* second = run.AddRange();
    second->SetFirst(500);
    EXPECT_TRUE(run.IsInRanges(150));
    EXPECT_FALSE(run.IsInRanges(300));
    EXPECT_TRUE(run.IsInRanges(600));
    run.RemoveRange(second);
    EXPECT_FALSE(run.IsInRanges(600));
    // A range that isn't in the list, here one on the stack, must be left alone and the list kept.
    CBaseRange stranger;
    run.RemoveRange(&stranger);
    EXPECT_EQ(run.GetRanges().GetCount(), 1u);

    run.SetIgnoredTimelines({0x101, 0x205});
    EXPECT_TRUE(run.IsTimelineIgnored(0x205));
    EXPECT_FALSE(run.IsTimelineIgnored(0x102));
}

// The base run gives null for the walk and the search. Asking for the next passing without a first
// is allowed.
TEST(RunPassings, TheRecordAloneHoldsNone) {
    CBaseRun run;
    EXPECT_EQ(run.GetFirstPassing(), nullptr);
    EXPECT_EQ(run.GetNextPassing(), nullptr);
    EXPECT_EQ(run.FindPassing(1), nullptr);
    EXPECT_EQ(run.GetPassingCount(), 0u);
}

}  // namespace
