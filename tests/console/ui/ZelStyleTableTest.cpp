// The shared style table and its gradient fill.
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZRecordingDC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reading an id that the table lacks adds an entry, so the unchanged count at the end proves that
// each id read here was among the defaults.
TEST(ZelStyleTableTest, HoldsExactlyTheDefaultColours) {
    CZelStyleTable table;
    table.LoadDefaults();
    EXPECT_EQ(table.GetStyleCount(), 122u);
    // A default of 0 looks the same as the answer for an unknown id; only the count tells the two
    // apart.
    EXPECT_EQ(table.GetStyle(0x10000400), 0u);
    // A COLORREF holds red in its lowest byte, so this is red 0xD4, green 0x2E, blue 0x12.
    EXPECT_EQ(table.GetStyle(0x1000040A), 0x122ED4u);
    EXPECT_EQ(table.GetStyle(0x103), 0x007D00u);
    EXPECT_EQ(table.GetStyle(0x10000103), 0xFFFFFFu);
    EXPECT_EQ(table.GetStyle(0x20000501), 0u);
    EXPECT_EQ(table.GetStyle(0x20000500), 0x808080u);
    EXPECT_EQ(table.GetStyle(0x10000501), RGB(84, 177, 39));
    EXPECT_EQ(table.GetStyleCount(), 122u);  // all of them were defaults
}

TEST(ZelStyleTableTest, AnUnknownIdReadsZeroTwice) {
    CZelStyleTable table;
    table.LoadDefaults();
    EXPECT_EQ(table.GetStyle(0x999), 0u);
    EXPECT_EQ(table.GetStyle(0x999), 0u);
    // The first read stores the missing id and the second finds it, so 122 becomes 123 and not
    // 124.
    EXPECT_EQ(table.GetStyleCount(), 123u);
}

TEST(ZelStyleTableTest, FontsFollowTheDialogFont) {
    CZelStyleTable table;
    table.LoadDefaults();
    EXPECT_EQ(table.GetNormalFont(), ZFontSpec::Points("MS Shell Dlg 2", 8));
    EXPECT_EQ(table.GetBoldFont().weight, 700);
    EXPECT_TRUE(table.GetBoldUnderlinedFont().underline);
    EXPECT_EQ(table.GetLargeFont().height, 21);
    EXPECT_EQ(table.GetLargeBoldFont().weight, 700);
    EXPECT_EQ(table.GetEnlargedFont().height, 12);
    EXPECT_EQ(table.GetHeadingFont(), ZFontSpec::Pixels("MS Shell Dlg 2", 16, 700));
    EXPECT_FALSE(CZelStyleTable::IsClassicTheme());
    EXPECT_EQ(table.GetListBoxBorderColor(), CZelStyleTable::kListBoxBorder);
}

// A size of n gives n - 1 strips, each 2 thick and moved on by 1, so the next strip covers half of
// the one before. Strip i has the colour start + (end - start) * i / (n - 1). For size 10, strip 1
// has red 90 / 9 = 10 and blue 200 - 180 / 9 = 180, which is 0xB4640A. The end colour itself is
// not reached: the last strip stops at 8/9. A size of 1 draws nothing.
TEST(ZelStyleTableTest, GradientStrips) {
    const COLORREF start = RGB(0, 100, 200);
    const COLORREF end = RGB(90, 100, 20);
    const struct {
        int size;
        bool vertical;
        std::vector<std::string> strips;
    } cases[] = {
        {1, false, {}},
        {1, true, {}},
        {2, false, {"FillSolidRect(10,20,12,30,0xC86400)"}},
        {2, true, {"FillSolidRect(10,20,30,22,0xC86400)"}},
        {10,
         false,
         {"FillSolidRect(10,20,12,30,0xC86400)", "FillSolidRect(11,20,13,30,0xB4640A)",
          "FillSolidRect(12,20,14,30,0xA06414)", "FillSolidRect(13,20,15,30,0x8C641E)",
          "FillSolidRect(14,20,16,30,0x786428)", "FillSolidRect(15,20,17,30,0x646432)",
          "FillSolidRect(16,20,18,30,0x50643C)", "FillSolidRect(17,20,19,30,0x3C6446)",
          "FillSolidRect(18,20,20,30,0x286450)"}},
        {10,
         true,
         {"FillSolidRect(10,20,30,22,0xC86400)", "FillSolidRect(10,21,30,23,0xB4640A)",
          "FillSolidRect(10,22,30,24,0xA06414)", "FillSolidRect(10,23,30,25,0x8C641E)",
          "FillSolidRect(10,24,30,26,0x786428)", "FillSolidRect(10,25,30,27,0x646432)",
          "FillSolidRect(10,26,30,28,0x50643C)", "FillSolidRect(10,27,30,29,0x3C6446)",
          "FillSolidRect(10,28,30,30,0x286450)"}},
    };
    for (const auto& row : cases) {
        ZRecordingDC dc;
        // The size applies only along the gradient; the other direction keeps its fixed extent.
        const int right = row.vertical ? 30 : 10 + row.size;
        const int bottom = row.vertical ? 20 + row.size : 30;
        CZelStyleTable::DrawGradientRect(dc, 10, 20, right, bottom, start, end, row.vertical);
        EXPECT_EQ(dc.Calls(), row.strips) << row.size << (row.vertical ? " down" : " across");
    }
}
