// The diagnostics data page refilled for a run of 100,000 passings: the data manager's answer to
// the run's passing request replaces the run's passings while the page shows the run (its passing
// list, signal analysis and out-of-sequence overview follow), beside the same answer taken by the
// store alone, no page showing the run. Each answer follows a fresh request of the run's
// passings, as a range change makes one.
#include "console/decoders/DataPage.h"
#include "console/decoders/DataPagePresenter.h"
#include "console/decoders/PassingListCtrl.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BasePassing.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "tests/core/comm/RMCommFixture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kPassings = 100'000;
constexpr uint32_t kTimelines = 10;
constexpr uint32_t kTransponders = 250;
constexpr int64_t kStartUs = int64_t{10} * 3600 * 1'000'000;
constexpr int64_t kSpacingUs = 360'000;  // ten hours of passings

const std::vector<CBasePassing>& Run() {
    static const std::vector<CBasePassing> passings = [] {
        std::vector<CBasePassing> made;
        made.reserve(kPassings);
        for (uint32_t i = 0; i < kPassings; ++i) {
            CBasePassing passing(i + 1);
            passing.SetTimelineId(0x101 + (i % kTimelines) * 0x100);
            passing.SetTransponderCode(1000 + (i * 7) % kTransponders);
            passing.SetTime(kStartUs + int64_t{i} * kSpacingUs);
            passing.ComputeTimeOfDay(true);
            passing.SetHits(static_cast<uint16_t>(20 + i % 40));
            passing.SetStrength(static_cast<uint16_t>(60 + i % 120));
            made.push_back(passing);
        }
        return made;
    }();
    return passings;
}

// Asks for the run's passings anew and delivers the server's answer with every passing.
void Refill(RMCommFixture& fixture) {
    CRun* run = fixture.Comm().FindRun(RMCommFixture::kRun);
    run->RefreshPassings();
    run->RequestPassings();
    fixture.Deliver(DM_GetPassings,
                    [](CVxBuffer& b) { CRunPassingsForm::Write(b, RMCommFixture::kRun, Run()); });
    fixture.ClearSent();
}

// The page showing the run; with the tool windows open, the signal analysis and the
// out-of-sequence overview take every refill too.
void PageRefill(benchmark::State& state, bool windowsOpen) {
    // The run's passings are made before the first timed refill.
    benchmark::DoNotOptimize(Run().data());
    RMCommFixture fixture;
    fixture.Load();
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &fixture.Comm());
    page->resize(1280, 720);
    page->show();
    page->Presenter().SetRun(fixture.Comm().FindRun(RMCommFixture::kRun));
    if (windowsOpen) {
        page->OnCommand(DataPagePresenter::kAnalyzeTransponders);
        page->OnCommand(DataPagePresenter::kCheckOutOfSequence);
    }
    for (auto _ : state) {
        Refill(fixture);
    }
    state.counters["rows"] = static_cast<double>(page->Passings().GetItemCount());
}

void BM_DataPageRefill(benchmark::State& state) {
    PageRefill(state, false);
}
BENCHMARK(BM_DataPageRefill)->Unit(benchmark::kMillisecond);

void BM_DataPageRefillWindowsOpen(benchmark::State& state) {
    PageRefill(state, true);
}
BENCHMARK(BM_DataPageRefillWindowsOpen)->Unit(benchmark::kMillisecond);

void BM_StoreAlone(benchmark::State& state) {
    benchmark::DoNotOptimize(Run().data());
    RMCommFixture fixture;
    fixture.Load();
    fixture.Comm().FindRun(RMCommFixture::kRun)->RequestPassings();
    for (auto _ : state) {
        Refill(fixture);
    }
    state.counters["passings"] =
        static_cast<double>(fixture.Comm().FindRun(RMCommFixture::kRun)->GetPassingCount());
}
BENCHMARK(BM_StoreAlone)->Unit(benchmark::kMillisecond);

}  // namespace
