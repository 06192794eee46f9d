#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Times a write of the file at the path, each run with the peak resident memory it adds, and
// gives the file's size ("bytes"), that peak ("peak_extra_mb") and the peak per byte of the file
// ("peak_per_file_byte"). A write that fails ends the benchmark with an error.
void MeasureFileExport(benchmark::State& state, const std::string& path,
                       const std::function<bool()>& write);
