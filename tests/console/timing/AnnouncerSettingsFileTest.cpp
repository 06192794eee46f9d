#include "console/timing/AnnouncerFont.h"
#include "console/timing/AnnouncerSettingsFile.h"

#include "core/foundation/Package.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Settings = AnnouncerSettingsFile::Settings;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every field set to a value of its own.
AnnouncerFont::LogFont EveryField() {
    AnnouncerFont::LogFont font;
    font.height = -27;
    font.width = 11;
    font.escapement = 900;
    font.orientation = 450;
    font.weight = 600;
    font.italic = 1;
    font.underline = 1;
    font.strikeOut = 1;
    font.charSet = 238;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 5;
    font.pitchAndFamily = 34;
    font.faceName = "Fira Sans Condensed";
    return font;
}

TEST(AnnouncerSettingsFileTest, TheFileHoldsEveryFieldInItsOrderAndReadsBack) {
    Settings settings;
    settings.font = EveryField();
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
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << text;
        at = found + part.size();
    }
    Settings read;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(text, read));
    EXPECT_EQ(read, settings);
}

TEST(AnnouncerSettingsFileTest, ReadingIsLenientAndKeepsTheDefaults) {
    const std::string font = "<ResultFont lfHeight=\"20\" lfFaceName=\"Arial\"/>";
    struct Case {
        const char* what;
        std::string document;
        int32_t height;
        uint8_t resultTemplate;
        int32_t startRow;
    };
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
        Settings read;
        ASSERT_TRUE(AnnouncerSettingsFile::Read(c.document, read)) << c.what;
        EXPECT_EQ(read.font.height, c.height) << c.what;
        EXPECT_EQ(read.resultTemplate, c.resultTemplate) << c.what;
        EXPECT_EQ(read.startRow, c.startRow) << c.what;
    }
    Settings bytes;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(
        "<Settings><ResultFont lfItalic=\"257\" lfCharSet=\"-1\"/></Settings>", bytes));
    EXPECT_EQ(bytes.font.italic, 1) << "byte fields take the low 8 bits";
    EXPECT_EQ(bytes.font.charSet, 255);
    EXPECT_EQ(bytes.font.weight, 0);
    EXPECT_EQ(bytes.font.faceName, "");
}

TEST(AnnouncerSettingsFileTest, FaceNamesAreCutToWhatAFontHoldsOnACharacterBoundary) {
    const std::string forty(40, 'a');
    EXPECT_EQ(AnnouncerFont::CutFaceName(forty), std::string(31, 'a'));
    // 30 letters and then a character of two UTF-16 units: it no longer fits whole.
    const std::string wide = std::string(30, 'b') + "\xF0\x9D\x90\x80" + "c";
    EXPECT_EQ(AnnouncerFont::CutFaceName(wide), std::string(30, 'b'));
    const std::string accented = "Fonte \xC3\xA0 Acc\xC3\xA9nt";  // "Fonte à Accént"
    EXPECT_EQ(AnnouncerFont::CutFaceName(accented), accented);

    Settings settings;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(
        "<Settings><ResultFont lfFaceName=\"" + forty + "\"/></Settings>", settings));
    EXPECT_EQ(settings.font.faceName, std::string(31, 'a'));
    settings.font.faceName = accented;
    Settings back;
    ASSERT_TRUE(AnnouncerSettingsFile::Read(AnnouncerSettingsFile::Write(settings), back));
    EXPECT_EQ(back.font.faceName, accented) << "an accented name survives the round trip";
}

TEST(AnnouncerSettingsFileTest, TheFontMapsToTheDrawingFontAndBackKeepingTheOtherFields) {
    const ZFontSpec drawn = AnnouncerFont::ToFontSpec(EveryField());
    EXPECT_EQ(drawn.face, "Fira Sans Condensed");
    EXPECT_EQ(drawn.height, 27);
    EXPECT_FALSE(drawn.inPoints);
    EXPECT_EQ(drawn.weight, 600);
    EXPECT_TRUE(drawn.italic);
    EXPECT_TRUE(drawn.underline);
    EXPECT_EQ(drawn.escapement, 900);
    const ZFontSpec standard = AnnouncerFont::ToFontSpec(AnnouncerFont::Default());
    EXPECT_EQ(standard, ZFontSpec::Pixels("MS Shell Dlg 2", 16, 700));
    EXPECT_EQ(AnnouncerFont::ToFontSpec(AnnouncerFont::LogFont{}).height, 16);
    EXPECT_EQ(AnnouncerFont::ToFontSpec(AnnouncerFont::LogFont{}).weight, 400);

    const AnnouncerFont::LogFont chosen =
        AnnouncerFont::FromFontSpec(ZFontSpec::Points("DejaVu Sans", 24, 400), EveryField());
    EXPECT_EQ(chosen.height, -32) << "24 points at 96 pixels to the inch";
    EXPECT_EQ(chosen.weight, 400);
    EXPECT_EQ(chosen.italic, 0);
    EXPECT_EQ(chosen.faceName, "DejaVu Sans");
    EXPECT_EQ(chosen.charSet, 238) << "the fields the drawing font lacks are kept";
    EXPECT_EQ(chosen.width, 11);
    EXPECT_EQ(chosen.strikeOut, 1);
    EXPECT_EQ(AnnouncerFont::FromFontSpec(ZFontSpec::Pixels(std::string(40, 'f'), 20), {})
                  .faceName.size(),
              31u);
}

TEST(AnnouncerSettingsFileTest, FilesAreWrittenWholeAndBrokenOnesMovedAside) {
    TempDir folder;
    const std::string path = (folder.Path() / "Config" / "Announcer1.xml").string();
    Settings settings;
    EXPECT_TRUE(AnnouncerSettingsFile::Load(path, settings)) << "no file: the defaults";
    EXPECT_EQ(settings, Settings());

    settings.font = EveryField();
    settings.resultTemplate = 3;
    ASSERT_TRUE(AnnouncerSettingsFile::Save(path, settings)) << "the folder is made";
    Settings loaded;
    ASSERT_TRUE(AnnouncerSettingsFile::Load(path, loaded));
    EXPECT_EQ(loaded, settings);

    WriteWhole(path, "<Settings><ResultFont lfHeight=\"20\"");
    Settings broken;
    EXPECT_FALSE(AnnouncerSettingsFile::Load(path, broken));
    EXPECT_EQ(broken, Settings()) << "the defaults";
    EXPECT_FALSE(fs::exists(path)) << "moved aside";
    EXPECT_EQ(ReadWhole(path + ".bad"), "<Settings><ResultFont lfHeight=\"20\"");
    ASSERT_TRUE(AnnouncerSettingsFile::Save(path, broken));
    EXPECT_EQ(ReadWhole(path + ".bad"), "<Settings><ResultFont lfHeight=\"20\"")
        << "never written over";

    EXPECT_FALSE(AnnouncerSettingsFile::Save("/proc/Announcer1.xml", settings))
        << "a file that cannot be written is told";
}

TEST(AnnouncerSettingsFileTest, EachMonitorHasItsFileUnderTheDataFolder) {
    CPackage* before = CPackage::Current();
    CPackage::SetCurrent(nullptr);
    EXPECT_EQ(AnnouncerSettingsFile::PathFor(2), "") << "no data folder, no file";
    Settings settings;
    EXPECT_TRUE(AnnouncerSettingsFile::Load("", settings));
    EXPECT_FALSE(AnnouncerSettingsFile::Save("", settings));
    TempDir data;
    setenv("TRAMOX_DATA", data.Path().c_str(), 1);
    {
        CTestPackage package;
        CPackage::SetCurrent(&package);
        EXPECT_EQ(fs::path(AnnouncerSettingsFile::PathFor(2)),
                  data.Path() / "Config" / "Announcer2.xml");
        CPackage::SetCurrent(nullptr);
    }
    CPackage::SetCurrent(before);
}

}  // namespace
