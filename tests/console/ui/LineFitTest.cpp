// A one-line text made to fit a width: its own part cut first, then its end, one ellipsis for
// each cut and never half a UTF-8 character.
#include "console/ui/LineFit.h"
#include "tests/console/ui/TenPixelsACharacter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fit(const std::string& line, size_t begin, size_t end, int width) {
    return LineFit::Fit(line, begin, end, width, TenPixelsACharacter);
}

TEST(LineFitTest, ALineThatFitsStaysAsItIs) {
    EXPECT_EQ(Fit("Heats - Race", 0, 5, 120), "Heats - Race");
    EXPECT_EQ(Fit("", 0, LineFit::kWholeLine, 0), "");
}

TEST(LineFitTest, WithoutAPartTheEndIsCut) {
    EXPECT_EQ(Fit("Heats - Race timing", 0, LineFit::kWholeLine, 100), "Heats - R\xE2\x80\xA6");
    EXPECT_EQ(Fit("\xC3\x85\xC3\x85\xC3\x85\xC3\x85", 0, LineFit::kWholeLine, 30),
              "\xC3\x85\xC3\x85\xE2\x80\xA6");
}

TEST(LineFitTest, ThePartGoesFirstThenTheEnd) {
    // "Heats" is the part.
    EXPECT_EQ(Fit("Heats - Race timing", 0, 5, 180), "Hea\xE2\x80\xA6 - Race timing");
    EXPECT_EQ(Fit("Heats - Race timing", 0, 5, 150), "\xE2\x80\xA6 - Race timing");
    EXPECT_EQ(Fit("Heats - Race timing", 0, 5, 90), "\xE2\x80\xA6 - Race\xE2\x80\xA6");
    // A part in the middle keeps what is before it.
    EXPECT_EQ(Fit("10:30 Heats - Race", 6, 11, 150), "10:30 H\xE2\x80\xA6 - Race");
    // A cut that ends right behind the part's ellipsis adds no second one.
    EXPECT_EQ(Fit("Heats - Race timing", 0, 5, 10), "\xE2\x80\xA6");
}

}  // namespace
