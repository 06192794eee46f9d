// The timeline list's repaint every second with 12 timelines, each served by a connected loop
// with a noise history of 200 status entries, beside the same repaint without any history, and
// the repaint right after every decoder reported a new status (each noise graph made again).
#include "console/decoders/DMTimelineListBox.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/DMStatus.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kTimelines = 12;
constexpr int kHistory = 200;

class TwelveTimelines : public CBaseTrack {
public:
    TwelveTimelines() {
        for (uint32_t i = 0; i < kTimelines; ++i) {
            auto* timeline = new CBaseTimeline;
            timeline->SetId(257 + i);
            timeline->SetShortName("T" + std::to_string(i + 1));
            timeline->SetName("Timeline " + std::to_string(i + 1));
            timeline->SetOrder(static_cast<uint8_t>(i + 1));
            m_timelineMap.SetAt(timeline->GetId(), timeline);
            m_timelines.Add(timeline);
        }
    }
};

// A connected loop on every timeline, with as many status entries as asked.
class Loops {
public:
    explicit Loops(int history) {
        std::vector<DecoderManagerScript::Port> ports;
        std::vector<DecoderManagerScript::Decoder> decoders;
        for (uint32_t id = 1; id <= kTimelines; ++id) {
            DecoderManagerScript::Decoder decoder;
            decoder.id = id;
            decoder.values.name = "Loop " + std::to_string(id);
            decoder.values.deviceClass = 0;
            decoder.values.linkId = 1000 + id;
            decoder.values.timelineId = 256 + id;
            decoder.values.secondTimelineId = 0xFFFFFFFF;
            decoder.values.ipAddress = 0x0000000A | (id << 24);
            decoders.push_back(decoder);
            ports.push_back({1000 + id, "10.0.0." + std::to_string(id), 5403, true});
        }
        m_script.Connect(ports, decoders);
        for (uint32_t id = 1; id <= kTimelines; ++id) {
            m_script.DecoderTimes(id, {0, 0, 0, 0, 0, 0}, 1);
        }
        for (int round = 0; round < history; ++round) {
            Report();
        }
    }
    // One status entry from every loop, as the server passes them on.
    void Report() {
        ++m_round;
        for (uint32_t id = 1; id <= kTimelines; ++id) {
            CDMStatus status;
            status.SetDecoderId(id);
            status.SetNoise(static_cast<uint16_t>((id * 31 + m_round * 17) % 90));
            status.SetGpsState(CDMStatus::kStateOk);
            status.SetClockState(CDMStatus::kStateOk);
            status.SetSatellites(8);
            m_script.StatusSample(status);
        }
    }
    CDMComm& Comm() { return m_script.Comm(); }

private:
    DecoderManagerScript m_script;
    uint32_t m_round = 0;
};

void Repaint(benchmark::State& state, int history, bool newStatus) {
    TwelveTimelines track;
    Loops loops(history);
    CDMTimelineListBox list;
    list.resize(720, static_cast<int>(kTimelines) * 70 + 4);
    list.Attach(&loops.Comm(), nullptr);
    list.SetTrack(&track);
    list.show();
    benchmark::DoNotOptimize(list.grab());  // the first painting makes the cached layers
    for (auto _ : state) {
        if (newStatus) {
            state.PauseTiming();
            loops.Report();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(list.grab());  // what the timer's repaint paints
    }
}

void BM_RepaintWithHistory(benchmark::State& state) {
    Repaint(state, kHistory, false);
}
BENCHMARK(BM_RepaintWithHistory)->Unit(benchmark::kMillisecond);

void BM_RepaintWithoutHistory(benchmark::State& state) {
    Repaint(state, 0, false);
}
BENCHMARK(BM_RepaintWithoutHistory)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterNewStatus(benchmark::State& state) {
    Repaint(state, kHistory, true);
}
BENCHMARK(BM_RepaintAfterNewStatus)->Unit(benchmark::kMillisecond);

}  // namespace
