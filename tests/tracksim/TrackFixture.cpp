/*
 * Builds small tracks directly in a core's section lists, without a file. Sections are added
 * first, and PrepareTrack then turns them into points with places; a section added later has no
 * points until it runs again.
 */
#include "tests/tracksim/TrackFixture.h"

#include "tracksim/Core.h"
#include "tracksim/TrackSection.h"

#include <algorithm>
#include <numbers>

CTrackSection& AddSection(CCore& core, CObjectVector<CTrackSection>& list,
                          const SectionPlan& plan) {
    auto* section = new CTrackSection(&core);
    section->id = plan.id;
    // The count is a single byte, so a plan above 255 would wrap; AddOval splits its runs for this
    // reason.
    section->SetCount(static_cast<uint8_t>(plan.count));
    section->curvature = plan.curvatureDegrees * std::numbers::pi / 180;
    section->stepsLeft = plan.stepsLeft;
    section->targetLeft = plan.targetLeft;
    section->stepsRight = plan.stepsRight;
    section->targetRight = plan.targetRight;
    list.Add(section);
    return *section;
}

void PrepareTrack(CCore& core) {
    CCore::ComputeWidthSteps(core.trackSections, core.trackStartWidthLeft,
                             core.trackStartWidthRight);
    CCore::ComputeWidthSteps(core.pitSections, core.pitStartWidthLeft, core.pitStartWidthRight);
    // The points must exist before LayoutTrack, which gives them their places.
    CCore::RebuildPoints(core.trackSections, core.trackPoints);
    CCore::RebuildPoints(core.pitSections, core.pitPoints);
    core.LayoutTrack();
}

void AddOval(CCore& core, int straight, int pitPoints) {
    int id = 1;
    auto addRun = [&](CObjectVector<CTrackSection>& list, int points, double curvature) {
        // A run of 600 becomes sections of 255, 255 and 90 with consecutive ids; a run of 0 adds
        // none.
        for (; points > 0; points -= 255) {
            AddSection(core, list,
                       {.id = id++, .count = std::min(points, 255), .curvatureDegrees = curvature});
        }
    };
    core.pitBranchSection = 1;
    core.pitOnRight = 1;
    addRun(core.trackSections, straight, 0);
    // 18 points of 10 degrees each make the half turn of 180.
    addRun(core.trackSections, 18, 10);
    addRun(core.trackSections, straight, 0);
    addRun(core.trackSections, 18, 10);
    addRun(core.pitSections, pitPoints, 0);
}
