// Unknown transponders arriving in bursts at the unrelated-transponder dialog: 500 codes in ten
// bursts of 50 rows of the run's unrelated view, each burst repeating half of the one before
// (a transponder seen again). Measured: the queue's de-duplication alone, beside a plain
// std::unordered_set taking the same codes; and the whole user-interface work of a burst of 500
// new codes at the dialog, from the view's update message to the dialog shown (the first
// pop-up), beside the same burst taken by the queue alone, without its window.
#include "console/timing/UnrelatedDialog.h"
#include "console/timing/UnrelatedQueue.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kCodes = 500;
constexpr uint32_t kBursts = 10;
constexpr uint32_t kFirstCode = 100'000;

// The codes as they arrive: burst b holds 50 codes, the first 25 of them repeated from burst b-1.
std::vector<std::vector<uint32_t>> Bursts() {
    std::vector<std::vector<uint32_t>> bursts(kBursts);
    uint32_t next = kFirstCode;
    for (uint32_t b = 0; b < kBursts; ++b) {
        const uint32_t size = kCodes / kBursts;
        if (b > 0) {
            bursts[b].assign(bursts[b - 1].end() - size / 2, bursts[b - 1].end());
        }
        while (bursts[b].size() < size) {
            bursts[b].push_back(next++);
        }
    }
    return bursts;
}

std::vector<resultviews::UnrelatedRow> Rows(uint32_t first, uint32_t count) {
    std::vector<resultviews::UnrelatedRow> rows;
    for (uint32_t code = first; code < first + count; ++code) {
        rows.push_back({static_cast<int32_t>(code), code, 1, "Start/Finish"});
    }
    return rows;
}

class NoMessages : public IMessageBox {
public:
    int Show(QWidget*, const std::string&, const std::string&, unsigned) override { return 1; }
};

void BM_QueueDeduplicatesBursts(benchmark::State& state) {
    ResultManagerEcho echo;
    echo.Load();
    NoMessages box;
    UnrelatedQueue queue(echo.Comm(), box);
    const std::vector<std::vector<uint32_t>> bursts = Bursts();
    for (auto _ : state) {
        queue.Clear();
        for (const std::vector<uint32_t>& burst : bursts) {
            for (const uint32_t code : burst) {
                queue.Queue(code);
            }
        }
        benchmark::DoNotOptimize(queue.GetCount());
    }
    state.counters["queued"] = static_cast<double>(queue.GetCount());
}
BENCHMARK(BM_QueueDeduplicatesBursts)->Unit(benchmark::kMicrosecond);

void BM_SetTakesTheSameCodes(benchmark::State& state) {
    std::unordered_set<uint32_t> set;
    const std::vector<std::vector<uint32_t>> bursts = Bursts();
    for (auto _ : state) {
        set.clear();
        for (const std::vector<uint32_t>& burst : bursts) {
            for (const uint32_t code : burst) {
                set.insert(code);
            }
        }
        benchmark::DoNotOptimize(set.size());
    }
    state.counters["queued"] = static_cast<double>(set.size());
}
BENCHMARK(BM_SetTakesTheSameCodes)->Unit(benchmark::kMicrosecond);

// A run open in the dialog (or in the queue alone), whose unrelated view takes
// a burst of 500 new codes per iteration and lets them go again outside the timing.
class Burst {
public:
    explicit Burst(bool withDialog) {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        m_echo.SetUnrelated(kRun, {});
        if (withDialog) {
            m_dialog = std::make_unique<CUnrelatedDialog>(&m_main);
            m_dialog->Init(nullptr, &m_echo.Comm(), nullptr, nullptr);
            m_dialog->SetRun(m_echo.Comm().FindRun(kRun));
        } else {
            m_queue = std::make_unique<UnrelatedQueue>(m_echo.Comm(), m_box);
            m_queue->SetRun(m_echo.Comm().FindRun(kRun));
        }
        m_echo.Answer();
    }
    ~Burst() {
        m_dialog.reset();
        m_queue.reset();
        CZelStyleTable::SetCurrent(nullptr);
    }
    void Arrive(uint32_t first) { m_echo.DeliverUnrelatedAdded(kRun, Rows(first, kCodes)); }
    void Leave(uint32_t first) {
        m_echo.DeliverUnrelatedRemoved(kRun, Rows(first, kCodes));
        if (m_dialog) {
            m_dialog->GetQueue()->Clear();
            m_dialog->ShowNext();
        }
    }
    bool Shown() const { return m_dialog != nullptr && m_dialog->isVisible(); }

private:
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    NoMessages m_box;
    QWidget m_main;
    std::unique_ptr<CUnrelatedDialog> m_dialog;
    std::unique_ptr<UnrelatedQueue> m_queue;
};

void BM_BurstToFirstPopUp(benchmark::State& state) {
    Burst burst(true);
    for (auto _ : state) {
        burst.Arrive(kFirstCode);
        benchmark::DoNotOptimize(burst.Shown());
        state.PauseTiming();
        if (!burst.Shown()) {
            state.SkipWithError("the dialog did not pop up");
            break;
        }
        burst.Leave(kFirstCode);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BurstToFirstPopUp)->Unit(benchmark::kMillisecond);

void BM_BurstIntoTheQueueAlone(benchmark::State& state) {
    Burst burst(false);
    for (auto _ : state) {
        burst.Arrive(kFirstCode);
        state.PauseTiming();
        burst.Leave(kFirstCode);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BurstIntoTheQueueAlone)->Unit(benchmark::kMillisecond);

}  // namespace
