// A long run's lap list as the result manager sends it to a console that opens the run's lap
// view: 200,000 lap rows packed into one lap-list message. The baseline copies the same number
// of bytes into a message of the same size: what the list costs at the least.
#include "core/comm/ResultManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "server/results/LapRow.h"
#include "server/views/TheMatrix.h"
#include "tests/server/results/FakeResultTable.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr size_t kRows = 200000;
constexpr uint32_t kCompetitors = 40;
constexpr uint32_t kRun = 0x80000002;
constexpr int64_t kStart = 36'000'000'000;  // 10:00 in microseconds

// 40 competitors lapping in about 90 s, each lap made from its passing as the table makes it.
struct RaceLaps {
    RaceLaps() {
        rules.SetDefaults();
        rows.reserve(kRows);
        std::vector<const CLapRow*> last(kCompetitors, nullptr);
        for (size_t i = 0; i < kRows; ++i) {
            const uint32_t competitor = static_cast<uint32_t>(i % kCompetitors);
            const int64_t lap = static_cast<int64_t>(i / kCompetitors);
            CBasePassing passing(static_cast<uint32_t>(i + 1));
            passing.SetTimeOfDay(kStart + lap * 90'000'000 + competitor * 1'250'000 +
                                 static_cast<int64_t>(i % 7) * 1000);
            passing.SetTransponderCode(1000 + competitor);
            passing.SetTimelineId(257);
            auto row = std::make_unique<CLapRow>(nullptr, static_cast<int32_t>(competitor + 1),
                                                 &table, &rules);
            row->InitFromPassing(passing, last[competitor], 1u << 16, nullptr);
            last[competitor] = row.get();
            rows.push_back(std::move(row));
        }
        for (const auto& row : rows) {
            list.push_back(row.get());
        }
    }

    FakeResultTable table;
    CTheMatrix rules;
    std::vector<std::unique_ptr<CLapRow>> rows;
    std::vector<const CLapRow*> list;
};

const RaceLaps& Laps() {
    static const RaceLaps laps;
    return laps;
}

void BM_PackLapList(benchmark::State& state) {
    const RaceLaps& laps = Laps();
    for (auto _ : state) {
        CMessage message(RM_LapRows, 0, 0, 0);
        CLapRow::PackList(message, kRun, laps.list);
        benchmark::DoNotOptimize(message.GetData());
        if (message.Failed() || message.GetLength() != kRows * CLapRow::kPackedSize + 8) {
            state.SkipWithError("the lap list was not written whole");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * (kRows * CLapRow::kPackedSize + 8)));
}
BENCHMARK(BM_PackLapList)->Unit(benchmark::kMillisecond);

void BM_CopyLapListBytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes(kRows * CLapRow::kPackedSize + 8, 0x5A);
    for (auto _ : state) {
        CMessage message(RM_LapRows, 0, 0, 0);
        message.EnsureSpace(static_cast<uint32_t>(bytes.size()));
        message.PutBytes(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(message.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CopyLapListBytes)->Unit(benchmark::kMillisecond);

}  // namespace
