// A burst of 1,000 competitor changes from a console to a running run of 200 competitors, on a
// real data folder: the messages are queued together, as a console that sends them in one go
// leaves them in the data manager's queue, and the queue is worked off in order, with whatever
// the module posts to itself going behind them. Timed from the first change taken to the last
// copy that tells the console of one handed to the kernel; every change must have been told. The
// same burst runs again beside it, in the same run, with the object store's syncs left out (the
// system's file layer with every sync a no-op): the unsynced form the stored burst is weighed
// against.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "server/data/DataManager.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr uint16_t kConsole = 0x38;
constexpr uint32_t kProcess = 100;
constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kCompetitors = 200;
constexpr uint32_t kBurst = 1000;

// While it lives, databases opened take the system's file layer with syncs that do nothing.
class UnsyncedFiles {
public:
    UnsyncedFiles() {
        s_system = sqlite3_vfs_find(nullptr);
        s_unsynced = *s_system;
        s_unsynced.zName = "unsynced";
        s_unsynced.xOpen = &Open;
        sqlite3_vfs_register(&s_unsynced, 1);
    }
    ~UnsyncedFiles() {
        sqlite3_vfs_unregister(&s_unsynced);
        sqlite3_vfs_register(s_system, 1);
    }
    UnsyncedFiles(const UnsyncedFiles&) = delete;
    UnsyncedFiles& operator=(const UnsyncedFiles&) = delete;

private:
    static int NoSync(sqlite3_file*, int) { return SQLITE_OK; }
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        const int result = s_system->xOpen(s_system, name, file, flags, outFlags);
        if (result == SQLITE_OK && file->pMethods != nullptr) {
            std::unique_ptr<sqlite3_io_methods>& methods = s_methods[file->pMethods];
            if (!methods) {
                methods = std::make_unique<sqlite3_io_methods>(*file->pMethods);
                methods->xSync = &NoSync;
            }
            file->pMethods = methods.get();
        }
        return result;
    }

    static inline sqlite3_vfs* s_system = nullptr;
    static inline sqlite3_vfs s_unsynced{};
    // The system's methods of a kind of file, and the copy without syncs.
    static inline std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>>
        s_methods;
};

// The data manager on the environment's fresh data folder with its queue: what it posts to
// itself waits behind the messages queued before.
struct Server {
    std::unique_ptr<CDataManager> manager;
    std::deque<std::unique_ptr<CMessage>> queue;
    uint32_t told = 0;  // competitor changes told to the console
    uint32_t runId = 0;

    Server() {
        manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            told += message->GetId() == DM_ModifyCompetitor ? 1 : 0;
            return 1u;
        };
        hooks.kernelGetSetting = [](const std::string&, std::string& value,
                                    const std::string& fallback) {
            value = fallback;
            return false;
        };
        hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
            message->SetSource(CDataManager::kModuleId, 0, 0);
            queue.push_back(std::move(message));
        };
        manager->Bind(reinterpret_cast<CModuleContainer*>(manager.get()), CDataManager::kModuleId,
                      std::move(hooks));
        manager->OnStart();
        Queue(DM_Connected, [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); });
        CBaseEvent event;
        event.SetEventName("Meeting");
        Queue(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        const uint32_t eventId = FirstWordOfReply();
        CBaseRun run;
        run.SetRunName("Race");
        run.SetEventId(eventId);
        run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
        Queue(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
        runId = FirstWordOfReply();
        Queue(DM_OpenRun, [&](CVxBuffer& b) { b.PutUInt32(runId); });
        Drain();
        for (uint32_t i = 0; i < kCompetitors; ++i) {
            Queue(DM_AddCompetitor, [&](CVxBuffer& b) {
                b.PutUInt32(runId).PutUInt32(1);
                Competitor(i, "First").Serialize(b, false);
            });
            Drain();
        }
    }

    static CBaseCompetitor Competitor(uint32_t index, const std::string& name) {
        CBaseCompetitor competitor;
        competitor.SetId(index);
        competitor.SetNumber(std::to_string(index + 1));
        competitor.SetRegistration("R" + std::to_string(index + 1));
        competitor.SetFirstName(name);
        competitor.SetTransponders({1000 + index});
        return competitor;
    }

    void Queue(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        auto message = std::make_unique<CMessage>(id, CDataManager::kModuleId, 0, 0);
        message->SetSource(kConsole, kProcess, kComputer);
        write(*message);
        message->Rewind();
        queue.push_back(std::move(message));
    }
    // Works the queue off; the last reply.
    std::unique_ptr<CMessage> Drain() {
        std::unique_ptr<CMessage> last;
        while (!queue.empty()) {
            std::unique_ptr<CMessage> message = std::move(queue.front());
            queue.pop_front();
            if (auto reply = manager->HandleMessage(*message)) {
                last = std::move(reply);
            }
        }
        return last;
    }
    uint32_t FirstWordOfReply() {
        std::unique_ptr<CMessage> reply = Drain();
        uint32_t word = 0;
        if (reply) {
            reply->Rewind();
            reply->GetUInt32(word);
        }
        return word;
    }
};

void Burst(benchmark::State& state) {
    CKernelTestEnvironment environment;
    Server server;
    uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "Round" + std::to_string(round++);
        for (uint32_t i = 0; i < kBurst; ++i) {
            server.Queue(DM_ModifyCompetitor, [&](CVxBuffer& b) {
                b.PutUInt32(server.runId).PutUInt32(1);
                Server::Competitor(i % kCompetitors, name + "-" + std::to_string(i))
                    .Serialize(b, false);
            });
        }
        server.told = 0;
        state.ResumeTiming();
        server.Drain();
        if (server.told != kBurst) {
            state.SkipWithError("not every change was told to the console");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
}

void BM_ThousandCompetitorChangesInOneBurst(benchmark::State& state) {
    Burst(state);
}
BENCHMARK(BM_ThousandCompetitorChangesInOneBurst)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ThousandCompetitorChangesInOneBurstUnsynced(benchmark::State& state) {
    UnsyncedFiles unsynced;
    Burst(state);
}
BENCHMARK(BM_ThousandCompetitorChangesInOneBurstUnsynced)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
