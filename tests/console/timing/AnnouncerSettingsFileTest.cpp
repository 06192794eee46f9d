/*
 * Checks that an announcer window's settings come back unchanged after being written as XML, and
 * what becomes of missing, odd or damaged input. Write and Read work on text alone; Save and Load
 * do the same with a file, whose path comes from PathFor. A damaged file is moved aside on
 * loading, so that a later Save does not destroy it. The path depends on the current package and
 * the TRAMOX_DATA variable, both shared by the whole process.
 */
#include "console/timing/AnnouncerFont.h"
#include "console/timing/AnnouncerSettingsFile.h"

#include "core/foundation/Package.h"
#include "tests/console/kit/SampleLogFont.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Settings = AnnouncerSettingsFile::Settings;

// Binary mode keeps the bytes as they are for the comparison. A file that cannot be opened gives
// an empty string, which then shows as a mismatch.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and is
// complete for the next reader. The folder has to exist already.
void WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}


TEST(AnnouncerSettingsFileTest, TheFileHoldsEveryFieldInItsOrderAndReadsBack) {
    Settings settings;
    settings.font = SampleLogFont();
    settings.startRow = 4;
    settings.resultTemplate = 2;
    const std::string text = AnnouncerSettingsFile::Write(settings);
    const std::string order[] = {"<Settings",
                                 "<ResultFont",
                                 "lfCharSet=\"238\"",
                                 "lfClipPrecision=\"2\"",
                                 "lfEscapement=\"900\"",
                                 "lfHeight=\"-27\"",
                                 "lfItalic=\"1\"",
                                 "lfOrientation=\"450\"",
                                 "lfOutPrecision=\"3\"",
                                 "lfPitchAndFamily=\"34\"",
                                 "lfQuality=\"5\"",
                                 "lfStrikeOut=\"1\"",
                                 "lfUnderline=\"1\"",
                                 "lfWeight=\"600\"",
                                 "lfWidth=\"11\"",
                                 "lfFaceName=\"Fira Sans Condensed\"",
                                 "<Info",
                                 "StartRow=\"4\"",
                                 "ResultTemplate=\"2\""};
    size_t at = 0;
    for (const std::string& part : order) {
        // Each search starts where the last match ended, so a field out of its order fails just
        // like a missing one.
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << text;
        at = found + part.size();
    }
    // The search above says nothing about the reader, so the text also goes back through Read and
    // the settings are compared as a whole.
    Settings read;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(text, read));
    EXPECT_EQ(read, settings);
}

TEST(AnnouncerSettingsFileTest, ReadingIsLenientAndKeepsTheDefaults) {
    // The height of 20 differs from the default of 16, so the height alone tells whether the
    // ResultFont was read.
    const std::string font = "<ResultFont lfHeight=\"20\" lfFaceName=\"Arial\"/>";
    struct Case {
        const char* what;
        std::string document;
        int32_t height;
        uint8_t resultTemplate;
        int32_t startRow;
    };
    // Read returns true for these documents, so only the fields tell what was taken from them.
    // Info counts only when it follows a ResultFont. Template 5 falls back to 1, while 0 is a
    // choice of its own and stays.
    const Case cases[] = {
        {"missing attributes read 0", "<Settings>" + font + "<Info/></Settings>", 20, 1, 0},
        {"template 5 is held to Results",
         "<Settings>" + font +
             "<Info StartRow=\"3\" ResultTemplate=\"5\"/>"
             "</Settings>",
         20, 1, 3},
        {"template 0 stays", "<Settings>" + font + "<Info ResultTemplate=\"0\"/></Settings>", 20, 0,
         0},
        {"a template that is no number",
         "<Settings>" + font + "<Info ResultTemplate=\"x\"/></Settings>", 20, 1, 0},
        {"an empty template keeps the default",
         "<Settings>" + font + "<Info ResultTemplate=\"\"/></Settings>", 20, 1, 0},
        {"no ResultFont: Info is not read",
         "<Settings><Info StartRow=\"3\" ResultTemplate=\"2\"/></Settings>", 16, 1, 0},
        {"Info before ResultFont is not read",
         "<Settings><Info ResultTemplate=\"2\"/>" + font + "</Settings>", 20, 1, 0},
        {"no Settings", "<Other>" + font + "</Other>", 16, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case needs new settings: a field that Read leaves alone keeps its earlier value,
        // which has to be the default here.
        Settings read;
        ASSERT_TRUE(AnnouncerSettingsFile::Read(c.document, read)) << c.what;
        EXPECT_EQ(read.font.height, c.height) << c.what;
        EXPECT_EQ(read.resultTemplate, c.resultTemplate) << c.what;
        EXPECT_EQ(read.startRow, c.startRow) << c.what;
    }
    Settings bytes;
    // 257 is 0x101, with 1 in its low byte; -1 has 0xFF there, which is 255. Attributes missing
    // from a ResultFont that is present read as 0 or as empty text.
    ASSERT_TRUE(AnnouncerSettingsFile::Read(
        "<Settings><ResultFont lfItalic=\"257\" lfCharSet=\"-1\"/></Settings>", bytes));
    EXPECT_EQ(bytes.font.italic, 1) << "byte fields take the low 8 bits";
    EXPECT_EQ(bytes.font.charSet, 255);
    EXPECT_EQ(bytes.font.weight, 0);
    EXPECT_EQ(bytes.font.faceName, "");
}

TEST(AnnouncerSettingsFileTest, FaceNamesAreCutToWhatAFontHoldsOnACharacterBoundary) {
    const std::string forty(40, 'a');
    // A hex escape runs on while hex digits follow; here the space and the n end the two escapes.
    // Each accented letter takes two bytes in UTF-8, so the 14 characters are 16 bytes.
    const std::string accented = "Fonte \xC3\xA0 Acc\xC3\xA9nt";  // "Fonte à Accént"

    Settings settings;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(
        "<Settings><ResultFont lfFaceName=\"" + forty + "\"/></Settings>", settings));
    // A LOGFONT face name has 32 places, the last one for the closing null, so 31 of the 40
    // letters remain.
    EXPECT_EQ(settings.font.faceName, std::string(31, 'a'));
    settings.font.faceName = accented;
    Settings back;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(AnnouncerSettingsFile::Write(settings), back));
    EXPECT_EQ(back.font.faceName, accented) << "an accented name survives the round trip";
}

TEST(AnnouncerSettingsFileTest, TheWindowStartsWithTheBoldDialogFont) {
    // The height is in pixels, not points, and a weight of 700 is bold.
    EXPECT_EQ(LogFont::ToFontSpec(AnnouncerFont::Default()),
              ZFontSpec::Pixels("MS Shell Dlg 2", 16, 700));
}

TEST(AnnouncerSettingsFileTest, FilesAreWrittenWholeAndBrokenOnesMovedAside) {
    TempDir folder;
    const std::string path = (folder.Path() / "Config" / "Announcer1.xml").string();
    Settings settings;
    // A file that does not exist is no failure, while the damaged one below makes Load return
    // false.
    EXPECT_TRUE(AnnouncerSettingsFile::Load(path, settings)) << "no file: the defaults";
    EXPECT_EQ(settings, Settings());

    settings.font = SampleLogFont();
    settings.resultTemplate = 3;
    ASSERT_TRUE(AnnouncerSettingsFile::Save(path, settings)) << "the folder is made";
    Settings loaded;
    ASSERT_TRUE(AnnouncerSettingsFile::Load(path, loaded));
    EXPECT_EQ(loaded, settings);

    // The elements are never closed, so this is not well-formed XML, unlike the odd but complete
    // documents that Read accepts.
    WriteWhole(path, "<Settings><ResultFont lfHeight=\"20\"");
    Settings broken;
    EXPECT_FALSE(AnnouncerSettingsFile::Load(path, broken));
    EXPECT_EQ(broken, Settings()) << "the defaults";
    EXPECT_FALSE(fs::exists(path)) << "moved aside";
    EXPECT_EQ(ReadWhole(path + ".bad"), "<Settings><ResultFont lfHeight=\"20\"");
    ASSERT_TRUE(AnnouncerSettingsFile::Save(path, broken));
    EXPECT_EQ(ReadWhole(path + ".bad"), "<Settings><ResultFont lfHeight=\"20\"")
        << "never written over";

    // On Linux no file can be created here, not even by root, so the call fails whichever user
    // runs the tests.
    EXPECT_FALSE(AnnouncerSettingsFile::Save("/proc/Announcer1.xml", settings))
        << "a file that cannot be written is told";
}

TEST(AnnouncerSettingsFileTest, EachMonitorHasItsFileUnderTheDataFolder) {
    CPackage* before = CPackage::Current();
    // The current package is global. The one found here is put back at the end, so that the tests
    // that follow see no change.
    CPackage::SetCurrent(nullptr);
    EXPECT_EQ(AnnouncerSettingsFile::PathFor(2), "") << "no data folder, no file";
    Settings settings;
    EXPECT_TRUE(AnnouncerSettingsFile::Load("", settings));
    EXPECT_FALSE(AnnouncerSettingsFile::Save("", settings));
    TempDir data;
    // Set before the package is built, because the path is expected under this folder.
    setenv("TRAMOX_DATA", data.Path().c_str(), 1);
    {
        CTestPackage package;
        CPackage::SetCurrent(&package);
        EXPECT_EQ(fs::path(AnnouncerSettingsFile::PathFor(2)),
                  data.Path() / "Config" / "Announcer2.xml");
        // Cleared inside the block: the package dies at the closing brace, and the global pointer
        // must not outlive it.
        CPackage::SetCurrent(nullptr);
    }
    CPackage::SetCurrent(before);
}

}  // namespace
