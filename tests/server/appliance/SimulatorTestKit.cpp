/*
 * Gives the simulator tests an appliance made from JSON and a client that writes down what the SDK
 * reports. TestServer registers its callbacks on construction; each of them turns a report into a
 * short text line, and Process returns the lines of one run of the message queue. The usual order
 * is to construct, join, open the events and then process after each step under test. WatchFrames
 * and QueuedFrames build on this to observe CAN frames from a second client.
 */
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "server/appliance/OnboardCanPayloads.h"
#include "server/appliance/SdkAccessors.h"

namespace simtest {

// A scenario that does not parse fails the test with the parser's message, but the built-in one
// takes its place, so callers never get a null pointer.
std::shared_ptr<CSimulatedAppliance> MakeAppliance(const std::string& json, CClock& clock) {
    std::string error;
    std::optional<SimulatorScenario> scenario = SimulatorScenario::Parse(json, error);
    EXPECT_TRUE(scenario.has_value()) << error;
    return std::make_shared<CSimulatedAppliance>(
        scenario ? std::move(*scenario) : SimulatorScenario::BuiltIn(), clock);
}

// The enum value is the index, without a range check. The names must stay in the order of SdkList,
// and a new list needs a name here because TestServer reports on all of them.
std::string ListName(SdkList list) {
    static const char* const kNames[] = {"device",     "loop",        "basestation",
                                         "group",      "ioterminal",  "transponder",
                                         "competitor", "systemsetup", "tracksolution"};
    return kNames[static_cast<size_t>(list)];
}

namespace {

// A line holds the kind, the change and the main number of the event: a resent passing of
// transponder 1234 with change 1 gives "passing 1 1234 resent". Tests compare these texts, so a
// change of format reaches them.
std::string EventLine(int change, const SdkEvent& event) {
    const std::string head = std::to_string(change) + " ";
    if (const auto* passing = std::get_if<SdkPassing>(&event)) {
        return "passing " + head + std::to_string(passing->transponder) +
               (IsResent(passing->flags) ? " resent" : "");
    }
    if (const auto* can = std::get_if<SdkCanMessage>(&event)) {
        return "can " + head + std::to_string(GetFrameIdentifier(*can)) + " state " +
               std::to_string(can->delivery & 3) + (IsResent(can->flags) ? " resent" : "");
    }
    if (const auto* io = std::get_if<SdkIoEvent>(&event)) {
        return "ioevent " + head + std::to_string(io->flags & SdkIoEvent::kInputMask);
    }
    if (const auto* status = std::get_if<SdkLoopStatus>(&event)) {
        return "loopstatus " + head + std::to_string(status->loopId);
    }
    if (const auto* status = std::get_if<SdkDeviceStatus>(&event)) {
        return "devicestatus " + head + std::to_string(status->deviceId);
    }
    if (const auto* gps = std::get_if<SdkRfTransponderGpsInfo>(&event)) {
        return "gps " + head + std::to_string(gps->transponder);
    }
    // Kinds without a branch of their own show only their position in the variant.
    return "event " + head + std::to_string(event.index());
}

}  // namespace

// The callbacks capture this, so the object must stay at its address while the SDK can still call
// them.
TestServer::TestServer(std::shared_ptr<CSimulatedAppliance> appliance) : sdk(std::move(appliance)) {
    sdkHandle = sdk.SdkAlloc("Tramox 5.9.0");
    // Only counted, not written down: this notice may come outside Process, where Record would
    // fail the test.
    sdk.NotifyMessageQueue(sdkHandle, [this] { ++queueCalls; });
    handle = sdk.HandleAlloc(sdkHandle);
    sdk.NotifyConnect(handle, [this](bool connected) {
        Record(std::string("connect ") + (connected ? "1" : "0"));
    });
    sdk.NotifyConnectionState(handle,
                              [this](int state) { Record("state " + std::to_string(state)); });
    for (size_t i = 0; i < kSdkListCount; ++i) {
        const SdkList list = static_cast<SdkList>(i);
        // The ids are joined by commas, so loops 3 and 4 with change 1 give "loop 1 3,4". An empty
        // report still gives a line, ending in a space.
        sdk.NotifyObjects(
            handle, list, [this, list](int change, const std::vector<SdkObject>& records) {
                std::string ids;
                for (const SdkObject& record : records) {
                    ids += (ids.empty() ? "" : ",") + std::to_string(GetSdkObjectId(record));
                }
                Record(ListName(list) + " " + std::to_string(change) + " " + ids);
            });
    }
}

// Enforces that callbacks come only from within MessageQueueProcess; the flag is set by Process
// alone.
void TestServer::Record(std::string line) {
    EXPECT_TRUE(m_processing) << "callback outside MessageQueueProcess: " << line;
    m_lines.push_back(std::move(line));
}

std::vector<std::string> TestServer::Process() {
    // Each run starts empty, so the result holds only this run's lines. The collected frames are
    // not cleared here.
    m_lines.clear();
    m_processing = true;
    sdk.MessageQueueProcess(sdkHandle);
    m_processing = false;
    return m_lines;
}

void TestServer::Connect(const std::string& user, const std::string& password) {
    for (size_t i = 0; i < kSdkListCount; ++i) {
        sdk.ObjectDataSubscribe(handle, static_cast<SdkList>(i));
    }
    EXPECT_TRUE(sdk.Connect(handle, "192.168.1.10", user, password, 1));
}

// Connect only starts the connection; its success arrives as a callback, so the queue has to be
// processed once before the client counts as joined.
void TestServer::Join() {
    Connect();
    const std::vector<std::string> lines = Process();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "connect 1"), lines.end());
}

SdkHandle TestServer::OpenEvents(int64_t startUtc) {
    events = sdk.EventDataHandleAllocLiveWithResend(handle, startUtc);
    for (size_t i = 0; i < kSdkEventKindCount; ++i) {
        sdk.NotifyEvents(events, static_cast<SdkEventKind>(i),
                         [this](int change, const std::vector<SdkEvent>& records) {
                             for (const SdkEvent& event : records) {
                                 // CAN frames are also kept whole, because the text line leaves
                                 // out most of their content.
                                 if (const auto* can = std::get_if<SdkCanMessage>(&event)) {
                                     frames.push_back(*can);
                                 }
                                 Record(EventLine(change, event));
                             }
                         });
    }
    return events;
}

std::unique_ptr<TestServer> WatchFrames(std::shared_ptr<CSimulatedAppliance> appliance) {
    // Read before the pointer is moved into the watcher, after which appliance is empty.
    const int64_t now = appliance->GetUtc();
    auto watcher = std::make_unique<TestServer>(std::move(appliance));
    watcher->Join();
    watcher->OpenEvents(now);
    watcher->Process();
    // Frames that arrived while setting up are dropped, so the caller sees only what follows.
    watcher->frames.clear();
    return watcher;
}

// Runs the queue and returns the frames reported as queued, leaving out those in other delivery
// states. The watcher keeps its frames, so a second call returns the earlier ones again unless the
// caller clears them.
std::vector<SdkCanMessage> QueuedFrames(TestServer& watcher) {
    watcher.Process();
    std::vector<SdkCanMessage> sent;
    for (const SdkCanMessage& frame : watcher.frames) {
        if ((frame.delivery & SdkCanMessage::kDeliveryStateMask) == SdkCanMessage::kQueued) {
            sent.push_back(frame);
        }
    }
    return sent;
}

}  // namespace simtest
