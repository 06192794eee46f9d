// The decoder message list taking 1,000,000 log items as the setup view hands them on, up to and
// far past its ring of 10,000, beside a bare insert of the same items into the ring alone; the
// resident memory after the first 10,000 and at the end, which must stay flat (target under 2 µs
// per item). Also the latency from a live passing at the decoder manager's client to the beep
// player's call on the sound thread, through the passing counter window.
#include "bench/Percentile.h"
#include "bench/ProcessMemory.h"
#include "console/timing/BoundedRing.h"
#include "console/timing/LogListCtrl.h"
#include "console/timing/PassingCounterDialog.h"
#include "core/kernel/LogItem.h"
#include "core/model/BasePassing.h"
#include "platform/audio/IBeepPlayer.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QCheckBox>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kItems = 1'000'000;
constexpr int kWarmItems = 10'000;

// A spread of what reaches the list: mostly decoder messages it keeps, some it leaves out.
std::vector<CLogItem> Items() {
    std::vector<CLogItem> items;
    for (int i = 0; i < 64; ++i) {
        CLogItem item(i % 7 == 0 ? "syncat" : "decoder",
                      "Decoder 0A-5C-E1 reports loop " + std::to_string(i) + " noise above limit",
                      static_cast<uint8_t>(i % 8 == 0 ? 100 : 40), 0x123400u + i);
        item.SetTime(int64_t{36'000 + i} * 1'000'000);
        items.push_back(item);
    }
    return items;
}

void BM_LogItemsIntoTheList(benchmark::State& state) {
    const std::vector<CLogItem> items = Items();
    EnglishLanguage english;
    TestProfile profile;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CLogListCtrl>();
        list->resize(600, 400);
        list->SetupColumns();
        list->show();
        state.ResumeTiming();
        long warmKb = 0;
        for (int i = 0; i < kItems; ++i) {
            list->AddLogItem(items[static_cast<size_t>(i) % items.size()]);
            if (i == kWarmItems) {
                state.PauseTiming();
                warmKb = StatusKb("VmRSS:");
                state.ResumeTiming();
            }
        }
        state.PauseTiming();
        state.counters["rss_kb_at_10k"] = static_cast<double>(warmKb);
        state.counters["rss_kb_at_end"] = static_cast<double>(StatusKb("VmRSS:"));
        state.counters["rows"] = static_cast<double>(list->Items().Size());
        list.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_item"] = benchmark::Counter(
        static_cast<double>(kItems) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogItemsIntoTheList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareRingInsert(benchmark::State& state) {
    const std::vector<CLogItem> items = Items();
    for (auto _ : state) {
        BoundedRing<CLogItem> ring(LogItemList::kCapacity);
        for (int i = 0; i < kItems; ++i) {
            ring.Push(items[static_cast<size_t>(i) % items.size()]);
        }
        benchmark::DoNotOptimize(ring.Size());
    }
    state.counters["us_per_item"] = benchmark::Counter(
        static_cast<double>(kItems) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareRingInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

// A device that notes when it was asked to play.
struct Calls {
    std::mutex mutex;
    std::condition_variable called;
    std::vector<std::chrono::steady_clock::time_point> times;  // guarded by mutex
};

class TimedPlayer : public IBeepPlayer {
public:
    explicit TimedPlayer(std::shared_ptr<Calls> calls) : m_calls(std::move(calls)) {}
    Status Open(const Format&) override { return {}; }
    Status Play(const int16_t*, size_t) override {
        {
            std::lock_guard lock(m_calls->mutex);
            m_calls->times.push_back(std::chrono::steady_clock::now());
        }
        m_calls->called.notify_all();
        return {};
    }
    void Close() override {}

private:
    std::shared_ptr<Calls> m_calls;
};

void BM_PassingToBeepPlayer(benchmark::State& state) {
    EnglishLanguage english;
    TestProfile profile;
    profile.Profile().WriteProfileInt("Operator", "BeepOnPassing", 1);
    DecoderManagerScript decoders;
    decoders.Connect({}, {DecoderManagerScript::Decoder{1, {}}});
    ResultManagerEcho echo;
    echo.Load();
    auto calls = std::make_shared<Calls>();
    CPassingCounterDialog counter(nullptr, &decoders.Comm(), &echo.Comm(), nullptr,
                                  std::make_unique<TimedPlayer>(calls));
    counter.InitDialog();
    std::vector<int64_t> latencies;
    uint32_t id = 0;
    for (auto _ : state) {
        CBasePassing passing(++id);
        passing.SetDecoderId(1);
        const auto start = std::chrono::steady_clock::now();
        decoders.SinglePassing(passing);
        std::unique_lock lock(calls->mutex);
        calls->called.wait(lock, [&] { return calls->times.size() == id; });
        const auto latency = calls->times.back() - start;
        lock.unlock();
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
        latencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(latency).count());
        // Out of the measure: the beep's period runs out before the next passing.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(CPassingBeep::kPeriodMs + 5));
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Percentile(latencies, 0.5);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
}
BENCHMARK(BM_PassingToBeepPlayer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
