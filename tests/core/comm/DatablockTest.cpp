/*
 * Exercises a growable byte block against real files: values are put into one block, written out
 * through a file handle, read into a second block and compared. File calls answer with the byte
 * count moved, or -1 on failure, while errors inside the block collect in a flag read through
 * Failed(). Files live in a temporary directory held by the fixture.
 */
#include "core/comm/Datablock.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"
#include "tests/support/BufferContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class DatablockTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }

    TempDir m_dir;
};

TEST_F(DatablockTest, StartsEmptyWith1024Bytes) {
    CDatablock block(CDatablock::kStep);
    EXPECT_EQ(block.GetLength(), 0u);
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_EQ(block.GetCapacity(), 1024u);
    EXPECT_FALSE(block.Failed());
}

TEST_F(DatablockTest, AnEmptyBlockWritesNothing) {
    CDatablock block(CDatablock::kStep);
    CFileHandle file;
    ASSERT_EQ(OpenFileForWrite(file, Path("empty.data"), true), 0);
    EXPECT_EQ(block.WriteToFile(file), 0);
    // Starts at 99 so that the zero checked below has to come from GetFileLength.
    uint32_t length = 99;
    ASSERT_EQ(GetFileLength(file, length), 0);
    EXPECT_EQ(length, 0u);
}

TEST_F(DatablockTest, ReadingZeroBytesLeavesAnEmptyBlock) {
    CFileHandle file;
    ASSERT_EQ(OpenFileForWrite(file, Path("zero.data"), true), 0);
    CDatablock block(CDatablock::kStep);
    EXPECT_EQ(block.ReadFromFile(file, 0), 0);
    EXPECT_EQ(block.GetLength(), 0u);
    EXPECT_FALSE(block.Failed());
}

TEST_F(DatablockTest, BytesWrittenReadBackInOrder) {
    CDatablock written(CDatablock::kStep);
    for (uint32_t i = 0; i < 1000; ++i) {
        written.PutUInt32(i * 7);
    }
    written.PutString("end");
    written.PutUInt8(0xAB);
    // 1000 integers of four bytes, then "end" with four bytes besides its three letters, then one
    // byte: 4008 in total.
    ASSERT_EQ(written.GetLength(), 4000u + 4 + 3 + 1);
    {
        // The inner scope ends the writing handle's life before the same path is opened for
        // reading.
        CFileHandle file;
        ASSERT_EQ(OpenFileForWrite(file, Path("block.data"), true), 0);
        EXPECT_EQ(written.WriteToFile(file), static_cast<int>(written.GetLength()));
    }
    CFileHandle file;
    ASSERT_EQ(OpenFileForRead(file, Path("block.data")), 0);
    CDatablock read(CDatablock::kStep);
    ASSERT_EQ(read.ReadFromFile(file, written.GetLength()), static_cast<int>(written.GetLength()));
    EXPECT_EQ(Content(read), Content(written));
    // Read with the step's rounding and no longer growable.
    EXPECT_EQ(read.GetCapacity() % CDatablock::kStep, 0u);
    for (uint32_t i = 0; i < 1000; ++i) {
        uint32_t value = 0;
        // Gets must follow the order and widths of the puts, since the block carries no type marks
        // to resynchronise on.
        read.GetUInt32(value);
        ASSERT_EQ(value, i * 7);
    }
    std::string end;
    uint8_t last = 0;
    read.GetString(end).GetUInt8(last);
    EXPECT_EQ(end, "end");
    EXPECT_EQ(last, 0xAB);
    EXPECT_FALSE(read.Failed());
    // Failed() was still false one line earlier, so this put alone sets it: a block filled from a
    // file refuses to grow.
    read.PutUInt8(1);
    EXPECT_TRUE(read.Failed());
}

TEST_F(DatablockTest, AShortFileReportsTheBytesReadAndHoldsOnlyThose) {
    {
        CFileHandle file;
        ASSERT_EQ(OpenFileForWrite(file, Path("short.data"), true), 0);
        const std::vector<uint8_t> bytes = {1, 2, 3};
        ASSERT_EQ(WriteFileData(file, bytes.data(), 3), 3);
    }
    CFileHandle file;
    ASSERT_EQ(OpenFileForRead(file, Path("short.data")), 0);
    CDatablock block(CDatablock::kStep);
    // A short read is no error: 5000 bytes are asked for, 3 arrive, and the length follows the 3.
    EXPECT_EQ(block.ReadFromFile(file, 5000), 3);
    EXPECT_EQ(Content(block), (Bytes{1, 2, 3}));
}

TEST_F(DatablockTest, FailedReadsAndWritesAnswerMinusOne) {
    CFileHandle closed;
    CDatablock block(CDatablock::kStep);
    EXPECT_EQ(block.ReadFromFile(closed, 10), -1);
    EXPECT_EQ(block.GetLength(), 0u);
    CDatablock written(CDatablock::kStep);
    // Gives the block four bytes to write, because an empty block answers 0 instead of trying.
    written.PutUInt32(5);
    EXPECT_EQ(written.WriteToFile(closed), -1);
    // A file opened for reading only refuses the write.
    {
        // Creates the file first, so that the read-only open succeeds and the write is what fails.
        CFileHandle file;
        ASSERT_EQ(OpenFileForWrite(file, Path("ro.data"), true), 0);
    }
    CFileHandle readOnly;
    ASSERT_EQ(OpenFileForRead(readOnly, Path("ro.data")), 0);
    EXPECT_EQ(written.WriteToFile(readOnly), -1);
}

}  // namespace
