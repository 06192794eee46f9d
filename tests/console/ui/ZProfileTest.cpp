// The profile file: values read back as written, malformed entries give the caller's default,
// the file is replaced whole, consoles on one data folder keep each other's entries, and a file
// that cannot be read is set aside rather than overwritten.
#include "console/ui/ZProfile.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks ZProfile against real files, mostly by writing through one object, flushing, and reading
// through a second one on the same path, so that the compared value has been through the disk.
// Where a case needs content the class would not write itself, the raw bytes are put in place
// before the profile under test is opened. Captured log lines are counted to show which problems
// are reported and how often. The later cases turn to saving itself: two writers on one file,
// automatic saving, saving on destruction, and recovery from a file or folder that cannot be used.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives a repeatable pattern that is cut to eight bits: 11, 48, 85 and so on, with index 7 giving
// 270, stored as 14. Because 37 is odd, 256 bytes in a row are all different, so the 1024-byte
// case contains every byte value.
std::vector<uint8_t> Bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

}  // namespace

TEST(ZProfileTest, IntegersRoundTrip) {
    // Includes both ends of the int range. The default used for reading, 7, is not in the list, so
    // an entry that was lost cannot pass for one that was read.
    for (const int value : {0, 1, -1, 42, -5, INT_MAX, INT_MIN}) {
        TestProfile test;
        ASSERT_TRUE(test.Profile().WriteProfileInt("Frame", "Status", value));
        ASSERT_TRUE(test.Profile().Flush());
        EXPECT_EQ(test.OpenAnother()->GetProfileInt("Frame", "Status", 7), value) << value;
    }
}

TEST(ZProfileTest, StringsRoundTrip) {
    // Texts that a line-based format could misread: further equals signs, blanks at either end,
    // and values that look like a section header or a comment. Each must come back unchanged.
    const std::vector<std::string> values = {
        "",
        "plain",
        "a=b=c",
        "  two leading blanks",
        "trailing blank ",
        "%h/Show_Event_TM?Event_Time=%t&Event_Circuit_Point=%p&GMT=%g",
        "Zürich – Ωmega 東京",
        "[not a section]",
        "; not a comment",
    };
    for (const std::string& value : values) {
        TestProfile test;
        ASSERT_TRUE(test.Profile().WriteProfileString("General", "Value", value));
        ASSERT_TRUE(test.Profile().Flush());
        // The default differs from the empty string, which shows that an empty value is stored as
        // present and not treated as missing.
        EXPECT_EQ(test.OpenAnother()->GetProfileString("General", "Value", "missing"), value);
    }
}

TEST(ZProfileTest, BinaryValuesRoundTripAsUpperCaseHex) {
    for (const size_t size : {0u, 1u, 4u, 255u, 1024u}) {
        TestProfile test;
        const std::vector<uint8_t> bytes = Bytes(size);
        ASSERT_TRUE(test.Profile().WriteProfileBinary("listctrl", "RaceSetup_column_width", bytes));
        ASSERT_TRUE(test.Profile().Flush());
        // Filled beforehand so that the zero-byte case proves the output is replaced: the read
        // succeeds and leaves an empty vector.
        std::vector<uint8_t> read{1, 2, 3};
        EXPECT_TRUE(
            test.OpenAnother()->GetProfileBinary("listctrl", "RaceSetup_column_width", read));
        EXPECT_EQ(read, bytes) << size;
    }
    TestProfile test;
    test.Profile().WriteProfileBinary("listctrl", "order", {0x01, 0x00, 0xAB, 0xFF});
    test.Profile().Flush();
    // Looks at the file's text, because a round trip alone would not show the digits' case. Each
    // byte takes two digits, so 0x01 and 0x00 keep their leading zeros.
    EXPECT_NE(test.FileText().find("order=0100ABFF\r\n"), std::string::npos);
}

TEST(ZProfileTest, SectionsKeepBackslashesAndNamesCompareWithoutCase) {
    TestProfile test;
    ZProfile& profile = test.Profile();
    profile.WriteProfileInt("Modules\\ResultPage", "EventSplitter", 220);
    // The same section and entry in another case: this changes the existing value to 230 instead
    // of adding a second entry, and the spelling used first stays in the file.
    profile.WriteProfileInt("MODULES\\resultpage", "eventsplitter", 230);
    profile.WriteProfileString("Modules\\Tramox", "LastConnectedHost", "001122AABBCC");
    ASSERT_TRUE(profile.Flush());
    const std::string text = test.FileText();
    EXPECT_NE(text.find("[Modules\\ResultPage]\r\nEventSplitter=230\r\n"), std::string::npos);
    EXPECT_EQ(text.find("MODULES"), std::string::npos);
    auto other = test.OpenAnother();
    EXPECT_EQ(other->GetProfileInt("modules\\RESULTPAGE", "EVENTSPLITTER", 0), 230);
    EXPECT_EQ(other->GetProfileString("Modules\\Tramox", "lastconnectedhost"), "001122AABBCC");
    // A forward slash is not treated as a backslash, so this names another section and the default
    // comes back.
    EXPECT_EQ(other->GetProfileInt("Modules/ResultPage", "EventSplitter", -9), -9);
}

TEST(ZProfileTest, MalformedValuesGiveTheDefaultAndAreLoggedOnce) {
    TestProfile test;
    // Large and Small lie just outside the int range, by one each, so they must be refused rather
    // than wrapped or clamped.
    WriteFile(test.Path(),
              "[General]\n"
              "Word=abc\n"
              "Trailing=12abc\n"
              "Empty=\n"
              "Large=2147483648\n"
              "Small=-2147483649\n"
              "Blanks=  17  \n"
              "Plus=+5\n"
              "Odd=ABC\n"
              "NotHex=0G\n"
              "Lower=0aff\n");
    auto profile = test.OpenAnother();
    const struct {
        const char* entry;
        int expected;
    } ints[] = {{"Word", -1},  {"Trailing", -1}, {"Empty", -1}, {"Large", -1},
                {"Small", -1}, {"Blanks", 17},   {"Plus", 5},   {"Missing", -1}};
    // Starts after the profile is opened, so the count below covers the lookups alone.
    DebugCapture log;
    for (const auto& row : ints) {
        EXPECT_EQ(profile->GetProfileInt("General", row.entry, -1), row.expected) << row.entry;
    }
    EXPECT_EQ(profile->GetProfileInt("General", "Word", -1), -1);
    // Word, Trailing, Empty, Large and Small give one line each. Missing gives none, and asking
    // for Word a second time adds nothing.
    EXPECT_EQ(log.Lines().size(), 5u) << log.Text();
    std::vector<uint8_t> data{9};
    EXPECT_FALSE(profile->GetProfileBinary("General", "Odd", data));
    // A failed read empties the output instead of leaving the earlier 9 in it, so a caller cannot
    // mistake old data for a value.
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(profile->GetProfileBinary("General", "NotHex", data));
    EXPECT_FALSE(profile->GetProfileBinary("General", "Missing", data));
    // Lower-case digits are accepted on reading, although the class writes upper case.
    EXPECT_TRUE(profile->GetProfileBinary("General", "Lower", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{0x0A, 0xFF}));
}

TEST(ZProfileTest, LinesItDoesNotUnderstandAreKeptAndTheFileIsWrittenWithCrLf) {
    TestProfile test;
    // Mixes both line endings on purpose; the reader must accept either, and the next save makes
    // them all CR LF.
    WriteFile(test.Path(),
              "; written by hand\n"
              "[Frame]\n"
              "Status=3\n"
              "garbage line without equals\n"
              "\n"
              "[Window]\r\n"
              "CompetitorDatabaseTop=10\r\n");
    auto profile = test.OpenAnother();
    EXPECT_EQ(profile->GetProfileInt("Frame", "Status", 0), 3);
    EXPECT_EQ(profile->GetProfileInt("Window", "CompetitorDatabaseTop", 0), 10);
    profile->WriteProfileInt("Frame", "Top", 5);
    ASSERT_TRUE(profile->Flush());
    // The new entry goes directly after the last entry of its section, ahead of the line that was
    // not understood. The comment, that line and the blank line keep their places.
    EXPECT_EQ(test.FileText(),
              "; written by hand\r\n"
              "[Frame]\r\n"
              "Status=3\r\n"
              "Top=5\r\n"
              "garbage line without equals\r\n"
              "\r\n"
              "[Window]\r\n"
              "CompetitorDatabaseTop=10\r\n");
}

TEST(ZProfileTest, RefusesWhatTheFileCannotHold) {
    TestProfile test;
    DebugCapture log;
    ZProfile& profile = test.Profile();
    // A line break would end the entry early and turn the rest of the value into a line of its
    // own.
    EXPECT_FALSE(profile.WriteProfileString("General", "Text", "two\nlines"));
    EXPECT_FALSE(profile.WriteProfileString("General", "Text", "carriage\rreturn"));
    // The first equals sign separates name from value, so this would be read back as entry "a"
    // with value "b=1". In a value it does no harm, as the round trip of "a=b=c" shows.
    EXPECT_FALSE(profile.WriteProfileInt("General", "a=b", 1));
    EXPECT_FALSE(profile.WriteProfileInt("General", "", 1));
    EXPECT_FALSE(profile.WriteProfileInt("General", " Lead", 1));
    // The bracket would close the section header too early.
    EXPECT_FALSE(profile.WriteProfileInt("Gen]eral", "Entry", 1));
    EXPECT_FALSE(profile.WriteProfileInt("Gen\neral", "Entry", 1));
    // One line for each of the seven refused calls; unlike malformed values on reading, the
    // repeated entry name "Text" is reported both times.
    EXPECT_EQ(log.Lines().size(), 7u);
    // A refused write leaves nothing pending and does not create the entry, so there is nothing
    // for a later save to pick up.
    EXPECT_FALSE(profile.HasUnsavedChanges());
    EXPECT_EQ(profile.GetProfileString("General", "Text", "none"), "none");
}

// The reader refuses a file that is not UTF-8 text, so nothing that would make it so is written:
// whatever a server sent, the profile loads in the next session.
TEST(ZProfileTest, RefusesTextThatIsNotUtf8AndTheFileStillLoads) {
    struct Case {
        const char* what;
        std::string section;
        std::string entry;
        std::string value;
    };
    // The length is given because the constructor from a plain literal would stop at the zero byte
    // and leave just "a".
    const std::string zero("a\0b", 3);
    // Each row spoils one of section, entry and value and keeps the other two valid, so a refusal
    // can be traced to that part.
    const std::vector<Case> cases = {
        {"a byte that is no UTF-8 in the value", "listctrl", "list_internal_names", "k\xFF|"},
        {"an overlong form in the value", "listctrl", "list_internal_names", "\xC0\xAF|"},
        {"a surrogate in the value", "General", "Text", "\xED\xA0\x80"},
        {"a zero byte in the value", "General", "Text", zero},
        {"no UTF-8 in the entry name", "General", "Te\x80xt", "v"},
        {"a zero byte in the entry name", "General", zero, "v"},
        {"no UTF-8 in the section name", "Gen\xE9ral", "Text", "v"},
        {"a zero byte in the section name", zero, "Text", "v"},
    };
    TestProfile test;
    // A valid entry goes in first, so that the file loaded at the end has content that must have
    // survived the refused writes.
    ASSERT_TRUE(test.Profile().WriteProfileString("General", "Kept", "Zürich"));
    for (const Case& c : cases) {
        // A new capture for each case, so the count of one belongs to that case alone.
        DebugCapture log;
        EXPECT_FALSE(test.Profile().WriteProfileString(c.section, c.entry, c.value)) << c.what;
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
    }
    // The integer and binary writers must apply the same rule to names, even though the values
    // they write are plain digits.
    EXPECT_FALSE(test.Profile().WriteProfileInt("Gen\xE9ral", "Status", 1));
    EXPECT_FALSE(test.Profile().WriteProfileBinary("General", "Te\x80xt", {1, 2}));
    ASSERT_TRUE(test.Profile().Flush());
    auto another = test.OpenAnother();
    ASSERT_TRUE(another->Load());
    EXPECT_EQ(another->GetProfileString("General", "Kept"), "Zürich");
    EXPECT_EQ(another->GetProfileString("General", "Text", "none"), "none");
}

TEST(ZProfileTest, TwoConsolesKeepEachOthersEntries) {
    TestProfile test;
    // Opened before either side has saved, so both start from the same empty state and neither
    // knows the other's entries.
    auto second = test.OpenAnother();
    test.Profile().WriteProfileInt("Window", "ATop", 1);
    second->WriteProfileInt("Window", "BTop", 2);
    second->WriteProfileInt("Window", "Shared", 20);
    ASSERT_TRUE(second->Flush());
    // The first console has had ATop pending since before the second one saved. Its flush must
    // merge ATop and Shared into the file as it is now; writing out just its own view would lose
    // BTop.
    test.Profile().WriteProfileInt("Window", "Shared", 10);
    ASSERT_TRUE(test.Profile().Flush());
    // The first console now also sees what the second saved.
    EXPECT_EQ(test.Profile().GetProfileInt("Window", "BTop", 0), 2);
    auto reader = test.OpenAnother();
    EXPECT_EQ(reader->GetProfileInt("Window", "ATop", 0), 1);
    EXPECT_EQ(reader->GetProfileInt("Window", "BTop", 0), 2);
    EXPECT_EQ(reader->GetProfileInt("Window", "Shared", 0), 10);  // the last save wins
}

TEST(ZProfileTest, TwoProcessesWritingAtTheSameMomentBothKeepTheirEntries) {
    TestProfile test;
    constexpr int kEntries = 40;
    // The pipe serves as a starting gate: each child blocks in read until every write end is
    // closed, and then gets 0 for end of file.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* name : {"First", "Second"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go;
            // The child inherited a write end as well. If it stayed open, the child's own read
            // would never see the end of the pipe.
            close(start[1]);
            const bool released = read(start[0], &go, 1) == 0;  // every writer starts at once
            // Created after the fork, so each process has a profile object of its own and they
            // meet just through the file and the lock path.
            ZProfile profile(test.Path(), test.LockPath());
            profile.Load();
            bool saved = released;
            // Saving after each entry gives 40 saves per process, and so many chances for the two
            // to meet between reading and replacing the file.
            for (int i = 0; i < kEntries; ++i) {
                profile.WriteProfileInt(name, "Entry" + std::to_string(i), i);
                // Flush stands on the left of the && so that it still runs after an earlier
                // failure; the other way round, one failure would skip all later saves.
                saved = profile.Flush() && saved;
            }
            // Leaves without running destructors or exit handlers, so the child does not clean up
            // what belongs to the test process. It also means that the profile's destructor saves
            // nothing here: each entry must have been saved by Flush.
            _exit(saved ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    // Closes the last write end and so releases both children. It must come after both forks, or
    // the first child would start alone.
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto reader = test.OpenAnother();
    for (const char* name : {"First", "Second"}) {
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_EQ(reader->GetProfileInt(name, "Entry" + std::to_string(i), -1), i) << name << i;
        }
    }
}

TEST(ZProfileTest, AnUnreadableFileIsSetAsideNeverOverwritten) {
    TestProfile test;
    // The length is needed because of the zero byte: 15 characters up to and including the equals
    // sign, plus 4 bytes.
    const std::string garbage("[Frame]\nStatus=\xFF\xFE\x00\x01", 19);
    WriteFile(test.Path(), garbage);
    DebugCapture log;
    auto profile = test.OpenAnother();
    // The whole file is rejected, so even an entry whose name is readable gives the caller's
    // default.
    EXPECT_EQ(profile->GetProfileInt("Frame", "Status", 3), 3);
    EXPECT_TRUE(log.AnyStartsWith("profile " + test.Path() + " cannot be read"));
    profile->WriteProfileInt("Frame", "Status", 1);
    ASSERT_TRUE(profile->Flush());
    EXPECT_EQ(profile->GetSetAsidePath(), test.Path() + ".bad");
    std::ifstream aside(test.Path() + ".bad", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(aside)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, garbage);
    // The new file starts from nothing and holds just the entry written since; the old content
    // lives on, byte for byte, in the file set aside.
    EXPECT_EQ(test.FileText(), "[Frame]\r\nStatus=1\r\n");
}

TEST(ZProfileTest, NothingIsHalfWrittenAndNoTemporaryFileStays) {
    TestProfile test;
    for (int i = 0; i < 20; ++i) {
        test.Profile().WriteProfileString("General", "Value" + std::to_string(i),
                                          std::string(500, 'x'));
        ASSERT_TRUE(test.Profile().Flush());
    }
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(test.Path()).parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // The folder is listed after twenty saves, so a temporary file left by any of them, or a lock
    // file placed beside the profile, would show up as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"Tramox.ini"});
}

TEST(ZProfileTest, AutoSaveWritesSoonAfterAChange) {
    TestProfile test;
    test.Profile().StartAutoSave(std::chrono::milliseconds(20));
    test.Profile().WriteProfileInt("Frame", "Left", 12);
    // No Flush is called, so the saver has to clear the pending state on its own. Waiting for
    // that, rather than for a fixed time, keeps the case from depending on the machine's speed.
    ASSERT_TRUE(WaitUntil([&] { return !test.Profile().HasUnsavedChanges(); }));
    EXPECT_EQ(test.OpenAnother()->GetProfileInt("Frame", "Left", 0), 12);
}

TEST(ZProfileTest, WhatIsLeftIsSavedWhenTheProfileGoes) {
    TestProfile test;
    {
        ZProfile profile(test.Path(), test.LockPath());
        profile.Load();
        // Left unsaved on purpose: the end of the block destroys the profile, and its destructor
        // has to write the entry.
        profile.WriteProfileInt("Frame", "Right", 640);
    }
    EXPECT_EQ(test.OpenAnother()->GetProfileInt("Frame", "Right", 0), 640);
}

TEST(ZProfileTest, TheFileIsNamedAfterTheProductInTheDataFoldersConfig) {
    TempDir data;
    // Must be set before PathsFor is called, which takes the data folder from it.
    setenv("TRAMOX_DATA", data.Path().c_str(), 1);
    const CTestPackage package;
    const auto [path, lock] = ZProfile::PathsFor(package);
    EXPECT_EQ(std::filesystem::path(path), data.Path() / "Config" / "Tramox.ini");
    EXPECT_EQ(std::filesystem::path(lock), data.Path() / "run" / "Zel_Tramox_PROFILE.lock");
}

// A data folder the profile cannot be saved in is told once, not at every retry of the saver,
// and a save that works again says so.
TEST(ZProfileTest, AFolderThatCannotBeWrittenIsToldOnce) {
    TestProfile test;
    // A file where the profile's folder would be: nothing under it can be made.
    const std::filesystem::path blocked = std::filesystem::path(test.Path()).parent_path() / "blocked";
    WriteFile(blocked.string(), "a file");
    ZProfile profile((blocked / "Tramox.ini").string(), (blocked / "run" / "profile.lock").string());
    DebugCapture log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Gives each attempt a new value, so there is a change to save every time and the last one
        // can be recognised afterwards.
        profile.WriteProfileInt("General", "Attempt", attempt);
        EXPECT_FALSE(profile.Flush());
    }
    EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_TRUE(log.AnyStartsWith("profile " + (blocked / "Tramox.ini").string() + ": the lock "))
        << log.Text();
    // Removing the blocking file frees the path, so the next save can create the folders below it.
    std::filesystem::remove(blocked);
    // Nothing is written in between, so this saves what the failed attempts left pending; the
    // value 2 from the last attempt shows that a failed save discards no changes.
    EXPECT_TRUE(profile.Flush());
    EXPECT_EQ(log.Count("profile " + (blocked / "Tramox.ini").string() + ": saved again\r\n"), 1u)
        << log.Text();
    EXPECT_EQ(profile.GetProfileInt("General", "Attempt", -1), 2);
}
