#include "core/kernel/PeerLogLimiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr uint64_t kPeer = 0x0100007F;
constexpr uint64_t kOtherPeer = 0x0200007F;

// Writes `count` lines about the peer at the instant; how many were admitted.
int Offer(CPeerLogLimiter& limiter, uint64_t peer, TimePoint at, int count) {
    int admitted = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t leftOut = 0;
        admitted += limiter.Admit(peer, at, leftOut) ? 1 : 0;
    }
    return admitted;
}

TEST(PeerLogLimiterTest, KeepsEachPeerToItsShareOfLinesAWindow) {
    CPeerLogLimiter limiter;
    const TimePoint start{};
    EXPECT_EQ(Offer(limiter, kPeer, start, 100), CPeerLogLimiter::kLinesPerWindow);
    // Another peer has a share of its own.
    EXPECT_EQ(Offer(limiter, kOtherPeer, start + 1s, 5), 5);
    EXPECT_EQ(Offer(limiter, kPeer, start + CPeerLogLimiter::kWindow - 1ms, 10), 0);

    // The next window: the first line written tells how many were left out.
    uint32_t leftOut = 0;
    ASSERT_TRUE(limiter.Admit(kPeer, start + CPeerLogLimiter::kWindow, leftOut));
    EXPECT_EQ(leftOut, 100u - CPeerLogLimiter::kLinesPerWindow + 10u);
    ASSERT_TRUE(limiter.Admit(kPeer, start + CPeerLogLimiter::kWindow, leftOut));
    EXPECT_EQ(leftOut, 0u);
}

TEST(PeerLogLimiterTest, ForgetsPeersWhoseWindowEndedWhenManyAreKnown) {
    CPeerLogLimiter limiter;
    const TimePoint start{};
    for (uint64_t peer = 1; peer <= CPeerLogLimiter::kMaxPeers; ++peer) {
        EXPECT_EQ(Offer(limiter, peer, start, CPeerLogLimiter::kLinesPerWindow + 1),
                  CPeerLogLimiter::kLinesPerWindow);
    }
    // With the table full of peers within their window, a new peer is not held back.
    EXPECT_EQ(Offer(limiter, 0xFFFF, start + 1s, 3), 3);
    // Later the ended windows are forgotten, with what they left out.
    uint32_t leftOut = 7;
    ASSERT_TRUE(limiter.Admit(0xFFFF, start + CPeerLogLimiter::kWindow, leftOut));
    ASSERT_TRUE(limiter.Admit(1, start + CPeerLogLimiter::kWindow, leftOut));
    EXPECT_EQ(leftOut, 0u);
}

}  // namespace
