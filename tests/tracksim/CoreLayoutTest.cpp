/*
 * Checks how a core turns section descriptions into points, edges, outlines and bounds, and how it
 * resets and finds the pit exit. The layout cases fill the section lists with AddSection, run
 * PrepareTrack and compare the results with coordinates worked out by hand, on a PlainCore whose
 * pixels equal track units. Sections are laid one after another from a running position, heading
 * and pair of widths, so a section's results depend on those before it. The cases for
 * ComputeWidthSteps and RebuildPoints call these directly on a CCore instead.
 */
#include "tracksim/Core.h"

#include "tests/tracksim/TrackFixture.h"
#include "tracksim/Loop.h"
#include "tracksim/TCompetitor.h"
#include "tracksim/TrackPoint.h"
#include "tracksim/TrackSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

double Radians(double degrees) {
    return degrees * kPi / 180;
}

// A core with the plain view the layout cases are written for: origin 0, 0, no rotation, one
// pixel per track unit.
struct PlainCore : CCore {
    PlainCore() {
        SetClientSize(100, 100);
        originX = 0;
        originY = 0;
        scale = 1;
    }
};

struct ExpectedPoint {
    double x;
    double y;
    // In radians. As y grows downward, a positive heading points down the screen: 90° runs toward
    // +y and has +x on its left.
    double heading;
    int widthLeft;
    int widthRight;
};

// The ASSERT on the count keeps the loop from reading past the list, but it leaves only this
// helper: the calling test runs on after a failure. Each point must also carry its place in the
// whole list as index, not its place within a section.
void ExpectPoints(CObjectVector<CTrackPoint>& points, const std::vector<ExpectedPoint>& expected) {
    ASSERT_EQ(points.GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const CTrackPoint& p = *points.GetAt(i);
        EXPECT_EQ(p.index, static_cast<int>(i));
        EXPECT_NEAR(p.x, expected[i].x, 1e-9);
        EXPECT_NEAR(p.y, expected[i].y, 1e-9);
        EXPECT_NEAR(p.heading, expected[i].heading, 1e-12);
        EXPECT_EQ(p.widthLeft, expected[i].widthLeft);
        EXPECT_EQ(p.widthRight, expected[i].widthRight);
    }
}

TEST(CoreLayoutTest, StraightSectionGivesPointsTenUnitsApartWithItsEdgesOutlineAndBounds) {
    PlainCore core;
    CTrackSection& section = AddSection(core, core.trackSections, {.id = 1, .count = 5});
    PrepareTrack(core);

    ExpectPoints(core.trackPoints, {{10, 0, 0, 10, 10},
                                    {20, 0, 0, 10, 10},
                                    {30, 0, 0, 10, 10},
                                    {40, 0, 0, 10, 10},
                                    {50, 0, 0, 10, 10}});
    for (size_t i = 0; i < 5; ++i) {
        // Compares pointers: the section and the core list share the same point objects, so a
        // change through one shows in the other.
        EXPECT_EQ(section.points.GetAt(i), core.trackPoints.GetAt(i));
        EXPECT_DOUBLE_EQ(core.trackPoints.GetAt(i)->curvature, 0);
    }
    // Five points give six edge points, since a section first adds the edge at the pose where it
    // starts, here x = 0. The outline then runs along the left edge and back along the right one,
    // which makes it a closed shape.
    const std::vector<SimPoint> left{{0, -10},  {10, -10}, {20, -10},
                                     {30, -10}, {40, -10}, {50, -10}};
    const std::vector<SimPoint> right{{0, 10}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}};
    EXPECT_EQ(section.leftEdge, left);
    EXPECT_EQ(section.rightEdge, right);
    std::vector<SimPoint> outline = left;
    outline.insert(outline.end(), right.rbegin(), right.rend());
    EXPECT_EQ(section.outline, outline);
    // The first two edge points exactly, each later one with a pixel to spare.
    EXPECT_EQ(section.bounds, (SimRect{0, -11, 51, 11}));
    EXPECT_EQ(section.visible, 1);

    // The same track laid out left of the client area is not visible.
    core.originX = -200;
    // A new layout replaces the bounds and does not widen the old ones, or the right side would
    // have stayed at 51. Shifted by -200 it becomes 51 - 200 = -149, left of the client area,
    // which begins at 0.
    core.LayoutTrack();
    EXPECT_EQ(section.bounds, (SimRect{-200, -11, -149, 11}));
    EXPECT_EQ(section.visible, 0);
}

TEST(CoreLayoutTest, QuarterTurnPutsItsPointsOnOneArc) {
    PlainCore core;
    AddSection(core, core.trackSections, {.id = 1, .count = 9, .curvatureDegrees = 10});
    PrepareTrack(core);

    // Equal chords turned by equal angles lie on a circle through the start: its centre is
    // left of the first chord (y grows downward, so a positive turn bends toward +y).
    const double theta = Radians(10);
    // A chord of length 10 that turns by theta belongs to a radius of 10 / (2 sin(theta / 2)),
    // about 57.37 for 10°. The centre is the middle of the first chord, 5 units along heading
    // theta, moved by the apothem at a right angle to it: about (-5, 57.15).
    const double radius = 10 / (2 * std::sin(theta / 2));
    const double apothem = radius * std::cos(theta / 2);
    const double centreX = 5 * std::cos(theta) - apothem * std::sin(theta);
    const double centreY = 5 * std::sin(theta) + apothem * std::cos(theta);
    ASSERT_EQ(core.trackPoints.GetCount(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const CTrackPoint& p = *core.trackPoints.GetAt(i);
        EXPECT_NEAR(std::hypot(p.x - centreX, p.y - centreY), radius, 1e-9);
        // The turn is applied before the step, so the first point already has 10° and the ninth
        // 90°.
        EXPECT_NEAR(p.heading, Radians(10.0 * (i + 1)), 1e-12);
        EXPECT_NEAR(p.curvature, theta, 1e-15);
    }
    EXPECT_NEAR(core.trackPoints.GetAt(8)->heading, kPi / 2, 1e-12);
    // The start at 0, 0 is no track point itself but has to lie on the same circle.
    EXPECT_NEAR(std::hypot(centreX, centreY), radius, 1e-9);
}

TEST(CoreLayoutTest, SectionOfNoPointsAddsItsFirstEdgePointsOnly) {
    PlainCore core;
    // An origin other than zero shows that it enters both the edges and the point positions: the
    // edges lie at 30 - 10 and 30 + 10, and the next section's point at x = 20 + 10.
    core.originX = 20;
    core.originY = 30;
    CTrackSection& empty = AddSection(core, core.trackSections, {.id = 1, .count = 0});
    AddSection(core, core.trackSections, {.id = 2, .count = 1});
    PrepareTrack(core);

    EXPECT_EQ(empty.leftEdge, (std::vector<SimPoint>{{20, 20}}));
    EXPECT_EQ(empty.rightEdge, (std::vector<SimPoint>{{20, 40}}));
    EXPECT_EQ(empty.outline, (std::vector<SimPoint>{{20, 20}, {20, 40}}));
    // Only the two start points went in, so there is no spare pixel and the bounds have no width.
    EXPECT_EQ(empty.bounds, (SimRect{20, 20, 20, 40}));
    // The next section starts where the empty one started.
    ExpectPoints(core.trackPoints, {{30, 30, 0, 10, 10}});
}

TEST(CoreLayoutTest, WidthTransitionRunsOnIntoTheNextSection) {
    PlainCore core;
    // Ten steps from 10 to 20 on the left: six run in the first section, four in the second.
    CTrackSection& first = AddSection(core, core.trackSections,
                                      {.id = 1, .count = 6, .stepsLeft = 10, .targetLeft = 20});
    CTrackSection& second = AddSection(core, core.trackSections, {.id = 2, .count = 6});
    PrepareTrack(core);

    EXPECT_DOUBLE_EQ(first.deltaLeft, 1);
    EXPECT_DOUBLE_EQ(second.deltaLeft, 0);
    std::vector<ExpectedPoint> expected;
    for (int j = 0; j < 12; ++j) {
        // A point records its width before its own step is added: the first has 10, the sixth 15
        // and the eleventh 20, where the minimum holds it.
        expected.push_back({10.0 * (j + 1), 0, 0, std::min(10 + j, 20), 10});
    }
    ExpectPoints(core.trackPoints, expected);
    // The edge uses the width after the step, so the sixth point records 15 while its edge lies at
    // 16. In the second section the transition goes on although deltaLeft is 0 there, because the
    // core carries the step size and the steps left.
    EXPECT_EQ(first.leftEdge.back(), (SimPoint{60, -16}));
    EXPECT_EQ(second.leftEdge.back(), (SimPoint{120, -20}));
    // Nothing is left to carry into the pit lane.
    EXPECT_EQ(core.stepsLeft, 0);
    EXPECT_DOUBLE_EQ(core.carryLeft, 0);
}

TEST(CoreLayoutTest, WidthStepsStartFromWholeUnitsAndTheLastTarget) {
    CCore core;
    CTrackSection& first = AddSection(core, core.trackSections,
                                      {.id = 1,
                                       .count = 1,
                                       .stepsLeft = 4,
                                       .targetLeft = 12.5,
                                       .stepsRight = 0,
                                       .targetRight = 30});
    CTrackSection& second = AddSection(
        core, core.trackSections,
        {.id = 2, .count = 1, .stepsLeft = 2, .targetLeft = 8, .stepsRight = 5, .targetRight = 0});
    // The start widths of 10.9 and 10.2 both count as 10. That gives the first section (12.5 - 10)
    // / 4 = 0.625 on the left; on the right it has no steps, so its delta is 0 whatever the
    // target.
    CCore::ComputeWidthSteps(core.trackSections, 10.9, 10.2);
    EXPECT_DOUBLE_EQ(first.deltaLeft, (12.5 - 10) / 4);
    EXPECT_DOUBLE_EQ(first.deltaRight, 0);
    // The second moves from the first's target in whole units.
    EXPECT_DOUBLE_EQ(second.deltaLeft, (8 - 12.0) / 2);
    // The first section's right target of 30 is passed over because it has no steps. The second
    // therefore starts from 10 and gets -2 a step, not -6.
    EXPECT_DOUBLE_EQ(second.deltaRight, (0 - 10.0) / 5);
}

// The pit lane leaves at the first point of section 2, after a turn to a heading of 90°;
// a transition on the right still runs when the track ends and goes on in the pit lane.
struct PitCase {
    // Becomes the end of the test's name, so gtest needs it to be unique and made of letters,
    // digits and underscores.
    const char* name;
    int pitOnRight;
    double pitStartWidthLeft;
    double expectedStartX;  // beside the cursor (13.66..., 23.66...)
    int expectedWidthLeft;
};

class PitBranchTest : public testing::TestWithParam<PitCase> {};

TEST_P(PitBranchTest, PitLaneStartsFlushWithOneEdge) {
    const PitCase& c = GetParam();
    PlainCore core;
    core.pitBranchSection = 2;
    core.pitOnRight = c.pitOnRight;
    core.pitStartWidthLeft = c.pitStartWidthLeft;
    // A value no point of this track has, so the later check for 3 proves that the layout wrote
    // the index.
    core.pitEntryIndex = 77;
    AddSection(core, core.trackSections, {.id = 1, .count = 3, .curvatureDegrees = 30});
    AddSection(core, core.trackSections, {.id = 2, .count = 2, .stepsRight = 4, .targetRight = 14});
    AddSection(core, core.pitSections, {.id = 1, .count = 4});
    PrepareTrack(core);

    // Three steps of 10 at headings of 30°, 60° and 90°: x adds up their cosines and y their
    // sines. The branch is taken here, before the first step of section 2.
    const double cursorX = 10 * (std::sqrt(3.0) / 2 + 0.5);
    const double cursorY = 10 * (0.5 + std::sqrt(3.0) / 2 + 1);
    EXPECT_EQ(core.pitEntryIndex, 3);
    EXPECT_NEAR(core.pitStartHeading, kPi / 2, 1e-12);
    EXPECT_NEAR(core.pitStartX, cursorX + c.expectedStartX, 1e-9);
    EXPECT_NEAR(core.pitStartY, cursorY, 1e-9);
    // Two of the four transition steps ran on the track; the lane takes the other two.
    const int w = c.expectedWidthLeft;
    // The right transition moves by (14 - 10) / 4 = 1 a step. The lane carries that step size and
    // not the target of 14: starting from 8 it records 8, 9, 10 and 10. Without pit widths it
    // starts from the track's first width of 10, not from the 12 reached at the track's end.
    const int r = c.pitStartWidthLeft > 0 ? 8 : 10;
    const double x = core.pitStartX;
    const double y = core.pitStartY;
    ExpectPoints(core.pitPoints, {{x, y + 10, kPi / 2, w, r},
                                  {x, y + 20, kPi / 2, w, r + 1},
                                  {x, y + 30, kPi / 2, w, r + 2},
                                  {x, y + 40, kPi / 2, w, r + 2}});
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PitBranchTest,
    testing::Values(
        // f = (10 - 8) × 1 pixel toward the edge: +x is the left of a heading of 90°.
        PitCase{"Left", 0, 8.0, 2, 8}, PitCase{"Right", 1, 8.0, -2, 8},
        // A lane without both start widths takes the track's; on the left f is then 10 - 0.
        PitCase{"LeftWithoutPitWidths", 0, 0.0, 10, 10}),
    [](const testing::TestParamInfo<PitCase>& info) { return std::string(info.param.name); });

// No section has the id 9, so no branch is taken and the entry index and start position set
// beforehand must survive. The lane's points then follow in steps of 10 from x = 5, at 15 and 25.
TEST(CoreLayoutTest, WithoutTheBranchSectionThePitLaneStartsAtTheRecordedPose) {
    PlainCore core;
    core.pitBranchSection = 9;
    core.pitEntryIndex = 77;
    core.pitStartX = 5;
    core.pitStartY = 7;
    AddSection(core, core.trackSections, {.id = 1, .count = 3});
    AddSection(core, core.pitSections, {.id = 1, .count = 2});
    PrepareTrack(core);

    EXPECT_EQ(core.pitEntryIndex, 77);
    ExpectPoints(core.pitPoints, {{15, 7, 0, 8, 8}, {25, 7, 0, 8, 8}});
}

TEST(CoreLayoutTest, RebuildPointsNumbersAcrossTheListAndReplacesTheOldPoints) {
    CCore core;
    CTrackSection& a = AddSection(core, core.trackSections, {.id = 1, .count = 2});
    CTrackSection& b = AddSection(core, core.trackSections, {.id = 2, .count = 0});
    CTrackSection& c = AddSection(core, core.trackSections, {.id = 3, .count = 3});
    // The first build makes 2 + 0 + 3 = 5 points and the second 2 + 0 + 1 = 3. Appending instead
    // of replacing would leave 8 in the list.
    CCore::RebuildPoints(core.trackSections, core.trackPoints);
    c.SetCount(1);
    CCore::RebuildPoints(core.trackSections, core.trackPoints);

    ASSERT_EQ(core.trackPoints.GetCount(), 3u);
    EXPECT_EQ(a.points.GetCount(), 2u);
    EXPECT_EQ(b.points.GetCount(), 0u);
    ASSERT_EQ(c.points.GetCount(), 1u);
    EXPECT_EQ(c.points.GetAt(0), core.trackPoints.GetAt(2));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(core.trackPoints.GetAt(i)->index, static_cast<int>(i));
    }
    // One point gives two points on each edge, and the outline holds both edges.
    EXPECT_EQ(c.leftEdge.size(), 2u);
    EXPECT_EQ(c.outline.size(), 4u);
}

// Puts something into the lists, counters, flags and view before Reset, so that the checks cannot
// pass just because a new core is empty. The client size is the exception: it has to outlast the
// reset, as the origin is set to half of it, 640 / 2 and 480 / 2.
TEST(CoreLayoutTest, ResetEmptiesTheModelAndCentresTheView) {
    CCore core;
    core.SetClientSize(640, 480);
    AddSection(core, core.trackSections, {.id = 1, .count = 4});
    AddSection(core, core.pitSections, {.id = 1, .count = 2});
    PrepareTrack(core);
    core.startPoint = core.trackPoints.GetAt(1);
    auto* loop = new CLoop(&core, CLoop::kTrack);
    loop->id = 3;
    loop->point = core.trackPoints.GetAt(2);
    core.loops.Add(loop);
    core.finishLoop->id = 1;
    core.finishLoop->point = core.trackPoints.GetAt(0);
    core.trackLoopCount = 1;
    core.pitLoopCount = 2;
    core.RebuildActiveLoops();
    auto* competitor = new CTCompetitor;
    competitor->Init(&core, 1, 1);
    core.competitors.Add(competitor);
    // The same competitor is now in two lists, so Reset may delete it through one of them only.
    core.runningOrder.Add(competitor);
    core.raceRunning = core.raceFinished = core.trackLoaded = 1;
    core.scale = 3;
    core.originX = core.originY = 5;

    core.Reset();
    EXPECT_EQ(core.trackSections.GetCount(), 0u);
    EXPECT_EQ(core.pitSections.GetCount(), 0u);
    EXPECT_EQ(core.trackPoints.GetCount(), 0u);
    EXPECT_EQ(core.pitPoints.GetCount(), 0u);
    EXPECT_EQ(core.startPoint, nullptr);
    EXPECT_EQ(core.competitors.GetCount(), 0u);
    EXPECT_EQ(core.runningOrder.GetCount(), 0u);
    EXPECT_EQ(core.loops.GetCount(), 0u);
    EXPECT_EQ(core.activeLoops.GetCount(), 0u);
    // The finish loop is a lasting object that is blanked, unlike those in loops, which are
    // removed. Its point, like startPoint, has to become null because the track points it referred
    // to are gone.
    EXPECT_EQ(core.finishLoop->id, -1);
    EXPECT_EQ(core.finishLoop->point, nullptr);
    EXPECT_EQ(core.trackLoopCount, 0);
    EXPECT_EQ(core.pitLoopCount, 0);
    EXPECT_EQ(core.raceRunning, 0);
    EXPECT_EQ(core.raceFinished, 0);
    EXPECT_EQ(core.trackLoaded, 0);
    EXPECT_EQ(core.originX, 320);
    EXPECT_EQ(core.originY, 240);
    EXPECT_DOUBLE_EQ(core.scale, 0.2);
}

TEST(CoreLayoutTest, FindPitExitTakesTheNearestTrackPointToTheLaneEnd) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> lane;  // pit points, the last one counts
        int expected;
    };
    // The track points lie at x = 10, 20, 30, 40 and 50, with indices 0 to 4. A lane end at x = 35
    // is 5 away from both 30 and 40, and the earlier index 2 is kept. The limit itself is outside:
    // 998.5 from the last point finds it, 999 gives -1.
    const Case cases[] = {
        {"nearest", {{0, 0}, {31, 2}}, 2},
        {"last lane point only", {{10, 0}, {41, 0}}, 3},
        {"tie goes to the first", {{35, 0}}, 2},
        {"just below 999", {{50 + 998.5, 0}}, 4},
        {"999 away is none", {{50 + 999, 0}}, -1},
        {"far away", {{2000, 500}}, -1},
        {"lane without points", {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainCore core;
        AddSection(core, core.trackSections, {.id = 1, .count = 5});
        PrepareTrack(core);
        // The lane points are added by hand after the layout, so a case can place them freely
        // without a pit section.
        for (const auto& [x, y] : c.lane) {
            auto* point = new CTrackPoint;
            point->x = x;
            point->y = y;
            core.pitPoints.Add(point);
        }
        // Index 7 is neither a point of this track nor the -1 for none, so the case of an empty
        // lane shows that FindPitExit then leaves the old value alone.
        core.pitExitIndex = 7;
        core.FindPitExit();
        EXPECT_EQ(core.pitExitIndex, c.expected);
    }
}

}  // namespace
