/*
 * Pins down how the XML code converts between bytes, UTF-16 units and code points, and how it
 * writes and reads base64. Decoding is lenient while validation is strict, so the same bytes can
 * pass one and fail the other: A0 80 decodes to 0 yet is invalid UTF-8. The decoders move the
 * pointer they are given, and the encoders take an offset and return the next one, so calls can be
 * chained. A null output buffer turns an encoder or the base64 decoder into a size query.
 */
#include "core/foundation/XmlCodePoints.h"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/XmlBase64.h"
#include "tests/core/foundation/XmlTestSupport.h"

namespace {

int32_t DecodeFirst(const std::string& bytes, size_t* used = nullptr) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const int32_t value = DecodeUtf8CodePoint(p, begin + bytes.size());
    // DecodeUtf8CodePoint moves p itself, so its distance from begin is the number of bytes
    // consumed, on failure as well as on success.
    if (used != nullptr) {
        *used = static_cast<size_t>(p - begin);
    }
    return value;
}

TEST(XmlCodePointsTest, DecodesUtf8Leniently) {
    size_t used = 0;
    EXPECT_EQ(DecodeFirst("A"), 'A');
    EXPECT_EQ(DecodeFirst("\xC3\xA9", &used), 0xE9);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(DecodeFirst("\xE2\x82\xAC"), 0x20AC);
    EXPECT_EQ(DecodeFirst("\xF0\x9F\x98\x80", &used), 0x1F600);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(DecodeFirst("\xC0\x80"), 0);  // overlong, accepted
    // The low five bits of A0 and the low six of 80 are all zero, hence 0.
    EXPECT_EQ(DecodeFirst("\xA0\x80"), 0);  // a continuation byte leads two bytes
    EXPECT_EQ(DecodeFirst("\xC3"), -1);     // cut off by the end
    EXPECT_EQ(DecodeFirst("\xE2\x82", &used), -1);
    // The two bytes present are consumed although the third is missing, so a caller going on after
    // -1 does not meet them again.
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(DecodeFirst("\xC3\x41"), -1);
    EXPECT_EQ(DecodeFirst("\xF8\x80\x80\x80\x80"), -1);
    EXPECT_EQ(DecodeFirst(""), -1);
}

TEST(XmlCodePointsTest, Utf8Validity) {
    // Starts at a value none of these calls yields, so the 0 expected below must have been written
    // by the call.
    size_t count = 99;
    EXPECT_TRUE(IsValidUtf8("plain", 5, &count));
    EXPECT_EQ(count, 0u);
    // The count is of multi-byte sequences, not of bytes or characters: two C3 A9 pairs around a t
    // give 2.
    EXPECT_TRUE(IsValidUtf8("\xC3\xA9t\xC3\xA9", 5, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(IsValidUtf8("ab\xE9", 3, nullptr));
    EXPECT_FALSE(IsValidUtf8("\xE2\x82", 2, nullptr));
    // Up to a zero byte only.
    EXPECT_TRUE(IsValidUtf8("a\0\xE9", 3, nullptr));
}

// Well-formed UTF-8 only: what a reader of the text may take for a character, nothing else.
TEST(XmlCodePointsTest, Utf8ValidityIsStrict) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // Two literals are split before their last letter because a hex escape swallows the hex digits
    // after it: unsplit, the b would become part of the escape for byte 80.
    const Case cases[] = {
        {"the lowest two-byte form", "\xC2\x80", true},
        {"the highest three-byte form below the surrogates", "\xED\x9F\xBF", true},
        {"the lowest three-byte form above the surrogates", "\xEE\x80\x80", true},
        {"the highest code point", "\xF4\x8F\xBF\xBF", true},
        {"a stray continuation byte", "a\x80" "b", false},
        {"a continuation byte leading another", "\xA0\x80", false},
        {"an overlong two-byte form", "\xC0\xAF", false},
        {"an overlong two-byte form of a letter", "\xC1\x81", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false},
        {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", false},
        {"a high surrogate", "\xED\xA0\x80", false},
        {"a low surrogate", "\xED\xBF\xBF", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead byte of five bytes", "\xF8\x88\x80\x80\x80", false},
        {"a sequence cut by the next character", "\xE2\x82" "A", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size(), nullptr), c.valid) << c.what;
        EXPECT_EQ(IsUtf8Text(c.bytes), c.valid) << c.what;
    }
    // A text holds no zero byte, wherever it is.
    EXPECT_FALSE(IsUtf8Text(std::string("a\0b", 3)));
    EXPECT_TRUE(IsUtf8Text(""));
}

TEST(XmlCodePointsTest, Utf16CodePoints) {
    // Five units: a, the pair D83D DE00, then DC00 and D800 in the wrong order, which the third
    // read joins to 0 + 0 + 0x10000.
    const std::u16string text = u"a\U0001F600\xDC00\xD800";
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    EXPECT_EQ(DecodeUtf16CodePoint(p, end), 'a');
    EXPECT_EQ(DecodeUtf16CodePoint(p, end), 0x1F600);
    // Two surrogates combine whichever halves they are.
    EXPECT_EQ(DecodeUtf16CodePoint(p, end), ((0xDC00 & 0x3FF) << 10) + (0xD800 & 0x3FF) + 0x10000);
    EXPECT_EQ(DecodeUtf16CodePoint(p, end), -1);
    const std::u16string lone = u"\xD800";
    const char16_t* q = lone.data();
    EXPECT_EQ(DecodeUtf16CodePoint(q, q + 1), -1);
    // A zero unit gives the same -1 as the end of the range, so the value alone does not tell them
    // apart.
    const std::u16string zero(1, u'\0');
    const char16_t* z = zero.data();
    EXPECT_EQ(DecodeUtf16CodePoint(z, z + 1), -1);

    char16_t units[2] = {};
    EXPECT_EQ(EncodeUtf16CodePoint(0x41, nullptr, 3), 4u);
    EXPECT_EQ(EncodeUtf16CodePoint(0x1F600, nullptr, 0), 2u);
    EXPECT_EQ(EncodeUtf16CodePoint(0x1F600, units, 0), 2u);
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, are added to D800 and its lower
    // ten, 0x200, to DC00.
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
}

TEST(XmlCodePointsTest, Utf8Encoding) {
    char bytes[16] = {};
    EXPECT_EQ(EncodeUtf8CodePoint(0x7F, nullptr, 0), 1u);
    EXPECT_EQ(EncodeUtf8CodePoint(0x80, nullptr, 0), 2u);
    EXPECT_EQ(EncodeUtf8CodePoint(0x800, nullptr, 0), 3u);
    EXPECT_EQ(EncodeUtf8CodePoint(0x10000, nullptr, 0), 4u);
    // The offsets run 0, 2, 5, 9, each call writing where the one before stopped.
    size_t end = EncodeUtf8CodePoint(0xE9, bytes, 0);
    end = EncodeUtf8CodePoint(0x20AC, bytes, end);
    end = EncodeUtf8CodePoint(0x1F600, bytes, end);
    EXPECT_EQ(std::string(bytes, end), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(XmlBase64Test, EncodesWithLineBreaks) {
    const auto encode = [](const std::string& bytes) {
        return U8(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    // A break opens the output and also follows a padded group or a full line of 64 characters; an
    // unpadded group on a short line gets none.
    EXPECT_EQ(encode("abc"), "\r\nYWJj");
    EXPECT_EQ(encode("ab"), "\r\nYWI=\r\n");
    EXPECT_EQ(encode("a"), "\r\nYQ==\r\n");
    EXPECT_EQ(encode(""), "\r\n");
    const std::string line(48, '\xFF');
    EXPECT_EQ(encode(line), "\r\n" + std::string(64, '/') + "\r\n");
    EXPECT_EQ(encode(line + "x"), "\r\n" + std::string(64, '/') + "\r\neA==\r\n");
}

TEST(XmlBase64Test, Decodes) {
    const std::u16string text = u"\r\nYWJj\r\nZA==\r\n";
    // The size query returns a bound taken from the text length, 14 / 4 * 3 + 3 = 12, though only
    // four bytes come out.
    EXPECT_EQ(Base64Decode(text, nullptr, 0), text.size() / 4 * 3 + 3);
    uint8_t buffer[16] = {};
    ASSERT_EQ(Base64Decode(text, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "abcd");
    // The next group does not fit.
    EXPECT_EQ(Base64Decode(text, buffer, 3), 0u);
    // A cut-off group is dropped; characters outside the alphabet count as 0.
    ASSERT_EQ(Base64Decode(u"YWJjZA", buffer, sizeof buffer), 3u);
    // A and the unknown star both count as 0, and the two padding signs leave one byte.
    ASSERT_EQ(Base64Decode(u"A*==", buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], 0);
    const std::string bytes = "\x00\x01\xFE\xFF binary";
    const std::u16string encoded =
        Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    uint8_t back[32] = {};
    ASSERT_EQ(Base64Decode(encoded, back, sizeof back), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), bytes.size()), bytes);
}

}  // namespace
