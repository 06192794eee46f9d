// The result manager as module 5 of an in-process kernel, between a scripted data manager
// (module 4) and a console whose store connects to module 5 with the result manager's protocol
// word, as the console's result-manager connection does: the console loads the server's data
// through module 5, sees its own change come back through the data manager with its request
// number, and opens an event whose competitors module 5 fetches from the data manager.
#include "server/results/ResultManager.h"

#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/RunsObserver.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "server/results/RMRun.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/server/results/ScriptedDataManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using commkernel::Journal;
using resultkernel::CKernelTestRun;
using resultkernel::kEvent;
using resultkernel::kRun;
using resultkernel::ScriptedDataManager;

constexpr uint16_t kConsoleModule = 0x38;
constexpr uint16_t kRenameRun = 0x7001;
constexpr uint16_t kOpenEvent = 0x7002;

// A console whose store connects to the result manager.
class Console : public CBaseModule,
                public CDataCallback,
                public CRunsObserver,
                public CCompetitorsObserver {
public:
    // The store is not made here but in OnStart, so m_comm is null until the kernel starts the
    // module.
    explicit Console(Journal& journal) : m_journal(journal) {}
    // The store is released while the observer bases still exist, so those bases are destroyed
    // after the subject they were attached to.
    ~Console() override { m_comm.reset(); }

    void OnStart() override {
        m_comm = std::make_unique<CDataComm<CTrack, Cevent, CRun, CMerge>>(this, this);
        // Attached before Connect, so that no run change brought by the first load can arrive
        // while nobody listens.
        CRunsObserver::Attach(&m_comm->GetData());
        m_comm->GetData().Connect(CResultManager::kModuleId, kResultManagerProtocol, 1);
    }
    // The guard covers a report that arrives before OnStart has made the store. Any non-zero
    // active value counts as a connection.
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        if (m_comm)
            m_comm->GetData().OnServerConnection(moduleId, process, computer, active != 0);
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        // The source is tested before the id: whatever module 5 sends belongs to the store, and
        // the command ids below are compared only for messages from elsewhere.
        if (message.GetSourceModule() == CResultManager::kModuleId) {
            m_comm->HandleMessage(message);
            return nullptr;
        }
        CData& data = m_comm->GetData();
        if (message.GetId() == kRenameRun) {
            data.ModifyRun(*data.FindRun(kRun))->SetRunName("Final");
            // The two numbers travel as one 64-bit tag, 7 in the low half and 9 in the high half
            // (0x900000007). OnRunsChanged splits it again, which gives the "7/9" the test waits
            // for.
            data.CommitChanges(7, 9);
        } else if (message.GetId() == kOpenEvent) {
            // Attaching the observer is the whole request: the console sends no open message
            // itself, yet the test finds one DM_OpenEvent at the data manager.
            CCompetitorsObserver::Attach(data.FindEvent(kEvent));
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    void OnConnected() override { m_journal.Add("connected " + m_comm->GetData().GetHostName()); }
    void OnDataLoaded() override {
        m_journal.Add("loaded " + std::to_string(m_comm->GetData().GetRunCount()) + " runs");
    }
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t tag) override {
        // A notification may come without a run, and is then journaled with "-" in place of the
        // name.
        m_journal.Add("runs " + std::to_string(kind) + " " +
                      (run != nullptr ? run->GetRunName() : std::string("-")) + " " +
                      std::to_string(tag & 0xFFFFFFFF) + "/" + std::to_string(tag >> 32));
    }
    // The event may have no competitor list yet, which is journaled as "-". The line "competitors
    // 1 1" therefore means kind 1 with one competitor present.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject*, int64_t) override {
        Cevent* event = m_comm->GetData().FindEvent(kEvent);
        m_journal.Add("competitors " + std::to_string(kind) + " " +
                      (event->GetCompetitors() != nullptr
                           ? std::to_string(event->GetCompetitors()->GetCompetitors().GetCount())
                           : std::string("-")));
    }

private:
    Journal& m_journal;
    // Built from the plain model classes, unlike module 5, whose mirror holds CKernelTestRun runs.
    std::unique_ptr<CDataComm<CTrack, Cevent, CRun, CMerge>> m_comm;
};

class ResultManagerKernelTest : public commkernel::KernelTest {};

TEST_F(ResultManagerKernelTest, AConsoleWorksThroughTheResultManager) {
    m_kernel->AddModule(
        ModuleDefinition{CResultManager::kDataManager, "Data Manager", false,
                         [this] { return std::make_unique<ScriptedDataManager>(m_journal); }});
    // No view factory is passed here, as this test asks for no views.
    m_kernel->AddModule(ModuleDefinition{
        CResultManager::kModuleId, CResultManager::kModuleName, false, [] {
            return std::make_unique<CResultManager>(CResultManager::MirrorOf<CKernelTestRun>());
        }});
    m_kernel->AddModule(ModuleDefinition{kConsoleModule, "Main Module", false,
                                         [this] { return std::make_unique<Console>(m_journal); }});
    m_observer.StartStopModule(CResultManager::kDataManager, true);
    m_observer.StartStopModule(CResultManager::kModuleId, true);
    m_observer.StartStopModule(kConsoleModule, true);

    // The name expected is that of the package in this process, because module 5 answers a
    // greeting with its own host name and not with the one the data manager gave it.
    ASSERT_TRUE(m_journal.WaitFor("connected " + m_package->GetHostName()));
    ASSERT_TRUE(m_journal.WaitFor("loaded 2 runs"));

    Command(kConsoleModule, kRenameRun);
    // Waiting for the journal line is what makes the count below reliable: the name carries the
    // commit's tag only after the trip through the data manager, so the DM_ModifyRun has been
    // journaled by then.
    ASSERT_TRUE(m_journal.WaitFor("runs 2 Final 7/9"));
    EXPECT_EQ(m_journal.Count("data manager " + std::to_string(DM_ModifyRun)), 1u);

    Command(kConsoleModule, kOpenEvent);
    ASSERT_TRUE(m_journal.WaitFor("competitors 1 1"));
    EXPECT_EQ(m_journal.Count("data manager " + std::to_string(DM_OpenEvent)), 1u);
}

}  // namespace
