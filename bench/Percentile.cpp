/*
 * Picks one latency by rank, ordering its own copy just as far as that rank needs.
 */
#include "bench/Percentile.h"

#include <algorithm>

double Percentile(std::vector<int64_t> latencies, double p) {
    if (latencies.empty()) {
        return 0;
    }
    // The cap keeps p = 1 inside the list: 100 latencies give index 99, not 100.
    const size_t index = std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()));
    std::nth_element(latencies.begin(), latencies.begin() + static_cast<std::ptrdiff_t>(index),
                     latencies.end());
    return latencies[index] / 1000.0;
}
