// The competitor database window itself over 5,000 database competitors as the scripted result
// manager serves them: a keystroke in its search box (the filter over every column, the count
// label, the classes deselected) and a choice of two classes, each until the competitor list has
// drawn its rows again, in icon view and in details view (a main of its own: the window needs the
// widget application).
#include "console/events/CompetitorDatabaseDialog.h"
#include "console/events/DBClassListCtrl.h"
#include "console/events/DatabaseCompetitorListCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = CCompetitorDatabaseDialog::kDatabase;
constexpr uint32_t kCompetitors = 5'000;
const char* const kNames[] = {"Abbott", "Berg", "Crabb", "Dahl", "Eck", "Fink", "Gabler", "Holm"};

class Window {
public:
    explicit Window(bool iconView) {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        std::vector<ResultManagerEcho::Competitor> all;
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            all.push_back({1 + i,
                           std::to_string(100 + i),
                           "Rider" + std::to_string(i),
                           kNames[i % 8],
                           10'000 + i,
                           0,
                           {},
                           "Class " + std::to_string(i % 10)});
        }
        m_echo.SetCompetitors(kDatabase, all);
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_window.Init(nullptr, &m_echo.Comm());
        m_window.OpenViews();
        m_echo.Answer();
        m_window.Competitors().SetIconView(iconView);
        m_window.resize(1080, 600);
        m_window.show();
        QCoreApplication::processEvents();
    }
    ~Window() { CZelStyleTable::SetCurrent(nullptr); }
    size_t Shown() const { return m_window.Competitors().GetView()->GetVisibleRowCount(); }

    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    CCompetitorDatabaseDialog m_window;
};

void BM_WindowSearchKeystroke(benchmark::State& state) {
    Window window(state.range(0) != 0);
    const char* texts[] = {"ab", "abb"};
    size_t turn = 0;
    for (auto _ : state) {
        window.m_window.SearchBox().SetWindowTextUtf8(texts[turn++ % 2]);
        // Drawn now: every visible row's cells asked for.
        window.m_window.Competitors().repaint();
        benchmark::DoNotOptimize(window.Shown());
    }
    state.counters["shown"] = static_cast<double>(window.Shown());
}
BENCHMARK(BM_WindowSearchKeystroke)
    ->ArgName("icons")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_WindowClassFilter(benchmark::State& state) {
    Window window(state.range(0) != 0);
    const std::vector<std::string> classes[] = {{"Class 3", "Class 7"}, {"Class 4"}};
    size_t turn = 0;
    for (auto _ : state) {
        // As the class list's timer does once the selection has rested.
        window.m_window.Classes().SelectAll(false);
        window.m_window.FilterByClasses(classes[turn++ % 2]);
        window.m_window.Competitors().repaint();
        benchmark::DoNotOptimize(window.Shown());
    }
    state.counters["shown"] = static_cast<double>(window.Shown());
}
BENCHMARK(BM_WindowClassFilter)->ArgName("icons")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
