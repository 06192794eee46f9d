/*
 * Measures messages per second in two settings: through the queue of one message thread fed by
 * several producers, and with messages made on one thread and deleted on another without that
 * queue. In the first, producers post to a CCountingThread, which counts what it handles and
 * publishes its progress under a mutex, so the benchmark thread can wait for a round to finish. In
 * the second, whole vectors of owned messages are swapped between maker and deleter under one
 * mutex, with one condition variable serving both directions. Totals run on over the rounds and
 * are reported as a rate.
 */
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageThread.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMessagesPerRound = 200'000;

// Counts what it handles and tells the waiting benchmark when a round is through.
class CCountingThread : public CZelMessageThread {
public:
    // Stopping here comes before the members that HandleMessage uses are destroyed; the base
    // destructor would run after they are gone.
    ~CCountingThread() override { Stop(); }

    // Called while the thread is idle between rounds.
    void SetTarget(int64_t total) { m_target = total; }

    void WaitFor(int64_t total) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_reached >= total; });
    }

protected:
    void HandleMessage(std::unique_ptr<CMessage> message) override {
        int32_t value = 0;
        message->GetInt32(value);
        m_sum += value;
        // Publishing once per 1024 messages keeps locking rare. The exact target needs its own
        // test: 200,000 is 195 * 1024 + 320, so without it the first round would wait forever at
        // 199,680.
        if (++m_handled % 1024 == 0 || m_handled == m_target) {
            std::lock_guard lock(m_mutex);
            m_reached = m_handled;
            m_done.notify_all();
        }
    }

private:
    int64_t m_target = 0;
    int64_t m_handled = 0;  // the thread's own
    int64_t m_sum = 0;      // the thread's own
    std::mutex m_mutex;
    std::condition_variable m_done;
    int64_t m_reached = 0;  // guarded by m_mutex
};

// Small messages from 1, 4 or 8 producer threads through one queue to one message thread.
void BM_MessagesThroughOneThread(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const int64_t perProducer = kMessagesPerRound / producers;
    CCountingThread thread;
    thread.Start();
    int64_t total = 0;
    for (auto _ : state) {
        total += perProducer * producers;
        // Set before the round's producers exist, so the first message is already checked against
        // the new target. The count is never reset: the second round's target is 400,000.
        thread.SetTarget(total);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&thread, perProducer, p] {
                for (int64_t i = 0; i < perProducer; ++i) {
                    auto message = std::make_unique<CMessage>(static_cast<uint16_t>(p), 1, 0, 0);
                    message->PutInt32(static_cast<int32_t>(i));
                    thread.PostMessage(std::move(message));
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        thread.WaitFor(total);
    }
    thread.Stop();
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessagesThroughOneThread)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The life of a message alone, without the queue: made on one thread, deleted on another.
// Messages change hands a few hundred at a time, so the hand-over costs next to nothing.
void BM_MessagesMadeOnOneThreadDeletedOnAnother(benchmark::State& state) {
    constexpr size_t kHandOver = 256;
    using Messages = std::vector<std::unique_ptr<CMessage>>;
    std::mutex mutex;
    std::condition_variable changed;
    Messages handedOver;  // guarded by mutex
    bool done = false;    // guarded by mutex
    std::thread deleter([&] {
        Messages doomed;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !handedOver.empty() || done; });
                // The wait ended with nothing handed over, so done is set. A batch still pending
                // at that time is deleted first.
                if (handedOver.empty()) {
                    return;
                }
                doomed.swap(handedOver);
            }
            // Wakes the maker before the deleting starts, so both threads can work at once.
            changed.notify_all();
            doomed.clear();
        }
    });
    int64_t total = 0;
    for (auto _ : state) {
        Messages made;
        for (int64_t i = 0; i < kMessagesPerRound; ++i) {
            auto message = std::make_unique<CMessage>(1, 1, 0, 0);
            message->PutInt32(static_cast<int32_t>(i));
            made.push_back(std::move(message));
            if (made.size() == kHandOver) {
                {
                    std::unique_lock lock(mutex);
                    // The slot must be empty before the swap, so that made comes back empty and no
                    // batch is overwritten.
                    changed.wait(lock, [&] { return handedOver.empty(); });
                    handedOver.swap(made);
                }
                changed.notify_all();
            }
        }
        {
            // Hands over the rest: 200,000 is 781 * 256 + 64, so 64 messages remain after the full
            // batches.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return handedOver.empty(); });
            handedOver.swap(made);
        }
        changed.notify_all();
        total += kMessagesPerRound;
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    deleter.join();
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MessagesMadeOnOneThreadDeletedOnAnother)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
