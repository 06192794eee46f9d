/*
 * Turns bytes into hex text and back, and checks that the reader gives no value at all, rather
 * than a partial one, for text it refuses.
 */
#include "core/foundation/HexText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(HexTextTest, WritesTwoLowerCaseDigitsAByteAndReadsThemBack) {
    // 0x00 and 0x0F would lose digits if leading zeros were dropped.
    const Bytes bytes = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
    const std::string text = ToHexText(bytes.data(), bytes.size());
    EXPECT_EQ(text, "000fa5ff10");
    EXPECT_EQ(FromHexText(text), bytes);
}

TEST(HexTextTest, ReadsEitherCaseAndRefusesWhatIsNotWholeBytesOfDigits) {
    struct Case {
        std::string_view text;
        std::optional<Bytes> bytes;
    };
    // Signs, blanks and the 0x prefix are what strtol would let through, so a reader built on it
    // would need checks of its own. Empty text is refused too, not read as zero bytes.
    const Case cases[] = {
        {"A5ff", Bytes{0xA5, 0xFF}}, {"", std::nullopt},    {"abc", std::nullopt},
        {"0g", std::nullopt},        {"+1", std::nullopt},  {"-1", std::nullopt},
        {" 1", std::nullopt},        {"12 ", std::nullopt}, {"0x12", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromHexText(c.text), c.bytes) << '"' << c.text << '"';
    }
}

}  // namespace
