#pragma once

#include <array>
#include <cstdint>

// The last ten throughput samples of a transport (a feed client, a serial port). A sample is the
// number of bytes moved since the previous sample and the time it was taken; the throughput is
// what the ten samples moved over the span they cover. It belongs to whoever takes the samples.
class CThroughputRing {
public:
    static constexpr int kSamples = 10;

    // Stores a sample (time in microseconds) and returns the throughput in bits per second,
    // truncated and capped to the 32-bit range: the bytes of the ten samples over the time from
    // the oldest to this one; 0 when that span is not positive. Until the ring has seen ten
    // samples, the oldest entry is the empty one of time 0.
    int32_t Sample(uint32_t bytes, int64_t timeUs);
    void Clear();

private:
    struct Entry {
        uint32_t bytes = 0;
        int64_t timeUs = 0;
    };
    std::array<Entry, kSamples> m_entries{};
    int m_index = 0;  // the entry the next sample goes to
};
