/*
 * Checks the conversions between microsecond times and text, in both directions, together with the
 * readers of the process clock. Parameterized tables cover the parsers, the gap texts and the ISO
 * dates, and a round trip feeds the output of FormatTimeSpan to ParseTimeText to show that the two
 * agree. Some results hang on process-wide state: the clock, the current CLanguages object and the
 * time zone. Each test that needs such state sets it up itself, and the zone is changed in a child
 * process only.
 */
#include "core/foundation/TimeTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "tests/fakes/ManualClock.h"
#include "tests/support/ChildProcess.h"

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kHour = 3600 * kSecond;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

TEST(TimeTextsTest, ClockReadsTheProcessClock) {
    // 2024-03-01 12:00:30.25 local time, one hour ahead of universal time.
    CManualClock clock(19'783 * kDay + 12 * kHour + 30 * kSecond + 250'000, -kHour);
    // The clock holds local time. The bias is what has to be added to reach universal time, so it
    // is negative for a zone that is ahead.
    EXPECT_EQ(GetCurrentTimeUs(), 19'783 * kDay + 12 * kHour + 30'250'000);
    // The quarter second is cut off here, not rounded.
    EXPECT_EQ(GetCurrentTimeSeconds(), 19'783 * 86'400 + 12 * 3600 + 30);
    EXPECT_EQ(GetCurrentDayNumber(), 19'783);
    EXPECT_EQ(GetTimeZoneBiasUs(), -kHour);
    EXPECT_EQ(GetTimeZoneBiasSeconds(), -3600);
    char date[16];
    EXPECT_STREQ(FormatIsoDate(date, sizeof date, GetCurrentTimeUs()), "2024-03-01");
    char stamp[32];
    EXPECT_STREQ(FormatCurrentTime(stamp, sizeof stamp, "%H:%M:%S", true), "12:00:30");
    // Twelve hours after 12:00:30 is 00:00:30 of the next day, so the day number goes up by one.
    clock.Advance(12 * kHour);
    EXPECT_EQ(GetCurrentDayNumber(), 19'784);
}

struct ParseCase {
    const char* text;
    int64_t expected;
};

class ParseTimeTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTimeTextTest, Reads) {
    EXPECT_EQ(ParseTimeText(GetParam().text), GetParam().expected) << GetParam().text;
}

// A text that matches no full time form falls back to its leading seconds: 12:345 has three digits
// where two are expected and reads as 12 seconds. The minus belongs to the whole time, not to the
// first number, or -0:30.5 would lose its sign with the zero. An hour count too large to represent
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTimeTextTest,
    ::testing::Values(ParseCase{"1:02:03.456", 3'723'456'000}, ParseCase{"2:03.4", 123'400'000},
                      ParseCase{"03.0450", 3'045'000}, ParseCase{"03.0451", 3'045'100},
                      ParseCase{"1:02:03.5", 3'723'500'000}, ParseCase{"0:00:00.0001", 100},
                      ParseCase{"12.25", 12'250'000},
                      // Whole seconds without a fraction.
                      ParseCase{"1:02:03", 3'723'000'000}, ParseCase{"2:03", 123'000'000},
                      ParseCase{"1:02:03 ", 3'723'000'000}, ParseCase{"25:00:00", 25 * kHour},
                      // Everything else keeps its leading seconds and fraction.
                      ParseCase{"7", 7'000'000}, ParseCase{"12:345", 12'000'000},
                      ParseCase{"1:02:03x", 1'000'000}, ParseCase{"2:03abc", 2'000'000},
                      ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{".5", 0},
                      ParseCase{"99999999999999999999:00:00.0", 0},
                      // The fraction is scaled by its digit count, and cut at the microsecond.
                      ParseCase{"1:23.4", 83'400'000}, ParseCase{"1:23.45", 83'450'000},
                      ParseCase{"1:23.456789", 83'456'789}, ParseCase{"1:23.4567891", 83'456'789},
                      ParseCase{"83.4", 83'400'000}, ParseCase{"1:2x.3", 1'000'000},
                      // Hours are not limited to two digits.
                      ParseCase{"100:00:00.0", 100 * kHour},
                      ParseCase{"123:04:05.6", 123 * kHour + 245'600'000},
                      // A leading minus negates the whole time.
                      ParseCase{"-1:00.0", -60'000'000}, ParseCase{"-1:02.5", -62'500'000},
                      ParseCase{"-0:30.5", -30'500'000}, ParseCase{" -0:01:23.456", -83'456'000},
                      ParseCase{"-0.5", -500'000}, ParseCase{"-", 0}, ParseCase{"-x", 0}));

struct RoundTripCase {
    int64_t time;
    int compact;
    unsigned decimals;
};

class TimeTextRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// A time written by the time-span formatter reads back as the time cut to its decimals.
TEST_P(TimeTextRoundTripTest, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    char text[32];
    ASSERT_NE(FormatTimeSpan(text, sizeof text, c.time, c.compact, c.decimals, false), nullptr);
    // The value of the last written digit, indexed by the number of decimals. With four decimals
    // the unit is 100, so 3'723'456'789 must read back as 3'723'456'700.
    static constexpr int64_t kUnit[] = {1'000'000, 100'000, 10'000, 1'000, 100};
    EXPECT_EQ(ParseTimeText(text), c.time - c.time % kUnit[c.decimals]) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTextRoundTripTest,
    ::testing::Values(RoundTripCase{3'723'456'789, 0, 4}, RoundTripCase{3'723'456'789, 0, 0},
                      RoundTripCase{3'723'456'789, 1, 3}, RoundTripCase{83'456'789, 1, 2},
                      RoundTripCase{83'456'789, 1, 0}, RoundTripCase{83'456'789, 0, 1},
                      RoundTripCase{3'456'789, 1, 4}, RoundTripCase{0, 0, 0},
                      RoundTripCase{0, 1, 3}, RoundTripCase{25 * kHour + 1, 1, 4}));

class ParseSecondsTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSecondsTextTest, Reads) {
    EXPECT_EQ(ParseSecondsText(GetParam().text), GetParam().expected) << GetParam().text;
}

// Unlike ParseTimeText, this reader accepts .5 without a leading digit. Range is checked on the
// sum as well: 9'223'372'036'854 seconds fit as microseconds, but another 900'000 pass the limit
// and the result is 0, while .775807 lands exactly on the largest value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSecondsTextTest,
    ::testing::Values(ParseCase{"12.5", 12'500'000}, ParseCase{"7", 7'000'000},
                      ParseCase{"0.000001", 1}, ParseCase{"3.1234567", 3'123'456},
                      ParseCase{"-1.5", -1'500'000}, ParseCase{" -0.25", -250'000},
                      ParseCase{".5", 500'000}, ParseCase{"abc", 0}, ParseCase{"99999999999999", 0},
                      // The fraction would carry the sum past the range.
                      ParseCase{"9223372036854.9", 0}, ParseCase{"-9223372036854.9", 0},
                      ParseCase{"9223372036854.775807", 9'223'372'036'854'775'807}));

// A gap holds either a time or a number of laps. Laps are counted from bit 48 upwards, so
// int64_t{3} << 48 is three laps.
struct GapCase {
    int64_t gap;
    bool plus;
    int compact;
    unsigned decimals;
    const char* expected;
};

class FormatDiffTimeTest : public ::testing::TestWithParam<GapCase> {
protected:
    void SetUp() override {
        // The lap words come from the table given here; the directory is one that should not
        // exist.
        m_languages.LoadLanguages(kTable, std::size(kTable), "/nonexistent");
        CLanguages::SetCurrent(&m_languages);
    }
    // The current object is a member of this fixture, so it has to be withdrawn before the fixture
    // is destroyed.
    void TearDown() override { CLanguages::SetCurrent(nullptr); }

    static constexpr LanguagePair kTable[] = {{"lgLabel_Lap", "Lap"}, {"lgLabel_Laps", "Laps"}};
    CLanguages m_languages;
};

TEST_P(FormatDiffTimeTest, Formats) {
    const GapCase& c = GetParam();
    char buffer[64];
    EXPECT_STREQ(FormatDiffTime(buffer, sizeof buffer, c.gap, c.plus, c.compact, c.decimals),
                 c.expected);
    char16_t wide[64];
    FormatDiffTimeW(wide, 64, c.gap, c.plus, c.compact, c.decimals);
    // Only the lengths are compared, which works because the expected texts are plain ASCII with
    // one unit per character.
    EXPECT_EQ(std::u16string(wide).size(), std::string(c.expected).size());
}

// Zero, kNoTime and a value with all low 48 bits set give an empty text. kNoTime also has bits
// above 47 set, yet must not show as laps. Once there are laps, the low bits are ignored and no
// plus is written: (2 << 48) | 12345 is 2 Laps. Negative gaps are times down to the smallest
// value, and their minus appears whatever the plus flag says.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDiffTimeTest,
    ::testing::Values(
        GapCase{0, true, 1, 3, ""}, GapCase{kNoTime, true, 1, 3, ""},
        GapCase{0x0000FFFFFFFFFFFF, true, 1, 3, ""}, GapCase{int64_t{1} << 48, true, 1, 3, "1 Lap"},
        GapCase{int64_t{3} << 48, true, 1, 3, "3 Laps"},
        GapCase{(int64_t{2} << 48) | 12345, false, 1, 3, "2 Laps"},
        GapCase{1'500'000, true, 1, 1, "+1.5"}, GapCase{1'500'000, false, 1, 3, "1.500"},
        GapCase{83'456'789, true, 0, 3, "+0:01:23.456"}, GapCase{-1'500'000, true, 1, 2, "-1.50"},
        GapCase{-(kHour + 2 * kSecond), true, 1, 0, "-1:00:02"},
        GapCase{std::numeric_limits<int64_t>::min(), true, 1, 0, "-4:00:54"},
        // Gaps of 51 days and more show their time of day.
        GapCase{52 * kDay + 5 * kSecond, true, 1, 0, "+5"}));

TEST(TimeTextsTest, AGapIsCutToTheBufferWithItsSign) {
    char buffer[6];
    // The sign takes one of the five usable characters, which leaves 1:23 of 1:23.456. With a size
    // of 1 only the terminator fits.
    EXPECT_STREQ(FormatDiffTime(buffer, sizeof buffer, 83'456'789, true, 1, 3), "+1:23");
    EXPECT_STREQ(FormatDiffTime(buffer, sizeof buffer, -83'456'789, true, 1, 3), "-1:23");
    EXPECT_STREQ(FormatDiffTime(buffer, 1, 83'456'789, true, 1, 3), "");
}

TEST(TimeTextsTest, LapsWithoutATranslationTableShowTheKey) {
    char buffer[32];
    // No CLanguages object is current in this test, so the lookup has no table and the key itself
    // is shown.
    EXPECT_STREQ(FormatDiffTime(buffer, sizeof buffer, int64_t{2} << 48, false, 1, 0),
                 "2 lgLabel_Laps");
}

struct IsoCase {
    int64_t time;
    const char* text;
};

class FormatIsoDateTest : public ::testing::TestWithParam<IsoCase> {};

TEST_P(FormatIsoDateTest, Formats) {
    char buffer[16];
    EXPECT_STREQ(FormatIsoDate(buffer, sizeof buffer, GetParam().time), GetParam().text);
}

// The last microsecond of a day still belongs to that day, and times before 1970 count backwards.
INSTANTIATE_TEST_SUITE_P(Cases, FormatIsoDateTest,
                         ::testing::Values(IsoCase{0, "1970-01-01"},
                                           IsoCase{kDay - 1, "1970-01-01"},
                                           IsoCase{kDay, "1970-01-02"},
                                           IsoCase{19'783 * kDay, "2024-03-01"},
                                           IsoCase{-kDay, "1969-12-31"}));

TEST(TimeTextsTest, ParseIsoDateGivesLocalMidnight) {
    // In a child, so that the zone of the test process stays as it was.
    EXPECT_EQ(RunInChildProcess([] {
                  // In a POSIX zone text the sign is reversed: UTC-1 is one hour ahead of
                  // universal time. Local midnight therefore falls at 23:00 universal time on the
                  // day before, which is why kHour is subtracted below.
                  setenv("TZ", "UTC-1", 1);
                  tzset();
                  // The checks are joined into one result, because the child hands back just a
                  // number. Four million months are about 333'333 years or 1.05e13 seconds, and a
                  // million times that is beyond int64_t.
                  const bool ok = ParseIsoDate("2024-03-01") == (19'783 * kDay - kHour) &&
                                  ParseIsoDate("1970-01-02") == kDay - kHour &&
                                  ParseIsoDate("2024-03") == 0 && ParseIsoDate("x") == 0 &&
                                  ParseIsoDate("99999999999-1-1") == 0 &&
                                  // Seconds that fit, microseconds that would not.
                                  ParseIsoDate("2000-4000000-1") == 0;
                  return ok ? 0 : 1;
              }),
              0);
}

TEST(TimeTextsTest, TimeStamps) {
    char buffer[64];
    EXPECT_STREQ(
        FormatTimeStamp(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", 19'783 * 86'400 + 61, true),
        "2024-03-01 00:01:01");
    // A stamp that does not fit gives an empty text, unlike the time spans, which are cut at the
    // buffer.
    EXPECT_STREQ(FormatTimeStamp(buffer, 5, "%Y-%m-%d", 0, true), "");
    char16_t wide[32];
    EXPECT_EQ(std::u16string(FormatTimeStampW(wide, 32, u"%H:%M", 3600 + 120, true)), u"01:02");
    // The C locale's date form.
    EXPECT_TRUE(FormatDateNumber(buffer, sizeof buffer, 1'032'024));
    // The number is day, month and year in decimal digits: 1'032'024 is day 1, month 03, year
    // 2024.
    EXPECT_STREQ(buffer, "03/01/24");
}

TEST(TimeTextsTest, WideTimeSpanFollowsTheNarrowOne) {
    char16_t wide[16];
    // The size counts char16_t units, not bytes.
    EXPECT_EQ(std::u16string(FormatTimeW(wide, 16, 83'456'789, 1, 3, false)), u"1:23.456");
    EXPECT_EQ(std::u16string(FormatTimeW(wide, 16, kNoTime, 1, 3, false)), u"");
    EXPECT_EQ(std::u16string(FormatTimeW(wide, 5, 83'456'789, 1, 3, false)), u"1:23");
    // The pointer is compared directly, since building a string from null would be undefined.
    EXPECT_EQ(FormatTimeW(wide, 16, 0, 1, 5, false), nullptr);
}

}  // namespace
