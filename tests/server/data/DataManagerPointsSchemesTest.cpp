// The points schemes of releases before UTF-8 texts, converted by the data manager.
#include "server/data/DataVersion.h"
#include "tests/server/data/DataManagerHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Drives the conversion through real files: a test puts raw bytes into the Points folder under the
// environment's data path, calls ConvertPointsSchemes or starts the manager, and compares the
// bytes found there afterwards.
class DataManagerPointsSchemesTest : public DataManagerHarness {
protected:
    fs::path Points() const { return fs::path(m_environment.Data().Path()) / "Points"; }
    // The folder is made on first use, so a test that puts nothing runs without one. Binary mode
    // keeps the bytes as given, and the stream closes on return, before the manager opens the
    // file.
    void Put(const std::string& name, const std::string& bytes) {
        fs::create_directories(Points());
        std::ofstream out(Points() / name, std::ios::binary);
        out << bytes;
    }
    // A missing file reads as an empty text, so a lost file fails any comparison with a text that
    // is not empty.
    std::string Get(const std::string& name) {
        std::ifstream in(Points() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(DataManagerPointsSchemesTest, OnlyUnmarkedEightBitTextsAreConvertedAndOnlyOnce) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The length is given because a plain C string would end at the first zero byte. The \xE9 is
    // there to tempt an eight-bit conversion.
    const std::string utf16 = std::string("<\0p\0/\0>\0\xE9\0", 10);
    // Windows-1252 decides the first two: \xE9 is U+00E9, in UTF-8 C3 A9, and \x80 is the euro
    // sign U+20AC, in UTF-8 E2 82 AC. UPPER.XML shows that the ending is matched whatever its
    // case.
    const Case cases[] = {
        {"ansi.xml", "<points name=\"Caf\xE9 \x80\"/>", "<points name=\"Caf\xC3\xA9 \xE2\x82\xAC\"/>"},
        {"UPPER.XML", "<p>\xFC</p>", "<p>\xC3\xBC</p>"},
        // Already UTF-8, plain ASCII, marked by a byte-order mark or a declaration, UTF-16
        // without a mark, and files of other names stay byte for byte.
        {"utf8.xml", "<p>Caf\xC3\xA9</p>", "<p>Caf\xC3\xA9</p>"},
        {"ascii.xml", "<p>12</p>", "<p>12</p>"},
        {"bom.xml", "\xEF\xBB\xBF<p>\xE9</p>", "\xEF\xBB\xBF<p>\xE9</p>"},
        {"declared.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\xE9</p>",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><p>\xE9</p>"},
        {"wide.xml", utf16, utf16},
        {"notes.txt", "\xE9", "\xE9"},
    };
    for (const Case& c : cases) {
        Put(c.name, c.before);
    }
    EXPECT_EQ(m_manager->ConvertPointsSchemes(), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.name), c.after) << c.name;
    }
    EXPECT_TRUE(Logged("2 pointsschemes have been converted to Unicode", 100));
    EXPECT_TRUE(Logged("Pointsscheme wide.xml holds zero bytes"));
    // A second load of an older run file finds nothing left to convert.
    EXPECT_EQ(m_manager->ConvertPointsSchemes(), 0);
    // Converting twice would take C3 A9 for two characters and leave C3 83 C2 A9.
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.name), c.after) << c.name;
    }
    EXPECT_TRUE(Logged("0 pointsschemes have been converted to Unicode", 100));
    // The new text goes to a .new file that is renamed over the old one, so none may be left
    // behind.
    EXPECT_FALSE(fs::exists(Points() / "ansi.xml.new"));
}

TEST_F(DataManagerPointsSchemesTest, TheDataCodePageDecides) {
    // In code page 1251 the byte \xE9 is U+0439, in UTF-8 D0 B9; under 1252 it would become C3 A9.
    m_manager->SetCodePage(1251);
    Put("cyrillic.xml", "<p>\xE9</p>");
    EXPECT_EQ(m_manager->ConvertPointsSchemes(), 1);
    EXPECT_EQ(Get("cyrillic.xml"), "<p>\xD0\xB9</p>");
}

TEST_F(DataManagerPointsSchemesTest, AFileThatCannotBeReplacedKeepsItsOldText) {
    Put("a.xml", "<p>\xE9</p>");
    Put("b.xml", "<p>\xE8</p>");
    // Only the rename onto a.xml fails, so b.xml shows that one failure does not end the pass, and
    // the count of 1 leaves the failed file out.
    m_operations.failRenameIf = [](const std::string&, const std::string& to) {
        return to.ends_with("a.xml");
    };
    EXPECT_EQ(m_manager->ConvertPointsSchemes(), 1);
    EXPECT_EQ(Get("a.xml"), "<p>\xE9</p>");
    EXPECT_EQ(Get("b.xml"), "<p>\xC3\xA8</p>");
    EXPECT_TRUE(Logged("Pointsscheme a.xml could not be converted to Unicode (write error 5)"));
    EXPECT_FALSE(fs::exists(Points() / "a.xml.new"));
}

TEST_F(DataManagerPointsSchemesTest, AMissingFolderConvertsNothing) {
    EXPECT_EQ(m_manager->ConvertPointsSchemes(), 0);
    EXPECT_TRUE(Logged("0 pointsschemes have been converted to Unicode"));
}

TEST_F(DataManagerPointsSchemesTest, LoadingARunFileOfAnOlderReleaseConvertsThem) {
    Put("a.xml", "<p>\xE9</p>");
    // The manager goes first, so the run file written below is what the next start loads. Its
    // version word 0x04000000 is older than the current 0x05090000, which sets off the conversion.
    m_manager.reset();
    {
        std::ofstream out(DataFile("Runs.data"), std::ios::binary);
        out << U32(0x04000000) << U32(0);
    }
    Start();
    EXPECT_EQ(Get("a.xml"), "<p>\xC3\xA9</p>");
    EXPECT_TRUE(Logged("1 pointsschemes have been converted to Unicode"));
    // The run file is current after its next save: nothing is converted again.
    ASSERT_TRUE(m_manager->SaveAllLists());
    Restart();
    EXPECT_FALSE(Logged("pointsschemes have been converted"));
}

}  // namespace
