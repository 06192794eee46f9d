#include "core/foundation/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

size_t FilesIn(const std::filesystem::path& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

TEST(AtomicFileWriterTest, ReplacesTheFileOnlyOnCommit) {
    TempDir folder;
    const auto file = folder.Path() / "data.xml";
    WriteFile(file, "old");
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file));
    ASSERT_TRUE(writer.Write("new ", 4));
    ASSERT_TRUE(writer.Write("text", 4));
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(FilesIn(folder.Path()), 2u);
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFile(file), "new text");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
    EXPECT_FALSE(writer.Write("x", 1));
}

TEST(AtomicFileWriterTest, AbandonedWriteLeavesTheOldFile) {
    TempDir folder;
    const auto file = folder.Path() / "data.xml";
    WriteFile(file, "old");
    {
        CAtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(file));
        ASSERT_TRUE(writer.Write("half", 4));
    }
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

TEST(AtomicFileWriterTest, CreatesANewFile) {
    TempDir folder;
    const auto file = folder.Path() / "new.xml";
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file));
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_FALSE(writer.Commit());
}

TEST(AtomicFileWriterTest, RefusesAPathWithoutFileName) {
    TempDir folder;
    CAtomicFileWriter writer;
    EXPECT_FALSE(writer.Open(folder.Path() / ""));
    EXPECT_FALSE(writer.Open(folder.Path() / "missing" / "file"));
}

}  // namespace
