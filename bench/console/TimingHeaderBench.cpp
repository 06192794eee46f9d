// The timing window during a race of 50 competitors, for one minute of the manual clock: the
// header band repainted ten times a second and the result list's redraw every 500 ms, each as
// the window's own timer does it (an update of its part of the window, painted by the event
// loop), beside the same window left idle for the same minute. Reported: the share of one core
// the minute took ("cpu_percent"), which should stay under 2 %.
#include "console/controls/RMRunResultListCtrl.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/TimingContainer.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingHeaderModel.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

constexpr int kCompetitors = 50;
constexpr int kSimulatedSeconds = 60;
constexpr int kHeaderTicksPerSecond = 10;
constexpr int kListTicksPerSecond = 2;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Arg 0: the window idle; 1: the header's and the list's repaints.
void BM_TimingWindowMinute(benchmark::State& state) {
    const bool live = state.range(0) == 1;
    EnglishLanguage english;
    CZelStyleTable styles;
    styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&styles);
    ResultManagerEcho echo;
    echo.Load();
    std::vector<resultviews::ResultRow> results;
    for (int i = 1; i <= kCompetitors; ++i) {
        results.push_back({i, i, std::to_string(i), "Driver " + std::to_string(i), 20, "1:02.345",
                           std::to_string(i) + ".000", "1.000"});
    }
    echo.SetResults(RMCommFixture::kRun, results);
    resultviews::RunInfoRow info;
    info.elapsedUs = 600'000'000;
    info.timeToGoUs = 1'200'000'000;
    info.lapsToGo = 12;
    info.bestLapText = "1:02.345";
    info.bestLapBy = "Driver 1";
    echo.SetRunInfo(RMCommFixture::kRun, {info});
    {
        CTimingContainer window(nullptr, &echo.Comm(), nullptr);
        window.resize(1280, 800);
        window.show();
        window.OpenRun(echo.Comm().FindRun(RMCommFixture::kRun));
        echo.Answer();
        QApplication::processEvents();
        CRMRunResultListCtrl& list = window.GetDialog().GetFrame().GetResultView().GetResultList();
        // The minute runs on the manual clock: the window's own timers stay quiet.
        window.KillTimer(TimingHeaderModel::kRepaintTimer);
        list.KillTimer(CRMListCtrl::kRefreshTimer);
        double cpu = 0;
        for (auto _ : state) {
            const double start = ProcessCpuSeconds();
            for (int tick = 0; tick < kSimulatedSeconds * kHeaderTicksPerSecond; ++tick) {
                if (live) {
                    window.update(0, 0, window.width(), TimingHeaderModel::kRepaintHeight);
                    if (tick % (kHeaderTicksPerSecond / kListTicksPerSecond) == 0) {
                        list.RedrawVisibleRows();
                    }
                }
                QApplication::processEvents();
            }
            cpu += ProcessCpuSeconds() - start;
        }
        state.counters["cpu_percent"] =
            100.0 * cpu / (static_cast<double>(state.iterations()) * kSimulatedSeconds);
        state.counters["rows"] = static_cast<double>(list.GetItemCount());
    }
    CZelStyleTable::SetCurrent(nullptr);
}
BENCHMARK(BM_TimingWindowMinute)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
