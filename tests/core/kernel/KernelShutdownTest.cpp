/*
 * Drives CKernelShutdown without threads or real modules: a recording host supplies the active
 * modules and notes the calls that come back. An unforced Request asks each module with message 6
 * and waits for OnAnswer; a forced one sends the stop message 0x1014 at once. After that
 * HandleWhileStopping takes the 0x1016 reports until no module is outstanding or the deadline has
 * come. Time is an argument of these calls, so tests reach the deadline by adding to a fixed start
 * instead of sleeping.
 */
#include "core/kernel/KernelShutdown.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A kernel with a fixed set of active modules that records what the shutdown does.
class RecordingHost : public CKernelShutdown::Host {
public:
    std::vector<CKernelShutdown::Module> GetActiveModules() override { return modules; }
    void SendToModule(uint16_t messageId, uint16_t module) override {
        sent.push_back({messageId, module});
    }
    void StopListening() override { ++stopListening; }
    void ForwardLogItem(std::unique_ptr<CMessage> message) override {
        // The host takes over the message and keeps it, so a test can still look at it after the
        // call.
        forwarded.push_back(std::move(message));
    }
    void RequestTicks() override { ++tickRequests; }
    void WriteLog(const std::string& category, const std::string& text, int level) override {
        logs.push_back(category + "|" + text + "|" + std::to_string(level));
    }
    void ReportAllStopped() override { ++reports; }
    void ForceStopModule(uint16_t module) override { forced.push_back(module); }

    std::vector<CKernelShutdown::Module> modules;
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    int stopListening = 0;
    std::vector<std::unique_ptr<CMessage>> forwarded;
    int tickRequests = 0;
    std::vector<std::string> logs;
    int reports = 0;
    std::vector<uint16_t> forced;
};

class KernelShutdownTest : public ::testing::Test {
protected:
    // The destination stays 0 throughout, which addresses the kernel; the source module is what
    // the shutdown uses to tell whose report it is.
    static std::unique_ptr<CMessage> FromModule(uint16_t id, uint16_t module) {
        auto message = std::make_unique<CMessage>(id, 0, 0, 0);
        message->SetSource(module, 0, 0);
        return message;
    }

    DebugCapture debug;
    RecordingHost host;
    // Holds a reference to the host, so the host must be declared before it and destroyed after
    // it.
    CKernelShutdown shutdown{host};
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
};

}  // namespace

TEST_F(KernelShutdownTest, WithoutActiveModulesTheStopIsReportedAtOnce) {
    shutdown.Request(false, now);
    EXPECT_TRUE(shutdown.IsStopping());
    EXPECT_EQ(host.reports, 1);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.stopListening, 1);
    // With no module to wait for there is no deadline to watch, so no ticks are needed.
    EXPECT_EQ(host.tickRequests, 0);
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{"   - Stopping modules:\r\n",
                                        "   - All modules have stopped, shutting down.\r\n"}));
}

TEST_F(KernelShutdownTest, QuestionThenStopOnceEveryModuleAgreed) {
    host.modules = {{0x10, "Data"}, {0x20, "Timing"}};
    shutdown.Request(false, now);
    EXPECT_FALSE(shutdown.IsStopping());
    EXPECT_EQ(host.sent, (std::vector<std::pair<uint16_t, uint16_t>>{{6, 0x10}, {6, 0x20}}));
    EXPECT_EQ(debug.Lines()[0], "     + Request for shutdown: 0x0010 (Data)\r\n");
    EXPECT_EQ(debug.Lines()[1], "     + Request for shutdown: 0x0020 (Timing)\r\n");

    // The answers come in the reverse of the list order, yet the stop messages below still go to
    // 0x10 first.
    shutdown.OnAnswer(0x20, now);
    EXPECT_FALSE(shutdown.IsStopping());
    shutdown.OnAnswer(0x20, now);  // twice from the same module counts once
    EXPECT_FALSE(shutdown.IsStopping());
    shutdown.OnAnswer(0x10, now);
    EXPECT_TRUE(shutdown.IsStopping());
    // Two questions and two stop messages make four entries, so the stops are at index 2 and 3.
    EXPECT_EQ(host.sent.size(), 4u);
    EXPECT_EQ(host.sent[2], (std::pair<uint16_t, uint16_t>{0x1014, 0x10}));
    EXPECT_EQ(host.sent[3], (std::pair<uint16_t, uint16_t>{0x1014, 0x20}));
    EXPECT_EQ(host.tickRequests, 1);
    EXPECT_EQ(host.reports, 0);
}

TEST_F(KernelShutdownTest, ForcedStopOfThreeModulesReportsInTheirOrder) {
    host.modules = {{1, "A"}, {2, "B"}, {3, "C"}};
    shutdown.Request(true, now);
    ASSERT_TRUE(shutdown.IsStopping());
    EXPECT_EQ(host.sent,
              (std::vector<std::pair<uint16_t, uint16_t>>{{0x1014, 1}, {0x1014, 2}, {0x1014, 3}}));
    debug.Clear();
    // The reports arrive as 3, 1, 2. The debug lines must follow that order, not the list's, and
    // the closing line may come only after the third.
    for (uint16_t module : {3, 1, 2}) {
        auto report = FromModule(0x1016, module);
        report->PutInt32(0);
        shutdown.HandleWhileStopping(std::move(report), now);
    }
    EXPECT_EQ(debug.Lines(),
              (std::vector<std::string>{"     + Module stopped : 0x0003\r\n",
                                        "     + Module stopped : 0x0001\r\n",
                                        "     + Module stopped : 0x0002\r\n",
                                        "   - All modules have stopped, shutting down.\r\n"}));
    EXPECT_EQ(host.reports, 1);
    // Module 2 has already been counted as stopped, so its second report must not announce the end
    // again.
    auto late = FromModule(0x1016, 2);
    shutdown.HandleWhileStopping(std::move(late), now);
    EXPECT_EQ(host.reports, 1);
}

TEST_F(KernelShutdownTest, VetoKeepsModulesRunningUntilForced) {
    host.modules = {{1, "A"}, {2, "B"}};
    shutdown.Request(false, now);
    shutdown.OnAnswer(1, now);  // module 2 may not stop and stays silent
    EXPECT_FALSE(shutdown.IsStopping());
    EXPECT_EQ(host.sent.size(), 2u);

    shutdown.Request(true, now);
    EXPECT_TRUE(shutdown.IsStopping());
    EXPECT_EQ(host.sent.size(), 4u);
    // Both requests tell the host to stop listening, so a host has to cope with a repeated call.
    EXPECT_EQ(host.stopListening, 2);
    // A late answer to the old question changes nothing.
    shutdown.OnAnswer(2, now);
    EXPECT_EQ(host.sent.size(), 4u);
}

TEST_F(KernelShutdownTest, WhileStoppingOnlyLogItemsAndReportsCount) {
    host.modules = {{1, "A"}};
    shutdown.Request(true, now);
    // It has the id of the log item further down but is addressed to module 5, so it is dropped
    // instead of forwarded.
    auto toModule = std::make_unique<CMessage>(0x003A, 5, 0, 0);
    shutdown.HandleWhileStopping(std::move(toModule), now);
    shutdown.HandleWhileStopping(FromModule(0x1010, 1), now);
    shutdown.HandleWhileStopping(FromModule(0x0006, 1), now);
    EXPECT_TRUE(host.forwarded.empty());
    EXPECT_EQ(host.sent.size(), 1u);

    auto logItem = FromModule(0x003A, 1);
    logItem->PutString("line");
    shutdown.HandleWhileStopping(std::move(logItem), now);
    ASSERT_EQ(host.forwarded.size(), 1u);
    EXPECT_EQ(host.forwarded[0]->GetId(), 0x003A);
    EXPECT_EQ(host.reports, 0);
}

TEST_F(KernelShutdownTest, ModuleThatNeverStopsIsGivenUpAfterTheDeadline) {
    host.modules = {{0x10, "Data"}, {0x20, "Hung"}};
    shutdown.Request(true, now);
    shutdown.HandleWhileStopping(FromModule(0x1016, 0x10), now);
    // Only 0x20 is outstanding now. This message reports no stop; it just brings a new time, one
    // second short of the deadline, at which nothing may be given up yet.
    shutdown.HandleWhileStopping(FromModule(0x0031, 0),
                                 now + CKernelShutdown::kStopDeadline - std::chrono::seconds(1));
    EXPECT_EQ(host.reports, 0);
    EXPECT_TRUE(host.logs.empty());
    EXPECT_TRUE(host.forced.empty());
    // The deadline itself already counts as expired. Module 0x20 is forced, and the end is
    // reported although it never answered.
    shutdown.HandleWhileStopping(FromModule(0x0031, 0), now + CKernelShutdown::kStopDeadline);
    EXPECT_EQ(host.forced, (std::vector<uint16_t>{0x20}));
    EXPECT_EQ(host.reports, 1);
    EXPECT_TRUE(shutdown.IsStopReported());
    // Only the module that failed to report is named; 0x10 stopped in time and must not appear.
    EXPECT_EQ(host.logs,
              (std::vector<std::string>{"shutdown|Modules did not stop in time: 0x0020|10"}));
}
