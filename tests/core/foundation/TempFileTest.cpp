#include "core/foundation/TempFile.h"

#include "tests/support/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

TEST(TempFileTest, TheFileIsMadeAtOnceWithItsPartsAndGoesWithItsOwner) {
    ScopedTempFolder folder;
    {
        const CTempFile first("~Zel", ".png");
        const CTempFile second("~Zel", ".png");
        ASSERT_TRUE(first.IsValid());
        EXPECT_NE(first.GetPath(), second.GetPath());
        const fs::path path(first.GetPath());
        EXPECT_EQ(path.parent_path(), folder.Path());
        EXPECT_EQ(path.filename().string().rfind("~Zel", 0), 0u);
        EXPECT_EQ(path.extension(), ".png");
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_EQ(folder.CountEntries(), 2u);
    }
    EXPECT_EQ(folder.CountEntries(), 0u) << "no file is left behind";
}

TEST(TempFileTest, AMovedFileHasOneOwnerAndAWrittenFileGoesToo) {
    ScopedTempFolder folder;
    CTempFile kept;
    EXPECT_FALSE(kept.IsValid());
    EXPECT_TRUE(kept.GetPath().empty());
    {
        CTempFile made("Tramox", ".HTML");
        std::ofstream(made.GetPath()) << "<html></html>";
        const std::string path = made.GetPath();
        kept = std::move(made);
        EXPECT_FALSE(made.IsValid());  // NOLINT(bugprone-use-after-move): moved from on purpose
        EXPECT_EQ(kept.GetPath(), path);
    }
    EXPECT_EQ(folder.CountEntries(), 1u) << "the moved-from object removed nothing";

    // Taking another file removes the one held.
    const std::string old = kept.GetPath();
    kept = CTempFile("Tramox", ".HTML");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(folder.CountEntries(), 1u);

    CTempFile moved(std::move(kept));
    EXPECT_FALSE(kept.IsValid());  // NOLINT(bugprone-use-after-move): moved from on purpose
    moved = CTempFile();
    EXPECT_EQ(folder.CountEntries(), 0u);
}

TEST(TempFileTest, NoFileForANameTooLong) {
    ScopedTempFolder folder;
    const CTempFile file(std::string(5000, 'a'), ".HTML");
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(folder.CountEntries(), 0u);
}

}  // namespace
