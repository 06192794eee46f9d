#include "core/kernel/KernelClock.h"

#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr int64_t kSecond = 1'000'000;

int64_t SystemTimeUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST(KernelClockTest, CreatorSetsTheClockAndAnAttachedProcessLeavesIt) {
    CKernelTestEnvironment environment;
    CTestPackage creator;
    ASSERT_TRUE(creator.Init());
    ASSERT_TRUE(creator.IsClockCreator());
    ASSERT_TRUE(InitialiseSharedClock(creator));
    const int64_t universal = creator.GetSharedClockUs(true);
    EXPECT_LT(std::llabs(universal - SystemTimeUs()), 2 * kSecond);

    // A clock that was synchronised elsewhere (an hour ahead) survives another process's start.
    const int64_t synchronised = creator.GetSharedClockUs(false) + 3600 * kSecond;
    ASSERT_TRUE(creator.SetSharedClock(synchronised, creator.GetTimeZoneBiasUs()));
    CTestPackage attached;
    ASSERT_TRUE(attached.Init());
    ASSERT_FALSE(attached.IsClockCreator());
    EXPECT_FALSE(InitialiseSharedClock(attached));
    EXPECT_EQ(attached.GetSharedClockUs(false), synchronised);
}

TEST(KernelClockTest, CreatorSetsTheClockToTheMicrosecondOfTheSystemClock) {
    CKernelTestEnvironment environment;
    CTestPackage creator;
    ASSERT_TRUE(creator.Init());
    ASSERT_TRUE(creator.IsClockCreator());
    const int64_t before = SystemTimeUs();
    ASSERT_TRUE(InitialiseSharedClock(creator));
    const int64_t universal = creator.GetSharedClockUs(true);
    const int64_t after = SystemTimeUs();
    // Read between two readings of the system clock, the shared clock lies between them: cut to
    // the millisecond it would lag the first by up to a millisecond. The margin is the two
    // clocks' drift over the moment it takes.
    constexpr int64_t kMarginUs = 5;
    EXPECT_GE(universal, before - kMarginUs);
    EXPECT_LE(universal, after + kMarginUs);
}
