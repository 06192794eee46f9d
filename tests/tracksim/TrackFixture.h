#pragma once

#include "core/foundation/ObjectVector.h"

class CCore;
class CTrackSection;

// Small tracks for the simulator's tests and benchmarks, built as a track file would build them.
struct SectionPlan {
    int id = 0;
    int count = 0;
    double curvatureDegrees = 0;
    int stepsLeft = 0;
    double targetLeft = 0;
    int stepsRight = 0;
    double targetRight = 0;
};

// Appends a section to a list of the core.
CTrackSection& AddSection(CCore& core, CObjectVector<CTrackSection>& list, const SectionPlan& plan);

// Derives the width changes, makes the points of both lists and lays the track out, as the end
// of a load does.
void PrepareTrack(CCore& core);

// An oval of two straights of `straight` points and two half turns of 18 points, with a pit
// lane of `pitPoints` points along the first straight's inside (at most 255 per section).
void AddOval(CCore& core, int straight, int pitPoints);
