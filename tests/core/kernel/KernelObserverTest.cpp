/*
 * Tests the observer in both directions without a running kernel. Notifications posted to it are
 * taken from its own queue and dispatched, and RecordingObserver turns the resulting calls into
 * lines of text whose order is compared too. In the other direction, the observer's request
 * methods put messages on the kernel queue, from which the tests take them to compare id,
 * destination and payload bytes.
 */
#include "core/kernel/KernelObserver.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/Message.h"
#include "tests/support/BufferContent.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every operation the dispatcher calls, as text.
class RecordingObserver : public CKernelObserver {
public:
    explicit RecordingObserver(CZelMessageQueue* kernel) { SetKernelQueue(kernel); }

    // Counted apart from calls because it answers the posting of a message, not its dispatch, and
    // so runs for notifications that later call nothing as well.
    void OnMessagePosted() override { ++posted; }
    void OnKernelReady() override { calls.push_back("ready"); }
    void OnModuleMessages(uint16_t module) override { Add("messages", module); }
    void OnProcessConnected(uint8_t product, uint32_t kind, const std::string& host,
                            uint64_t computer, uint32_t address, uint32_t process) override {
        calls.push_back("connected " + Describe(product, kind, host, computer, address, process));
    }
    // Leaves two entries for one notification, which is why the full run expects 13 lines from 12
    // messages.
    void OnConnectionFailed(const ConnectionFailure& failure) override {
        Add("failed", failure.address);
        Add("because", static_cast<uint32_t>(failure.reason));
    }
    void OnProcessDisconnected(uint8_t product, uint32_t kind, const std::string& host,
                               uint64_t computer, uint32_t address, uint32_t process) override {
        calls.push_back("disconnected " +
                        Describe(product, kind, host, computer, address, process));
    }
    void OnTimeSynchronised(uint32_t seconds) override { Add("synchronised", seconds); }
    void OnModuleReady(uint16_t module) override { Add("module ready", module); }
    void OnAllModulesStopped() override { calls.push_back("all stopped"); }
    void OnConnectionReady(uint64_t computer, uint32_t process) override {
        calls.push_back("connection ready " + std::to_string(computer) + " " +
                        std::to_string(process));
    }
    void OnVersionMismatch(uint32_t address, uint32_t word, uint8_t product) override {
        calls.push_back("mismatch " + std::to_string(address) + " " + std::to_string(word) + " " +
                        std::to_string(product));
    }
    void OnKernelInfo(const CKernelInfo&) override { calls.push_back("kernel info"); }
    void OnLanguageSelected(uint32_t language) override { Add("language", language); }

    std::vector<std::string> calls;
    int posted = 0;

private:
    void Add(const char* name, uint64_t value) {
        calls.push_back(std::string(name) + " " + std::to_string(value));
    }
    static std::string Describe(uint8_t product, uint32_t kind, const std::string& host,
                                uint64_t computer, uint32_t address, uint32_t process) {
        return std::to_string(product) + " " + std::to_string(kind) + " " + host + " " +
               std::to_string(computer) + " " + std::to_string(address) + " " +
               std::to_string(process);
    }
};

// The destination is module, process and computer 0; the payload is left for the caller to append
// in the order the dispatcher reads it.
std::unique_ptr<CMessage> Notification(uint16_t id) {
    return std::make_unique<CMessage>(id, 0, 0, 0);
}

class KernelObserverTest : public ::testing::Test {
protected:
    // Posts the notification and dispatches what the queue gives back, as the application does.
    void Deliver(std::unique_ptr<CMessage> message) {
        observer.PostMessage(std::move(message));
        // Takes messages until the queue gives null, so nothing stays behind for the next Deliver.
        // The payload is not rewound here, yet the dispatcher has to read it from its first byte.
        while (auto taken = observer.GetMessage(false))
            observer.Dispatch(*taken);
    }

    // Null when the observer has sent nothing more, which the tests use to show that no extra
    // request was made.
    std::unique_ptr<CMessage> TakeRequest() { return kernel.GetMessage(false); }

    DebugCapture debug;
    // Must stand before observer, whose initialiser takes its address; it is also destroyed after
    // it.
    CZelMessageQueue kernel;
    RecordingObserver observer{&kernel};
};

}  // namespace

TEST_F(KernelObserverTest, EveryNotificationCallsItsOperation) {
    Deliver(Notification(0));
    auto info = Notification(1);
    CKernelInfo kernelInfo(0);
    // With false the record is written into the message, which was empty until now.
    kernelInfo.Serialize(*info, false);
    Deliver(std::move(info));
    auto messages = Notification(2);
    messages->PutUInt16(0x0020);
    Deliver(std::move(messages));
    // Connecting and disconnecting share one payload: product, kind, host, computer, address and
    // process. Sending 5 before 4 is why the disconnection precedes the failure in the expected
    // calls.
    for (uint16_t id : {uint16_t{3}, uint16_t{5}}) {
        auto link = Notification(id);
        link->PutUInt8(22)
            .PutUInt32(0)
            .PutString("timing-pc")
            .PutInt64(0x112233445566)
            .PutUInt32(0x0100007F)
            .PutUInt32(4242);
        Deliver(std::move(link));
    }
    auto failed = Notification(4);
    // The port takes four bytes here, unlike the two it has in the request to open a connection.
    failed->PutUInt32(0x0A00000A).PutInt32(51738).PutUInt32(1);
    Deliver(std::move(failed));
    auto synced = Notification(6);
    synced->PutUInt32(1700000000);
    Deliver(std::move(synced));
    auto ready = Notification(7);
    ready->PutUInt16(0x0030);
    Deliver(std::move(ready));
    Deliver(Notification(8));
    auto connectionReady = Notification(9);
    connectionReady->PutInt64(0x112233445566).PutUInt32(4242);
    Deliver(std::move(connectionReady));
    auto mismatch = Notification(10);
    mismatch->PutUInt32(7).PutUInt32(0x04020000).PutUInt8(22);
    Deliver(std::move(mismatch));
    auto language = Notification(11);
    language->PutUInt32(7);
    Deliver(std::move(language));

    // The recorder prints decimal numbers: module 0x0020 appears as 32, address 0x0100007F as
    // 16777343 and version word 0x04020000 as 67239936.
    const std::vector<std::string> expected = {
        "ready",
        "kernel info",
        "messages 32",
        "connected 22 0 timing-pc 18838586676582 16777343 4242",
        "disconnected 22 0 timing-pc 18838586676582 16777343 4242",
        "failed 167772170",
        "because 1",
        "synchronised 1700000000",
        "module ready 48",
        "all stopped",
        "connection ready 18838586676582 4242",
        "mismatch 7 67239936 22",
        "language 7",
    };
    EXPECT_EQ(observer.calls, expected);
    EXPECT_EQ(observer.posted, 12);
    // No debug line may appear, since the dispatcher reports there what it cannot handle.
    EXPECT_TRUE(debug.Lines().empty());
}

TEST_F(KernelObserverTest, UnknownNotificationIsReportedAndCallsNothing) {
    // 0x0C is 12, one past the highest notification delivered above. The report names the source
    // and destination modules, so the source is set to 5 to tell them apart.
    auto unknown = std::make_unique<CMessage>(0x0C, 0, 0, 0);
    unknown->SetSource(0x0005, 0, 0);
    Deliver(std::move(unknown));
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_EQ(
        debug.Lines(),
        (std::vector<std::string>{"Message 0x0000000C not implemented (0x0005 -> 0x0000)!\r\n"}));
}

TEST_F(KernelObserverTest, ShortPayloadCallsNothing) {
    // The payload ends after five bytes, before the host name. The other message has one byte
    // where a two-byte module number is read. Each must leave one debug line and no call with
    // half-read values.
    auto connected = Notification(3);
    connected->PutUInt8(22).PutUInt32(0);
    Deliver(std::move(connected));
    auto ready = Notification(7);
    ready->PutUInt8(1);
    Deliver(std::move(ready));
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_EQ(debug.Lines().size(), 2u);
}

// The module is named by the destination in the message header and not by the payload, which stays
// empty. Process and computer stay 0, and the requests come out in the order they were made.
TEST_F(KernelObserverTest, StartStopModuleAddressesTheModule) {
    observer.StartStopModule(0x0020, true);
    observer.StartStopModule(0x0021, false);
    auto start = TakeRequest();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->GetId(), 0x1013);
    EXPECT_EQ(start->GetDestinationModule(), 0x0020);
    EXPECT_EQ(start->GetDestinationProcess(), 0u);
    EXPECT_EQ(start->GetDestinationComputer(), 0u);
    EXPECT_EQ(start->GetLength(), 0u);
    auto stop = TakeRequest();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->GetId(), 0x1014);
    EXPECT_EQ(stop->GetDestinationModule(), 0x0021);
}

TEST_F(KernelObserverTest, RequestsCarryTheirPayloadsToTheKernel) {
    observer.OpenConnection(0x0100007F, 51738);
    observer.CloseAllConnections();
    observer.StopListening();
    observer.RequestShutdown(true);
    observer.SendRequest1012();
    observer.SelectLanguage(7);
    observer.SendRequest101C("new", "old");
    observer.SendRequest1020(1);
    observer.SetKtxConnection(true);
    observer.SendRequest102A();
    observer.SendRequest36();

    struct Expected {
        uint16_t id;
        std::vector<uint8_t> payload;
    };
    // Listed in the order of the calls above, because the queue is read in that order. Numbers are
    // written low byte first, so port 51738 (0xCA1A) becomes 1A CA; a flag takes four bytes, and a
    // text has a four-byte length in front and no terminator.
    const std::vector<Expected> expected = {
        {0x1002, {0x7F, 0, 0, 1, 0x1A, 0xCA}},
        {0x1007, {}},
        {0x1008, {}},
        {0x1010, {1, 0, 0, 0}},
        {0x1012, {}},
        {0x101B, {7, 0, 0, 0}},
        {0x101C, {3, 0, 0, 0, 'n', 'e', 'w', 3, 0, 0, 0, 'o', 'l', 'd'}},
        {0x1020, {1, 0, 0, 0}},
        {0x1022, {1, 0, 0, 0}},
        {0x102A, {}},
        {0x0036, {}},
    };
    for (const Expected& e : expected) {
        auto request = TakeRequest();
        // Must stop the test on null, since the lines below dereference the request.
        ASSERT_TRUE(request) << std::hex << e.id;
        EXPECT_EQ(request->GetId(), e.id);
        EXPECT_EQ(request->GetDestinationModule(), 0);
        EXPECT_EQ(request->GetDestinationProcess(), 0u);
        EXPECT_EQ(request->GetDestinationComputer(), 0u);
        EXPECT_EQ(Content(*request), e.payload) << std::hex << e.id;
    }
    EXPECT_FALSE(TakeRequest());
}
