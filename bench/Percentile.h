#pragma once

#include <cstdint>
#include <vector>

// The value at the fraction p (0.5: the median) of the latencies in microseconds, in
// milliseconds; 0 when there are none.
double Percentile(std::vector<int64_t> latencies, double p);
