/*
 * Checks a competitor's colour, the state Init leaves behind, and the rectangles Step derives for
 * painting. Init has to run before Step, because the label's half-width that widens the rectangle
 * comes from it. Step then combines that width with the core's scale and the screen position, and
 * merges the result with the previously drawn rectangle to decide what needs repainting.
 */
#include "tracksim/TCompetitor.h"

#include "tracksim/Core.h"

#include <gtest/gtest.h>

namespace {

TEST(TCompetitorTest, ColourIsLiftedWhenTooDark) {
    struct Case {
        int number;
        COLORREF colour;
    };
    // Sums of 211 and 240 are lifted while 360 is kept. The lift works per channel modulo 256: 225
    // + 50 = 275 leaves 19.
    const Case cases[] = {
        {1, SimRgb(67, 115, 179)},  // 17, 65, 129: sum 211, lifted by 50
        {15, SimRgb(0, 210, 150)},  // sum 360, kept
        {255, SimRgb(50, 50, 50)},  // all 0
        {180, SimRgb(50, 19, 65)},  // 0, 225, 15: the lift wraps green past 255
        {254, SimRgb(238, 190, 126)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CTCompetitor::ColourOf(c.number), c.colour);
        CTCompetitor competitor;
        // The colours need no core, so null is enough here.
        competitor.Init(nullptr, c.number, c.number);
        EXPECT_EQ(competitor.colourA, c.colour);
        EXPECT_EQ(competitor.colourB, c.colour);
    }
}

TEST(TCompetitorTest, InitNamesTheCompetitorAndResetsItsRace) {
    CCore core;
    CTCompetitor competitor;
    // These differ from the values expected below, so a field that Init failed to reset would
    // show.
    competitor.laps = 12;
    competitor.state = 6;
    competitor.lastCross = 5000;
    competitor.totalTime = 99;
    competitor.distance = 4.5;
    competitor.inPit = 1;
    // The number and name come from the second argument and the colour from the third, hence 123
    // with the colour of 7.
    competitor.Init(&core, 123, 7);

    EXPECT_EQ(competitor.core, &core);
    EXPECT_EQ(competitor.number, 123);
    EXPECT_EQ(competitor.name, "123");
    EXPECT_EQ(competitor.labelHalfWidth, 12);
    EXPECT_EQ(competitor.colourA, CTCompetitor::ColourOf(7));
    EXPECT_EQ(competitor.laps, 0);
    EXPECT_EQ(competitor.state, 0);
    EXPECT_EQ(competitor.lastCross, -1);
    EXPECT_EQ(competitor.totalTime, 0);
    EXPECT_DOUBLE_EQ(competitor.distance, 0);
    EXPECT_EQ(competitor.inPit, 0);
    EXPECT_EQ(competitor.kindBits, 1);
    EXPECT_EQ(competitor.retireLap, -1);
}

TEST(TCompetitorTest, StepFramesTheBadgeAndLabelAndFindsWhetherItShows) {
    struct Case {
        const char* name;
        int number;
        double scale;
        int x;
        int y;
        SimRect previous;
        SimRect rect;
        // The union of the previous and the new rectangle. An empty previous one adds nothing, so
        // it does not stretch the result to 0, 0.
        SimRect dirty;
        // Follows the dirty rectangle, not the new one: in the last case the new one ends at x
        // -35, but the dirty one reaches x 40 and so still shows.
        int visible;
    };
    // For 123 the half-width is 12, so the left side is 100 - 12 - 15 = 73; at scale 5 the badge's
    // 7 × 5 = 35 exceeds 15 and gives 65.
    const Case cases[] = {
        // Label half-width 0: 15 pixels either side, 7 × scale above, 7 × scale + 30 below.
        {"inside", 7, 1, 100, 100, {}, {85, 93, 115, 137}, {85, 93, 115, 137}, 1},
        {"three digits", 123, 1, 100, 100, {}, {73, 93, 127, 137}, {73, 93, 127, 137}, 1},
        // The badge wider than the label.
        {"large scale", 7, 5, 100, 100, {}, {65, 65, 135, 165}, {65, 65, 135, 165}, 1},
        {"across the left side", 7, 1, -10, 100, {}, {-25, 93, 5, 137}, {-25, 93, 5, 137}, 1},
        {"outside", 7, 1, -50, 100, {}, {-65, 93, -35, 137}, {-65, 93, -35, 137}, 0},
        {"below", 7, 1, 400, 610, {}, {385, 603, 415, 647}, {385, 603, 415, 647}, 0},
        // Leaving the area: the last drawn place still needs repainting.
        {"outside after inside",
         7,
         1,
         -50,
         100,
         {10, 10, 40, 54},
         {-65, 93, -35, 137},
         {-65, 10, 40, 137},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCore core;
        core.SetClientSize(800, 600);
        core.scale = c.scale;
        CTCompetitor competitor;
        competitor.Init(&core, c.number, c.number);
        competitor.screenX = c.x;
        competitor.screenY = c.y;
        competitor.previousRect = c.previous;
        competitor.Step();
        EXPECT_EQ(competitor.rect, c.rect);
        EXPECT_EQ(competitor.dirtyRect, c.dirty);
        EXPECT_EQ(competitor.visible, c.visible);
    }
}

}  // namespace
