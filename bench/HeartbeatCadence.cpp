/*
 * Matches the lines that arrived against the moments their heartbeats were queued, and turns the
 * result into benchmark counters. One pass over the arrivals gathers delays, spacings and byte
 * totals; the quantiles are taken from those lists afterwards. Arrivals have to come in time
 * order, since each spacing is measured from the previous matched heartbeat.
 */
#include "bench/HeartbeatCadence.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The value at the share p (0 to 1) of the sorted values.
double At(std::vector<double> values, double p) {
    // Takes its own copy, so sorting leaves the caller's list in arrival order. The rank is
    // rounded to the nearest: with four values, p = 0.5 gives 1.5 + 0.5 = 2, the third smallest.
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

void CountHeartbeatCadence(benchmark::State& state,
                           const std::vector<std::pair<Clock::time_point, std::string>>& arrived,
                           const std::vector<Clock::time_point>& queued, double windowSeconds,
                           const std::function<std::optional<size_t>(const std::string&)>& indexOf) {
    std::vector<double> spacing;
    std::vector<double> delay;
    size_t lineBytes = 0;
    size_t onLine = 0;
    size_t inTime = 0;
    Clock::time_point last{};
    for (const auto& [when, line] : arrived) {
        // Counted before the heartbeat test, so other lines add to the byte rate too.
        lineBytes += line.size() + 2;
        const std::optional<size_t> index = indexOf(line);
        if (!index || *index >= queued.size()) {
            continue;
        }
        ++onLine;
        const double late = Seconds(when - queued[*index]);
        delay.push_back(late);
        inTime += late <= 0.3 ? 1 : 0;
        // The epoch value means no heartbeat yet, so n heartbeats give n - 1 spacings.
        if (last != Clock::time_point{}) {
            spacing.push_back(Seconds(when - last));
        }
        last = when;
    }
    state.counters["heartbeats_queued"] = static_cast<double>(queued.size());
    state.counters["heartbeats_on_line"] = static_cast<double>(onLine);
    state.counters["spacing_median_s"] = At(spacing, 0.5);
    state.counters["spacing_min_s"] = At(spacing, 0.0);
    state.counters["spacing_max_s"] = At(spacing, 1.0);
    state.counters["delay_median_s"] = At(delay, 0.5);
    state.counters["delay_p99_s"] = At(delay, 0.99);
    state.counters["delay_max_s"] = At(delay, 1.0);
    // Divided by the heartbeats queued, not those that arrived, so a lost one lowers the share
    // just as a late one does.
    state.counters["share_within_0.3s"] =
        queued.empty() ? 0.0 : static_cast<double>(inTime) / static_cast<double>(queued.size());
    state.counters["line_bytes_per_s"] = static_cast<double>(lineBytes) / windowSeconds;
}
