/*
 * Checks two readers of decimal text: one returns the number at the start of a string, the other
 * moves the caller's pointer past what it read and reports the value and the digit count.
 */
#include "core/foundation/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct LeadingCase {
    const char* text;
    int64_t value;
};

class ReadLeadingIntegerTest : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(ReadLeadingIntegerTest, ReadsLikeAtol) {
    EXPECT_EQ(ReadLeadingInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// Text without a leading number reads as 0. Twenty nines don't fit in 64 bits and end at the
// nearest limit instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLeadingIntegerTest,
    ::testing::Values(LeadingCase{"42", 42}, LeadingCase{"  -17abc", -17}, LeadingCase{"+8", 8},
                      LeadingCase{"", 0}, LeadingCase{"x1", 0}, LeadingCase{"-", 0},
                      LeadingCase{"9223372036854775807", std::numeric_limits<int64_t>::max()},
                      LeadingCase{"99999999999999999999", std::numeric_limits<int64_t>::max()},
                      LeadingCase{"-9223372036854775808", std::numeric_limits<int64_t>::min()},
                      LeadingCase{"-99999999999999999999", std::numeric_limits<int64_t>::min()}));

TEST(DecimalTextTest, ScanHonoursTheWidth) {
    const char* text = " 12345";
    int64_t value = 0;
    int digits = 0;
    // The leading blank doesn't count toward the width of 2, so 1 and 2 are read and the pointer
    // stops at 345.
    ASSERT_TRUE(ScanInteger(text, 2, value, digits));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(digits, 2);
    EXPECT_STREQ(text, "345");
    const char* negative = "-123";
    ASSERT_TRUE(ScanInteger(negative, 2, value, digits));
    EXPECT_EQ(value, -1);  // the sign takes one of the two characters
    const char* none = "-x";
    // A sign without a digit fails, and the pointer is back before the sign.
    EXPECT_FALSE(ScanInteger(none, 0, value, digits));
    EXPECT_STREQ(none, "-x");
}

}  // namespace
