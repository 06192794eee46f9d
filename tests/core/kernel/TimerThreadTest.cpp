/*
 * Checks CTimerThread by posting subscriptions to it and reading the ticks it puts into a plain
 * CZelMessageQueue that stands in for the kernel. Simulated time moves only when a test sets the
 * environment's clock, while the service polls in real time on its own thread, so Collect waits
 * for ticks by the steady clock. A tick is due when the counter divided by the interval gives a
 * new index, which is why the tests step to just before and exactly onto multiples of the
 * interval.
 */
#include "core/kernel/TimerThread.h"

#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Both differ from the subscriber's process 7 and computer 9, so a mix-up of source and
// destination shows.
constexpr uint32_t kOwnProcess = 4321;
constexpr uint64_t kOwnComputer = 0x0000AABBCCDDEEFF;
// A counter well away from 0, so that the first interval index of a new subscription differs
// from the "never ticked" index 0.
constexpr int64_t kStart = 1'000'000'000'000;

// Destination and token of one received tick; the source is checked in Read and not kept.
struct Tick {
    uint16_t module;
    uint32_t process;
    uint64_t computer;
    int64_t token;
};

class TimerThreadTest : public ::testing::Test {
protected:
    TimerThreadTest() : m_timer(&m_kernel, kOwnProcess, kOwnComputer) {
        // Set before Start, so the service thread never works with an earlier counter.
        m_env.Clock().Set(kStart);
        m_timer.Start();
    }
    ~TimerThreadTest() override { m_timer.Stop(); }

    void Subscribe(uint16_t module, int64_t token, int32_t intervalMs, uint32_t process = 7) {
        auto message = std::make_unique<CMessage>(CTimerThread::kSubscribe, 0, 0, 0);
        // The source of the subscription is the address its ticks go to.
        message->SetSource(module, process, 9);
        // Token first, then interval: the service reads them in this order.
        message->PutInt64(token).PutInt32(intervalMs);
        m_timer.PostMessage(std::move(message));
    }

    // Moves the clock and collects what the service sends.
    std::vector<Tick> AdvanceTo(int64_t counter, size_t expected) {
        m_env.Clock().Set(counter);
        return Collect(expected);
    }

    // Waits until the expected number of ticks is in (or a generous deadline passes), then a
    // few polling periods more, so that an unexpected extra tick is seen too.
    std::vector<Tick> Collect(size_t expected) {
        std::vector<Tick> ticks;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        bool settling = false;
        while (true) {
            while (auto message = m_kernel.GetMessage(false)) {
                ticks.push_back(Read(*message));
            }
            const auto now = std::chrono::steady_clock::now();
            // Settling begins only once, so further ticks cannot push the deadline out. With 0
            // expected it begins at once, and the call just watches for 50 ms. If ticks are
            // missing, the five seconds run out and the shorter list fails the caller's size
            // check.
            if (!settling && ticks.size() >= expected) {
                settling = true;
                deadline = now + 50ms;
            }
            if (now >= deadline) {
                return ticks;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    static Tick Read(CMessage& message) {
        EXPECT_EQ(message.GetId(), CTimerThread::kTick);
        EXPECT_EQ(message.GetSourceModule(), 0);
        EXPECT_EQ(message.GetSourceProcess(), kOwnProcess);
        EXPECT_EQ(message.GetSourceComputer(), kOwnComputer);
        Tick tick{message.GetDestinationModule(), message.GetDestinationProcess(),
                  message.GetDestinationComputer(), 0};
        message.Rewind();
        message.GetInt64(tick.token);
        EXPECT_FALSE(message.Failed());
        return tick;
    }

    CKernelTestEnvironment m_env;
    CZelMessageQueue m_kernel;
    CTimerThread m_timer;
};

TEST_F(TimerThreadTest, FirstTickComesAtOnceAddressedToTheSubscriber) {
    // 77 is the token; the process is the helper's default, 7.
    Subscribe(12, 77, 1000);
    const std::vector<Tick> ticks = Collect(1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].module, 12);
    EXPECT_EQ(ticks[0].process, 7u);
    EXPECT_EQ(ticks[0].computer, 9u);
    EXPECT_EQ(ticks[0].token, 77);
}

TEST_F(TimerThreadTest, TicksFollowMultiplesOfTheCounterWithoutMakingUpMissedOnes) {
    Subscribe(12, 1, 1000);
    ASSERT_EQ(Collect(1).size(), 1u);
    // kStart is a multiple of the 1,000,000 µs interval, with index 1,000,000. At 999,999 µs later
    // the index is unchanged, and one microsecond more makes it 1,000,001.
    EXPECT_TRUE(AdvanceTo(kStart + 999'999, 0).empty());
    EXPECT_EQ(AdvanceTo(kStart + 1'000'000, 1).size(), 1u);
    // Ten intervals pass unseen: one tick, not ten.
    EXPECT_EQ(AdvanceTo(kStart + 11'000'000, 1).size(), 1u);
}

TEST_F(TimerThreadTest, ShortIntervalIsRaisedToTheMinimum) {
    Subscribe(12, 1, 50);
    ASSERT_EQ(Collect(1).size(), 1u);
    // With 50 ms this would be the next interval; with 100 ms it is not.
    EXPECT_TRUE(AdvanceTo(kStart + 60'000, 0).empty());
    EXPECT_EQ(AdvanceTo(kStart + 100'000, 1).size(), 1u);
}

TEST_F(TimerThreadTest, IntervalBelowOneCancelsAndAnotherCancelChangesNothing) {
    Subscribe(12, 1, 1000);
    ASSERT_EQ(Collect(1).size(), 1u);
    Subscribe(12, 1, 0);
    // Also gives the service time to take in the cancellation; if the clock moved at once, a tick
    // could come before it.
    EXPECT_TRUE(Collect(0).empty());
    EXPECT_TRUE(AdvanceTo(kStart + 5'000'000, 0).empty());
    Subscribe(12, 1, -3);
    EXPECT_TRUE(Collect(0).empty());
    EXPECT_TRUE(AdvanceTo(kStart + 9'000'000, 0).empty());
}

// Three subscriptions that differ in module or token alone stay separate, and their ticks arrive
// in the order of subscribing.
TEST_F(TimerThreadTest, AddressAndTokenTogetherIdentifyASubscription) {
    Subscribe(12, 5, 1000);
    Subscribe(13, 5, 1000);
    Subscribe(12, 6, 1000);
    const std::vector<Tick> ticks = Collect(3);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].module, 12);
    EXPECT_EQ(ticks[0].token, 5);
    EXPECT_EQ(ticks[1].module, 13);
    EXPECT_EQ(ticks[1].token, 5);
    EXPECT_EQ(ticks[2].module, 12);
    EXPECT_EQ(ticks[2].token, 6);
}

TEST_F(TimerThreadTest, ChangingTheIntervalKeepsThePlaceInTheList) {
    Subscribe(20, 1, 1000);
    Subscribe(21, 1, 1000);
    ASSERT_EQ(Collect(2).size(), 2u);
    // The index counts in the new interval now, so the change itself ticks once.
    Subscribe(20, 1, 500);
    ASSERT_EQ(Collect(1).size(), 1u);
    // Module 20 goes from index 2,000,000 to 2,000,004 and module 21 from 1,000,000 to 1,000,002,
    // so each ticks once. Had the change removed and appended module 20, it would come second.
    const std::vector<Tick> ticks = AdvanceTo(kStart + 2'000'000, 2);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].module, 20);
    EXPECT_EQ(ticks[1].module, 21);
}

TEST_F(TimerThreadTest, IntervalsBeyondThirtyTwoBitMicrosecondsDoNotWrap) {
    constexpr int32_t kLongMs = 5'000'000;  // 5e9 µs does not fit 32 bits
    // Rounds down to a multiple of the interval, so that the next tick is a full 5e9 µs away.
    const int64_t aligned = (kStart / 5'000'000'000) * 5'000'000'000;
    m_env.Clock().Set(aligned);
    Subscribe(12, 1, kLongMs);
    ASSERT_EQ(Collect(1).size(), 1u);
    // Cut to 32 bits, the interval would be 705,032,704 µs and a tick would show up here.
    EXPECT_TRUE(AdvanceTo(aligned + 4'999'999'999, 0).empty());
    EXPECT_EQ(AdvanceTo(aligned + 5'000'000'000, 1).size(), 1u);
}

TEST_F(TimerThreadTest, TruncatedSubscriptionIsIgnored) {
    auto message = std::make_unique<CMessage>(CTimerThread::kSubscribe, 0, 0, 0);
    message->SetSource(12, 7, 9);
    // The token is there but the interval is missing, so no subscription may arise, not even its
    // immediate first tick.
    message->PutInt64(1);
    m_timer.PostMessage(std::move(message));
    EXPECT_TRUE(Collect(0).empty());
}

}  // namespace
