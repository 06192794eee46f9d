#pragma once

#include "core/foundation/ObjectVector.h"

#include <cstdint>
#include <memory>

class CLoop;
class CTCompetitor;
class CTrackPoint;
class CTrackSection;

// The track simulator's model: the track and the pit lane as sections and the points they make,
// the timing loops on those points, the view that places everything in window coordinates, and
// the race state the engine keeps. It computes geometry only; the simulator page draws it.
// Owned objects are the sections, points, loops and competitors; `activeLoops` and
// `runningOrder` only point into them. User interface thread.
class CCore {
public:
    CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;
    virtual ~CCore();

    // Deletes both lists of sections and points, the competitors and the running order,
    // un-places every loop, clears the race and the loaded flags, and puts the view back to the
    // client area's centre at scale 0.2.
    void Reset();
    // Deletes the ordinary loops, un-places the special ones, zeroes both loop counters and
    // rebuilds the active loops.
    void ClearLoops();
    // Derives each section's width change per point, from the start half-widths in whole
    // units: a section with steps moves from the current width to its target over them.
    static void ComputeWidthSteps(CObjectVector<CTrackSection>& sections, double startLeft,
                                  double startRight);
    // Makes the points of a section list anew: `count` per section, numbered across the list,
    // each section viewing its own. Their places come with the next LayoutTrack.
    static void RebuildPoints(CObjectVector<CTrackSection>& sections,
                              CObjectVector<CTrackPoint>& points);
    // Lays the track, the pit lane and every loop marker out for the current view.
    void LayoutTrack();
    // Scales and moves the view so that the track fills the window rectangle with a margin,
    // centred. A track without points or an empty rectangle keeps the view as it is.
    void FitToWindow(int left, int top, int right, int bottom);
    // The track point nearest the pit lane's last point becomes the pit exit.
    void FindPitExit();
    // The loops a race step tests: the finish, the ordinary loops in order, then the pit
    // finish, pit-in and pit-out, each only when placed.
    void RebuildActiveLoops();
    void SetClientSize(int width, int height);

    // Track.
    CObjectVector<CTrackSection> trackSections;
    CObjectVector<CTrackSection> pitSections;
    CObjectVector<CTrackPoint> trackPoints;
    CObjectVector<CTrackPoint> pitPoints;
    // The starting grid's reference, one of trackPoints; may be null.
    CTrackPoint* startPoint = nullptr;
    int trackStartWidthLeft = 10;
    int trackStartWidthRight = 10;
    double pitStartWidthLeft = 8.0;
    double pitStartWidthRight = 8.0;
    // The id of the section at whose first point the pit lane leaves the track.
    int pitBranchSection = 0;
    // Non-zero: the pit lane leaves from the right edge, else from the left.
    int pitOnRight = 0;
    // The first track point of the pit-branch section, where competitors turn in.
    int pitEntryIndex = 0;
    // The track point where the pit lane rejoins; -1 when none is near.
    int pitExitIndex = -1;
    // The pit-lane point the pit boxes are counted back from.
    int pitBoxBase = 0;
    int trackLoaded = 0;

    // Loops.
    CObjectVector<CLoop> loops;
    std::unique_ptr<CLoop> finishLoop;
    std::unique_ptr<CLoop> pitFinishLoop;
    std::unique_ptr<CLoop> pitInLoop;
    std::unique_ptr<CLoop> pitOutLoop;
    CObjectVector<CLoop> activeLoops;
    int trackLoopCount = 0;
    int pitLoopCount = 0;

    // View: pixels per track unit, the first section's heading before its curvature, and the
    // window position where the first section starts.
    double scale = 0.2;
    double rotation = 0;
    int originX = 0;
    int originY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int showPitLane = 1;
    int showLoops = 1;
    int showRaceInfo = 1;
    // Set by every operation that changes what is shown.
    int redraw = 0;
    int gradientBackground = 0;

    // The layout cursor, carried from one section to the next.
    double cursorX = 0;
    double cursorY = 0;
    double cursorHeading = 0;
    double widthLeft = 0;
    double widthRight = 0;
    int stepsLeft = 0;
    int stepsRight = 0;
    double carryLeft = 0;
    double carryRight = 0;
    // Where the pit lane begins, recorded while the track is laid out.
    double pitStartX = 0;
    double pitStartY = 0;
    double pitStartHeading = 0;

    // Race.
    CObjectVector<CTCompetitor> competitors;
    // The same competitors by race position.
    CObjectVector<CTCompetitor> runningOrder;
    int raceRunning = 0;
    int raceFinished = 0;
    int paused = 0;
    int64_t raceStartTime = 0;  // microseconds
    // Microseconds of race time per second; the speed factor is 1,000,000 / timeScale.
    double timeScale = 1000000.0;
    int framesPerSecond = 25;

private:
    // Records where the pit lane leaves the branch section's first point, flush with one edge.
    void RecordPitBranch(int pointsBefore);
};
