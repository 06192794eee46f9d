/*
 * Checks conversions between UTF-8, UTF-16 and numbered code pages against literal byte sequences.
 * Tables of cases feed parameterized tests, while plain tests cover long texts, embedded NULs,
 * null pointers and unknown pages. In these expectations malformed input turns into U+FFFD on the
 * way to Unicode, a character that a code page lacks turns into that page's question mark, and an
 * unknown page gives an empty string. The ANSI code page is process-wide state, so the test that
 * changes it holds a guard that puts the old value back.
 */
#include "core/foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// U+FFFD as its three UTF-8 bytes, for the tables whose expected text is UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// Restores the process-wide ANSI code page when a test changed it.
class AnsiCodePageGuard {
public:
    // Remembers the page at construction, so the guard has to exist before the first
    // SetAnsiCodePage call of a test.
    AnsiCodePageGuard() : m_saved(GetAnsiCodePage()) {}
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later
    // tests in the process still start from the old page.
    ~AnsiCodePageGuard() { SetAnsiCodePage(m_saved); }
    // A copy would restore the page a second time, at the end of its own life, and could undo a
    // change made in between.
    AnsiCodePageGuard(const AnsiCodePageGuard&) = delete;
    AnsiCodePageGuard& operator=(const AnsiCodePageGuard&) = delete;

private:
    unsigned m_saved;
};

// The same text in both encodings. It has to be well-formed and free of NULs, because the test
// also sends it through the pointer forms and expects an exact round trip.
struct UnicodeCase {
    std::string utf8;
    std::u16string utf16;
};

class UnicodeRoundTripTest : public ::testing::TestWithParam<UnicodeCase> {};

// Runs each pair through the length forms and the pointer forms in both directions.
// WStringToUtf8NoCheck is compared only here, on well-formed input, where it has to agree with
// WStringToUtf8.
TEST_P(UnicodeRoundTripTest, ConvertsBothWays) {
    const UnicodeCase& c = GetParam();
    EXPECT_EQ(Utf8StringToWide(c.utf8), c.utf16);
    EXPECT_EQ(WStringToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(WStringToUtf8NoCheck(c.utf16), c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8.c_str()), c.utf16);
    EXPECT_EQ(WideToUtf8(c.utf16.c_str()), c.utf8);
}

// Several cases sit on the edges of the encoding: U+07FF is the last two-byte character, U+0800
// the first three-byte one and U+10FFFF the last code point. A genuine U+FFFD in the input must
// pass through like any other character. Some literals are split because a \x escape swallows
// every hex digit after it: "\x9E" directly followed by b would be read as the single value 0x9EB.
INSTANTIATE_TEST_SUITE_P(Cases, UnicodeRoundTripTest,
                         ::testing::Values(UnicodeCase{"", u""},
                                           UnicodeCase{"plain ASCII", u"plain ASCII"},
                                           UnicodeCase{"\xC3\xA9", u"\u00E9"},
                                           UnicodeCase{"\xE2\x82\xAC 5", u"\u20AC 5"},
                                           UnicodeCase{"\xEF\xBF\xBD", u"\uFFFD"},
                                           // U+1D11E needs a surrogate pair in UTF-16.
                                           UnicodeCase{"a\xF0\x9D\x84\x9E"
                                                       "b",
                                                       u"a\U0001D11Eb"},
                                           UnicodeCase{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                                           UnicodeCase{"\xDF\xBF\xE0\xA0\x80", u"\u07FF\u0800"}));

// The expected text is kept in UTF-16; the test derives the UTF-8 form from it with WStringToUtf8,
// so one table serves both checks.
struct IllFormedUtf8Case {
    std::string utf8;
    std::u16string expected;
};

class IllFormedUtf8Test : public ::testing::TestWithParam<IllFormedUtf8Case> {};

TEST_P(IllFormedUtf8Test, EachIllFormedPieceBecomesOneReplacementCharacter) {
    const IllFormedUtf8Case& c = GetParam();
    const std::u16string wide = Utf8StringToWide(c.utf8);
    EXPECT_EQ(wide, c.expected);
    // Code page 65001 repairs the same way without leaving UTF-8.
    EXPECT_EQ(Utf8ToCodePage(c.utf8, 65001), WStringToUtf8(c.expected));
    // With page 65001 source and target are both UTF-8, so this direction, too, has to repair the
    // text and not hand the bytes back as they came.
    EXPECT_EQ(CodePageStringToUtf8(c.utf8, 65001), WStringToUtf8(c.expected));
}

// The number of replacements follows from how far a sequence could still have become a character.
// In E2 82 "A" the two bytes are a valid beginning, so together they give one U+FFFD and "A"
// survives. In E0 80 80 the second byte cannot follow E0, so each of the three bytes is replaced
// alone. F4 90 80 80 would lie above U+10FFFF and gives four. The last case shows that conversion
// picks up again right after a bad byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormedUtf8Test,
    ::testing::Values(IllFormedUtf8Case{"\x80", u"\uFFFD"},    // lone trailing byte
                      IllFormedUtf8Case{"a\xC3", u"a\uFFFD"},  // cut off at the end
                      IllFormedUtf8Case{"\xE2\x82"
                                        "A",
                                        u"\uFFFDA"},                   // cut off before ASCII
                      IllFormedUtf8Case{"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong "/"
                      IllFormedUtf8Case{"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // overlong NUL
                      IllFormedUtf8Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
                      IllFormedUtf8Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      IllFormedUtf8Case{"\xF0\x9F\x98"
                                        "x",
                                        u"\uFFFDx"},
                      IllFormedUtf8Case{"\xFF\xFE", u"\uFFFD\uFFFD"},
                      IllFormedUtf8Case{"\xC3\xA9\x80\xC3\xA9", u"\u00E9\uFFFD\u00E9"}));

struct LoneSurrogateCase {
    std::u16string utf16;
    std::string expected;
};

class LoneSurrogateTest : public ::testing::TestWithParam<LoneSurrogateCase> {};

TEST_P(LoneSurrogateTest, BecomesReplacementCharacter) {
    EXPECT_EQ(WStringToUtf8(GetParam().utf16), GetParam().expected);
}

// In the last case the first D800 is alone, while the second one pairs with DC00 to U+10000, the
// bytes F0 90 80 80. A failed pairing must therefore not use up the unit that follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoneSurrogateTest,
    ::testing::Values(LoneSurrogateCase{u"a\xD800", "a" + kReplacement},
                      LoneSurrogateCase{u"\xD800"
                                        "b",
                                        kReplacement + "b"},
                      LoneSurrogateCase{u"\xDC00", kReplacement},
                      // A low surrogate before a high one is no pair.
                      LoneSurrogateCase{u"\xDC00\xD800", kReplacement + kReplacement},
                      LoneSurrogateCase{u"\xD800\xD800\xDC00", kReplacement + "\xF0\x90\x80\x80"}));

TEST(TextEncodingTest, LengthFormsKeepEmbeddedNulsPointerFormsStopThere) {
    // The explicit length of 3 matters: built from the bare literal, the string would end at the
    // NUL and hold only "a".
    const std::string utf8("a\0b", 3);
    const std::u16string utf16(u"a\0b", 3);
    EXPECT_EQ(Utf8StringToWide(utf8), utf16);
    EXPECT_EQ(WStringToUtf8(utf16), utf8);
    EXPECT_EQ(Utf8ToWide(utf8.c_str()), u"a");
    EXPECT_EQ(WideToUtf8(utf16.c_str()), "a");
    EXPECT_EQ(CodePageStringToUtf8(std::string("x\0y", 3), 1252), std::string("x\0y", 3));
}

TEST(TextEncodingTest, AppendingCutsNoCharacterWhereverItFalls) {
    // Long texts are converted a piece at a time; each character lands on every cut in turn.
    const std::pair<std::string, std::u16string> characters[] = {
        {"\xC3\xA9", u"\u00E9"}, {"\xE2\x82\xAC", u"\u20AC"}, {"\xF0\x9F\x8F\x81", u"\U0001F3C1"}};
    // With 4088 to 4100 bytes in front, offset 4096 falls before, inside and after the character.
    // The three-byte euro sign, for example, straddles it when 4094 or 4095 bytes come first.
    for (const auto& [utf8, utf16] : characters) {
        for (size_t before = 4088; before <= 4100; ++before) {
            // The text already in the output shows that the function appends and does not
            // overwrite.
            std::u16string out = u"kept";
            // The 5000 trailing bytes make every input longer than 9000 bytes, so the text goes on
            // well past the place where the character sits.
            AppendUtf8AsUtf16(std::string(before, 'a') + utf8 + std::string(5000, 'b'), out);
            EXPECT_EQ(out, u"kept" + std::u16string(before, u'a') + utf16 +
                               std::u16string(5000, u'b'))
                << before;
        }
    }
}

TEST(TextEncodingTest, AsciiRunsAroundOtherCharacters) {
    // Runs of ASCII go many bytes at a time: another character at every place in such a run.
    for (size_t at = 0; at <= 40; ++at) {
        // The index runs to 40 inclusive, so the two-byte character also stands before the first x
        // and after the last one.
        std::string text(40, 'x');
        text.insert(at, "\xC3\xA9");
        std::u16string expected(40, u'x');
        expected.insert(at, u"\u00E9");
        EXPECT_EQ(Utf8StringToWide(text), expected) << at;
        // The appending form has to give the same result as the returning form when it starts from
        // an empty string.
        std::u16string appended;
        AppendUtf8AsUtf16(text, appended);
        EXPECT_EQ(appended, expected) << at;
    }
}

TEST(TextEncodingTest, NullPointersGiveEmptyTexts) {
    EXPECT_EQ(WideToUtf8(nullptr), "");
    EXPECT_EQ(Utf8ToWide(nullptr), u"");
    // Page 1252 is a supported one, so the empty result comes from the null pointer and not from
    // the failure that an unknown page causes.
    EXPECT_EQ(CodePageToUtf8(nullptr, 1252), "");
}

// Both directions share this type: ToCodePageTest reads utf8 and expects encoded, FromCodePageTest
// does the reverse. Rows that lose information, such as a euro sign turned into "?", fit only the
// first table.
struct CodePageCase {
    std::string utf8;
    unsigned codePage;
    std::string encoded;
};

class ToCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(ToCodePageTest, Converts) {
    const CodePageCase& c = GetParam();
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.encoded);
}

// A character that the page lacks gives one question mark, however many bytes or units it takes:
// U+1D11E is four UTF-8 bytes and two UTF-16 units, yet becomes a single "?". Pages 1200 and 1201
// are UTF-16 in little-endian and big-endian order, so "a" is 61 00 in one and 00 61 in the other.
// Their literals contain NULs and need an explicit length. U+1D11E in page 1200 is the pair D834
// DD1E with the low byte of each unit first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToCodePageTest,
    ::testing::Values(
        CodePageCase{"\xE2\x82\xAC", 437, "?"},  // euro absent from 437
        CodePageCase{"\xE2\x82\xAC", 1252, "\x80"}, CodePageCase{"\xE2\x82\xAC", 28591, "?"},
        CodePageCase{"\xE2\x82\xAC", 28605, "\xA4"}, CodePageCase{"\xC3\xA9", 437, "\x82"},
        CodePageCase{"\xC3\xA9", 850, "\x82"}, CodePageCase{"\xC3\xA9", 1252, "\xE9"},
        CodePageCase{"\xC5\x81", 1250, "\xA3"}, CodePageCase{"\xD0\x96", 1251, "\xC6"},
        // No best fit: an accented letter does not lose its accent.
        CodePageCase{"\xC3\xA4\xC3\xA9", 20127, "??"},
        CodePageCase{"a\xCE\xA9"
                     "b",
                     1252, "a?b"},
        CodePageCase{"a\xF0\x9D\x84\x9E"
                     "b",
                     1252, "a?b"},
        // An ill-formed byte becomes U+FFFD, which 1252 lacks.
        CodePageCase{"a\xFF"
                     "b",
                     1252, "a?b"},
        CodePageCase{"\xE6\x97\xA5\xE6\x9C\xAC", 932, "\x93\xFA\x96\x7B"},
        // The stateful encoding returns to ASCII at the end.
        CodePageCase{"\xE6\x97\xA5\xE6\x9C\xAC", 50220, "\x1B$BF|K\\\x1B(B"},
        // EBCDIC has its own question mark.
        CodePageCase{"A\xE2\x82\xAC", 37, "\xC1\x6F"}, CodePageCase{"\xC3\xA9", 65001, "\xC3\xA9"},
        CodePageCase{"a\xC3\xA9", 1200, std::string("a\0\xE9\0", 4)},
        CodePageCase{"a\xC3\xA9", 1201, std::string("\0a\0\xE9", 4)},
        CodePageCase{"\xF0\x9D\x84\x9E", 1200, "\x34\xD8\x1E\xDD"}, CodePageCase{"", 1252, ""}));

class FromCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(FromCodePageTest, Converts) {
    const CodePageCase& c = GetParam();
    EXPECT_EQ(CodePageStringToUtf8(c.encoded, c.codePage), c.utf8);
}

// Byte A4 is the currency sign in 28591, although 28605 uses the same byte for the euro. In page
// 1200 an odd byte left at the end becomes one U+FFFD. The bytes 00 D8 form the lone surrogate
// D800, which is replaced while the "a" after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromCodePageTest,
    ::testing::Values(CodePageCase{"\xE2\x82\xAC", 1252, "\x80"},
                      CodePageCase{"\xC3\xA9", 437, "\x82"},
                      CodePageCase{"\xC2\xA4", 28591, "\xA4"},
                      CodePageCase{"\xD0\x96", 1251, "\xC6"},
                      CodePageCase{"\xE6\x97\xA5\xE6\x9C\xAC", 932, "\x93\xFA\x96\x7B"},
                      CodePageCase{"\xE6\x97\xA5\xE6\x9C\xAC", 50220, "\x1B$BF|K\\\x1B(B"},
                      // A byte that the code page leaves undefined.
                      CodePageCase{"a" + kReplacement + "b", 1252,
                                   "a\x81"
                                   "b"},
                      CodePageCase{"a" + kReplacement, 20127, "a\xE9"},
                      // A lead byte cut off by the end of the text.
                      CodePageCase{"a" + kReplacement, 932, "a\x93"},
                      CodePageCase{"a\xC3\xA9", 1200, std::string("a\0\xE9\0", 4)},
                      CodePageCase{"a\xC3\xA9", 1201, std::string("\0a\0\xE9", 4)},
                      CodePageCase{"a" + kReplacement, 1200, std::string("a\0\xE9", 3)},
                      CodePageCase{kReplacement + "a", 1200,
                                   std::string("\x00\xD8"
                                               "a\0",
                                               4)},
                      CodePageCase{"\xC3\xA9", 65001, "\xC3\xA9"}));

TEST(TextEncodingTest, PointerFormReadsUpToTheTerminator) {
    EXPECT_EQ(CodePageToUtf8("caf\xE9", 1252), "caf\xC3\xA9");
}

// Failure is reported as an empty string, which is also the result for empty text. Code that has
// to tell the two apart must ask IsCodePageSupported.
TEST(TextEncodingTest, UnknownCodePageFails) {
    constexpr unsigned kUnknown = 12345;
    EXPECT_FALSE(IsCodePageSupported(kUnknown));
    EXPECT_EQ(Utf8ToCodePage("abc", kUnknown), "");
    EXPECT_EQ(CodePageStringToUtf8("abc", kUnknown), "");
    EXPECT_EQ(CodePageToUtf8("abc", kUnknown), "");
}

class SupportedCodePageTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(SupportedCodePageTest, IsSupported) {
    EXPECT_TRUE(IsCodePageSupported(GetParam()));
}

// Page 0 counts as supported because it stands for the current ANSI page, as
// AnsiIsWindows1252UntilChanged shows.
INSTANTIATE_TEST_SUITE_P(Cases, SupportedCodePageTest,
                         ::testing::Values(0u, 37u, 437u, 850u, 852u, 866u, 874u, 932u, 936u, 949u,
                                           950u, 1200u, 1201u, 1250u, 1251u, 1252u, 1253u, 1254u,
                                           1255u, 1256u, 1257u, 1258u, 10000u, 20127u, 20866u,
                                           21866u, 28591u, 28592u, 28605u, 50220u, 51932u, 51949u,
                                           54936u, 65000u, 65001u));

TEST(TextEncodingTest, Windows1252RoundTripsEveryDefinedByte) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string encoded(1, static_cast<char>(byte));
        const std::string utf8 = CodePageStringToUtf8(encoded, 1252);
        // Windows-1252 assigns no character to these five bytes. They are checked in one direction
        // only, since the U+FFFD they decode to has no byte in 1252 to return to.
        const bool undefined =
            byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        if (undefined) {
            EXPECT_EQ(utf8, kReplacement) << byte;
        } else {
            EXPECT_EQ(Utf8ToCodePage(utf8, 1252), encoded) << byte;
        }
    }
}

TEST(TextEncodingTest, Windows1252RoundTripsText) {
    // The quotation marks and the euro sign map to 84, 93 and 80, in the range where Windows-1252
    // differs from ISO 8859-1.
    const std::string text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x80\x9E"
        "caf\xC3\xA9\xE2\x80\x9C \xE2\x82\xAC 5";
    const std::string encoded = Utf8ToCodePage(text, 1252);
    EXPECT_EQ(encoded,
              "Gr\xFC\xDF"
              "e \x84"
              "caf\xE9\x93 \x80 5");
    EXPECT_EQ(CodePageStringToUtf8(encoded, 1252), text);
}

TEST(TextEncodingTest, AnsiIsWindows1252UntilChanged) {
    // Has to come before the first SetAnsiCodePage call, so that the saved page is the one the
    // process had on entry.
    AnsiCodePageGuard guard;
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
    EXPECT_EQ(CodePageStringToUtf8("\x80", 0), "\xE2\x82\xAC");

    // ASSERT and not EXPECT: the next checks mean nothing if the switch to 1251 did not happen.
    ASSERT_TRUE(SetAnsiCodePage(1251));
    EXPECT_EQ(Utf8ToAnsi("\xD0\x96"), "\xC6");
    EXPECT_EQ(Utf8ToCodePage("\xD0\x96", 0), "\xC6");
    EXPECT_EQ(CodePageToUtf8("\xC6", 0), "\xD0\x96");

    // A rejected page must leave the previous one in force, here 1251, and not fall back to the
    // default.
    EXPECT_FALSE(SetAnsiCodePage(12345));
    EXPECT_EQ(GetAnsiCodePage(), 1251u);

    // Setting 0 selects the default page, and GetAnsiCodePage then reports 1252, not 0.
    ASSERT_TRUE(SetAnsiCodePage(0));
    EXPECT_EQ(GetAnsiCodePage(), 1252u);
}

// start and count are in UTF-16 units, although text and expected are UTF-8.
struct SubstringCase {
    std::string text;
    size_t start;
    size_t count;
    std::string expected;
};

class Utf8SubstringTest : public ::testing::TestWithParam<SubstringCase> {};

TEST_P(Utf8SubstringTest, CountsUtf16Units) {
    const SubstringCase& c = GetParam();
    EXPECT_EQ(Utf8Substring(c.text, c.start, c.count), c.expected);
}

// In "a", U+1D11E, "b" the units are a=0, the pair=1 and 2, b=3. Start 3 therefore yields "b", and
// one unit from 1 takes only the high surrogate, which comes out as U+FFFD. A count past the end
// is cut to what is there, and a start exactly at the end gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8SubstringTest,
                         ::testing::Values(SubstringCase{"a\xC3\xA9"
                                                         "b",
                                                         1, 1, "\xC3\xA9"},
                                           SubstringCase{"a\xC3\xA9"
                                                         "b",
                                                         1, 2,
                                                         "\xC3\xA9"
                                                         "b"},
                                           // The pair of U+1D11E counts as two units.
                                           SubstringCase{"a\xF0\x9D\x84\x9E"
                                                         "b",
                                                         1, 2, "\xF0\x9D\x84\x9E"},
                                           SubstringCase{"a\xF0\x9D\x84\x9E"
                                                         "b",
                                                         3, 1, "b"},
                                           // Half a pair is a lone surrogate.
                                           SubstringCase{"a\xF0\x9D\x84\x9E"
                                                         "b",
                                                         1, 1, kReplacement},
                                           SubstringCase{"abc", 1, 100, "bc"},
                                           SubstringCase{"abc", 3, 1, ""},
                                           SubstringCase{"", 0, 5, ""}));

TEST(Utf8SubstringLimitsTest, StartBeyondTheEndThrows) {
    try {
        // The text has three bytes but only two UTF-16 units, so 3 is out of range although it
        // equals the byte length.
        Utf8Substring("a\xC3\xA9", 3, 1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        // The wording is compared as well, which is why the test catches the exception itself:
        // EXPECT_THROW checks only the type.
        EXPECT_STREQ(error.what(), "invalid string position");
    }
}

}  // namespace
