// The data feed's two largest messages through the generated code: a result update of 100 rows
// with 10 sections and 6 driver slots each, and a lap update of 10,000 rows, each serialised the
// way the feed's builders do (the size, then an array of exactly that size) and parsed back the
// way a client does (into a fresh View on the heap, and on an arena). Reported beside
// each: its bytes per row, and the bytes per row of the same rows in the server's own view-row
// message as the console receives them, one cell per column.
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/distribution/protobuf/SampleViews.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vm = ViewMessages;

constexpr int kResultRows = 100;
constexpr int kSections = 10;
constexpr int kDrivers = 6;
constexpr int kLapRows = 10'000;

// The text the server sends with a time cell: m:ss.fff, empty for no time.
std::string TimeText(int64_t us) {
    if (us == SampleViews::kNoTime) {
        return "";
    }
    char text[32];
    const int64_t ms = (us < 0 ? -us : us) / 1000;
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", us < 0 ? "-" : "",
                  static_cast<long long>(ms / 60000), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

Bytes Time(int64_t us) {
    return vm::TimeCell(us, TimeText(us));
}

Bytes Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return vm::DoubleCell(value, text);
}

// A split difference back in the one cell it came from.
Bytes Diff(int32_t laps, int64_t time) {
    const int64_t value = static_cast<int64_t>(
        (static_cast<uint64_t>(static_cast<uint16_t>(laps)) << 48) | static_cast<uint64_t>(time));
    return vm::DiffCell(value, laps != 0 ? std::to_string(laps) + " L" : TimeText(time));
}

Bytes ResultRowCells(const TramoxViewResults::ResultViewRow& r) {
    const TramoxBaseMessages::CompetitorInformation& c = r.competitor();
    const TramoxBaseMessages::CompetitorInformationExtra& e = c.extra_info();
    const TramoxBaseMessages::BestTimes& b = r.best_times();
    const TramoxBaseMessages::PitInfo& p = r.pit_info();
    std::vector<Bytes> cells = {vm::DWordCell(1),
                                vm::DWordCell(r.position()),
                                vm::DWordCell(r.position_in_class()),
                                vm::StringCell(c.number()),
                                vm::StringCell(c.first_name()),
                                vm::StringCell(c.last_name()),
                                vm::StringCell(c.name()),
                                vm::StringCell(c.class_()),
                                vm::StringCell(c.car_registration_number()),
                                vm::StringCell(c.driver_registration_number()),
                                vm::TransponderCell({1234567, 2345678}, c.transponders()),
                                vm::StringCell(c.label()),
                                vm::DWordCell(c.main_transponder()),
                                Number(e.points()),
                                vm::StringCell(e.comment()),
                                vm::DWordCell(e.start_position()),
                                vm::StringCell(e.starting_grid_comment()),
                                vm::IntegerCell(e.is_hidden()),
                                vm::StringCell(e.status()),
                                Time(b.best_lap_time()),
                                Number(b.best_speed()),
                                vm::IntegerCell(b.best_in_lap()),
                                Time(b.best_time_of_day()),
                                Time(b.second_best_time()),
                                Number(b.second_best_speed()),
                                vm::IntegerCell(b.second_best_in_lap()),
                                Time(r.last_lap_time()),
                                Time(r.second_last_lap_time()),
                                Time(r.third_last_lap_time()),
                                Time(r.average_lap_time()),
                                Number(r.last_speed()),
                                Time(r.pace()),
                                vm::IntegerCell(r.lap()),
                                Time(r.elapsed_time()),
                                Number(r.total_distance()),
                                Number(r.average_speed()),
                                Diff(r.diff_laps(), r.diff_time()),
                                Diff(r.gap_laps(), r.gap_time()),
                                Diff(r.gap_behind_laps(), r.gap_behind_time()),
                                vm::StringCell(r.number_behind()),
                                Time(r.time_of_day()),
                                vm::DWordCell(r.last_passing_timeline()),
                                Time(r.last_passing_time()),
                                Time(r.diff_last_lap_time()),
                                Time(r.diff_personal_best()),
                                vm::DWordCell(r.laps_led()),
                                vm::IntegerCell(r.has_passings()),
                                vm::IntegerCell(r.has_manuals()),
                                vm::IntegerCell(r.has_penalties()),
                                vm::IntegerCell(r.is_finished()),
                                Time(r.finish_time_correction()),
                                vm::DWordCell(p.no_pits_stops()),
                                vm::IntegerCell(p.last_pit_lap()),
                                vm::IntegerCell(p.laps_since_pit()),
                                Time(p.stint_time()),
                                Time(p.total_stint_time())};
    for (const TramoxBaseMessages::CompetitorAdditionalField& field : c.additional_field()) {
        cells.push_back(vm::StringCell(field.value()));
    }
    for (const auto* sections : {&r.section(), &r.best_section()}) {
        for (const TramoxBaseMessages::Section& s : *sections) {
            cells.push_back(s.speed() != 0 ? Number(s.speed()) : Time(s.time()));
        }
    }
    for (const TramoxBaseMessages::DriverInfo& d : r.driver_info()) {
        cells.push_back(Time(d.best_lap_time()));
        cells.push_back(vm::IntegerCell(d.best_in_lap()));
        cells.push_back(vm::IntegerCell(d.laps()));
    }
    return vm::Row(static_cast<int32_t>(r.row_id()), 0, vm::Cat(cells));
}

Bytes LapRowCells(const TramoxViewLapTimes::LapTimesViewRow& r) {
    // The flag word carries the flag, the special flag, the lap state and the manual mark.
    const uint32_t flags = r.lap_state() | (r.is_manual_lap() ? 3u << 2 : 0u) |
                           static_cast<uint32_t>(r.flag()) << 16 |
                           static_cast<uint32_t>(r.flag_special()) << 19;
    return vm::Row(
        static_cast<int32_t>(r.unique_id()), 0,
        vm::Cat({vm::DWordCell(r.competitor_id()),
                 vm::TransponderCell({r.transponder()}, std::to_string(r.transponder())),
                 vm::DWordCell(r.timeline_id()), vm::IntegerCell(r.hits()),
                 vm::IntegerCell(r.strength()), vm::IntegerCell(r.noise()),
                 vm::IntegerCell(r.driver_id()), vm::IntegerCell(r.lap()),
                 vm::IntegerCell(r.lap_leader()), Time(static_cast<int64_t>(r.laptime())),
                 Number(r.speed()), Time(static_cast<int64_t>(r.time_of_day())),
                 Time(static_cast<int64_t>(r.elapsed_time())),
                 Time(static_cast<int64_t>(r.photocell_time_of_day())), vm::DWordCell(flags)}));
}

TramoxViews::View ResultUpdate() {
    TramoxViews::View view;
    SampleViews::FillResultView(*view.mutable_result_view(), kResultRows, kSections, kDrivers);
    return view;
}

TramoxViews::View LapUpdate() {
    TramoxViews::View view;
    SampleViews::FillLapTimesView(*view.mutable_lap_times_view(), kLapRows);
    return view;
}

// Bytes per row of the view-row message's row block holding the same rows.
double ViewRowBytesPerRow(const TramoxViews::View& view) {
    std::vector<Bytes> rows;
    if (view.has_result_view()) {
        for (const auto& row : view.result_view().result_view_row()) {
            rows.push_back(ResultRowCells(row));
        }
    } else {
        for (const auto& row : view.lap_times_view().lap_times_view_row()) {
            rows.push_back(LapRowCells(row));
        }
    }
    return static_cast<double>(vm::Update({}, rows).size()) / static_cast<double>(rows.size());
}

void ReportSizes(benchmark::State& state, const TramoxViews::View& view, int rows) {
    state.counters["bytes_per_row"] =
        static_cast<double>(view.ByteSizeLong()) / static_cast<double>(rows);
    state.counters["view_row_bytes_per_row"] = ViewRowBytesPerRow(view);
}

// As the builders do: the size, then the bytes written into an array of exactly that size.
void Serialise(benchmark::State& state, const TramoxViews::View& view, int rows) {
    for (auto _ : state) {
        const size_t size = view.ByteSizeLong();
        std::vector<uint8_t> bytes(size);
        view.SerializeWithCachedSizesToArray(bytes.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportSizes(state, view, rows);
}

// Into a fresh View each time: on the heap, where freeing the parsed View is left out of the time,
// or on an arena (one block per record, which the generated classes offer to clients that read
// many records), freed within the time.
void Parse(benchmark::State& state, const TramoxViews::View& view, int rows, bool onArena) {
    const std::string bytes = view.SerializeAsString();
    google::protobuf::ArenaOptions options;
    options.start_block_size = bytes.size() * 4;
    for (auto _ : state) {
        bool parsed = false;
        if (onArena) {
            google::protobuf::Arena arena(options);
            auto* record = google::protobuf::Arena::CreateMessage<TramoxViews::View>(&arena);
            parsed = record->ParseFromString(bytes);
            benchmark::DoNotOptimize(record);
        } else {
            auto record = std::make_unique<TramoxViews::View>();
            parsed = record->ParseFromString(bytes);
            benchmark::DoNotOptimize(record.get());
            state.PauseTiming();
            record.reset();
            state.ResumeTiming();
        }
        if (!parsed) {
            state.SkipWithError("the bytes did not parse");
            break;
        }
    }
    ReportSizes(state, view, rows);
}

void BM_ResultViewSerialise(benchmark::State& state) {
    Serialise(state, ResultUpdate(), kResultRows);
}
BENCHMARK(BM_ResultViewSerialise)->Unit(benchmark::kMicrosecond);

void BM_ResultViewParse(benchmark::State& state) {
    Parse(state, ResultUpdate(), kResultRows, false);
}
BENCHMARK(BM_ResultViewParse)->Unit(benchmark::kMicrosecond);

void BM_ResultViewParseOnArena(benchmark::State& state) {
    Parse(state, ResultUpdate(), kResultRows, true);
}
BENCHMARK(BM_ResultViewParseOnArena)->Unit(benchmark::kMicrosecond);

void BM_LapTimesViewSerialise(benchmark::State& state) {
    Serialise(state, LapUpdate(), kLapRows);
}
BENCHMARK(BM_LapTimesViewSerialise)->Unit(benchmark::kMicrosecond);

void BM_LapTimesViewParse(benchmark::State& state) {
    Parse(state, LapUpdate(), kLapRows, false);
}
BENCHMARK(BM_LapTimesViewParse)->Unit(benchmark::kMicrosecond);

void BM_LapTimesViewParseOnArena(benchmark::State& state) {
    Parse(state, LapUpdate(), kLapRows, true);
}
BENCHMARK(BM_LapTimesViewParseOnArena)->Unit(benchmark::kMicrosecond);

}  // namespace
