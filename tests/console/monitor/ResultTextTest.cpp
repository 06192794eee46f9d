/*
 * Pins down how the text forms in monitor files are read and written: colours, alignment words,
 * position expressions and plain decimal numbers. Each test runs a table of texts and expected
 * values, including malformed and overflowing ones. Writers are also checked by reading their
 * output back.
 */
#include "console/monitor/ResultText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(ResultTextTest, ColorTextsReadAsTheirFormsAccept) {
    // A refused text must leave the caller's colour alone, so each case starts from this value and
    // the refused ones expect it back.
    constexpr COLORREF kUnchanged = 0x123456;
    struct Case {
        const char* text;
        bool read;
        COLORREF color;
    };
    // Each number keeps its low 8 bits: 300 - 256 gives 44, and -1 gives 255. Blanks may stand
    // before a number but not before a comma, and the closing bracket is not needed. The "#" form
    // takes three pairs of characters and ignores the rest; in "# f 8 0" the pairs are " f", " 8"
    // and " 0", giving 15, 8 and 0.
    const Case cases[] = {
        {"rgb(0, 0, 0)", true, RGB(0, 0, 0)},
        {"rgb(0,0,0)", true, RGB(0, 0, 0)},
        {"rgb( 1,\t2,\n 3 )", true, RGB(1, 2, 3)},
        {"rgb(1 , 2, 3)", false, kUnchanged},
        {"rgb(255, 255, 255)", true, RGB(255, 255, 255)},
        {"rgb(300, -1, 5)", true, RGB(44, 255, 5)},
        {"rgb(+7, 8, 9", true, RGB(7, 8, 9)},
        {"rgb(99999999999, 0, 0)", true, RGB(255, 0, 0)},
        {"rgb(99999999999999999999999999999999999999, 1, 2)", true, RGB(255, 1, 2)},
        {"rgb(1, 2)", false, kUnchanged},
        {"rgb(1, 2, x)", false, kUnchanged},
        {"rgb(- 1, 2, 3)", false, kUnchanged},
        {"RGB(0, 0, 0)", false, kUnchanged},
        {" rgb(1, 2, 3)", false, kUnchanged},
        {"#FF8000", true, RGB(255, 128, 0)},
        {"#ff8000", true, RGB(255, 128, 0)},
        {"#ff8000ee", true, RGB(255, 128, 0)},
        {"# f 8 0", true, RGB(15, 8, 0)},
        {"#-1ff00", true, RGB(255, 255, 0)},
        {"#ff80", false, kUnchanged},
        {"#fff", false, kUnchanged},
        {"#", false, kUnchanged},
        {"", false, kUnchanged},
        {"transparent", false, kUnchanged},
    };
    for (const Case& c : cases) {
        COLORREF color = kUnchanged;
        EXPECT_EQ(ParseColorText(c.text, color), c.read) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
}

TEST(ResultTextTest, ColorTextsAreWrittenInTheRgbForm) {
    EXPECT_EQ(FormatColorText(RGB(255, 128, 0)), "rgb(255, 128, 0)");
    EXPECT_EQ(FormatColorText(RGB(0, 0, 0)), "rgb(0, 0, 0)");
    COLORREF color = 0;
    ASSERT_TRUE(ParseColorText(FormatColorText(RGB(12, 34, 56)), color));
    EXPECT_EQ(color, RGB(12, 34, 56));
}

TEST(ResultTextTest, AlignmentWordsGiveTheirFlags) {
    // The flags add up: right 2 and bottom 8 make 10, hcenter 1 and vcenter 4 make 5. Right wins
    // over hcenter and bottom over vcenter; words in capitals count for nothing.
    const std::pair<const char*, unsigned> read[] = {
        {"right;bottom", 10},  {"hcenter;vcenter", 5}, {"hcenter vcenter", 5},
        {"right hcenter", 2},  {"left;top", 0},        {"", 0},
        {"vcenter;bottom", 8}, {"RIGHT;BOTTOM", 0},
    };
    for (const auto& [text, flags] : read) {
        EXPECT_EQ(ParseAlignment(text), flags) << text;
    }
    const std::pair<unsigned, const char*> written[] = {
        {0, "left;top"},
        {DT_CENTER | DT_VCENTER, "hcenter;vcenter"},
        {DT_RIGHT | DT_BOTTOM, "right;bottom"},
        {DT_RIGHT | DT_CENTER | DT_BOTTOM | DT_VCENTER, "right;bottom"},
    };
    for (const auto& [flags, text] : written) {
        EXPECT_EQ(FormatAlignment(flags), text) << flags;
        EXPECT_EQ(ParseAlignment(FormatAlignment(flags)), ParseAlignment(text));
    }
}

TEST(ResultTextTest, ExpressionsComputeLeftToRightIn32Bits) {
    // There is no precedence: 2+3*4 is 5*4 = 20. A missing operand reads 0, dividing by 0 gives 0,
    // and an unknown character ends the reading. Numbers wrap at 32 bits, so 4294967295 is -1;
    // INT_MIN divided by that has no 32-bit result and must give INT_MIN again.
    const std::pair<const char*, int32_t> cases[] = {
        {"1920-200/2", 860},
        {"2+3*4", 20},
        {"-5", -5},
        {"5*", 0},
        {"10x", 10},
        {"10x+5", 10},
        {"/0", 0},
        {"7/0", 0},
        {" 7 + 3", 10},
        {"", 0},
        {"42", 42},
        {"-7/2", -3},
        {"2147483647+1", INT_MIN},
        {"0-2147483648/4294967295", INT_MIN},
        {"4294967296", 0},
        {"1234567890123456789012345678901234567890", -834729262},
        {"100(", 100},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(EvaluatePositionExpression(text), value) << text;
    }
}

TEST(ResultTextTest, DecimalTextsWrapAndMissingDigitsReadZero) {
    // Leading blanks and a sign are taken, and reading stops at the first character that is no
    // digit.
    const std::pair<const char*, int32_t> cases[] = {
        {"-27", -27}, {"  900", 900}, {"+5", 5},          {"", 0},
        {"x", 0},     {"12ab", 12},   {"4294967295", -1}, {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ReadDecimalText(text), value) << text;
    }
}

}  // namespace
