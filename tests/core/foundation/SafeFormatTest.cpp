#include "core/foundation/SafeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct FormatCase {
    const char* format;
    std::vector<CFormatArg> args;
    const char* expected;
};

class SafeFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SafeFormatTest, Formats) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(SafeFormat(c.format, c.args), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFormatTest,
    ::testing::Values(
        FormatCase{"plain", {}, "plain"}, FormatCase{"100%%", {}, "100%"},
        FormatCase{"%s of %s", {"Lap", "Run 1"}, "Lap of Run 1"},
        FormatCase{"%d %s", {3, "Laps"}, "3 Laps"},
        FormatCase{"%d|%u|%x|%ld", {-5, 7u, 255, int64_t{-9'000'000'000}}, "-5|7|ff|-9000000000"},
        FormatCase{"%u %x", {-1, -1}, "4294967295 ffffffff"},
        FormatCase{"%u", {int64_t{-1}}, "18446744073709551615"},
        FormatCase{"[%5d][%-5d][%05d][%03d]", {42, 42, -42, 7}, "[   42][42   ][-0042][007]"},
        FormatCase{"[%8s][%-4s]", {"abc", "de"}, "[     abc][de  ]"}, FormatCase{"%i", {12}, "12"},
        // Arguments that are missing or of another kind never read anything else.
        FormatCase{"%s and %s and %d", {"one"}, "one and  and "},
        FormatCase{"%d", {"text"}, "text"}, FormatCase{"%s", {uint64_t{99}}, "99"},
        // What is no conversion stays as it stands.
        FormatCase{"%n %p %f 50% %", {1, 2}, "%n %p %f 50% %"}, FormatCase{"%123d", {1}, "%123d"},
        FormatCase{"%lls", {"x"}, "x"}));

struct ConversionCase {
    const char* format;
    const char* conversions;
};

class FormatConversionsTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(FormatConversionsTest, Lists) {
    EXPECT_EQ(GetFormatConversions(GetParam().format), GetParam().conversions);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatConversionsTest,
                         ::testing::Values(ConversionCase{"none, 100%%", ""},
                                           ConversionCase{"%s: %d (%5u) %02x %ld", "sduxd"},
                                           ConversionCase{"%i", "d"},
                                           ConversionCase{"%s%s%s", "sss"},
                                           ConversionCase{"%n and %", "??"},
                                           ConversionCase{"50% off", "?"}));

}  // namespace
