/*
 * Checks that a face name is cut to at most 31 UTF-16 units, and that a font record turned into a
 * drawing font and back over a base record keeps the base's charSet, width and strikeOut.
 */
#include "console/ui/LogFont.h"
#include "tests/console/kit/SampleLogFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {


TEST(LogFontTest, FaceNamesAreCutToWhatAFontHoldsOnACharacterBoundary) {
    EXPECT_EQ(LogFont::CutFaceName(std::string(40, 'a')), std::string(31, 'a'));
    // 30 letters and then a character of two UTF-16 units: it no longer fits whole.
    const std::string wide = std::string(30, 'b') + "\xF0\x9D\x90\x80" + "c";
    // 30 letters and 2 units make 32, one over the limit, so the cut falls before the whole
    // character; the c behind it is not pulled into the free unit.
    EXPECT_EQ(LogFont::CutFaceName(wide), std::string(30, 'b'));
    const std::string accented = "Fonte \xC3\xA0 Acc\xC3\xA9nt";  // "Fonte à Accént"
    EXPECT_EQ(LogFont::CutFaceName(accented), accented);
}

TEST(LogFontTest, TheFontMapsToTheDrawingFontAndBackKeepingTheOtherFields) {
    const ZFontSpec drawn = LogFont::ToFontSpec(SampleLogFont());
    EXPECT_EQ(drawn.face, "Fira Sans Condensed");
    EXPECT_EQ(drawn.height, 27);
    EXPECT_FALSE(drawn.inPoints);
    EXPECT_EQ(drawn.weight, 600);
    EXPECT_TRUE(drawn.italic);
    EXPECT_TRUE(drawn.underline);
    EXPECT_EQ(drawn.escapement, 900) << "900 is text turned up by a right angle";
    EXPECT_EQ(LogFont::ToFontSpec(LogFont{}).height, 16);
    EXPECT_EQ(LogFont::ToFontSpec(LogFont{}).weight, 400);

    const LogFont chosen =
        LogFont::FromFontSpec(ZFontSpec::Points("DejaVu Sans", 24, 400), SampleLogFont());
    // 24 * 96 / 72 = 32, stored with a minus sign.
    EXPECT_EQ(chosen.height, -32) << "24 points at 96 pixels to the inch";
    EXPECT_EQ(chosen.weight, 400);
    EXPECT_EQ(chosen.italic, 0);
    EXPECT_EQ(chosen.faceName, "DejaVu Sans");
    EXPECT_EQ(chosen.charSet, 238) << "the fields the drawing font lacks are kept";
    EXPECT_EQ(chosen.width, 11);
    EXPECT_EQ(chosen.strikeOut, 1);
    // The conversion applies the same cut, so a face of 40 letters comes back as 31.
    EXPECT_EQ(
        LogFont::FromFontSpec(ZFontSpec::Pixels(std::string(40, 'f'), 20), {}).faceName.size(),
        31u);
}

}  // namespace
