/*
 * Tests a named block of memory shared between processes: new blocks read as zeros, writes by a
 * child show up in the parent, and a removed name leads to a new block.
 */
#include "platform/process/SharedMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/ChildProcess.h"

namespace {

class SharedMemoryTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so that the next test doesn't open a block with old contents.
    void TearDown() override { CSharedMemory::Remove(m_name); }
    // The process id keeps test programs that run at the same time off each other's blocks.
    const std::string m_name = "/tramox-test-" + std::to_string(getpid());
};

TEST_F(SharedMemoryTest, NewObjectReadsAsZeros) {
    CSharedMemory memory;
    ASSERT_EQ(memory.Open(m_name, 16), 0);
    ASSERT_TRUE(memory.IsOpen());
    const auto* bytes = static_cast<const uint8_t*>(memory.Data());
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[i], 0);
    }
}

TEST_F(SharedMemoryTest, AnotherProcessSeesTheWrites) {
    CSharedMemory memory;
    ASSERT_EQ(memory.Open(m_name, 16), 0);
    EXPECT_EQ(RunInChildProcess([&] {
                  CSharedMemory other;
                  if (other.Open(m_name, 16) != 0) {
                      return 1;
                  }
                  // Copies 16 characters without the closing zero, which fills the block exactly.
                  std::memcpy(other.Data(), "0123456789abcdef", 16);
                  return 0;
              }),
              0);
    EXPECT_EQ(std::memcmp(memory.Data(), "0123456789abcdef", 16), 0);
}

TEST_F(SharedMemoryTest, RemovedNameStartsAfresh) {
    CSharedMemory memory;
    ASSERT_EQ(memory.Open(m_name, 16), 0);
    std::memset(memory.Data(), 0xAB, 16);
    ASSERT_EQ(CSharedMemory::Remove(m_name), 0);
    EXPECT_EQ(static_cast<uint8_t*>(memory.Data())[0], 0xAB);  // the mapping stays
    // Opening the same name again must make a separate block: this one starts with 0 while the old
    // mapping still holds 0xAB.
    CSharedMemory fresh;
    ASSERT_EQ(fresh.Open(m_name, 16), 0);
    EXPECT_EQ(static_cast<uint8_t*>(fresh.Data())[0], 0);
    EXPECT_NE(CSharedMemory::Remove("/tramox-test-never-made"), 0);
}

}  // namespace
