// The sample track configurations reach a data folder without a Tracks folder, whole and once; a
// Tracks folder that exists is the operator's and stays as it is.
#include "server/app/SampleTracks.h"

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

using Result = CSampleTracks::Result;

// The names in the folder.
std::set<std::string> Names(const fs::path& folder) {
    // A set makes the comparison independent of the order in which the directory is read.
    // Subfolders appear by name, but their contents are not listed.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(SampleTracksTest, AFreshDataFolderGetsTheSamplesWholeAndOnce) {
    const fs::path program = TestLocation("TRAMOX_SERVER_RESOURCES");
    TempDir data;
    std::string text;
    ASSERT_EQ(CSampleTracks::Install(program.string(), data.Path().string(), text), Result::kCopied)
        << text;
    const fs::path tracks = data.Path() / "Tracks";
    const std::set<std::string> shipped = Names(program / "Tracks");
    EXPECT_EQ(Names(tracks), shipped);
    // Two empty folders would also compare equal, so these checks make sure that the program's
    // folder really holds the known samples.
    EXPECT_EQ(shipped.count("defaultsetup.xml"), 1u);
    EXPECT_EQ(shipped.count("ccwdefaultsetup.xml"), 1u);
    for (const std::string& name : shipped) {
        EXPECT_EQ(ReadFile(tracks / name), ReadFile(program / "Tracks" / name)) << name;
    }
    // Nothing but the data folder's Tracks folder is left behind.
    EXPECT_EQ(Names(data.Path()), std::set<std::string>{"Tracks"});

    // The operator deletes a sample: a later start does not bring it back.
    fs::remove(tracks / "defaultsetup.xml");
    // The existing folder decides, not its contents: with Tracks present the result is kKept, even
    // though one sample is missing.
    EXPECT_EQ(CSampleTracks::Install(program.string(), data.Path().string(), text), Result::kKept);
    EXPECT_FALSE(fs::exists(tracks / "defaultsetup.xml"));
}

TEST(SampleTracksTest, WhatStandsInThePlaceOfTheTracksFolderIsNeverTouched) {
    const fs::path program = TestLocation("TRAMOX_SERVER_RESOURCES");
    // Each case puts something else at the Tracks path. A plain function pointer is enough, since
    // the lambdas capture nothing.
    struct Case {
        const char* title;
        void (*make)(const fs::path& tracks);
    };
    const Case cases[] = {
        {"an empty folder", [](const fs::path& tracks) { fs::create_directory(tracks); }},
        {"a folder of the operator's configurations",
         [](const fs::path& tracks) { WriteFile(tracks / "club.xml", "<tracklayout/>"); }},
        {"a file", [](const fs::path& tracks) { WriteFile(tracks, "not a folder"); }},
        {"a link to nowhere",
         [](const fs::path& tracks) { fs::create_symlink(tracks.parent_path() / "gone", tracks); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir data;
        const fs::path tracks = data.Path() / "Tracks";
        c.make(tracks);
        const std::set<std::string> before = Names(data.Path());
        // is_regular_file follows links, so a link to nowhere counts as no file and leaves the
        // content empty.
        const std::string content = fs::is_regular_file(tracks) ? ReadFile(tracks) : "";
        std::string text;
        EXPECT_EQ(CSampleTracks::Install(program.string(), data.Path().string(), text),
                  Result::kKept);
        // The listing shows a dangling link by its own name. Had the installer written through the
        // link, its target "gone" would appear here as a new entry.
        EXPECT_EQ(Names(data.Path()), before);
        // symlink_status looks at the entry itself and does not follow it. The link case therefore
        // enters neither branch and rests on the name comparison above.
        if (fs::is_directory(fs::symlink_status(tracks))) {
            EXPECT_EQ(Names(tracks).count("defaultsetup.xml"), 0u);
        } else if (fs::is_regular_file(fs::symlink_status(tracks))) {
            EXPECT_EQ(ReadFile(tracks), content);
        }
    }
}

TEST(SampleTracksTest, OnlyThePlainFilesOfTheSamplesAreCopied) {
    TempDir program;
    WriteFile(program.Path() / "Tracks" / "a.xml", "<tracklayout/>");
    // A file one level down: neither the folder "old" nor its b.xml may turn up in the copy.
    WriteFile(program.Path() / "Tracks" / "old" / "b.xml", "<tracklayout/>");
    TempDir data;
    std::string text;
    ASSERT_EQ(CSampleTracks::Install(program.Path().string(), data.Path().string(), text),
              Result::kCopied);
    EXPECT_EQ(Names(data.Path() / "Tracks"), std::set<std::string>{"a.xml"});
    // The message counts copied files, so the skipped subfolder must not raise the number above 1.
    EXPECT_NE(text.find("Copied 1 sample track files"), std::string::npos) << text;

    // Without samples beside the program no Tracks folder is made.
    TempDir none;
    // Both folders start out empty. The last check shows that a run without samples creates
    // nothing, so a later run with samples would still find the place free.
    TempDir fresh;
    EXPECT_EQ(CSampleTracks::Install(none.Path().string(), fresh.Path().string(), text),
              Result::kNoSamples);
    EXPECT_TRUE(Names(fresh.Path()).empty());
}

}  // namespace
