/*
 * Turns section lists into points, places them in window coordinates, and fits the view around
 * them. ComputeWidthSteps and RebuildPoints prepare the sections; LayoutTrack then walks them with
 * one shared cursor, first the track and then the pit lane, and finishes with the loop markers.
 * Positions are stored already scaled, so a change of origin, scale or rotation shows in them only
 * after another LayoutTrack. Several lists merely view objects owned by others, so deleting an
 * owner's elements must be followed by clearing or rebuilding its views.
 */
#include "tracksim/Core.h"

#include "tracksim/Loop.h"
#include "tracksim/SimGeometry.h"
#include "tracksim/TCompetitor.h"
#include "tracksim/TrackPoint.h"
#include "tracksim/TrackSection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// The extent of the track points in window coordinates; none without points.
struct Extent {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

// The first point seeds all four bounds, so no sentinel can be mistaken for a coordinate.
std::optional<Extent> ExtentOf(CObjectVector<CTrackPoint>& points) {
    std::optional<Extent> extent;
    for (size_t i = 0; i < points.GetCount(); ++i) {
        const CTrackPoint& p = *points.GetAt(i);
        if (!extent) {
            extent = Extent{p.x, p.x, p.y, p.y};
            continue;
        }
        extent->minX = std::min(extent->minX, p.x);
        extent->maxX = std::max(extent->maxX, p.x);
        extent->minY = std::min(extent->minY, p.y);
        extent->maxY = std::max(extent->maxY, p.y);
    }
    return extent;
}

// A track with no width or height fits as one of a single pixel, so the fit never divides by 0.
double NonZero(double extent) {
    return extent > 0 ? extent : 1.0;
}

// A view never magnifies beyond a million pixels per track unit. Only a track without extent
// (a single point) reaches it: every fit of one multiplies the scale again, and coordinates would
// soon be infinite.
constexpr double kMaxScale = 1e6;

// Origins are worked out in 64 bits, since a span from -2,000,000,000 to 2,000,000,000 does not
// fit an int; this narrows the result without wrapping.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Moves an origin so that a span of the given bounds lies centred in a window span.
int Centred(int origin, int64_t windowSpan, int low, int high) {
    const int64_t span = static_cast<int64_t>(high) - low;
    return ClampToInt(origin + (windowSpan - span) / 2 - low);
}

}  // namespace

CCore::CCore()
    : finishLoop(std::make_unique<CLoop>(this, CLoop::kFinish)),
      pitFinishLoop(std::make_unique<CLoop>(this, CLoop::kPitFinish)),
      pitInLoop(std::make_unique<CLoop>(this, CLoop::kPitIn)),
      pitOutLoop(std::make_unique<CLoop>(this, CLoop::kPitOut)) {
    // The special loops must exist by now, because Reset reaches them through ClearLoops. The
    // client size is still 0, so the origin starts at 0, 0.
    Reset();
}

CCore::~CCore() {
    activeLoops.RemoveAll();
    loops.DeleteAll();
    runningOrder.RemoveAll();
    competitors.DeleteAll();
    trackSections.DeleteAll();
    pitSections.DeleteAll();
    trackPoints.DeleteAll();
    pitPoints.DeleteAll();
}

void CCore::Reset() {
    trackSections.DeleteAll();
    pitSections.DeleteAll();
    trackPoints.DeleteAll();
    pitPoints.DeleteAll();
    // It pointed into the track points just deleted; the loops' points are dropped by ClearLoops
    // below.
    startPoint = nullptr;
    runningOrder.RemoveAll();
    competitors.DeleteAll();
    ClearLoops();
    raceFinished = 0;
    trackLoaded = 0;
    raceRunning = 0;
    originX = clientWidth / 2;
    originY = clientHeight / 2;
    scale = 0.2;
    redraw = 1;
}

void CCore::ClearLoops() {
    loops.DeleteAll();
    for (CLoop* special :
         {finishLoop.get(), pitFinishLoop.get(), pitInLoop.get(), pitOutLoop.get()}) {
        special->id = -1;
        special->point = nullptr;
    }
    trackLoopCount = 0;
    pitLoopCount = 0;
    // Until this runs, the active list still holds pointers to the deleted loops.
    RebuildActiveLoops();
}

void CCore::ComputeWidthSteps(CObjectVector<CTrackSection>& sections, double startLeft,
                              double startRight) {
    // Widths carry over in whole units. From 10 to a target of 12.6 in 4 steps the delta is 0.65,
    // and the next change then starts from 12, not 12.6.
    double currentLeft = std::trunc(startLeft);
    double currentRight = std::trunc(startRight);
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        CTrackSection& section = *sections.GetAt(i);
        section.deltaLeft = 0;
        section.deltaRight = 0;
        // Zero steps mean no change: the delta stays 0 and the current width passes on to the next
        // section.
        if (section.stepsLeft > 0) {
            section.deltaLeft = (section.targetLeft - currentLeft) / section.stepsLeft;
            currentLeft = std::trunc(section.targetLeft);
        }
        if (section.stepsRight > 0) {
            section.deltaRight = (section.targetRight - currentRight) / section.stepsRight;
            currentRight = std::trunc(section.targetRight);
        }
    }
}

// Pointers kept elsewhere to the old points, such as startPoint or a loop's point, must be set
// anew after this.
void CCore::RebuildPoints(CObjectVector<CTrackSection>& sections,
                          CObjectVector<CTrackPoint>& points) {
    points.DeleteAll();
    int index = 0;
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        CTrackSection& section = *sections.GetAt(i);
        // Only the view is emptied; its old points were already deleted through the owning list.
        section.points.RemoveAll();
        for (int j = 0; j < section.count; ++j) {
            auto* point = new CTrackPoint;
            point->index = index++;
            points.Add(point);
            section.points.Add(point);
        }
    }
}

void CCore::RecordPitBranch(int pointsBefore) {
    pitEntryIndex = pointsBefore;
    pitStartHeading = cursorHeading;
    const double h = cursorHeading;
    if (pitOnRight) {
        // Shifting by the difference in width makes the edges meet: with 10 and 8 at scale 1 and
        // heading 0 the pit lane's centre lies 2 lower, and both right edges are 10 below the
        // track's centre.
        const double f = (widthRight - pitStartWidthRight) * scale;
        pitStartX = cursorX - std::sin(h) * f;
        pitStartY = cursorY + std::cos(h) * f;
    } else {
        const double f = (widthLeft - pitStartWidthLeft) * scale;
        pitStartX = cursorX + std::sin(h) * f;
        pitStartY = cursorY - std::cos(h) * f;
    }
}

void CCore::LayoutTrack() {
    stepsLeft = 0;
    stepsRight = 0;
    carryLeft = 0;
    carryRight = 0;
    cursorX = originX;
    cursorY = originY;
    cursorHeading = rotation;
    widthLeft = trackStartWidthLeft;
    widthRight = trackStartWidthRight;

    int pointsBefore = 0;
    for (size_t i = 0; i < trackSections.GetCount(); ++i) {
        CTrackSection& section = *trackSections.GetAt(i);
        // Must come before the section's own layout, which moves the cursor on. The count so far
        // is also the index of the section's first point.
        if (section.id == pitBranchSection) {
            RecordPitBranch(pointsBefore);
        }
        section.Layout();
        pointsBefore += section.count;
    }

    // The pit lane goes on with the transitions still running on the track.
    cursorX = pitStartX;
    cursorY = pitStartY;
    cursorHeading = pitStartHeading;
    // Both pit widths must be positive; if either is not, both sides use the track's start widths.
    const bool pitWidths = pitStartWidthLeft > 0 && pitStartWidthRight > 0;
    widthLeft = pitWidths ? pitStartWidthLeft : trackStartWidthLeft;
    widthRight = pitWidths ? pitStartWidthRight : trackStartWidthRight;
    for (size_t i = 0; i < pitSections.GetCount(); ++i) {
        pitSections.GetAt(i)->Layout();
    }

    // Markers come last because they are placed from the points laid out above.
    for (size_t i = 0; i < loops.GetCount(); ++i) {
        loops.GetAt(i)->LayoutMarker();
    }
    for (CLoop* special :
         {finishLoop.get(), pitFinishLoop.get(), pitInLoop.get(), pitOutLoop.get()}) {
        special->LayoutMarker();
    }
}

void CCore::FitToWindow(int left, int top, int right, int bottom) {
    const int64_t windowWidth = static_cast<int64_t>(right) - left;
    const int64_t windowHeight = static_cast<int64_t>(bottom) - top;
    // The extent is measured at the current scale, so the stored positions must match the view
    // first.
    LayoutTrack();
    const std::optional<Extent> first = ExtentOf(trackPoints);
    if (first && windowWidth > 0 && windowHeight > 0) {
        // A relative factor: an extent of 400 by 250 in an 800 by 600 window gives min(2, 600 /
        // 300) = 2, so the scale grows by 0.85 × 2 = 1.7.
        const double factor = std::min(windowWidth / NonZero(first->maxX - first->minX),
                                       windowHeight / (NonZero(first->maxY - first->minY) + 50));
        const double fitted = std::min(scale * 0.85 * factor, kMaxScale);
        if (fitted > 0) {
            scale = fitted;
            LayoutTrack();
            // Measured again because the new scale moved every point; the first extent has already
            // shown that there are points.
            const Extent second = *ExtentOf(trackPoints);
            // With points from 100 to 500 in a width of 800, the origin moves by (800 - 400) / 2 -
            // 100 = 100.
            originX =
                Centred(originX, windowWidth, TruncToInt(second.minX), TruncToInt(second.maxX));
            originY =
                Centred(originY, windowHeight, TruncToInt(second.minY), TruncToInt(second.maxY));
            LayoutTrack();
        }
    }
    redraw = 1;
}

void CCore::FindPitExit() {
    // Without pit points the index wraps to the largest size_t, so the check below relies on GetAt
    // giving null out of range. The old exit is then kept.
    CTrackPoint* last = pitPoints.GetAt(pitPoints.GetCount() - 1);
    if (last == nullptr) {
        return;
    }
    int nearest = -1;
    // Distance is |dx| + |dy| in window pixels, so the limit depends on the view: at scale 0.2 it
    // spans 4995 track units. A layout must have run, and the earliest of equally near points
    // wins.
    double nearestDistance = 999;
    for (size_t i = 0; i < trackPoints.GetCount(); ++i) {
        const CTrackPoint& p = *trackPoints.GetAt(i);
        const double d = std::fabs(p.y - last->y) + std::fabs(p.x - last->x);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = static_cast<int>(i);
        }
    }
    pitExitIndex = nearest;
}

// Has to be called after a loop is added, placed or un-placed, because the list is a snapshot.
void CCore::RebuildActiveLoops() {
    activeLoops.RemoveAll();
    auto addPlaced = [this](CLoop* loop) {
        if (loop->IsPlaced()) {
            activeLoops.Add(loop);
        }
    };
    addPlaced(finishLoop.get());
    for (size_t i = 0; i < loops.GetCount(); ++i) {
        addPlaced(loops.GetAt(i));
    }
    addPlaced(pitFinishLoop.get());
    addPlaced(pitInLoop.get());
    addPlaced(pitOutLoop.get());
}

// Neither recentres the view nor lays it out again; marker visibility follows the new size at the
// next LayoutTrack.
void CCore::SetClientSize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    redraw = 1;
}
