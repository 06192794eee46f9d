/*
 * Drives a CSocketListener over real loopback connections, with the test playing the clients and a
 * RecordingQueue receiving what the listener would tell its kernel. A client connects, sends its
 * handshake and reads the server's; the listener then posts an announcement carrying the client's
 * description and the accepted socket, which a test can turn into a link with AttachAnnounced.
 * Tests adjust the server settings first and call StartListener afterwards. WaitFor takes a
 * message out of the queue, so a later Count of zero means that no further one came.
 */
#include "core/kernel/SocketListener.h"

#include "core/kernel/LinkLimits.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/SocketPair.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kServerPid = 0x3333;
constexpr int64_t kServerComputer = 0x0000102030405060;
constexpr uint32_t kConsolePid = 0x4444;
constexpr int64_t kConsoleComputer = 0x0000605040302010;

class SocketListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument is the process kind: 3 is what the announcement later reports for the
        // console, and the logs show that kind as "Console".
        m_serverSettings = TestSettings(kServerPid, kServerComputer, "server-host", 0);
        m_consoleSettings = TestSettings(kConsolePid, kConsoleComputer, "console-host", 3);
    }

    void StartListener() {
        // The listener is built here rather than in SetUp, so that a test can first change
        // m_serverSettings, for example its time-outs or limits.
        m_listener = std::make_unique<CSocketListener>(&m_serverKernel, m_serverSettings);
        std::string error;
        // Port 0 lets the system pick a free port, so runs side by side do not collide; GetPort
        // must then return the real one. An ASSERT that fails in this helper ends the helper, not
        // the calling test.
        ASSERT_TRUE(m_listener->Start(0, error)) << error;
        ASSERT_NE(m_listener->GetPort(), 0);
    }

    // Encodes at the moment of the call, so a changed field of `settings.own` must be set before
    // it.
    Bytes HandshakeBytes(const LinkSettings& settings) {
        const LinkHandshake::Bytes bytes = settings.own.Encode();
        return Bytes(bytes.begin(), bytes.end());
    }

    LinkSettings m_serverSettings;
    LinkSettings m_consoleSettings;
    RecordingQueue m_serverKernel;
    RecordingQueue m_consoleKernel;
    // Declared after the queues and therefore destroyed before them: the listener holds a pointer
    // to m_serverKernel.
    std::unique_ptr<CSocketListener> m_listener;
};

TEST_F(SocketListenerTest, AnnouncesAClientWithItsDescriptionAndSocket) {
    StartListener();
    CFileHandle client = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(client.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(client.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));

    std::unique_ptr<CMessage> announcement =
        m_serverKernel.WaitFor(CSocketListener::kNewConnectionId);
    ASSERT_TRUE(announcement);
    // The listener makes this message inside the process, so it must not look like one that a peer
    // sent over a link.
    EXPECT_FALSE(announcement->IsFromLink());
    uint32_t packageWord = 0, address = 0, processId = 0;
    uint8_t productNumber = 0;
    int32_t processKind = -1, socket = -1;
    std::string hostName;
    int64_t computerId = 0;
    // The order of the reads is the layout of the announcement; a field added or moved in the
    // listener has to be changed here and wherever announcements are read.
    announcement->GetUInt32(packageWord)
        .GetUInt8(productNumber)
        .GetInt32(processKind)
        .GetString(hostName)
        .GetInt64(computerId)
        .GetUInt32(address)
        .GetUInt32(processId)
        .GetInt32(socket);
    ASSERT_FALSE(announcement->Failed());
    // Reading ended exactly at the end of the message, so nothing follows the socket number.
    EXPECT_EQ(announcement->GetPosition(), announcement->GetLength());
    EXPECT_EQ(packageWord, kPackageWord);
    EXPECT_EQ(productNumber, 22);
    EXPECT_EQ(processKind, 3);
    EXPECT_EQ(hostName, "console-host");
    EXPECT_EQ(computerId, kConsoleComputer);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(processId, kConsolePid);
    // The message carries the socket as a plain number. The handle takes it over, so that it is
    // closed when the test ends.
    CFileHandle accepted(socket);
    EXPECT_TRUE(accepted.IsValid());
}

TEST_F(SocketListenerTest, SilentAndPartialClientsNeverHoldUpOthers) {
    // Longer than the 1000ms the good client is given below. A listener that served one client at
    // a time would still be waiting for the silent one when that wait ran out.
    m_serverSettings.acceptTimeout = 1500ms;
    StartListener();
    CFileHandle silent = ConnectToLoopback(m_listener->GetPort());
    CFileHandle partial = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(partial.Get(), Bytes(20, 0x00));
    CFileHandle quitter = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(quitter.Get(), Bytes(10, 0x00));
    // This client goes away in the middle of its handshake, so the listener meets an end of
    // connection as well as clients that merely stall.
    quitter.Reset();

    CFileHandle client = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(client.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(client.Get(), LinkHandshake::kSize).size(), LinkHandshake::kSize);
    ASSERT_TRUE(m_serverKernel.WaitFor(CSocketListener::kNewConnectionId, 1000ms));

    // The slow ones are closed when their time is up, and nobody hears of them.
    EXPECT_TRUE(SeesEndOfConnection(silent.Get()));
    EXPECT_TRUE(SeesEndOfConnection(partial.Get()));
    // The good client's announcement was taken out by WaitFor above, so any message counted here
    // would come from one of the three others.
    EXPECT_EQ(m_serverKernel.Count(CSocketListener::kNewConnectionId), 0u);
}

// Hundreds of silent sockets from one address, far more than the listener holds handshakes
// for: the oldest are closed to make room once their grace is over, and a client that speaks is
// answered then rather than when the silent ones time out.
TEST_F(SocketListenerTest, SilentSocketsMakeRoomForAClientThatSpeaks) {
    // With five minutes allowed for a handshake, a silent socket that closes during the test was
    // closed to make room, not because it timed out.
    m_serverSettings.acceptTimeout = 300s;
    StartListener();
    constexpr size_t kSilent = 300;
    std::vector<CFileHandle> silent;
    for (size_t i = 0; i < kSilent; ++i) {
        silent.push_back(ConnectToLoopback(m_listener->GetPort()));
        ASSERT_TRUE(silent.back().IsValid());
    }
    CFileHandle client = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(client.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(client.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));
    ASSERT_TRUE(m_serverKernel.WaitFor(CSocketListener::kNewConnectionId));

    // Oldest first: all but the newest of one address's share were closed, long before their
    // time was up.
    for (size_t i = 0; i + CSocketListener::kMaxPendingPerAddress < kSilent; ++i) {
        // The index stops short of the newest kMaxPendingPerAddress sockets: for a share of N,
        // sockets 0 to 299 - N are checked. Adding the share to `i` instead of subtracting it from
        // kSilent keeps the unsigned arithmetic from wrapping.
        ASSERT_TRUE(SeesEndOfConnection(silent[i].Get())) << "silent socket " << i;
    }
    EXPECT_EQ(m_serverKernel.Count(CSocketListener::kNewConnectionId), 0u);
}

// A client accepted just before a flood of silent sockets from its address, which sends its
// handshake only after the listener took the whole flood (a busy machine ran it late): it keeps
// its place through its grace, however many came after it, and is answered.
TEST_F(SocketListenerTest, AClientAcceptedBeforeAFloodKeepsItsPlaceThroughItsGrace) {
    m_serverSettings.acceptTimeout = 300s;
    // The grace outlasts the test, so no pending socket may be closed to make room, even though
    // the flood is twice the share of one address.
    m_serverSettings.acceptGrace = 300s;
    StartListener();
    const uint16_t port = m_listener->GetPort();
    CFileHandle client = ConnectToLoopback(port);
    ASSERT_TRUE(client.IsValid());
    std::vector<CFileHandle> silent;
    // Twice the share: if age alone decided, the client, being the oldest, would be among the
    // first to go.
    for (size_t i = 0; i < 2 * CSocketListener::kMaxPendingPerAddress; ++i) {
        silent.push_back(ConnectToLoopback(port));
        ASSERT_TRUE(silent.back().IsValid());
    }
    // The listener took them all, the client first, before the client speaks.
    ASSERT_TRUE(WaitUntil([&] { return WaitingToBeAccepted(port) == 0; }));

    WriteBytes(client.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(client.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));
    EXPECT_TRUE(m_serverKernel.WaitFor(CSocketListener::kNewConnectionId));
}

TEST_F(SocketListenerTest, ClientWithAnotherPackageWordIsAnsweredAndClosed) {
    StartListener();
    CFileHandle client = ConnectToLoopback(m_listener->GetPort());
    // Set before HandshakeBytes encodes the settings. The rest of the handshake stays valid, so
    // the package word alone causes the refusal.
    m_consoleSettings.own.packageWord = 0x04000000;
    WriteBytes(client.Get(), HandshakeBytes(m_consoleSettings));
    // The server answers with its own handshake before it closes, which is how the client can
    // learn the server's package word.
    EXPECT_EQ(ReadBytes(client.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));
    EXPECT_TRUE(SeesEndOfConnection(client.Get()));
    EXPECT_EQ(m_serverKernel.Count(CSocketListener::kNewConnectionId), 0u);
}

TEST_F(SocketListenerTest, ClientsBeyondTheMostLinksAreRefusedAtTheHandshake) {
    // The third argument is the most links that may be open. With 2, the link made here and the
    // first accepted client fill it, and the next client is one too many.
    m_serverSettings.limits = std::make_shared<CLinkLimits>(1024 * 1024, 1024 * 1024, 2);
    StartListener();
    // Two links alive: one made here, one from an accepted client.
    auto made = std::make_unique<CSocketPair>(PeerDescription{}, m_serverSettings);
    CFileHandle first = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(first.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(first.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));
    std::unique_ptr<CMessage> announcement =
        m_serverKernel.WaitFor(CSocketListener::kNewConnectionId);
    ASSERT_TRUE(announcement);
    std::unique_ptr<CSocketPair> accepted =
        AttachAnnounced(*announcement, m_serverSettings, &m_serverKernel);
    // Tells the listener that its announcement has been dealt with, once the socket belongs to a
    // link. The count of 2 is then the made link and the accepted one.
    m_listener->AnnouncementTaken();
    ASSERT_EQ(m_serverSettings.limits->GetLinks(), 2u);

    CFileHandle refused = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(refused.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_TRUE(SeesEndOfConnection(refused.Get()));
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_serverKernel, "connectionrefused", item));
    EXPECT_EQ(item.GetText(), "Connection refused, the most links are open, from 127.0.0.1");
    EXPECT_EQ(m_serverKernel.Count(CSocketListener::kNewConnectionId), 0u);

    // Once a link is gone, the next client gets its place.
    made.reset();
    // Destroying `made` brought the count from 2 down to 1, so this handshake is answered where
    // the previous one was refused.
    CFileHandle next = ConnectToLoopback(m_listener->GetPort());
    WriteBytes(next.Get(), HandshakeBytes(m_consoleSettings));
    EXPECT_EQ(ReadBytes(next.Get(), LinkHandshake::kSize), HandshakeBytes(m_serverSettings));
    EXPECT_TRUE(m_serverKernel.WaitFor(CSocketListener::kNewConnectionId));
    accepted->Close(false);
}

TEST_F(SocketListenerTest, PortInUseFailsWithTheReason) {
    uint16_t port = 0;
    // ListenOnLoopback stores the port it was given in `port`, which is then certain to be taken
    // when the listener asks for it.
    CFileHandle occupied = ListenOnLoopback(port);
    CSocketListener listener(&m_serverKernel, m_serverSettings);
    std::string error;
    EXPECT_FALSE(listener.Start(port, error));
    EXPECT_EQ(error, "Could not start the Socket Listener on port " + std::to_string(port) +
                         ": Error " + std::to_string(EADDRINUSE));
    EXPECT_FALSE(listener.IsRunning());
    // Stop must also cope with a listener whose Start failed.
    listener.Stop();
}

TEST_F(SocketListenerTest, StopClosesTheListeningSocket) {
    StartListener();
    const uint16_t port = m_listener->GetPort();
    m_listener->Stop();
    EXPECT_FALSE(m_listener->IsRunning());
    // A second Stop has nothing left to close and must do no harm.
    m_listener->Stop();
    CFileHandle socket(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = LoopbackAddress(port);
    // The port was read before Stop. With the listening socket closed nobody accepts there, so the
    // connection must fail.
    EXPECT_NE(connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

// A console's link and the server's accepted link, exchanging messages both ways.
TEST_F(SocketListenerTest, TwoLinksExchangeMessagesBothWaysAndStayUpOnKeepAlives) {
    // Keep-alives every 2 ticks and a silence limit of one second: a loaded machine that holds
    // a thread back for a few ticks does not look like a silent peer.
    for (LinkSettings* settings : {&m_serverSettings, &m_consoleSettings}) {
        // Fifty ticks make the one second named above, so a tick is 20ms and a keep-alive is due
        // every 40ms. Both ends get the same values before either link is made.
        settings->keepAliveTicks = 2;
        settings->silenceTicks = 50;
    }
    StartListener();
    // Only the address and the queue are filled in; what else the console's link knows of its peer
    // comes from the handshake.
    PeerDescription server;
    server.address = kLoopback;
    server.kernel = &m_consoleKernel;
    CSocketPair console(server, m_consoleSettings);
    ASSERT_TRUE(console.Connect(m_listener->GetPort()));

    std::unique_ptr<CMessage> announcement =
        m_serverKernel.WaitFor(CSocketListener::kNewConnectionId);
    ASSERT_TRUE(announcement);
    // Does what the receiver of an announcement has to do: it takes the socket out of the message
    // and makes the server's end of the link from it.
    std::unique_ptr<CSocketPair> accepted =
        AttachAnnounced(*announcement, m_serverSettings, &m_serverKernel);
    ASSERT_TRUE(accepted);
    std::unique_ptr<CMessage> up = m_serverKernel.WaitFor(CSocketPair::kLinkUpId);
    ASSERT_TRUE(up);
    const LinkNotification serverSide = ReadNotification(*up);
    EXPECT_EQ(serverSide.linkId, accepted->GetLinkId());
    // The accepting side reports no package word in its link-up message, while a connecting side
    // reports the peer's.
    EXPECT_EQ(serverSide.packageWord, 0u);
    EXPECT_EQ(serverSide.peer.processId, kConsolePid);
    EXPECT_EQ(serverSide.peer.computerId, kConsoleComputer);
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_serverKernel, "connectionaccept", item));
    EXPECT_EQ(item.GetText(), LinkLogText("Connection accepted from", "Console", "console-host",
                                          item.GetUserField()));
    ASSERT_TRUE(m_consoleKernel.WaitFor(CSocketPair::kConnectedId));
    ASSERT_TRUE(m_consoleKernel.WaitFor(CSocketPair::kLinkUpId));
    // Both ends live in this process here, and their link ids must still differ.
    EXPECT_NE(console.GetLinkId(), accepted->GetLinkId());

    constexpr int kCount = 200;
    for (int32_t i = 0; i < kCount; ++i) {
        auto toServer = std::make_unique<CMessage>(0x0500, 5, kServerPid, kServerComputer);
        // The payload grows with the index, from an empty vector at 0 to 19303 bytes at 199, so
        // frames of many sizes follow one another while traffic also runs the other way.
        toServer->PutInt32(i).PutByteVector(std::vector<uint8_t>(static_cast<size_t>(i) * 97, 1));
        console.PostMessage(std::move(toServer));
        auto toConsole = std::make_unique<CMessage>(0x0600, 6, kConsolePid, kConsoleComputer);
        toConsole->PutInt32(-i);
        accepted->PostMessage(std::move(toConsole));
    }
    for (int32_t i = 0; i < kCount; ++i) {
        // The i-th message taken must carry i, which checks the order of arrival as well as the
        // content.
        std::unique_ptr<CMessage> atServer = m_serverKernel.WaitFor(0x0500);
        std::unique_ptr<CMessage> atConsole = m_consoleKernel.WaitFor(0x0600);
        ASSERT_TRUE(atServer && atConsole);
        int32_t value = 0;
        std::vector<uint8_t> bytes;
        atServer->GetInt32(value).GetByteVector(bytes);
        EXPECT_EQ(value, i);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(i) * 97);
        atConsole->GetInt32(value);
        EXPECT_EQ(value, -i);
    }

    // Twice the silence limit without traffic: the keep-alives hold the link up.
    std::this_thread::sleep_for(2 * m_consoleSettings.silenceTicks * m_consoleSettings.tick);
    // The sleep was 100 ticks against a limit of 50, so without keep-alives both links would have
    // been dropped by now.
    EXPECT_TRUE(console.IsConnected());
    EXPECT_TRUE(accepted->IsConnected());
    EXPECT_EQ(m_consoleKernel.Count(CSocketPair::kLinkFailedId), 0u);
    EXPECT_EQ(m_serverKernel.Count(CSocketPair::kLinkFailedId), 0u);
    // Keep-alives are dealt with inside the link and must not turn up in the queue.
    EXPECT_EQ(m_consoleKernel.Count(CSocketPair::kKeepAliveId), 0u);

    // The server closes: the console's link sees the end and reports the failure.
    accepted->Close(true);
    EXPECT_TRUE(m_serverKernel.WaitFor(CSocketPair::kLinkClosedId));
    // The console did not ask for this end, so it is a failure on its side and a plain close on
    // the server's.
    std::unique_ptr<CMessage> failed = m_consoleKernel.WaitFor(CSocketPair::kLinkFailedId);
    ASSERT_TRUE(failed);
    int64_t computerId = 0;
    failed->GetInt64(computerId);
    EXPECT_EQ(computerId, kServerComputer);
    // Closing a link that has already failed still reports it closed.
    console.Close(true);
    EXPECT_TRUE(m_consoleKernel.WaitFor(CSocketPair::kLinkClosedId));
}

}  // namespace
