/*
 * Measures how long a practice feed takes to publish a full view to its clients over loopback. A
 * module with inert kernel hooks and a plain view list carry the feed, so no server is needed. The
 * feed is started first, then its practice view is filled with columns and rows, and then the
 * clients connect, each drained by a thread. The timed loop starts once the feed counts all of
 * them, and repeats the same row notification on unchanged rows.
 */
#include "core/comm/VxView.h"
#include "core/comm/VxViewList.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/ClientList.h"
#include "core/kernel/Message.h"
#include "server/app/PracticeFeed.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/support/LoopbackClient.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ViewMessages;

namespace {

// Gives the feed a module to work with and no kernel behind it: a sent message is dropped and
// reported as 1, a setting is reported as stored, and notifications to clients go nowhere.
class QuietModule : public CBaseModule {
public:
    QuietModule() {
        KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        hooks.kernelSetSetting = [](const std::string&, const std::string&) { return true; };
        Bind(reinterpret_cast<CModuleContainer*>(this), 32, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
};

// Supplies the view creation the list leaves to its subclass, with plain views that add no
// behaviour of their own.
class LocalViewList : public CVxViewList {
protected:
    std::unique_ptr<CVxView> CreateView(const std::string& name, int32_t id, bool isPrivate,
                                        const CParameters& parameters,
                                        int32_t grouping) override {
        return std::make_unique<CVxView>(name, id, isPrivate, parameters, grouping);
    }
};

// One practice update of 300 rows (the view's whole row set) formatted and published to ten
// connected clients, which read everything on threads of their own.
void BM_PracticeUpdate300RowsTenClients(benchmark::State& state) {
    QuietModule module;
    LocalViewList views;
    CClientList clients(&module);
    CPracticeFeed feed(module, views, clients, 0);
    feed.Start();
    // The port is asked for further down, when the clients connect, so the feed has to be
    // listening by then.
    while (!feed.IsListening()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CVxView* view = nullptr;
    // The view is recognised by its name, not by a fixed id: ids 0 to 3 are tried and the search
    // stops at the first match.
    for (int32_t id = 0; id < 4 && view == nullptr; ++id) {
        CVxView* candidate = views.FindView(id);
        if (candidate != nullptr && candidate->GetName() == CPracticeFeed::kPracticeView) {
            view = candidate;
        }
    }
    // Seven columns; the cells of each row below follow in this same order.
    ApplyColumns(*view, ColumnBlock({}, {{3, "lgHeader_DisplayName", "Name"},
                                         {3, "lgHeader_Transponder", "Tx"},
                                         {3, "lgHeader_BestTm", "Best"},
                                         {3, "lgHeader_LastTm", "Last"},
                                         {3, "lgHeader_Laps", "Laps"},
                                         {3, "lgHeader_TotalTm", "Total"},
                                         {3, "lgHeader_LastPassingTime", "Passing"}}));
    std::vector<Bytes> rows;
    // Ids run from 1 to 300. The lap count is the id modulo 40, so rows 1 and 41 both show 1 lap.
    for (int32_t i = 1; i <= 300; ++i) {
        rows.push_back(Row(i, 0, Cat({StringCell("Driver " + std::to_string(i) + " & Sons"),
                                      StringCell(std::to_string(1000000 + i)),
                                      StringCell("1:02.345"), StringCell("1:03.456"),
                                      StringCell(std::to_string(i % 40)), StringCell("42:01.234"),
                                      StringCell("14:02:03.456")})));
    }
    ApplyFull(*view, Update({}, rows));

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<LoopbackClient>> readers;
    std::vector<std::thread> threads;
    for (int i = 0; i < CPracticeFeed::kMaximumClients; ++i) {
        readers.push_back(std::make_unique<LoopbackClient>(feed.GetListeningPort()));
        // The thread gets a copy of the descriptor, not a reference into readers, because that
        // vector may move its elements as it grows while earlier threads already run.
        const int fd = readers.back()->Fd();
        threads.emplace_back([fd, &stop] {
            char buffer[65536];
            // The flag is looked at between reads, so a thread blocked in recv does not notice it;
            // the end of the connection, which makes recv return 0 or an error, is what releases
            // it.
            while (!stop.load()) {
                if (recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
        });
    }
    // A client's connect can succeed before the feed has taken the connection in. Without this
    // wait the first rounds could publish to fewer clients.
    while (feed.GetClientCount() < static_cast<size_t>(CPracticeFeed::kMaximumClients)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    for (auto _ : state) {
        feed.OnViewRowsChanged(CVxViewObserver::kAllRows, view);
    }
    // Each update counts as 300 items, so the reported rate is rows per second, not multiplied by
    // the number of clients.
    state.SetItemsProcessed(state.iterations() * 300);
    // Read before the feed is stopped; a value below the maximum shows that clients were lost
    // during the run.
    state.counters["clients"] = static_cast<double>(feed.GetClientCount());

    // The order matters: the flag first, so that a reader returning with data leaves its loop,
    // then the connections are ended to release readers blocked in recv, and the joins last. The
    // threads must be joined before they, the flag and the sockets go out of scope.
    stop = true;
    feed.Stop();
    for (auto& reader : readers) {
        reader->Close();
    }
    for (auto& thread : threads) {
        thread.join();
    }
}
// Wall time, so that any waiting inside the update counts too, which the calling thread's CPU time
// would leave out.
BENCHMARK(BM_PracticeUpdate300RowsTenClients)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
