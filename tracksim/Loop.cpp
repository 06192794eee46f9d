/*
 * Sets a loop's lane code and colour from its kind at construction, and turns the track point it
 * stands on into a marker and label for drawing. The layout reads the point's window position
 * along with the core's scale, so it has to run after the track is laid out for the same view.
 */
#include "tracksim/Loop.h"

#include "tracksim/Core.h"
#include "tracksim/TrackPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CLoop::CLoop(CCore* core, int kind)
    : core(core),
      laneCode(kind == kTrack || kind == kFinish ? 1 : 3),
      kind(kind),
      colour(ColourOfKind(kind)) {}

COLORREF CLoop::ColourOfKind(int kind) {
    switch (kind) {
        case kTrack:
            return SimRgb(0, 255, 0);
        case kPit:
            return SimRgb(0, 255, 255);
        case kPitIn:
            return SimRgb(255, 255, 0);
        case kPitOut:
            return SimRgb(255, 0, 0);
        // Both finish kinds end here, as does an unknown kind.
        default:
            return SimRgb(255, 255, 255);
    }
}

void CLoop::LayoutMarker() {
    if (point == nullptr) {
        visible = 0;
        return;
    }
    const CTrackPoint& p = *point;
    const double s = core->scale;
    // The half turn reverses the sideways and the forward vector together, so the label turns with
    // the flag.
    const double a = p.heading + (flipped ? std::numbers::pi : 0.0);
    const double widthL = p.widthLeft;
    const double widthR = p.widthRight;
    // Toward the left edge, and the direction of travel.
    const double nx = std::sin(a);
    const double ny = -std::cos(a);
    const double dx = std::cos(a);
    const double dy = std::sin(a);

    const double margin = 70 * s;
    visible = p.x >= -margin && p.x <= core->clientWidth + margin && p.y >= -margin &&
                      p.y <= core->clientHeight + margin
                  ? 1
                  : 0;

    // With a left half-width of 40, the pole ends 60 units from the centre, the flag reaches 125
    // and comes back to 60, where the repeated m1 closes it.
    const double m0x = p.x - widthR * s * nx;
    const double m0y = p.y - widthR * s * ny;
    const double m1x = p.x + (widthL + 20) * s * nx;
    const double m1y = p.y + (widthL + 20) * s * ny;
    const double m2x = p.x + (widthL + 85) * s * nx;
    const double m2y = p.y + (widthL + 85) * s * ny;
    const double m3x = m2x - 20 * s * dx;
    const double m3y = m2y - 20 * s * dy;
    const double m4x = m3x - 65 * s * nx;
    const double m4y = m3y - 65 * s * ny;
    marker = {
        SimPoint{TruncToInt(m0x), TruncToInt(m0y)}, SimPoint{TruncToInt(m1x), TruncToInt(m1y)},
        SimPoint{TruncToInt(m2x), TruncToInt(m2y)}, SimPoint{TruncToInt(m3x), TruncToInt(m3y)},
        SimPoint{TruncToInt(m4x), TruncToInt(m4y)}, SimPoint{TruncToInt(m1x), TruncToInt(m1y)}};
    labelX = TruncToInt(m4x - 4 * s * dx);
    labelY = TruncToInt(m4y - 4 * s * dy);

    // Headings grow clockwise on screen but font angles counterclockwise, hence the minus; heading
    // 0 gives 900.
    fontEscapement = TruncToInt(std::trunc(-10 * (a * 180 / std::numbers::pi)) + 900);
    // At a scale of 0.05 the width of 0.4 truncates to 0 and is raised to 1.
    fontWidth = std::max(1, TruncToInt(8 * s));
    fontHeight = std::max(1, TruncToInt(20 * s));
}
