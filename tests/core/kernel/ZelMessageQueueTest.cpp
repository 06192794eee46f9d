/*
 * Checks CZelMessageQueue from one thread and from several: order, rewinding, ownership of queued
 * messages, the wake-up callback and the blocking read. Messages carry a number in their payload,
 * so a reader can tell which post it got. The last tests aim at the way a waiting reader first
 * looks for posts for a while and then sleeps; they use the length of that look and the thread
 * state that Linux shows under /proc.
 */
#include "core/kernel/ZelMessageQueue.h"

#include "core/kernel/Message.h"
#include "core/kernel/QueueLookBeforeSleep.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The scheduler's state of a thread of this process: 'R' running or runnable, 'S' asleep ...
char ThreadState(pid_t thread) {
    // Gives '?' when the line can't be read, for example because the thread has ended.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which is in parentheses and may hold spaces.
    const size_t close = line.rfind(')');
    // Two past the parenthesis skips the space: "12 (a b) S 1" gives 'S'. The search runs from the
    // end because the name may hold a ')' as well.
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Writing the number leaves the position behind it, so a reader gets it back only if the queue
// rewinds the message.
std::unique_ptr<CMessage> MessageWith(uint16_t id, int32_t value) {
    auto message = std::make_unique<CMessage>(id, 0, 0, 0);
    message->PutInt32(value);
    return message;
}

TEST(ZelMessageQueueTest, GivesMessagesBackInOrderRewound) {
    CZelMessageQueue queue;
    for (int32_t i = 1; i <= 3; ++i) {
        queue.PostMessage(MessageWith(static_cast<uint16_t>(i), i * 10));
    }
    for (int32_t i = 1; i <= 3; ++i) {
        std::unique_ptr<CMessage> message = queue.GetMessage(true);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetId(), i);
        // The position was past the number when the message was posted, so 0 shows that the queue
        // rewound it.
        EXPECT_EQ(message->GetPosition(), 0u);
        int32_t value = 0;
        message->GetInt32(value);
        EXPECT_EQ(value, i * 10);
    }
    EXPECT_FALSE(queue.GetMessage(false));
}

TEST(ZelMessageQueueTest, GetWithoutWaitOnEmptyQueueReturnsNothing) {
    CZelMessageQueue queue;
    EXPECT_FALSE(queue.GetMessage(false));
}

// A null post is neither queued nor announced through the callback.
TEST(ZelMessageQueueTest, NullMessageIsIgnored) {
    CZelMessageQueue queue;
    int calls = 0;
    queue.SetWakeUpCallback([&] { ++calls; });
    queue.PostMessage(nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(queue.GetMessage(false));
}

TEST(ZelMessageQueueTest, WakeUpCallbackRunsOncePerPost) {
    CZelMessageQueue queue;
    std::atomic<int> calls{0};
    queue.SetWakeUpCallback([&] { ++calls; });
    for (int i = 0; i < 5; ++i) {
        queue.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    }
    EXPECT_EQ(calls.load(), 5);
    // An empty function takes the callback away, so the sixth post leaves the count at 5.
    queue.SetWakeUpCallback({});
    queue.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    EXPECT_EQ(calls.load(), 5);
}

TEST(ZelMessageQueueTest, WakeUpCallbackMayTakeTheMessageAtOnce) {
    // A user interface drains its queue from the callback: no lock may be held around it.
    CZelMessageQueue queue;
    int drained = 0;
    // Runs inside PostMessage on the posting thread. This is why a plain int will do and why it
    // can be compared right after the second post.
    queue.SetWakeUpCallback([&] {
        while (queue.GetMessage(false)) {
            ++drained;
        }
    });
    queue.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    queue.PostMessage(std::make_unique<CMessage>(2, 0, 0, 0));
    EXPECT_EQ(drained, 2);
}

TEST(ZelMessageQueueTest, ClearAndDestructorDeleteQueuedMessages) {
    const int before = CCountedMessage::Alive();
    {
        CZelMessageQueue queue;
        queue.PostMessage(std::make_unique<CCountedMessage>(1));
        queue.PostMessage(std::make_unique<CCountedMessage>(2));
        EXPECT_EQ(CCountedMessage::Alive(), before + 2);
        queue.Clear();
        EXPECT_EQ(CCountedMessage::Alive(), before);
        EXPECT_FALSE(queue.GetMessage(false));
        // Left in the queue on purpose: the end of the scope has to delete it, while the first two
        // went with Clear.
        queue.PostMessage(std::make_unique<CCountedMessage>(3));
    }
    EXPECT_EQ(CCountedMessage::Alive(), before);
}

// The post may come before or after the reader starts to wait; the read has to return the message
// in both cases.
TEST(ZelMessageQueueTest, WaitingReaderWakesForAPostFromAnotherThread) {
    CZelMessageQueue queue;
    std::thread producer([&] { queue.PostMessage(MessageWith(9, 99)); });
    std::unique_ptr<CMessage> message = queue.GetMessage(true);
    producer.join();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetId(), 9);
}

// The id names the producer and the payload counts its posts. Messages of different producers may
// mix freely, but those of one must arrive as 0, 1, 2 and so on.
TEST(ZelMessageQueueTest, KeepsEachProducersOrderUnderSeveralProducers) {
    constexpr int kProducers = 6;
    constexpr int kPerProducer = 5000;
    CZelMessageQueue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (int32_t i = 0; i < kPerProducer; ++i) {
                queue.PostMessage(MessageWith(static_cast<uint16_t>(p), i));
            }
        });
    }
    // The next number expected from each producer, touched by the reading thread alone.
    std::vector<int32_t> next(kProducers, 0);
    for (int received = 0; received < kProducers * kPerProducer; ++received) {
        std::unique_ptr<CMessage> message = queue.GetMessage(true);
        ASSERT_TRUE(message);
        int32_t value = -1;
        message->GetInt32(value);
        // Comes first because the id is used as an index in the next line.
        ASSERT_LT(message->GetId(), kProducers);
        ASSERT_EQ(value, next[message->GetId()]);
        ++next[message->GetId()];
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    // All 30000 messages have been taken, so one more would be a duplicate.
    EXPECT_FALSE(queue.GetMessage(false));
}

TEST(ZelMessageQueueTest, EveryPostToASleepingReaderWakesIt) {
    // Post, then wait until the reader has taken the message and gone back to look for posts or
    // to sleep on the empty queue: the rounds cross the reader's way at every moment from its
    // first look to past its sleep, and a wake-up that got lost would leave the producer waiting
    // for good.
    constexpr int kRounds = 3000;
    // The pauses after a round step through 40 lengths, so 3000 rounds try each of them 75 times.
    constexpr int kMoments = 40;
    CZelMessageQueue queue;
    std::atomic<int> taken{0};
    std::thread reader([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!queue.GetMessage(true))
                return;
            // Round i counts as done once this is i + 1. The release pairs with the producer's
            // acquire.
            taken.store(i + 1, std::memory_order_release);
            taken.notify_one();
        }
    });
    // A quarter longer than the reader looks before it sleeps, so the longest pauses reach past
    // the moment it falls asleep.
    const auto pastTheLook = kQueueLookBeforeSleep * 5 / 4;
    for (int i = 0; i < kRounds; ++i) {
        queue.PostMessage(MessageWith(1, i));
        const auto deadline =
            std::chrono::steady_clock::now() + ScaledTimeout(std::chrono::seconds(10));
        // The deadline turns a lost wake-up into a failure with its round number instead of an
        // endless wait.
        while (taken.load(std::memory_order_acquire) <= i) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << i;
            std::this_thread::yield();
        }
        // Pause number 20 is half of pastTheLook, number 32 equals the look itself and number 39
        // is about 1.22 times it. Number 0 posts again at once.
        if (i % kMoments != 0)
            std::this_thread::sleep_for(pastTheLook * (i % kMoments) / kMoments);
    }
    reader.join();
}

TEST(ZelMessageQueueTest, AnOwnerWithNothingToTakeSleepsOnceItHasLookedAWhile) {
    // An idle owner looks for posts only for a while: then it sleeps, off the processor, until a
    // post wakes it.
    CZelMessageQueue queue;
    std::atomic<pid_t> owner{0};
    std::atomic<bool> gotOne{false};
    std::thread reader([&] {
        // The reader has to ask for its own id, as gettid names the calling thread.
        owner.store(gettid(), std::memory_order_release);
        gotOne.store(queue.GetMessage(true) != nullptr, std::memory_order_release);
    });
    // The id must be known first, because it is part of the path that ThreadState reads.
    ASSERT_TRUE(WaitUntil([&] { return owner.load(std::memory_order_acquire) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return ThreadState(owner.load()) == 'S'; }))
        << "state " << ThreadState(owner.load());
    // Still nothing taken, so the sleep seen above wasn't that of a reader already finished.
    EXPECT_FALSE(gotOne.load(std::memory_order_acquire));
    queue.PostMessage(MessageWith(2, 7));
    reader.join();
    EXPECT_TRUE(gotOne.load());
}

}  // namespace
