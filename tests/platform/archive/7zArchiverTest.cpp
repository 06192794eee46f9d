/*
 * Runs C7zArchiver against the 7z program found on PATH, against a shell script put in its place,
 * and against a path where no program is. Create and Extract hand back an operation that is
 * brought to its end by Wait or by polling, and only then are its Status and Error looked at. The
 * tests with the real program fail on a machine without it.
 */
#include "platform/archive/7zArchiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below the folder, by relative path, with its content.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // Folders are left out, so an empty one makes no difference to a comparison. generic_string
    // gives forward slashes, as the expected keys have.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
    return files;
}

// A tar file whose member names and kinds the test chooses: the unpacker reads tar as well, and
// tar can hold what a 7z writer would never write.
class TarWriter {
public:
    // Tar data comes in blocks of 512 bytes: 4 bytes of content get 508 of padding, and 512 bytes
    // get none, which the second modulo sees to.
    void AddFile(const std::string& name, const std::string& content) {
        Header(name, '0', content.size(), "");
        m_data += content;
        m_data.append((512 - content.size() % 512) % 512, '\0');
    }
    // The type is '1' for a hard link and '2' for a symbolic one; either has size 0 and no data
    // blocks.
    void AddLink(const std::string& name, char type, const std::string& target) {
        Header(name, type, 0, target);
    }
    void Save(const fs::path& path) {
        std::string data = m_data;
        // Two blocks of zeros mark the end of a tar archive.
        data.append(1024, '\0');
        WriteFile(path, data);
    }

private:
    // Numbers are octal text that fills its field up to a closing NUL: a size of 4 is written as
    // "00000000004". Names and link targets are cut at 99 bytes, so a NUL of the zeroed header
    // still ends them.
    void Header(const std::string& name, char type, size_t size, const std::string& link) {
        char header[512] = {};
        std::memcpy(header, name.data(), std::min<size_t>(name.size(), 99));
        std::snprintf(header + 100, 8, "%07o", 0644);
        std::snprintf(header + 108, 8, "%07o", 0);
        std::snprintf(header + 116, 8, "%07o", 0);
        std::snprintf(header + 124, 12, "%011zo", size);
        std::snprintf(header + 136, 12, "%011o", 0);
        header[156] = type;
        std::memcpy(header + 157, link.data(), std::min<size_t>(link.size(), 99));
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        // The checksum is the sum of all header bytes with its own field counted as eight blanks,
        // so it must come after the other fields are set. Writing it then puts six digits and a
        // NUL there and leaves the eighth byte blank.
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header)
            sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        m_data.append(header, sizeof header);
    }
    std::string m_data;
};

// Log is an entry here and also excluded in the round trip, where the exclusion must win. Of Data
// only one subfolder is named, so a file directly in Data must stay out.
const std::vector<std::string> kEntries = {"Data/RestoreBackup", "Points",    "Tracks", "Print/A4",
                                           "Print/Letter",       "Templates", "Log"};

TEST(SevenZipArchiverTest, IsAvailableThroughPath) {
    C7zArchiver archiver;
    EXPECT_TRUE(archiver.IsAvailable());
    EXPECT_FALSE(archiver.ProgramPath().empty());
}

TEST(SevenZipArchiverTest, CreateAndExtractRoundTrip) {
    TempDir dir;
    const fs::path base = dir.Path() / "work";
    // The length 9 is given because the first content begins with a NUL, at which a plain literal
    // would end.
    const std::map<std::string, std::string> files = {
        {"Data/RestoreBackup/Objects.data", std::string("\0\1binary\xff", 9)},
        {"Data/RestoreBackup/with blank.data", "b"},
        {"Points/\"quoted\" 'name'.pts", "q"},
        {"Points/-leading.pts", "l"},
        {"Tracks/defaultsetup.xml", "<tracklayout/>"},
        {"Print/A4/Results.rtf", "a4"},
        {"Print/Letter/Results.rtf", "letter"},
        {"Templates/Überschrift.txt", "t"},
        {"Log/today.log", "log"}};
    for (const auto& [name, content] : files)
        WriteFile(base / name, content);
    WriteFile(base / "Data/Objects.data", "not packed");
    const fs::path archive = dir.Path() / "out folder" / "-Backup \"x\".tjb";
    fs::create_directories(archive.parent_path());

    C7zArchiver archiver;
    auto create = archiver.Create(archive.string(), base.string(), kEntries, {"Log"});
    create->Wait();
    ASSERT_EQ(create->Status(), kArchiveOk) << create->Error();
    ASSERT_TRUE(fs::is_regular_file(archive));

    std::vector<ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(archiver.List(archive.string(), members, error)) << error;
    std::map<std::string, bool> listed;
    for (const ArchiveMember& m : members)
        listed[m.path] = m.isFolder;
    EXPECT_EQ(listed.count("Data/RestoreBackup/Objects.data"), 1u);
    EXPECT_EQ(listed.count("Data/Objects.data"), 0u);
    EXPECT_EQ(listed.count("Log/today.log"), 0u);
    // operator[] gives false for a path not listed, so this fails both when Points is missing and
    // when it is no folder.
    EXPECT_TRUE(listed["Points"]);

    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    auto extract = archiver.Extract(archive.string(), out.string(), {"Print"});
    ASSERT_TRUE(WaitUntil([&] { return extract->Poll(); }));
    ASSERT_EQ(extract->Status(), kArchiveOk) << extract->Error();
    // Log was not packed and Print is excluded on unpacking, so six of the nine files must remain.
    std::map<std::string, std::string> expected = files;
    expected.erase("Log/today.log");
    expected.erase("Print/A4/Results.rtf");
    expected.erase("Print/Letter/Results.rtf");
    EXPECT_EQ(Tree(out), expected);
}

// The program ended with a status of its own: 0 and 1 are success, 2 and above failure.
TEST(SevenZipArchiverTest, ExitStatusOfTheProgramIsTheStatus) {
    for (const int code : {0, 1, 2, 8}) {
        TempDir dir;
        const fs::path fake = dir.Path() / "bin" / "7z";
        // The script writes each argument in brackets on a line of its own, which shows whether a
        // name with blanks or quotes came as one argument, and then ends with the code under test.
        WriteFile(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                            (dir.Path() / "args").string() + "\"\nexit " + std::to_string(code) +
                            "\n");
        fs::permissions(fake, fs::perms::owner_all);
        // First on PATH, as the archiver looks for it when no path is configured.
        const std::string oldPath = std::getenv("PATH");
        // oldPath is a copy, since setenv may change what getenv's pointer refers to. It is put
        // back before the pass ends, so the next pass and later tests find the real program again.
        setenv("PATH", ((dir.Path() / "bin").string() + ":" + oldPath).c_str(), 1);
        C7zArchiver archiver;
        EXPECT_EQ(archiver.ProgramPath(), fake.string());
        auto create = archiver.Create((dir.Path() / "-x \"q\" 'y'.tjb").string(),
                                      dir.Path().string(), {"-dash", "Print/A4"}, {"Log"});
        setenv("PATH", oldPath.c_str(), 1);
        create->Wait();
        EXPECT_EQ(create->Status(), code);
        EXPECT_EQ(IsArchiveSuccess(create->Status()), code < 2);
        // Status 1 counts as success and still has a text in Error; only 0 leaves it empty.
        EXPECT_EQ(create->Error().empty(), code == 0);
        // "--" ends the switches, so the entry "-dash" after it is taken as a name. The exclusion
        // is a switch and has to stand before it.
        EXPECT_EQ(ReadFile(dir.Path() / "args"), "[a]\n[-ssw]\n[-t7z]\n[-y]\n[-x!Log]\n[--]\n[" +
                                                     (dir.Path() / "-x \"q\" 'y'.tjb").string() +
                                                     "]\n[-dash]\n[Print/A4]\n");
    }
}

TEST(SevenZipArchiverTest, NoProgram) {
    TempDir dir;
    C7zArchiver archiver((dir.Path() / "missing" / "7z").string());
    EXPECT_FALSE(archiver.IsAvailable());
    auto create =
        archiver.Create((dir.Path() / "a.tjb").string(), dir.Path().string(), kEntries, {});
    // An operation comes back though no program was started, and its first Poll already reports
    // the end.
    EXPECT_TRUE(create->Poll());
    EXPECT_EQ(create->Status(), kArchiveNotStarted);
    EXPECT_FALSE(IsArchiveSuccess(create->Status()));
    auto extract = archiver.Extract((dir.Path() / "a.tjb").string(), dir.Path().string(), {});
    EXPECT_TRUE(extract->Poll());
    EXPECT_EQ(extract->Status(), kArchiveNotStarted);
}

TEST(SevenZipArchiverTest, ExtractOfNoArchiveFails) {
    TempDir dir;
    WriteFile(dir.Path() / "junk.tjb", "this is no archive");
    C7zArchiver archiver;
    for (const char* name : {"junk.tjb", "missing.tjb"}) {
        const fs::path out = dir.Path() / "out";
        fs::create_directories(out);
        auto extract = archiver.Extract((dir.Path() / name).string(), out.string(), {});
        extract->Wait();
        EXPECT_GE(extract->Status(), kArchiveFatal) << name;
        EXPECT_TRUE(fs::is_empty(out)) << name;
    }
}

// One bad member refuses the whole archive: nothing is written, inside or outside.
TEST(SevenZipArchiverTest, MembersThatLeaveTheFolderRefuseTheArchive) {
    struct Case {
        const char* name;
        char type;
        const char* link;
    };
    // The names lead out by "..", by a detour through Points, by an absolute path and by a drive
    // letter. The hard link is refused as well, though its target Points/a is a member inside the
    // folder.
    const Case cases[] = {
        {"../x", '0', ""},  {"Points/../../x", '0', ""},        {"/tmp/tramox-x", '0', ""},
        {"C:\\x", '0', ""}, {"Points/lnk", '2', "/etc/passwd"}, {"Points/hard", '1', "Points/a"}};
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path out = dir.Path() / "a" / "b" / "out";
        fs::create_directories(out);
        TarWriter tar;
        // Good members stand before and after the bad one, so an unpacker that checked each member
        // just before writing it would leave Points/a behind and fail the test.
        tar.AddFile("Points/a", "good");
        if (c.type == '0') {
            tar.AddFile(c.name, "bad");
        } else {
            tar.AddLink(c.name, c.type, c.link);
        }
        tar.AddFile("Tracks/z", "good");
        tar.Save(dir.Path() / "crafted.tjb");
        C7zArchiver archiver;
        auto extract = archiver.Extract((dir.Path() / "crafted.tjb").string(), out.string(), {});
        extract->Wait();
        EXPECT_GE(extract->Status(), kArchiveFatal) << c.name;
        EXPECT_FALSE(extract->Error().empty()) << c.name;
        EXPECT_TRUE(fs::is_empty(out)) << c.name;
        // The folder is a/b/out, so "../x" and "Points/../../x" would both land in a/b/x.
        EXPECT_FALSE(fs::exists(dir.Path() / "a" / "b" / "x")) << c.name;
        EXPECT_FALSE(fs::exists(dir.Path() / "a" / "x")) << c.name;
        EXPECT_FALSE(fs::exists("/tmp/tramox-x")) << c.name;
    }
}

// Shows that TarWriter's archives can be read, so the refusals in the test before come from the
// bad member and not from a malformed tar.
TEST(SevenZipArchiverTest, AGoodTarFixtureUnpacks) {
    TempDir dir;
    TarWriter tar;
    tar.AddFile("Points/a", "good");
    tar.AddFile("Tracks/z", "also");
    tar.Save(dir.Path() / "plain.tjb");
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    C7zArchiver archiver;
    auto extract = archiver.Extract((dir.Path() / "plain.tjb").string(), out.string(), {});
    extract->Wait();
    EXPECT_EQ(extract->Status(), kArchiveOk) << extract->Error();
    EXPECT_EQ(Tree(out),
              (std::map<std::string, std::string>{{"Points/a", "good"}, {"Tracks/z", "also"}}));
}

}  // namespace
