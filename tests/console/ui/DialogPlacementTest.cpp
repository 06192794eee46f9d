// Where a dialog that remembers its place opens, against a scripted screen.
#include "console/ui/DialogPlacement.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The area the cases test against is already reduced by the margin, so a rectangle can lie on the
// real screen and still count as out of sight.
const ZRect kScreen = DialogPlacement::VisibleArea({0, 0, 1920, 1040});
const ZRect kTemplate{100, 80, 500, 380};  // 400 × 300

}  // namespace

TEST(DialogPlacementTest, TheVisibleAreaIsTheScreenLessFortyPixelsEachSide) {
    EXPECT_EQ(kScreen, (ZRect{40, 40, 1880, 1000}));
}

// A stored rectangle that overlaps the visible area is used as it is, or with the template's size
// if keepSize is set: 200 + 400 = 600 and 150 + 300 = 450. Without an overlap the template size
// applies and the dialog is centred, as with top -900, which gives bottom -600. Touching the area
// at (40, 40) is no overlap. At INT_MAX the right side stays at INT_MAX, because adding 400 would
// overflow.
TEST(DialogPlacementTest, Cases) {
    const struct {
        const char* label;
        bool saved;
        ZRect stored;
        bool keepSize;
        ZRect rect;
        bool centre;
    } cases[] = {
        {"never saved keeps the template", false, {}, false, kTemplate, false},
        {"never saved, keepSize", false, {}, true, kTemplate, false},
        {"saved rectangle restored",
         true,
         {200, 150, 900, 650},
         false,
         {200, 150, 900, 650},
         false},
        {"keepSize restores only the position",
         true,
         {200, 150, 900, 650},
         true,
         {200, 150, 600, 450},
         false},
        {"partly visible is kept",
         true,
         {1800, 900, 2300, 1300},
         false,
         {1800, 900, 2300, 1300},
         false},
        {"wholly right of the screen centres",
         true,
         {2500, 100, 2900, 400},
         false,
         {2500, 100, 2900, 400},
         true},
        {"wholly above centres, keeping the template size",
         true,
         {100, -900, 900, -100},
         false,
         {100, -900, 500, -600},
         true},
        {"keepSize at the end of the numbers",
         true,
         {INT_MAX, 150, INT_MAX, 650},
         true,
         {INT_MAX, 150, INT_MAX, 450},
         true},
        {"inside the 40-pixel margin only centres",
         true,
         {0, 0, 40, 40},
         false,
         {0, 0, 400, 300},
         true},
    };
    for (const auto& row : cases) {
        // Each row gets its own profile, so that a place saved for one row is not what the next
        // one loads.
        TestProfile test;
        if (row.saved) {
            DialogPlacement::Save(test.Profile(), "CompetitorDatabase", row.stored);
        }
        const auto decision = DialogPlacement::Load(test.Profile(), "CompetitorDatabase",
                                                    row.keepSize, kTemplate, kScreen);
        EXPECT_EQ(decision.rect, row.rect) << row.label;
        EXPECT_EQ(decision.centreOnParent, row.centre) << row.label;
    }
}

TEST(DialogPlacementTest, SavesTheFourSidesUnderTheName) {
    TestProfile test;
    DialogPlacement::Save(test.Profile(), "PassingCounterScreen", {10, 20, 330, 260});
    // The file text is compared only once the flush has succeeded.
    ASSERT_TRUE(test.Profile().Flush());
    // The file order is top, left, bottom, right, unlike ZRect's left, top, right, bottom; four
    // different numbers would expose a swap.
    EXPECT_EQ(test.FileText(),
              "[Window]\r\n"
              "PassingCounterScreenTop=20\r\n"
              "PassingCounterScreenLeft=10\r\n"
              "PassingCounterScreenBottom=260\r\n"
              "PassingCounterScreenRight=330\r\n");
}
