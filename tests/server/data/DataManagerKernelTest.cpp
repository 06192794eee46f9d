// The data manager in an in-process kernel with two console modules that each hold a data
// store: both greet and load the full data set, a setting, championship or translation changed
// through one store reaches the other, a store of another protocol is refused, and after the
// data manager's module stops and starts again both stores load what it kept.
#include "core/comm/Data.h"
#include "core/comm/DataCallback.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelServiceSettings.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/BaseChampionship.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ChampionshipsObserver.h"
#include "core/model/SettingObserver.h"
#include "core/model/TxTranslationsObserver.h"
#include "server/data/DataManager.h"
#include "tests/fakes/CommKernelKit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The stores' addresses in the kernel. They must differ from one another, since Command and the
// module start and stop calls pick a store by this number.
constexpr uint16_t kFirstStore = 0x38;
constexpr uint16_t kSecondStore = 0x39;
constexpr uint16_t kOtherProtocolStore = 0x3A;
// The test's commands to a store module, carried out on its thread.
constexpr uint16_t kSetHitLow = 0x7001;
constexpr uint16_t kDeleteStrengthLow = 0x7002;
constexpr uint16_t kAddChampionship = 0x7003;
constexpr uint16_t kAddTranslation = 0x7004;

using commkernel::Journal;

// A console module around one data store. It passes the kernel's events and messages to the store,
// and writes what the store calls back with into the shared journal under its own name. The tests
// follow the stores by waiting for those lines, so the wording built here must match the strings
// they wait for.
class StoreModule : public CBaseModule,
                    public CDataCallback,
                    public CSettingObserver,
                    public CChampionshipsObserver,
                    public CTxTranslationsObserver {
public:
    StoreModule(Journal& journal, std::string name, uint32_t protocol)
        : m_journal(journal), m_name(std::move(name)), m_protocol(protocol) {}
    // The observers are attached to the data inside m_comm, so they must let go before it is
    // destroyed. Left to the language, the order would be wrong: members are destroyed before base
    // classes, and the observers are base classes.
    ~StoreModule() override {
        CSettingObserver::DetachFromAll();
        CChampionshipsObserver::DetachFromAll();
        CTxTranslationsObserver::DetachFromAll();
        m_comm.reset();
    }

    // Attaches the observers before Connect, so they are in place when the first data arrives. The
    // protocol given to Connect decides whether the data manager accepts the store or
    // OnVersionRefused is called.
    void OnStart() override {
        m_comm = std::make_unique<CDataComm<CTrack, Cevent, CRun, CMerge>>(this, this);
        CSettingObserver::Attach(&m_comm->GetData());
        CChampionshipsObserver::Attach(&m_comm->GetData());
        CTxTranslationsObserver::Attach(&m_comm->GetData());
        m_comm->GetData().Connect(kDataManagerModule, m_protocol, 1);
    }
    void OnModuleInfo(uint16_t moduleId, uint32_t process, uint64_t computer,
                      uint32_t active) override {
        // m_comm is empty until OnStart has run, so module news that comes earlier is passed over.
        if (m_comm) {
            m_comm->GetData().OnServerConnection(moduleId, process, computer, active != 0);
        }
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override {
        // The sender is checked before the message id, so whatever the data manager sends goes to
        // the store, even if its id equals one of the test's commands.
        if (message.GetSourceModule() == kDataManagerModule) {
            m_comm->HandleMessage(message);
        } else if (message.GetId() == kSetHitLow) {
            m_comm->GetData().SetSetting("hit_low", "5");
        } else if (message.GetId() == kDeleteStrengthLow) {
            m_comm->GetData().DeleteSetting("strength_low");
        } else if (message.GetId() == kAddChampionship) {
            // The text is set before CommitChanges, so the other store gets the championship with
            // "Cup" already in it. No id is set here; the tests expect it to be journaled with id
            // 0.
            m_comm->GetData().NewChampionship()->SetText2("Cup");
            m_comm->GetData().CommitChanges(1, 0);
        } else if (message.GetId() == kAddTranslation) {
            CModifyTxTranslation* translation = m_comm->GetData().NewTxTranslation();
            // The id is chosen here, and it comes back in the journal line as "translation 1 42
            // Car 42": kind, id, then the text.
            translation->SetId(42);
            translation->SetText("Car 42");
            m_comm->GetData().CommitChanges(2, 0);
        }
        return nullptr;
    }
    void NotifyClients(const CMessage&, uint32_t) override {}

    void OnVersionRefused() override { m_journal.Add(m_name + " refused"); }
    void OnDisconnected() override { m_journal.Add(m_name + " disconnected"); }
    // Runs after the first load and again after a reconnect. Each time it adds two lines, one with
    // the two settings and one with the counts, such as "first loaded hit_low 8 strength_low 60"
    // and "first loaded 0 championships 0 translations".
    void OnDataLoaded() override {
        m_journal.Add(m_name + " loaded hit_low " + Value("hit_low") + " strength_low " +
                      Value("strength_low"));
        m_journal.Add(m_name + " loaded " +
                      std::to_string(m_comm->GetData().GetChampionshipCount()) +
                      " championships " +
                      std::to_string(m_comm->GetData().GetTxTranslationCount()) +
                      " translations");
    }
    void OnChampionshipsChanged(int32_t kind, CBaseChampionship* championship,
                                int64_t) override {
        // A call without a championship has no id or text to show, so it leaves no line. Otherwise
        // the line holds the kind, the id and the text, as in "second championship 1 0 Cup".
        if (championship != nullptr) {
            m_journal.Add(m_name + " championship " + std::to_string(kind) + " " +
                          std::to_string(championship->GetId()) + " " + championship->GetText2());
        }
    }
    void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                 int64_t) override {
        if (translation != nullptr) {
            m_journal.Add(m_name + " translation " + std::to_string(kind) + " " +
                          std::to_string(translation->GetId()) + " " + translation->GetText());
        }
    }
    // The call brings the key but not the value, so the value is read back from the store. For a
    // deleted setting that gives "-", as in "first setting strength_low -". An empty key names no
    // setting and is skipped.
    void OnSettingChanged(int32_t, const std::string& key, int64_t) override {
        if (!key.empty()) {
            m_journal.Add(m_name + " setting " + key + " " + Value(key));
        }
    }

private:
    std::string Value(const std::string& key) {
        std::string value;
        // The dash stands for a setting the store does not have, which keeps it apart from one
        // whose value is an empty text.
        return m_comm->GetData().GetSetting(key, value) ? value : "-";
    }

    Journal& m_journal;
    std::string m_name;
    uint32_t m_protocol;
    std::unique_ptr<CDataComm<CTrack, Cevent, CRun, CMerge>> m_comm;
};

class DataManagerKernelTest : public commkernel::KernelTest {
protected:
    void AddStore(uint16_t module, const std::string& name, uint32_t protocol) {
        // The kernel gets a factory, not a finished module. The name and protocol are captured by
        // value because the parameters are gone once AddStore returns, while the factory may still
        // be called.
        m_kernel->AddModule(ModuleDefinition{module, name, false, [this, name, protocol] {
                                                 return std::make_unique<StoreModule>(
                                                     m_journal, name, protocol);
                                             }});
        m_observer.StartStopModule(module, true);
    }
};

TEST_F(DataManagerKernelTest, StoresShareTheSettingsAndFindThemAfterTheModuleRestarts) {
    m_kernel->AddModule(GetDataManagerModuleInfo());
    m_observer.StartStopModule(kDataManagerModule, true);
    AddStore(kFirstStore, "first", kDataManagerProtocol);
    AddStore(kSecondStore, "second", kDataManagerProtocol);
    // Uses the protocol of another service to provoke the refusal; the third store takes no
    // further part in the test.
    AddStore(kOtherProtocolStore, "other", kResultManagerProtocol);
    // On a fresh data folder the settings have their built-in values, 8 and 60. These waits are
    // ASSERTs because the commands below make sense only for stores that have loaded.
    ASSERT_TRUE(m_journal.WaitFor("first loaded hit_low 8 strength_low 60"));
    ASSERT_TRUE(m_journal.WaitFor("second loaded hit_low 8 strength_low 60"));
    ASSERT_TRUE(m_journal.WaitFor("other refused"));

    Command(kFirstStore, kSetHitLow);
    EXPECT_TRUE(m_journal.WaitFor("first setting hit_low 5"));
    EXPECT_TRUE(m_journal.WaitFor("second setting hit_low 5"));
    // This change starts from the second store, so the test covers both directions.
    Command(kSecondStore, kDeleteStrengthLow);
    EXPECT_TRUE(m_journal.WaitFor("first setting strength_low -"));
    EXPECT_TRUE(m_journal.WaitFor("second setting strength_low -"));

    // The module goes away (saving its lists) and comes back on the same data folder; a
    // default removed comes back with its built-in value.
    m_observer.StartStopModule(kDataManagerModule, false);
    // Waits until the first store has noticed the loss before the data manager is started again,
    // so that stop and start are seen as two events.
    ASSERT_TRUE(m_journal.WaitFor("first disconnected"));
    m_observer.StartStopModule(kDataManagerModule, true);
    // The value 5 occurs in no earlier "loaded" line, so a match can come only from the load after
    // the restart.
    EXPECT_TRUE(m_journal.WaitFor("first loaded hit_low 5 strength_low 60"));
    EXPECT_TRUE(m_journal.WaitFor("second loaded hit_low 5 strength_low 60"));
}

TEST_F(DataManagerKernelTest, StoresShareChampionshipsAndTranslationsAcrossAModuleRestart) {
    m_kernel->AddModule(GetDataManagerModuleInfo());
    m_observer.StartStopModule(kDataManagerModule, true);
    AddStore(kFirstStore, "first", kDataManagerProtocol);
    AddStore(kSecondStore, "second", kDataManagerProtocol);
    // Both stores must start from empty lists; otherwise the counts of 1 after the restart would
    // prove nothing.
    ASSERT_TRUE(m_journal.WaitFor("first loaded 0 championships 0 translations"));
    ASSERT_TRUE(m_journal.WaitFor("second loaded 0 championships 0 translations"));

    // The sender hears of its own change by the answer, the other store by the copy.
    Command(kFirstStore, kAddChampionship);
    EXPECT_TRUE(m_journal.WaitFor("first championship 1 0 Cup"));
    EXPECT_TRUE(m_journal.WaitFor("second championship 1 0 Cup"));
    Command(kSecondStore, kAddTranslation);
    // The 42 appears twice because the id and the text "Car 42" both contain it.
    EXPECT_TRUE(m_journal.WaitFor("first translation 1 42 Car 42"));
    EXPECT_TRUE(m_journal.WaitFor("second translation 1 42 Car 42"));

    m_observer.StartStopModule(kDataManagerModule, false);
    ASSERT_TRUE(m_journal.WaitFor("first disconnected"));
    m_observer.StartStopModule(kDataManagerModule, true);
    // The first load reported 0 and 0, so these lines can come only from the second load, and they
    // show that the data manager kept both entries while it was stopped.
    EXPECT_TRUE(m_journal.WaitFor("first loaded 1 championships 1 translations"));
    EXPECT_TRUE(m_journal.WaitFor("second loaded 1 championships 1 translations"));
}

}  // namespace
