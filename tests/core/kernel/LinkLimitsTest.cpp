// The receive memory that the links of a process share: frames being received, frames handed on
// and still held, and the links' own buffers, all within one total.
#include "core/kernel/LinkLimits.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

constexpr size_t kKiB = 1024;

TEST(LinkLimitsTest, FramesGetTheTotalLessWhatTheLinksHoldThemselves) {
    struct Case {
        const char* name;
        size_t links;
        size_t receiving;  // taken before, by a frame being received
        size_t held;       // taken and held, by a frame handed on
        size_t asked;
        CLinkLimits::Room answer;
    };
    using Room = CLinkLimits::Room;
    // A total of 1 MiB, 128 KiB for each link.
    const Case cases[] = {
        {"no link: the whole total", 0, 0, 0, 1024 * kKiB, Room::kTaken},
        {"one link: the total less its own", 1, 0, 0, 896 * kKiB, Room::kTaken},
        {"one link: a byte more is refused", 1, 0, 0, 896 * kKiB + 1, Room::kRefused},
        {"seven links leave 128 KiB", 7, 0, 0, 128 * kKiB, Room::kTaken},
        {"eight links leave nothing", 8, 0, 0, 1, Room::kRefused},
        {"more links than the total holds leave nothing", 20, 0, 0, 1, Room::kRefused},
        {"beside a frame being received", 2, 500 * kKiB, 0, 268 * kKiB, Room::kTaken},
        {"beside a frame being received, too much", 2, 500 * kKiB, 0, 269 * kKiB, Room::kRefused},
        {"beside a held frame: waits for it", 2, 0, 500 * kKiB, 269 * kKiB, Room::kWait},
        {"beside a held frame: more than the links leave is refused", 2, 0, 500 * kKiB,
         768 * kKiB + 1, Room::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkLimits limits(1024 * kKiB, 1024 * kKiB, 64);
        limits.SetLinkMemory(128 * kKiB);
        for (size_t i = 0; i < c.links; ++i) {
            limits.LinkAdded();
        }
        if (c.held > 0) {
            ASSERT_EQ(limits.TakeReceiveRoom(c.held), Room::kTaken);
            limits.HoldReceiveRoom(c.held);
        }
        if (c.receiving > 0) {
            ASSERT_EQ(limits.TakeReceiveRoom(c.receiving), Room::kTaken);
        }
        EXPECT_EQ(limits.TakeReceiveRoom(c.asked), c.answer);
        // The links' own memory is not frame room: what is taken is the frames' alone.
        const size_t taken = c.receiving + c.held + (c.answer == Room::kTaken ? c.asked : 0);
        EXPECT_EQ(limits.GetReceiveRoomTaken(), taken);
    }
}

TEST(LinkLimitsTest, LinksThatGoGiveTheirMemoryBackToTheFrames) {
    CLinkLimits limits(1024 * kKiB, 1024 * kKiB, 64);
    limits.SetLinkMemory(256 * kKiB);
    for (int i = 0; i < 3; ++i) {
        limits.LinkAdded();
    }
    EXPECT_EQ(limits.TakeReceiveRoom(512 * kKiB), CLinkLimits::Room::kRefused);
    limits.LinkRemoved();
    EXPECT_EQ(limits.TakeReceiveRoom(512 * kKiB), CLinkLimits::Room::kTaken);
    EXPECT_EQ(limits.GetLinks(), 2u);
}

}  // namespace
