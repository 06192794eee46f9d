/*
 * Tests CTheme from construction to the saved file: naming and numbering of colours and fonts,
 * resolving colour texts, choosing flag and marker pictures, painting into a recording device
 * context, and reading and writing theme files. Each test gets a fresh data folder, package and
 * monitor catalog from the fixture, and themes are built by calls or loaded from text through
 * LoadText. Themes are compared through Describe, which turns one into lines, and written files
 * byte by byte. FakeDesignerDialogs answers in place of the theme editor.
 */
#include "console/monitor/Theme.h"

#include "console/monitor/MonitorCatalog.h"
#include "console/monitor/MonitorXml.h"
#include "console/monitor/ResultText.h"
#include "core/foundation/XmlDocument.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/SampleLogFont.h"
#include "tests/console/monitor/FakeDesignerDialogs.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the "\r\n" line ends that the written files are compared with. A file that
// cannot be opened reads as an empty text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be loaded right after.
    std::ofstream(path, std::ios::binary) << text;
}

// A theme as lines without the records' ids, for comparing two themes.
std::vector<std::string> Describe(const CTheme& theme) {
    // The theme's own line comes first; several tests read it as element 0.
    std::vector<std::string> lines{"theme " + theme.GetName() + " | " + theme.GetDescription()};
    for (const auto& [name, color] : theme.GetColors()) {
        lines.push_back("color " + name + " | " + color.GetDescription() + " | " +
                        color.GetValue());
    }
    for (const auto& [name, color] : theme.GetSpecialColors()) {
        lines.push_back("special " + name + " | " + color.GetDescription() + " | " +
                        color.GetValue());
    }
    // HasFont is not part of the line. A font that was added but never set reads back from a file
    // as set, and the two themes must still compare equal.
    for (const auto& [name, font] : theme.GetFonts()) {
        const LogFont& f = font.GetLogFont();
        lines.push_back("font " + name + " | " + font.GetDescription() + " | " +
                        std::to_string(f.height) + " " + std::to_string(f.width) + " " +
                        std::to_string(f.escapement) + " " + std::to_string(f.orientation) + " " +
                        std::to_string(f.weight) + " " + std::to_string(f.italic) + " " +
                        std::to_string(f.underline) + " " + std::to_string(f.strikeOut) + " " +
                        std::to_string(f.charSet) + " " + std::to_string(f.outPrecision) + " " +
                        std::to_string(f.clipPrecision) + " " + std::to_string(f.quality) + " " +
                        std::to_string(f.pitchAndFamily) + " " + f.faceName);
    }
    for (const auto& [key, value] : theme.GetDefaults()) {
        lines.push_back("default " + key + " | " + value);
    }
    return lines;
}

// A data folder of the test's own, with the package that names it.
class ThemeTest : public ::testing::Test {
protected:
    // The data folder is put into the environment before the package is made, and the package is
    // made current before a test body constructs a theme. Keep this order: themes look for their
    // picture folder under that data folder as soon as they exist.
    ThemeTest() {
        OffscreenApplication::Get();
        setenv("TRAMOX_DATA", m_data.Path().c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
    }
    // This body runs before the members are destroyed, so the current package is cleared while
    // m_package still holds it.
    ~ThemeTest() override { CPackage::SetCurrent(nullptr); }

    std::string DataPath(const std::string& name) const { return (m_data.Path() / name).string(); }
    // Loads the text as a theme file into the theme.
    bool LoadText(CTheme& theme, const std::string& text, const std::string& name = "t.xtheme") {
        // The file stays in the data folder under this name, so a test can compare the theme's
        // file name with it afterwards.
        WriteFile(DataPath(name), text);
        return theme.LoadFromFile(DataPath(name));
    }

    // Declared first and therefore destroyed last: the folder is still there while the package and
    // the catalog go away.
    TempDir m_data;
    std::unique_ptr<CTestPackage> m_package;
    CMonitorCatalog m_catalog;
};

// The theme of the round trip: names of letters, "_" and digits; texts with markup characters,
// quotes and characters beyond ASCII; a font with every field set.
void FillSample(CTheme& theme) {
    theme.SetName("Night & <Day>");
    theme.SetDescription("\"Rallye\" 'Süd' ✓");
    // Names are stored in lower case, so this colour is found as "track_blue2" later.
    CColorInfo* blue = theme.AddColor("Track_Blue2");
    blue->SetDescription("a&b <c> \"d\" 'e' ß");
    blue->SetValue("rgb(0, 0, 200)");
    // A value may be the name of another colour, in any case; here it leads to the special colour
    // set below.
    theme.AddColor("fastest")->SetValue("PersonalBest");
    // Has neither description nor value, so the round trip also covers a colour with nothing in
    // it.
    theme.AddColor("empty");
    theme.FindSpecialColor("personalbest")->SetValue("#00ff00");
    theme.FindSpecialColor("flag_red")->SetDescription("<red> & \"ready\"");
    CFontInfo* rows = theme.AddFont("rows_1");
    LogFont font = SampleLogFont();
    font.faceName = "Ünïcode 𝔉ace Name That Is Forty Chars Long";
    rows->SetLogFont(font);
    rows->SetDescription("rows & <cells>");
    // Added without a LogFont, so HasFont is false here.
    theme.AddFont("bare");
}

TEST_F(ThemeTest, ConstructionMakesTheSpecialColoursThenNumbersNamedOnesFromOne) {
    CTheme theme(&m_catalog);
    ASSERT_EQ(theme.GetSpecialColors().size(), CTheme::kSpecialColorCount);
    // Special colours are numbered in the order of kSpecialColorNames, from 1, and start with no
    // value.
    for (size_t i = 0; i < CTheme::kSpecialColorCount; ++i) {
        const auto found = theme.GetSpecialColors().find(CTheme::kSpecialColorNames[i]);
        ASSERT_NE(found, theme.GetSpecialColors().end());
        EXPECT_EQ(found->second.GetId(), static_cast<int32_t>(i + 1));
        EXPECT_EQ(found->second.GetValue(), "");
    }
    // Named colours, fonts and special colours are counted apart, so the first named colour and
    // the first font are both 1 although the special colours already used that number.
    EXPECT_EQ(theme.AddColor("a")->GetId(), 1);
    EXPECT_EQ(theme.AddColor("B")->GetId(), 2);
    EXPECT_EQ(theme.AddColor("b")->GetId(), 2) << "the same colour, lower-cased";
    EXPECT_EQ(theme.AddFont("a")->GetId(), 1);
    EXPECT_FALSE(theme.AddFont("a")->HasFont());
    theme.ClearFontsAndColors();
    EXPECT_TRUE(theme.GetColors().empty());
    // "a" was 1 and "b" was 2 before the clearing; the new "a" is a new record and gets 3, not its
    // old number.
    EXPECT_EQ(theme.AddColor("a")->GetId(), 3) << "counters only grow";
    // AddColor returns the existing record for a name that is present, so it serves as the look-up
    // here.
    theme.RemoveColor(theme.AddColor("a"));
    EXPECT_EQ(theme.GetColors().count("a"), 0U);
    theme.RemoveFont(theme.AddFont("a"));
    EXPECT_TRUE(theme.GetFonts().empty());
    // The default picture folder lies in the data folder, ends in a slash and is created on disk.
    EXPECT_EQ(theme.GetPictureFolder(), DataPath("Pictures") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(DataPath("Pictures")));
    EXPECT_EQ(theme.GetCatalog(), &m_catalog);
}

TEST_F(ThemeTest, NamesThatAreNoElementNamesAreRefused) {
    CTheme theme(&m_catalog);
    DebugCapture log;
    // A name becomes an element name in the theme file, so it must be one: no blanks, markup or
    // quotes, no digit or "-" at the start, not empty, and valid UTF-8, which a lone 0xFF byte is
    // not. Both Add methods answer null and add nothing.
    for (const char* name : {"my colour", "a&b", "", "1st", "-x", "a<b", "q\"", "é\xff"}) {
        EXPECT_EQ(theme.AddColor(name), nullptr) << name;
        EXPECT_EQ(theme.AddFont(name), nullptr) << name;
    }
    EXPECT_TRUE(log.AnyStartsWith("colour name refused: \"my colour\""));
    EXPECT_TRUE(theme.GetColors().empty());
    // Digits, "." and "-" are fine after the first character, and so are letters beyond ASCII.
    for (const char* name : {"track_blue2", "_x", "a.b-c", "fond_été"}) {
        EXPECT_NE(theme.AddColor(name), nullptr) << name;
    }
}

TEST_F(ThemeTest, ColourTextsResolve) {
    CTheme theme(&m_catalog);
    theme.AddColor("track_blue2")->SetValue("rgb(0, 0, 200)");
    theme.AddColor("fastest")->SetValue("PersonalBest");
    theme.FindSpecialColor("personalbest")->SetValue("#00FF00");
    theme.FindSpecialColor("better")->SetValue("Track_Blue2");
    // These two name each other; resolving them has to end, and gives 0.
    theme.AddColor("ping")->SetValue("pong");
    theme.AddColor("pong")->SetValue("ping");
    // c0 -> c1 -> ... -> c39 -> a colour.
    for (int i = 0; i < 40; ++i) {
        theme.AddColor("c" + std::to_string(i))
            ->SetValue(i < 39 ? "c" + std::to_string(i + 1) : "rgb(1, 2, 3)");
    }
    // A named colour hides a special colour of its name.
    theme.FindSpecialColor("worse")->SetValue("rgb(9, 9, 9)");
    theme.AddColor("worse")->SetValue("rgb(8, 8, 8)");
    // The theme ignores case, so "RGB(10, 20, 30)" is read here although ParseColorText by itself
    // refuses capitals. A text that is no colour and no known name gives 0, which cannot be told
    // from black.
    const std::pair<const char*, COLORREF> cases[] = {
        {"rgb(0, 0, 0)", RGB(0, 0, 0)},
        {"rgb(0,0,0)", RGB(0, 0, 0)},
        {"RGB(0, 0, 0)", RGB(0, 0, 0)},
        {"RGB(10, 20, 30)", RGB(10, 20, 30)},
        {"rgb(255, 255, 255)", RGB(255, 255, 255)},
        {"rgb(300, -1, 5)", RGB(44, 255, 5)},
        {"rgb(99999999999, 0, 0)", RGB(255, 0, 0)},
        {"#FF8000", RGB(255, 128, 0)},
        {"#ff80", 0},
        {"#fff", 0},
        {"", 0},
        {"Transparent", 0},
        {"nothing", 0},
        {"TRACK_BLUE2", RGB(0, 0, 200)},
        {"fastest", RGB(0, 255, 0)},
        {"better", RGB(0, 0, 200)},
        {"worse", RGB(8, 8, 8)},
        {"ping", 0},
        {"c0", 0},
        {"c7", 0},
        {"c8", RGB(1, 2, 3)},
        {"c39", RGB(1, 2, 3)},
    };
    for (const auto& [text, color] : cases) {
        EXPECT_EQ(theme.GetColor(text), color) << text;
    }
    // What a colour resolves to follows every change after it was resolved.
    EXPECT_EQ(theme.GetColor("fastest"), RGB(0, 255, 0));
    theme.FindSpecialColor("personalbest")->SetValue("rgb(4, 5, 6)");
    EXPECT_EQ(theme.GetColor("fastest"), RGB(4, 5, 6));
    // A named colour is looked up before a special one, so adding it changes what "fastest" leads
    // to, and removing it brings the special colour back.
    theme.AddColor("personalbest")->SetValue("rgb(7, 8, 9)");
    EXPECT_EQ(theme.GetColor("fastest"), RGB(7, 8, 9)) << "a new named colour hides it";
    theme.RemoveColor(theme.AddColor("personalbest"));
    EXPECT_EQ(theme.GetColor("fastest"), RGB(4, 5, 6));
    EXPECT_EQ(theme.GetColor("c38"), RGB(1, 2, 3));
    theme.AddColor("c39")->SetColorRef(RGB(3, 2, 1));
    EXPECT_EQ(theme.GetColor("c38"), RGB(3, 2, 1));
    // With c39 gone the chain from c38 ends at a name nobody has, which gives 0 until c39 is added
    // again.
    theme.RemoveColor(theme.AddColor("c39"));
    EXPECT_EQ(theme.GetColor("c38"), 0U);
    theme.AddColor("c39")->SetValue("#0a0b0c");
    EXPECT_EQ(theme.GetColor("c38"), RGB(10, 11, 12));
    // Loading replaces the named colours: c38 now has its own value from the file, and "fastest"
    // is gone and gives 0.
    ASSERT_TRUE(LoadText(theme, "<theme><colors><c38>rgb(9, 9, 9)</c38></colors></theme>"));
    EXPECT_EQ(theme.GetColor("c38"), RGB(9, 9, 9));
    EXPECT_EQ(theme.GetColor("fastest"), 0U);
    theme.ClearFontsAndColors();
    EXPECT_EQ(theme.GetColor("c38"), 0U);
    theme.AddColor("track_blue2")->SetValue("rgb(0, 0, 200)");
    theme.AddColor("fastest")->SetValue("PersonalBest");
    CColorInfo* blue = theme.AddColor("track_blue2");
    EXPECT_EQ(blue->GetColorRef(), RGB(0, 0, 200));
    // SetColorRef stores the colour as text in the rgb form, so GetValue shows it.
    blue->SetColorRef(RGB(1, 128, 255));
    EXPECT_EQ(blue->GetValue(), "rgb(1, 128, 255)");
    // The colour's own GetColorRef reads just its own text. "PersonalBest" is not a colour text,
    // so it gives 0 where the theme's GetColor would follow the name.
    EXPECT_EQ(theme.AddColor("fastest")->GetColorRef(), 0U) << "names are not followed";
}

TEST_F(ThemeTest, ColourStatesGiveTheirSpecialColourOrTheCallersColour) {
    CTheme bare(&m_catalog);
    CTheme set(&m_catalog);
    // The red part is the index in kSpecialColorNames, so a result tells which special colour was
    // chosen.
    for (size_t i = 0; i < CTheme::kSpecialColorCount; ++i) {
        set.FindSpecialColor(CTheme::kSpecialColorNames[i])
            ->SetValue("rgb(" + std::to_string(i) + ", 0, 0)");
    }
    // States 0-22; "" where the state keeps the caller's colour.
    const char* const expected[] = {"",
                                    "",
                                    "",
                                    "rgb(0, 0, 0)",
                                    "rgb(1, 0, 0)",
                                    "rgb(2, 0, 0)",
                                    "rgb(3, 0, 0)",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "rgb(4, 0, 0)",
                                    "rgb(5, 0, 0)",
                                    "rgb(6, 0, 0)",
                                    "rgb(7, 0, 0)",
                                    "rgb(8, 0, 0)",
                                    "rgb(9, 0, 0)",
                                    "",
                                    "",
                                    "",
                                    ""};
    for (int state = 0; state <= 22; ++state) {
        const std::string want = *expected[state] != 0 ? expected[state] : "caller";
        EXPECT_EQ(set.GetSpecialColorValue(static_cast<uint8_t>(state), "caller"), want) << state;
        // A special colour without a value counts as not set, so the caller's colour is kept even
        // for the states that have one.
        EXPECT_EQ(bare.GetSpecialColorValue(static_cast<uint8_t>(state), "caller"), "caller")
            << state;
    }
    EXPECT_EQ(set.GetSpecialColorValue(255, "caller"), "caller");
    // A named colour does not hide the special colour here.
    set.AddColor("personalbest")->SetValue("rgb(7, 7, 7)");
    // GetColor would find the named colour first; this look-up goes straight to the special
    // colours.
    EXPECT_EQ(set.GetSpecialColorValue(3, "caller"), "rgb(0, 0, 0)");
}

TEST_F(ThemeTest, FlagsAndSpecialFlagsPickTheirPictures) {
    CTheme theme(&m_catalog);
    // The order matters: the table of expected pictures below holds indexes into this list, not
    // resource numbers.
    const int resources[] = {19532, 19535, 19533, 19531, 19534, 19536};
    std::vector<std::vector<uint32_t>> pictures;
    for (const int resource : resources) {
        CZelPng picture;
        ASSERT_TRUE(picture.LoadResource(resource)) << resource;
        EXPECT_EQ(picture.GetWidth(), 48);
        EXPECT_EQ(picture.GetHeight(), 48);
        // Rendered at the picture's own size, so that equal pixels mean the same picture.
        pictures.push_back(picture.Render(48, 48).pixels);
    }
    // Rows: special flag 0-4; columns: flag 0-5; -1 no picture.
    const int expected[5][6] = {{0, 1, 2, 2, 3, -1},
                                {0, 1, 2, 2, 3, -1},
                                {4, 4, 4, 4, 4, 4},
                                {5, 5, 5, 5, 5, 5},
                                {-1, -1, -1, -1, -1, -1}};
    for (int special = 0; special < 5; ++special) {
        for (int flag = 0; flag < 6; ++flag) {
            const CZelPng* got =
                theme.GetFlagImage(static_cast<uint8_t>(flag), static_cast<uint8_t>(special));
            const int want = expected[special][flag];
            if (want < 0) {
                EXPECT_EQ(got, nullptr) << special << " " << flag;
            } else {
                ASSERT_NE(got, nullptr) << special << " " << flag;
                EXPECT_EQ(got->Render(48, 48).pixels, pictures[static_cast<size_t>(want)])
                    << special << " " << flag;
            }
        }
    }
    EXPECT_EQ(theme.GetFlagImage(0, 255), nullptr);
}

TEST_F(ThemeTest, MarkerPicturesComeInTwoSizes) {
    CTheme theme(&m_catalog);
    // True asks for the large picture, 48 wide, and false for the small one, 16 high. These
    // markers have both.
    for (const uint8_t marker : {1, 2, 3, 4, 5, 6, 7, 9, 11, 12}) {
        ASSERT_NE(theme.GetMarkerImage(marker, true), nullptr) << int{marker};
        EXPECT_EQ(theme.GetMarkerImage(marker, true)->GetWidth(), 48);
        ASSERT_NE(theme.GetMarkerImage(marker, false), nullptr) << int{marker};
        EXPECT_EQ(theme.GetMarkerImage(marker, false)->GetHeight(), 16);
    }
    // Marker 13 has a large picture but no small one, so a caller must expect null for one size
    // even when the other exists.
    EXPECT_NE(theme.GetMarkerImage(13, true), nullptr);
    // Numbers between and beyond the known markers answer null in both sizes.
    for (const uint8_t marker : {0, 8, 10, 14, 255}) {
        EXPECT_EQ(theme.GetMarkerImage(marker, true), nullptr) << int{marker};
        EXPECT_EQ(theme.GetMarkerImage(marker, false), nullptr) << int{marker};
    }
    EXPECT_EQ(theme.GetMarkerImage(13, false), nullptr);
}

TEST_F(ThemeTest, ASavedThemeReadsBackEqualAndWritesTheSameBytes) {
    CTheme theme(&m_catalog);
    FillSample(theme);
    // Defaults can be set only by loading a file, and loading replaces the named colours and
    // fonts. The sample is therefore filled in again afterwards, while the defaults from this text
    // stay.
    ASSERT_TRUE(LoadText(theme,
                         "<theme><defaults><font>rows_1</font><fontcolor>a &amp; "
                         "&lt;b&gt; \"c\" ü</fontcolor></defaults></theme>"));
    FillSample(theme);
    // The count runs: "Ünïcode " 8, "𝔉ace " 6, "Name " 5, "That " 5, "Is " 3 and "Fort" 4,
    // together 31. The "y" of "Forty" would be the 32nd unit.
    EXPECT_EQ(theme.GetFonts().at("rows_1").GetLogFont().faceName, "Ünïcode 𝔉ace Name That Is Fort")
        << "31 UTF-16 units, the surrogate pair counting two";
    const std::string path = DataPath("round.xtheme");
    ASSERT_TRUE(theme.SaveToFile(path));
    CTheme read(&m_catalog);
    ASSERT_TRUE(read.LoadFromFile(path));
    EXPECT_EQ(Describe(read), Describe(theme));
    EXPECT_EQ(read.GetFileName(), path);
    EXPECT_TRUE(read.GetFonts().at("bare").HasFont()) << "a font read from a file has one";
    // And written again, byte for byte the same.
    ASSERT_TRUE(read.SaveToFile(DataPath("again.xtheme")));
    // Equal bytes show that nothing is changed by one more reading and writing, neither the order
    // of the entries nor the escaping.
    EXPECT_EQ(ReadFile(DataPath("again.xtheme")), ReadFile(path));
}

TEST_F(ThemeTest, ReadingTakesUpperCaseNamesAndSectionsInAnyOrder) {
    CTheme theme(&m_catalog);
    // The defaults come before the fonts and colours they name, so a default has to be kept as
    // text and not looked up while reading.
    ASSERT_TRUE(LoadText(theme, R"(<?xml version="1.0" encoding="UTF-8"?>
<theme name="T" description="D">
  <defaults><BGColor>Track_Blue</BGColor><font>ROWS</font></defaults>
  <fonts><ROWS height="-20" weight="700" charset="300" italic="-1" facename="Ünïcode 𝔉ace Name That Is Forty Chars Long"/></fonts>
  <specialcolors><PersonalBest description="pb">#00FF00</PersonalBest><nosuch>rgb(1, 1, 1)</nosuch><Alert>rgb(2, 2, 2)</Alert></specialcolors>
  <colors><Track_Blue description="blue">rgb(0, 0, 200)</Track_Blue></colors>
</theme>)"));
    EXPECT_EQ(Describe(theme)[0], "theme T | D");
    EXPECT_EQ(theme.GetColor("track_blue"), RGB(0, 0, 200));
    EXPECT_EQ(theme.AddColor("track_blue")->GetDescription(), "blue");
    // State 3 takes the personalbest colour; its element was found in spite of the capitals, and
    // its value is kept as written.
    EXPECT_EQ(theme.GetSpecialColorValue(3, "x"), "#00FF00");
    EXPECT_EQ(theme.GetSpecialColors().size(), CTheme::kSpecialColorCount)
        << "unknown names are not special colours";
    EXPECT_EQ(theme.GetSpecialColorValue(1, "x"), "x");
    EXPECT_EQ(theme.GetDefault("bgcolor"), "Track_Blue");
    EXPECT_TRUE(theme.HasDefault("font"));
    // The element <BGColor> was stored as "bgcolor". The look-up does not lower its key, unlike
    // GetFont below, so callers must ask in lower case.
    EXPECT_FALSE(theme.HasDefault("BGColor")) << "keys are compared as given";
    const CFontInfo* rows = theme.GetFont("Rows");
    ASSERT_NE(rows, nullptr);
    const LogFont& font = rows->GetLogFont();
    EXPECT_EQ(font.height, -20);
    EXPECT_EQ(font.weight, 700);
    // 300 - 256 = 44.
    EXPECT_EQ(font.charSet, 44) << "low 8 bits";
    // The low 8 bits of -1 are all set, which gives 255.
    EXPECT_EQ(font.italic, 255);
    EXPECT_EQ(font.width, 0) << "missing reads 0";
    EXPECT_EQ(font.faceName, "Ünïcode 𝔉ace Name That Is Fort");
    EXPECT_EQ(rows->GetDescription(), "");
}

TEST_F(ThemeTest, AFileWithoutColoursStillGivesItsSpecialColoursFontsAndDefaults) {
    CTheme theme(&m_catalog);
    ASSERT_TRUE(LoadText(theme,
                         "<theme><specialcolors><better>rgb(5, 5, 5)</better>"
                         "</specialcolors><fonts><f/></fonts><defaults><color>red_x"
                         "</color></defaults></theme>"));
    // State 5 takes the special colour "better".
    EXPECT_EQ(theme.GetSpecialColorValue(5, ""), "rgb(5, 5, 5)");
    // A font element without attributes still makes a font.
    EXPECT_NE(theme.GetFont("f"), nullptr);
    EXPECT_EQ(theme.GetDefault("color"), "red_x");
}

TEST_F(ThemeTest, ElementNamesTheWriterCouldNotWriteBackAreDropped) {
    CTheme theme(&m_catalog);
    DebugCapture log;
    // The reader takes any run of characters up to a blank, "/" or ">" as a name.
    ASSERT_TRUE(LoadText(theme,
                         "<theme><colors><a\x03b>rgb(1, 1, 1)</a\x03b><ok>rgb(2, 2, 2)"
                         "</ok></colors><fonts><f\"x/></fonts><defaults><F?\x03ont>rows"
                         "</F?\x03ont><font>rows</font></defaults></theme>"));
    // One line for the theme, one for the colour "ok", one for each special colour and one for the
    // default "font". The other colour, the font and the other default are missing because their
    // names were refused; the file as a whole still loads.
    EXPECT_EQ(Describe(theme).size(), 1 + 1 + CTheme::kSpecialColorCount + 1);
    EXPECT_EQ(theme.GetDefault("font"), "rows");
    EXPECT_TRUE(log.AnyStartsWith("default name refused: "));
    // What is left can be written and read again without a difference, which is the reason for
    // refusing such names on reading.
    CTheme again(&m_catalog);
    ASSERT_TRUE(theme.SaveToFile(DataPath("again.xtheme")));
    ASSERT_TRUE(again.LoadFromFile(DataPath("again.xtheme")));
    EXPECT_EQ(Describe(again), Describe(theme));
}

TEST_F(ThemeTest, ASecondFileKeepsWhatItDoesNotName) {
    CTheme theme(&m_catalog);
    ASSERT_TRUE(LoadText(theme,
                         "<theme name=\"one\"><colors><a>rgb(1, 1, 1)</a></colors>"
                         "<specialcolors><better>rgb(5, 5, 5)</better><worse>rgb(6, 6, 6)"
                         "</worse></specialcolors><fonts><f1/></fonts><defaults><font>f1"
                         "</font><color>a</color></defaults></theme>",
                         "one.xtheme"));
    ASSERT_TRUE(LoadText(theme,
                         "<theme name=\"two\"><colors><b>rgb(2, 2, 2)</b></colors>"
                         "<specialcolors><worse>rgb(7, 7, 7)</worse></specialcolors>"
                         "<defaults><font>f2</font></defaults></theme>",
                         "two.xtheme"));
    EXPECT_EQ(Describe(theme)[0], "theme two | ");
    EXPECT_EQ(theme.GetColors().count("a"), 0U) << "named colours are replaced";
    // "a" had number 1 and is gone; the counter goes on, so "b" gets 2.
    EXPECT_EQ(theme.AddColor("b")->GetId(), 2) << "numbered on from the first file";
    // The second file has no fonts section at all, and the fonts of the first are dropped all the
    // same.
    EXPECT_TRUE(theme.GetFonts().empty());
    // Special colours and defaults are merged instead: "better" and "color" stay from the first
    // file, while "worse" and "font" take the new values.
    EXPECT_EQ(theme.GetSpecialColorValue(5, ""), "rgb(5, 5, 5)");
    EXPECT_EQ(theme.GetSpecialColorValue(6, ""), "rgb(7, 7, 7)");
    EXPECT_EQ(theme.GetDefault("font"), "f2");
    EXPECT_EQ(theme.GetDefault("color"), "a");
    // The file name is that of the last file loaded.
    EXPECT_EQ(theme.GetFileName(), DataPath("two.xtheme"));
}

TEST_F(ThemeTest, AFileThatCannotBeReadLeavesTheThemeAsItWas) {
    CTheme theme(&m_catalog);
    ASSERT_TRUE(LoadText(theme,
                         "<theme name=\"kept\"><colors><a>rgb(1, 1, 1)</a></colors>"
                         "<fonts><f/></fonts><defaults><font>f</font></defaults></theme>",
                         "kept.xtheme"));
    // Taken once before the loop: each failed load has to leave exactly this behind, not just the
    // state before that load.
    const std::vector<std::string> before = Describe(theme);
    struct Case {
        const char* what;
        const char* text;  // null: no file
    };
    // The malformed text lacks its closing </theme> but names the theme and holds a colour, so a
    // reader that took values over before the whole document had parsed would be noticed.
    const Case cases[] = {
        {"missing", nullptr},
        {"no theme", "<sequence><colors><b>rgb(2, 2, 2)</b></colors></sequence>"},
        {"malformed", "<theme name=\"bad\"><colors><b>rgb(2, 2, 2)</b></colors>"},
        {"not XML", "just text"},
        {"empty", ""},
        {"too large", "<theme name=\"big\"/>"},
    };
    for (const Case& c : cases) {
        DebugCapture log;
        const std::string path = DataPath(std::string(c.what) + ".xtheme");
        if (c.text != nullptr) {
            WriteFile(path, c.text);
        }
        if (std::string(c.what) == "too large") {
            // Zero bytes after the root up to one byte over the bound: refused unread.
            std::filesystem::resize_file(path, kMaxMonitorFileBytes + 1);
        }
        EXPECT_FALSE(theme.LoadFromFile(path)) << c.what;
        EXPECT_EQ(Describe(theme), before) << c.what;
        EXPECT_EQ(theme.GetFileName(), DataPath("kept.xtheme")) << c.what;
        EXPECT_FALSE(log.Lines().empty()) << c.what << ": logged";
        // The bound is 16777216 bytes, so one byte more gives the number in the message. The
        // comparison holds both ways: this message for the file that is too large, and for no
        // other case.
        EXPECT_EQ(log.AnyStartsWith("monitor file refused, 16777217 bytes: "),
                  std::string(c.what) == "too large")
            << log.Text();
    }
    // Inline, a document without a theme changes nothing either.
    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8("<sequence><pane/></sequence>"));
    ASSERT_TRUE(document.FindElement(u"sequence") && document.EnterElement());
    // True reads from the document and false writes to it. The document stands inside <sequence>,
    // where there is a pane but no theme.
    theme.Exchange(document, true);
    EXPECT_EQ(Describe(theme), before);
}

TEST_F(ThemeTest, ASaveThatCannotWriteAnswersFalse) {
    CTheme theme(&m_catalog);
    DebugCapture log;
    // The folder is missing here; below, a plain file stands where the folder should be, and then
    // a folder where the file should be.
    EXPECT_FALSE(theme.SaveToFile(DataPath("missing/theme.xtheme")));
    WriteFile(DataPath("plain"), "x");
    EXPECT_FALSE(theme.SaveToFile(DataPath("plain/theme.xtheme")));
    std::filesystem::create_directory(DataPath("folder.xtheme"));
    EXPECT_FALSE(theme.SaveToFile(DataPath("folder.xtheme")));
    EXPECT_TRUE(log.AnyStartsWith("theme file not written: "));
    // A folder without write permission (root writes anyway).
    const std::filesystem::path locked = DataPath("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root is not bound by the permission bits, so the expected answer depends on who runs the
    // test.
    const bool writable = geteuid() == 0;
    EXPECT_EQ(theme.SaveToFile((locked / "theme.xtheme").string()), writable);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(ThemeTest, BackgroundsAndBordersPaintOnlyForAColour) {
    CTheme theme(&m_catalog);
    theme.AddColor("panel")->SetValue("rgb(1, 2, 3)");
    const ZRect rect{0, 0, 20, 20};
    // Only an empty text and "transparent" in lower case mean no fill. "Transparent" is taken as a
    // colour name, is not found, and fills with 0, black. The recorded colours hold red in the
    // lowest byte, so RGB(1, 2, 3) shows as 0x030201.
    const std::pair<const char*, std::vector<std::string>> fills[] = {
        {"", {"SetBkMode(TRANSPARENT)"}},
        {"transparent", {"SetBkMode(TRANSPARENT)"}},
        {"Transparent", {"FillSolidRect(0,0,20,20,0x000000)", "SetBkColor(0x000000)"}},
        {"panel", {"FillSolidRect(0,0,20,20,0x030201)", "SetBkColor(0x030201)"}},
    };
    for (const auto& [color, calls] : fills) {
        ZRecordingDC dc;
        theme.FillBackground(dc, rect, color);
        EXPECT_EQ(dc.Calls(), calls) << color;
    }
    struct Border {
        const char* color;
        int32_t width;
        size_t frames;
    };
    // The width is drawn as that many frames, each one pixel further in. In a 20 by 20 rectangle
    // there is room for 10, so a width of 1000000 stops there, and a width of 0 or less draws
    // none.
    const Border borders[] = {{"panel", 0, 0},        {"panel", -5, 0}, {"panel", 3, 3},
                              {"panel", 1000000, 10}, {"", 3, 0},       {"transparent", 3, 0}};
    for (const Border& b : borders) {
        ZRecordingDC dc;
        theme.DrawBorder(dc, rect, b.color, b.width);
        EXPECT_EQ(dc.CallsOf("Draw3dRect(").size(), b.frames) << b.color << " " << b.width;
    }
    ZRecordingDC dc;
    theme.DrawBorder(dc, rect, "panel", 2);
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"Draw3dRect(0,0,20,20,0x030201,0x030201)",
                                                    "Draw3dRect(1,1,19,19,0x030201,0x030201)"}));
    ZRecordingDC none;
    theme.DrawBorder(none, rect, "", 2);
    // Without a colour the border still sets the background mode, as FillBackground does.
    EXPECT_EQ(none.Calls(), (std::vector<std::string>{"SetBkMode(TRANSPARENT)"}));
}

TEST_F(ThemeTest, TextBoxesDrawOneLineInTheThemesFont) {
    CTheme theme(&m_catalog);
    LogFont big;
    // A negative height gives its size in pixels: -30 selects a font 30 high.
    big.height = -30;
    big.weight = 700;
    big.faceName = "DejaVu Sans";
    theme.AddFont("big")->SetLogFont(big);
    LogFont huge = big;
    // The smallest 32-bit value, written as a difference because 2147483648 does not fit an int.
    // It has no positive counterpart in 32 bits, so the height has to be limited when the font is
    // selected.
    huge.height = -2147483647 - 1;
    theme.AddFont("huge")->SetLogFont(huge);

    ZRecordingDC dc;
    const ZFontSpec before = dc.GetFont();
    theme.DrawTextBox(dc, {10, 10, 110, 40}, "nosuch", "rgb(255, 0, 0)", "", "A&B", DT_CENTER);
    EXPECT_EQ(dc.GetFont(), before) << "a font the theme lacks leaves the font";
    EXPECT_EQ(dc.CallsOf("SelectFont(").size(), 0U);
    ASSERT_EQ(dc.CallsOf("DrawText(").size(), 1U);
    EXPECT_EQ(dc.GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    // Centred, one line, "&" drawn as it is.
    EXPECT_EQ(dc.CallsOf("DrawText(")[0], "DrawText(\"A&B\",13,10,107,40,0x821)");

    dc.Clear();
    // The font name is found in any case, and the background is filled over the whole rectangle,
    // not just the inner part used for the text.
    theme.DrawTextBox(dc, {0, 0, 50, 20}, "BIG", "", "rgb(0, 0, 255)", "x", 0);
    EXPECT_EQ(dc.GetFont().height, 30);
    EXPECT_EQ(dc.GetFont().weight, 700);
    EXPECT_EQ(dc.CallsOf("FillSolidRect(0,0,50,20,0xFF0000)").size(), 1U);
    // DrawTextBox does not put the earlier font back, so a box whose font is missing is drawn in
    // the one the last box selected.
    theme.DrawTextBox(dc, {0, 0, 50, 20}, "nosuch", "", "", "y", 0);
    EXPECT_EQ(dc.GetFont().height, 30) << "the font stays selected";
    theme.DrawTextBox(dc, {0, 0, 50, 20}, "huge", "", "", "y", 0);
    // The limit applies to the selected font alone; the stored LogFont is unchanged and would be
    // saved as it was given.
    EXPECT_EQ(dc.GetFont().height, CFontInfo::kMaxPixels);
    EXPECT_EQ(theme.GetFont("huge")->GetLogFont().height, huge.height) << "kept as stored";

    ZRecordingDC measure;
    ZRect box{0, 0, 0, 0};
    // The empty box is narrowed by 3 on both sides before measuring, which gives 3 to -3 in the
    // recorded call. The result starts at 3 and is as wide as the four characters. The flags 0xC22
    // are 0x800, DT_CALCRECT 0x400, 0x20 and DT_RIGHT 2.
    theme.MeasureText(measure, box, "nosuch", "abcd", DT_RIGHT);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.right - box.left, 4 * ZRecordingDC::kCharWidth);
    EXPECT_EQ(box.bottom - box.top, measure.GetFont().height);
    // Right, calculated, one line, no prefix.
    EXPECT_EQ(measure.CallsOf("DrawText("),
              (std::vector<std::string>{"DrawText(\"abcd\",3,0,-3,0,0xC22)"}));

    // A font the theme lacks has a height of 10.
    EXPECT_EQ(theme.GetFontHeight("nosuch"), 10);
    const int32_t height = theme.GetFontHeight("big");
    // A range, since the line height depends on the metrics of the font that is really used.
    EXPECT_GE(height, 30);
    EXPECT_LT(height, 60);
}

TEST_F(ThemeTest, PicturePathsAndPageAddresses) {
    CTheme theme(&m_catalog);
    const std::string pictures = DataPath("Pictures") + "/";
    // A path that starts with "/" is kept. From the others, with a drive, a server or a folder
    // written with backslashes, just the last part is used and looked for in the picture folder,
    // so files naming Windows paths still find their pictures.
    const std::pair<const char*, std::string> paths[] = {
        {"logo.png", pictures + "logo.png"},
        {"/srv/shared/logo.png", "/srv/shared/logo.png"},
        {"C:\\Rallye\\Bilder\\logo.png", pictures + "logo.png"},
        {"c:/Rallye/logo.png", pictures + "logo.png"},
        {"\\\\server\\share\\logo.png", pictures + "logo.png"},
        {"Bilder\\logo.png", pictures + "logo.png"},
    };
    for (const auto& [name, path] : paths) {
        EXPECT_EQ(theme.ResolvePicturePath(name), path) << name;
    }
    // A relative folder is placed in the data folder and created; an absolute one is taken as it
    // is, with a slash added.
    theme.SetPictureFolder("Other");
    EXPECT_EQ(theme.GetPictureFolder(), DataPath("Other") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(DataPath("Other")));
    theme.SetPictureFolder(DataPath("abs"));
    EXPECT_EQ(theme.GetPictureFolder(), DataPath("abs") + "/");

    theme.SetBaseFolder("/data/Sequences\\Rallye/");
    // A name containing "file:" is kept even when that is not at its start. The test for a web
    // address minds case, so one in capitals is treated as a file below the base folder.
    // Backslashes in the folder and the name become slashes.
    const std::pair<const char*, std::string> pages[] = {
        {"http://example.org/a", "http://example.org/a"},
        {"see file:page.html", "see file:page.html"},
        {"HTTP://example.org/", "file:///data/Sequences/Rallye/HTTP://example.org/"},
        {"pages\\start.html", "file:///data/Sequences/Rallye/pages/start.html"},
    };
    for (const auto& [name, url] : pages) {
        EXPECT_EQ(theme.MakePageUrl(name), url) << name;
    }
}

TEST_F(ThemeTest, EditingGoesToTheThemeEditor) {
    CTheme theme(&m_catalog);
    {
        // With no dialogs installed Edit answers false and logs it once. The block ends this
        // capture before the fake is installed.
        DebugCapture log;
        EXPECT_FALSE(theme.Edit());
        EXPECT_EQ(log.Count("dialog not built: CEditThemeDialog\r\n"), 1U) << log.Text();
    }
    FakeDesignerDialogs dialogs;
    EXPECT_TRUE(theme.Edit());
    EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"EditTheme"}));
    EXPECT_EQ(dialogs.editedTheme, &theme);
    EXPECT_EQ(dialogs.editedCatalog, &m_catalog);
    // Edit opens the editor without a parent window.
    EXPECT_EQ(dialogs.editParent, nullptr);
}

TEST_F(ThemeTest, TheWrittenFileIsTheThemeForm) {
    CTheme theme(&m_catalog);
    // Defaults come from files only.
    ASSERT_TRUE(LoadText(theme, "<theme><defaults><Font>f</Font></defaults></theme>"));
    theme.SetName("N");
    theme.FindSpecialColor("pitin")->SetValue("zz");
    theme.AddColor("zz")->SetValue("rgb(1, 2, 3)");
    CColorInfo* a = theme.AddColor("a_1");
    a->SetDescription("x & \"y\"");
    a->SetValue("<z>");
    theme.AddFont("f")->SetLogFont(SampleLogFont());
    ASSERT_TRUE(theme.SaveToFile(DataPath("form.xtheme")));
    // Builds the expected lines of the special colours. They are written in the order of their
    // names, not of kSpecialColorNames, and also when they have no value.
    std::string specials;
    for (const char* name :
         {"better", "flag_finish", "flag_green", "flag_red", "flag_stop", "flag_warmup",
          "flag_white", "flag_yellow", "flag_yellownc", "inleadlap", "notinleadlap", "overallbest",
          "personalbest", "pitin", "pitout", "recent", "standard", "worse"}) {
        const std::string value = std::string(name) == "pitin" ? "zz" : "";
        specials += "<" + std::string(name) + " description=\"\">" + value + "</" + name + ">\r\n";
    }
    // Colours are sorted too: "a_1" was added after "zz" but comes first. Quotes are escaped in
    // the attributes, and "<" and ">" in the text. Each line ends in "\r\n", and a font's face
    // name and description come after its other attributes.
    EXPECT_EQ(ReadFile(DataPath("form.xtheme")),
              "<theme name=\"N\" description=\"\">\r\n"
              "<colors>\r\n"
              "<a_1 description=\"x &amp; &quot;y&quot;\">&lt;z&gt;</a_1>\r\n"
              "<zz description=\"\">rgb(1, 2, 3)</zz>\r\n"
              "</colors>\r\n"
              "<specialcolors>\r\n" +
                  specials +
                  "</specialcolors>\r\n"
                  "<fonts>\r\n"
                  "<f charset=\"238\" clip_precision=\"2\" escapement=\"900\" height=\"-27\" "
                  "italic=\"1\" orientation=\"450\" out_precision=\"3\" pitch_and_family=\"34\" "
                  "quality=\"5\" strike_out=\"1\" underline=\"1\" weight=\"600\" width=\"11\" "
                  "facename=\"Fira Sans Condensed\" description=\"\"/>\r\n"
                  "</fonts>\r\n"
                  "<defaults>\r\n"
                  "<font>f</font>\r\n"
                  "</defaults>\r\n"
                  "</theme>\r\n");
    // An empty theme writes every section all the same.
    CTheme empty(&m_catalog);
    CXmlDocument document;
    empty.Exchange(document, false);
    const std::string text = document.GetDocumentUtf8();
    // The special colours are not in this list because their section is never empty.
    for (const char* section : {"<colors/>", "<fonts/>", "<defaults/>"}) {
        EXPECT_NE(text.find(section), std::string::npos) << section << "\n" << text;
    }
    EXPECT_LT(text.find("<colors/>"), text.find("<specialcolors>"));
    EXPECT_LT(text.find("</specialcolors>"), text.find("<fonts/>"));
    EXPECT_LT(text.find("<fonts/>"), text.find("<defaults/>"));
}

TEST_F(ThemeTest, TheSampleThemeSetsEverythingTheControlsAskFor) {
    CTheme theme(&m_catalog);
    ASSERT_TRUE(theme.LoadFromFile(TRAMOX_SAMPLE_THEME));
    // With a value for each of them, no state falls back to the caller's colour when this theme is
    // used.
    for (const auto& [name, color] : theme.GetSpecialColors()) {
        EXPECT_FALSE(color.GetValue().empty()) << name;
    }
    for (const char* key : {"font", "fontcolor", "bgcolor", "linecolor", "color"}) {
        EXPECT_FALSE(theme.GetDefault(key).empty()) << key;
    }
    EXPECT_NE(theme.GetFont(theme.GetDefault("font")), nullptr);
    EXPECT_NE(theme.GetFont("default"), nullptr);
    // Each font must come down to the same face as a font spec without settings.
    for (const auto& [name, font] : theme.GetFonts()) {
        EXPECT_EQ(font.GetFontSpec().ResolvedFace(), ZFontSpec().ResolvedFace()) << name;
    }
    // Equal colours would make the default text invisible on its background.
    EXPECT_NE(theme.GetColor(theme.GetDefault("fontcolor")),
              theme.GetColor(theme.GetDefault("bgcolor")));
    // 0 is also the answer for a name that leads nowhere, so any other value shows that the name
    // was followed.
    EXPECT_NE(theme.GetColor("standard"), 0U) << "a special colour naming a colour";
    // The file is in the form the theme writes.
    ASSERT_TRUE(theme.SaveToFile(DataPath("sample.xtheme")));
    // The sample has to stay exactly as SaveToFile writes it, with its order, escaping and line
    // ends. After a change by hand, for example a colour out of order, this comparison fails
    // although the file still loads.
    EXPECT_EQ(ReadFile(DataPath("sample.xtheme")), ReadFile(TRAMOX_SAMPLE_THEME));
}

}  // namespace
