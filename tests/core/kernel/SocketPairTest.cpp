/*
 * Tests one CSocketPair at a time against a peer that is a raw socket in the test's hands, so that
 * the exact bytes in both directions can be checked or broken. The usual path is SetUp, then
 * BringUp, which connects, exchanges handshakes and consumes the two notifications of a link
 * coming up; after that the test writes or reads frames and looks at the RecordingQueue for
 * messages, notifications and log items. Tests that need other ticks or limits set the fixture's
 * members and call SetUp again, because the pair gets its settings when it is built.
 */
#include "core/kernel/SocketPair.h"

#include "core/kernel/LinkFrame.h"
#include "core/kernel/LinkLimits.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/core/kernel/RecordingQueue.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOwnPid = 0x1111;
constexpr int64_t kOwnComputer = 0x0000AABBCCDDEEFF;
constexpr uint32_t kPeerPid = 0x2222;
constexpr int64_t kPeerComputer = 0x0000112233445566;

// The greeting of the server the test plays. Process kind 0 appears in the logs as "Data Server";
// passing another package word makes an otherwise valid greeting that the pair has to refuse.
LinkHandshake PeerHandshake(uint32_t packageWord = kPackageWord) {
    LinkHandshake peer;
    peer.packageWord = packageWord;
    peer.productNumber = 22;
    peer.processKind = 0;
    peer.computerId = kPeerComputer;
    peer.processId = kPeerPid;
    peer.hostName = "server-host";
    return peer;
}

// A connecting pair whose peer is a raw socket driven by the test.
class ConnectedPairTest : public ::testing::Test {
protected:
    // May be called again within a test: it gives a fresh listener, port and pair, while m_kernel
    // keeps whatever is still queued. It also rebuilds m_settings from scratch, which would lose a
    // change made there directly, so limits and ticks are kept in members of their own.
    void SetUp() override {
        m_settings = TestSettings(kOwnPid, kOwnComputer, "console-host");
        m_settings.limits = m_limits;
        m_settings.keepAliveTicks = m_keepAliveTicks;
        m_settings.silenceTicks = m_silenceTicks;
        m_listener = ListenOnLoopback(m_port);
        PeerDescription peer;
        peer.address = kLoopback;
        peer.kernel = &m_kernel;
        m_pair = std::make_unique<CSocketPair>(peer, m_settings);
    }

    // Connects the pair, checks its handshake and answers with the peer's; true when the link
    // reports itself up.
    bool BringUp() {
        // Connect returns before the handshake is done, which is why this same thread can go on to
        // play the peer.
        if (!m_pair->Connect(m_port)) {
            return false;
        }
        m_peer = AcceptWithin(m_listener.Get());
        // The connecting side speaks first. The test checks the whole greeting before it answers,
        // so a wrong one fails here and not later in some unrelated check.
        const LinkHandshake::Bytes expected = m_settings.own.Encode();
        if (!m_peer.IsValid() || ReadBytes(m_peer.Get(), LinkHandshake::kSize) !=
                                     Bytes(expected.begin(), expected.end())) {
            return false;
        }
        const LinkHandshake::Bytes answer = PeerHandshake().Encode();
        WriteBytes(m_peer.Get(), Bytes(answer.begin(), answer.end()));
        // Takes both notifications out of the queue, so that a test counting them later starts
        // from none.
        return m_kernel.WaitFor(CSocketPair::kConnectedId) != nullptr &&
               m_kernel.WaitFor(CSocketPair::kLinkUpId) != nullptr;
    }

    // The limits of the pair's process; none unless a test sets them before SetUp.
    std::shared_ptr<CLinkLimits> m_limits;
    // The peer answers no keep-alive. Unless a test of the link's silence shortens them (before
    // SetUp), the link sends none into the bytes a test compares and keeps its peer for a minute
    // of silence, however long a busy machine takes between the test's steps.
    int m_keepAliveTicks = 3000;
    // At 20ms a tick, 3000 ticks are the minute mentioned above.
    int m_silenceTicks = 3000;
    LinkSettings m_settings;
    uint16_t m_port = 0;
    CFileHandle m_listener;
    CFileHandle m_peer;
    RecordingQueue m_kernel;
    // Declared after m_kernel, so it is destroyed first; the pair posts to that queue through a
    // pointer.
    std::unique_ptr<CSocketPair> m_pair;
};

TEST_F(ConnectedPairTest, HandshakeSucceedsAndTheNotificationsDescribeThePeer) {
    ASSERT_TRUE(m_pair->Connect(m_port));
    // A pair connects once: the second call is refused even while the first attempt is still
    // waiting for its answer.
    EXPECT_FALSE(m_pair->Connect(m_port));
    m_peer = AcceptWithin(m_listener.Get());
    ASSERT_TRUE(m_peer.IsValid());
    const LinkHandshake::Bytes own = m_settings.own.Encode();
    EXPECT_EQ(ReadBytes(m_peer.Get(), LinkHandshake::kSize), Bytes(own.begin(), own.end()));
    const LinkHandshake::Bytes answer = PeerHandshake().Encode();
    WriteBytes(m_peer.Get(), Bytes(answer.begin(), answer.end()));

    // Both notifications have the same layout and describe the same peer, so one set of checks
    // serves for both.
    for (uint16_t id : {CSocketPair::kConnectedId, CSocketPair::kLinkUpId}) {
        SCOPED_TRACE(id);
        std::unique_ptr<CMessage> notification = m_kernel.WaitFor(id);
        ASSERT_TRUE(notification);
        EXPECT_EQ(notification->GetDestinationModule(), 0);
        // The link itself made this message; the mark is kept for frames that came from the peer.
        EXPECT_FALSE(notification->IsFromLink());
        const LinkNotification record = ReadNotification(*notification);
        EXPECT_FALSE(notification->Failed());
        EXPECT_EQ(record.linkId, m_pair->GetLinkId());
        EXPECT_EQ(record.packageWord, kPackageWord);
        EXPECT_EQ(record.peer.productNumber, 22);
        EXPECT_EQ(record.peer.processKind, 0);
        EXPECT_EQ(record.peer.hostName, "server-host");
        EXPECT_EQ(record.peer.computerId, kPeerComputer);
        EXPECT_EQ(record.peer.address, kLoopback);
        EXPECT_EQ(record.peer.processId, kPeerPid);
    }
    EXPECT_TRUE(m_pair->IsConnected());
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_kernel, "socketopened", item));
    // The user field is taken from the item itself, because the text contains it and the test
    // cannot know its value beforehand.
    EXPECT_EQ(item.GetText(), LinkLogText("Socket opened connection to", "Data Server",
                                          "server-host", item.GetUserField()));
    EXPECT_EQ(item.GetPriority(), 100);
}

TEST_F(ConnectedPairTest, FramesGoOutByteForByte) {
    ASSERT_TRUE(BringUp());
    CMessage empty(0x0044, 3, kPeerPid, kPeerComputer);
    empty.SetSource(7, kOwnPid, kOwnComputer);
    empty.SetRouting(0, 0, 0, 0x05090000);
    auto withPayload = std::make_unique<CMessage>(0x0102, 0x0304, 0x05060708, 0x1112131415161718);
    withPayload->SetRequestTag(-2);
    withPayload->PutString("payload");
    // Worked out before posting, since PostMessage takes the messages over and they may be gone by
    // the time the peer reads.
    const Bytes expected = [&] {
        Bytes all = FrameOf(empty);
        const Bytes second = FrameOf(*withPayload);
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }();
    // `empty` lives on the stack and was needed for the expected bytes; PostMessage wants a
    // message it can own, so an equal one is built.
    auto emptyCopy = std::make_unique<CMessage>(0x0044, 3, kPeerPid, kPeerComputer);
    emptyCopy->SetSource(7, kOwnPid, kOwnComputer);
    emptyCopy->SetRouting(0, 0, 0, 0x05090000);
    m_pair->PostMessage(std::move(emptyCopy));
    m_pair->PostMessage(std::move(withPayload));

    const Bytes received = ReadBytes(m_peer.Get(), expected.size());
    EXPECT_EQ(received, expected);
    // The empty message travels as a bare header with payload length 0.
    ASSERT_GE(received.size(), kLinkFrameHeaderSize);
    // Offsets 59 to 62 of the header hold the payload length, low byte first. The size check
    // before this keeps the iterators within the received bytes.
    EXPECT_EQ(Bytes(received.begin() + 59, received.begin() + 63), (Bytes{0, 0, 0, 0}));
}

// A shared body that tells when it is gone.
class WatchedBody : public CVxBuffer {
public:
    // Four zero bytes come first and are not part of the tail. The pattern after them is cut to a
    // byte: index 0 gives 1, index 36 gives 253 and index 37 gives 260, which becomes 4.
    WatchedBody(uint32_t size, std::atomic<bool>& gone) : CVxBuffer(size + 4), m_gone(gone) {
        PutUInt32(0);
        for (uint32_t index = 0; index < size; ++index) {
            PutUInt8(static_cast<uint8_t>(index * 7 + 1));
        }
    }
    // The last reference may be dropped on a thread of the link, so the flag is atomic.
    ~WatchedBody() override { m_gone.store(true); }

private:
    std::atomic<bool>& m_gone;
};

TEST_F(ConnectedPairTest, MessagesSharingATailGoOutAsWholeOnesAndTheTailGoesAfterTheLast) {
    ASSERT_TRUE(BringUp());
    // A tail copied beside its header, and one sent from where it lies.
    for (const uint32_t size : {300u, 300'000u}) {
        SCOPED_TRACE(size);
        std::atomic<bool> gone{false};
        // Shared as const: two messages refer to the same bytes, so nobody may change them once
        // they are shared.
        auto body = std::make_shared<const WatchedBody>(size, gone);
        std::vector<std::unique_ptr<CMessage>> shared;
        Bytes expected[2];
        for (const uint32_t handle : {1u, 2u}) {
            auto own = std::make_unique<CMessage>(0x8024, 0x20, kPeerPid, kPeerComputer);
            own->SetSource(5, kOwnPid, kOwnComputer);
            own->PutUInt32(handle);
            // The yardstick: the same header and handle, but with the tail copied in as ordinary
            // payload. The peer must not be able to tell the two ways of building a message apart.
            CMessage whole(0x8024, 0x20, kPeerPid, kPeerComputer);
            whole.SetSource(5, kOwnPid, kOwnComputer);
            whole.PutUInt32(handle);
            // Skips the four leading bytes, just as the offset 4 given to ShareTail does.
            whole.PutBytes(body->GetData() + 4, size);
            expected[handle - 1] = FrameOf(whole);
            own->ShareTail(body, 4);
            shared.push_back(std::move(own));
        }
        // Gives up the test's own reference. From here the two messages alone keep the tail alive,
        // so the flag tells when the link has let go of the last one.
        body.reset();

        m_pair->PostMessage(std::move(shared[0]));
        EXPECT_EQ(ReadBytes(m_peer.Get(), expected[0].size()), expected[0]);
        // The second message still refers to the tail.
        EXPECT_FALSE(gone.load());
        m_pair->PostMessage(std::move(shared[1]));
        EXPECT_EQ(ReadBytes(m_peer.Get(), expected[1].size()), expected[1]);
        // The peer can have read the last byte before the link has destroyed the message, so the
        // flag is waited for and not read once.
        EXPECT_TRUE(WaitUntil([&] { return gone.load(); }, WaitLimit()));
    }
}

TEST_F(ConnectedPairTest, ReceivedFramesReachTheKernelMarkedAsFromALink) {
    ASSERT_TRUE(BringUp());
    // The numbers differ from field to field, so that two swapped header fields would show. The
    // request tag needs more than 32 bits, so cutting it short would show too.
    CMessage sent(0x0102, 0x0304, kOwnPid, kOwnComputer);
    sent.SetSource(0x0021, kPeerPid, kPeerComputer);
    sent.SetOrigin(0x0031, 0x32, 0x33);
    sent.SetRequestTag(0x123456789);
    sent.SetRouting(1, 0, 0, 0x05080000);
    sent.PutInt32(-5).PutString("text");
    // Addressed to process 0 and computer 0, and still expected in the kernel's queue: the link
    // passes a frame on without judging its destination.
    CMessage empty(0x0045, 3, 0, 0);
    Bytes frames = FrameOf(sent);
    const Bytes second = FrameOf(empty);
    // Both frames go out in one write, so the link has to find where the first ends from its
    // payload length.
    frames.insert(frames.end(), second.begin(), second.end());
    WriteBytes(m_peer.Get(), frames);

    std::unique_ptr<CMessage> received = m_kernel.WaitFor(0x0102);
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->IsFromLink());
    EXPECT_EQ(received->GetDestinationModule(), 0x0304);
    EXPECT_EQ(received->GetSourceModule(), 0x0021);
    EXPECT_EQ(received->GetSourceProcess(), kPeerPid);
    EXPECT_EQ(received->GetOriginModule(), 0x0031);
    EXPECT_EQ(received->GetRequestTag(), 0x123456789);
    EXPECT_EQ(received->GetQuery(), 1u);
    // The sender's version word, not the receiver's.
    EXPECT_EQ(received->GetVersion(), 0x05080000u);
    int32_t number = 0;
    std::string text;
    received->GetInt32(number).GetString(text);
    EXPECT_FALSE(received->Failed());
    EXPECT_EQ(number, -5);
    EXPECT_EQ(text, "text");

    std::unique_ptr<CMessage> bare = m_kernel.WaitFor(0x0045);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetLength(), 0u);
    // Counts the two frames from the peer; the link's own notifications are not included.
    EXPECT_EQ(m_pair->GetMessagesReceived(), 2);
}

TEST_F(ConnectedPairTest, KeepAlivesAreAnsweredAndNeverReachTheKernel) {
    ASSERT_TRUE(BringUp());
    // A keep-alive request has the keep-alive id, source module 0 and the number 1 as payload. The
    // other three messages each differ from it in one or more of these.
    CMessage request(CSocketPair::kKeepAliveId, 0, kOwnPid, kOwnComputer);
    request.SetSource(0, kPeerPid, kPeerComputer);
    request.PutInt32(1);
    CMessage bare(CSocketPair::kKeepAliveId, 0, kOwnPid, kOwnComputer);
    CMessage fromModule(CSocketPair::kKeepAliveId, 0, kOwnPid, kOwnComputer);
    fromModule.SetSource(3, kPeerPid, kPeerComputer);
    CMessage otherId(0x1001, 0, kOwnPid, kOwnComputer);
    Bytes frames;
    for (const CMessage* message : {&request, &bare, &fromModule, &otherId}) {
        const Bytes frame = FrameOf(*message);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    WriteBytes(m_peer.Get(), frames);

    // A keep-alive from a module and any other id from module 0 are ordinary messages.
    std::unique_ptr<CMessage> passed = m_kernel.WaitFor(CSocketPair::kKeepAliveId);
    // Of the three frames with this id, the one from module 3 must be the one that got through.
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->GetSourceModule(), 3);
    EXPECT_TRUE(m_kernel.WaitFor(0x1001));
    // The frame with id 0x1001 was written last and has already arrived, so the earlier ones have
    // been handled and a stray keep-alive would be in the queue by now.
    EXPECT_EQ(m_kernel.Count(CSocketPair::kKeepAliveId), 0u);

    std::unique_ptr<CMessage> answer = ReadFrameFrom(m_peer.Get());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetId(), CSocketPair::kKeepAliveId);
    // The answer is empty where the request carries a 1. Source and destination are the request's,
    // turned round.
    EXPECT_EQ(answer->GetLength(), 0u);
    EXPECT_EQ(answer->GetDestinationModule(), 0);
    EXPECT_EQ(answer->GetDestinationProcess(), kPeerPid);
    EXPECT_EQ(answer->GetDestinationComputer(), static_cast<uint64_t>(kPeerComputer));
    EXPECT_EQ(answer->GetSourceModule(), 0);
    EXPECT_EQ(answer->GetSourceProcess(), kOwnPid);
    EXPECT_EQ(answer->GetSourceComputer(), static_cast<uint64_t>(kOwnComputer));
}

TEST_F(ConnectedPairTest, SilentPeerGetsFiveKeepAlivesAndThenTheLinkDrops) {
    // Keep-alives fall due after 5, 10, 15, 20 and 25 silent ticks, and at 30 the link gives up,
    // which makes the five requests counted below. SetUp must run again because the first pair was
    // built with the long times.
    m_keepAliveTicks = 5;
    m_silenceTicks = 30;
    SetUp();
    ASSERT_TRUE(BringUp());
    std::unique_ptr<CMessage> failed = m_kernel.WaitFor(CSocketPair::kLinkFailedId);
    ASSERT_TRUE(failed);
    int64_t computerId = 0;
    uint32_t processId = 0;
    failed->GetInt64(computerId).GetUInt32(processId);
    EXPECT_EQ(computerId, kPeerComputer);
    EXPECT_EQ(processId, kPeerPid);
    EXPECT_FALSE(m_pair->IsConnected());

    int requests = 0;
    // The requests were sent while the link was still up and have been waiting in the peer's
    // socket since. The loop ends when no further frame can be read within 200ms.
    while (std::unique_ptr<CMessage> request = ReadFrameFrom(m_peer.Get(), 200ms)) {
        EXPECT_EQ(request->GetId(), CSocketPair::kKeepAliveId);
        EXPECT_EQ(request->GetSourceModule(), 0);
        int32_t value = 0;
        request->GetInt32(value);
        EXPECT_EQ(value, 1);
        ++requests;
    }
    EXPECT_EQ(requests, 5);
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_kernel, "connectionnoresponse", item));
    EXPECT_EQ(item.GetText(), LinkLogText("No response from the socket", "Data Server",
                                          "server-host", item.GetUserField()));
    EXPECT_EQ(item.GetPriority(), 50);

    // The failure has been reported already; closing afterwards adds the closed notification and
    // no second failure.
    m_pair->Close(true);
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkClosedId));
    EXPECT_EQ(m_kernel.Count(CSocketPair::kLinkFailedId), 0u);
}

TEST_F(ConnectedPairTest, CloseWithNotificationSendsClosedOnceAndNoFailure) {
    ASSERT_TRUE(BringUp());
    m_pair->Close(true);
    // The second call must not report the close again; the count below would show it.
    m_pair->Close(true);
    EXPECT_FALSE(m_pair->IsConnected());
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkClosedId));
    EXPECT_TRUE(SeesEndOfConnection(m_peer.Get()));
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_kernel, "socketclosed", item));
    EXPECT_EQ(item.GetText(),
              LinkLogText("Closed socket to", "Data Server", "server-host", item.GetUserField()));
    EXPECT_EQ(item.GetPriority(), 100);
    // The pair is destroyed before counting, so a notification sent by its destructor would be
    // caught as well.
    m_pair.reset();
    EXPECT_EQ(m_kernel.Count(CSocketPair::kLinkClosedId), 0u);
    EXPECT_EQ(m_kernel.Count(CSocketPair::kLinkFailedId), 0u);
}

TEST_F(ConnectedPairTest, BrokenFramesTakeTheLinkDown) {
    struct Case {
        const char* name;
        Bytes bytes;
        // Ends the peer's sending side after the bytes. An incomplete frame is no error by itself,
        // as the rest may still come; the end of the stream is what makes it broken.
        bool closeAfter;
    };
    CMessage message(0x0102, 1, 0, 0);
    message.PutString("complete");
    const Bytes frame = FrameOf(message);
    // Takes a valid header and overwrites the length at offset 59, low byte first, so the length
    // is all that is wrong with it.
    auto withLength = [&](uint32_t length) {
        Bytes header(frame.begin(), frame.begin() + kLinkFrameHeaderSize);
        for (int i = 0; i < 4; ++i) {
            header[59 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        return header;
    };
    // The first two fail on the announced length alone: 0xFFFFFFFF is -1 as a signed number, and
    // the second is a single byte over the cap. Cut at 40 bytes, the frame ends before its length
    // field; without its last two bytes, it ends inside the payload.
    const Case cases[] = {
        {"negative payload length", withLength(0xFFFFFFFF), false},
        {"payload over the cap", withLength(kMaxLinkPayload + 1u), false},
        {"header cut short", Bytes(frame.begin(), frame.begin() + 40), true},
        {"payload cut short", Bytes(frame.begin(), frame.end() - 2), true},
        {"garbage then close", Bytes(200, 0x5A), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new link, since the one before it has failed. The queue is shared by
        // all cases, so every failure has to be taken out of it before the next case starts.
        SetUp();
        ASSERT_TRUE(BringUp());
        WriteBytes(m_peer.Get(), c.bytes);
        if (c.closeAfter) {
            // Closes one direction only: the link reads the end of the stream while the peer's
            // socket stays open.
            shutdown(m_peer.Get(), SHUT_WR);
        }
        EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkFailedId));
        // One broken frame counts as one failure, and nothing of it counts as received.
        EXPECT_EQ(m_pair->GetReceiveFailures(), 1);
        EXPECT_EQ(m_pair->GetMessagesReceived(), 0);
        m_pair->Close(false);
        EXPECT_EQ(m_kernel.Count(0x0102), 0u);
    }
}

TEST_F(ConnectedPairTest, LargePayloadArrivingInPiecesIsReadWhole) {
    // A link's silence counts from its last whole frame, and this peer answers no keep-alive:
    // the frame is whole within the fixture's long silence, however busy the machine.
    ASSERT_TRUE(BringUp());
    CMessage message(0x0102, 1, kOwnPid, kOwnComputer);
    Bytes payload(700 * 1024);
    for (size_t i = 0; i < payload.size(); ++i) {
        // 7 * i alone repeats every 256 bytes, so a piece landing 256 bytes off would go
        // unnoticed. The slow second term breaks that: index 0 gives 0, while index 256 gives 1792
        // + 1, which is 1 as a byte.
        payload[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    message.PutBytes(payload.data(), payload.size());
    const Bytes frame = FrameOf(message);
    // The header, then pieces of the payload across the steps in which its room grows.
    const size_t pieces[] = {kLinkFrameHeaderSize, 1, 65535, 2, 200000};
    size_t sent = 0;
    for (const size_t piece : pieces) {
        WriteBytes(m_peer.Get(), Bytes(frame.begin() + sent, frame.begin() + sent + piece));
        sent += piece;
        // The pause lets the link read what is there, so that the pieces are likely to arrive
        // apart instead of joined in the socket's buffer.
        std::this_thread::sleep_for(5ms);
    }
    WriteBytes(m_peer.Get(), Bytes(frame.begin() + sent, frame.end()));
    std::unique_ptr<CMessage> received = m_kernel.WaitFor(0x0102);
    ASSERT_TRUE(received);
    EXPECT_EQ(Bytes(received->GetData(), received->GetData() + received->GetLength()), payload);
}

// Virtual and resident size of this process in bytes, from /proc/self/statm.
std::pair<int64_t, int64_t> ProcessMemory() {
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    int64_t resident = 0;
    // The first two numbers of statm are the total and the resident size, both in pages, hence the
    // multiplication by the page size.
    statm >> pages >> resident;
    const int64_t pageSize = sysconf(_SC_PAGESIZE);
    return {pages * pageSize, resident * pageSize};
}

TEST(SocketPairMemoryTest, PeersAnnouncingLargestFramesAndFallingSilentHoldLittleMemory) {
    constexpr int kPeers = 20;
    LinkSettings settings = TestSettings(kOwnPid, kOwnComputer, "console-host");
    // The links stay up (keep-alives unanswered) long enough to be measured.
    settings.silenceTicks = 1000;
    uint16_t port = 0;
    CFileHandle listener = ListenOnLoopback(port);
    // Declared before the pairs, so that it outlives them: each link posts to this queue.
    RecordingQueue kernel;
    std::vector<std::unique_ptr<CSocketPair>> pairs;
    std::vector<CFileHandle> peers;
    for (int i = 0; i < kPeers; ++i) {
        PeerDescription description;
        description.address = kLoopback;
        description.kernel = &kernel;
        pairs.push_back(std::make_unique<CSocketPair>(description, settings));
        ASSERT_TRUE(pairs.back()->Connect(port));
        peers.push_back(AcceptWithin(listener.Get()));
        ASSERT_TRUE(peers.back().IsValid());
        ASSERT_EQ(ReadBytes(peers.back().Get(), LinkHandshake::kSize).size(),
                  LinkHandshake::kSize);
        const LinkHandshake::Bytes answer = PeerHandshake().Encode();
        WriteBytes(peers.back().Get(), Bytes(answer.begin(), answer.end()));
        ASSERT_TRUE(kernel.WaitFor(CSocketPair::kLinkUpId));
    }

    // First a whole frame on every link, so that each receiving thread has its heap before the
    // measurement starts.
    CMessage warmUp(0x0101, 1, kOwnPid, kOwnComputer);
    // Sent to each link in turn, and the arriving message is dropped at once, so its memory does
    // not weigh on the measurement.
    const Bytes filler(100 * 1024, 0x5A);
    warmUp.PutBytes(filler.data(), filler.size());
    for (const CFileHandle& peer : peers) {
        WriteBytes(peer.Get(), FrameOf(warmUp));
        ASSERT_TRUE(kernel.WaitFor(0x0101));
    }

    const auto [virtualBefore, residentBefore] = ProcessMemory();
    CMessage message(0x0102, 1, kOwnPid, kOwnComputer);
    message.PutInt32(1);
    Bytes header = FrameOf(message);
    // Keeps the header and a single payload byte. The length written over it next then announces
    // the largest payload allowed, so each link has begun a frame whose rest never comes.
    header.resize(kLinkFrameHeaderSize + 1);
    for (int i = 0; i < 4; ++i) {
        header[59 + i] = static_cast<uint8_t>(static_cast<uint32_t>(kMaxLinkPayload) >> (8 * i));
    }
    for (const CFileHandle& peer : peers) {
        WriteBytes(peer.Get(), header);
    }
    // Time for every link to read its header and wait for the rest.
    std::this_thread::sleep_for(500ms);
    const auto [virtualAfter, residentAfter] = ProcessMemory();
    // Far below the 5 GiB announced; room for the allocator's own reservations.
    constexpr int64_t kSlack = 256 * 1024 * 1024;
    // The 5 GiB over 20 peers are 256 MiB each, so the slack equals one announced frame. Room
    // taken in full on each header would pass it about twenty times over. The virtual size shows
    // memory that is reserved but never touched, the resident size what is really used.
    EXPECT_LT(virtualAfter - virtualBefore, kSlack);
    EXPECT_LT(residentAfter - residentBefore, kSlack);
    for (const auto& pair : pairs) {
        EXPECT_TRUE(pair->IsConnected());
        // The one message is the warm-up frame; the unfinished frame is neither counted nor
        // treated as a failure while the link waits.
        EXPECT_EQ(pair->GetMessagesReceived(), 1);
        pair->Close(false);
    }
}

TEST_F(ConnectedPairTest, PeerWithAnotherPackageWordIsRefused) {
    // BringUp cannot be used here, as it answers with a matching package word and expects the link
    // to come up.
    ASSERT_TRUE(m_pair->Connect(m_port));
    m_peer = AcceptWithin(m_listener.Get());
    ASSERT_EQ(ReadBytes(m_peer.Get(), LinkHandshake::kSize).size(), LinkHandshake::kSize);
    const LinkHandshake::Bytes answer = PeerHandshake(0x04020000).Encode();
    WriteBytes(m_peer.Get(), Bytes(answer.begin(), answer.end()));

    std::unique_ptr<CMessage> failed = m_kernel.WaitFor(CSocketPair::kConnectFailedId);
    ASSERT_TRUE(failed);
    // The failure carries the peer's package word, so whoever receives it can say which version is
    // on the other side.
    EXPECT_EQ(ReadNotification(*failed).packageWord, 0x04020000u);
    EXPECT_TRUE(SeesEndOfConnection(m_peer.Get()));
    // Nothing of the peer is known yet but its address.
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_kernel, "socketopenfailed", item));
    // The refused greeting named a Data Server on server-host, yet the log shows the kind and the
    // empty host name from before it: nothing is adopted from a peer that is refused.
    EXPECT_EQ(item.GetText(), LinkLogText("Socket Failed to open connection (version mismatch)",
                                          "Console", "", item.GetUserField()));
    EXPECT_EQ(item.GetPriority(), 50);
    EXPECT_EQ(m_kernel.Count(CSocketPair::kConnectedId), 0u);
    EXPECT_FALSE(m_pair->IsConnected());
}

TEST_F(ConnectedPairTest, PeerThatNeverAnswersFailsAfterTheHandshakeTimeOut) {
    m_settings.handshakeTimeout = 300ms;
    PeerDescription peer;
    peer.address = kLoopback;
    peer.kernel = &m_kernel;
    // Built again by hand, because the pair must see the shorter time-out and SetUp would put the
    // old one back.
    m_pair = std::make_unique<CSocketPair>(peer, m_settings);
    ASSERT_TRUE(m_pair->Connect(m_port));
    m_peer = AcceptWithin(m_listener.Get());
    std::unique_ptr<CMessage> failed = m_kernel.WaitFor(CSocketPair::kConnectFailedId);
    ASSERT_TRUE(failed);
    // Zero stands for a peer whose package word was never received.
    EXPECT_EQ(ReadNotification(*failed).packageWord, 0u);
    EXPECT_TRUE(SeesEndOfConnection(m_peer.Get()));
}

TEST_F(ConnectedPairTest, NobodyListeningFailsWithoutPackageWord) {
    m_listener.Reset();
    // Connect reports success although nobody listens: its result says that the attempt has begun,
    // and the outcome arrives as a notification.
    ASSERT_TRUE(m_pair->Connect(m_port));
    std::unique_ptr<CMessage> failed = m_kernel.WaitFor(CSocketPair::kConnectFailedId);
    ASSERT_TRUE(failed);
    EXPECT_EQ(ReadNotification(*failed).packageWord, 0u);
}

// Each way an outgoing connection can fail is told apart, so that the operator and the log
// learn why: the peer behind the port is played by the test.
TEST_F(ConnectedPairTest, EachFailedConnectionTellsWhy) {
    const LinkHandshake::Bytes otherVersion = PeerHandshake(0x04020000).Encode();
    const struct {
        const char* label;
        // When false, the listener is opened to obtain a port and then closed again, so that the
        // connection is refused there.
        bool listening;
        Bytes answer;     // what the peer sends after reading the greeting
        bool staysSilent;  // keeps the connection open without a word
        LinkFailure reason;
    } cases[] = {
        {"nothing listens on the port", false, {}, false, LinkFailure::kRefused},
        {"a listener that never answers", true, {}, true, LinkFailure::kTimedOut},
        {"another program's answer", true,
         Bytes{'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0', '\r', '\n'}, false,
         LinkFailure::kNotOurServer},
        {"a listener that closes without a word", true, {}, false, LinkFailure::kNotOurServer},
        {"the own package word, then nothing", true, Bytes{0x00, 0x00, 0x01, 0x04, 22}, false,
         LinkFailure::kGreetingNotUnderstood},
        {"a whole greeting of another version", true,
         Bytes(otherVersion.begin(), otherVersion.end()), false, LinkFailure::kVersionConflict},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A queue for each case, so that a failure waited for cannot be left over from the case
        // before. It is declared before the pair, which posts to it.
        RecordingQueue kernel;
        uint16_t port = 0;
        CFileHandle listener = ListenOnLoopback(port);
        if (!c.listening) {
            listener.Reset();
        }
        LinkSettings settings = m_settings;
        // Bounds how long the silent case takes; the other cases end as soon as the peer answers
        // or closes.
        settings.handshakeTimeout = 300ms;
        PeerDescription peer;
        peer.address = kLoopback;
        peer.kernel = &kernel;
        CSocketPair pair(peer, settings);
        ASSERT_TRUE(pair.Connect(port));
        CFileHandle accepted;
        if (c.listening) {
            accepted = AcceptWithin(listener.Get());
            ASSERT_TRUE(accepted.IsValid());
            // The greeting is read in full before the peer closes: closing a TCP socket with
            // unread data can reset the connection, and the answer might then be lost on its way.
            ASSERT_EQ(ReadBytes(accepted.Get(), LinkHandshake::kSize).size(), LinkHandshake::kSize);
            if (!c.answer.empty()) {
                WriteBytes(accepted.Get(), c.answer);
            }
            if (!c.staysSilent) {
                // Closing right after a short answer is what tells the link that no more will
                // follow, so the case fails for what was said and not for the time-out.
                accepted.Reset();
            }
        }
        ASSERT_TRUE(kernel.WaitFor(CSocketPair::kConnectFailedId));
        EXPECT_EQ(pair.GetFailure(), c.reason);
        // The word is kept only for a whole greeting of another version. The case that sends 00 00
        // 01 04 and 22 breaks off after the word, and must still leave it at 0.
        EXPECT_EQ(pair.GetPeerPackageWord(),
                  c.reason == LinkFailure::kVersionConflict ? 0x04020000u : 0u);
        EXPECT_FALSE(pair.IsConnected());
    }
}

TEST_F(ConnectedPairTest, ConnectingToTheOwnAddressGoesToLoopback) {
    PeerDescription peer;
    peer.address = m_settings.ownAddress;
    peer.kernel = &m_kernel;
    m_pair = std::make_unique<CSocketPair>(peer, m_settings);
    ASSERT_TRUE(m_pair->Connect(m_port));
    // The listener is bound to loopback alone, so a connection arriving here shows that the own
    // address was replaced by it.
    EXPECT_TRUE(AcceptWithin(m_listener.Get()).IsValid());
}

TEST_F(ConnectedPairTest, CloseDuringTheHandshakeEndsTheConnectThread) {
    ASSERT_TRUE(m_pair->Connect(m_port));
    m_peer = AcceptWithin(m_listener.Get());
    // The peer has not answered, so the link is still waiting for the handshake. Close has to end
    // that wait, and the abandoned attempt counts as closed, not as a failed connection.
    m_pair->Close(true);
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkClosedId));
    EXPECT_EQ(m_kernel.Count(CSocketPair::kConnectFailedId), 0u);
    EXPECT_TRUE(SeesEndOfConnection(m_peer.Get()));
}

TEST_F(ConnectedPairTest, SecondSocketIsRefusedAndClosed) {
    ASSERT_TRUE(BringUp());
    CFileHandle extraServer;
    CFileHandle extraClient = ConnectToLoopback(m_port);
    extraServer = AcceptWithin(m_listener.Get());
    // The handle is moved in even though the pair refuses it, so closing the socket falls to the
    // pair; the client's end shows that this happens.
    EXPECT_FALSE(m_pair->Attach(std::move(extraServer)));
    EXPECT_TRUE(SeesEndOfConnection(extraClient.Get()));
    EXPECT_TRUE(m_pair->IsConnected());
}

// The header of a frame that announces `length` bytes of payload.
Bytes HeaderAnnouncing(uint32_t length) {
    CMessage message(0x0102, 1, kOwnPid, kOwnComputer);
    // The message has no payload, so its frame is the bare header. A length of 60000, which is
    // 0xEA60, is written as 60 EA 00 00 from offset 59 on.
    Bytes header = FrameOf(message);
    for (int i = 0; i < 4; ++i) {
        header[59 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return header;
}

TEST_F(ConnectedPairTest, HostilePeersAreCutOffAtTheLinkLimits) {
    constexpr size_t kLimit = 1024 * 1024;
    struct Case {
        const char* name;
        // What the peer does (or leaves undone) to the link once it is up.
        std::function<void()> behave;
        const char* logCategory;
        // The silence its link allows: short where the case is the silence.
        int silenceTicks = 3000;
    };
    // Makes a peer that sends one byte at a time and starts over from the header's first byte when
    // it runs out. At 10ms a byte, 60000 payload bytes need at least 600 seconds, while 30 silent
    // ticks last 0.6 seconds, so the link must drop first. Each byte is traffic, but only whole
    // frames count against silence.
    const auto drip = [this](std::chrono::milliseconds pause) {
        return [this, pause] {
            const Bytes header = HeaderAnnouncing(60000);
            for (size_t i = 0; m_pair->IsConnected() && i < 100'000; ++i) {
                WriteBytes(m_peer.Get(), Bytes{header[i % header.size()]});
                std::this_thread::sleep_for(pause);
            }
        };
    };
    // The behaviours reach m_pair and m_peer through `this` when they run, so they act on the link
    // of the current case although the table is filled before that link exists.
    const Case cases[] = {
        {"a frame claiming more than all links may receive",
         [this] {
             // Twice the limit of all links together but below the cap for a single frame, so the
             // shared limit is what refuses it. The header is enough for that; the payload bytes
             // after it never complete the frame.
             WriteBytes(m_peer.Get(), HeaderAnnouncing(2 * kLimit));
             WriteBytes(m_peer.Get(), Bytes(64 * 1024, 0x5A));
         },
         "connectionframerefused"},
        // A byte within every tick, and one every two ticks: neither makes a frame.
        {"bytes dripping within each tick", drip(10ms), "connectionnoresponse", 30},
        {"bytes dripping every two ticks", drip(40ms), "connectionnoresponse", 30},
        {"a peer that never reads",
         [this] {
             // Far more than the socket's buffers and the limit take together.
             const Bytes payload(64 * 1024, 0x33);
             // Posts up to 128 MiB and stops as soon as the link is down. With a limit of 1 MiB
             // and messages of 64 KiB, 16 fill the queue, so at most 17 may be alive at the end.
             for (int i = 0; m_pair->IsConnected() && i < 2048; ++i) {
                 auto message = std::make_unique<CCountedMessage>(0x0103);
                 message->PutBytes(payload.data(), payload.size());
                 m_pair->PostMessage(std::move(message));
             }
             // Queued at most to the limit, and a message beyond it.
             EXPECT_LE(static_cast<size_t>(CCountedMessage::Alive()) * payload.size(),
                       kLimit + payload.size());
         },
         "connectionslowreader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New limits for each case, so that the counts checked at the end start from zero. They
        // and the silence must be set before SetUp, which hands them to the pair.
        m_limits = std::make_shared<CLinkLimits>(kLimit, kLimit, 8);
        m_silenceTicks = c.silenceTicks;
        SetUp();
        ASSERT_TRUE(BringUp());
        c.behave();
        CLogItem item;
        EXPECT_TRUE(WaitForLog(m_kernel, c.logCategory, item));
        EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkFailedId));
        EXPECT_FALSE(m_pair->IsConnected());
        EXPECT_EQ(m_pair->GetMessagesReceived(), 0);
        m_pair->Close(false);
        // Room claimed for an unfinished frame must be given back when the link closes, or later
        // links would find less of it.
        EXPECT_EQ(m_limits->GetReceiveRoomTaken(), 0u);
        // The pair goes first: messages still queued in it are freed with it, and its place among
        // the links is counted until then.
        m_pair.reset();
        EXPECT_EQ(CCountedMessage::Alive(), 0);
        EXPECT_EQ(m_limits->GetLinks(), 0u);
    }
}

TEST_F(ConnectedPairTest, FramesBeingReceivedOverAllLinksShareOneMemoryLimit) {
    // One such frame fits the limit of 1024 KiB, but two need 1200 KiB.
    constexpr uint32_t kFrame = 600 * 1024;
    m_limits = std::make_shared<CLinkLimits>(1024 * 1024, 1024 * 1024, 8);
    SetUp();
    ASSERT_TRUE(BringUp());
    // A second link of the same process, its peer on the same listener.
    std::unique_ptr<CSocketPair> first = std::move(m_pair);
    // BringUp works on m_pair and m_peer, so the first link and its peer are moved aside before
    // the second is made. Both pairs use the limits in m_settings.
    CFileHandle firstPeer = std::move(m_peer);
    PeerDescription peer;
    peer.address = kLoopback;
    peer.kernel = &m_kernel;
    m_pair = std::make_unique<CSocketPair>(peer, m_settings);
    ASSERT_TRUE(BringUp());

    // The first link holds room for a frame it has begun to receive.
    CMessage message(0x0102, 1, kOwnPid, kOwnComputer);
    const Bytes payload(kFrame, 0x42);
    message.PutBytes(payload.data(), payload.size());
    const Bytes frame = FrameOf(message);
    WriteBytes(firstPeer.Get(), Bytes(frame.begin(), frame.begin() + kLinkFrameHeaderSize + 10));
    // Ten payload bytes have arrived, yet the full 600 KiB are counted: room is claimed by the
    // announced length. Waiting for it makes sure that the first link has its claim before the
    // second one asks.
    ASSERT_TRUE(WaitUntil([&] { return m_limits->GetReceiveRoomTaken() == kFrame; }, WaitLimit()));
    // The second link's frame would pass the limit beside it: refused, that link alone closed.
    WriteBytes(m_peer.Get(), frame);
    CLogItem item;
    ASSERT_TRUE(WaitForLog(m_kernel, "connectionframerefused", item));
    EXPECT_TRUE(m_kernel.WaitFor(CSocketPair::kLinkFailedId));
    EXPECT_FALSE(m_pair->IsConnected());
    // The first frame arrives whole and its room is given back.
    WriteBytes(firstPeer.Get(), Bytes(frame.begin() + kLinkFrameHeaderSize + 10, frame.end()));
    std::unique_ptr<CMessage> received = m_kernel.WaitFor(0x0102);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->GetLength(), kFrame);
    // The refusal concerns the second link alone; the first keeps its claim and can finish its
    // frame.
    EXPECT_TRUE(first->IsConnected());
    // Its room stays counted while the message is held, and goes with it.
    EXPECT_EQ(m_limits->GetReceiveRoomTaken(), kFrame);
    // Destroying the message is what gives the room back, not its delivery. Code that holds on to
    // large messages therefore leaves less room for the links to receive.
    received.reset();
    EXPECT_EQ(m_limits->GetReceiveRoomTaken(), 0u);
    m_pair->Close(false);
    first->Close(false);
}

TEST_F(ConnectedPairTest, ALargeFrameWaitsForTheRoomOfFramesStillHeldAndKeepsItsHeader) {
    constexpr uint32_t kFrame = 600 * 1024;
    m_limits = std::make_shared<CLinkLimits>(1024 * 1024, 1024 * 1024, 8);
    SetUp();
    // A link waits for held room half the silence its peer allows: the fixture's is long enough
    // for a busy machine.
    ASSERT_TRUE(BringUp());
    // Each header field gets a value of its own, because a large frame's header must survive the
    // wait for room just as it does for a small frame.
    CMessage first(0x0102, 0x0304, kOwnPid, kOwnComputer);
    first.SetSource(0x0021, kPeerPid, kPeerComputer);
    first.SetOrigin(0x0031, 0x32, 0x33);
    first.SetRequestTag(0x123456789);
    first.SetRouting(1, 1, 7, 0x05080000);
    const Bytes payload(kFrame, 0x42);
    first.PutBytes(payload.data(), payload.size());
    CMessage second(0x0103, 0x0304, kOwnPid, kOwnComputer);
    const Bytes secondPayload(kFrame, 0x43);
    second.PutBytes(secondPayload.data(), secondPayload.size());
    WriteBytes(m_peer.Get(), FrameOf(first));

    std::unique_ptr<CMessage> received = m_kernel.WaitFor(0x0102);
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->IsFromLink());
    EXPECT_EQ(received->GetDestinationModule(), 0x0304);
    EXPECT_EQ(received->GetDestinationProcess(), kOwnPid);
    EXPECT_EQ(received->GetDestinationComputer(), kOwnComputer);
    EXPECT_EQ(received->GetSourceModule(), 0x0021);
    EXPECT_EQ(received->GetSourceProcess(), kPeerPid);
    EXPECT_EQ(received->GetSourceComputer(), kPeerComputer);
    EXPECT_EQ(received->GetOriginModule(), 0x0031);
    EXPECT_EQ(received->GetOriginProcess(), 0x32u);
    EXPECT_EQ(received->GetOriginComputer(), 0x33);
    EXPECT_EQ(received->GetRequestTag(), 0x123456789);
    EXPECT_EQ(received->GetQuery(), 1u);
    EXPECT_EQ(received->GetEmptyAnswer(), 1u);
    EXPECT_EQ(received->GetReserved(), 7);
    EXPECT_EQ(received->GetVersion(), 0x05080000u);
    EXPECT_EQ(Bytes(received->GetData(), received->GetData() + received->GetLength()), payload);
    // The frame is complete, so its 600 KiB now count as held by a message and no longer as being
    // received.
    EXPECT_EQ(m_limits->GetHeldRoom(), kFrame);

    // The second frame fits the limit beside no other frame being received, but not beside the
    // one still held: the link waits for that one rather than closing.
    std::thread writer([&] { WriteBytes(m_peer.Get(), FrameOf(second)); });
    // The write runs on a thread of its own because the link stops reading while it waits: 600 KiB
    // may not fit the socket's buffers, and writing here would then block before the first message
    // could be released.
    EXPECT_TRUE(WaitUntil([&] { return m_limits->GetWaiting() == 1; }, WaitLimit()));
    EXPECT_EQ(m_kernel.Count(0x0103), 0u);
    // Frees the held 600 KiB, which is what the waiting link needs to go on reading.
    received.reset();
    std::unique_ptr<CMessage> next = m_kernel.WaitFor(0x0103);
    // Joined before the next ASSERT: a failing ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the whole program. The thread also uses `second` by reference.
    writer.join();
    ASSERT_TRUE(next);
    EXPECT_EQ(Bytes(next->GetData(), next->GetData() + next->GetLength()), secondPayload);
    // A refused frame would have closed the link.
    EXPECT_TRUE(m_pair->IsConnected());
    // The room has passed from the first message to the second, so the held amount is again one
    // frame and not two.
    EXPECT_EQ(m_limits->GetHeldRoom(), kFrame);
    next.reset();
    EXPECT_EQ(m_limits->GetReceiveRoomTaken(), 0u);
    m_pair->Close(false);
}

}  // namespace
