/*
 * Checks the lock that lets one server at a time use a data folder. Two lock objects in one
 * process play the two servers, and the tests follow the lock through refusal, explicit release
 * and release by destruction. The last two put a plain file where a folder is needed and compare
 * the complete failure text. The lock files lie in the run folder inside the test environment's
 * data folder.
 */
#include "server/app/ServerInstanceLock.h"

#include "core/foundation/ProductPackage.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ServerInstanceLockTest : public ::testing::Test {
protected:
    // Declared before the package, so the environment is in place when the package is built and is
    // removed after it.
    CKernelTestEnvironment m_environment;
    CProductPackage m_package;
};

TEST_F(ServerInstanceLockTest, OneServerPerDataFolder) {
    CServerInstanceLock first;
    ASSERT_EQ(first.Acquire(m_package), CServerInstanceLock::Result::kAcquired);
    EXPECT_EQ(CServerInstanceLock::ProgramLockPath(m_package),
              (m_environment.Data().Path() / "run" / "Zel_Tramox_PROGRAM0.lock").string());
    EXPECT_TRUE(
        std::filesystem::exists(m_environment.Data().Path() / "run" / "Zel_Tramox_MUTEX.lock"));

    CServerInstanceLock second;
    // Asked twice because a refused attempt must not change the state: the second try gets the
    // same answer, not the lock.
    EXPECT_EQ(second.Acquire(m_package), CServerInstanceLock::Result::kAlreadyRunning);
    EXPECT_EQ(second.Acquire(m_package), CServerInstanceLock::Result::kAlreadyRunning);

    first.Release();
    // An object that was refused before can still take the lock once the holder has released it.
    EXPECT_EQ(second.Acquire(m_package), CServerInstanceLock::Result::kAcquired);
}

TEST_F(ServerInstanceLockTest, LockGoesWithItsHolder) {
    {
        // No Release call here: the end of the block destroys the holder, and that alone has to
        // free the lock.
        CServerInstanceLock holder;
        ASSERT_EQ(holder.Acquire(m_package), CServerInstanceLock::Result::kAcquired);
    }
    // The file stays behind; only the lock on it counts.
    EXPECT_TRUE(std::filesystem::exists(CServerInstanceLock::ProgramLockPath(m_package)));
    CServerInstanceLock next;
    EXPECT_EQ(next.Acquire(m_package), CServerInstanceLock::Result::kAcquired);
}

TEST_F(ServerInstanceLockTest, UnwritableRunFolderIsAFailureNotASecondServer) {
    const std::filesystem::path run = m_environment.Data().Path() / "run";
    std::filesystem::remove_all(run);
    // A file where the folder should be: the lock file cannot be created.
    {
        // Opening for writing creates an empty file under the folder's name, so no folder can be
        // made there.
        std::FILE* blocker = std::fopen(run.c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    CServerInstanceLock lock;
    // The result must differ from kAlreadyRunning, or a folder problem would be reported as
    // another running server.
    EXPECT_EQ(lock.Acquire(m_package), CServerInstanceLock::Result::kFailed);
    EXPECT_EQ(lock.GetFailure(), "The data folder " + m_environment.Data().Path().string() +
                                     " cannot be used: the folder " + run.string() +
                                     " cannot be created: a file is in its place.");
}

// A data folder that cannot be made is named with the reason, not the lock file inside it.
TEST_F(ServerInstanceLockTest, DataFolderThatCannotBeMadeIsNamedWithTheReason) {
    const std::filesystem::path data = m_environment.Data().Path();
    std::filesystem::remove_all(data);
    // Only the parent is made again, so that the blocking file can take the data folder's own
    // name.
    std::filesystem::create_directories(data.parent_path());
    {
        std::FILE* blocker = std::fopen(data.c_str(), "w");
        ASSERT_NE(blocker, nullptr);
        std::fclose(blocker);
    }
    CServerInstanceLock lock;
    EXPECT_EQ(lock.Acquire(m_package), CServerInstanceLock::Result::kFailed);
    EXPECT_EQ(lock.GetFailure(),
              "The data folder " + data.string() + " cannot be created: a file is in its place.");
    // Removes the blocking file, so the path is free again when the fixture is torn down.
    std::filesystem::remove(data);
}

}  // namespace
