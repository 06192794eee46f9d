/*
 * Resets a competitor for a race and works out which part of the window it covers. Step does
 * nothing until Init has supplied a core, and it builds on the screen position and previous
 * rectangle, which are only read here.
 */
#include "tracksim/TCompetitor.h"

#include "tracksim/Core.h"

#include <algorithm>

COLORREF CTCompetitor::ColourOf(int colourSeed) {
    // Widened because 129 times a large seed would overflow an int.
    const int64_t n = colourSeed;
    // The remainder of a negative seed is taken as a positive one.
    auto component = [n](int64_t factor) {
        return static_cast<int>(((factor * n) % 255 + 255) % 255);
    };
    int red = component(17);
    int green = component(65);
    int blue = component(129);
    // Seed 1 gives 17, 65 and 129, a sum of 211, so it becomes 67, 115 and 179.
    if (red + green + blue <= 254) {
        red = (red + 50) % 256;
        green = (green + 50) % 256;
        blue = (blue + 50) % 256;
    }
    return SimRgb(red, green, blue);
}

void CTCompetitor::Init(CCore* owner, int newNumber, int colourSeed) {
    core = owner;
    number = newNumber;
    name = std::to_string(newNumber);
    // One digit gives 0, three give 12.
    labelHalfWidth = 6 * static_cast<int>(name.size()) - 6;
    state = 0;
    point = nullptr;
    pointIndex = 0;
    inPit = 0;
    distance = 0;
    lateral = 0;
    heading = 0;
    speed = 10.0;
    targetSpeed = 10.0;
    laps = 0;
    lapsToPit = 0;
    stopping = 0;
    pitStopStart = 0;
    lastCross = -1;
    lastStep = 0;
    lastLap = 0;
    totalTime = 0;
    colourA = ColourOf(colourSeed);
    colourB = colourA;
}

void CTCompetitor::Step() {
    if (core == nullptr) {
        return;
    }
    const double s = core->scale;
    const double w = labelHalfWidth;
    const double x = screenX;
    const double y = screenY;
    rect = {TruncToInt(std::min(x - w - 15, x - 7 * s)), TruncToInt(y - 7 * s),
            TruncToInt(std::max(x + w + 15, x + 7 * s)), TruncToInt(y + 7 * s + 30)};
    // Including the previous rectangle keeps a competitor that has just left the window visible
    // until its old place is redrawn.
    dirtyRect = rect.United(previousRect);
    visible = dirtyRect.Intersects({0, 0, core->clientWidth, core->clientHeight}) ? 1 : 0;
}
