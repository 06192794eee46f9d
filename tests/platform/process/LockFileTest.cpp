/*
 * Tests a file lock between processes, in shared and exclusive mode. The usual pattern is that
 * this process holds a lock while a child opens the same path through its own lock object and
 * reports the outcome as its result number. Other tests cover a holder that ends, a lock object
 * that was never opened, and the query that looks at a lock without taking it.
 */
#include "platform/process/LockFile.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Mode = CLockFile::Mode;
using namespace std::chrono_literals;

// What a second process gets when it tries a lock while this process holds one.
struct ExclusionCase {
    Mode held;
    Mode tried;
    bool granted;
};

class LockFileExclusionTest : public ::testing::TestWithParam<ExclusionCase> {};

TEST_P(LockFileExclusionTest, SecondProcess) {
    const ExclusionCase& c = GetParam();
    TempDir dir;
    const std::string path = (dir.Path() / "lock").string();
    CLockFile lock;
    ASSERT_EQ(lock.Open(path), 0);
    ASSERT_TRUE(lock.TryLock(c.held));
    // The parent keeps its lock for as long as the child runs, so a refused child would wait for
    // ever without the 20 ms limit. The child's result is 1 only if both the open and the lock
    // succeed.
    const int result = RunInChildProcess([&] {
        CLockFile other;
        return other.Open(path) == 0 && other.Lock(c.tried, 20ms) ? 1 : 0;
    });
    EXPECT_EQ(result, c.granted ? 1 : 0);
}

// Shared locks go together; as soon as either side is exclusive, the second process is refused.
INSTANTIATE_TEST_SUITE_P(Modes, LockFileExclusionTest,
                         ::testing::Values(ExclusionCase{Mode::kShared, Mode::kShared, true},
                                           ExclusionCase{Mode::kShared, Mode::kExclusive, false},
                                           ExclusionCase{Mode::kExclusive, Mode::kShared, false},
                                           ExclusionCase{Mode::kExclusive, Mode::kExclusive,
                                                         false}));

TEST(LockFileTest, AnEndedHolderReleasesTheLock) {
    TempDir dir;
    const std::string path = (dir.Path() / "lock").string();
    // The child takes the lock and ends without releasing it.
    ASSERT_EQ(RunInChildProcess([&] {
                  CLockFile held;
                  held.Open(path);
                  // Here 0 means that the lock was taken; the child further down reports success
                  // as 1.
                  return held.TryLock(Mode::kExclusive) ? 0 : 1;
              }),
              0);
    CLockFile lock;
    ASSERT_EQ(lock.Open(path), 0);
    EXPECT_TRUE(lock.TryLock(Mode::kExclusive));
    lock.Unlock();
    // A second process can take the exclusive lock only if Unlock really gave it up, as this
    // process still has the file open.
    EXPECT_EQ(RunInChildProcess([&] {
                  CLockFile other;
                  return other.Open(path) == 0 && other.TryLock(Mode::kExclusive) ? 1 : 0;
              }),
              1);
}

// Without an open file both ways of locking fail, and opening a path in a folder that doesn't
// exist returns a nonzero code.
TEST(LockFileTest, UnopenedFileNeverLocks) {
    CLockFile lock;
    EXPECT_FALSE(lock.TryLock(Mode::kShared));
    EXPECT_FALSE(lock.Lock(Mode::kExclusive, 5ms));
    TempDir dir;
    EXPECT_NE(lock.Open((dir.Path() / "missing" / "lock").string()), 0);
}

TEST(LockFileTest, IsLockedTellsAHeldLockWithoutTakingOne) {
    TempDir dir;
    const std::string path = (dir.Path() / "lock").string();
    // No file exists at this path yet, and that counts as not locked. The next check covers a file
    // that exists and is open but has no lock on it.
    EXPECT_FALSE(CLockFile::IsLocked(path));
    CLockFile holder;
    ASSERT_EQ(holder.Open(path), 0);
    EXPECT_FALSE(CLockFile::IsLocked(path));
    // With a shared holder the child gets its shared lock and returns 1; with an exclusive holder
    // it returns 0. The unlock at the end of each round lets the same object take the other mode.
    for (const Mode mode : {Mode::kShared, Mode::kExclusive}) {
        ASSERT_TRUE(holder.TryLock(mode));
        EXPECT_TRUE(CLockFile::IsLocked(path));
        // The look took nothing: another process still gets the lock that the holder allows.
        EXPECT_EQ(RunInChildProcess([&] {
                      CLockFile other;
                      return other.Open(path) == 0 && other.TryLock(Mode::kShared) ? 1 : 0;
                  }),
                  mode == Mode::kShared ? 1 : 0);
        holder.Unlock();
        EXPECT_FALSE(CLockFile::IsLocked(path));
    }
    // Another file of the folder locked is not this one.
    CLockFile neighbour;
    ASSERT_EQ(neighbour.Open((dir.Path() / "other").string()), 0);
    ASSERT_TRUE(neighbour.TryLock(Mode::kExclusive));
    EXPECT_FALSE(CLockFile::IsLocked(path));
}

}  // namespace
