#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "server/appliance/SimulatedSdk.h"
#include "tests/fakes/ManualClock.h"

namespace simtest {

// Noon of 1 March 2024 in universal time; the manual clock keeps local time = universal time.
inline constexpr int64_t kStartUtc = 1'709'294'400'000'000;

// The appliance of a JSON scenario (the test fails on a refused one).
std::shared_ptr<CSimulatedAppliance> MakeAppliance(const std::string& json, CClock& clock);

// One server's session as the appliance link would hold it: every callback registered, each
// recorded as a line ("state 5", "connect 1", "loop 0 1,2", "passing 1 1234 resent"), and each
// checked to run inside MessageQueueProcess.
class TestServer {
public:
    explicit TestServer(std::shared_ptr<CSimulatedAppliance> appliance);

    // Processes the mailbox; the lines of the callbacks that ran.
    std::vector<std::string> Process();
    // Subscribes every list and connects with the login.
    void Connect(const std::string& user = "tramox", const std::string& password = "quarp");
    // Connects with the default login and processes what connecting reports.
    void Join();
    // Opens the event data from startUtc with every event callback registered.
    SdkHandle OpenEvents(int64_t startUtc);

    CSimulatedSdk sdk;
    SdkHandle sdkHandle = 0;
    SdkHandle handle = 0;
    SdkHandle events = 0;
    std::atomic<int> queueCalls{0};
    // The CAN frames of the last events, as reported.
    std::vector<SdkCanMessage> frames;

private:
    void Record(std::string line);

    bool m_processing = false;
    std::vector<std::string> m_lines;
};

std::string ListName(SdkList list);

// A second session that sees the frames on the radio link from now on.
std::unique_ptr<TestServer> WatchFrames(std::shared_ptr<CSimulatedAppliance> appliance);
// The frames the servers queued on the link (their first report) that the watcher has seen.
std::vector<SdkCanMessage> QueuedFrames(TestServer& watcher);

}  // namespace simtest
