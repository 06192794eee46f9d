/*
 * Times two operations of the data manager on a large store: saving all lists after every open
 * record was changed, and answering a console that asks for the full data set. One class sets up a
 * temporary data folder and the current package, the other starts a manager there and fills it by
 * handing it the messages a console would send. The folder object has to be created first and
 * outlive the manager. No kernel runs; messages go straight into the manager's handler and replies
 * come back as return values.
 */
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMMerge.h"
#include "server/data/DMMergeList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/TestPackage.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The data manager's record lists on a real data folder: 200 open events with 20,000
// competitors and 2,000 open merges with their rows in the store, every one changed before
// each save.
namespace {

// Together these give 200 * 100 = 20,000 competitors and 2,000 * 10 = 20,000 merge rows.
constexpr int kEvents = 200;
constexpr int kCompetitorsPerEvent = 100;
constexpr int kMerges = 2000;
constexpr int kRowsPerMerge = 10;
constexpr uint16_t kConsole = 0x38;

// Owns the temporary directory and the package for one benchmark run. It changes process-wide
// state, the environment variable and the current package, so two of them must not be alive at
// once.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tramox-lists-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable
        // string and the path is taken from it afterwards. Without a folder nothing here can run,
        // hence the abort.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
        // The folder is named in the environment before the package is made and before a manager
        // starts.
        setenv("TRAMOX_DATA", m_path.c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
    }
    ~Folder() {
        // The package is destroyed after this body, with the members, so the pointer to it is
        // withdrawn first and does not dangle.
        CPackage::SetCurrent(nullptr);
        std::filesystem::remove_all(m_path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

private:
    std::filesystem::path m_path;
    std::unique_ptr<CTestPackage> m_package;
};

// A started module with one console that opened every merge.
class Lists {
public:
    // Fills the store in dependent steps: the greeting first, then for each event add, open and
    // competitors, and for each merge add, open and rows. The replies are not looked at, so a
    // refused request goes unnoticed here.
    Lists() {
        m_manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        Send(DM_Connected, [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); });
        for (int i = 0; i < kEvents; ++i) {
            Send(DM_AddEvent, [&](CVxBuffer& b) {
                CBaseEvent event;
                event.SetEventName("Event " + std::to_string(i));
                WriteVxObject(b, event);
            });
            // The id is computed, not taken from the reply. This holds on a fresh folder with
            // events added in order: event i gets the first id plus i. Merges below follow the
            // same rule.
            const uint32_t id = CBaseEvent::kFirstEventId + static_cast<uint32_t>(i);
            Send(DM_OpenEvent, [&](CVxBuffer& b) { b.PutUInt32(id); });
            Send(DM_AddCompetitor, [&](CVxBuffer& b) {
                // The count goes ahead of the records and must equal the number the loop writes.
                b.PutUInt32(id).PutUInt32(kCompetitorsPerEvent);
                for (int c = 0; c < kCompetitorsPerEvent; ++c) {
                    CBaseCompetitor competitor;
                    competitor.SetNumber(std::to_string(c));
                    competitor.SetRegistration("R" + std::to_string(c));
                    competitor.SetFirstName("First");
                    competitor.SetLastName("Last " + std::to_string(c));
                    // Each event has a block of 1,000 numbers, so transponders do not repeat
                    // between events: competitor 5 of event 3 gets 3006. This holds as long as an
                    // event has at most 1,000 competitors.
                    competitor.SetTransponders({static_cast<uint32_t>(i * 1000 + c + 1)});
                    competitor.SetTexts({"Team", "Sponsor"});
                    competitor.Serialize(b, false);
                }
            });
        }
        for (int i = 0; i < kMerges; ++i) {
            Send(DM_AddMerge, [&](CVxBuffer& b) {
                CBaseMerge merge;
                merge.SetName("Merge " + std::to_string(i));
                // 2,000 merges share 200 event ids, ten to each: merges 0 and 200 both name
                // 0x80000001.
                merge.SetEventId(0x80000001 + i % 200);
                merge.SetRunIds({0x40000001, 0x40000002, 0x40000003});
                merge.Serialize(b, false);
            });
            const uint32_t id = CDMMergeList::kFirstId + static_cast<uint32_t>(i);
            Send(DM_OpenMerge, [&](CVxBuffer& b) { b.PutUInt32(id); });
            Send(DM_AddMergeRow, [&](CVxBuffer& b) {
                b.PutUInt32(id).PutUInt32(kRowsPerMerge);
                for (int r = 0; r < kRowsPerMerge; ++r) {
                    CBaseMergeRow row;
                    row.SetNumber(std::to_string(r));
                    row.SetFirstName("First");
                    row.SetLastName("Last " + std::to_string(r));
                    row.SetTexts({"Team", "Sponsor"});
                    row.GetCells().Add(new CBaseMergeCell);
                    row.GetCells().Add(new CBaseMergeCell);
                    row.Serialize(b, false);
                }
            });
        }
        // Writes the setup out once before any timing, so the first timed save is not burdened
        // with storing everything that was just added.
        m_manager->SaveAllLists();
    }
    // Every merge and list as a console's changes leave them.
    void ChangeAll() {
        // The cast is unchecked and relies on this slot holding the merge list; the same goes for
        // the events below.
        auto& merges =
            static_cast<CDMMergeList&>(*m_manager->GetList(CDataManager::ListSlot::Merges));
        for (uint32_t i = 0; i < kMerges; ++i) {
            // Marks are set at two levels, on each record and on the list itself. The ids are
            // those the constructor created.
            merges.Find(CDMMergeList::kFirstId + i)->SetChanged(true);
        }
        merges.SetModified(true);
        auto& events =
            static_cast<CDMEventList&>(*m_manager->GetList(CDataManager::ListSlot::Events));
        for (uint32_t i = 0; i < kEvents; ++i) {
            // The event's competitors are marked, not the event's own fields, so the 20,000
            // competitors are part of what is saved.
            events.Find(CBaseEvent::kFirstEventId + i)->MarkCompetitorsChanged();
        }
        events.SetModified(true);
    }
    CDataManager& Manager() { return *m_manager; }
    // Runs one request through the manager in the calling thread and returns its reply. All
    // requests carry the same source, so the manager sees a single console. The rewind after
    // writing lets the handler read the payload from its start.
    std::unique_ptr<CMessage> Send(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CDataManager::kModuleId, 0, 0);
        message.SetSource(kConsole, 7, 0xA0A0);
        write(message);
        message.Rewind();
        return m_manager->HandleMessage(message);
    }

private:
    std::unique_ptr<CDataManager> m_manager;
};

// Marking is repeated before every save, with the clock paused, so that each round has the same
// work to do. The folder is declared first and therefore destroyed last, after the manager that
// uses it.
void BM_SaveAllListsAllChanged(benchmark::State& state) {
    Folder folder;
    Lists lists;
    for (auto _ : state) {
        state.PauseTiming();
        lists.ChangeAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(lists.Manager().SaveAllLists());
    }
}
// Wall time, because a save may wait on the disk and CPU time would not show that.
BENCHMARK(BM_SaveAllListsAllChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullDataSet(benchmark::State& state) {
    Folder folder;
    Lists lists;
    for (auto _ : state) {
        // The request has no payload. The reply is built and released inside the round, so the
        // time covers both.
        auto reply = lists.Send(DM_ConnectAck, [](CVxBuffer&) {});
        benchmark::DoNotOptimize(reply->GetLength());
    }
}
BENCHMARK(BM_FullDataSet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
