#pragma once

// A point of the track or the pit lane, 10 track units after the one before it. Its place is
// in window coordinates of the current view; every layout writes it again.
class CTrackPoint {
public:
    double x = 0;
    double y = 0;
    // Direction of travel in radians: the x axis points right and the y axis down.
    double heading = 0;
    // Heading change per point of the section that made the point.
    double curvature = 0;
    // Half-widths in track units, truncated toward zero.
    int widthRight = 0;
    int widthLeft = 0;
    // Target speed in track units per second, set by the track's speed profile.
    int speed = 0;
    // Position in its list.
    int index = 0;
};
