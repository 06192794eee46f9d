/*
 * Lays out a section by walking a position and heading from the core's cursor, 10 track units per
 * point, and writes the points, both edges, the outline and the bounds on the way. The cursor is
 * the state that sections share: each starts where the last one left it, so they must be laid out
 * in track order. Width transitions travel with it and may span several sections.
 */
#include "tracksim/TrackSection.h"

#include "tracksim/Core.h"
#include "tracksim/TrackPoint.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// The edge points at a pose of heading h, given sin h and cos h: the left one toward the left
// of travel, the right one opposite.
SimPoint LeftEdgePoint(double x, double y, double sinH, double cosH, double scale, double width) {
    // At heading 0 a width of 40 and a scale of 0.5 put the left edge 20 pixels higher on screen,
    // as y grows downward.
    return {TruncToInt(x + sinH * scale * width), TruncToInt(y - cosH * scale * width)};
}

SimPoint RightEdgePoint(double x, double y, double sinH, double cosH, double scale, double width) {
    return {TruncToInt(x - sinH * scale * width), TruncToInt(y + cosH * scale * width)};
}

// Grows the rectangle to hold the point with a pixel to spare on every side.
void Include(SimRect& rect, const SimPoint& point) {
    rect.left = std::min(rect.left, point.x - 1);
    rect.top = std::min(rect.top, point.y - 1);
    // A SimRect excludes its right and bottom, so the added 1 is what takes in the point's own
    // pixel.
    rect.right = std::max(rect.right, point.x + 1);
    rect.bottom = std::max(rect.bottom, point.y + 1);
}

}  // namespace

void CTrackSection::SetCount(uint8_t newCount) {
    count = newCount;
    // The extra entry is the starting pose, which belongs to no point of this section.
    leftEdge.assign(count + 1u, SimPoint{});
    rightEdge.assign(count + 1u, SimPoint{});
    outline.assign(2u * count + 2u, SimPoint{});
}

void CTrackSection::Layout() {
    assert(points.GetCount() == count);
    // A new section has empty vectors, and even a count of 0 writes entry 0 below.
    if (leftEdge.size() != count + 1u || rightEdge.size() != count + 1u ||
        outline.size() != 2u * count + 2u) {
        SetCount(count);
    }
    CCore& c = *core;
    const double s = c.scale;
    double x = c.cursorX;
    double y = c.cursorY;
    double h = c.cursorHeading;
    double widthL = c.widthLeft;
    double widthR = c.widthRight;

    const double sinStart = std::sin(h);
    const double cosStart = std::cos(h);
    leftEdge[0] = LeftEdgePoint(x, y, sinStart, cosStart, s, widthL);
    rightEdge[0] = RightEdgePoint(x, y, sinStart, cosStart, s, widthR);
    bounds = {std::min(leftEdge[0].x, rightEdge[0].x), std::min(leftEdge[0].y, rightEdge[0].y),
              std::max(leftEdge[0].x, rightEdge[0].x), std::max(leftEdge[0].y, rightEdge[0].y)};

    // Without its own step count a section continues the running transition: 5 steps left over and
    // 3 points here leave 2 for the next section.
    int remainingLeft = stepsLeft >= 1 ? stepsLeft : c.stepsLeft;
    int remainingRight = stepsRight >= 1 ? stepsRight : c.stepsRight;
    double changeLeft = c.carryLeft + deltaLeft;
    double changeRight = c.carryRight + deltaRight;

    for (int j = 0; j < count; ++j) {
        // The turn comes before the move, so even the first point lies along the new heading.
        h += curvature;
        const double sinH = std::sin(h);
        const double cosH = std::cos(h);
        x += cosH * 10 * s;
        y += sinH * 10 * s;

        if (CTrackPoint* point = points.GetAt(static_cast<size_t>(j))) {
            point->x = x;
            point->y = y;
            point->heading = h;
            point->curvature = curvature;
            // The point gets the widths from before this step's change, the edge entries below
            // those from after it.
            point->widthLeft = TruncToInt(widthL);
            point->widthRight = TruncToInt(widthR);
        }

        // From 40 with a change of 2 over 3 steps, the width runs 42, 44, 46 and then stays.
        widthL += changeLeft;
        widthR += changeRight;
        // A transition that has run its steps changes nothing for the rest of the section.
        if (remainingLeft > 0 && --remainingLeft == 0) {
            changeLeft = 0;
        }
        if (remainingRight > 0 && --remainingRight == 0) {
            changeRight = 0;
        }

        leftEdge[j + 1] = LeftEdgePoint(x, y, sinH, cosH, s, widthL);
        rightEdge[j + 1] = RightEdgePoint(x, y, sinH, cosH, s, widthR);
        Include(bounds, leftEdge[j + 1]);
        Include(bounds, rightEdge[j + 1]);
    }

    std::copy(leftEdge.begin(), leftEdge.end(), outline.begin());
    // Reversing the right edge keeps the polygon from crossing itself; with 2 points, the left
    // edge fills entries 0 to 2 and the right edge 3 to 5.
    std::copy(rightEdge.rbegin(), rightEdge.rend(), outline.begin() + count + 1);

    c.cursorX = x;
    c.cursorY = y;
    c.cursorHeading = h;
    // The widths go back as doubles, so fractions lost in the points' whole numbers do not add up
    // along the track.
    c.widthLeft = widthL;
    c.widthRight = widthR;
    c.stepsLeft = remainingLeft;
    c.stepsRight = remainingRight;
    c.carryLeft = changeLeft;
    c.carryRight = changeRight;

    visible = bounds.Intersects({0, 0, c.clientWidth, c.clientHeight}) ? 1 : 0;
}
