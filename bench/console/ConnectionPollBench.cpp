// What the Setup tab's once-a-second timers cost while nothing happens: one poll of the
// connection-lost dialog over 40 connected decoders (the number of lost ones read and compared,
// the dialog left hidden), beside the bare comparison of its rules. A poll costs a few
// microseconds, a millionth of the second between two polls.
#include "console/setup/ConnectionLostWatch.h"
#include "console/setup/ReconnectDecoderDialog.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_WatchRulesAlone(benchmark::State& state) {
    ConnectionLostWatch watch;
    bool visible = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(watch.Poll(0, visible));
    }
}
BENCHMARK(BM_WatchRulesAlone);

void BM_IdlePoll(benchmark::State& state) {
    DecoderManagerScript script;
    std::vector<DecoderManagerScript::Decoder> decoders;
    std::vector<DecoderManagerScript::Port> ports;
    for (uint32_t id = 1; id <= 40; ++id) {
        DecoderManagerScript::Decoder decoder;
        decoder.id = id;
        decoder.values.name = "Decoder " + std::to_string(id);
        decoder.values.deviceClass = 0;
        decoder.values.type = 3;
        decoder.values.state = 1;
        decoder.values.linkId = 100 + id;
        decoder.values.present = 1;
        decoder.values.timelineId = 0xFFFFFFFF;
        decoder.values.sideBoxNumber = 0xFFFFFFFF;
        decoder.values.ipAddress = 10u | ((10u + id) << 24);
        decoders.push_back(decoder);
        ports.push_back({100 + id, "10.0.0.9", 5403, true});
    }
    script.Connect(ports, decoders);
    CReconnectDecoderDialog dialog(script.Comm());
    dialog.InitDialog();
    for (auto _ : state) {
        dialog.Poll();
    }
    state.counters["visible"] = dialog.isVisible() ? 1 : 0;
}
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
