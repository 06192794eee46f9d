#include "tracksim/Core.h"

#include "tests/tracksim/TrackFixture.h"
#include "tracksim/TrackPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Bounds {
    double minX = 1e300;
    double maxX = -1e300;
    double minY = 1e300;
    double maxY = -1e300;
};

Bounds BoundsOf(CCore& core) {
    Bounds b;
    for (size_t i = 0; i < core.trackPoints.GetCount(); ++i) {
        const CTrackPoint& p = *core.trackPoints.GetAt(i);
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

// A core at origin 0, 0, unrotated, one pixel per unit, with the track the case builds.
struct FitCore : CCore {
    explicit FitCore(const std::function<void(CCore&)>& build) {
        SetClientSize(800, 600);
        originX = 0;
        originY = 0;
        scale = 1;
        build(*this);
        PrepareTrack(*this);
        redraw = 0;
    }
};

TEST(FitToWindowTest, OvalFillsTheWindowCentredWithTheScaleOfItsExtent) {
    FitCore core([](CCore& c) { AddOval(c, 20, 10); });
    const Bounds before = BoundsOf(core);
    core.FitToWindow(0, 0, 800, 600);

    const double expectedScale =
        0.85 * std::min(800 / (before.maxX - before.minX), 600 / (before.maxY - before.minY + 50));
    EXPECT_NEAR(core.scale, expectedScale, 1e-12);
    const Bounds after = BoundsOf(core);
    EXPECT_GT(after.minX, 0);
    EXPECT_LT(after.maxX, 800);
    EXPECT_GT(after.minY, 0);
    EXPECT_LT(after.maxY, 600);
    // Centred: the margins on either side differ by the truncation only.
    EXPECT_NEAR(after.minX - 0, 800 - after.maxX, 2.0);
    EXPECT_NEAR(after.minY - 0, 600 - after.maxY, 2.0);
    EXPECT_EQ(core.redraw, 1);
    // The last layout is the one on screen.
    const CTrackPoint& first = *core.trackPoints.GetAt(0);
    EXPECT_NEAR(first.x, core.originX + 10 * core.scale, 1e-9);
    EXPECT_NEAR(first.y, core.originY, 1e-9);
}

struct DegenerateCase {
    const char* name;
    std::function<void(CCore&)> build;
    int right;
    int bottom;
    double scale;
    int originX;
    int originY;
};

TEST(FitToWindowTest, DegenerateTracksAndWindowsNeverDivideByZero) {
    const DegenerateCase cases[] = {
        // Extent 40 × 0: the height counts as 1, so 0.85 × min(800 / 40, 600 / 51) = 10; at
        // that scale the points run from x 100 to 500 on y 0.
        {"straight", [](CCore& c) { AddSection(c, c.trackSections, {.id = 1, .count = 5}); }, 800,
         600, 10.0, 100, 300},
        // No extent either way; the one point at (100, 0) goes to the centre.
        {"one point", [](CCore& c) { AddSection(c, c.trackSections, {.id = 1, .count = 1}); }, 800,
         600, 10.0, 300, 300},
        // Points at x -1 and 9: the -1 counts, so the extent is 10, not 0.
        {"point at -1",
         [](CCore& c) {
             c.originX = -11;
             AddSection(c, c.trackSections, {.id = 1, .count = 2});
         },
         800, 600, 10.0, 250, 300},
        {"no points", [](CCore&) {}, 800, 600, 1.0, 0, 0},
        {"window of zero width",
         [](CCore& c) { AddSection(c, c.trackSections, {.id = 1, .count = 5}); }, 0, 600, 1.0, 0,
         0},
        {"window of zero height",
         [](CCore& c) { AddSection(c, c.trackSections, {.id = 1, .count = 5}); }, 800, 0, 1.0, 0,
         0},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        FitCore core(c.build);
        core.FitToWindow(0, 0, c.right, c.bottom);
        EXPECT_NEAR(core.scale, c.scale, 1e-12);
        EXPECT_EQ(core.originX, c.originX);
        EXPECT_EQ(core.originY, c.originY);
        EXPECT_EQ(core.redraw, 1);
    }
}

TEST(FitToWindowTest, RepeatedFitsOfOnePointKeepEveryValueFinite) {
    // Each fit of a lone point multiplies the scale by 10; it stops at a million pixels per
    // track unit instead of growing to infinity.
    FitCore core([](CCore& c) { AddSection(c, c.trackSections, {.id = 1, .count = 1}); });
    for (int i = 0; i < 400; ++i) {
        core.FitToWindow(0, 0, 800, 600);
        ASSERT_TRUE(std::isfinite(core.scale)) << i;
        const CTrackPoint& p = *core.trackPoints.GetAt(0);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
    }
    EXPECT_DOUBLE_EQ(core.scale, 1e6);
    EXPECT_EQ(core.originX, 400 - 10000000);
}

}  // namespace
