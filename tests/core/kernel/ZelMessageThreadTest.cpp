/*
 * Tests CZelMessageThread, a message queue with a thread that handles what is posted, through a
 * subclass that records each handled id. The tests cover the start and end hooks, order, what Stop
 * does to waiting messages, posts to a thread that isn't running, and a handler that throws. Stop
 * doesn't drain the queue, so tests that need all messages handled call WaitForHandled before it.
 * CCountedMessage shows when a message is deleted, and Gate holds a handler at a known point while
 * the test acts.
 */
#include "core/kernel/ZelMessageThread.h"

#include "core/kernel/ErrorReport.h"
#include "core/kernel/Message.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what its thread handles; a test may give it a handler of its own.
class CRecordingThread : public CZelMessageThread {
public:
    // The thread calls this class's overrides and uses its members, so it must be stopped here,
    // before the members are destroyed and the base destructor runs.
    ~CRecordingThread() override { Stop(); }

    std::function<void(CMessage&)> onMessage;  // set before Start
    // Atomic because the thread counts up while a test may read.
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};

    // Returns a copy made under the lock, so the caller can compare it while the thread goes on.
    std::vector<int> Handled() {
        std::lock_guard lock(m_mutex);
        return m_handled;
    }
    // Waits (bounded) until count messages have been handled.
    bool WaitForHandled(size_t count) {
        std::unique_lock lock(m_mutex);
        // The condition is checked before the first wait, so messages handled earlier count too.
        // False means ten seconds went by.
        return m_changed.wait_for(lock, 10s, [&] { return m_handled.size() >= count; });
    }

protected:
    void OnThreadStart() override { ++starts; }
    void OnThreadEnd() override { ++ends; }
    // The test's handler runs before the lock is taken, so it may block or post without holding up
    // Handled. The id is recorded after the handler returns, so a message whose handler throws
    // doesn't count as handled.
    void HandleMessage(std::unique_ptr<CMessage> message) override {
        if (onMessage) {
            onMessage(*message);
        }
        std::lock_guard lock(m_mutex);
        m_handled.push_back(message->GetId());
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_handled;  // guarded by m_mutex
};

// A gate that a handler waits at until the test opens it.
class Gate {
public:
    // The gate stays open from then on, and a handler that arrives later passes straight through.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Called on the handler's thread: announces itself first, then blocks. Both directions share
    // one condition variable, so each change wakes all waiters and they check their own flag.
    void Arrive() {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    // Once this is true, the handler is known to be inside its call, which a sleep could not
    // promise.
    bool WaitForArrival() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_arrived; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;     // guarded by m_mutex
    bool m_arrived = false;  // guarded by m_mutex
};

// Without a running thread nobody would handle the message, so it is deleted and not kept for a
// later start.
TEST(ZelMessageThreadTest, PostToThreadNotStartedIsDeletedAtOnce) {
    const int before = CCountedMessage::Alive();
    CRecordingThread thread;
    thread.PostMessage(std::make_unique<CCountedMessage>(1));
    EXPECT_EQ(CCountedMessage::Alive(), before);
    EXPECT_FALSE(thread.GetMessage(false));
}

TEST(ZelMessageThreadTest, HandlesPostedMessagesInOrderBetweenStartAndEnd) {
    CRecordingThread thread;
    ASSERT_TRUE(thread.Start());
    // A second Start on a running thread is refused, and the count of starts below stays at 1.
    EXPECT_FALSE(thread.Start());
    for (int i = 1; i <= 50; ++i) {
        thread.PostMessage(std::make_unique<CMessage>(static_cast<uint16_t>(i), 0, 0, 0));
    }
    ASSERT_TRUE(thread.WaitForHandled(50));
    // Stop returns after the end hook has run, so the counts can be read without a wait.
    thread.Stop();
    std::vector<int> expected;
    for (int i = 1; i <= 50; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(thread.Handled(), expected);
    EXPECT_EQ(thread.starts.load(), 1);
    EXPECT_EQ(thread.ends.load(), 1);
}

// The payload is written just before the post, which leaves the position at its end. The handler
// reads 4711 only if it gets the message rewound.
TEST(ZelMessageThreadTest, HandlerReadsPayloadFromItsStart) {
    CRecordingThread thread;
    std::atomic<int32_t> seen{0};
    thread.onMessage = [&](CMessage& message) {
        int32_t value = 0;
        message.GetInt32(value);
        seen = value;
    };
    thread.Start();
    auto message = std::make_unique<CMessage>(1, 0, 0, 0);
    message->PutInt32(4711);
    thread.PostMessage(std::move(message));
    ASSERT_TRUE(thread.WaitForHandled(1));
    EXPECT_EQ(seen.load(), 4711);
}

// Stops a thread whose handler is held at the gate with two more messages waiting.
TEST(ZelMessageThreadTest, StopWhileBusyWaitsForTheHandlerAndLeavesTheRestQueued) {
    const int before = CCountedMessage::Alive();
    auto thread = std::make_unique<CRecordingThread>();
    Gate gate;
    thread->onMessage = [&](CMessage& message) {
        // Only the first message waits. Were the others handled by mistake, they would pass and
        // show up in Handled.
        if (message.GetId() == 1) {
            gate.Arrive();
        }
    };
    thread->Start();
    for (uint16_t id = 1; id <= 3; ++id) {
        thread->PostMessage(std::make_unique<CCountedMessage>(id));
    }
    ASSERT_TRUE(gate.WaitForArrival());

    std::atomic<bool> stopped{false};
    // Stop blocks until the handler is done, so it needs a thread of its own while the test opens
    // the gate.
    std::thread stopper([&] {
        thread->Stop();
        stopped = true;
    });
    // The stop is requested while the handler is busy (on a loaded machine the stopper may take
    // a while to get there); it must then wait for the handler.
    ASSERT_TRUE(WaitUntil([&] { return !thread->IsRunning(); }));
    // Gives a Stop that doesn't wait for the handler time to return and set the flag.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped.load());
    gate.Open();
    stopper.join();

    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->ends.load(), 1);
    EXPECT_EQ(thread->Handled(), std::vector<int>{1});
    // Stopping again does nothing.
    thread->Stop();
    EXPECT_EQ(thread->ends.load(), 1);
    // The two messages not handled are still queued, in order.
    std::unique_ptr<CMessage> second = thread->GetMessage(false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetId(), 2);
    second.reset();
    // Of the three messages the first was deleted after handling and the second by the reset, so
    // the third is the one left.
    EXPECT_EQ(CCountedMessage::Alive(), before + 1);
    // Destroying the thread object has to delete what is still in its queue.
    thread.reset();
    EXPECT_EQ(CCountedMessage::Alive(), before);
}

// The thread is waiting on an empty queue here, so Stop has to wake it, or the join would never
// finish.
TEST(ZelMessageThreadTest, StopOnIdleThreadReturnsAfterThreadEnd) {
    CRecordingThread thread;
    thread.Start();
    thread.Stop();
    EXPECT_EQ(thread.starts.load(), 1);
    EXPECT_EQ(thread.ends.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ZelMessageThreadTest, HandlerMayPostToItsOwnThread) {
    // No lock of the queue is held while a handler runs.
    CRecordingThread thread;
    // Each message posts the next one up to 5, so a single post from the test leads to five
    // handled messages.
    thread.onMessage = [&](CMessage& message) {
        if (message.GetId() < 5) {
            thread.PostMessage(
                std::make_unique<CMessage>(static_cast<uint16_t>(message.GetId() + 1), 0, 0, 0));
        }
    };
    thread.Start();
    thread.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    // Waiting comes before Stop, which could otherwise cut the chain off halfway.
    ASSERT_TRUE(thread.WaitForHandled(5));
    thread.Stop();
    EXPECT_EQ(thread.Handled(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A stopped thread treats posts like one that was never started: the message is deleted and
// nothing is queued.
TEST(ZelMessageThreadTest, PostAfterStopIsDeletedAtOnce) {
    const int before = CCountedMessage::Alive();
    CRecordingThread thread;
    thread.Start();
    thread.Stop();
    thread.PostMessage(std::make_unique<CCountedMessage>(1));
    EXPECT_EQ(CCountedMessage::Alive(), before);
    EXPECT_FALSE(thread.GetMessage(false));
}

// The end hook belongs to a thread that ran, so without a start it isn't called.
TEST(ZelMessageThreadTest, StopWithoutStartDoesNothing) {
    CRecordingThread thread;
    thread.Stop();
    EXPECT_EQ(thread.ends.load(), 0);
}

TEST(ZelMessageThreadTest, CanBeStartedAgainAfterStop) {
    CRecordingThread thread;
    thread.Start();
    thread.Stop();
    ASSERT_TRUE(thread.Start());
    thread.PostMessage(std::make_unique<CMessage>(8, 0, 0, 0));
    ASSERT_TRUE(thread.WaitForHandled(1));
    thread.Stop();
    // The hooks run once per start, and both counts add up over the two runs.
    EXPECT_EQ(thread.starts.load(), 2);
    EXPECT_EQ(thread.ends.load(), 2);
}

TEST(ZelMessageThreadTest, KeepsEachProducersOrderUnderSeveralProducers) {
    constexpr int kProducers = 8;
    constexpr int32_t kPerProducer = 2000;
    CRecordingThread thread;
    // A plain vector is enough, since after Start the handler thread alone touches it. The flag is
    // atomic because the test reads it as well.
    std::vector<int32_t> next(kProducers, 0);
    std::atomic<bool> inOrder{true};
    thread.onMessage = [&](CMessage& message) {
        int32_t value = -1;
        message.GetInt32(value);
        // Compares and counts in one step. A lost or swapped message gives a value that doesn't
        // match its producer's count.
        if (value != next[message.GetId()]++) {
            inOrder = false;
        }
    };
    thread.Start();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&thread, p] {
            for (int32_t i = 0; i < kPerProducer; ++i) {
                auto message = std::make_unique<CMessage>(static_cast<uint16_t>(p), 0, 0, 0);
                message->PutInt32(i);
                thread.PostMessage(std::move(message));
            }
        });
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    // 8 * 2000 = 16000 messages have to be handled before the stop, which would leave the rest in
    // the queue.
    ASSERT_TRUE(thread.WaitForHandled(kProducers * kPerProducer));
    thread.Stop();
    EXPECT_TRUE(inOrder.load());
}

// The text of the exception holds '<', '>' and '&' to show that they are escaped in the report.
TEST(ZelMessageThreadTest, ExceptionInHandlerIsReportedAndTheLoopGoesOn) {
    CZelMessageQueue reports;
    CRecordingThread thread;
    // The report goes to a queue of the test, separate from the one the thread reads.
    thread.SetErrorReportQueue(&reports);
    thread.onMessage = [](CMessage& message) {
        if (message.GetId() == 1) {
            throw std::runtime_error("lap <7> & more");
        }
    };
    thread.Start();
    thread.PostMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    thread.PostMessage(std::make_unique<CMessage>(2, 0, 0, 0));
    // One is enough: the throwing message isn't recorded, so the count is reached by the second,
    // which shows that the loop went on.
    ASSERT_TRUE(thread.WaitForHandled(1));
    thread.Stop();
    EXPECT_EQ(thread.Handled(), std::vector<int>{2});

    std::unique_ptr<CMessage> report = reports.GetMessage(false);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->GetId(), kErrorReportMessageId);
    EXPECT_EQ(report->GetDestinationModule(), 0);
    std::string message, system, stack, registers;
    // The strings have to be read in the order they were written: message, system, stack,
    // registers.
    report->GetString(message).GetString(system).GetString(stack).GetString(registers);
    EXPECT_FALSE(report->Failed());
    EXPECT_NE(message.find(" caused a C++ Exception (lap &lt;7&gt; &amp; more) (0xe06d7363)"),
              std::string::npos)
        << message;
    // rfind with position 0 can match only at the very start, so this checks a prefix.
    EXPECT_EQ(system.rfind("<system>\r\n", 0), 0u);
    EXPECT_EQ(stack.rfind("<stack>\r\n", 0), 0u);
    EXPECT_EQ(registers.rfind("<registers>\r\n", 0), 0u);
    // One exception makes one report.
    EXPECT_FALSE(reports.GetMessage(false));
}

}  // namespace
