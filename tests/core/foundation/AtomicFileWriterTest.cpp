/*
 * Checks a writer that collects new content in a temporary file beside the target and puts it in
 * the target's place on Commit. The calls go Open, Write as often as needed, then Commit; Abandon
 * or the destructor drops the temporary file instead. The tests compare the target's content, the
 * number of files in a fresh folder and the permission bits before and after these steps.
 */
#include "core/foundation/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    // The old file and the temporary one; after Commit only the target is left.
    EXPECT_EQ(FilesIn(folder.Path()), 2u);
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFile(file), "new text");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
    // Commit ends the write, so the writer takes no more bytes until it is opened again.
    EXPECT_FALSE(writer.Write("x", 1));
}

TEST(AtomicFileWriterTest, AbandonedWriteLeavesTheOldFile) {
    TempDir folder;
    const auto file = folder.Path() / "data.xml";
    WriteFile(file, "old");
    {
        // The inner scope destroys the writer without a Commit, which must remove the temporary
        // file too.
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
    // Committing with nothing written still creates the file, empty. The second Commit below fails
    // because nothing is open any more.
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_FALSE(writer.Commit());
}

// Masks the value down to the permission bits so that it compares directly with the constants
// below.
std::filesystem::perms PermissionsOf(const std::filesystem::path& file) {
    return std::filesystem::status(file).permissions() & std::filesystem::perms::mask;
}

// Whether the replacement keeps the old file's permissions or is the owner's alone, and what a
// file that did not exist gets.
struct PermissionCase {
    const char* name;
    // When false, no file is written beforehand and before is not used.
    bool existing;
    std::filesystem::perms before;
    CAtomicFileWriter::Access access;
    std::filesystem::perms after;
};

class AtomicFileWriterPermissionTest : public testing::TestWithParam<PermissionCase> {};

TEST_P(AtomicFileWriterPermissionTest, GivesTheFileItsPermissions) {
    using std::filesystem::perms;
    const PermissionCase& c = GetParam();
    TempDir folder;
    const auto file = folder.Path() / "settings.xml";
    if (c.existing) {
        WriteFile(file, "old");
        // Set explicitly after writing, because the mode of a newly created file depends on the
        // process umask.
        std::filesystem::permissions(file, c.before);
    }
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file, c.access));
    ASSERT_TRUE(writer.Write("secret", 6));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFile(file), "secret");
    EXPECT_EQ(PermissionsOf(file), c.after);
}

using std::filesystem::perms;
constexpr perms kOwnerReadWrite = perms::owner_read | perms::owner_write;
constexpr perms kEveryoneReads = kOwnerReadWrite | perms::group_read | perms::others_read;

// In octal, the first case keeps 0664, the second narrows 0644 to 0600 and the third creates a
// file with 0600. Group write is in the first case because a common umask of 022 would strip it
// from a new file, so 0664 survives only if the old mode is carried over.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileWriterPermissionTest,
    testing::Values(
        PermissionCase{"KeepsTheOldFilesPermissions", true, kEveryoneReads | perms::group_write,
                       CAtomicFileWriter::Access::AsBefore, kEveryoneReads | perms::group_write},
        PermissionCase{"OwnerOnlyNarrowsAnOldFileOthersCouldRead", true, kEveryoneReads,
                       CAtomicFileWriter::Access::OwnerOnly, kOwnerReadWrite},
        PermissionCase{"OwnerOnlyNewFile", false, perms::none,
                       CAtomicFileWriter::Access::OwnerOnly, kOwnerReadWrite}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return info.param.name; });

TEST(AtomicFileWriterTest, OwnerOnlyTemporaryFileIsNeverReadableByOthers) {
    TempDir folder;
    const auto file = folder.Path() / "settings.xml";
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file, CAtomicFileWriter::Access::OwnerOnly));
    ASSERT_TRUE(writer.Write("secret", 6));
    // The target does not exist yet, so the loop meets the temporary file, already holding the
    // written bytes. Checking only after Commit would not show its mode during the write.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(PermissionsOf(entry.path()), kOwnerReadWrite) << entry.path();
    }
    writer.Abandon();
}

TEST(AtomicFileWriterTest, RefusesAPathWithoutFileName) {
    TempDir folder;
    CAtomicFileWriter writer;
    // Appending an empty name leaves a path ending in a separator, which has no file name. The
    // next path has one, but its folder does not exist.
    EXPECT_FALSE(writer.Open(folder.Path() / ""));
    EXPECT_FALSE(writer.Open(folder.Path() / "missing" / "file"));
}

}  // namespace
