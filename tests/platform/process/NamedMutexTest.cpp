/*
 * Tests a mutex that is named by a file path, first between threads that share one object, then
 * between processes that each open the path. It covers refusal, the timeout and the handover after
 * an unlock.
 */
#include "platform/process/NamedMutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

TEST(NamedMutexTest, KeepsThreadsOfOneProcessApart) {
    TempDir dir;
    CNamedMutex mutex;
    ASSERT_EQ(mutex.Open((dir.Path() / "m").string()), 0);
    ASSERT_TRUE(mutex.Lock(100ms));
    // Starts as true, so that false can only come from the thread's attempt. Joining at once makes
    // the value ready to read.
    bool other = true;
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);
    mutex.Unlock();
    // The thread that takes the mutex also gives it back before it ends.
    std::thread([&] {
        other = mutex.TryLock();
        mutex.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(NamedMutexTest, KeepsProcessesApartAndTimesOut) {
    TempDir dir;
    const std::string path = (dir.Path() / "m").string();
    CNamedMutex mutex;
    ASSERT_EQ(mutex.Open(path), 0);
    ASSERT_TRUE(mutex.TryLock());
    EXPECT_EQ(RunInChildProcess([&] {
                  CNamedMutex other;
                  other.Open(path);
                  const auto start = std::chrono::steady_clock::now();
                  const bool locked = other.Lock(50ms);
                  // A refused Lock must use up its whole 50 ms; giving up early fails the test
                  // just as getting the lock would.
                  const bool waited = std::chrono::steady_clock::now() - start >= 50ms;
                  return !locked && waited ? 0 : 1;
              }),
              0);
    mutex.Unlock();
    EXPECT_EQ(RunInChildProcess([&] {
                  CNamedMutex other;
                  other.Open(path);
                  return other.Lock(50ms) ? 0 : 1;
              }),
              0);
}

}  // namespace
