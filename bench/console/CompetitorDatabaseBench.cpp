// The competitor database window's work over 5,000 database competitors as the scripted result
// manager serves them: a keystroke of the search (its text in any column, any letter case), a
// filter on two classes, and 500 competitors added to a group by the duplicate and conflict rules
// (half of them there already, Yes to all), beside a plain scan of the same rows for the same
// text.
#include "console/events/DatabaseFilterModel.h"
#include "console/events/DatabaseListCommands.h"
#include "console/timing/IQuestionPrompt.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewObserver.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = DatabaseListCommands::kDatabase;
constexpr uint32_t kGroup = 0x80000010;
constexpr uint32_t kCompetitors = 5'000;
constexpr uint32_t kDropped = 500;
// Picked by i % 8 as last names. "ab" is found in Abbott, Crabb and Gabler, "abb" in Abbott and
// Crabb, so by last name the two searches match 1,875 and 1,250 of the 5,000 rows.
const char* const kNames[] = {"Abbott", "Berg", "Crabb", "Dahl", "Eck", "Fink", "Gabler", "Holm"};

class Watching : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t, CVxView*) override {}
};

// Answers each question with Yes to all, so the drop runs to its end with no user.
class YesToAll : public IQuestionPrompt {
public:
    int32_t Ask(const std::string&, const std::string&) override { return kYesToAll; }
};

class Silent : public IMessageBox {
public:
    int Show(QWidget*, const std::string&, const std::string&, unsigned) override { return 1; }
};

// The scripted server with its database and group, built anew for each benchmark run. The
// constructor puts both lists in place and attaches the observers before Answer, and reads the
// column keys only after it. m_view is a borrowed pointer got from the echo's comm object and is
// not deleted here.
class Database {
public:
    Database() {
        m_echo.Load();
        CModifyEvent group;
        group.SetId(kGroup);
        group.SetEventName("Heats");
        group.SetParentId(RMCommFixture::kEvent);
        // The group has to be delivered before the observer can look it up by its id further down.
        m_echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
        std::vector<ResultManagerEcho::Competitor> all;
        std::vector<ResultManagerEcho::Competitor> inGroup;
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            const uint32_t id = 1 + i;
            all.push_back({id,
                           std::to_string(100 + i),
                           "Rider" + std::to_string(i),
                           kNames[i % 8],
                           10'000 + i,
                           0,
                           {},
                           "Class " + std::to_string(i % 10)});
            // Even indexes below 500 go into the group as well, 250 in all. The copy keeps the
            // number and last name but has an id and first name of its own: i = 2 is id 3, Rider2
            // Crabb in the database and id 50002, Old Crabb in the group, both with number 102.
            if (i < kDropped && i % 2 == 0) {
                inGroup.push_back(
                    {50'000 + i, std::to_string(100 + i), "Old", kNames[i % 8], 10'000 + i});
            }
            if (i < kDropped) {
                m_dropped.push_back(id);
            }
        }
        m_echo.SetCompetitors(kDatabase, all);
        m_echo.SetCompetitors(kGroup, inGroup);
        m_lists.Attach(m_echo.Comm().FindEvent(kDatabase));
        m_lists.Attach(m_echo.Comm().FindEvent(kGroup));
        CParameters parameters;
        parameters.SetUInt("UniqueID", kDatabase);
        m_view = m_echo.Comm().GetView("lgView_Competitors", true, parameters, 0);
        m_watching.AttachView(m_view);
        m_echo.Answer();
        for (size_t i = 0; m_view->GetColumn(i) != nullptr; ++i) {
            m_columns.push_back(m_view->GetColumn(i)->GetKey());
        }
    }
    // Clears the previous filter first, so a filter without keys leaves the view unfiltered rather
    // than with the last one.
    void Apply(const DatabaseFilterModel::Filter& filter) {
        m_view->ClearFilter();
        if (!filter.keys.empty()) {
            m_view->SetFilter(filter.keys, filter.values, filter.mode, filter.substring);
        }
    }

    ResultManagerEcho m_echo;
    CCompetitorsObserver m_lists;
    Watching m_watching;
    CVxView* m_view = nullptr;
    std::vector<std::string> m_columns;
    std::vector<uint32_t> m_dropped;
    DatabaseFilterModel m_model;
};

// Two texts take turns, so each turn sets a filter different from the one in place. The counter
// reads the view after the loop and so tells the rows of the last text alone: "ab" after an odd
// number of turns, "abb" after an even one.
void BM_SearchKeystroke(benchmark::State& state) {
    Database database;
    const char* texts[] = {"ab", "abb"};
    size_t turn = 0;
    for (auto _ : state) {
        database.Apply(database.m_model.Search(texts[turn++ % 2], database.m_columns));
        benchmark::DoNotOptimize(database.m_view->GetVisibleRowCount());
    }
    state.counters["shown"] = static_cast<double>(database.m_view->GetVisibleRowCount());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_PlainScan(benchmark::State& state) {
    Database database;
    // In capitals because each cell's text is raised to capitals before it is searched.
    const char* texts[] = {"AB", "ABB"};
    size_t turn = 0;
    const CVxView& view = *database.m_view;
    for (auto _ : state) {
        const std::string wanted = texts[turn++ % 2];
        size_t shown = 0;
        // The unfiltered view shows every row.
        for (size_t index = 0; index < view.GetVisibleRowCount(); ++index) {
            const CVxViewRow& row = *view.GetVisibleRow(index);
            for (size_t cell = 0; cell < row.GetCellCount(); ++cell) {
                std::string text = row.GetCell(static_cast<int32_t>(cell))->GetText();
                // The unsigned char parameter keeps bytes above 127, as in UTF-8 text, from
                // reaching toupper as negative values, which it does not allow.
                std::transform(text.begin(), text.end(), text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                if (text.find(wanted) != std::string::npos) {
                    ++shown;
                    // One matching cell is enough: a row counts once.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// Classes were given out by i % 10, so the two chosen here hold 500 competitors each, 1,000 of the
// 5,000 together.
void BM_ClassFilter(benchmark::State& state) {
    Database database;
    for (auto _ : state) {
        database.m_model.ClassSelectionChanged();
        database.Apply(*database.m_model.FilterByClasses({"Class 3", "Class 7"}, false));
        benchmark::DoNotOptimize(database.m_view->GetVisibleRowCount());
    }
    state.counters["shown"] = static_cast<double>(database.m_view->GetVisibleRowCount());
}
BENCHMARK(BM_ClassFilter)->Unit(benchmark::kMillisecond);

void BM_Drop500WithTheDuplicateRules(benchmark::State& state) {
    Database database;
    YesToAll answers;
    Silent box;
    for (auto _ : state) {
        const CompetitorTransfer::Summary summary = DatabaseListCommands::AddToTarget(
            database.m_echo.Comm(), kGroup, database.m_dropped, answers, box, nullptr);
        benchmark::DoNotOptimize(summary.added);
        // Emptying the list of sent messages is kept out of the measured time.
        state.PauseTiming();
        // The server does not answer: every drop meets the same group.
        database.m_echo.ClearSent();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Drop500WithTheDuplicateRules)->Unit(benchmark::kMillisecond);

}  // namespace
