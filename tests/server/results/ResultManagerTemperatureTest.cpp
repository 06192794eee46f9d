// Module 5 with result tables as its runs: a temperature loop's report becomes the track
// temperature of the running run.
#include "server/results/ResultManager.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/DMLoopTrigger.h"
#include "server/results/ResultTable.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kServerProcess = 1;
// The data set in SetUp gives this run the flag 0x2 and the other one 0. The test checks that this
// makes it the current run.
constexpr uint32_t kRunning = 0x40000001;
constexpr uint32_t kStopped = 0x40000002;

class ResultManagerTemperatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mirror is built with real result tables, so Table() can cast the runs it finds.
        m_manager = std::make_unique<CResultManager>(CResultManager::MirrorOf<CResultTable>());
        CBaseModule::KernelHooks hooks;
        // Messages are kept instead of delivered, so no other module has to exist and whatever
        // module 5 sends stays in m_sent.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CResultManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        const ComputerId own = m_manager->GetData()->GetOwnComputer();
        // The order matters: the data manager is reported active, then its greeting answer
        // arrives, then the full data set. FromDataManager uses the same module, process and
        // computer as reported here.
        m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, own, 1);
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Club race"}};
        set.runs = {{kRunning, 0x2}, {kStopped, 0}};
        FromDataManager(own, DM_Connected,
                        [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        FromDataManager(own, DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        ASSERT_TRUE(m_manager->IsDataReady());
    }

    void FromDataManager(ComputerId own, uint16_t id, const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, kServerProcess, own);
        write(message);
        // Writing leaves the position at the end, so the message is rewound for the handler to
        // read from its first byte. The handler runs inside this call, and its effects can be
        // checked on return.
        message.Rewind();
        m_manager->HandleMessage(message);
    }

    CResultTable* Table(uint32_t id) {
        // Gives null for an unknown id and also for a run that is not a CResultTable, so the test
        // asserts both tables before using them.
        return dynamic_cast<CResultTable*>(m_manager->GetData()->FindRun(id));
    }

    static CDMLoopTrigger Trigger(uint32_t timelineId, double temperature) {
        CDMLoopTrigger trigger;
        // The timeline id travels in the trigger's decoder id field, which is where OnLoopTrigger
        // finds the kind of loop.
        trigger.SetDecoderId(timelineId);
        trigger.SetTemperature(temperature);
        return trigger;
    }

    // The manager writes its settings and transponder file into the package's data folder.
    CKernelTestEnvironment m_environment;
    std::unique_ptr<CResultManager> m_manager;
    std::vector<std::unique_ptr<CMessage>> m_sent;
};

TEST_F(ResultManagerTemperatureTest, TemperatureLoopsSetTheRunningRunsTrackTemperature) {
    ASSERT_NE(Table(kRunning), nullptr);
    ASSERT_NE(Table(kStopped), nullptr);
    ASSERT_EQ(m_manager->GetData()->GetCurrentRun(), Table(kRunning));
    // A run that has had no report holds 255.0, which serves below as the sign of an untouched
    // run.
    EXPECT_EQ(Table(kRunning)->GetTrackTemperature(), 255.0);

    struct Case {
        uint32_t timelineId;
        double temperature;
        double expected;
    };
    // The rows run in order on one run, so a refused report must leave the previous value. Bits
    // 8-15 of 0x0105 are 1 and 31.5 is taken; in 0x0005 they are 0 and in 0x0205 they are 2, so
    // 12.0 is ignored twice; in 0x7F0103 they are 1 again and -4.5 is taken.
    const Case cases[] = {
        {0x0105, 31.5, 31.5},   // a temperature loop
        {0x0005, 12.0, 31.5},   // a timing loop
        {0x0205, 12.0, 31.5},   // another kind of loop
        {0x7F0103, -4.5, -4.5},  // only bits 8-15 tell
    };
    for (const Case& c : cases) {
        m_manager->OnLoopTrigger(Trigger(c.timelineId, c.temperature));
        EXPECT_EQ(Table(kRunning)->GetTrackTemperature(), c.expected) << c.timelineId;
    }
    // None of the reports may have reached the run that is not running.
    EXPECT_EQ(Table(kStopped)->GetTrackTemperature(), 255.0);
}

}  // namespace
