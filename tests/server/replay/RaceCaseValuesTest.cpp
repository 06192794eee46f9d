// The value texts of race cases: times of day on the case's day or another, durations in their
// three forms, dates and ids, each with the texts that must be refused.
#include "server/replay/RaceCaseValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace racecase;

// The result is optional: a valid date gives a signed day count, an impossible one gives no value.
// 2024-02-29, for example, is 19723 days up to the new year plus 31 plus 28, so 19782.
TEST(RaceCaseValuesTest, DaysOfDatesCountFromTheUnixEpoch) {
    EXPECT_EQ(DaysOfDate(1970, 1, 1), 0);
    EXPECT_EQ(DaysOfDate(2000, 3, 1), 11017);
    EXPECT_EQ(DaysOfDate(2024, 2, 29), 19782);
    EXPECT_EQ(DaysOfDate(2026, 1, 1), 20454);
    // Minus one is a real answer here, the day before the epoch, so it cannot double as the mark
    // of a refused date.
    EXPECT_EQ(DaysOfDate(1969, 12, 31), -1);
    EXPECT_FALSE(DaysOfDate(2026, 2, 29));
    // A century is a leap year only when 400 divides it, so 2100 has no 29 February while 2000
    // below does.
    EXPECT_FALSE(DaysOfDate(2100, 2, 29));
    EXPECT_TRUE(DaysOfDate(2000, 2, 29));
    EXPECT_FALSE(DaysOfDate(2026, 13, 1));
    EXPECT_FALSE(DaysOfDate(2026, 4, 31));
    EXPECT_FALSE(DaysOfDate(2026, 0, 10));
}

TEST(RaceCaseValuesTest, TimesOfDay) {
    // The case's day is the zero point: a text with a date counts from this day's midnight.
    const int64_t day = *DaysOfDate(2026, 5, 9);
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // Expected values are microseconds since that midnight. The dated texts may leave the range of
    // one day: the next day's 00:00:02.5 is 86400 s plus 2.5 s, and 23:00 of the day before is
    // 82800 s minus 86400 s, hence negative.
    const Case cases[] = {
        {"10:00:01.25", 36'001'250'000},
        {"00:00:00", 0},
        {"23:59:59.999999", 86'399'999'999},
        {"10:00:01.", std::nullopt},
        {"10:00:01.1234567", std::nullopt},
        {"24:00:00", std::nullopt},
        {"10:60:00", std::nullopt},
        {"10:00:60", std::nullopt},
        {"1:00:00", std::nullopt},
        {"10:00", std::nullopt},
        {" 10:00:00", std::nullopt},
        {"10:00:00Z", std::nullopt},
        // A race across midnight writes the next day's times with their date.
        {"2026-05-10T00:00:02.5", 86'402'500'000},
        {"2026-05-08T23:00:00", -3'600'000'000},
        {"2026-05-10 00:00:02", std::nullopt},
        {"2026-02-30T00:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTimeOfDay(c.text, day), c.expected) << c.text;
    }
}

TEST(RaceCaseValuesTest, Durations) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // Only the leading field may pass 59, so "75:00" is 4500 s while "1:60" is refused. Fields
    // after a colon need two digits, and a fraction has one to six. "2:05:09.000001" is 7200 + 300
    // + 9 s and one microsecond.
    const Case cases[] = {
        {"1:02.345", 62'345'000},
        {"45.5", 45'500'000},
        {"45", 45'000'000},
        {"90", 90'000'000},
        {"1:00:00", 3'600'000'000},
        {"2:05:09.000001", 7'509'000'001},
        {"-1.5", -1'500'000},
        {"0:59", 59'000'000},
        {"75:00", 4'500'000'000},
        {"1:60", std::nullopt},
        {"1:2", std::nullopt},
        {"1:02:60", std::nullopt},
        {"1:02:03:04", std::nullopt},
        {"1.2.3", std::nullopt},
        {".5", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"1:02.", std::nullopt},
        {"1:02.1234567", std::nullopt},
        {"+5", std::nullopt},
        {"5s", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDuration(c.text), c.expected) << c.text;
    }
}

TEST(RaceCaseValuesTest, DatesAndIds) {
    int32_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    EXPECT_TRUE(ParseDate("2026-12-14", year, month, day));
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 14);
    for (const char* bad : {"2026-12-32", "2026-1-14", "26-12-14", "2026-12-14T", ""}) {
        EXPECT_FALSE(ParseDate(bad, year, month, day)) << bad;
    }
    EXPECT_EQ(ParseId("0x40000001"), 0x40000001u);
    EXPECT_EQ(ParseId("0XFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseId("257"), 257u);
    // Ids must fit 32 bits: 0x100000000 and 4294967296 are the same number, one above the largest
    // id accepted above.
    for (const char* bad : {"0x", "0x100000000", "4294967296", "-1", "12a", ""}) {
        EXPECT_FALSE(ParseId(bad)) << bad;
    }
}

}  // namespace
