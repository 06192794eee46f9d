// The practice table inside the result manager (module 5), fed by module 3: the virtual decoder
// manager with the appliance connector on a simulated appliance. Messages between the two
// modules go through a small router that stamps each with its sender as the kernel would; the
// process clock is a manual one, and the module's timer ticks are called by hand.
#include "server/results/PracticeTable.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/BaseRun.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SdkObjects.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "server/appliance/SimulatorScenario.h"
#include "server/results/PracticeObserver.h"
#include "server/results/PracticeRow.h"
#include "server/results/PracticeTransponderInfo.h"
#include "server/results/RMRun.h"
#include "server/results/ResultManager.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kServerProcess = 1;
constexpr int64_t kSecond = 1'000'000;
// 2026-12-14 09:00 (the clock's bias is 0, so local and universal time agree).
constexpr int64_t kMorning = 1'797'238'800'000'000;

// Loops of the simulated appliance and the timelines their decoders report to.
constexpr int32_t kFinishLoop = 1;
constexpr int32_t kPitFinishLoop = 2;
constexpr int32_t kIntermediateLoop = 3;
constexpr int32_t kPitInLoop = 4;
const std::map<int32_t, uint32_t> kLoopTimelines = {
    {kFinishLoop, 0x0101},        // start/finish line
    {kPitFinishLoop, 0x0401},     // start/finish line in the pit lane
    {kIntermediateLoop, 0x0201},  // an intermediate
    {kPitInLoop, 0x0301},         // pit in
};

class CPracticeTestRun : public CRMRun {
public:
    using CRMRun::CRMRun;
    void ScheduleRecalculation() override {}
    std::unique_ptr<CMessage> HandleResultRequest(CMessage&) override { return nullptr; }
};

// Module 5 keeping its log lines.
class LoggingResultManager : public CResultManager {
public:
    LoggingResultManager() : CResultManager(CResultManager::MirrorOf<CPracticeTestRun>()) {}
    void WriteLog(const std::string& category, const std::string& text, uint8_t /*level*/,
                  uint32_t /*context*/) override {
        if (category == "practicetable")
            lines.push_back(text);
    }
    std::vector<std::string> lines;
};

// What a practice view hears: the kind and the rows of its list at that moment.
class RecordingView : public CPracticeObserver {
public:
    struct Heard {
        int32_t kind;
        std::vector<uint32_t> rows;  // transponders of the kind's list
        std::vector<uint32_t> touched;
    };
    explicit RecordingView(CPracticeTable& table) : m_table(table) {}
    void OnPracticeChanged(int32_t kind, CPracticeSubject* subject, CPracticeRow* row,
                           int32_t extra) override {
        EXPECT_EQ(subject, &m_table);
        EXPECT_EQ(row, nullptr);
        EXPECT_EQ(extra, 0);
        CObjectVector<CPracticeRow>& list =
            kind == CPracticeTable::kRowsAdded      ? m_table.GetAddedRows()
            : kind == CPracticeTable::kRowsModified ? m_table.GetModifiedRows()
                                                    : m_table.GetRemovedRows();
        heard.push_back({kind, Transponders(list), Transponders(m_table.GetTouchedRows())});
    }
    std::vector<int32_t> Kinds() const {
        std::vector<int32_t> kinds;
        for (const Heard& h : heard)
            kinds.push_back(h.kind);
        return kinds;
    }
    std::vector<Heard> heard;

private:
    static std::vector<uint32_t> Transponders(CObjectVector<CPracticeRow>& list) {
        std::vector<uint32_t> numbers;
        for (size_t i = 0; i < list.GetCount(); ++i)
            numbers.push_back(list.GetAt(i)->GetTransponder());
        return numbers;
    }
    CPracticeTable& m_table;
};

class PracticeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        m_environment.Clock().Set(kMorning);
        m_appliance = std::make_shared<CSimulatedAppliance>(SimulatorScenario::BuiltIn(),
                                                            m_environment.Clock());
        m_decoderManager =
            std::make_unique<CVirtualDecoderManager>([this](CKTXConnectorInterface::Owner& owner) {
                auto connector = std::make_unique<CKTXConnector>(owner, [this](CBaseModule&) {
                    return std::make_unique<CSimulatedSdk>(m_appliance);
                });
                m_connector = connector.get();
                return connector;
            });
        Bind(*m_decoderManager, CVirtualDecoderManager::kModuleId);
    }
    void TearDown() override {
        m_view.reset();
        m_manager.reset();
        m_decoderManager.reset();
    }

    // Module 5 starts (its settings as they are then), module 3 starts with one decoder per
    // loop, and module 5's client connects to it.
    void Start() {
        m_manager = std::make_unique<LoggingResultManager>();
        Bind(*m_manager, CResultManager::kModuleId);
        m_manager->OnStart();
        m_ownComputer = m_manager->GetData()->GetOwnComputer();
        m_decoderManager->OnStart();
        for (const auto& [loop, timeline] : kLoopTimelines) {
            CSDKDecoder decoder(*m_decoderManager);
            decoder.SetId(static_cast<uint32_t>(loop));
            decoder.SetTimelineId(timeline);
            m_connector->SetDecoderSetting(decoder);
        }
        m_manager->OnModuleInfo(CVirtualDecoderManager::kModuleId, kServerProcess, m_ownComputer,
                                1);
        Pump();
        ASSERT_TRUE(m_manager->IsDecoderManagerConnected());
        m_table = m_manager->GetPracticeTable();
        ASSERT_NE(m_table, nullptr);
        m_view = std::make_unique<RecordingView>(*m_table);
        m_table->AddObserver(m_view.get());
    }

    void Bind(CBaseModule& module, uint16_t id) {
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this, id](std::unique_ptr<CMessage> message) {
            message->SetSource(id, kServerProcess, m_ownComputer);
            m_queue.push_back(std::move(message));
            return 1u;
        };
        hooks.kernelGetSetting = [this, id](const std::string& key, std::string& value,
                                            const std::string& defaultValue) {
            const auto it = m_settings[id].find(key);
            value = it != m_settings[id].end() ? it->second : defaultValue;
            return it != m_settings[id].end();
        };
        hooks.kernelSetSetting = [this, id](const std::string& key, const std::string& value) {
            m_settings[id][key] = value;
            return true;
        };
        module.Bind(reinterpret_cast<CModuleContainer*>(&module), id, std::move(hooks));
        module.SetMaxLogPriority(255);
    }

    // Delivers what the two modules sent each other (and the answers) until nothing is left;
    // the rest (the data manager's, the kernel's, log items) is dropped.
    void Pump() {
        while (!m_queue.empty()) {
            std::unique_ptr<CMessage> message = std::move(m_queue.front());
            m_queue.pop_front();
            message->Rewind();
            const uint16_t to = message->GetDestinationModule();
            CBaseModule* module = to == CResultManager::kModuleId ? m_manager.get()
                                  : to == CVirtualDecoderManager::kModuleId
                                      ? static_cast<CBaseModule*>(m_decoderManager.get())
                                      : nullptr;
            if (module == nullptr || message->GetId() == 0x3A)
                continue;
            if (to == CVirtualDecoderManager::kModuleId && message->GetId() == 0x3A)
                continue;
            std::unique_ptr<CMessage> answer = module->HandleMessage(*message);
            if (answer) {
                answer->SetSource(to, kServerProcess, m_ownComputer);
                m_queue.push_back(std::move(answer));
            }
        }
    }

    // A passing of the transponder over the loop at the time, as the appliance reports it.
    SdkPassing Passing(uint32_t transponder, int32_t loop, int64_t timeUs) {
        SdkPassing passing;
        passing.utcTime = timeUs;
        passing.localTime = timeUs;
        passing.passingId = ++m_passingId;
        passing.loopId = loop;
        passing.transponder = transponder;
        return passing;
    }
    void Pass(uint32_t transponder, int32_t loop, int64_t timeUs) {
        m_connector->OnPassings(sdk::kChangeLive, {Passing(transponder, loop, timeUs)});
        Pump();
    }
    void Tick(int times) {
        for (int i = 0; i < times; ++i)
            m_manager->OnTimer();
        Pump();
    }

    // The data manager sends the server's data: with runningRun a run that is under way.
    void LoadData(bool runningRun) {
        m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
        FromDataManager(DM_Connected,
                        [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Open practice"}};
        set.runs = {{0x40000001, runningRun ? CBaseRun::kFlagStarted : 0U}};
        FromDataManager(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        ASSERT_EQ(m_manager->GetData()->GetCurrentRun() != nullptr, runningRun);
    }
    void FromDataManager(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, kServerProcess, m_ownComputer);
        write(message);
        message.Rewind();
        m_manager->HandleMessage(message);
        Pump();
    }

    int64_t Now() { return m_environment.Clock().GetClockTimeUs(); }

    CKernelTestEnvironment m_environment;
    // Before the modules: the modules' hooks reach them until the modules are gone.
    std::deque<std::unique_ptr<CMessage>> m_queue;
    std::map<uint16_t, std::map<std::string, std::string>> m_settings;
    uint64_t m_ownComputer = 0;
    std::shared_ptr<CSimulatedAppliance> m_appliance;
    CKTXConnector* m_connector = nullptr;
    std::unique_ptr<CVirtualDecoderManager> m_decoderManager;
    std::unique_ptr<LoggingResultManager> m_manager;
    CPracticeTable* m_table = nullptr;
    std::unique_ptr<RecordingView> m_view;
    uint32_t m_passingId = 0;
};

}  // namespace

TEST_F(PracticeTableTest, TakesDriversTranspondersOnTheStartFinishLinesOnly) {
    Start();
    struct Case {
        const char* what;
        uint32_t transponder;
        int32_t loop;
        bool taken;
    };
    const Case cases[] = {
        {"below the drivers' numbers", 9999, kFinishLoop, false},
        {"the first driver's number", 10000, kFinishLoop, true},
        {"the pit lane's start/finish line", 10001, kPitFinishLoop, true},
        {"an intermediate", 10002, kIntermediateLoop, false},
        {"pit in", 10003, kPitInLoop, false},
        {"no transponder", 0xFFFFFFFF, kFinishLoop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view->heard.clear();
        Pass(c.transponder, c.loop, Now());
        EXPECT_EQ(m_table->FindRow(c.transponder) != nullptr, c.taken);
        EXPECT_EQ(m_view->heard.size(), c.taken ? 1U : 0U);
    }
    EXPECT_EQ(m_table->GetRows().GetCount(), 2U);
}

TEST_F(PracticeTableTest, BothStartFinishLinesFeedOneRow) {
    Start();
    Pass(10000, kFinishLoop, kMorning);
    Pass(10000, kPitFinishLoop, kMorning + 75 * kSecond);
    const CPracticeRow* row = m_table->FindRow(10000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m_table->GetRows().GetCount(), 1U);
    EXPECT_EQ(row->GetLaps(), 1U);
    EXPECT_EQ(row->GetLastLap(), 75 * kSecond);
}

TEST_F(PracticeTableTest, FirstPassingAddsARowAndTheNextOneMinuteLaterCountsALap) {
    Start();
    Pass(10000, kFinishLoop, kMorning);
    ASSERT_EQ(m_view->heard.size(), 1U);
    EXPECT_EQ(m_view->heard[0].kind, CPracticeTable::kRowsAdded);
    EXPECT_EQ(m_view->heard[0].rows, std::vector<uint32_t>{10000});
    EXPECT_EQ(m_view->heard[0].touched, std::vector<uint32_t>{10000});
    const CPracticeRow* row = m_table->FindRow(10000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLaps(), 0U);
    EXPECT_EQ(row->GetBestLap(), CPracticeRow::kNoTime);
    // The first passing of all names its holder although nobody has a lap yet.
    EXPECT_EQ(m_table->GetBestLapTime(), CPracticeRow::kNoTime);
    EXPECT_EQ(m_table->GetBestLapName(), "10000");
    EXPECT_EQ(m_table->GetLastPassingTime(), kMorning);

    Pass(10000, kFinishLoop, kMorning + 60 * kSecond);
    ASSERT_EQ(m_view->heard.size(), 2U);
    EXPECT_EQ(m_view->heard[1].kind, CPracticeTable::kRowsModified);
    EXPECT_EQ(m_view->heard[1].rows, std::vector<uint32_t>{10000});
    EXPECT_EQ(row->GetLaps(), 1U);
    EXPECT_EQ(row->GetLastLap(), 60 * kSecond);
    EXPECT_EQ(row->GetBestLap(), 60 * kSecond);
    EXPECT_EQ(row->GetPreviousBestLap(), CPracticeRow::kNoTime);
    EXPECT_EQ(row->GetTotalTime(), 60 * kSecond);
    EXPECT_EQ(m_table->GetBestLapTime(), 60 * kSecond);
    EXPECT_EQ(m_table->GetLastPassingTime(), kMorning + 60 * kSecond);
}

TEST_F(PracticeTableTest, APassingTooSoonCountsNoLapAndRestartsIt) {
    Start();
    Pass(10000, kFinishLoop, kMorning);
    Pass(10000, kFinishLoop, kMorning + 10 * kSecond);
    const CPracticeRow* row = m_table->FindRow(10000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLaps(), 0U);
    EXPECT_EQ(row->GetLastPassingTime(), kMorning + 10 * kSecond);
    Pass(10000, kFinishLoop, kMorning + 70 * kSecond);
    EXPECT_EQ(row->GetLaps(), 1U);
    EXPECT_EQ(row->GetLastLap(), 60 * kSecond);
    EXPECT_EQ(row->GetTotalTime(), 60 * kSecond);
}

TEST_F(PracticeTableTest, LapsShiftThroughTheLastThreeAndTheBestKeepsItsPredecessor) {
    Start();
    const int64_t laps[] = {70, 65, 80, 62};
    int64_t time = kMorning;
    Pass(10000, kFinishLoop, time);
    for (int64_t lap : laps) {
        time += lap * kSecond;
        Pass(10000, kFinishLoop, time);
    }
    const CPracticeRow* row = m_table->FindRow(10000);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLaps(), 4U);
    EXPECT_EQ(row->GetLastLap(), 62 * kSecond);
    EXPECT_EQ(row->GetSecondLastLap(), 80 * kSecond);
    EXPECT_EQ(row->GetThirdLastLap(), 65 * kSecond);
    EXPECT_EQ(row->GetBestLap(), 62 * kSecond);
    EXPECT_EQ(row->GetPreviousBestLap(), 65 * kSecond);
    EXPECT_EQ(row->GetTotalTime(), 277 * kSecond);
}

TEST_F(PracticeTableTest, ASilentTransponderLosesItsRowAndTheBestIsTakenFromTheRest) {
    Start();
    // 10001 holds the best lap, then goes quiet; 10002 keeps driving.
    Pass(10001, kFinishLoop, kMorning);
    Pass(10001, kFinishLoop, kMorning + 50 * kSecond);
    Pass(10002, kFinishLoop, kMorning);
    Pass(10002, kFinishLoop, kMorning + 60 * kSecond);
    EXPECT_EQ(m_table->GetBestLapName(), "10001");
    m_view->heard.clear();

    // Exactly the time-out after its last passing the row stays.
    m_environment.Clock().Set(kMorning + 50 * kSecond + 3600 * kSecond);
    Pass(10002, kFinishLoop, Now());
    m_view->heard.clear();
    Tick(CPracticeTable::kExpiryTicks + 1);
    EXPECT_NE(m_table->FindRow(10001), nullptr);
    EXPECT_TRUE(m_view->heard.empty());

    m_environment.Clock().Advance(kSecond);
    Tick(CPracticeTable::kExpiryTicks);
    EXPECT_NE(m_table->FindRow(10001), nullptr) << "expiry runs on every 121st tick only";
    Tick(1);
    EXPECT_EQ(m_table->FindRow(10001), nullptr);
    ASSERT_EQ(m_view->Kinds(), std::vector<int32_t>{CPracticeTable::kRowsRemoved});
    EXPECT_EQ(m_view->heard[0].rows, std::vector<uint32_t>{10001});
    EXPECT_EQ(m_table->GetRows().GetCount(), 1U);
    EXPECT_EQ(m_table->GetBestLapTime(), 60 * kSecond);
    EXPECT_EQ(m_table->GetBestLapName(), "10002");

    // A later passing starts a new row with fresh laps on the kept information record.
    CPracticeTransponderInfo* info = m_table->FindInfo(10001);
    ASSERT_NE(info, nullptr);
    Pass(10001, kFinishLoop, Now());
    ASSERT_NE(m_table->FindRow(10001), nullptr);
    EXPECT_EQ(m_table->FindRow(10001)->GetLaps(), 0U);
    EXPECT_EQ(m_table->FindRow(10001)->GetInfo(), info);
}

TEST_F(PracticeTableTest, NothingChangesWhileARunIsCurrent) {
    Start();
    Pass(10000, kFinishLoop, kMorning);
    LoadData(true);
    m_view->heard.clear();

    Pass(10000, kFinishLoop, kMorning + 60 * kSecond);
    Pass(10001, kFinishLoop, kMorning + 60 * kSecond);
    EXPECT_EQ(m_table->FindRow(10000)->GetLaps(), 0U);
    EXPECT_EQ(m_table->FindRow(10001), nullptr);
    // Long past the time-out, and past a save and a refresh step: the ticks do nothing at all.
    m_environment.Clock().Advance(5 * 3600 * kSecond);
    Tick(CPracticeTable::kSaveTicks + 1);
    EXPECT_NE(m_table->FindRow(10000), nullptr);
    EXPECT_TRUE(m_view->heard.empty());
    EXPECT_TRUE(m_manager->lines.empty());
    EXPECT_FALSE(m_settings[CResultManager::kModuleId].count(CPracticeTable::kTimeoutKey));

    // The run is over: the rows of before expire by their last passing, on a count that did not
    // move during the run.
    LoadData(false);
    Tick(CPracticeTable::kExpiryTicks);
    EXPECT_NE(m_table->FindRow(10000), nullptr);
    Tick(1);
    EXPECT_EQ(m_table->FindRow(10000), nullptr);
}

TEST_F(PracticeTableTest, ARefreshStepTakesAHundredDueTranspondersAndTheRestOneStepLater) {
    Start();
    std::vector<SdkEvent> passings;
    for (uint32_t t = 20000; t < 20150; ++t)
        passings.push_back(Passing(t, kFinishLoop, kMorning));
    m_connector->OnPassings(sdk::kChangeLive, passings);
    Pump();
    ASSERT_EQ(m_table->GetRows().GetCount(), 150U);
    EXPECT_EQ(m_table->GetPendingInfo().GetCount(), 150U);

    Tick(CPracticeTable::kRefreshTicks);
    EXPECT_TRUE(m_manager->lines.empty());
    Tick(1);
    EXPECT_EQ(m_manager->lines,
              std::vector<std::string>{"Requesting transponders (Proxy: Not used)"});
    ASSERT_EQ(m_table->GetPendingInfo().GetCount(), 50U);
    EXPECT_EQ(m_table->GetPendingInfo().GetAt(0)->GetTransponder(), 20100U);
    // A quarter of the cache time-out until the taken ones are due again.
    EXPECT_EQ(m_table->FindInfo(20000)->GetNextRefreshTime(), Now() + 3600 * kSecond);
    EXPECT_EQ(m_table->FindInfo(20099)->GetNextRefreshTime(), Now() + 3600 * kSecond);
    EXPECT_EQ(m_table->FindInfo(20100)->GetNextRefreshTime(), 0);

    Tick(CPracticeTable::kRefreshTicks + 1);
    EXPECT_EQ(m_table->GetPendingInfo().GetCount(), 0U);
    EXPECT_EQ(m_table->FindInfo(20149)->GetNextRefreshTime(), Now() + 3600 * kSecond);
    m_manager->lines.clear();
    Tick(CPracticeTable::kRefreshTicks + 1);
    EXPECT_EQ(m_manager->lines,
              std::vector<std::string>{"All transponders are up to date (Proxy: Not used)"});

    // Due again once the quarter has passed (the drivers kept driving, so the rows stay).
    m_environment.Clock().Advance(3600 * kSecond + 1);
    passings.clear();
    for (uint32_t t = 20000; t < 20150; ++t)
        passings.push_back(Passing(t, kFinishLoop, Now()));
    m_connector->OnPassings(sdk::kChangeLive, passings);
    Pump();
    Tick(CPracticeTable::kRefreshTicks + 1);
    EXPECT_EQ(m_table->GetPendingInfo().GetCount(), 50U);
}

TEST_F(PracticeTableTest, TheProxyComesFromTheEnvironmentWithoutItsCredentials) {
    Start();
    struct Case {
        const char* lower;
        const char* upper;
        const char* proxy;
    };
    const Case cases[] = {
        {nullptr, nullptr, ""},
        {"http://proxy.club.example:3128/", nullptr, "proxy.club.example:3128"},
        {nullptr, "http://timing:secret@10.0.0.1:8080", "10.0.0.1:8080"},
        {"proxy.club.example:3128", "http://other:1", "proxy.club.example:3128"},
        {"", "other:1", "other:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lower ? c.lower : "-") + " / " + (c.upper ? c.upper : "-"));
        c.lower ? setenv("http_proxy", c.lower, 1) : unsetenv("http_proxy");
        c.upper ? setenv("HTTP_PROXY", c.upper, 1) : unsetenv("HTTP_PROXY");
        m_manager->lines.clear();
        Tick(CPracticeTable::kRefreshTicks + 1);
        EXPECT_EQ(m_table->GetProxy(), c.proxy);
        ASSERT_EQ(m_manager->lines.size(), 1U);
        EXPECT_EQ(m_manager->lines[0], std::string("All transponders are up to date (Proxy: ") +
                                           (*c.proxy ? c.proxy : "Not used") + ")");
    }
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
}

TEST_F(PracticeTableTest, SettingsAreReadAtStartAndWrittenBackAfterEachSave) {
    auto& settings = m_settings[CResultManager::kModuleId];
    settings[CPracticeTable::kMinimumLapTimeKey] = "30";
    settings[CPracticeTable::kTimeoutKey] = "600";
    settings[CPracticeTable::kCacheTimeoutKey] = "7200";
    Start();
    EXPECT_EQ(m_table->GetMinimumLapTime(), 30 * kSecond);
    EXPECT_EQ(m_table->GetRowTimeout(), 600 * kSecond);
    EXPECT_EQ(m_table->GetCacheTimeout(), 7200 * kSecond);

    Pass(10000, kFinishLoop, kMorning);
    const CPracticeRow* row = m_table->FindRow(10000);
    EXPECT_EQ(row->GetMinimumLapTime(), 30 * kSecond);
    EXPECT_EQ(row->GetTimeout(), 600 * kSecond);
    Pass(10000, kFinishLoop, kMorning + 20 * kSecond);
    EXPECT_EQ(row->GetLaps(), 0U);

    // A change of the stored settings is not read again; the save writes the table's own.
    settings[CPracticeTable::kMinimumLapTimeKey] = "5";
    Tick(CPracticeTable::kSaveTicks);
    EXPECT_EQ(settings[CPracticeTable::kMinimumLapTimeKey], "5");
    Tick(1);
    EXPECT_EQ(settings[CPracticeTable::kMinimumLapTimeKey], "30");
    EXPECT_EQ(settings[CPracticeTable::kTimeoutKey], "600");
    EXPECT_EQ(settings[CPracticeTable::kCacheTimeoutKey], "7200");
    EXPECT_TRUE(std::filesystem::exists(m_table->GetCacheFilePath()));
}

TEST_F(PracticeTableTest, OwnerInformationIsKeptAcrossARestartOfTheServer) {
    Start();
    EXPECT_EQ(m_table->GetCacheFilePath(),
              (m_environment.Data().Path() / "Data" / "TransponderInfo.data").string());
    Pass(10000, kFinishLoop, kMorning);
    Pass(10001, kFinishLoop, kMorning);
    ASSERT_TRUE(m_table->ApplyTransponderInfo(
        R"(<competitors><c transponder="10000" nickname="Flash" firstname="Ann" lastname="Lee"/></competitors>)"));
    EXPECT_EQ(m_table->FindRow(10000)->GetDisplayName(), "Flash");

    // No periodic save yet: the one made when module 5 goes keeps what was learnt.
    m_view.reset();
    m_manager.reset();
    EXPECT_EQ(m_settings[CResultManager::kModuleId][CPracticeTable::kTimeoutKey], "3600");
    m_decoderManager = std::make_unique<CVirtualDecoderManager>();
    Bind(*m_decoderManager, CVirtualDecoderManager::kModuleId);
    m_manager = std::make_unique<LoggingResultManager>();
    Bind(*m_manager, CResultManager::kModuleId);
    m_manager->OnStart();
    CPracticeTable* table = m_manager->GetPracticeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetInfoCount(), 2U);
    ASSERT_NE(table->FindInfo(10000), nullptr);
    EXPECT_EQ(table->FindInfo(10000)->GetNickname(), "Flash");
    EXPECT_EQ(table->FindInfo(10000)->GetLastName(), "Lee");
    EXPECT_EQ(table->GetRows().GetCount(), 0U);
    EXPECT_TRUE(m_manager->lines.empty());
}
