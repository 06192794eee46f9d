#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The cadence of the heartbeats a feed queued for a serial line, read from the lines that
// arrived at the far end: how many reached the line, the spacing of their arrivals, their delay
// from the moment each was queued, the share within 0.3 s and the line's bytes a second, as the
// benchmark's counters. `indexOf` tells a heartbeat line's place among `queued`, or nothing for
// any other line.
void CountHeartbeatCadence(
    benchmark::State& state,
    const std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>>& arrived,
    const std::vector<std::chrono::steady_clock::time_point>& queued, double windowSeconds,
    const std::function<std::optional<size_t>(const std::string&)>& indexOf);
