/*
 * Checks how a loop takes its lane code, colour and defaults from its kind, how LayoutMarker turns
 * a track point into marker corners, a label place, font values and a visibility flag, and how
 * CCore picks its active loops. The marker tests fill a CTrackPoint by hand and set scale and
 * client size on a fresh CCore, so the expected pixels do not depend on a track layout.
 * LayoutMarker works from these values when it is called, so they are set first. The last test
 * follows a core's loops through RebuildActiveLoops and ClearLoops.
 */
#include "tracksim/Loop.h"

#include "tracksim/Core.h"
#include "tracksim/TrackPoint.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(LoopTest, KindGivesLaneCodeColourAndDefaults) {
    struct Case {
        int kind;
        int laneCode;
        COLORREF colour;
    };
    const Case cases[] = {
        {CLoop::kTrack, 1, SimRgb(0, 255, 0)},      {CLoop::kPit, 3, SimRgb(0, 255, 255)},
        {CLoop::kFinish, 1, SimRgb(255, 255, 255)}, {CLoop::kPitFinish, 3, SimRgb(255, 255, 255)},
        {CLoop::kPitIn, 3, SimRgb(255, 255, 0)},    {CLoop::kPitOut, 3, SimRgb(255, 0, 0)},
    };
    CCore core;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CLoop loop(&core, c.kind);
        EXPECT_EQ(loop.kind, c.kind);
        EXPECT_EQ(loop.laneCode, c.laneCode);
        EXPECT_EQ(loop.colour, c.colour);
        EXPECT_EQ(loop.enabled, 1);
        // Both ids start at -1 and the loop has no point, so a new loop stays unplaced until it is
        // given an id and a point.
        EXPECT_EQ(loop.fixedId, -1);
        EXPECT_EQ(loop.id, -1);
        EXPECT_FALSE(loop.IsPlaced());
    }
    // Red is the lowest byte and blue the third, so 1, 2, 3 packs to 0x030201.
    EXPECT_EQ(SimRgb(1, 2, 3), 0x030201u);
}

// A point at (100.5, 200.5) with half-widths 10 left and 6 right: the halves keep every
// truncation away from a whole number.
struct MarkerCase {
    double heading;
    // Non-zero turns the marker to the other side with its distances kept: at heading 0 the short
    // end is still 6 long but points up to 194, and the flag begins 30 below, at 230.
    int flipped;
    double scale;
    // One path in window pixels, y growing downwards. At heading 0 and scale 1 it runs from the
    // right edge, 200.5 + 6 = 206.5, past the left edge to 200.5 - (10 + 20) = 170.5 and on to
    // 200.5 - (10 + 85) = 105.5; the flag is 20 wide, 100.5 - 20 = 80.5.
    std::array<SimPoint, 6> marker;
    // 24 scaled units from the pole on the flag's side: 100.5 - 24 = 76.5 at scale 1, 100.5 - 4.8
    // = 95.7 at 0.2, both truncated.
    SimPoint label;
    // In tenths of a degree: 900 at heading 0, less 900 for the quarter turn of the track and less
    // 1800 when flipped.
    int escapement;
    // Scaled and truncated like the corners: 8 × 0.2 = 1.6 gives 1.
    int fontWidth;
    int fontHeight;
};

TEST(LoopTest, MarkerStandsAcrossTheTrackWithItsFlagBeyondTheLeftEdge) {
    const MarkerCase cases[] = {
        {0,
         0,
         1,
         {{{100, 206}, {100, 170}, {100, 105}, {80, 105}, {80, 170}, {100, 170}}},
         {76, 170},
         900,
         8,
         20},
        {0,
         1,
         1,
         {{{100, 194}, {100, 230}, {100, 295}, {120, 295}, {120, 230}, {100, 230}}},
         {124, 230},
         -900,
         8,
         20},
        {kPi / 2,
         0,
         1,
         {{{94, 200}, {130, 200}, {195, 200}, {195, 180}, {130, 180}, {130, 200}}},
         {130, 176},
         0,
         8,
         20},
        {kPi / 2,
         1,
         1,
         {{{106, 200}, {70, 200}, {5, 200}, {5, 220}, {70, 220}, {70, 200}}},
         {70, 224},
         -1800,
         8,
         20},
        {0,
         0,
         0.2,
         {{{100, 201}, {100, 194}, {100, 181}, {96, 181}, {96, 194}, {100, 194}}},
         {95, 194},
         900,
         1,
         4},
        {0,
         1,
         0.2,
         {{{100, 199}, {100, 206}, {100, 219}, {104, 219}, {104, 206}, {100, 206}}},
         {105, 206},
         -900,
         1,
         4},
        {kPi / 2,
         0,
         0.2,
         {{{99, 200}, {106, 200}, {119, 200}, {119, 196}, {106, 196}, {106, 200}}},
         {106, 195},
         0,
         1,
         4},
        {kPi / 2,
         1,
         0.2,
         {{{101, 200}, {94, 200}, {81, 200}, {81, 204}, {94, 204}, {94, 200}}},
         {94, 205},
         -1800,
         1,
         4},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " flipped " << c.flipped
                                        << " scale " << c.scale);
        CCore core;
        core.SetClientSize(800, 600);
        core.scale = c.scale;
        CTrackPoint point;
        point.x = 100.5;
        point.y = 200.5;
        point.heading = c.heading;
        point.widthLeft = 10;
        point.widthRight = 6;
        CLoop loop(&core, CLoop::kTrack);
        loop.point = &point;
        loop.flipped = c.flipped;
        loop.LayoutMarker();
        EXPECT_EQ(loop.marker, c.marker);
        EXPECT_EQ((SimPoint{loop.labelX, loop.labelY}), c.label);
        EXPECT_EQ(loop.fontEscapement, c.escapement);
        EXPECT_EQ(loop.fontWidth, c.fontWidth);
        EXPECT_EQ(loop.fontHeight, c.fontHeight);
        EXPECT_EQ(loop.visible, 1);
    }
}

TEST(LoopTest, MarkerIsVisibleUpTo70ScaledUnitsOutsideTheClientArea) {
    struct Case {
        double scale;
        double x;
        double y;
        int visible;
    };
    // The margin follows the scale. At 1 the right limit is 800 + 70 = 870, between 869 and 871;
    // at 0.2 the margin is 14, so the lower limit is 614.
    const Case cases[] = {
        {1, -69, 300, 1},     {1, -71, 300, 0},     {1, 869, 300, 1},     {1, 871, 300, 0},
        {1, 400, -69, 1},     {1, 400, 671, 0},     {0.2, -13.8, 300, 1}, {0.2, -14.2, 300, 0},
        {0.2, 400, 613.8, 1}, {0.2, 400, 614.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " at " << c.x << ", " << c.y);
        CCore core;
        core.SetClientSize(800, 600);
        core.scale = c.scale;
        CTrackPoint point;
        point.x = c.x;
        point.y = c.y;
        CLoop loop(&core, CLoop::kTrack);
        loop.point = &point;
        loop.LayoutMarker();
        EXPECT_EQ(loop.visible, c.visible);
    }
    CCore core;
    CLoop unplaced(&core, CLoop::kTrack);
    // Set beforehand, so the check shows that a layout without a point clears the flag.
    unplaced.visible = 1;
    unplaced.LayoutMarker();
    EXPECT_EQ(unplaced.visible, 0);
}

TEST(LoopTest, ActiveLoopsAreThePlacedOnesInRaceOrder) {
    CCore core;
    CTrackPoint a;
    CTrackPoint b;
    // The core's list owns what is added here; ClearLoops deletes it.
    auto addLoop = [&core](int kind, int id, CTrackPoint* point) {
        auto* loop = new CLoop(&core, kind);
        loop->id = id;
        loop->point = point;
        core.loops.Add(loop);
        return loop;
    };
    CLoop* first = addLoop(CLoop::kTrack, 11, &a);
    addLoop(CLoop::kTrack, -1, &b);       // no id
    addLoop(CLoop::kTrack, 12, nullptr);  // no point
    CLoop* pitLoop = addLoop(CLoop::kPit, 13, &b);
    core.finishLoop->id = 1;
    core.finishLoop->point = &a;
    core.pitFinishLoop->id = -1;  // as a track description without its number leaves it
    core.pitFinishLoop->point = &b;
    core.pitInLoop->id = 6;
    core.pitInLoop->point = &b;
    // An id without a point is not enough, so pit-out is missing from the expected list.
    core.pitOutLoop->id = 7;
    core.RebuildActiveLoops();

    const std::vector<CLoop*> expected{core.finishLoop.get(), first, pitLoop, core.pitInLoop.get()};
    std::vector<CLoop*> active;
    for (size_t i = 0; i < core.activeLoops.GetCount(); ++i) {
        active.push_back(core.activeLoops.GetAt(i));
    }
    EXPECT_EQ(active, expected);

    // Adding to the list directly leaves the counters alone, so they are set here to give
    // ClearLoops something to zero.
    core.trackLoopCount = 3;
    core.pitLoopCount = 1;
    // The ordinary loops are deleted here, which leaves `first`, `pitLoop` and their copies in
    // both vectors dangling; the comparison has to come before this call.
    core.ClearLoops();
    EXPECT_EQ(core.loops.GetCount(), 0u);
    EXPECT_EQ(core.activeLoops.GetCount(), 0u);
    EXPECT_EQ(core.trackLoopCount, 0);
    EXPECT_EQ(core.pitLoopCount, 0);
    for (CLoop* special : {core.finishLoop.get(), core.pitFinishLoop.get(), core.pitInLoop.get(),
                           core.pitOutLoop.get()}) {
        EXPECT_EQ(special->id, -1);
        EXPECT_EQ(special->point, nullptr);
    }
}

}  // namespace
