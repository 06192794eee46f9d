#pragma once

#include "core/foundation/ObjectVector.h"
#include "tracksim/SimGeometry.h"

#include <cstdint>
#include <vector>

class CCore;
class CTrackPoint;

// A stretch of track or pit lane: `count` points, each turned by `curvature` from the one
// before, over which the half-widths may move toward new targets. It keeps the window outline
// its points give in the current view.
class CTrackSection {
public:
    explicit CTrackSection(CCore* core) : core(core) {}
    CTrackSection(const CTrackSection&) = delete;
    CTrackSection& operator=(const CTrackSection&) = delete;

    // Sets the number of points and gives the two edges count + 1 points and the outline
    // 2 × count + 2, all zeroed.
    void SetCount(uint8_t newCount);

    // Lays the section out from the core's layout cursor, fills its points (the section's view
    // must hold `count` points) and its edges, outline and bounds, and leaves the cursor after
    // its last point, with the width transitions still running.
    void Layout();

    CCore* core;
    // Names the section for the pit branch.
    int id = 0;
    uint8_t count = 0;
    // Radians added to the heading before each point.
    double curvature = 0;
    // Points over which a half-width moves to its target; 0 or less: no new transition.
    int stepsLeft = 0;
    int stepsRight = 0;
    double targetLeft = 0;
    double targetRight = 0;
    // Width change per point, derived from the targets by CCore::ComputeWidthSteps.
    double deltaLeft = 0;
    double deltaRight = 0;
    // Fill: 0 dark grey, 1 blue, 2 pulsing yellow, 3 yellow.
    int surface = 0;
    // The points it made, owned by the core's point list.
    CObjectVector<CTrackPoint> points;
    std::vector<SimPoint> leftEdge;
    std::vector<SimPoint> rightEdge;
    // The left edge forward, then the right edge back.
    std::vector<SimPoint> outline;
    SimRect bounds;
    // Whether the bounds share a pixel with the client area.
    int visible = 0;
};
