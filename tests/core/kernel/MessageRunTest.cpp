/*
 * Checks that a run, a list of messages posted in one call, behaves like the same messages posted
 * singly, on a queue and across a socket link. The queue tests build runs with RunOf, hand them to
 * PostMessages and read back through GetMessage, comparing ids and values. Ownership is followed
 * through the process-wide count of CCountedMessage. The link tests write raw frame bytes to one
 * end of a loopback connection through RawPeerLink and take the decoded messages from a plain
 * queue at the other end, so a test decides exactly where a frame is cut.
 */
#include "core/kernel/LinkFrame.h"
#include "core/kernel/Message.h"
#include "core/kernel/MessageList.h"
#include "core/kernel/SocketPair.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/core/kernel/RecordingQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The destination is left all zero because nothing here routes by it. The value is the whole
// payload, four bytes, and ValueOf reads it back.
std::unique_ptr<CMessage> MessageWith(uint16_t id, int32_t value) {
    auto message = std::make_unique<CMessage>(id, 0, 0, 0);
    message->PutInt32(value);
    return message;
}

// Values count up from `from`, so a lost or swapped message shows as a gap: RunOf(2, 10, 3) holds
// 10, 11 and 12.
CMessageList RunOf(uint16_t id, int32_t from, int32_t count) {
    CMessageList run;
    for (int32_t i = 0; i < count; ++i) {
        run.PushBack(MessageWith(id, from + i));
    }
    return run;
}

// Reads at the message's cursor, so it counts on the cursor being at the start. It begins with -1,
// a value that no message here carries.
int32_t ValueOf(CMessage& message) {
    int32_t value = -1;
    message.GetInt32(value);
    return value;
}

// The ids and values of every message the queue holds, in the order it gives them.
std::vector<std::pair<uint16_t, int32_t>> TakeAll(CZelMessageQueue& queue) {
    std::vector<std::pair<uint16_t, int32_t>> taken;
    // GetMessage(false) does not wait, and its null ends the loop. The result is complete only
    // when no thread is still posting.
    while (std::unique_ptr<CMessage> message = queue.GetMessage(false)) {
        taken.emplace_back(message->GetId(), ValueOf(*message));
    }
    return taken;
}

// A queue whose test can stop it accepting posts, as a stopped message thread does.
class ClosableQueue : public CZelMessageQueue {
public:
    using CZelMessageQueue::SetAccepting;
};

TEST(MessageRunTest, ARunKeepsItsPlaceAndOrderAmongSinglePosts) {
    CZelMessageQueue queue;
    queue.PostMessage(MessageWith(1, 0));
    CMessageList run = RunOf(2, 10, 3);
    queue.PostMessages(run);
    // PostMessages takes the messages out of the caller's list. The list stays usable, and other
    // tests fill the same one again.
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_EQ(run.GetCount(), 0u);
    queue.PostMessage(MessageWith(3, 0));
    CMessageList single = RunOf(4, 20, 1);
    queue.PostMessages(single);
    // An empty list is a valid argument and must add nothing; the expected order below has no
    // entry for it.
    CMessageList empty;
    queue.PostMessages(empty);
    const std::vector<std::pair<uint16_t, int32_t>> expected = {
        {1, 0}, {2, 10}, {2, 11}, {2, 12}, {3, 0}, {4, 20}};
    EXPECT_EQ(TakeAll(queue), expected);
}

TEST(MessageRunTest, MessagesOfARunComeOutRewound) {
    CZelMessageQueue queue;
    CMessageList run = RunOf(5, 7, 2);
    queue.PostMessages(run);
    for (int32_t value : {7, 8}) {
        std::unique_ptr<CMessage> message = queue.GetMessage(false);
        ASSERT_TRUE(message);
        // PutInt32 left the cursor behind the value, at 4. The queue has to rewind each message of
        // a run, or the receiver would start reading at the end of the payload.
        EXPECT_EQ(message->GetPosition(), 0u);
        EXPECT_EQ(ValueOf(*message), value);
    }
}

TEST(MessageRunTest, WakeUpCallbackRunsOncePerMessageOfARun) {
    CZelMessageQueue queue;
    int calls = 0;
    // The counter is a plain int read right after PostMessages, so this relies on the callback
    // running inside that call, on the posting thread.
    queue.SetWakeUpCallback([&] { ++calls; });
    CMessageList run = RunOf(1, 0, 4);
    queue.PostMessages(run);
    EXPECT_EQ(calls, 4);
}

TEST(MessageRunTest, AQueueThatStoppedAcceptingDeletesTheRun) {
    // Alive() counts across the whole process, so the test compares with the count it found and
    // not with zero.
    const int before = CCountedMessage::Alive();
    ClosableQueue queue;
    queue.SetAccepting(false);
    CMessageList run;
    run.PushBack(std::make_unique<CCountedMessage>(1));
    run.PushBack(std::make_unique<CCountedMessage>(2));
    EXPECT_EQ(CCountedMessage::Alive(), before + 2);
    // The refusing queue still takes ownership: the list ends up empty and both messages are
    // deleted, so the caller has nothing to clean up.
    queue.PostMessages(run);
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_EQ(CCountedMessage::Alive(), before);
    EXPECT_FALSE(queue.GetMessage(false));
}

TEST(MessageRunTest, ClearAndDestructorDeleteQueuedRuns) {
    const int before = CCountedMessage::Alive();
    {
        CZelMessageQueue queue;
        CMessageList run;
        run.PushBack(std::make_unique<CCountedMessage>(1));
        run.PushBack(std::make_unique<CCountedMessage>(2));
        queue.PostMessages(run);
        queue.Clear();
        EXPECT_EQ(CCountedMessage::Alive(), before);
        // The list was emptied by the first post and the queue still accepts after Clear, so both
        // are used a second time here.
        run.PushBack(std::make_unique<CCountedMessage>(3));
        run.PushBack(std::make_unique<CCountedMessage>(4));
        queue.PostMessages(run);
        queue.PostMessage(std::make_unique<CCountedMessage>(5));
        // Messages 3 and 4 of the run and the single 5 are queued, which makes three; 1 and 2 went
        // with Clear. The end of the scope then leaves these three to the queue's destructor.
        EXPECT_EQ(CCountedMessage::Alive(), before + 3);
    }
    EXPECT_EQ(CCountedMessage::Alive(), before);
}

TEST(MessageRunTest, AQueueThatOverridesPostMessageSeesEachMessageOfARun) {
    RecordingQueue queue;
    CMessageList run = RunOf(6, 0, 3);
    // A derived queue that replaces PostMessage must not be bypassed by runs: the three messages
    // have to arrive as three calls of the override, and the list still ends up empty.
    queue.PostMessages(run);
    EXPECT_TRUE(run.IsEmpty());
    EXPECT_EQ(queue.Count(6), 3u);
}

// Order is promised per producer only. Each thread uses its number as the message id and counts
// its values up from 0, so the reader can check four independent sequences in whatever way they
// interleave.
TEST(MessageRunTest, RunsAndSinglePostsFromSeveralThreadsKeepEachThreadsOrder) {
    constexpr int kProducers = 4;
    constexpr int32_t kPerProducer = 6000;
    CZelMessageQueue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            const auto id = static_cast<uint16_t>(p);
            int32_t next = 0;
            // Runs of 1 to 9 messages, every third post a single one.
            for (int32_t length = 1; next < kPerProducer; length = length % 9 + 1) {
                // Lengths 3, 6 and 9 post one message instead of a run, so a round of nine lengths
                // sends 1+2+1+4+5+1+7+8+1 = 30 messages and 6000 messages take 200 rounds. The
                // continue still advances the length.
                if (length % 3 == 0) {
                    queue.PostMessage(MessageWith(id, next++));
                    continue;
                }
                // Keeps the last run from going past kPerProducer, should that number not be a
                // multiple of 30. The reader expects an exact total and would otherwise leave
                // messages behind.
                const int32_t count = std::min(length, kPerProducer - next);
                CMessageList run = RunOf(id, next, count);
                next += count;
                queue.PostMessages(run);
            }
        });
    }
    std::vector<int32_t> next(kProducers, 0);
    for (int received = 0; received < kProducers * kPerProducer; ++received) {
        // Waits for a message, since the producers may be slower than the reader. The loop takes
        // exactly 4 * 6000 = 24,000 messages and so ends without a closing signal.
        std::unique_ptr<CMessage> message = queue.GetMessage(true);
        ASSERT_TRUE(message);
        // The id is used as an index on the next lines, so it has to be checked first.
        ASSERT_LT(message->GetId(), kProducers);
        ASSERT_EQ(ValueOf(*message), next[message->GetId()]);
        ++next[message->GetId()];
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_FALSE(queue.GetMessage(false));
}

TEST(MessageRunTest, FrameHeaderGivesThePayloadLengthItAnnounces) {
    CMessage message(0x0102, 1, 2, 3);
    // Two 32-bit values and one byte make 4 + 4 + 1 = 9 bytes of payload, the length expected from
    // the header.
    message.PutInt32(1).PutInt32(2).PutUInt8(3);
    uint8_t header[kLinkFrameHeaderSize] = {};
    EncodeLinkFrameHeader(message, header);
    EXPECT_EQ(LinkFramePayloadLength(header), 9);
    // The last four bytes, little-endian, whatever they say.
    header[kLinkFrameHeaderSize - 1] = 0x80;
    // With 0x80 in the highest byte the length 9 becomes 0x80000009, which is negative as a signed
    // 32-bit number. The function hands it on as it is, so whoever calls it has to check the sign.
    EXPECT_LT(LinkFramePayloadLength(header), 0);
}

// A link whose peer is a raw socket the test writes frames to; what the link receives goes to a
// plain queue, which takes runs whole.
class RawPeerLink {
public:
    // The listener has to exist before the connect, which needs its port, and the accept then
    // picks up that one connection for the link. The listener closes at the end of the
    // constructor, as no second peer is expected.
    RawPeerLink() {
        uint16_t port = 0;
        CFileHandle listener = ListenOnLoopback(port);
        m_peer = ConnectToLoopback(port);
        PeerDescription peer;
        peer.address = kLoopback;
        peer.kernel = &m_kernel;
        m_pair = std::make_unique<CSocketPair>(peer, TestSettings(1, 1, "own-host"));
        m_pair->Attach(AcceptWithin(listener.Get()));
    }
    // Closes the link while the queue it delivers to still exists.
    ~RawPeerLink() { m_pair->Close(false); }

    void Write(const Bytes& bytes) { WriteBytes(m_peer.Get(), bytes); }

    // The next frame the link handed on (its own notifications and log lines skipped), or null
    // when none came in time.
    std::unique_ptr<CMessage> Next(std::chrono::milliseconds timeout = WaitLimit()) {
        // Polls against a fixed deadline, so messages that are skipped do not extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::unique_ptr<CMessage> message = m_kernel.GetMessage(false);
            if (message && message->IsFromLink()) {
                return message;
            }
            if (message) {
                // Looks again without sleeping, because more may already be queued behind the
                // skipped message.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return nullptr;
    }

private:
    // Declared before m_pair and therefore destroyed after it: the link holds a pointer to this
    // queue.
    CZelMessageQueue m_kernel;
    CFileHandle m_peer;
    std::unique_ptr<CSocketPair> m_pair;
};

TEST(MessageRunLinkTest, FramesBeforeAPartlyArrivedOneAreHandedOnAtOnce) {
    RawPeerLink link;
    CMessage first(0x0201, 1, 0, 0);
    first.PutInt32(11);
    CMessage second(0x0202, 1, 0, 0);
    const Bytes payload(5000, 0x3C);
    second.PutBytes(payload.data(), payload.size());
    Bytes bytes = FrameOf(first);
    const Bytes secondFrame = FrameOf(second);
    // Cuts the second frame after its header and 100 of its 5000 payload bytes; the other 4900
    // follow in a later write.
    const size_t part = kLinkFrameHeaderSize + 100;
    bytes.insert(bytes.end(), secondFrame.begin(), secondFrame.begin() + part);
    link.Write(bytes);

    std::unique_ptr<CMessage> received = link.Next();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->GetId(), 0x0201);
    EXPECT_TRUE(received->IsFromLink());
    EXPECT_EQ(ValueOf(*received), 11);
    // The incomplete frame must not be handed on. The wait of 50 ms stays well below the 600 ms of
    // silence after which the link drops its peer.
    EXPECT_FALSE(link.Next(std::chrono::milliseconds(50)));

    link.Write(Bytes(secondFrame.begin() + part, secondFrame.end()));
    received = link.Next();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->GetId(), 0x0202);
    // The payload was put together from two writes, so the whole content is compared and not just
    // its length.
    EXPECT_EQ(Bytes(received->GetData(), received->GetData() + received->GetLength()), payload);
}

TEST(MessageRunLinkTest, ABurstOfFramesOfMixedSizesArrivesWholeAndInOrder) {
    constexpr int32_t kFrames = 3000;
    Bytes bytes;
    for (int32_t i = 0; i < kFrames; ++i) {
        // Ids repeat every seven frames and values never do, so a frame that is lost, doubled or
        // out of place is noticed at once.
        CMessage message(static_cast<uint16_t>(0x0300 + i % 7), 1, 0, 0);
        message.PutInt32(i);
        // Mostly small payloads, now and then one larger than the receive buffer's half.
        const size_t extra = i % 500 == 499 ? 40'000 : static_cast<size_t>(i % 90);
        // The filler byte is the low byte of the frame number: frame 499 is filled with 499 - 256
        // = 243.
        const Bytes filler(extra, static_cast<uint8_t>(i));
        message.PutBytes(filler.data(), filler.size());
        const Bytes frame = FrameOf(message);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // The burst is made before the link comes up: the link drops a peer silent for 600 ms, and
    // making 3,000 frames on a busy machine under a sanitizer takes longer than that.
    RawPeerLink link;
    link.Write(bytes);
    for (int32_t i = 0; i < kFrames; ++i) {
        std::unique_ptr<CMessage> received = link.Next();
        ASSERT_TRUE(received) << "frame " << i;
        ASSERT_EQ(received->GetId(), 0x0300 + i % 7);
        ASSERT_EQ(ValueOf(*received), i);
        const size_t extra = i % 500 == 499 ? 40'000 : static_cast<size_t>(i % 90);
        // The payload is the 4-byte value plus the filler: 4 bytes for frame 90, whose filler is
        // empty, and 40,004 for frame 499.
        ASSERT_EQ(received->GetLength(), sizeof(int32_t) + extra);
        // Without filler the last byte belongs to the value, so there is nothing to compare.
        if (extra > 0) {
            EXPECT_EQ(received->GetData()[received->GetLength() - 1], static_cast<uint8_t>(i));
        }
    }
}

}  // namespace
