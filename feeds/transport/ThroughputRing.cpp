/*
 * Turns successive byte counts into a bit rate by overwriting the oldest slot of a fixed ring and
 * dividing the ring's bytes by the age of its oldest entry.
 */
#include "feeds/transport/ThroughputRing.h"

#include <limits>

int32_t CThroughputRing::Sample(uint32_t bytes, int64_t timeUs) {
    m_entries[m_index] = {bytes, timeUs};
    m_index = (m_index + 1) % kSamples;
    // The index now names the oldest entry: ten samples of 1000 bytes, one second apart, span 9
    // seconds and give 8888.
    const double spanSeconds = static_cast<double>(timeUs - m_entries[m_index].timeUs) / 1e6;
    if (spanSeconds <= 0) {
        return 0;
    }
    uint64_t total = 0;
    for (const Entry& entry : m_entries) {
        total += entry.bytes;
    }
    const double bitsPerSecond = static_cast<double>(total) / spanSeconds * 8;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return bitsPerSecond >= kMax ? std::numeric_limits<int32_t>::max()
                                 : static_cast<int32_t>(bitsPerSecond);
}

void CThroughputRing::Clear() {
    m_entries = {};
    m_index = 0;
}
