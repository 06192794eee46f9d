// A store and a scripted data manager, each a module of one in-process kernel: the store finds
// the server through the kernel's module reports, greets it, loads the full data set, sees its
// changes echoed with the request number, opens details and follows passings, and starts over
// when the server's module stops.
#include "core/comm/Data.h"

#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/PassingsObserver.h"
#include "core/model/RunsObserver.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/core/comm/DataStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using commkernel::Journal;

constexpr uint16_t kOwnerModule = 0x38;
constexpr uint32_t kRun = 0x40000001;
constexpr uint32_t kEvent = 0x80000001;
// The test's commands to the owner module, carried out on its thread.
constexpr uint16_t kRenameRun = 0x7001;
constexpr uint16_t kOpenEvent = 0x7002;
constexpr uint16_t kCloseEvent = 0x7003;
constexpr uint16_t kFollowPassings = 0x7004;
constexpr uint16_t kExport = 0x7005;

// The data manager as a script: it answers the greeting (refusing other protocol words), the
// full-data request, echoes run changes with their request number, and answers the detail and
// passing requests. Every id it receives goes into the journal as "server <id>".
class ScriptedServer : public CBaseModule {
public:
    explicit ScriptedServer(Journal& journal) : m_journal(journal) {}

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        m_journal.Add("server " + std::to_string(message.GetId()));
        auto reply = std::make_unique<CMessage>(message.GetId(), message);
        switch (message.GetId()) {
            case DM_Connected: {
                DMGreeting greeting;
                if (!greeting.ReadFrom(message) || greeting.protocolWord != kDataManagerProtocol) {
                    return std::make_unique<CMessage>(DM_DataReset, message);
                }
                DMGreetingAnswer{"kernel-host"}.WriteTo(*reply);
                return reply;
            }
            case DM_ConnectAck: {
                ServerForms::FullDataSet set;
                set.events = {{kEvent, "Club race"}};
                set.runs = {{kRun, CBaseRun::kFlagStarted}};
                set.WriteTo(*reply);
                return reply;
            }
            case DM_ModifyRun:
                reply->CopyFrom(message);
                return reply;
            case DM_OpenEvent:
                reply->PutUInt32(kEvent).PutInt32(0);
                return reply;
            case DM_GetPassings: {
                DMPassingRequest request;
                request.ReadFrom(message);
                reply->PutUInt32(request.runId).PutInt32(1);
                ServerForms::PutPassing(*reply, 1, 4711);
                return reply;
            }
            default:
                return nullptr;
        }
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

private:
    Journal& m_journal;
};

class Watcher : public CCompetitorsObserver {
public:
    void OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) override {}
};

// A console module that owns a store: it passes its module reports and the data manager's
// messages on, and carries out the test's commands.
class StoreOwner : public CBaseModule,
                   public CDataCallback,
                   public CRunsObserver,
                   public CPassingsObserver {
public:
    StoreOwner(Journal& journal, uint32_t protocolWord)
        : m_journal(journal), m_protocolWord(protocolWord) {}

    void OnStart() override {
        m_comm = std::make_unique<CDataComm<CTrack, Cevent, CRun, CMerge>>(this, this);
        CRunsObserver::Attach(&m_comm->GetData());
        m_comm->GetData().Connect(kDataManagerModule, m_protocolWord, 1);
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        if (m_comm) {
            m_comm->GetData().OnServerConnection(moduleId, process, computer, active != 0);
        }
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        if (message.GetSourceModule() == kDataManagerModule) {
            m_comm->HandleMessage(message);
            return nullptr;
        }
        CData& data = m_comm->GetData();
        switch (message.GetId()) {
            case kRenameRun:
                data.ModifyRun(*data.FindRun(kRun))->SetRunName("Final");
                data.CommitChanges(7, 9);
                break;
            case kOpenEvent:
                m_watcher.Attach(data.FindEvent(kEvent));
                break;
            case kCloseEvent:
                m_watcher.Detach(data.FindEvent(kEvent));
                break;
            case kFollowPassings:
                CPassingsObserver::Attach(data.FindRun(kRun));
                data.FindRun(kRun)->RequestPassings();
                break;
            case kExport:
                data.ExportRunData(kEvent);
                break;
            default:
                break;
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}
    ~StoreOwner() override { m_comm.reset(); }

    void OnVersionRefused() override { m_journal.Add("refused"); }
    void OnConnected() override { m_journal.Add("connected " + m_comm->GetData().GetHostName()); }
    void OnDisconnected() override { m_journal.Add("disconnected"); }
    void OnDataLoaded() override {
        m_journal.Add("loaded " + std::to_string(m_comm->GetData().GetRunCount()) + " runs");
    }
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t tag) override {
        m_journal.Add("runs " + std::to_string(kind) + " " +
                      (run != nullptr ? run->GetRunName() : std::string("-")) + " " +
                      std::to_string(tag & 0xFFFFFFFF) + "/" + std::to_string(tag >> 32));
    }
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>*, int64_t) override {
        m_journal.Add("passings " + std::to_string(kind) + " " +
                      std::to_string(m_comm->GetData().FindRun(kRun)->GetPassingCount()));
    }

private:
    Journal& m_journal;
    uint32_t m_protocolWord;
    std::unique_ptr<CDataComm<CTrack, Cevent, CRun, CMerge>> m_comm;
    Watcher m_watcher;
};

class DataStoreKernelTest : public commkernel::KernelTest {
protected:
    void Start(uint32_t protocolWord) {
        m_kernel->AddModule(ModuleDefinition{kDataManagerModule, "Data Manager", false, [this] {
                                                 return std::make_unique<ScriptedServer>(m_journal);
                                             }});
        m_kernel->AddModule(
            ModuleDefinition{kOwnerModule, "Main Module", false, [this, protocolWord] {
                                 return std::make_unique<StoreOwner>(m_journal, protocolWord);
                             }});
        m_observer.StartStopModule(kOwnerModule, true);
        m_observer.StartStopModule(kDataManagerModule, true);
    }

    void Command(uint16_t id) { KernelTest::Command(kOwnerModule, id); }
};

TEST_F(DataStoreKernelTest, AStoreConnectsLoadsAndSeesItsChangesEchoed) {
    Start(kDataManagerProtocol);
    ASSERT_TRUE(m_journal.WaitFor("connected kernel-host"));
    ASSERT_TRUE(m_journal.WaitFor("loaded 2 runs"));
    EXPECT_TRUE(m_journal.WaitFor("runs 0 - 0/0"));

    Command(kRenameRun);
    ASSERT_TRUE(m_journal.WaitFor("runs 2 Final 7/9"));

    Command(kOpenEvent);
    ASSERT_TRUE(m_journal.WaitFor("server " + std::to_string(DM_OpenEvent)));
    Command(kCloseEvent);
    ASSERT_TRUE(m_journal.WaitFor("server " + std::to_string(DM_CloseEvent)));

    Command(kFollowPassings);
    ASSERT_TRUE(m_journal.WaitFor("passings 0 1"));

    // The server's module stops: the store clears its mirror and waits for the next one.
    m_observer.StartStopModule(kDataManagerModule, false);
    ASSERT_TRUE(m_journal.WaitFor("disconnected"));
    EXPECT_EQ(m_journal.Count("server " + std::to_string(DM_Connected)), 1u);
}

TEST_F(DataStoreKernelTest, ARefusedGreetingAsksForNoData) {
    Start(0x01010000);
    ASSERT_TRUE(m_journal.WaitFor("refused"));
    // The store's messages reach the server in order: a full-data request would have come
    // before this one.
    Command(kExport);
    ASSERT_TRUE(m_journal.WaitFor("server " + std::to_string(DM_ExportRunData)));
    EXPECT_EQ(m_journal.Count("server " + std::to_string(DM_ConnectAck)), 0u);
    EXPECT_EQ(m_journal.Count("connected kernel-host"), 0u);
}

}  // namespace
