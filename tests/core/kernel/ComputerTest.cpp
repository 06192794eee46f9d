/*
 * Tests the record of one computer: its processes, their modules and the links that reach them.
 * Plain tests feed it byte descriptions as a peer would send them and compare what it writes back.
 * The connected tests run real loopback sockets: a listener announces a connection, the computer
 * accepts it as a process, and messages then travel over that link. Notifications arrive in a
 * recording queue that stands in for the kernel, and WaitFor takes them out one at a time.
 */
#include "core/kernel/Computer.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleContainer.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/kernel/Process.h"
#include "core/kernel/SocketListener.h"
#include "core/kernel/SocketPair.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ModuleProbe.h"
#include "tests/fakes/ProbeModule.h"
#include "tests/support/BufferContent.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kServerPid = 0x1111;
constexpr int64_t kServerComputer = 0x0000AABBCCDDEEFF;
constexpr uint32_t kServerAddress = 0x0A00000A;  // 10.0.0.10
constexpr int64_t kConsoleComputer = 0x0000112233445566;

// Writes one module entry: id in two bytes, name length in four, the name without a terminator,
// then two flags of four bytes each. For Timing that makes 2 + 4 + 6 + 8 = 20 bytes.
void AppendDescriptor(Bytes& bytes, uint16_t id, const std::string& name, int32_t withoutThread,
                      int32_t active) {
    // Low byte first whatever the host's byte order, since the value is shifted and not copied
    // from memory.
    auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(id, 2);
    put(name.size(), 4);
    bytes.insert(bytes.end(), name.begin(), name.end());
    put(static_cast<uint32_t>(withoutThread), 4);
    put(static_cast<uint32_t>(active), 4);
}

// A computer description as a peer writes it (after the computer id): address, two processes,
// process 20 with module 7 and process 10 with modules 7 and 8.
Bytes PeerDescriptionBytes() {
    // Process 20 comes before process 10 on purpose: the tests rely on this to tell the order of
    // reading from the order of process ids.
    Bytes bytes = {0x0B, 0x00, 0x00, 0x0A,  // address 10.0.0.11
                   0x02, 0x00, 0x00, 0x00,  // two processes
                   0x14, 0x00, 0x00, 0x00,  // process 20
                   0x16,                    // product number 22
                   0x01, 0x00, 0x00, 0x00};
    AppendDescriptor(bytes, 7, "Timing", 0, 1);
    // Process 10, product number 22 and a module count of two.
    bytes.insert(bytes.end(), {0x0A, 0x00, 0x00, 0x00, 0x16, 0x02, 0x00, 0x00, 0x00});
    AppendDescriptor(bytes, 7, "Timing", 0, 0);
    AppendDescriptor(bytes, 8, "Results", 1, 1);
    return bytes;
}

std::unique_ptr<CVxBuffer> BufferWith(const Bytes& bytes) {
    auto buffer = std::make_unique<CVxBuffer>(64);
    buffer->PutRawVector(bytes);
    // Writing leaves the position at the end; the reader has to start at the first byte.
    buffer->Rewind();
    return buffer;
}

class ComputerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Derived fixtures must call this first, because the computers and the listener are built
        // from these settings.
        m_settings = TestSettings(kServerPid, kServerComputer, "server-host", 0);
    }

    LinkSettings m_settings;
    RecordingQueue m_kernel;
};

TEST_F(ComputerTest, DescriptionsFollowTheirLayoutsAndReadBack) {
    // Starts with address 0, so the address checked below can only come from the description.
    CComputer computer(&m_kernel, nullptr, kConsoleComputer, 0, m_settings);
    const Bytes peer = PeerDescriptionBytes();
    ASSERT_TRUE(computer.ReadDescription(*BufferWith(peer)));
    EXPECT_EQ(computer.GetAddress(), 0x0A00000Bu);
    ASSERT_NE(computer.GetProcess(10), nullptr);
    EXPECT_EQ(computer.GetProcess(10)->GetProductNumber(), 22);
    // A description makes a process known but opens no connection to it.
    EXPECT_EQ(computer.GetProcess(10)->GetLink(), nullptr);

    // Written back: computer id, then the same bytes with the processes in ascending order.
    CVxBuffer written(64);
    // With false, all known processes are written, not just the own one.
    computer.WriteDescription(written, false);
    Bytes expected = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x0A, 0x02,
                      0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x16, 0x02, 0x00, 0x00, 0x00};
    AppendDescriptor(expected, 7, "Timing", 0, 0);
    AppendDescriptor(expected, 8, "Results", 1, 1);
    expected.insert(expected.end(), {0x14, 0x00, 0x00, 0x00, 0x16, 0x01, 0x00, 0x00, 0x00});
    AppendDescriptor(expected, 7, "Timing", 0, 1);
    EXPECT_EQ(Content(written), expected);

    // One process, marked as stopped; an unknown one is written as absent.
    CVxBuffer stopped(64);
    // The stopped mark changes the output only: Timing in process 20 was read with its last flag 1
    // and is written with 0.
    computer.WriteProcessDescription(stopped, 20, true);
    Bytes expectedStopped = {0x01, 0x00, 0x00, 0x00, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                             0x00, 0x00, 0x0B, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00,
                             0x14, 0x00, 0x00, 0x00, 0x16, 0x01, 0x00, 0x00, 0x00};
    AppendDescriptor(expectedStopped, 7, "Timing", 0, 0);
    EXPECT_EQ(Content(stopped), expectedStopped);
    CVxBuffer unknown(64);
    // An id that is not known still gives the computer's id and address, followed by a process
    // count of 0.
    computer.WriteProcessDescription(unknown, 99, false);
    EXPECT_EQ(Content(unknown),
              (Bytes{0x01, 0x00, 0x00, 0x00, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                     0x00, 0x00, 0x0B, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ComputerTest, OwnOnlyDescriptionHoldsTheOwnProcess) {
    CComputer computer(&m_kernel, nullptr, kServerComputer, kServerAddress, m_settings);
    CVxBuffer none(64);
    // Until AddOwnProcess is called there is no own process to write, so the process count is 0.
    computer.WriteDescription(none, true);
    EXPECT_EQ(Content(none), (Bytes{0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x00, 0x00, 0x0A, 0x00,
                                    0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}));
    computer.AddOwnProcess();
    CVxBuffer own(64);
    // Now one process follows: id 0x1111, product number 22 and no modules.
    computer.WriteDescription(own, true);
    EXPECT_EQ(Content(own),
              (Bytes{0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x0A, 0x01,
                     0x00, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ComputerTest, DescriptionsThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Bytes peer = PeerDescriptionBytes();
    // The first case keeps 30 bytes: 17 up to the module count, then id, length and name of Timing
    // to byte 29, so one byte of a four-byte flag is left. The others claim far more than follows:
    // 0x7FFFFFFF processes, 0xFFFFFFFF modules, and a name of 255 bytes.
    const Case cases[] = {
        {"cut in the middle", Bytes(peer.begin(), peer.begin() + 30)},
        {"process count past the end", {0x0B, 0x00, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"module count past the end",
         {0x0B, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
          0x00, 0x16, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"name past the end", {0x0B, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
                               0x00, 0x16, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0xFF, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new computer for each case, so that nothing read from an earlier one can influence the
        // result.
        CComputer computer(&m_kernel, nullptr, kConsoleComputer, 0, m_settings);
        EXPECT_FALSE(computer.ReadDescription(*BufferWith(c.bytes)));
    }
}

TEST_F(ComputerTest, PeerDescriptionNeverChangesTheOwnProcess) {
    // A description that claims the own process id has a module the own process lacks.
    m_settings.own.processId = 10;
    // Built after the id was changed, so that its own process is number 10, the same as one in the
    // description.
    CComputer computer(&m_kernel, nullptr, kServerComputer, kServerAddress, m_settings);
    computer.AddOwnProcess();
    ASSERT_TRUE(computer.ReadDescription(*BufferWith(PeerDescriptionBytes())));
    // Modules 7 and 8 claimed for process 10 were not taken over, while process 20 of the same
    // description was.
    EXPECT_EQ(computer.GetFirstOwnModule(), nullptr);
    EXPECT_NE(computer.FindModule(20, 7), nullptr);
}

TEST_F(ComputerTest, FindModuleTakesTheLowestProcessForAnyProcess) {
    CComputer computer(&m_kernel, nullptr, kConsoleComputer, 0, m_settings);
    ASSERT_TRUE(computer.ReadDescription(*BufferWith(PeerDescriptionBytes())));
    // 0xFFFFFFFF stands for any process. Module 7 is in both 10 and 20, and 10 wins although 20
    // was read first.
    CModuleContainer* lowest = computer.FindModule(0xFFFFFFFF, 7);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(lowest->GetProcessId(), 10u);
    EXPECT_EQ(lowest->GetComputerId(), static_cast<uint64_t>(kConsoleComputer));
    EXPECT_EQ(computer.FindModule(20, 7)->GetProcessId(), 20u);
    EXPECT_EQ(computer.FindModule(0xFFFFFFFF, 8)->GetModuleName(), "Results");
    EXPECT_EQ(computer.FindModule(0xFFFFFFFF, 9), nullptr);
    // Process 0 is not a wildcard: it means the own process, and this computer has none.
    EXPECT_EQ(computer.FindModule(0, 7), nullptr);
    EXPECT_EQ(computer.FindModule(30, 7), nullptr);
    // A module added for a known process replaces what was there; an unknown process has none.
    CModuleContainer* added = computer.AddRemoteModule(20, 7);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(computer.FindModule(20, 7), added);
    // Nothing but the id is known of a module added this way, so the name Timing read earlier is
    // gone with the old entry.
    EXPECT_EQ(added->GetModuleName(), CZelModule::kUnknownName);
    EXPECT_EQ(computer.AddRemoteModule(30, 7), nullptr);
}

TEST_F(ComputerTest, OwnModulesAreAddedOnceAndReachedThroughProcessZero) {
    CKernelTestEnvironment environment;
    DebugCapture debug;
    CModuleProbe probe;
    ModuleDefinition definition;
    definition.moduleId = 5;
    definition.name = "Probe";
    // Holds the probe by reference, so the probe has to outlive each module made here.
    definition.factory = [&probe] { return std::make_unique<CProbeModule>(probe); };
    {
        // The inner block ends the computer and its module while the probe, the debug capture and
        // the environment still exist.
        CComputer computer(&m_kernel, nullptr, kServerComputer, kServerAddress, m_settings);
        computer.AddOwnProcess();
        CModuleContainer* container = computer.AddLocalModule(definition);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetProcessId(), kServerPid);
        // A second module with the same id is refused with null and a debug line; the first one
        // stays, as the walk below shows.
        EXPECT_EQ(computer.AddLocalModule(definition), nullptr);
        EXPECT_EQ(debug.Count("Error, module already exists [0x0005]\r\n"), 1u);
        EXPECT_EQ(computer.GetFirstOwnModule(), container);
        // Continues from the preceding GetFirstOwnModule call, so the two must be called in this
        // order.
        EXPECT_EQ(computer.GetNextOwnModule(), nullptr);
        // Finds under process 0 the container that reports the real process id, kServerPid.
        EXPECT_EQ(computer.FindModule(0, 5), container);

        // The start request reaches the container, which reports the start to the kernel.
        computer.Deliver(std::make_unique<CMessage>(0x1013, 5, 0, 0));
        std::unique_ptr<CMessage> state = m_kernel.WaitFor(0x1016);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->GetSourceModule(), 5);
    }
}

// Processes of one console computer connect to the server's listener.
class ConnectedComputerTest : public ComputerTest {
protected:
    void SetUp() override {
        ComputerTest::SetUp();
        m_listener = std::make_unique<CSocketListener>(&m_kernel, m_settings);
        std::string error;
        // Port 0 lets the system pick a free one; Connect asks the listener for it afterwards.
        ASSERT_TRUE(m_listener->Start(0, error)) << error;
        m_computer = std::make_unique<CComputer>(&m_kernel, nullptr, kConsoleComputer, kLoopback,
                                                 m_settings);
    }

    // A console process that connects; the listener's announcement is handed to the computer.
    struct Console {
        // Declared before the link, which keeps a pointer to it, so that the link is destroyed
        // first.
        RecordingQueue kernel;
        std::unique_ptr<CSocketPair> link;
    };

    // Runs one connection through both ends and returns true if the computer's answer was the
    // expected one. A refused connection also has to report link up on the console's side, because
    // the refusal shows there only later, as a failed link.
    bool Connect(Console& console, uint32_t processId, bool expectAccepted = true) {
        const LinkSettings settings = TestSettings(processId, kConsoleComputer, "console-host");
        PeerDescription server;
        server.address = kLoopback;
        server.kernel = &console.kernel;
        console.link = std::make_unique<CSocketPair>(server, settings);
        if (!console.link->Connect(m_listener->GetPort())) {
            return false;
        }
        // The announcement goes to the server's queue, not to the console's.
        std::unique_ptr<CMessage> announcement =
            m_kernel.WaitFor(CSocketListener::kNewConnectionId);
        if (!announcement) {
            return false;
        }
        ConnectionAnnouncement announced;
        announced.ReadFrom(*announcement);
        // The handle takes over the announced socket and is handed on, so the computer decides
        // whether the connection lives.
        return m_computer->AcceptConnection(PeerDescription{announced.peer},
                                            CFileHandle(announced.socket)) == expectAccepted &&
               console.kernel.WaitFor(CSocketPair::kLinkUpId) != nullptr;
    }

    // This and the computer point to m_kernel in the base fixture, which is destroyed after both.
    std::unique_ptr<CSocketListener> m_listener;
    std::unique_ptr<CComputer> m_computer;
};

TEST_F(ConnectedComputerTest, TwoProcessesOfOneComputerHaveALinkEach) {
    Console first;
    Console second;
    ASSERT_TRUE(Connect(first, 0x2001));
    ASSERT_TRUE(Connect(second, 0x2002));
    CProcess* firstProcess = m_computer->GetProcess(0x2001);
    CProcess* secondProcess = m_computer->GetProcess(0x2002);
    ASSERT_TRUE(firstProcess && secondProcess);
    ASSERT_TRUE(firstProcess->GetLink() && secondProcess->GetLink());
    // Both processes share a computer id, so the process id alone has to keep their links apart.
    EXPECT_NE(firstProcess->GetLink(), secondProcess->GetLink());
    EXPECT_EQ(firstProcess->GetProductNumber(), 22);
    EXPECT_EQ(firstProcess->GetLink()->GetPeer().address, kLoopback);
    // WaitFor hands over the message it finds, so two calls need two reports, one for each
    // accepted link.
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkUpId));
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkUpId));

    // A message for a remote process goes over its link, with or without a known container.
    auto message = std::make_unique<CMessage>(0x0500, 9, 0x2002, kConsoleComputer);
    message->PutInt32(42);
    m_computer->Deliver(std::move(message));
    std::unique_ptr<CMessage> arrived = second.kernel.WaitFor(0x0500);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->GetDestinationModule(), 9);

    // Every process but the own one gets a copy from the own kernel.
    CMessage broadcast(0x1015, 0, 0, 0);
    broadcast.SetRequestTag(77);
    broadcast.PutString("state");
    // The message is only copied: each console gets its own, with the server's process and
    // computer as source and the request tag kept.
    m_computer->SendToProcesses(broadcast);
    for (Console* console : {&first, &second}) {
        std::unique_ptr<CMessage> copy = console->kernel.WaitFor(0x1015);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetDestinationModule(), 0);
        EXPECT_EQ(copy->GetSourceModule(), 0);
        EXPECT_EQ(copy->GetSourceProcess(), kServerPid);
        EXPECT_EQ(copy->GetSourceComputer(), static_cast<uint64_t>(kServerComputer));
        EXPECT_EQ(copy->GetRequestTag(), 77);
        std::string text;
        copy->GetString(text);
        EXPECT_EQ(text, "state");
    }

    // Removes the entry and closes its link. The own side is told that the link closed, the
    // console that it failed.
    m_computer->RemoveProcess(0x2001, true);
    EXPECT_EQ(m_computer->GetProcess(0x2001), nullptr);
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkClosedId));
    EXPECT_TRUE(first.kernel.WaitFor(CSocketPair::kLinkFailedId));

    // Closes the links but keeps the entries, unlike RemoveProcess: 0x2002 can still be looked up
    // afterwards.
    m_computer->CloseAllProcesses();
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkClosedId));
    EXPECT_NE(m_computer->GetProcess(0x2002), nullptr);
    EXPECT_TRUE(second.kernel.WaitFor(CSocketPair::kLinkFailedId));
}

TEST_F(ConnectedComputerTest, SecondConnectionOfARegisteredProcessIsClosed) {
    Console first;
    ASSERT_TRUE(Connect(first, 0x2001));
    // Kept to show that the refused connection leaves the very same link in place and connected.
    CSocketPair* link = m_computer->GetProcess(0x2001)->GetLink();
    Console again;
    // The listener's side is closed at once; the console's link sees the end.
    ASSERT_TRUE(Connect(again, 0x2001, false));
    EXPECT_TRUE(again.kernel.WaitFor(CSocketPair::kLinkFailedId));
    EXPECT_EQ(m_computer->GetProcess(0x2001)->GetLink(), link);
    EXPECT_TRUE(link->IsConnected());
}

TEST_F(ComputerTest, OutgoingLinkBecomesAProcessAndReplacesAnOldOne) {
    uint16_t port = 0;
    CFileHandle listener = ListenOnLoopback(port);
    // The computer id is still 0 here and is taken from the link when the process is added.
    CComputer computer(&m_kernel, nullptr, 0, kLoopback, m_settings);
    // Holds the accepted sockets open over both rounds, so that an end seen on the first one comes
    // from the computer's side and not from this test.
    std::vector<CFileHandle> peers;
    // Both rounds answer as process 0x3003, so the second link meets an entry that already exists.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<CSocketPair> link =
            CComputer::OpenConnection(&m_kernel, kLoopback, port, m_settings);
        ASSERT_TRUE(link);
        peers.push_back(AcceptWithin(listener.Get()));
        // The link sends its handshake first; it has to be read in full before the answer is
        // written.
        ASSERT_EQ(ReadBytes(peers.back().Get(), LinkHandshake::kSize).size(), LinkHandshake::kSize);
        const LinkSettings console = TestSettings(0x3003, kConsoleComputer, "console-host");
        const LinkHandshake::Bytes answer = console.own.Encode();
        WriteBytes(peers.back().Get(), Bytes(answer.begin(), answer.end()));
        std::unique_ptr<CMessage> connected = m_kernel.WaitFor(CSocketPair::kConnectedId);
        ASSERT_TRUE(connected);
        // Ties the notification to this round's link, so that one from another link would not
        // pass.
        EXPECT_EQ(ReadNotification(*connected).linkId, link->GetLinkId());
        // Taken before the move, which leaves the unique_ptr empty.
        CSocketPair* raw = link.get();
        EXPECT_TRUE(computer.AddProcessFromLink(std::move(link)));
        EXPECT_EQ(computer.GetComputerId(), kConsoleComputer);
        ASSERT_NE(computer.GetProcess(0x3003), nullptr);
        EXPECT_EQ(computer.GetProcess(0x3003)->GetLink(), raw);
    }
    // The link of the replaced entry was closed.
    EXPECT_TRUE(SeesEndOfConnection(peers.front().Get()));
}

}  // namespace
