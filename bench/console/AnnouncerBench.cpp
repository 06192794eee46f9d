// Four announcer windows full screen on four monitors, each paging a results view of 60 rows
// every second, for one minute of the manual clock: the list's refresh tick twice a second (the
// rows in view drawn again, the page turned when due), beside the same windows idle for the same
// minute; and the rebuild of every window after a font change. Reported: the share of one core
// the minute took ("cpu_percent", target under 5 %), the pages turned per window ("pages").
#include "console/monitor/MonitorCatalog.h"
#include "console/timing/AnnouncerDialog.h"
#include "console/timing/AnnouncerListCtrl.h"
#include "console/timing/AnnouncerPage.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/foundation/ManualClock.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

namespace {

constexpr int kWindows = 4;
constexpr int kRows = 60;
constexpr int kSimulatedSeconds = 60;
constexpr int kTicksPerSecond = 2;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The page with its four windows full screen over a race of 60 competitors.
class FullScreenAnnouncers {
public:
    FullScreenAnnouncers() {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        std::vector<resultviews::ResultRow> results;
        for (int i = 1; i <= kRows; ++i) {
            results.push_back({i, i, std::to_string(i), "Driver " + std::to_string(i), 20,
                               "1:02.345", std::to_string(i) + ".000", "1.000"});
        }
        m_echo.SetResults(RMCommFixture::kRun, results);
        CMonitorCatalog::SetScreenSource([] {
            std::vector<CMonitorCatalog::Screen> screens;
            for (int i = 0; i < kWindows; ++i) {
                screens.push_back(
                    {"DP-" + std::to_string(i), "", {i * 1280, 0, i * 1280 + 1280, 720}});
            }
            return screens;
        });
        m_page = std::make_unique<CAnnouncerPage>(nullptr, &m_echo.Comm());
        m_page->resize(1280, 720);
        m_page->show();
        m_page->OnDataReady();
        m_page->OnCurrentRunChanged(m_echo.Comm().FindRun(RMCommFixture::kRun));
        for (size_t i = 0; i < m_page->GetWindowCount(); ++i) {
            m_page->GetTabControl().setCurrentIndex(static_cast<int>(i));
            m_page->GetSecondsEdit().setText("1");
            m_page->ApplyTemplate();
        }
        m_echo.Answer();
        m_page->ToggleFullScreen();
        QApplication::processEvents();
        // The minute runs on the manual clock: the lists' own timers stay quiet.
        for (size_t i = 0; i < m_page->GetWindowCount(); ++i) {
            m_page->GetWindow(i)->GetList().KillTimer(CRMListCtrl::kRefreshTimer);
        }
    }
    ~FullScreenAnnouncers() {
        m_page.reset();
        CMonitorCatalog::SetScreenSource(nullptr);
        CZelStyleTable::SetCurrent(nullptr);
    }

    CAnnouncerPage& Page() { return *m_page; }
    CManualClock& Clock() { return m_clock; }

private:
    CManualClock m_clock{1'000'000'000};
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    std::unique_ptr<CAnnouncerPage> m_page;
};

// Arg 0: the windows idle; 1: paging every second.
void BM_AnnouncersMinute(benchmark::State& state) {
    const bool live = state.range(0) == 1;
    FullScreenAnnouncers announcers;
    CAnnouncerPage& page = announcers.Page();
    double cpu = 0;
    int pages = 0;
    for (auto _ : state) {
        const double start = ProcessCpuSeconds();
        for (int tick = 0; tick < kSimulatedSeconds * kTicksPerSecond; ++tick) {
            announcers.Clock().Advance(1'000'000 / kTicksPerSecond);
            if (live) {
                for (size_t i = 0; i < page.GetWindowCount(); ++i) {
                    CAnnouncerListCtrl& list = page.GetWindow(i)->GetList();
                    list.RedrawVisibleRows();
                    pages += list.TurnPageWhenDue() ? 1 : 0;
                }
            }
            QApplication::processEvents();
        }
        cpu += ProcessCpuSeconds() - start;
    }
    state.counters["cpu_percent"] =
        100.0 * cpu / (static_cast<double>(state.iterations()) * kSimulatedSeconds);
    state.counters["pages"] =
        static_cast<double>(pages) / static_cast<double>(state.iterations() * kWindows);
}
BENCHMARK(BM_AnnouncersMinute)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every window takes a new font: its rows measured and drawn anew.
void BM_FontChange(benchmark::State& state) {
    FullScreenAnnouncers announcers;
    CAnnouncerPage& page = announcers.Page();
    int size = 20;
    for (auto _ : state) {
        size = size == 20 ? 28 : 20;
        for (size_t i = 0; i < page.GetWindowCount(); ++i) {
            page.GetWindow(i)->ApplyFont(ZFontSpec::Pixels("DejaVu Sans", size, 700));
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FontChange)->Unit(benchmark::kMillisecond);

}  // namespace
