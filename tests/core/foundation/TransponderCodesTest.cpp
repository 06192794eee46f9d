/*
 * Checks how transponder codes turn into text and back. Low codes are plain decimal numbers; from
 * kLetterBase on, a code is written as letters from a 15-letter alphabet, a dash and five digits.
 * One table drives the narrow and the wide functions in both directions, and a sweep confirms the
 * round trip across the letter range. Further tests cover loosely written input, the long form,
 * the letter lookup and short buffers.
 */
#include "core/foundation/TransponderCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t kLetterBase = 0x6000000;

struct FormatCase {
    uint32_t code;
    const char* text;
    // This differs from code where the text loses information, as with the top three bits or a
    // wrapped first letter.
    uint32_t parsed;  // what the text reads back as
};

class TransponderCodeTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TransponderCodeTest, FormatsAndReadsBack) {
    const FormatCase& c = GetParam();
    char buffer[32];
    EXPECT_STREQ(FormatTransponderCode(buffer, sizeof buffer, c.code), c.text);
    EXPECT_EQ(ParseTransponderCode(c.text), c.parsed);
    char16_t wide[32];
    FormatTransponderCodeW(wide, 32, c.code);
    EXPECT_EQ(ParseTransponderCodeW(wide), c.parsed);
}

// Above the base, each letter group spans 100'000 codes. An offset of 1'712'345 is group 17 with
// digits 12345, and 17 = 1 * 15 + 2 gives F and G. A leading C counts as zero and is dropped, so a
// third letter appears at group 225. There are 15 * 15 * 15 = 3375 groups, hence the last code at
// offset 337'499'999 and the wrap by 3375 * 100'000 after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransponderCodeTest,
    ::testing::Values(FormatCase{12345, "12345", 12345}, FormatCase{0, "0", 0},
                      FormatCase{123, "123", 123},
                      FormatCase{kLetterBase - 1, "100663295", kLetterBase - 1},
                      FormatCase{kLetterBase, "CC-00000", kLetterBase},
                      FormatCase{kLetterBase + 100'000 * 15, "FC-00000", kLetterBase + 1'500'000},
                      FormatCase{kLetterBase + 1'712'345, "FG-12345", kLetterBase + 1'712'345},
                      FormatCase{kLetterBase + 22'512'345, "FCC-12345", kLetterBase + 22'512'345},
                      FormatCase{kLetterBase + 22'499'999, "ZZ-99999", kLetterBase + 22'499'999},
                      // The last code of the letter form, and the kind bits, which the text drops.
                      FormatCase{0x1A1DD75F, "ZZZ-99999", 0x1A1DD75F},
                      FormatCase{0xE0000000 | 12345, "12345", 12345},
                      FormatCase{0x20000000 | (kLetterBase + 1'712'345), "FG-12345",
                                 kLetterBase + 1'712'345},
                      // Above the letter form's range the first letter wraps.
                      FormatCase{0x1A1DD760, "CC-00000", kLetterBase},
                      FormatCase{0x1FFFFFFF, "KLW-07615", 0x1FFFFFFF - 3375u * 100'000}));

TEST(TransponderCodesTest, EveryLetterCodeRoundTrips) {
    char buffer[32];
    // A step of 997 visits each group of 100'000 codes about a hundred times without trying all
    // 337.5 million.
    for (uint32_t code = kLetterBase; code <= 0x1A1DD75F; code += 997) {
        FormatTransponderCode(buffer, sizeof buffer, code);
        ASSERT_EQ(ParseTransponderCode(buffer), code) << buffer;
    }
}

struct ParseCase {
    const char* text;
    uint32_t code;
};

class ParseTransponderCodeTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTransponderCodeTest, Reads) {
    EXPECT_EQ(ParseTransponderCode(GetParam().text), GetParam().code) << GetParam().text;
}

// Lower case, a missing dash and a leading C are accepted. A and B are not in the alphabet, so
// that text gives 0. Three letters need no digits after the dash, but two letters without digits
// read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTransponderCodeTest,
    ::testing::Values(ParseCase{"fg-12345", kLetterBase + 1'712'345},
                      ParseCase{"FG12345", kLetterBase + 1'712'345},
                      ParseCase{"CFG-12345", kLetterBase + 1'712'345},
                      ParseCase{"FC-00000", kLetterBase + 1'500'000}, ParseCase{"1234567", 1234567},
                      ParseCase{"-1", 0xFFFFFFFF}, ParseCase{"4000000000", 4000000000u},
                      ParseCase{"AB-12345", 0}, ParseCase{"", 0}, ParseCase{"xyz", 0},
                      ParseCase{"12 ", 12}, ParseCase{"CFG-", kLetterBase + 1'700'000},
                      ParseCase{"FG-", 0}));

TEST(TransponderCodesTest, LongCodes) {
    char buffer[32];
    EXPECT_STREQ(FormatLongTransponderCode(buffer, sizeof buffer, 0x02000000), "PCCC-00000");
    EXPECT_STREQ(FormatLongTransponderCode(buffer, sizeof buffer, 0x01000000), "16777216");
    // The long form keeps all three letters behind the P, so group 17 is CFG here and not FG.
    EXPECT_STREQ(FormatLongTransponderCode(buffer, sizeof buffer, 0x08000000 | 1'712'345),
                 "PCFG-12345");
    EXPECT_STREQ(FormatLongTransponderCode(buffer, 6, 0x02000000), "PCCC-");
}

TEST(TransponderCodesTest, LetterIndexes) {
    const std::string letters = "CFGHKLNPRSTVWXZ";
    for (size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(TransponderLetterIndex(letters[i]), static_cast<int>(i));
    }
    // Lower case is refused at this level although the parser accepts it. The terminator is tested
    // because a strchr search over the letters would find it.
    for (char c : {'A', 'B', 'c', 'f', '0', '-', '\0'}) {
        EXPECT_EQ(TransponderLetterIndex(c), -1) << c;
    }
}

TEST(TransponderCodesTest, TextsAreCutAtTheBuffer) {
    char buffer[4];
    EXPECT_STREQ(FormatTransponderCode(buffer, sizeof buffer, kLetterBase + 1'712'345), "FG-");
    char16_t wide[4];
    EXPECT_EQ(std::u16string(FormatTransponderCodeW(wide, 4, 12345)), u"123");
}

}  // namespace
