#include "feeds/transport/ThroughputRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ThroughputRingTest, MeasuresTheTenSamplesOverTheirSpan) {
    CThroughputRing ring;
    constexpr int64_t kStart = 1'700'000'000'000'000;
    // Before the ring is full, the span reaches back to time 0: next to nothing.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ring.Sample(1000, kStart + i * 1'000'000), 0);
    }
    // Ten samples of 1000 bytes, one per second: 10,000 bytes over the 9 s from the oldest.
    EXPECT_EQ(ring.Sample(1000, kStart + 9'000'000), 10'000 * 8 / 9);
    // The oldest is replaced: 1000 bytes per second still.
    EXPECT_EQ(ring.Sample(1000, kStart + 10'000'000), 10'000 * 8 / 9);
    EXPECT_EQ(ring.Sample(10'000, kStart + 11'000'000), 19'000 * 8 / 9);
}

TEST(ThroughputRingTest, GivesZeroWithoutASpanAndCapsTheFigure) {
    CThroughputRing ring;
    for (int i = 0; i < CThroughputRing::kSamples; ++i) {
        ring.Sample(1, 5'000'000);
    }
    EXPECT_EQ(ring.Sample(1, 5'000'000), 0) << "all samples at one time";

    ring.Clear();
    EXPECT_EQ(ring.Sample(std::numeric_limits<uint32_t>::max(), 1),
              std::numeric_limits<int32_t>::max());
}

}  // namespace
