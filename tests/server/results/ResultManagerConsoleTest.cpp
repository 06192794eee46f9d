// The result manager as module 5 of an in-process kernel, between the scripted data manager and
// two consoles that reach it through their result-manager clients (CRMComm), one greeting as a
// full client and one as a light client: both load the server's data through module 5 (the
// light one without translations and championships), both see a change made at one of them with
// its request number, a new setting reaches the full client only, a console that stops loses its
// views at module 5, and when the data manager goes and comes back the consoles are told and
// load again.
#include "server/results/ResultManager.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMCommObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/RunsObserver.h"
#include "core/model/SettingObserver.h"
#include "core/model/event.h"
#include "server/results/ViewRequests.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/server/results/ScriptedDataManager.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using commkernel::Journal;
using resultkernel::kEvent;
using resultkernel::kRun;

constexpr uint16_t kFullConsole = 0x38;
constexpr uint16_t kLightConsole = 0x39;
// The test's commands to a console.
constexpr uint16_t kRenameRun = 0x7001;
constexpr uint16_t kSetSetting = 0x7002;
constexpr uint16_t kOpenEvent = 0x7003;

// Module 5's views as far as these tests need them: the list of names, and what is dropped.
class ListedViews : public CViewRequests {
public:
    explicit ListedViews(Journal& journal) : m_journal(journal) {}
    std::unique_ptr<CMessage> OnMessage(CMessage& message) override {
        if (message.GetId() != RM_ViewList)
            return nullptr;
        auto reply = std::make_unique<CMessage>(RM_ViewList, message);
        reply->PutInt32(1).PutString("Results");
        return reply;
    }
    void DeleteAllViews() override {}
    void RemoveSubscriber(uint16_t module, uint32_t, ComputerId, int64_t handle) override {
        if (handle == kAnyHandle)
            m_journal.Add("views of " + std::to_string(module) + " dropped");
    }

private:
    Journal& m_journal;
};

// A console module with its result-manager client; every line it journals starts with its
// name.
class Console : public CBaseModule,
                public CRMCommObserver,
                public CRunsObserver,
                public CSettingObserver,
                public CCompetitorsObserver {
public:
    Console(Journal& journal, std::string name, int32_t greetingFlag)
        : m_journal(journal), m_name(std::move(name)), m_greetingFlag(greetingFlag) {}
    ~Console() override {
        DetachComm(m_comm.get());
        m_comm.reset();
    }

    void OnStart() override {
        m_comm = std::make_unique<CRMComm>(this, m_greetingFlag);
        AttachComm(m_comm.get());
        CRunsObserver::Attach(&m_comm->GetStore());
        CSettingObserver::Attach(&m_comm->GetStore());
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        if (m_comm)
            m_comm->OnServerConnection(moduleId, process, computer, active != 0);
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        if (message.GetSourceModule() == CResultManager::kModuleId) {
            m_comm->HandleMessage(message);
            return nullptr;
        }
        switch (message.GetId()) {
            case kRenameRun:
                m_comm->ModifyRun(kRun)->SetRunName(m_name + "'s final");
                m_comm->CommitChanges(m_greetingFlag + 7, 9);
                break;
            case kSetSetting:
                m_comm->SetSetting("weather", "wet");
                break;
            case kOpenEvent:
                CCompetitorsObserver::Attach(m_comm->FindEvent(kEvent));
                break;
            default:
                break;
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    void OnConnected() override { Add("connected"); }
    void OnDisconnected() override { Add("disconnected"); }
    void OnDataReady() override {
        CData& store = m_comm->GetStore();
        Add("ready " + std::to_string(m_comm->GetRunCount()) + " runs " +
            std::to_string(store.GetTxTranslationCount()) + " translations " +
            std::to_string(store.GetChampionshipCount()) + " championships");
    }
    void OnCurrentRun(CRun* run) override {
        Add("current " + (run != nullptr ? run->GetRunName() : std::string("none")));
    }
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t tag) override {
        if (kind != 2)
            return;
        Add("run " + run->GetRunName() + " " + std::to_string(tag & 0xFFFFFFFF) + "/" +
            std::to_string(tag >> 32));
    }
    void OnSettingChanged(int32_t kind, const std::string& key, int64_t) override {
        if (kind == 0)
            return;  // all reloaded
        std::string value;
        m_comm->GetSetting(key, value);
        Add("setting " + std::to_string(kind) + " " + key + "=" + value);
    }
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject*, int64_t) override {
        Cevent* event = m_comm->FindEvent(kEvent);
        Add("competitors " + std::to_string(kind) + " " +
            std::to_string(m_comm->GetCompetitorCount(event->GetId())));
    }

private:
    void Add(const std::string& line) { m_journal.Add(m_name + " " + line); }

    Journal& m_journal;
    std::string m_name;
    int32_t m_greetingFlag;
    std::unique_ptr<CRMComm> m_comm;
};

class ResultManagerConsoleTest : public commkernel::KernelTest {
protected:
    void Start() {
        m_kernel->AddModule(ModuleDefinition{
            CResultManager::kDataManager, "Data Manager", false,
            [this] { return std::make_unique<resultkernel::ScriptedDataManager>(m_journal); }});
        m_kernel->AddModule(
            ModuleDefinition{CResultManager::kModuleId, CResultManager::kModuleName, false, [this] {
                                 return std::make_unique<CResultManager>(
                                     CResultManager::MirrorOf<resultkernel::CKernelTestRun>(),
                                     [this](CBaseModule&, CData&, CPracticeTable&) {
                                         return std::make_unique<ListedViews>(m_journal);
                                     });
                             }});
        m_kernel->AddModule(
            ModuleDefinition{kFullConsole, "Main Module", false,
                             [this] { return std::make_unique<Console>(m_journal, "full", 1); }});
        m_kernel->AddModule(
            ModuleDefinition{kLightConsole, "Scoreboard Module", false,
                             [this] { return std::make_unique<Console>(m_journal, "light", 0); }});
        for (uint16_t module : {CResultManager::kDataManager, CResultManager::kModuleId,
                                kFullConsole, kLightConsole}) {
            m_observer.StartStopModule(module, true);
        }
    }
};

}  // namespace

TEST_F(ResultManagerConsoleTest, FullAndLightConsolesWorkThroughTheResultManager) {
    Start();
    struct DumpOnFailure {
        Journal& journal;
        ~DumpOnFailure() {
            if (::testing::Test::HasFailure())
                for (const std::string& line : journal.Lines())
                    std::fprintf(stderr, "journal: %s\n", line.c_str());
        }
    } dump{m_journal};
    ASSERT_TRUE(m_journal.WaitFor("full connected"));
    ASSERT_TRUE(m_journal.WaitFor("light connected"));
    ASSERT_TRUE(m_journal.WaitFor("full ready 2 runs 1 translations 1 championships"));
    ASSERT_TRUE(m_journal.WaitFor("light ready 2 runs 0 translations 0 championships"));
    EXPECT_TRUE(m_journal.WaitFor("full current Run " + std::to_string(kRun)));
    EXPECT_TRUE(m_journal.WaitFor("light current Run " + std::to_string(kRun)));

    // A change made at one console comes back through the data manager to both, with the
    // request number of the one that made it.
    Command(kFullConsole, kRenameRun);
    ASSERT_TRUE(m_journal.WaitFor("full run full's final 8/9"));
    ASSERT_TRUE(m_journal.WaitFor("light run full's final 8/9"));
    Command(kLightConsole, kRenameRun);
    ASSERT_TRUE(m_journal.WaitFor("full run light's final 7/9"));
    ASSERT_TRUE(m_journal.WaitFor("light run light's final 7/9"));
    EXPECT_EQ(m_journal.Count("data manager " + std::to_string(DM_ModifyRun)), 2u);

    // A new setting goes to the full clients only; the light console's rename after it shows
    // that everything before it has been delivered.
    Command(kFullConsole, kSetSetting);
    ASSERT_TRUE(m_journal.WaitFor("full setting 1 weather=wet"));
    // (The lines of the first rename are there already: this waits for the second one's.)
    const std::string lightRenamed = "light run light's final 7/9";
    const size_t renames = m_journal.Count(lightRenamed);
    Command(kLightConsole, kRenameRun);
    ASSERT_TRUE(WaitUntil([&] { return m_journal.Count(lightRenamed) > renames; }))
        << "the light console's second rename did not come back to it";
    EXPECT_EQ(m_journal.Count("data manager " + std::to_string(DM_ModifyRun)), 3u);
    EXPECT_EQ(m_journal.Count("light setting 1 weather=wet"), 0u);

    // An event's competitors are fetched from the data manager for the console that opens it.
    Command(kLightConsole, kOpenEvent);
    ASSERT_TRUE(m_journal.WaitFor("light competitors 1 1"));

    // A console that stops loses its views at module 5.
    m_observer.StartStopModule(kLightConsole, false);
    ASSERT_TRUE(m_journal.WaitFor("views of " + std::to_string(kLightConsole) + " dropped"));

    // The data manager goes: the remaining console is told and, once it is back, loads again.
    const std::string fullReady = "full ready 2 runs 1 translations 1 championships";
    const size_t loads = m_journal.Count(fullReady);
    m_observer.StartStopModule(CResultManager::kDataManager, false);
    ASSERT_TRUE(m_journal.WaitFor("full disconnected"));
    m_observer.StartStopModule(CResultManager::kDataManager, true);
    EXPECT_TRUE(WaitUntil([&] { return m_journal.Count(fullReady) > loads; }));
}
