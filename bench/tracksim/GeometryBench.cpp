// The track simulator's geometry on a track of 1,500 points with a pit lane of 200 and 12 loop
// markers: one layout of the whole track, and the fit to a window (three layouts), which the
// simulator window runs on every resize. The baseline is a bare loop computing the same
// headings, sines, cosines and positions into a vector: what walking the track costs at the
// least.
#include "tests/tracksim/TrackFixture.h"
#include "tracksim/Core.h"
#include "tracksim/Loop.h"
#include "tracksim/TrackPoint.h"
#include "tracksim/TrackSection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kStraight = 732;  // two straights and two turns of 18: 1,500 points
constexpr int kPitPoints = 200;
constexpr int kOrdinaryLoops = 8;  // and the four special loops: 12 markers

struct Track {
    Track() {
        core.SetClientSize(1280, 800);
        AddOval(core, kStraight, kPitPoints);
        PrepareTrack(core);
        const int pointCount = static_cast<int>(core.trackPoints.GetCount());
        for (int i = 0; i < kOrdinaryLoops; ++i) {
            auto* loop = new CLoop(&core, CLoop::kTrack);
            loop->id = i + 1;
            loop->point =
                core.trackPoints.GetAt(static_cast<size_t>(i * pointCount / kOrdinaryLoops));
            core.loops.Add(loop);
        }
        core.finishLoop->id = 100;
        core.finishLoop->point = core.trackPoints.GetAt(0);
        core.pitFinishLoop->id = 101;
        core.pitFinishLoop->point = core.pitPoints.GetAt(kPitPoints / 2);
        core.pitInLoop->id = 102;
        core.pitInLoop->point = core.pitPoints.GetAt(0);
        core.pitOutLoop->id = 103;
        core.pitOutLoop->point = core.pitPoints.GetAt(kPitPoints - 1);
        core.RebuildActiveLoops();
        core.FitToWindow(0, 0, 1280, 800);
    }

    CCore core;
};

Track& TheTrack() {
    static Track track;
    return track;
}

// The measured track, or null (the benchmark skipped) when it is not the one described.
CCore* MeasuredCore(benchmark::State& state) {
    CCore& core = TheTrack().core;
    if (core.trackPoints.GetCount() != 1500 || core.pitPoints.GetCount() != kPitPoints ||
        core.activeLoops.GetCount() != 12) {
        state.SkipWithError("the track is not the one measured");
        return nullptr;
    }
    return &core;
}

void BM_LayoutTrack(benchmark::State& state) {
    CCore* core = MeasuredCore(state);
    if (core == nullptr) {
        return;
    }
    for (auto _ : state) {
        core->LayoutTrack();
        benchmark::DoNotOptimize(core->trackPoints.GetAt(1499)->x);
    }
    state.SetItemsProcessed(state.iterations() * (1500 + kPitPoints));
}
BENCHMARK(BM_LayoutTrack)->Unit(benchmark::kMicrosecond);

void BM_FitToWindow(benchmark::State& state) {
    CCore* core = MeasuredCore(state);
    if (core == nullptr) {
        return;
    }
    for (auto _ : state) {
        core->FitToWindow(0, 0, 1280, 800);
        benchmark::DoNotOptimize(core->scale);
    }
    state.SetItemsProcessed(state.iterations() * (1500 + kPitPoints));
}
BENCHMARK(BM_FitToWindow)->Unit(benchmark::kMicrosecond);

// Baseline: the headings and positions of the same 1,700 points, nothing else.
void BM_BarePositionLoop(benchmark::State& state) {
    CCore* measured = MeasuredCore(state);
    if (measured == nullptr) {
        return;
    }
    CCore& core = *measured;
    struct Pose {
        double x;
        double y;
        double heading;
    };
    std::vector<double> curvatures;
    for (auto* list : {&core.trackSections, &core.pitSections}) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const CTrackSection& section = *list->GetAt(i);
            curvatures.insert(curvatures.end(), section.count, section.curvature);
        }
    }
    std::vector<Pose> poses(curvatures.size());
    const double s = core.scale;
    for (auto _ : state) {
        double x = core.originX;
        double y = core.originY;
        double h = core.rotation;
        for (size_t i = 0; i < curvatures.size(); ++i) {
            h += curvatures[i];
            x += std::cos(h) * 10 * s;
            y += std::sin(h) * 10 * s;
            poses[i] = {x, y, h};
        }
        benchmark::DoNotOptimize(poses.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curvatures.size()));
}
BENCHMARK(BM_BarePositionLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
