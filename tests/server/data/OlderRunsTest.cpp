// Runs of older releases, each layout written here field by field from its layout table and
// read: their ids and kind bits, times in 100-microsecond units, criteria and qualification rules
// kept in parameters, penalties set on the competitors that the record held, and every record
// cut short refused. An older run file goes through the real data manager, is saved in the
// current layout and its competitors and announcements are found in the run's stored object.
#include "server/data/OlderForms.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseRun.h"
#include "server/data/DMAnnouncementContainer.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunList.h"
#include "tests/server/data/DataManagerHarness.h"
#include "tests/server/data/LayoutBytes.h"
#include "tests/server/data/OlderLayoutFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The largest 64-bit value marks a missing time. Layouts with 32-bit times can't hold it, so
// LaterRun writes 0xFFFFFFFF in its place and the reader has to turn that back into this value.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// Layout boundaries, as the layout table gives them.
constexpr uint32_t kR2 = 0x02000000;
constexpr uint32_t kR3 = 0x02010000;
// The versions from 2.2.0 up to this one have no boundary here because the reader refuses them; a
// test below pins that.
constexpr uint32_t kR5 = 0x03000000;
// A version word holds the major number in its top byte, the minor in the next and the build in
// the low 16 bits: 0x0302028C is 3.2.652.
constexpr uint32_t kR6 = 0x0302028C;
constexpr uint32_t kR7 = 0x03020291;
constexpr uint32_t kR8 = 0x03030000;
constexpr uint32_t kR9 = 0x04020000;
constexpr uint32_t kR10 = 0x05080000;

// The competitor that runs of the version held; its id as the layout stores it.
std::string HeldCompetitor(uint32_t v) {
    // The competitor layout changes at 2.2.0, which is no boundary of the run layouts, so it is
    // chosen here by its own version check.
    return v >= 0x02020000 ? LaterCompetitor(v) : SecondLayoutCompetitor(v, 2);
}
uint32_t HeldCompetitorId(uint32_t v) {
    // The penalties in LaterRun name their competitor by this id. It must fit what HeldCompetitor
    // returns for the same version, or the corrections would reach nobody.
    return v >= 0x02020000 ? 0x17u : 0x10002u;
}

// One announcement in the layout of the version.
std::string OlderAnnouncement(uint32_t v) {
    LayoutBytes b;
    b.U32(3);
    // This boundary, 3.2.653, lies one build after kR6. A run at exactly kR6 therefore still
    // carries announcements in the shorter form with the 32-bit value.
    if (v >= 0x0302028D) {
        b.I64(5'000'000).U8(0);
    } else {
        b.U32(5).U8(9);
    }
    // The byte E9 is é in code page 1252. Tests look for it as the UTF-8 pair C3 A9, which shows
    // that the text was converted and not just copied.
    return b.S("Grid \xE9").Get();
}

// A parameter set in the key and value form of 3.0 to 3.2.
std::string KeyValueParameters(const std::vector<std::pair<std::string, std::string>>& values) {
    LayoutBytes b;
    // The count comes first, so an empty set is still four bytes long and never an empty string.
    // LaterRun relies on that to tell a set without values from no argument.
    b.I32(static_cast<int32_t>(values.size()));
    for (const auto& [key, value] : values) {
        b.S(key).S(value);
    }
    return b.Get();
}

// The same values in the full form of later releases, with no lists.
std::string FullParameters(const std::vector<std::pair<std::string, std::string>>& values) {
    return KeyValueParameters(values) + LayoutBytes().I32(0).Get();
}

// A run of 2.0.0 to 5.8.x: id 6 of event 2, 10 laps or two hours, one range, the layout's
// criterion or reserved values, two texts, and what the layout held after them.
std::string LaterRun(uint32_t v, const std::string& parameters = std::string(),
                     int64_t raceTime = 7'200'000'000, uint32_t eventId = 2) {
    LayoutBytes b;
    b.U32(6);
    if (v < kR10) {
        // This reserved word is gone from 5.8.0 on; the fields after it then start four bytes
        // earlier.
        b.U32(0);
    }
    // The id and event are stored without kind bits. The reader adds them: run 6 becomes
    // 0x40000006, and event 2 becomes 0x80000002, or 0x80000003 in layouts before 3.0.0.
    b.U16(0x0028).U32(eventId).S("Heat").U32(1'000'000);
    if (v >= kR6) {
        // The finish method has a byte of its own only from 3.2.652 on. For 3.0.0 the reader
        // derives it from the time and the distance instead.
        b.U8(4);
    }
    b.I16(10);
    if (v < kR3) {
        // Two hours are 7,200,000,000 microseconds, too many for 32 bits; divided by 100 they are
        // 72,000,000 units and fit. The missing time is handled first, as dividing and narrowing
        // it would give a meaningless number.
        b.U32(raceTime == kNoTime ? 0xFFFFFFFF : static_cast<uint32_t>(raceTime / 100));
        b.U32(300'000);
    } else {
        b.I64(raceTime).I64(30'000'000);
    }
    b.U8(2).S("H1");
    if (v < kR3) {
        // The first byte selects the criterion and the next value is its limit. Kind 2 with 8
        // comes back as the parameter "Position" with the text "8", kind 0 in the next branch as
        // "BestLaptime".
        b.U8(2).U32(8).U32(0);
    } else if (v < kR5) {
        b.U8(0).I64(5'000'000).U32(0);
    } else if (v < kR6) {
        b.U32(0).U32(0);
    } else if (v < kR7) {
        // These reserved values differ between neighbouring layouts only in width: 13 bytes here
        // and 10 in the next branch. A wrong choice in the reader would shift everything that
        // follows, and the sentinel would show it.
        b.U32(0).U8(0).I32(0).U32(0);
    } else if (v < kR9) {
        b.U32(0).U8(0).U8(0).U32(0);
    } else {
        // The rule is stored as type, value and option byte. For type 3 the value packs two
        // numbers, count times 1000 plus percentage, so 2107.5 stands for the best 2 and 107.5
        // percent.
        b.U8(3).D(2107.5).U8(1);
        if (v < kR10) {
            b.U32(0);
        }
    }
    b.U32(2).S("a").S("b");
    if (v >= kR8) {
        // An empty argument means the default set with "points". A caller that wants no parameters
        // must pass the bytes of an empty set, as the qualification test does.
        b.Raw(parameters.empty() ? FullParameters({{"points", "F1"}}) : parameters);
    } else if (v >= kR5) {
        b.Raw(parameters.empty() ? KeyValueParameters({{"points", "F1"}}) : parameters);
    }
    // In layouts from 3.3.0 up to 5.7.x this range is the end of the record. The test of a file
    // cut short counts on that.
    b.U32(1).U32(100).U32(200).U32(5).U32(0).U32(0);
    if (v < kR5) {
        // A time penalty and a lap penalty for the held competitor, one for nobody.
        const uint32_t held = HeldCompetitorId(v);
        b.U32(3);
        // Kind 1 counts laps, the other two are written as times. The entry for 999 matches no
        // competitor; the reader must still consume it and accept the run.
        for (const auto& [competitor, kind] :
             {std::pair<uint32_t, uint8_t>{held, 0}, {held, 1}, {999, 2}}) {
            b.U32(1).U32(competitor).U32(0).U8(kind);
            if (v >= kR3) {
                b.I64(kind == 1 ? 2 : -5'000'000);
            } else {
                // Before 2.1.0 the amount is 32 bits in units of 100 microseconds: -50,000 times
                // 100 gives the -5,000,000 that the wider form stores directly.
                b.I32(kind == 1 ? 2 : -50'000);
            }
            b.S("why");
        }
    }
    // Runs before 3.3.0 carry these lists themselves, announcements ahead of competitors. The
    // stored object of later releases has them the other way round.
    if (v < kR8) {
        b.U32(1).Raw(OlderAnnouncement(v));
        b.U32(1).Raw(HeldCompetitor(v));
    }
    if (v >= kR10) {
        b.U32(1).U32(1025);
    }
    return b.Get();
}

// Unlike ReadAt, a refusal is not a test failure here. The reason is handed back so that a test
// can either require success or examine why the run was refused.
bool ReadRun(const std::string& bytes, uint32_t v, CBaseRun& run, OlderRunLists& lists,
             std::string& refusal, int fieldCount = 3) {
    // The sentinel catches both errors: a reader that stops early finds leftover bytes in its
    // place, and one that goes too far has already consumed part of it.
    CVxBuffer buffer = Buffer(bytes + LayoutBytes().U32(kSentinel).Get());
    StoredReading reading{v, 1252, fieldCount, {}};
    // The 2 passed here is the number of texts that the tests expect on a held competitor,
    // separate from the field count for the run's own texts.
    const bool read = ReadOlderRun(buffer, reading, 2, run, lists);
    refusal = reading.refusal;
    if (read) {
        uint32_t sentinel = 0;
        buffer.GetUInt32(sentinel);
        EXPECT_EQ(sentinel, kSentinel) << "the run did not take exactly its bytes";
    }
    return read;
}

// The cuts carry no sentinel, so the reader has no extra bytes to run into. Each length gets a
// fresh run and fresh lists, and nothing from an earlier cut can hide a missing refusal.
void ExpectEveryRunCutRefused(const std::string& bytes, uint32_t v) {
    ExpectEveryCutRefused(
        bytes, v, [] { return std::make_unique<CBaseRun>(); },
        [](CVxBuffer& b, StoredReading& r, CBaseRun& run) {
            OlderRunLists lists;
            return ReadOlderRun(b, r, -1, run, lists);
        });
}

// Takes the first version of each layout and, for several, the last one before the next, so that a
// boundary moved by one in the reader shows up. The expected values are the same throughout except
// where the layout itself lacks or changes a field.
TEST(OlderRunsTest, RunsOfEveryLaterLayout) {
    struct Case {
        const char* layout;
        uint32_t version;
        uint32_t eventId;
        // Before 3.0.0 nothing is stored or derived and 0 stays. At 3.0.0 two hours together with
        // 10 laps give 3, and from 3.2.652 on the stored 4 is read.
        uint8_t finishMethod;  // read, derived or kept
    };
    const Case cases[] = {
        {"R2", kR2, 0x80000003, 0},
        {"R2 last", 0x0200FFFF, 0x80000003, 0},
        {"R3", kR3, 0x80000003, 0},
        {"R3 last", 0x0201FFFF, 0x80000003, 0},
        {"R5", kR5, 0x80000002, 3},
        {"R6", kR6, 0x80000002, 4},
        {"R7", kR7, 0x80000002, 4},
        {"R7 last", 0x0302FFFF, 0x80000002, 4},
        {"R8", kR8, 0x80000002, 4},
        {"R9", kR9, 0x80000002, 4},
        {"R9 last", 0x0507FFFF, 0x80000002, 4},
        {"R10", kR10, 0x80000002, 4},
        {"R10 last", 0x0508FFFF, 0x80000002, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const uint32_t v = c.version;
        const std::string bytes = LaterRun(v);
        CBaseRun run;
        OlderRunLists lists;
        std::string refusal;
        ASSERT_TRUE(ReadRun(bytes, v, run, lists, refusal)) << refusal;
        EXPECT_EQ(run.GetId(), 0x40000006u);
        EXPECT_EQ(run.GetEventId(), c.eventId);
        // The record stores only 0x28; the record flag is expected on top of it.
        EXPECT_EQ(run.GetFlags(), 0x28u | CBaseRun::kFlagRecord);
        EXPECT_EQ(run.GetRunName(), "Heat");
        EXPECT_EQ(run.GetShortName(), "H1");
        EXPECT_EQ(run.GetDateTime(), 1'000'000u);
        EXPECT_EQ(run.GetFinishMethod(), c.finishMethod);
        EXPECT_EQ(run.GetRaceDistance(), 10);
        // Two hours, whether stored in 100-microsecond units or in microseconds.
        EXPECT_EQ(run.GetRaceTime(), 7'200'000'000);
        EXPECT_EQ(run.GetMinimumLapTime(), 30'000'000);
        EXPECT_EQ(run.GetType(), CBaseRun::kTypeRace);
        // Two texts are stored. The empty third one comes from the field count of 3 that ReadRun
        // passes by default.
        EXPECT_EQ(run.GetTextLines(), (std::vector<std::string>{"a", "b", ""}));
        ASSERT_EQ(run.GetRanges().GetCount(), 1u);
        EXPECT_EQ(run.GetRanges().GetAt(0)->GetFirst(), 100u);
        EXPECT_EQ(run.GetRanges().GetAt(0)->GetLast(), 200u);
        EXPECT_EQ(run.GetIgnoredTimelines(),
                  v >= kR10 ? std::vector<uint32_t>{1025} : std::vector<uint32_t>{});
        if (v >= kR9) {
            EXPECT_EQ(run.GetQualificationType(), 3);
            EXPECT_EQ(run.GetQualificationValue(), 2107.5);
            EXPECT_EQ(run.GetOptionByte(), 1);
        } else {
            // A run of 3.0 to 3.2 could get a rule from its parameters, but the default set has no
            // "type", so none is derived.
            EXPECT_EQ(run.GetQualificationType(), CBaseRun::kQualificationNone);
        }
        CParameters& parameters = run.GetExtraSettings();
        if (v < kR3) {
            EXPECT_EQ(parameters.GetStringValue("Position"), "8");
        } else if (v < kR5) {
            EXPECT_EQ(parameters.GetStringValue("BestLaptime"), "5000000");
        } else {
            EXPECT_EQ(parameters.GetStringValue("points"), "F1");
        }
        // The flag tells whether this layout keeps lists inside the run at all. It is set even if
        // both lists are empty, which differs from a later run whose lists live in the store.
        ASSERT_EQ(lists.held, v < kR8);
        if (lists.held) {
            ASSERT_EQ(lists.announcements.size(), 1u);
            EXPECT_EQ(lists.announcements[0]->GetText(), "Grid \xC3\xA9");
            ASSERT_EQ(lists.competitors.size(), 1u);
            const CBaseCompetitor& competitor = *lists.competitors[0];
            EXPECT_EQ(competitor.GetTexts().size(), 2u);
            if (v < kR5) {
                // The penalties of 2.0 in 100-microsecond units: -50,000 is -5 seconds.
                EXPECT_EQ(competitor.GetCorrectionTotalTime(), -5'000'000);
                EXPECT_EQ(competitor.GetCorrectionLaps(), 2);
            }
        } else {
            EXPECT_TRUE(lists.competitors.empty());
            EXPECT_TRUE(lists.announcements.empty());
        }
        // Runs for every layout in the table, because each has its own last field and its own
        // places where a cut can fall.
        ExpectEveryRunCutRefused(bytes, v);
    }
}

TEST(OlderRunsTest, TheFirstReleasesRunTimesAndCriterionHaveNoTimeMarks) {
    // 2.0: 0xFFFFFFFF is no race time; 0 or 0xFFFFFFFF no minimum lap time; no criterion.
    LayoutBytes b;
    // The 0xFFFFFFFF after the flags is the event and the -1 at the end is the distance; both mean
    // none.
    b.U32(1).U32(0).U16(0).U32(0xFFFFFFFF).S("Practice").U32(0).I16(-1);
    b.U32(0xFFFFFFFF).U32(0).U8(0).S("").U8(1).U32(0xFFFFFFFF).U32(0);
    // Five empty lists: texts, ranges, penalties, announcements and competitors. This layout has
    // no parameters between them.
    b.U32(0).U32(0).U32(0).U32(0).U32(0);
    CBaseRun run;
    OlderRunLists lists;
    std::string refusal;
    ASSERT_TRUE(ReadRun(b.Get(), kR2, run, lists, refusal)) << refusal;
    EXPECT_EQ(run.GetRaceTime(), kNoTime);
    EXPECT_EQ(run.GetMinimumLapTime(), kNoTime);
    EXPECT_EQ(run.GetRaceDistance(), CBaseRun::kNoDistance);
    // Criterion kind 1 with 0xFFFFFFFF means no limit, so no parameter may appear for it.
    EXPECT_FALSE(run.GetExtraSettings().HasKey("LeaderLaps"));
    // A run of no event stays of none.
    EXPECT_EQ(run.GetEventId(), 0xFFFFFFFFu);
    EXPECT_TRUE(lists.held);
    EXPECT_TRUE(lists.competitors.empty());
}

// A race time and a distance are each either present or missing, and the four combinations lead to
// four finish methods.
TEST(OlderRunsTest, RunsOfThreeZeroDeriveTheirFinishMethod) {
    struct Case {
        int64_t raceTime;
        int16_t laps;
        uint8_t finishMethod;
    };
    const Case cases[] = {
        {kNoTime, -1, CBaseRun::kFinishNone},
        {600'000'000, -1, CBaseRun::kFinishTime},
        {kNoTime, 10, CBaseRun::kFinishLaps},
        {600'000'000, 10, CBaseRun::kFinishTimeAndLaps},
    };
    for (const Case& c : cases) {
        std::string bytes = LaterRun(kR5, std::string(), c.raceTime);
        // The distance sits after id, reserve, flags, event, name and date.
        const size_t at = 4 + 4 + 2 + 4 + (4 + 4) + 4;
        // Overwrites the two bytes of the stored 10 in place, which keeps the record's length and
        // leaves all other fields as they were.
        std::memcpy(bytes.data() + at, &c.laps, sizeof c.laps);
        CBaseRun run;
        OlderRunLists lists;
        std::string refusal;
        ASSERT_TRUE(ReadRun(bytes, kR5, run, lists, refusal)) << refusal;
        EXPECT_EQ(run.GetFinishMethod(), c.finishMethod) << c.raceTime << " " << c.laps;
    }
}

// Older parameters hold a percentage as the decimal text of the integer with the same 64 bits as
// the double. For 107.5 those bits are 0x405AE00000000000.
std::string PercentageBits(double value) {
    return std::to_string(std::bit_cast<int64_t>(value));
}

TEST(OlderRunsTest, TheQualificationRuleOfOlderRunsComesFromTheirParameters) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> parameters;
        uint8_t type;
        double value;
    };
    const std::string percentage = PercentageBits(107.5);
    // The first case gives 5 times 1000 plus 107.5, which is 5107.5. Where a limit is missing, the
    // position rule falls back to 65535 and the lap minimum to -1; an unknown type gives no rule,
    // even with a limit beside it.
    const Case cases[] = {
        {{{"type", "bestlaptime_topx"}, {"topx", "5"}, {"percentage", percentage}}, 3, 5107.5},
        {{{"type", "position"}, {"maxpos", "12"}}, 1, 12.0},
        {{{"type", "position"}}, 1, 65535.0},
        {{{"type", "bestlaptime"}, {"percentage", percentage}}, 2, 107.5},
        {{{"type", "minbestlaptime"}, {"time", "90000000"}}, 4, 90'000'000.0},
        {{{"type", "laps"}, {"percentage", percentage}}, 5, 107.5},
        {{{"type", "lapsdown"}}, 6, 0.0},
        {{{"type", "minlaps"}, {"minlaps", "3"}}, 7, 3.0},
        {{{"type", "minlaps"}}, 7, -1.0},
        {{{"type", "other"}, {"minlaps", "3"}}, 0, 0.0},
        {{}, 0, 0.0},
    };
    for (const Case& c : cases) {
        // The trace label is the value of the first pair, so each case has to list "type" first.
        const std::string type = c.parameters.empty() ? "" : c.parameters[0].second;
        SCOPED_TRACE(type);
        const std::string bytes = LaterRun(kR7, KeyValueParameters(c.parameters));
        CBaseRun run;
        OlderRunLists lists;
        std::string refusal;
        ASSERT_TRUE(ReadRun(bytes, kR7, run, lists, refusal)) << refusal;
        EXPECT_EQ(run.GetQualificationType(), c.type);
        EXPECT_EQ(run.GetQualificationValue(), c.value);
        if (run.GetExtraSettings().HasKey("percentage")) {
            // Reading also rewrites the parameter itself, from the integer text to a readable
            // number with six decimals.
            EXPECT_EQ(run.GetExtraSettings().GetStringValue("percentage"), "107.500000");
        }
    }
    // From 3.3.0 on the rule is a field of its own and the parameters stay as stored.
    const std::string later = LaterRun(
        kR8, FullParameters({{"type", "bestlaptime_topx"}, {"topx", "5"}, {"percentage", "7"}}));
    CBaseRun run;
    OlderRunLists lists;
    std::string refusal;
    ASSERT_TRUE(ReadRun(later, kR8, run, lists, refusal)) << refusal;
    EXPECT_EQ(run.GetQualificationType(), CBaseRun::kQualificationNone);
    // The 7 would be a bit pattern under the older reading. That it comes back as "7" shows that
    // the conversion stops at 3.3.0.
    EXPECT_EQ(run.GetExtraSettings().GetStringValue("percentage"), "7");
}

TEST(OlderRunsTest, ParametersBeforeUtf8AreConvertedFromTheDataCodePage) {
    // C9 is É in code page 1252 and becomes C3 89 in UTF-8. Version 4.2.0 still stores such text
    // in the code page.
    const std::string bytes = LaterRun(0x04020000, FullParameters({{"class", "\xC9lite"}}));
    CBaseRun run;
    OlderRunLists lists;
    std::string refusal;
    ASSERT_TRUE(ReadRun(bytes, 0x04020000, run, lists, refusal)) << refusal;
    EXPECT_EQ(run.GetExtraSettings().GetStringValue("class"), "\xC3\x89lite");
}

// A run of the first releases: before 1.5.0 its options came before its kind, later after a
// second copy of the short name.
std::string FirstRun(uint32_t v, uint8_t state, uint8_t kind, uint32_t options) {
    // The stored ids are one lower than what is read: run 4 becomes 0x40000005 and event 2 becomes
    // 0x80000003. Times are in units of 100 microseconds, so 400,000 is 40 seconds.
    LayoutBytes b;
    b.U32(4).U32(0).U8(1).U32(2).S("Final").U32(500).I16(20).U32(72'000'000).U32(400'000);
    if (v < 0x01050000) {
        // Each option is a byte of its own here. The second is written as 0 or 2, so the reader
        // must take any value other than zero as set.
        b.U8(options & 0x01).U8(options & 0x02).U8(state).U8(kind).U8(0).S("F");
    } else {
        // The first copy of the short name holds "old" and must be skipped; the name that counts
        // is the "F" after the kind.
        b.U8(0).S("old").U8(state).U8(kind).S("F").U32(options);
    }
    b.U32(1).S("t");
    // One range with the word that followed each then.
    b.U32(1).U32(10).U32(20).U32(1).U32(99);
    b.U32(0);
    // One competitor of the oldest layout.
    b.U32(1).U32(5).U8(0).I32(0).I32(0).I32(0).U32(0).U8(0).I16(0).S("").U32(0).U32(0);
    b.U32(17).U32(1).U32(77).U32(4).S("9").S("Tom").S("Lind").S("Open");
    return b.Get();
}

TEST(OlderRunsTest, RunsOfTheFirstReleasesTakeTheirStateKindAndOptions) {
    struct Case {
        const char* what;
        uint32_t version;
        uint8_t state;
        uint8_t kind;
        uint32_t options;
        uint32_t flags;  // the deleted bit is stored in every case
        uint8_t type;
    };
    // The flags add up from their sources: 0x01 deleted, 0x06 for state 1 or 0x04 for state 2,
    // 0x08, 0x10 and 0x40 for options 0x01, 0x02 and 0x10, and 0x20 for kind 4. So 1.5 practice
    // with options 0x13 gives 0x01 + 0x06 + 0x58 = 0x5F.
    const Case cases[] = {
        {"1.0 running practice", 0x01000000, 1, 0, 0x03, 0x1F, 0},
        {"1.0 stopped qualifying", 0x01000000, 2, 2, 0x00, 0x05, 1},
        {"1.0 race on the first passing", 0x01000000, 0, 3, 0x00, 0x01, 2},
        {"1.0 race on the flag", 0x01000000, 0, 4, 0x01, 0x29, 2},
        {"1.0 unknown kind", 0x01000000, 0, 9, 0x00, 0x01, 0},
        {"1.5 practice", 0x01050000, 1, 1, 0x13, 0x5F, 0},
        {"1.5 qualifying", 0x01050000, 0, 2, 0x00, 0x01, 1},
        {"1.5 race on the flag", 0x01050000, 2, 4, 0x02, 0x35, 2},
        {"1.5 unknown kind", 0x01050000, 0, 7, 0x00, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = FirstRun(c.version, c.state, c.kind, c.options);
        CBaseRun run;
        // Flags and type start from zero so that the values compared below come from the record
        // and not from the defaults of a new run.
        run.SetFlags(0);
        run.SetType(0);
        OlderRunLists lists;
        std::string refusal;
        // With a field count of -1 the texts stay as stored, a single "t" without padding.
        ASSERT_TRUE(ReadRun(bytes, c.version, run, lists, refusal, -1)) << refusal;
        EXPECT_EQ(run.GetId(), 0x40000005u);
        EXPECT_EQ(run.GetEventId(), 0x80000003u);
        EXPECT_EQ(run.GetFlags(), c.flags);
        EXPECT_EQ(run.GetType(), c.type);
        EXPECT_EQ(run.GetShortName(), "F");
        EXPECT_EQ(run.GetRaceTime(), 7'200'000'000);
        EXPECT_EQ(run.GetMinimumLapTime(), 40'000'000);
        EXPECT_EQ(run.GetTextLines(), (std::vector<std::string>{"t"}));
        ASSERT_EQ(run.GetRanges().GetCount(), 1u);
        EXPECT_EQ(run.GetRanges().GetAt(0)->GetLast(), 20u);
        ASSERT_EQ(lists.competitors.size(), 1u);
        // The oldest layout has no registration text; it is made from the stored number 17.
        EXPECT_EQ(lists.competitors[0]->GetRegistration(), "C17");
        ExpectEveryRunCutRefused(bytes, c.version);
    }
}

TEST(OlderRunsTest, RunsOfTwoTwoAreRefusedForTheirUnknownLayout) {
    for (const uint32_t v : {0x02020000u, 0x02FFFFFFu}) {
        // The bytes form a complete run of 3.0.0, so the refusal can only come from the version.
        // It must happen before the run is touched, which the kept name proves.
        const std::string bytes = LaterRun(kR5);
        CBaseRun run;
        run.SetRunName("kept");
        OlderRunLists lists;
        std::string refusal;
        EXPECT_FALSE(ReadRun(bytes, v, run, lists, refusal));
        EXPECT_NE(refusal.find("does not know"), std::string::npos) << refusal;
        EXPECT_EQ(run.GetRunName(), "kept");
    }
}

// A run of no event: the data manager keeps it without an event file.
std::string RunOfNoEvent(uint32_t v) {
    return LaterRun(v, std::string(), 7'200'000'000, 0xFFFFFFFF);
}

// An older run file loaded by the data manager and written in the current layout.
class OlderRunFileTest : public DataManagerHarness {
protected:
    void RestartWithFile(const std::string& name, const std::string& content) {
        // The running manager goes first, so that it cannot still write its lists over the file
        // placed here. Start then loads that file.
        m_manager.reset();
        m_sent.clear();
        WriteFile(DataFile(name), content);
        Start();
    }
    CDMRunList& Runs() {
        return *static_cast<CDMRunList*>(m_manager->GetList(CDataManager::ListSlot::Runs));
    }
    void OpenRun(uint32_t id) {
        // The console is greeted again on each call, because after a restart the new manager has
        // not yet seen it.
        Greet(kConsole);
        Handle(DM_OpenRun, kConsole, [id](CVxBuffer& b) { b.PutUInt32(id); });
    }
    // Needs the run to be open. The expected values are those of LaterCompetitor and
    // OlderAnnouncement, so it fits files from 3.0.0 on.
    void ExpectMovedLists(uint32_t id) {
        CDMRun* run = Runs().Find(id);
        ASSERT_NE(run, nullptr);
        ASSERT_NE(run->GetCompetitorContainer(), nullptr);
        auto& competitors = run->GetCompetitorContainer()->GetCompetitors();
        ASSERT_EQ(competitors.GetCount(), 1u);
        EXPECT_EQ(competitors.GetFirst()->GetRegistration(), "REG-1");
        ASSERT_EQ(run->GetAnnouncementContainer()->GetCount(), 1u);
        EXPECT_EQ(run->GetAnnouncementContainer()->GetFirst()->GetText(), "Grid \xC3\xA9");
    }
};

TEST_F(OlderRunFileTest, AnOlderRunFileMovesCompetitorsAndAnnouncementsIntoTheStore) {
    // Under the name of the releases that wrote this layout.
    const uint32_t v = 0x03020292;
    const std::string file = LayoutBytes().U32(v).U32(1).Raw(RunOfNoEvent(v)).Get();
    m_manager.reset();
    // Removes the file under the current name so that the one under the older name, RunSetup.dat,
    // is taken up.
    std::filesystem::remove(DataFile("Runs.data"));
    RestartWithFile("RunSetup.dat", file);
    EXPECT_TRUE(Logged("Old run data has been converted (version: 3.2.658)"));
    // The backup must match the source byte for byte; the conversion may not alter the original
    // before it is copied.
    EXPECT_EQ(ReadFile(DataFile("Backup/RunSetup.dat")), file);
    EXPECT_TRUE(Logged("Run data (V3.2.658) will be converted to Unicode"));
    CDMRun* run = Runs().Find(0x40000006);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetEventId(), 0xFFFFFFFFu);
    EXPECT_EQ(run->GetFinishMethod(), 4);
    ASSERT_TRUE(m_manager->SaveAllLists());
    const std::string saved = ReadFile(DataFile("Runs.data"));
    EXPECT_EQ(saved.substr(0, 4), U32(0x05090000));

    // After a restart the run reads in the current layout and opens with what it held.
    Restart();
    run = Runs().Find(0x40000006);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetRaceTime(), 7'200'000'000);
    EXPECT_EQ(run->GetExtraSettings().GetStringValue("points"), "F1");
    OpenRun(0x40000006);
    ExpectMovedLists(0x40000006);
    ASSERT_TRUE(m_manager->SaveAllLists());
    // Opening the run and saving again leaves the file identical, so the moved lists do not find
    // their way back into the run record.
    EXPECT_EQ(ReadFile(DataFile("Runs.data")), saved);
}

TEST_F(OlderRunFileTest, AnOlderRunOpenedBeforeTheSaveShowsWhatItHeld) {
    const uint32_t v = 0x03000000;
    RestartWithFile("Runs.data", LayoutBytes().U32(v).U32(1).Raw(RunOfNoEvent(v)).Get());
    OpenRun(0x40000006);
    ExpectMovedLists(0x40000006);
    // The test makes no explicit save before the restart. What the older run held must still be
    // there when it is opened the second time.
    Handle(DM_CloseRun, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x40000006); });
    Restart();
    OpenRun(0x40000006);
    ExpectMovedLists(0x40000006);
}

TEST_F(OlderRunFileTest, StoredObjectsOfRunsBeforeUtf8AreStoredAgainInTheCurrentForm) {
    // Runs of 3.3 to 4.x kept their competitors and announcements in the store already.
    const uint32_t v = 0x04020000;
    CVxBuffer stored(256);
    // A stored object starts with its own version, then lists competitors before announcements.
    const std::string value =
        LayoutBytes().U32(v).U32(1).Raw(LaterCompetitor(v)).U32(1).Raw(OlderAnnouncement(v)).Get();
    stored.PutBytes(value.data(), value.size());
    // The name is "run" followed by the full id in hexadecimal, kind bits included. The object is
    // stored while a manager is running, before the restart brings in the older run file.
    ASSERT_TRUE(m_manager->StoreObject("run40000006", stored));
    // A second run, with nothing stored, under the id 7.
    std::string other = RunOfNoEvent(v);
    // The id is the first field with its low byte first, so changing one byte turns 6 into 7 and
    // the run reads as 0x40000007.
    other[0] = 7;
    RestartWithFile("Runs.data", LayoutBytes().U32(v).U32(2).Raw(RunOfNoEvent(v)).Raw(other).Get());
    ASSERT_TRUE(m_manager->SaveAllLists());

    CVxBuffer again(256);
    ASSERT_EQ(m_manager->LoadStoredObject("run40000006", again), CDataManager::StoredObject::Read);
    const std::string rewritten = Bytes(again);
    EXPECT_EQ(rewritten.substr(0, 4), U32(0x05090000));
    EXPECT_NE(rewritten.find("Grid \xC3\xA9"), std::string::npos);
    // A run that had nothing stored gets nothing.
    CVxBuffer none(16);
    // Saving may rewrite what exists but must not create an empty object for the second run.
    EXPECT_EQ(m_manager->LoadStoredObject("run40000007", none), CDataManager::StoredObject::None);
    Restart();
    OpenRun(0x40000006);
    ExpectMovedLists(0x40000006);
}

TEST_F(OlderRunFileTest, AnOlderRunFileCutShortIsRefusedAndKept) {
    const uint32_t v = 0x04020000;
    std::string run = RunOfNoEvent(v);
    // At 4.2.0 the record ends with its range, so losing three bytes damages the last word of that
    // range and nothing else.
    run.resize(run.size() - 3);
    const std::string file = LayoutBytes().U32(v).U32(1).Raw(run).Get();
    RestartWithFile("Runs.data", file);
    // The range cut short gives the reason.
    EXPECT_TRUE(Logged("Error loading run data. A range ends early or is damaged"));
    EXPECT_EQ(Runs().Find(0x40000006), nullptr);
    // The save reports success but has to leave the refused file alone. Writing the empty list
    // would destroy the only copy of the data.
    ASSERT_TRUE(m_manager->SaveAllLists());
    EXPECT_EQ(ReadFile(DataFile("Runs.data")), file);
}

}  // namespace
