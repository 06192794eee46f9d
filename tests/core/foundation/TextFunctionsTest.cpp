/*
 * Checks helpers that escape, compare, trim, split, format and parse text, mostly with tables of
 * inputs and exact expected results. In a typical group a struct holds one row, a parameterized
 * fixture carries it and the test body applies the function to GetParam(). Functions that edit
 * their argument in place get a local copy, because the parameter is const. Several number and
 * case checks are repeated under a locale with a decimal comma; that locale applies to the whole
 * process, so its fixture returns to "C" after each test.
 */
#include "core/foundation/TextFunctions.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Passed as the build number, this makes FormatVersion leave out the build part. Zero cannot play
// that role, because it is printed as "build 0".
constexpr uint64_t kNoBuild = std::numeric_limits<uint64_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Shared by the XML and file name suites. XmlEncodeTest also reads it backwards, so its rows have
// to decode to exactly their input.
struct TextCase {
    std::string input;
    std::string expected;
};

class XmlEncodeTest : public ::testing::TestWithParam<TextCase> {};

// XmlEncode and EscapeXml must agree, and decoding must undo them. The text "&amp;" becomes
// "&amp;amp;" and comes back as "&amp;", so text that already looks encoded survives the trip.
TEST_P(XmlEncodeTest, EncodesAndDecodesBack) {
    const TextCase& c = GetParam();
    EXPECT_EQ(XmlEncode(c.input), c.expected);
    EXPECT_EQ(EscapeXml(c.input), c.expected);
    EXPECT_EQ(XmlDecode(c.expected), c.input);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlEncodeTest,
                         ::testing::Values(TextCase{"", ""}, TextCase{"plain text", "plain text"},
                                           TextCase{"a<b&c>'\"", "a&lt;b&amp;c&gt;&apos;&quot;"},
                                           TextCase{"&amp;", "&amp;amp;"},
                                           TextCase{"Z\xC3\xBCrich & Co",
                                                    "Z\xC3\xBCrich &amp; Co"}));

class XmlDecodeTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlDecodeTest, Decodes) {
    EXPECT_EQ(XmlDecode(GetParam().input), GetParam().expected);
}

// Decoding is a single pass that knows only the five named entities in lower case. Unknown names,
// numeric references and entities without a semicolon stay as they are. In "&&lt;" the first
// ampersand starts no entity and is copied, then "&lt;" is decoded, giving "&<".
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDecodeTest,
    ::testing::Values(TextCase{"a &amp;amp; b", "a &amp; b"},  // one level
                      TextCase{"&foo;", "&foo;"}, TextCase{"ends in &am", "ends in &am"},
                      TextCase{"&amp", "&amp"}, TextCase{"&", "&"},
                      TextCase{"&#65;&#x41;", "&#65;&#x41;"}, TextCase{"&&lt;", "&<"},
                      TextCase{"&lt;&gt;&apos;&quot;&amp;", "<>'\"&"}, TextCase{"&LT;", "&LT;"}));

TEST(EscapeTest, BackslashQuotes) {
    // Backslashes that the function adds must not be escaped again: a quote becomes \" and a
    // backslash becomes two. Escaping quotes first and backslashes in a second pass would wrongly
    // double the backslash in front of each quote.
    EXPECT_EQ(EscapeBackslashQuotes(R"(say "hi" to C:\x)"), R"(say \"hi\" to C:\\x)");
    EXPECT_EQ(EscapeBackslashQuotes(""), "");
}

TEST(EscapeTest, AmpersandsAreDoubled) {
    EXPECT_EQ(EscapeAmpersands("Save & Exit"), "Save && Exit");
    // Pairs that are already doubled are doubled again, so the function may be applied only once
    // to a text.
    EXPECT_EQ(EscapeAmpersands("&&"), "&&&&");
    EXPECT_EQ(EscapeAmpersands("none"), "none");
}

TEST(EscapeTest, ReplaceCharsCopiesCharactersWithoutReplacement) {
    // Replacements are matched to the searched characters by position. Here "a" has the entry
    // "<a>", while "b" is searched for but has no entry and is copied. The "a" inside the inserted
    // text is not replaced again.
    const std::array<std::string_view, 1> replacements = {"<a>"};
    EXPECT_EQ(ReplaceChars("abcab", "ab", replacements), "<a>bc<a>b");
}

class MakeValidFileNameTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MakeValidFileNameTest, Replaces) {
    std::string name = GetParam().input;
    MakeValidFileName(name);
    EXPECT_EQ(name, GetParam().expected);
}

// The position decides the substitute: a forbidden character or a blank at the start becomes an
// underscore, and a forbidden character further on becomes a blank. That is why "*x" gives "_x"
// but "a:b" gives "a b". Leading dots, trailing blanks and bytes above ASCII are kept.
INSTANTIATE_TEST_SUITE_P(Cases, MakeValidFileNameTest,
                         ::testing::Values(TextCase{"a:b?c", "a b c"}, TextCase{"*x", "_x"},
                                           TextCase{" x", "_x"}, TextCase{"x y ", "x y "},
                                           TextCase{"\"*/:<>?[\\]{|}", "_            "},
                                           TextCase{"../up", ".. up"},
                                           TextCase{"\xC3\x9C"
                                                    "ber",
                                                    "\xC3\x9C"
                                                    "ber"},
                                           TextCase{"", ""}));

// expected is exactly -1, 0 or 1. The test negates it for the swapped call, so a result that
// merely has the right sign would fail.
struct CompareCase {
    std::string first;
    std::string second;
    int expected;
};

class CompareNoCaseTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareNoCaseTest, Compares) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(CompareNoCase(c.first, c.second), c.expected);
    EXPECT_EQ(CompareNoCase(c.second, c.first), -c.expected);
}

// "_" is 5F, above "A" (41) but below "a" (61), so comparing in lower case would reverse that row.
// In the last row C3 must sort after "z" (7A); read as a signed char it would be negative and sort
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareNoCaseTest,
    ::testing::Values(CompareCase{"abc", "ABD", -1}, CompareCase{"ab", "AB", 0},
                      CompareCase{"ab", "abc", -1}, CompareCase{"", "", 0},
                      CompareCase{"", "a", -1}, CompareCase{"b", "A", 1},
                      // Compared upper-cased: "_" sorts after "A".
                      CompareCase{"_", "a", 1},
                      // Bytes above ASCII compare unsigned and keep their case.
                      CompareCase{"\xC3\xA9", "\xC3\x89", 1}, CompareCase{"\xC3", "z", 1}));

TEST(CaseTest, OnlyAsciiLettersChange) {
    // The brackets and the underscore lie between "Z" and "a" in ASCII, so a sloppy range check
    // would change them. The accented letters must keep their bytes in both directions.
    std::string text = "MiXeD 123 \xC3\xA9\xC3\x89 [_]";
    MakeUpper(text);
    EXPECT_EQ(text, "MIXED 123 \xC3\xA9\xC3\x89 [_]");
    MakeLower(text);
    EXPECT_EQ(text, "mixed 123 \xC3\xA9\xC3\x89 [_]");
}

// left and right are the results of two separate trims of the same input, not of one after the
// other.
struct TrimCase {
    std::string input;
    std::string left;
    std::string right;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesBlanksOnly) {
    std::string left = GetParam().input;
    TrimLeft(left);
    EXPECT_EQ(left, GetParam().left);
    std::string right = GetParam().input;
    TrimRight(right);
    EXPECT_EQ(right, GetParam().right);
}

// Only the space character is removed. A tab or line end stops the trimming: "a\t " loses its last
// space on the right but keeps the tab. A text of blanks alone becomes empty from either side.
INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         ::testing::Values(TrimCase{"  a b  ", "a b  ", "  a b"},
                                           TrimCase{"a\t ", "a\t ", "a\t"},
                                           TrimCase{" \ta", "\ta", " \ta"},
                                           TrimCase{"x\r\n", "x\r\n", "x\r\n"},
                                           TrimCase{"   ", "", ""}, TrimCase{"", "", ""}));

struct ReplaceAllCase {
    std::string text;
    std::string search;
    std::string replacement;
    std::string expected;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceAllCase> {};

TEST_P(ReplaceAllTest, Replaces) {
    std::string text = GetParam().text;
    ReplaceAll(text, GetParam().search, GetParam().replacement);
    EXPECT_EQ(text, GetParam().expected);
}

// Text formed by a replacement is not searched again. In "aaaa" with "aa" to "a", the first pair
// becomes "a", the scan moves on to the second pair, and the result is "aa" rather than "a". An
// empty search string changes nothing; it would otherwise match at every position.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(ReplaceAllCase{"aaa", "a", "b", "bbb"},
                      // The scan goes on after the inserted text, so this ends.
                      ReplaceAllCase{"aaa", "a", "aa", "aaaaaa"},
                      ReplaceAllCase{"aaaa", "aa", "a", "aa"},
                      ReplaceAllCase{"abcabc", "bc", "", "aa"},
                      ReplaceAllCase{"abc", "", "x", "abc"}, ReplaceAllCase{"x", "y", "z", "x"},
                      ReplaceAllCase{"", "a", "b", ""},
                      ReplaceAllCase{"a\r\nb\r\n", "\r\n", "\n", "a\nb\n"}));

// rest is what remains in the source after the call. empty tells whether there was anything to
// read at all, not whether the token is empty.
struct TokenCase {
    std::string source;
    char delimiter;
    std::string token;
    std::string rest;
    bool empty;
};

class ExtractTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ExtractTokenTest, Extracts) {
    const TokenCase& c = GetParam();
    std::string source = c.source;
    // Starts as the opposite of the expected value, so a call that does not write the flag fails
    // the test.
    bool empty = !c.empty;
    EXPECT_EQ(ExtractToken(source, c.delimiter, empty), c.token);
    EXPECT_EQ(source, c.rest);
    EXPECT_EQ(empty, c.empty);
}

// When the delimiter is found, the token is the text before it, and exactly one delimiter is
// removed from the source. Without a delimiter the whole source is the token and the source ends
// up empty. ";b" returns an empty token with the flag false, because a field was read. "a;" leaves
// nothing behind, so no further empty field would be reported after the trailing delimiter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractTokenTest,
    ::testing::Values(TokenCase{"a;b", ';', "a", "b", false}, TokenCase{";b", ';', "", "b", false},
                      TokenCase{"a;", ';', "a", "", false},
                      TokenCase{"a;b;c", ';', "a", "b;c", false},
                      TokenCase{"abc\r\n", ';', "abc", "", false},
                      // The first carriage return and the first line feed go, wherever they are.
                      TokenCase{"a\rb\nc\n", ';', "abc\n", "", false},
                      // Line ends stay when a delimiter is found.
                      TokenCase{"a\r\n;b", ';', "a\r\n", "b", false},
                      TokenCase{"", ';', "", "", true}));

TEST(ExtractTokenSequenceTest, SplitsUntilTheSourceIsEmpty) {
    std::string source = "a;b";
    bool empty = true;
    EXPECT_EQ(ExtractToken(source, ';', empty), "a");
    EXPECT_FALSE(empty);
    EXPECT_EQ(source, "b");
    // Reading the last token empties the source but still reports false. The flag turns true only
    // on the following call, so a loop has to test it after each call and before using the token.
    EXPECT_EQ(ExtractToken(source, ';', empty), "b");
    EXPECT_FALSE(empty);
    EXPECT_EQ(source, "");
    EXPECT_EQ(ExtractToken(source, ';', empty), "");
    EXPECT_TRUE(empty);
}

// count limits how much of the text is examined. resultWhenEmpty is returned when that leaves
// nothing to examine.
struct NumericCase {
    std::u16string text;
    size_t count;
    bool resultWhenEmpty;
    bool expected;
};

class IsNumericTextTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(IsNumericTextTest, Checks) {
    const NumericCase& c = GetParam();
    EXPECT_EQ(IsNumericText(c.text, c.count, c.resultWhenEmpty), c.expected);
}

// Digits, commas and points are accepted; signs and blanks are not. Wherever there is text to
// examine, resultWhenEmpty is the opposite of the expected result, so returning it by mistake
// would show. "12a" passes with a count of 2 because the letter is not reached, and a count past
// the end is harmless: "42" with 10 is still numeric. In the accented row a count of 2 covers the
// bytes 31 and C3.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsNumericTextTest,
    ::testing::Values(NumericCase{u"123", 3, false, true}, NumericCase{u"1,5.2", 5, false, true},
                      NumericCase{u"12a", 3, true, false}, NumericCase{u"12a", 2, false, true},
                      NumericCase{u"-1", 2, true, false}, NumericCase{u"1 2", 3, true, false},
                      NumericCase{u"", 0, true, true}, NumericCase{u"", 3, false, false},
                      NumericCase{u"abc", 0, true, true}, NumericCase{u"42", 10, false, true},
                      // Counted in UTF-8 bytes: the first byte of the letter is no digit.
                      NumericCase{u"1\u00E9", 2, true, false},
                      // Digits of other scripts are not digits here.
                      NumericCase{u"\u0661", 1, true, false}));

struct ClampCase {
    int value;
    int minimum;
    int maximum;
    int expected;
};

class ClampIntTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampIntTest, Clamps) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(ClampInt(c.value, c.minimum, c.maximum), c.expected);
}

// Both bounds are inclusive. The extreme int values would overflow in an implementation that
// compares by subtracting.
INSTANTIATE_TEST_SUITE_P(Cases, ClampIntTest,
                         ::testing::Values(ClampCase{5, 0, 10, 5}, ClampCase{-1, 0, 10, 0},
                                           ClampCase{11, 0, 10, 10}, ClampCase{0, 0, 10, 0},
                                           ClampCase{10, 0, 10, 10},
                                           ClampCase{std::numeric_limits<int>::min(), -5, 5, -5},
                                           ClampCase{std::numeric_limits<int>::max(), -5, 5, 5}));

// The two formats are tabled together because they differ only for values that are too small to
// show and for NaN.
struct DoubleTextCase {
    double value;
    std::string full;
    std::string brief;
};

class FormatDoubleTest : public ::testing::TestWithParam<DoubleTextCase> {};

TEST_P(FormatDoubleTest, Formats) {
    const DoubleTextCase& c = GetParam();
    EXPECT_EQ(FormatDouble(c.value), c.full);
    EXPECT_EQ(FormatDoubleShort(c.value), c.brief);
}

// Nonzero values up to 0.0001 in magnitude, the limit included, give "--" in the full form and "0"
// in the short one; 0.00011 is the first row to show digits. A true zero is "0" in both, and
// negative zero loses its sign. Other values keep six significant digits, so 1234567 becomes
// 1.23457e+06.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDoubleTest,
    ::testing::Values(DoubleTextCase{0.00005, "--", "0"}, DoubleTextCase{-0.00005, "--", "0"},
                      DoubleTextCase{0.0001, "--", "0"}, DoubleTextCase{0.0, "0", "0"},
                      DoubleTextCase{-0.0, "0", "0"}, DoubleTextCase{-2.5, "-2.5", "-2.5"},
                      DoubleTextCase{0.00011, "0.00011", "0.00011"},
                      DoubleTextCase{100.0, "100", "100"},
                      DoubleTextCase{1234567.0, "1.23457e+06", "1.23457e+06"},
                      DoubleTextCase{-1e20, "-1e+20", "-1e+20"},
                      DoubleTextCase{1.0 / 3.0, "0.333333", "0.333333"},
                      DoubleTextCase{std::numeric_limits<double>::quiet_NaN(), "--", "0"}));

// Stored numbers read back unchanged where "%g" would have cut them to six digits.
TEST(NumberTextTest, FormatDoubleStoredKeepsFifteenDigits) {
    // The sum of 0.1 and 0.2 is slightly more than 0.3 in binary; fifteen digits round that away,
    // where seventeen would show it.
    const struct {
        double value;
        const char* text;
    } cases[] = {{12.345678, "12.345678"},
                 {1234567.0, "1234567"},
                 {0.1, "0.1"},
                 {0.1 + 0.2, "0.3"},
                 {0.00005, "5e-05"},
                 {-2.5, "-2.5"},
                 {0.0, "0"},
                 {1e20, "1e+20"},
                 {123456789012345.0, "123456789012345"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDoubleStored(c.value), c.text) << c.value;
        // The text has to be stable when it is read and written again. The double itself may
        // change: the sum above comes back as plain 0.3. The streamed value names the failing row,
        // since all rows share one test.
        EXPECT_EQ(FormatDoubleStored(ParseDouble(FormatDoubleStored(c.value))), c.text) << c.value;
    }
}

TEST(NumberTextTest, FormatInt64) {
    EXPECT_EQ(FormatInt64(0), "0");
    EXPECT_EQ(FormatInt64(-42), "-42");
    // The magnitude of the minimum does not fit in int64_t, so negating the value before printing
    // would overflow.
    EXPECT_EQ(FormatInt64(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInt64(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

TEST(NumberTextTest, FormatIpAddressReadsNetworkByteOrder) {
    // htonl puts the constant into network order on any host, so the hex digits can be read from
    // left to right: C0 is 192, A8 is 168, 01 is 1 and 14 is 20. The last two values below are the
    // same in either byte order and need no conversion.
    EXPECT_EQ(FormatIpAddress(htonl(0xC0A80114)), "192.168.1.20");
    EXPECT_EQ(FormatIpAddress(htonl(0x7F000001)), "127.0.0.1");
    EXPECT_EQ(FormatIpAddress(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(FormatIpAddress(0), "0.0.0.0");
}

struct VersionCase {
    uint32_t version;
    uint64_t build;
    std::string expected;
};

class FormatVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FormatVersionTest, Formats) {
    EXPECT_EQ(FormatVersion(GetParam().version, GetParam().build), GetParam().expected);
}

// The top byte and the one below it are the first two numbers, and the low 16 bits are the third:
// 0x0A0B1234 gives 10, 11 and 0x1234 = 4660. The version is printed in decimal, the build in
// lower-case hex without a prefix, so 255 appears as ff.
INSTANTIATE_TEST_SUITE_P(Cases, FormatVersionTest,
                         ::testing::Values(VersionCase{0x05090003, kNoBuild, "5.9.3"},
                                           VersionCase{0x05090003, 255, "5.9.3 build ff"},
                                           VersionCase{0x0A0B1234, 0, "10.11.4660 build 0"},
                                           VersionCase{0xFFFFFFFF, 0x123456789ABCDEF0,
                                                       "255.255.65535 build 123456789abcdef0"}));

struct MacCase {
    uint32_t low;
    uint32_t high;
    std::string dashed;
    std::string plain;
};

class FormatMacAddressTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(FormatMacAddressTest, Formats) {
    const MacCase& c = GetParam();
    EXPECT_EQ(FormatMacAddress(c.low, c.high, true), c.dashed);
    EXPECT_EQ(FormatMacAddress(c.low, c.high, false), c.plain);
}

// Bytes are taken from the least significant end, first from low and then from high: 0x44332211
// gives 11-22-33-44, and 0x6655 adds 55-66. Digits are upper case and every byte keeps its leading
// zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMacAddressTest,
    ::testing::Values(MacCase{0x44332211, 0x6655, "11-22-33-44-55-66", "112233445566"},
                      // The high half of the second word is not used.
                      MacCase{0, 0xFFFF0000, "00-00-00-00-00-00", "000000000000"},
                      MacCase{0xEFBEADDE, 0xFECA, "DE-AD-BE-EF-CA-FE", "DEADBEEFCAFE"}));

TEST(NumberTextTest, FormatDeviceMac) {
    EXPECT_EQ(FormatDeviceMac(0x123456, true), "0A-5C-E1-12-34-56");
    EXPECT_EQ(FormatDeviceMac(0x123456, false), "0A5CE1123456");
    // Only the low 24 bits of the number reach the output, after three bytes that are the same in
    // each of these results. The FF in the top byte is dropped, and the remaining 0000AB fills the
    // last three places.
    EXPECT_EQ(FormatDeviceMac(0xFF0000AB, true), "0A-5C-E1-00-00-AB");
}

// Used by both ParseDoubleTest and ParseFloatTest, whose tables differ where the two parsers
// accept different syntax.
struct ParseCase {
    std::string text;
    double expected;
};

class ParseDoubleTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDoubleTest, Parses) {
    EXPECT_EQ(ParseDouble(GetParam().text), GetParam().expected);
    EXPECT_EQ(ParseDouble(GetParam().text.c_str()), GetParam().expected);
}

// Leading blanks are skipped and reading stops at the first character that does not fit, so "1,5"
// is 1. Text without a number gives 0, which cannot be told from a real zero. Hexadecimal and
// "inf" are accepted, and a value that is too large becomes infinity.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDoubleTest,
                         ::testing::Values(ParseCase{"2.5", 2.5}, ParseCase{"  -1.5e2x", -150.0},
                                           ParseCase{"+3", 3.0}, ParseCase{"1,5", 1.0},
                                           ParseCase{"abc", 0.0}, ParseCase{"", 0.0},
                                           ParseCase{"0x10", 16.0}, ParseCase{"inf", kInfinity},
                                           ParseCase{"1e400", kInfinity}));

TEST(ParseDoubleLimitsTest, NullGivesZero) {
    // The cast picks the pointer overload.
    EXPECT_EQ(ParseDouble(static_cast<const char*>(nullptr)), 0.0);
}

TEST(ParseIntTest, ReadsLikeTheCLibrary) {
    // Values out of range stop at the nearest limit and do not wrap around. A sign has to touch
    // its digits, so "- 4" is 0. The minimum is written as a subtraction because 2147483648 on its
    // own does not fit in an int.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"42", 42},
        {"  -17x", -17},
        {"+5", 5},
        {"3.9", 3},
        {"abc", 0},
        {"", 0},
        {"- 4", 0},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseInt(text), expected) << text;
    }
}

class ParseFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFloatTest, Parses) {
    // The comparison is exact. The row with 0.1 therefore needs double precision: the nearest
    // float to 0.1 is a different number.
    EXPECT_EQ(ParseFloat(GetParam().text), GetParam().expected);
}

// An exponent without digits is ignored, so "1e" is 1. The row with twenty-one decimals has to
// combine its digits and exponent without losing the value, which is exactly 1. The exponent
// 99999999999999999999 does not fit in 64 bits; it must end in infinity, not wrap to some small
// exponent. "0x10" stops at the x and leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFloatTest,
    ::testing::Values(ParseCase{" -1.5e2", -150.0}, ParseCase{"2.5", 2.5}, ParseCase{"0.1", 0.1},
                      ParseCase{"1.2.3", 1.2}, ParseCase{".5", 0.5}, ParseCase{"5.", 5.0},
                      ParseCase{"1e", 1.0}, ParseCase{"1e+2", 100.0}, ParseCase{"5E-3", 0.005},
                      ParseCase{"+7", 7.0}, ParseCase{"\t\n 3", 3.0}, ParseCase{"1,5", 1.0},
                      ParseCase{"abc", 0.0}, ParseCase{"", 0.0}, ParseCase{"00012.500", 12.5},
                      ParseCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      ParseCase{"0.000000000000000000001e21", 1.0}, ParseCase{"1e400", kInfinity},
                      ParseCase{"-1e400", -kInfinity}, ParseCase{"1e-400", 0.0},
                      ParseCase{"1e99999999999999999999", kInfinity},
                      // No hexadecimal and no words, unlike ParseDouble.
                      ParseCase{"0x10", 0.0}, ParseCase{"inf", 0.0}));

// Switches the whole process to a locale whose decimal separator is a comma, as the console's
// setlocale(LC_ALL, "") does on a German desktop, and back to "C" afterwards.
class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same locale has different names on different systems, so the names are tried until
        // one is installed and really uses the comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "nl_NL.UTF-8", "de_DE.ISO-8859-1"}) {
            // The order matters: localeconv describes the current locale, so it is asked only
            // after setlocale has accepted the name.
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                return;
            }
        }
        // A name may have been accepted and still lack the comma, which leaves that locale active;
        // it is reset before the test is skipped.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }

    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// In such a locale the C library's printf would write 2,5 and its strtod would read "2,5" as 2.5.
// The helpers must do neither: the comma ends the number, and the result is 2.
TEST_F(CommaLocaleTest, NumbersUseThePoint) {
    EXPECT_EQ(FormatDouble(2.5), "2.5");
    EXPECT_EQ(FormatDouble(-1234567.0), "-1.23457e+06");
    EXPECT_EQ(FormatDoubleShort(0.25), "0.25");
    EXPECT_EQ(ParseDouble("2.5"), 2.5);
    EXPECT_EQ(ParseDouble("2,5"), 2.0);
    EXPECT_EQ(ParseFloat(" -1.5e2"), -150.0);
    EXPECT_EQ(ParseFloat("2.5"), 2.5);
    EXPECT_EQ(FormatVersion(0x05090003, 0x12345), "5.9.3 build 12345");
    EXPECT_EQ(FormatInt64(-1234567), "-1234567");
}

// The C library's toupper follows the locale and can alter single bytes above ASCII there, which
// would damage UTF-8 sequences. The comparison must give the same 1 as in CompareNoCaseTest.
TEST_F(CommaLocaleTest, CaseMappingStaysAscii) {
    std::string text =
        "stra\xC3\x9F"
        "e \xC3\xA9";
    MakeUpper(text);
    EXPECT_EQ(text,
              "STRA\xC3\x9F"
              "E \xC3\xA9");
    EXPECT_EQ(CompareNoCase("\xC3\xA9", "\xC3\x89"), 1);
}

TEST(Utf8PrefixTest, NeverEndsInsideACharacter) {
    // "a", then e-acute (2 bytes), then the euro sign (3 bytes): 6 bytes in all.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    // The result is a byte count no larger than maxBytes or the text. The characters end after
    // bytes 1, 3 and 6, so those are the only results besides 0. A limit of 2 would cut the
    // e-acute and falls back to 1; limits of 4 and 5 would cut the euro sign and fall back to 3.
    const struct {
        size_t maxBytes;
        size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {100, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Prefix(text, c.maxBytes), c.expected) << c.maxBytes;
    }
}

}  // namespace
