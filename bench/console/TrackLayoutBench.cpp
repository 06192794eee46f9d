// A track configuration of 254 timelines and 100 sections (the most timelines a track holds):
// its file parsed, and parsed and applied to a track of a result-manager client answered by the
// result manager stand-in. The track holds nothing yet (every record added), the same
// configuration with every name changed (every record modified), or the same configuration
// (nothing sent). The baseline is the XML document class's parse of the same bytes. The messages
// counter is the number of messages the application sent.
#include "console/setup/TrackLayout.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/Track.h"
#include "tests/console/setup/LayoutBuilder.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr uint32_t kTrack = 7;
constexpr size_t kTimelines = 254;
constexpr size_t kSections = 100;

std::string LayoutBytes() {
    return layouts::Numbered(kTimelines, kSections)->Write();
}

void BM_XmlDocumentParse(benchmark::State& state) {
    const std::string bytes = LayoutBytes();
    for (auto _ : state) {
        CXmlDocument document;
        benchmark::DoNotOptimize(document.SetDocumentUtf8(bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_XmlDocumentParse)->Unit(benchmark::kMillisecond);

void BM_TrackLayoutParse(benchmark::State& state) {
    const std::string bytes = LayoutBytes();
    for (auto _ : state) {
        CTrackLayout layout("Tracks\\numbered.xml");
        benchmark::DoNotOptimize(layout.Parse(bytes));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_TrackLayoutParse)->Unit(benchmark::kMillisecond);

// What the track holds before the configuration is applied.
enum class Held { Nothing, Renamed, Same };

void BM_TrackLayoutParseAndApply(benchmark::State& state) {
    const Held held = static_cast<Held>(state.range(0));
    const std::string bytes = LayoutBytes();
    ResultManagerEcho rm;
    rm.Load();
    rm.Deliver(DM_AddTrack, [](CVxBuffer& b) { ServerForms::PutTrack(b, kTrack, "Numbered"); });
    CTrack& track = *rm.Comm().FindTrack(kTrack);
    CData& data = rm.Comm().GetStore();
    if (held != Held::Nothing) {
        const std::unique_ptr<CTrackLayout> before = layouts::Numbered(kTimelines, kSections);
        if (held == Held::Renamed) {
            for (CModifyTimeline* t = before->GetFirstTimeline(); t != nullptr;
                 t = before->GetNextTimeline()) {
                t->SetName(t->GetName() + " old");
            }
            for (CModifySection* s = before->GetFirstSection(); s != nullptr;
                 s = before->GetNextSection()) {
                s->SetName(s->GetName() + " old");
            }
        }
        before->ApplyToTrack(data, track, false);
        rm.Answer();
    }
    // The track stays as it is: the stand-in is not asked to answer what the runs send.
    size_t messages = 0;
    for (auto _ : state) {
        CTrackLayout layout("Tracks\\numbered.xml");
        layout.Parse(bytes);
        messages = layout.ApplyToTrack(data, track, false);
        state.PauseTiming();
        rm.ClearSent();
        state.ResumeTiming();
    }
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["timelines"] = static_cast<double>(track.GetTimelines().GetCount());
}
BENCHMARK(BM_TrackLayoutParseAndApply)
    ->Arg(static_cast<int>(Held::Nothing))
    ->Arg(static_cast<int>(Held::Renamed))
    ->Arg(static_cast<int>(Held::Same))
    ->Unit(benchmark::kMillisecond);

}  // namespace
