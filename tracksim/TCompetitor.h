#pragma once

#include "tracksim/SimGeometry.h"

#include <cstdint>
#include <string>

class CCore;
class CTrackPoint;

// A simulated competitor: where it is on the track, its race so far, and the window rectangle
// its badge and label take. The race engine derives from it and moves it.
class CTCompetitor {
public:
    CTCompetitor() = default;
    CTCompetitor(const CTCompetitor&) = delete;
    CTCompetitor& operator=(const CTCompetitor&) = delete;
    virtual ~CTCompetitor() = default;

    // The badge colour of a competitor: each component a multiple of the seed, lifted when the
    // three together would be too dark to read.
    static COLORREF ColourOf(int colourSeed);

    // Takes the number and its name, resets the race state and sets the colour from the seed.
    virtual void Init(CCore* owner, int newNumber, int colourSeed);
    // One step. Here only the window rectangle and the visibility are recomputed; the race
    // engine moves the competitor first.
    virtual void Step();

    CCore* core = nullptr;
    int number = 0;
    // The number in decimal.
    std::string name;
    // 0 to 6, the race engine's states.
    int state = 0;
    CTrackPoint* point = nullptr;
    // Into the track points, or into the pit points while inPit is set.
    int pointIndex = 0;
    int inPit = 0;
    // Track units past `point`, 0 to 10.
    double distance = 0;
    // Track units to the right of the centre line.
    double lateral = 0;
    // The current point's heading.
    double heading = 0;
    int screenX = 500;
    int screenY = 500;
    // Track units per second.
    double speed = 10.0;
    double targetSpeed = 10.0;
    // 0 to 15, added to every point speed.
    double bonus = 0;
    int laps = 0;
    double lapsToPit = 0;
    // Set while in the pit box.
    int stopping = 0;
    int64_t pitStopStart = 0;  // microseconds
    // -1: no retirement planned.
    int retireLap = -1;
    int retirePoint = 0;
    // The top three bits of the transponder.
    uint8_t kindBits = 1;
    // Microseconds; lastCross is -1 before the start.
    int64_t lastCross = -1;
    int64_t lastStep = 0;
    int64_t lastLap = 0;
    int64_t totalTime = 0;
    COLORREF colourA = 0;
    COLORREF colourB = 0;
    int badgeShape = 1;
    int labelHalfWidth = 0;
    int visible = 0;
    // The rectangle now, at the last drawing, and both together (what a redraw must cover).
    SimRect rect;
    SimRect previousRect;
    SimRect dirtyRect;
};
