// The operator's flag keys on a running run: 1,000 keys (green, yellow, red and finish in turn,
// a millisecond apart on a manual clock) handed to the run control against a result manager
// that answers every one; beside one bare commit of the same rows built by hand. Reported per
// key ("us_per_key"): the user-interface thread's time from the key to its commit (target under
// 1 ms). The server's answers are read outside the timed part.
#include "console/timing/IRunControlHost.h"
#include "console/timing/RunControl.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/ModifyRun.h"
#include "tests/fakes/ManualClock.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int kKeys = 1000;
constexpr int64_t kStartUs = 1'700'000'000'000'000;
constexpr int64_t kKeyGapUs = 1000;
constexpr uint32_t kKeyCycle[] = {RunControl::kKeyF5, RunControl::kKeyF6, RunControl::kKeyF7,
                                  RunControl::kKeyF8};

// No stop is flagged here, so the dialogs are never asked for.
class NoWindows : public IRunControlHost {
public:
    QWidget* GetMessageOwner() override { return nullptr; }
    bool ConfirmStop(CRun&, uint32_t&) override { return false; }
    void OpenRun(CRun&) override {}
};

// The loaded comm with the started run's lap view open, as the timing window holds it.
class RunningRun {
public:
    RunningRun() {
        m_echo.Load();
        m_echo.Comm().GetLapView(kRun, 0);
        m_echo.Answer();
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    void Answer() { m_echo.Answer(); }

private:
    ResultManagerEcho m_echo;
};

using KeyHandler = std::function<void(uint32_t key, int64_t timeUs)>;

// Hands the keys to the handler made for the run, reading the server's answers untimed.
void Run(benchmark::State& state, const std::function<KeyHandler(RunningRun&)>& makeHandler) {
    CManualClock clock(kStartUs);
    RunningRun run;
    const KeyHandler key = makeHandler(run);
    int64_t time = kStartUs;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            time += kKeyGapUs;
            clock.Set(time);
            key(kKeyCycle[i % 4], time);
            state.PauseTiming();
            run.Answer();
            state.ResumeTiming();
        }
    }
    state.counters["us_per_key"] = benchmark::Counter(
        static_cast<double>(kKeys) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FlagKeysThroughTheRunControl(benchmark::State& state) {
    NoWindows windows;
    std::unique_ptr<RunControl> control;
    Run(state, [&](RunningRun& run) -> KeyHandler {
        control = std::make_unique<RunControl>(&run.Comm(), &windows);
        control->SetRun(run.Comm().FindRun(kRun));
        return [&control](uint32_t key, int64_t time) {
            benchmark::DoNotOptimize(control->OnKeyCommand(key, time));
        };
    });
}

// The same rows (and for green and yellow the same run modification) queued and sent by hand.
void BM_BareCommitOfTheSameRows(benchmark::State& state) {
    Run(state, [](RunningRun& run) -> KeyHandler {
        return [&run](uint32_t key, int64_t time) {
            static constexpr uint32_t kColour[] = {1, 2, 4, 0};
            static constexpr uint32_t kKind[] = {0, 0, 0, 2};
            const uint32_t index = key - RunControl::kKeyF5;
            CRMComm& comm = run.Comm();
            CRMLapViewRow* row = comm.NewLapViewRow(kRun);
            row->MakeFlag();
            row->SetFlag(kColour[index], kKind[index]);
            row->GetFields().passingTime = time;
            if (index < 2) {
                CModifyRun* modified = comm.ModifyRun(kRun);
                modified->SetFlags(modified->GetFlags() | RunControl::kRunRunning);
            }
            benchmark::DoNotOptimize(comm.CommitChanges(0, 0));
        };
    });
}

}  // namespace

BENCHMARK(BM_FlagKeysThroughTheRunControl)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCommitOfTheSameRows)->Iterations(5)->Unit(benchmark::kMillisecond);
