// The decoder table's two-second refresh with 150 decoders on the track, 10 of them selected:
// the sort keeping the selection and the repaint of the rows in view, beside a bare sort of the
// same rows by the same rules. The decoder list box of the connection dialogs painting 60 lines,
// each looking its record up, beside a bare sort of the same lines.
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DMDecoderListCtrl.h"
#include "console/decoders/DecoderListBoxModel.h"
#include "console/decoders/DecoderListModel.h"
#include "core/comm/DMComm.h"
#include "core/model/BaseTimeline.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDecoders = 150;
constexpr uint32_t kSelected = 10;

// A track's worth of connected loops, each on its own port, with moving clock values.
class Track {
public:
    Track() {
        std::vector<DecoderManagerScript::Port> ports;
        std::vector<DecoderManagerScript::Decoder> decoders;
        for (uint32_t id = 1; id <= kDecoders; ++id) {
            DecoderManagerScript::Decoder decoder;
            decoder.id = id;
            decoder.values.name = "Loop " + std::to_string(id);
            decoder.values.deviceClass = 0;
            decoder.values.linkId = 1000 + id;
            decoder.values.present = 1;
            decoder.values.hidden = 0;
            decoder.values.timelineId = 257 + (id % 12);
            decoder.values.ipAddress = 0x0000000A | ((id & 0xFF) << 24) | ((id >> 8) << 16);
            decoders.push_back(decoder);
            ports.push_back({1000 + id, "10.0.0." + std::to_string(id), 5403, true});
        }
        VdmTimebase timebase;
        timebase.value = 1;
        m_script.Connect(ports, decoders, timebase);
        Tick();
    }
    // New clock values for every decoder, as the server sends them while racing.
    void Tick() {
        ++m_round;
        for (uint32_t id = 1; id <= kDecoders; ++id) {
            const int64_t lag = static_cast<int64_t>((id * 7919 + m_round * 104729) % 5000);
            m_script.DecoderTimes(id, {100, 0, lag, 0, 36'000'000'000 - lag, 36'000'000'000}, 1);
        }
    }
    CDMComm& Comm() { return m_script.Comm(); }

private:
    DecoderManagerScript m_script;
    uint32_t m_round = 0;
};

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Paints what the list asked to have drawn again, as the event loop would.
void PaintPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The refresh after a round of clock values: the rows the values changed are painted before
// (their notifications asked for them); timed is the sort keeping the selection and the paint of
// the rows it asked for, or, as a reference, a paint of every row in view.
void Refresh(benchmark::State& state, bool paintEveryRow) {
    Track track;
    CDMDecoderListCtrl list;
    list.resize(1280, 800);
    list.Attach(&track.Comm(), 4, false);
    list.ShowColumn(DecoderListModel::kLagColumn);
    list.ShowColumn(DecoderListModel::kRtcDiffColumn);
    list.SetSortColumn(DecoderListModel::kLagColumn, true);
    for (uint32_t i = 0; i < kSelected; ++i) {
        list.SetRowSelected(static_cast<int>(i * (kDecoders / kSelected)), true);
    }
    list.show();
    PaintPending();
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    int paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        track.Tick();
        PaintPending();
        paints -= counter.paints;
        state.ResumeTiming();
        list.Refresh();
        if (paintEveryRow) {
            benchmark::DoNotOptimize(list.grab());
        } else {
            PaintPending();
        }
        paints += counter.paints;
    }
    // The viewport paints the timed part made: at least one per refresh.
    state.counters["paints"] =
        benchmark::Counter(static_cast<double>(paints), benchmark::Counter::kAvgIterations);
}

void BM_RefreshKeepingSelection(benchmark::State& state) {
    Refresh(state, false);
}
BENCHMARK(BM_RefreshKeepingSelection)->Unit(benchmark::kMillisecond);

void BM_RefreshPaintingEveryRow(benchmark::State& state) {
    Refresh(state, true);
}
BENCHMARK(BM_RefreshPaintingEveryRow)->Unit(benchmark::kMillisecond);

void BM_BareSort(benchmark::State& state) {
    Track track;
    CDMComm& comm = track.Comm();
    DecoderListModel model(
        [&comm](uint32_t id) -> const CDMDecoder* { return comm.FindDecoder(id); }, 4);
    for (uint32_t id = 1; id <= kDecoders; ++id) {
        model.UpdateDecoder(id);
    }
    for (auto _ : state) {
        state.PauseTiming();
        track.Tick();
        state.ResumeTiming();
        model.Sort(DecoderListModel::kLagColumn, true);
        benchmark::DoNotOptimize(model.Rows().data());
    }
}
BENCHMARK(BM_BareSort)->Unit(benchmark::kMillisecond);

// A dialog's worth of devices the network sees: 60 loops without port, one on the timeline.
class NotConfigured {
public:
    static constexpr uint32_t kLines = 60;
    static constexpr uint32_t kTimeline = 257;

    NotConfigured() {
        std::vector<DecoderManagerScript::Decoder> decoders;
        for (uint32_t id = 1; id <= kLines; ++id) {
            DecoderManagerScript::Decoder decoder;
            decoder.id = id;
            decoder.values.name = "Loop " + std::to_string(id);
            decoder.values.deviceClass = id % 4 == 0 ? 3 : 0;
            decoder.values.type = id % 2 == 0 ? 4 : 1;
            decoder.values.state = id % 3 == 0 ? 1 : 0;
            decoder.values.linkId = 0xFFFFFFFF;
            decoder.values.present = 1;
            decoder.values.hidden = 0;
            decoder.values.timelineId = id == 7 ? kTimeline : 1025;
            decoder.values.ipAddress = 0x0000000A | ((id & 0xFF) << 24);
            decoders.push_back(decoder);
        }
        m_script.Connect({}, decoders);
        m_timeline.SetId(kTimeline);
    }
    CDMComm& Comm() { return m_script.Comm(); }
    const CBaseTimeline* Timeline() const { return &m_timeline; }

private:
    DecoderManagerScript m_script;
    CBaseTimeline m_timeline;
};

void BM_ListBoxPaint(benchmark::State& state) {
    NotConfigured devices;
    CDMDecoderListBox box;
    box.resize(480, static_cast<int>(NotConfigured::kLines) * 60 + 4);  // every line in view
    box.Fill(&devices.Comm(), {0, 3}, 2, devices.Timeline(), "");
    box.SelectItem(7);
    box.show();
    if (box.GetItemCount() != static_cast<int>(NotConfigured::kLines)) {
        state.SkipWithError("not every device listed");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(box.grab());
    }
}
BENCHMARK(BM_ListBoxPaint)->Unit(benchmark::kMillisecond);

void BM_ListBoxBareSort(benchmark::State& state) {
    NotConfigured devices;
    CDMComm& comm = devices.Comm();
    const DecoderListBoxModel rules({0, 3}, 2, NotConfigured::kTimeline, "");
    std::vector<uint32_t> reversed;
    for (uint32_t id = NotConfigured::kLines; id >= 1; --id) {
        reversed.push_back(id);
    }
    for (auto _ : state) {
        std::vector<uint32_t> lines = reversed;
        std::stable_sort(lines.begin(), lines.end(), [&](uint32_t a, uint32_t b) {
            return rules.SortKey(*comm.FindDecoder(a)) < rules.SortKey(*comm.FindDecoder(b));
        });
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ListBoxBareSort)->Unit(benchmark::kMillisecond);

}  // namespace
