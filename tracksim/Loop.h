#pragma once

#include "tracksim/SimGeometry.h"

#include <array>

class CCore;
class CTrackPoint;

// A timing loop on a point of the track or the pit lane. Kinds: 0 an ordinary track loop, 1 an
// ordinary pit-lane loop, 2 the finish, 3 the pit finish, 4 the pit-in, 5 the pit-out loop. Its
// marker is a line across the track with a flag beyond the left edge, laid out in window
// coordinates.
class CLoop {
public:
    static constexpr int kTrack = 0;
    static constexpr int kPit = 1;
    static constexpr int kFinish = 2;
    static constexpr int kPitFinish = 3;
    static constexpr int kPitIn = 4;
    static constexpr int kPitOut = 5;

    CLoop(CCore* core, int kind);
    CLoop(const CLoop&) = delete;
    CLoop& operator=(const CLoop&) = delete;

    // The colour the loop is drawn in, by kind.
    static COLORREF ColourOfKind(int kind);

    // A loop is placed when it stands on a point and has a decoder id.
    bool IsPlaced() const { return point != nullptr && id != -1; }

    // Lays out the marker, the label position and the label font's size and angle for the
    // core's current view, and whether the loop is near enough to the client area to be drawn.
    // A loop without a point is not visible and keeps its marker.
    void LayoutMarker();

    CTrackPoint* point = nullptr;
    CCore* core;
    // The decoder id its passings carry; -1: not placed.
    int id = -1;
    // Sent with every passing.
    int laneCode;
    int enabled = 1;
    // Its point's index, to link it again after a load.
    int pointIndex = -1;
    // Draws the marker on the other side of the track.
    int flipped = 0;
    // Kept from the track file; the race does not use it.
    int fixedId = -1;
    int kind;
    COLORREF colour;
    int visible = 0;
    std::array<SimPoint, 6> marker{};
    int labelX = 0;
    int labelY = 0;
    // The label font: its angle in tenths of a degree and its character size in pixels.
    int fontEscapement = 0;
    int fontWidth = 1;
    int fontHeight = 1;
};
