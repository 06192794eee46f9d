/*
 * Measures how fast the table-driven CRC-16 gets through buffers of 64 and 1500 bytes; the table
 * is built before the timed loop, so its cost is left out.
 */
#include "core/foundation/Crc16.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc16Buffer(benchmark::State& state) {
    uint16_t table[256];
    BuildCrc16Table(table);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ComputeCrc16Buffer(table, data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Buffer)->Arg(64)->Arg(1500);
