// The merge wizard's class tree rebuilt for a class filter on all of 51 merged runs of 500
// competitors each in 40 classes (plus the group's own 500), beside walking the same competitors
// alone and collecting their classes. Target: under 20 ms.
#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeSelectItemPage.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyRun.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGroup = RMCommFixture::kEvent;
constexpr uint32_t kCompetitors = 500;
constexpr uint32_t kClasses = 40;
// The class filter's entry in the filter combo.
constexpr int kClassEntry = 2;

// Numbers 1 to 500 spread over "Class 0" to "Class 39" by remainder: classes 1 to 20 get 13
// competitors, the other twenty get 12. Each owner gets the same field, so the class names repeat
// across the runs.
std::vector<ResultManagerEcho::Competitor> Field() {
    std::vector<ResultManagerEcho::Competitor> field;
    for (uint32_t i = 1; i <= kCompetitors; ++i) {
        ResultManagerEcho::Competitor c{i, std::to_string(i), "Rider", std::to_string(i)};
        c.className = "Class " + std::to_string(i % kClasses);
        field.push_back(c);
    }
    return field;
}

// The group and 51 runs with their competitors loaded, merged with same filter.
class Season {
public:
    // The order matters: the definition needs its comm before it loads the new merge, and it holds
    // all results before the page is created on it. The filter is chosen last, once the page is
    // active.
    Season() {
        m_echo.Load();
        m_echo.SetCompetitors(kGroup, Field());
        m_definition.SetData(&m_echo.Comm());
        m_definition.Load(Championship::CMergeDefinition::kNewMerge, static_cast<int32_t>(kGroup));
        for (uint32_t i = 0; i < Championship::CMergeDefinition::kMaxResults; ++i) {
            CModifyRun* run = m_echo.Comm().NewRun();
            run->SetEventId(kGroup);
            run->SetRunName("Heat " + std::to_string(i));
            m_echo.Comm().CommitChanges(0, 0);
            m_echo.Answer();
            // The id is computed, not read back from the new run, so this relies on the echo
            // numbering new runs one after another from 0x40000100.
            m_runs.push_back(0x40000100 + i);
            m_echo.SetCompetitors(m_runs.back(), Field());
            m_definition.AddResult(m_runs.back());
        }
        m_definition.SetSameForAll(1);
        m_page = std::make_unique<CMergeSelectItemPage>(&m_echo.Comm(), &m_definition);
        m_page->show();
        m_page->ActivatePage(true);
        m_page->SameFilter().setChecked(true);
        // Qt does not emit clicked() for setChecked, so the handler is called directly.
        m_page->OnSameFilterClicked();
        m_page->ChooseFilter(kClassEntry);
        // The competitor lists arrive and the tree follows them.
        while (m_echo.Answer() > 0) {
        }
    }
    // The page was given pointers to the comm and the definition, so it goes before both.
    ~Season() { m_page.reset(); }

    CMergeSelectItemPage& Page() { return *m_page; }
    CRMComm& Comm() { return m_echo.Comm(); }
    const std::vector<uint32_t>& Runs() const { return m_runs; }

private:
    ResultManagerEcho m_echo;
    Championship::CMergeDefinition m_definition;
    std::vector<uint32_t> m_runs;
    std::unique_ptr<CMergeSelectItemPage> m_page;
};

// Built on first use and shared by both benchmarks, which fetch it before their loops, so the
// costly setup is neither timed nor repeated when a benchmark function is run again.
Season& TheSeason() {
    static Season season;
    return season;
}

void BM_RebuildClassTree(benchmark::State& state) {
    Season& season = TheSeason();
    for (auto _ : state) {
        // The competitors are already loaded by now, so no answers have to be fetched inside the
        // timed loop.
        season.Page().ChooseFilter(kClassEntry);
        benchmark::DoNotOptimize(season.Page().ClassTree().topLevelItemCount());
    }
    state.counters["classes"] = season.Page().ClassTree().topLevelItemCount();
}
BENCHMARK(BM_RebuildClassTree)->Unit(benchmark::kMillisecond);

void BM_WalkCompetitorsAlone(benchmark::State& state) {
    Season& season = TheSeason();
    std::vector<uint32_t> owners = season.Runs();
    // With the group there are 52 owners, so a full walk collects 52 * 500 = 26,000 class names,
    // duplicates included.
    owners.push_back(kGroup);
    for (auto _ : state) {
        std::vector<std::string> classes;
        for (const uint32_t owner : owners) {
            // GetNextCompetitor is given only the owner, not the current competitor, so the
            // position of the walk is kept by the comm; finish one owner's walk before starting
            // another on it.
            for (CBaseCompetitor* c = season.Comm().GetFirstCompetitor(owner); c != nullptr;
                 c = season.Comm().GetNextCompetitor(owner)) {
                classes.push_back(c->GetClass());
            }
        }
        benchmark::DoNotOptimize(classes.data());
        state.counters["competitors"] = static_cast<double>(classes.size());
    }
}
BENCHMARK(BM_WalkCompetitorsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
