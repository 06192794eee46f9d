// The competitor editor opening on a new competitor of a group, with 10,000 competitors in the
// database and 500 in the group: the request loaded and the class and suggestion lists filled
// from both lists, beside a plain walk of the same lists in the same run. And the save of a new
// competitor copied to the database, the group and the group's 20 unfinished runs: the
// modifications it queued and the bytes of its one commit.
#include "console/events/CarDriverModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZTypes.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDatabase = 0x80000000;
constexpr uint32_t kGroup = RMCommFixture::kEvent;
constexpr int kDatabaseCompetitors = 10'000;
constexpr int kGroupCompetitors = 500;
constexpr int kRuns = 20;  // unfinished runs of the group, the fixture's started run included
constexpr const char* kClasses[] = {"GT", "Open", "Junior", "Senior", "Cup", "Pro", "Am", "Kart"};

// Says yes to every question, so a save that asks something goes on.
class YesBox : public IMessageBox {
public:
    int Show(QWidget*, const std::string&, const std::string&, unsigned) override { return IDYES; }
};

// Makes count competitors with ids from firstId up, but with numbers and names counted from 1. The
// two lists therefore share numbers: number 1 is id 1 in the group and id 100,000 in the database,
// both First1 Last1 in class GT. The value built on 10,000 and the text starting with R follow the
// id and stay different: 10,001 and R1 against 110,000 and R100000.
std::vector<ResultManagerEcho::Competitor> Competitors(uint32_t firstId, int count) {
    std::vector<ResultManagerEcho::Competitor> competitors;
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1);
        competitors.push_back({firstId + static_cast<uint32_t>(i),
                               number,
                               "First" + number,
                               "Last" + number,
                               10'000 + firstId + static_cast<uint32_t>(i),
                               0,
                               {},
                               kClasses[i % 8],
                               "R" + std::to_string(firstId + i)});
    }
    return competitors;
}

// The scripted server filled for the editor: 19 delivered runs beside the fixture's own, both
// competitor lists, and one observer attached to the database, the group and its unfinished runs.
// All of it is in place before the single Answer. watch is declared after echo and so is destroyed
// before it.
struct Store {
    Store() {
        echo.Load();
        for (int r = 1; r < kRuns; ++r) {
            echo.Deliver(DM_AddRun, [r](CVxBuffer& b) {
                ServerForms::PutRun(b, 0x40000100u + static_cast<uint32_t>(r),
                                    "Heat " + std::to_string(r), 0);
            });
        }
        echo.SetCompetitors(kDatabase, Competitors(100'000, kDatabaseCompetitors));
        echo.SetCompetitors(kGroup, Competitors(1, kGroupCompetitors));
        watch.Attach(echo.Comm().FindEvent(kDatabase));
        watch.Attach(echo.Comm().FindEvent(kGroup));
        // GetNextRun takes no argument, so the comm object keeps the place of the walk; starting
        // another walk of the runs inside the loop would disturb it.
        for (CRun* run = echo.Comm().GetFirstRun(); run != nullptr;
             run = echo.Comm().GetNextRun()) {
            if (run->GetEventId() == kGroup && !run->IsFinished()) {
                echo.SetCompetitors(run->GetId(), {});
                watch.Attach(run);
            }
        }
        echo.Answer();
    }
    ResultManagerEcho echo;
    CCompetitorsObserver watch;
};

// Timed are the request, the opening, the filled entry and the class list; Cancel, which ends the
// request before the next turn makes its own, is not.
void BM_OpenEditorOnANewCompetitor(benchmark::State& state) {
    Store store;
    YesBox box;
    CarDriverModel model(store.echo.Comm(), box);
    size_t classes = 0;
    for (auto _ : state) {
        model.AddRequest(4, kGroup, 0xFFFFFFFF, "GT");
        if (!model.Open()) {
            state.SkipWithError("the editor did not open");
            return;
        }
        benchmark::DoNotOptimize(model.FillEntry());
        classes = model.GetClasses().size();
        state.PauseTiming();
        model.Cancel();
        state.ResumeTiming();
    }
    state.counters["classes"] = static_cast<double>(classes);
}
BENCHMARK(BM_OpenEditorOnANewCompetitor)->Unit(benchmark::kMillisecond);

// The same two lists walked with nothing collected but the classes.
void BM_PlainWalkOfTheLists(benchmark::State& state) {
    Store store;
    CRMComm& comm = store.echo.Comm();
    for (auto _ : state) {
        // Made anew in each turn, so the inserts for all 10,500 competitors are paid for each
        // time; it ends up with the eight classes.
        std::set<std::string> classes;
        for (const uint32_t owner : {kDatabase, kGroup}) {
            for (CBaseCompetitor* c = comm.GetFirstCompetitor(owner); c != nullptr;
                 c = comm.GetNextCompetitor(owner)) {
                classes.insert(c->GetClass());
            }
        }
        benchmark::DoNotOptimize(classes);
    }
}
BENCHMARK(BM_PlainWalkOfTheLists)->Unit(benchmark::kMillisecond);

// Only Ok is timed; the entry is prepared and the messages are counted with the clock stopped.
// Both counters hold the last turn's figures, as they go back to zero before each count.
void BM_SaveANewCompetitorToDatabaseGroupAndRuns(benchmark::State& state) {
    Store store;
    YesBox box;
    CarDriverModel model(store.echo.Comm(), box);
    size_t modifications = 0;
    size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.AddRequest(4, kGroup, 0xFFFFFFFF, "GT");
        model.Open();
        model.Options().addToDatabase = true;
        model.Options().addToRuns = true;
        CompetitorEntry entry = model.FillEntry();
        // n moves up here, so the first turn saves number 900 with transponder 900001 and the next
        // one 901 with 900002. No turn repeats a number of an earlier one.
        entry.number = std::to_string(900 + n++);
        entry.firstName = "New";
        entry.lastName = "Driver";
        entry.transponders[0] = std::to_string(900'000 + n);
        // The count of messages before the save, so that only those added from Ok on are looked at
        // below.
        const size_t sent = store.echo.Sent().size();
        state.ResumeTiming();
        model.Ok(entry);
        state.PauseTiming();
        modifications = 0;
        bytes = 0;
        const std::vector<CMessage*> messages = store.echo.Sent();
        for (size_t i = sent; i < messages.size(); ++i) {
            if (messages[i]->GetId() == DM_AddCompetitor) {
                uint32_t owner = 0;
                int32_t count = 0;
                // Reading has to start at the front of the message, where the owner stands before
                // the count; owner is read only to get past it.
                messages[i]->Rewind();
                messages[i]->GetUInt32(owner).GetInt32(count);
                modifications += static_cast<size_t>(count);
                bytes += messages[i]->GetLength();
            }
        }
        store.echo.Answer();
        // The next turn opens with PauseTiming, which needs a running clock.
        state.ResumeTiming();
    }
    state.counters["modifications"] = static_cast<double>(modifications);
    state.counters["commit_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveANewCompetitorToDatabaseGroupAndRuns)->Unit(benchmark::kMillisecond);

}  // namespace
