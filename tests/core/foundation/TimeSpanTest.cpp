/*
 * Pins the text that FormatTimeSpan writes for a time in microseconds. A table of cases runs
 * through one parameterized test that checks the returned pointer and the text, covering the
 * compact forms, the decimals, the plain seconds form and the top of the 64-bit range. Separate
 * tests take what a table row cannot show: a refused number of decimals, buffers too small for the
 * text, and the bytes behind a short text.
 */
#include "core/foundation/TimeSpan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The largest value means that there is no time and gives an empty text; one less is still an
// ordinary time.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kHour = 3'600'000'000;
constexpr int64_t kDay = 24 * kHour;

struct SpanCase {
    int64_t time;
    int compact;
    unsigned decimals;
    bool totalSeconds;
    const char* expected;
};

class FormatTimeSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(FormatTimeSpanTest, Formats) {
    const SpanCase& c = GetParam();
    char buffer[32];
    ASSERT_EQ(FormatTimeSpan(buffer, sizeof buffer, c.time, c.compact, c.decimals, c.totalSeconds),
              buffer);
    EXPECT_STREQ(buffer, c.expected);
}

// Decimals are cut, not rounded: 3'456'789 with two of them gives 3.45. Fifty days still show as
// 1200 hours, but 52 days and one hour show 1:00:00 because whole days are dropped, and kNoTime -
// 1 keeps 4:00:54 in the same way. The plain seconds form loses the sign, so -90'000'000 gives 90.
INSTANTIATE_TEST_SUITE_P(Cases, FormatTimeSpanTest,
                         ::testing::Values(SpanCase{83'456'789, 0, 3, false, "0:01:23.456"},
                                           SpanCase{83'456'789, 1, 3, false, "1:23.456"},
                                           SpanCase{3'456'789, 1, 2, false, "3.45"},
                                           SpanCase{-1'500'000, 1, 1, false, "-1.5"},
                                           SpanCase{-83'000'000, 1, 0, false, "-1:23"},
                                           SpanCase{30 * kHour, 0, 0, false, "30:00:00"},
                                           SpanCase{52 * kDay + kHour, 0, 0, false, "1:00:00"},
                                           SpanCase{50 * kDay, 0, 0, false, "1200:00:00"},
                                           SpanCase{90'000'000, 0, 0, true, "90"},
                                           SpanCase{-90'000'000, 0, 0, true, "90"},
                                           SpanCase{90'123'400, 0, 4, true, "90.1234"},
                                           SpanCase{999'999, 0, 3, false, "0:00:00.999"},
                                           SpanCase{725'000'000, 1, 4, false, "12:05.0000"},
                                           SpanCase{-725'000'000, 2, 0, false, "-12:05"},
                                           SpanCase{-500'000, 1, 1, false, "-0.5"},
                                           SpanCase{kHour + 60'000'001, 1, 0, false, "1:01:00"},
                                           SpanCase{-kHour, 0, 2, true, "3600.00"},
                                           SpanCase{kNoTime - 1, 0, 0, false, "4:00:54"},
                                           SpanCase{kNoTime, 1, 3, true, ""}));

TEST(FormatTimeSpanLimitsTest, DecimalsAboveFourLeaveBufferUntouched) {
    char buffer[16];
    std::strcpy(buffer, "keep");
    // More than four decimals are refused with null before anything is written.
    EXPECT_EQ(FormatTimeSpan(buffer, sizeof buffer, 1'000'000, 0, 5, false), nullptr);
    EXPECT_STREQ(buffer, "keep");
}

TEST(FormatTimeSpanLimitsTest, SmallBufferIsTruncatedAndTerminated) {
    char buffer[5];
    // The full text is 0:01:23.456; five bytes hold its first four characters and the terminator.
    FormatTimeSpan(buffer, sizeof buffer, 83'456'789, 0, 3, false);
    EXPECT_EQ(std::string(buffer), "0:01");
}

TEST(FormatTimeSpanLimitsTest, TheCutMayFallInTheDecimalsAndTheRestReadsAsZeros) {
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    FormatTimeSpan(buffer, sizeof buffer, 83'456'789, 0, 3, false);
    // Both strings are built with an explicit length, so the comparison runs past the first zero
    // and any 'x' left in the buffer would show.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("0:01:23.4\0", 10));
    std::memset(buffer, 'x', sizeof buffer);
    FormatTimeSpan(buffer, sizeof buffer, 3'456'789, 1, 1, false);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("3.4\0\0\0\0\0\0\0", 10));
}

TEST(FormatTimeSpanLimitsTest, MostNegativeValueDoesNotOverflow) {
    char buffer[40];
    // The magnitude of this value is one more than int64_t can hold, so negating it in that type
    // would overflow.
    ASSERT_NE(
        FormatTimeSpan(buffer, sizeof buffer, std::numeric_limits<int64_t>::min(), 0, 0, false),
        nullptr);
    EXPECT_EQ(buffer[0], '-');
}

}  // namespace
