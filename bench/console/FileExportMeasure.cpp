/*
 * Runs the caller's write in the benchmark loop with the memory readings outside the timed
 * stretch, then turns the largest growth into counters.
 */
#include "bench/console/FileExportMeasure.h"

#include "bench/ProcessMemory.h"

#include <algorithm>
#include <filesystem>

void MeasureFileExport(benchmark::State& state, const std::string& path,
                       const std::function<bool()>& write) {
    long extraKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        if (!write()) {
            state.SkipWithError("not written");
            break;
        }
        state.PauseTiming();
        // High-water mark less the resident size before this write: 52,048 kB over 50,000 gives
        // 2,048, reported as 2 MB.
        extraKb = std::max(extraKb, StatusKb("VmHWM:") - before);
        state.ResumeTiming();
    }
    std::error_code error;
    const auto bytes = static_cast<double>(std::filesystem::file_size(path, error));
    state.counters["bytes"] = bytes;
    state.counters["peak_extra_mb"] = static_cast<double>(extraKb) / 1024.0;
    // An empty file reports 0 instead of dividing by zero.
    state.counters["peak_per_file_byte"] =
        bytes > 0 ? static_cast<double>(extraKb) * 1024.0 / bytes : 0.0;
}
