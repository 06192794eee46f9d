// The result corrections' rules: what the correction dialog shows and stores for each result of a
// competitor (a time, "no time" and 0 against no, a positive and a negative correction), the
// penalties list's cells, the add menu's order by the digits of the number, the position
// correction of a stopped run only, and the total-time penalty that never overflows.
#include "console/events/PenaltyRules.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "tests/console/kit/EnglishLanguage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kTenMinutes = 600 * kSecond;
const std::string kNone = "No Correction";

TEST(PenaltyRules, ShowsTheTimeBeforeTheCorrectionAndStoresTheNewDifference) {
    struct Case {
        int64_t view;
        int64_t stored;
        bool enabled;
        int64_t current;
        int64_t corrected;
        // The operator sets the corrected value to view + 10 s (when the field is enabled).
        int64_t saved;
    };
    const Case cases[] = {
        // A time with no, +5 s and -5 s correction; "no correction" stored as the largest value.
        {kTenMinutes, 0, true, kTenMinutes, kTenMinutes, 10 * kSecond},
        {kTenMinutes, kNoTime, true, kTenMinutes, kTenMinutes, 10 * kSecond},
        {kTenMinutes, 5 * kSecond, true, kTenMinutes - 5 * kSecond, kTenMinutes, 15 * kSecond},
        {kTenMinutes, -5 * kSecond, true, kTenMinutes + 5 * kSecond, kTenMinutes, 5 * kSecond},
        // No time: not correctable, and whatever was stored stays.
        {kNoTime, 0, false, 0, 0, 0},
        {kNoTime, 5 * kSecond, false, 0, 0, 5 * kSecond},
        {kNoTime, -5 * kSecond, false, 0, 0, -5 * kSecond},
        // A time of 0 with a correction shows a current value below 0, never clamped.
        {0, 0, true, 0, 0, 10 * kSecond},
        {0, 5 * kSecond, true, -5 * kSecond, 0, 15 * kSecond},
        {0, -5 * kSecond, true, 5 * kSecond, 0, 5 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " stored " << c.stored);
        const PenaltyRules::TimeField field = PenaltyRules::LoadTime(c.view, c.stored);
        EXPECT_EQ(field.enabled, c.enabled);
        EXPECT_EQ(field.current, c.current);
        EXPECT_EQ(field.corrected, c.corrected);
        EXPECT_EQ(PenaltyRules::SaveTime(field, field.corrected + 10 * kSecond, c.stored), c.saved);
        // Unchanged, an enabled field stores the correction it had ("none" as 0).
        if (c.enabled) {
            EXPECT_EQ(PenaltyRules::SaveTime(field, field.corrected, c.stored),
                      PenaltyRules::TimeCorrection(c.stored));
        }
    }
}

TEST(PenaltyRules, CorrectedTimesNearTheLimitsSaturateInsteadOfWrapping) {
    const PenaltyRules::TimeField field = PenaltyRules::LoadTime(kTenMinutes, -(kNoTime - 1));
    EXPECT_EQ(field.current, PenaltyRules::kLargestTimeCorrection);
    EXPECT_EQ(PenaltyRules::SaveTime(field, std::numeric_limits<int64_t>::min(), 0),
              PenaltyRules::kSmallestTimeCorrection);
    const PenaltyRules::TimeField low = PenaltyRules::LoadTime(-kTenMinutes, kNoTime - 1);
    EXPECT_EQ(PenaltyRules::SaveTime(low, kNoTime - 1, 0), PenaltyRules::kLargestTimeCorrection);
}

TEST(PenaltyRules, LapsAndPointsShowTheValueBeforeTheCorrection) {
    struct LapsCase {
        int view;
        int16_t stored;
        int current;
        int corrected;
    };
    const LapsCase laps[] = {
        {20, 0, 20, 20}, {20, 5, 15, 20}, {20, -5, 25, 20}, {0xFFFF, 0, 0, 0}, {0, 5, -5, 0},
    };
    for (const LapsCase& c : laps) {
        const PenaltyRules::LapsField field = PenaltyRules::LoadLaps(c.view, c.stored);
        EXPECT_EQ(field.current, c.current) << c.view << " " << c.stored;
        EXPECT_EQ(field.corrected, c.corrected) << c.view << " " << c.stored;
    }
    // Raising laps from 20 to 21 stores one lap; differences beyond the field saturate.
    EXPECT_EQ(PenaltyRules::SaveLaps(20, 21), 1);
    EXPECT_EQ(PenaltyRules::SaveLaps(20, 20), 0);
    EXPECT_EQ(PenaltyRules::SaveLaps(-40000, 9999), 32767);
    EXPECT_EQ(PenaltyRules::SaveLaps(65534, 0), -32768);

    const PenaltyRules::PointsField points = PenaltyRules::LoadPoints(10, 2.5);
    EXPECT_DOUBLE_EQ(points.corrected, 12.5);
    EXPECT_DOUBLE_EQ(points.current, 10);
    EXPECT_EQ(PenaltyRules::FormatPoints(points.current), "10");
    EXPECT_EQ(PenaltyRules::FormatPoints(points.corrected), "12.5");
    EXPECT_DOUBLE_EQ(PenaltyRules::LoadPoints(-1, 0).corrected, 0);
}

TEST(PenaltyRules, ThePositionIsCorrectedOnlyInAStoppedRun) {
    struct Case {
        uint32_t status;
        bool correctable;
    };
    const Case cases[] = {
        {0x0, false},  // never ran
        {0x2, false},  // timing
        {0x6, false},  // timing, has run
        {0x4, true},   // stopped
        {0xFC, true},  // stopped, other bits set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PenaltyRules::PositionCorrectable(c.status), c.correctable) << c.status;
    }
}

TEST(PenaltyRules, CellsAndDifferencesReadAsTheListShowsThem) {
    EnglishLanguage english;
    char five[32] = {};
    // The time-span text itself is the clock's; the cell adds only the sign.
    ASSERT_NE(FormatTimeSpan(five, sizeof five, 5 * kSecond, 0, 3, false), nullptr);
    struct TimeCase {
        int64_t value;
        std::string cell;
    };
    const TimeCase times[] = {
        {0, kNone},
        {kNoTime, kNone},
        {5 * kSecond, std::string("+") + five},
        {-5 * kSecond, std::string("-") + five},
    };
    for (const TimeCase& c : times) {
        EXPECT_EQ(PenaltyRules::FormatTimeCell(c.value), c.cell) << c.value;
        EXPECT_EQ(PenaltyRules::FormatTimeDifference(c.value),
                  c.cell == kNone ? kNone : "(" + c.cell + ")");
    }
    EXPECT_EQ(PenaltyRules::FormatTimeCell(-5 * kSecond), "-0:00:05.000");
    // The smallest 64-bit value has no magnitude of its own; it still reads as a negative time.
    EXPECT_EQ(PenaltyRules::FormatTimeCell(std::numeric_limits<int64_t>::min()).substr(0, 1), "-");

    struct TextCase {
        std::string got;
        std::string expected;
    };
    const TextCase texts[] = {
        {PenaltyRules::FormatLapsCell(0), kNone},
        {PenaltyRules::FormatLapsCell(2), "+2"},
        {PenaltyRules::FormatLapsCell(-2), "-2"},
        {PenaltyRules::FormatLapsCell(-32768), "-32768"},
        {PenaltyRules::FormatPositionCell(0), kNone},
        {PenaltyRules::FormatPositionCell(3), "+3"},
        {PenaltyRules::FormatPositionCell(-3), "3"},
        {PenaltyRules::FormatPointsCell(0), kNone},
        {PenaltyRules::FormatPointsCell(0.00005), kNone},
        {PenaltyRules::FormatPointsCell(2.5), "+2.5"},
        {PenaltyRules::FormatPointsCell(2), "+2"},
        {PenaltyRules::FormatPointsCell(-2), "-2"},
        {PenaltyRules::FormatPointsCell(-2.5), "-2.5"},
        {PenaltyRules::FormatLapsDifference(1), "(+1)"},
        {PenaltyRules::FormatLapsDifference(-3), "(-3)"},
        {PenaltyRules::FormatLapsDifference(0), kNone},
        {PenaltyRules::FormatPointsDifference(2.5), "(+2.5)"},
        {PenaltyRules::FormatPointsDifference(-4), "(-4)"},
        {PenaltyRules::FormatPointsDifference(0.00001), kNone},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(PenaltyRules, ACompetitorHasCorrectionsWhenAnyFieldHoldsOne) {
    struct Case {
        int64_t total;
        int64_t best;
        int16_t laps;
        double points;
        int16_t position;
        bool has;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, false},          {kNoTime, kNoTime, 0, 0, 0, false},
        {5 * kSecond, 0, 0, 0, 0, true}, {0, -1, 0, 0, 0, true},
        {0, 0, -1, 0, 0, true},          {0, 0, 0, 2.5, 0, true},
        {0, 0, 0, 0, 4, true},
    };
    for (const Case& c : cases) {
        CBaseCompetitor competitor;
        competitor.SetCorrectionTotalTime(c.total);
        competitor.SetCorrectionBestLapTime(c.best);
        competitor.SetCorrectionLaps(c.laps);
        competitor.SetCorrectionPoints(c.points);
        competitor.SetCorrectionPosition(c.position);
        EXPECT_EQ(PenaltyRules::HasCorrections(competitor), c.has)
            << c.total << " " << c.best << " " << c.laps << " " << c.points << " " << c.position;
    }
}

TEST(PenaltyRules, TheAddMenuIsOrderedByTheDigitsOfTheNumber) {
    const std::vector<PenaltyRules::MenuEntry> order = PenaltyRules::AddMenuOrder({
        {1, "7"},
        {2, "12"},
        {3, "A3"},
        {4, "3B"},
        {5, ""},
        {6, "12a"},
        {7, "123456789012"},  // longer than any 64-bit key would allow still sorts by value
        {8, "99999999999"},
        {9, "007"},
    });
    std::vector<uint32_t> ids;
    for (const PenaltyRules::MenuEntry& e : order) {
        ids.push_back(e.id);
    }
    // "" is 0; A3 and 3B are both 3 (by id); 7 and 007 are both 7; 12 and 12a both 12.
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 3, 4, 1, 9, 2, 6, 8, 7}));
}

TEST(PenaltyRules, ATotalTimePenaltyAddsToTheCorrectionAndNeverOverflows) {
    struct Case {
        int64_t stored;
        int64_t penalty;
        int64_t result;
    };
    const int64_t p = 5 * kSecond;
    const Case cases[] = {
        {0, p, p},
        {10 * kSecond, p, 15 * kSecond},
        {0, -3 * kSecond, -3 * kSecond},
        {p, -p, 0},
        {0, 0, 0},
        // "No correction" counts as 0.
        {kNoTime, p, p},
        {kNoTime, -p, -p},
        {kNoTime, 0, 0},
        // Near the limits the sum stops one step inside, never reading as "no correction".
        {kNoTime - 1, p, kNoTime - 1},
        {kNoTime - p, p, kNoTime - 1},
        {kNoTime - p - 1, p, kNoTime - 1},
        {kNoTime - p - 2, p, kNoTime - 2},
        {-(kNoTime - 1), -p, -(kNoTime - 1)},
        {std::numeric_limits<int64_t>::min(), -p, -(kNoTime - 1)},
        {std::numeric_limits<int64_t>::min(), p, std::numeric_limits<int64_t>::min() + p},
        {0, std::numeric_limits<int64_t>::min(), -(kNoTime - 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PenaltyRules::AddTimePenalty(c.stored, c.penalty), c.result)
            << c.stored << " + " << c.penalty;
    }
    // Twice 5 s is 10 s.
    EXPECT_EQ(PenaltyRules::AddTimePenalty(PenaltyRules::AddTimePenalty(0, p), p), 10 * kSecond);
}

}  // namespace
