#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lap rows a race console received, read from its transcript: each row's latency, its
// receipt (the console's clock) less the instant its passing happened (the appliance reports it
// then), and the first hop's alone (the passing reported to the console by the decoder manager).
// Times of the rows are on the case's clock of the race set up at `startUtc`.
struct ConsoleLapRows {
    std::vector<int64_t> rowLatencies;
    std::vector<int64_t> linkLatencies;
    // The first and last receipt of a row (universal time, microseconds).
    int64_t first = 0;
    int64_t last = 0;

    static ConsoleLapRows Read(const std::string& transcript, int64_t startUtc);
};
