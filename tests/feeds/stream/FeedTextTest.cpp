/*
 * Checks the text formatters of the feeds by comparing their results with exact strings:
 * hexadecimal numbers and times, clock times, rounded numbers and flag letters. Most tests walk a
 * table of inputs and expected texts, and add the input to the failure message so that a broken
 * row can be found. Times are in microseconds throughout. The formatters are called directly, with
 * no fixture and no state between tests.
 */
#include "feeds/stream/FeedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Stands for a time that is not set; the formatters write it as zero, not as a huge number.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();
constexpr int64_t kDay = 86'400'000'000;

TEST(FeedTextTest, HexIsTheUnsignedValueInCapitals) {
    EXPECT_EQ(FormatHex(0), "0");
    EXPECT_EQ(FormatHex(255), "FF");
    EXPECT_EQ(FormatHex(0x40000001), "40000001");
    EXPECT_EQ(FormatHex(-1), "FFFFFFFF");
}

TEST(FeedTextTest, HexTimes) {
    struct Case {
        int64_t timeUs;
        bool milliseconds;
        const char* text;
    };
    // The quotient is the time divided by 1000 or by 100: 1'000'000 gives 1000 (3E8) or 10'000
    // (2710). Fifty days in units of 100 microseconds are 43'200'000'000, which leaves EEBB000 in
    // 32 bits.
    const Case cases[] = {
        {1'000'000, true, "3E8"},
        {1'000'000, false, "2710"},
        {kUnset, true, "0"},
        {kUnset, false, "0"},
        {0, true, "0"},
        // Truncated, not rounded.
        {1'999, true, "1"},
        {199, false, "1"},
        // 51 days and more is a time of day with its date.
        {51 * kDay + 1'000'000, true, "3E8"},
        {51 * kDay - 1'000, true, "6A453FF"},
        // Only the low 32 bits of the quotient.
        {50 * kDay, false, "EEBB000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatHexTime(c.timeUs, c.milliseconds), c.text) << c.timeUs;
    }
}

TEST(FeedTextTest, FeedTimes) {
    struct Case {
        int64_t timeUs;
        bool shortForm;
        int decimals;
        const char* text;
    };
    // 3'723'456'789 is 1 h 2 min 3.456789 s, and the decimals are cut, not rounded. The short form
    // drops leading zero parts, so 62.5 s starts with its minutes.
    const Case cases[] = {
        {3'723'456'789, false, 3, "01:02:03.456"},
        // Hours above 0: the short form is the long one.
        {3'723'456'789, true, 3, "01:02:03.456"},
        {62'500'000, true, 1, "1:02.5"},
        {62'500'000, false, 1, "00:01:02.5"},
        {2'345'678, true, 2, "2.34"},
        {2'345'678, true, 4, "2.3456"},
        {2'345'678, true, 0, "2"},
        // Decimals outside 1 to 4 append nothing.
        {2'345'678, true, 5, "2"},
        {2'345'678, true, -1, "2"},
        {0, false, 3, "00:00:00.000"},
        {0, true, 0, "0"},
        // Hours are not limited to a day.
        {30 * 3'600'000'000LL + 999'999, false, 3, "30:00:00.999"},
        // 51 days or more: the time of day.
        {51 * kDay + 3'723'456'789, false, 3, "01:02:03.456"},
        {-1'500'000, true, 1, "-1.5"},
        {-3'723'456'789, false, 3, "-01:02:03.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFeedTimeText(c.timeUs, c.shortForm, c.decimals), c.text) << c.timeUs;
    }
    EXPECT_EQ(FormatFeedTime(kUnset, false, 3), "00:00:00.000");
    EXPECT_EQ(FormatFeedTime(kUnset, true, 0), "0");
    EXPECT_EQ(FormatFeedTime(3'723'456'789, false, 3), "01:02:03.456");
}

TEST(FeedTextTest, FeedTimeTextsAreTheCallersOwn) {
    const std::string first = FormatFeedTimeText(1'000'000, true, 0);
    const std::string second = FormatFeedTimeText(2'000'000, true, 0);
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "2");
}

TEST(FeedTextTest, SignificantDigitsAsTheCLocaleWritesThem) {
    struct Case {
        double value;
        const char* text;
    };
    // Four digits are kept and trailing zeros dropped. 9999.5 rounds up to 10000, whose exponent
    // of 4 switches to the exponent form.
    for (const Case& c : {Case{123.456, "123.5"}, Case{75, "75"}, Case{10000, "1e+04"},
                          Case{1.5534279800, "1.553"}, Case{0.4, "0.4"}, Case{0.00001, "1e-05"},
                          Case{-2.5, "-2.5"}, Case{0, "0"}, Case{9999.5, "1e+04"}}) {
        EXPECT_EQ(FormatSignificant(c.value, 4), c.text) << c.value;
    }
}

TEST(FeedTextTest, FlagLetters) {
    struct Case {
        int code;
        int kind;
        char letter;
    };
    const Case cases[] = {
        {0, 0, 'U'}, {1, 0, 'G'},  {2, 0, 'Y'}, {3, 0, 'Y'}, {4, 0, 'R'},  {5, 0, ' '},
        {7, 0, ' '}, {-1, 0, ' '}, {0, 1, 'W'}, {4, 1, 'W'}, {0, 2, 'K'},  {3, 2, 'K'},
        {9, 2, 'K'}, {1, 3, 'C'},  {1, 4, ' '}, {1, 7, ' '}, {1, -1, ' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFlagLetter(c.code, c.kind), c.letter) << c.code << " " << c.kind;
        // The word has three bits for each number, so a 9 would spill into the kind.
        if (c.code >= 0 && c.code < 8 && c.kind >= 0 && c.kind < 8) {
            // The other bits are set to show that they are ignored: kind 1 with code 4 gives
            // 0x800CFFFF.
            const uint32_t word = (static_cast<uint32_t>(c.kind) << 19) |
                                  (static_cast<uint32_t>(c.code) << 16) | 0xFFFF | 0x80000000u;
            EXPECT_EQ(GetFlagLetterFromWord(word), c.letter) << std::hex << word;
        }
    }
}

}  // namespace
