// The results upload package of a big event: writing its table stream (40 runs of 60
// competitors with 30 laps each, about 4 MiB), finishing it into the package text beside
// compressing the same bytes alone (the peer: the rest of Finish should add little), and reading
// the text back into a tree.
#include "core/foundation/Compression.h"
#include "distribution/upload/PackageCodec.h"
#include "distribution/upload/PackageReader.h"
#include "distribution/upload/Uploadblock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// BeginTable is told these counts before any row is written, so the loops below must write exactly
// as many rows.
constexpr uint32_t kRuns = 40;
constexpr uint32_t kCompetitors = 60;
constexpr uint32_t kLaps = 30;

// Writes one competitor's laps as a nested table. Nine columns are announced and nine added, and
// each row must write its cells in that order with the write call that fits the column's type. The
// value from BeginTable has to go back to EndTable.
void WriteLaps(CUploadblock& block, uint32_t competitor) {
    const uint32_t table = block.BeginTable(9, kLaps);
    block.AddColumn(0, "Lap");
    block.AddColumn(2, "LapTm");
    block.AddColumn(6, "TimeOfDay");
    block.AddColumn(2, "Speed");
    block.AddColumn(2, "Sec1");
    block.AddColumn(2, "Sec2");
    block.AddColumn(2, "Sec3");
    block.AddColumn(7, "Flag");
    block.AddColumn(1, "Pos");
    int64_t timeOfDay = 36'000'000'000 + competitor * 1'000'000;
    for (uint32_t lap = 1; lap <= kLaps; ++lap) {
        // Varies the lap time between 61.00 and 63.99: competitor 2 on lap 3 gives 14 + 39 = 53,
        // so 61.53, and the time of day advances by 61,530,000.
        const double lapTime = 61.0 + (competitor * 7 + lap * 13) % 300 / 100.0;
        timeOfDay += static_cast<int64_t>(lapTime * 1e6);
        block.WriteUInt32(lap);
        block.WriteDouble(lapTime);
        block.WriteInt64(timeOfDay);
        block.WriteDouble(4200.0 / lapTime * 3.6);
        // The three shares add up to 1, so the sectors sum to the lap time.
        block.WriteDouble(lapTime * 0.31);
        block.WriteDouble(lapTime * 0.42);
        block.WriteDouble(lapTime * 0.27);
        block.WriteUInt32(lap == kLaps ? 4 : 0);
        // The remainder keeps the position between 1 and 60.
        block.WriteInt32(static_cast<int32_t>(1 + (competitor + lap) % kCompetitors));
    }
    block.EndTable(table);
}

// Writes one run's result table. Its last column has type 100, and the cell there is a whole lap
// table written in place, so WriteLaps must come last in each row.
void WriteRun(CUploadblock& block, uint32_t run) {
    const uint32_t table = block.BeginTable(7, kCompetitors);
    block.AddColumn(0, "Position");
    block.AddColumn(3, "Number");
    block.AddColumn(3, "Name");
    block.AddColumn(4, "TotalTm");
    block.AddColumn(6, "DiffClass");
    block.AddColumn(0, "ExtraStatus");
    block.AddColumn(100, "LapsTable");
    for (uint32_t competitor = 0; competitor < kCompetitors; ++competitor) {
        block.WriteUInt32(competitor + 1);
        // With fewer than 100 competitors, the numbers do not repeat between runs: run 3,
        // competitor 7 gives 307.
        block.WriteString(std::to_string(run * 100 + competitor));
        block.WriteString("Driver " + std::to_string(competitor) + " Lastname");
        block.WriteInt64(1'850'000'000 + competitor * 250'000);
        // The gap grows by the same step as the total time, so it equals the distance to the first
        // competitor.
        block.WriteInt64(competitor * 250'000);
        block.WriteUInt32(0);
        WriteLaps(block, competitor);
    }
    block.EndTable(table);
}

// The whole stream, each run made in a scratch block and copied in, as the package builder does.
void WriteEvent(CUploadblock& block) {
    const uint32_t table = block.BeginTable(2, kRuns);
    block.AddColumn(0, "RunID");
    block.AddColumn(100, "TableCompetitorResult");
    CUploadblock scratch;
    for (uint32_t run = 0; run < kRuns; ++run) {
        block.WriteUInt32(run + 1);
        // Without this the scratch block would still hold the earlier runs when it is copied.
        scratch.Clear();
        WriteRun(scratch, run);
        block.WriteBlock(scratch);
    }
    block.EndTable(table);
}

void BM_WriteTableStream(benchmark::State& state) {
    for (auto _ : state) {
        // A new block for each pass, so the figure includes its growth from empty.
        CUploadblock block;
        WriteEvent(block);
        benchmark::DoNotOptimize(block.GetData());
        state.counters["MiB"] = block.GetLength() / 1048576.0;
    }
}
BENCHMARK(BM_WriteTableStream)->Unit(benchmark::kMillisecond);

void BM_Finish(benchmark::State& state) {
    // Finish turns the block's content into the package text, so each pass needs a freshly written
    // block. The manual time covers Finish alone and leaves out the much larger setup around it.
    for (auto _ : state) {
        CUploadblock block;
        WriteEvent(block);
        const auto start = std::chrono::steady_clock::now();
        const bool finished = block.Finish();
        const auto end = std::chrono::steady_clock::now();
        if (!finished) {
            state.SkipWithError("Finish failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // After Finish the length is that of the text, no longer that of the table stream.
        state.counters["text MiB"] = block.GetLength() / 1048576.0;
    }
}
BENCHMARK(BM_Finish)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer: the same padded buffer through CompressBuffer alone, into twice its size.
void BM_CompressBufferPeer(benchmark::State& state) {
    CUploadblock block;
    WriteEvent(block);
    const std::vector<uint8_t> padded(block.GetData(), block.GetData() + block.GetSize());
    std::vector<uint8_t> target(2 * padded.size());
    for (auto _ : state) {
        // Set anew in each pass, so that the whole target is offered every time.
        uint32_t size = static_cast<uint32_t>(target.size());
        if (CompressBuffer(target.data(), size, padded.data(),
                           static_cast<uint32_t>(padded.size())) != 0) {
            state.SkipWithError("CompressBuffer failed");
            return;
        }
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CompressBufferPeer)->Unit(benchmark::kMillisecond);

void BM_DecodeAndRead(benchmark::State& state) {
    CUploadblock block;
    WriteEvent(block);
    if (!block.Finish()) {
        state.SkipWithError("Finish failed");
        return;
    }
    // The view points into the block's own memory, so the block must stay alive and unchanged
    // throughout the loop.
    const std::string_view text(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
    for (auto _ : state) {
        const auto stream = PackageCodec::DecodePackage(text);
        if (!stream) {
            state.SkipWithError("DecodePackage failed");
            return;
        }
        const auto table = PackageReader::Read(stream->data(), stream->size());
        // Checks the outer table's 40 runs, so that a failed or short read ends the benchmark with
        // an error instead of a good-looking time.
        if (!table || table->rows.size() != kRuns) {
            state.SkipWithError("the stream did not read back");
            return;
        }
        benchmark::DoNotOptimize(table->rows.data());
    }
}
BENCHMARK(BM_DecodeAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
