// Track configuration files: what is written reads back the same, the bytes of a small layout are
// those of a file written by hand, numbers keep the point under a decimal-comma locale, the kind
// and label rules hold, and a file that is not a configuration fails as a whole and says why.
#include "console/setup/TrackLayout.h"

#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/setup/LayoutBuilder.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouts::AddSection;
using layouts::AddTimeline;
using layouts::Describe;

// Checks the reading and writing of track configurations by passing layouts through Write() and
// Parse() and comparing the results as text from Describe(). Layouts come from code, as in
// ClubCircuit(), or from short XML texts that OneTimeline() wraps around the attributes under
// test. ClubCircuit() and golden/two-timelines.xml describe the same layout and must be changed
// together, since several tests compare one with the other. Reading problems are caught by a
// RecordingLogWriter, which has to be set before Parse() or Load() runs. Most tests are tables of
// cases, each run on a layout of its own.
constexpr uint8_t kFeed = CBaseTimeline::kSendToFeed;
constexpr uint8_t kPit = CBaseTimeline::kPitLane;

std::string Golden(const char* name) {
    // The content is compared byte for byte with what Write() gives, so even a changed line end in
    // the golden file fails the tests.
    return ReadFile(std::filesystem::path(TestLocation("TRAMOX_SETUP_GOLDEN")) / name);
}

// The layout of golden/two-timelines.xml, built in code.
std::unique_ptr<CTrackLayout> ClubCircuit() {
    // Values such as 1.25, 12.5 and 40.25 are exact in binary and have few digits, so the file
    // written by hand can hold them in full.
    auto layout = std::make_unique<CTrackLayout>("Tracks\\club.xml");
    layout->SetName("Club Circuit");
    layout->SetPicturePath("Tracks\\club.png");
    layout->SetDirection(CTrackLayout::kCounterClockwise);
    layout->SetMiles(true);
    layout->SetLength(1.25);
    AddTimeline(*layout,
                {1, 1, "Start/Finish", "SF", kFeed | CBaseTimeline::kLapCounter, 12.5, 80});
    AddTimeline(*layout, {5, 1, "Pit in", "PI", kPit | CBaseTimeline::kPitIn, 40.25, 10, 0.75});
    // The section's ends are the ids of the two timelines above: 1 * 256 + 1 = 0x101 and 5 * 256 +
    // 1 = 0x501. The timeout of 90'000'000 microseconds stands in the file as 90 seconds.
    AddSection(*layout,
               {0x101, 0x501, "To the pits", "TP",
                CBaseSection::kSendToFeed | CBaseSection::kShowSpeed | CBaseSection::kPitInOut,
                0.75, 90'000'000});
    return layout;
}

// A layout of the tests' own, read back from what it wrote.
std::string RoundTrip(const CTrackLayout& layout) {
    // The path is not part of the written text, but Describe() prints it, so the reading layout
    // has to be given the same one.
    CTrackLayout read(layout.GetPath());
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(read.Parse(layout.Write())) << layout.Write();
    return Describe(read);
}

TEST(TrackLayoutTest, WhatIsWrittenReadsBackTheSame) {
    struct Case {
        const char* title;
        std::unique_ptr<CTrackLayout> layout;
    };
    // Filled by push_back because a Case owns its layout and cannot be copied out of a braced
    // list.
    std::vector<Case> cases;
    // The timelines element must be written even when it is empty, since the reader refuses a file
    // without one.
    cases.push_back({"no timelines", layouts::Numbered(0, 0)});
    cases.push_back({"one timeline", layouts::Numbered(1, 0)});
    // 254 is the highest number of timelines the reader accepts.
    cases.push_back({"254 timelines and 100 sections", layouts::Numbered(254, 100)});
    cases.push_back({"the golden layout", ClubCircuit()});
    {
        auto pits = std::make_unique<CTrackLayout>("Tracks\\pits.xml");
        pits->SetName("Pit lane");
        pits->SetPicturePath("Tracks\\pits.jpg");
        // Not exact in binary. Describe() prints a length with up to 17 digits, so a writer that
        // rounded too early would show here.
        pits->SetLength(4.657);
        AddTimeline(*pits, {1, 1, "SF", "SF", kFeed | CBaseTimeline::kLapCounter});
        // The reader sets the pit flags of kinds 4, 5, 6 and 9 from the kind alone. The layouts
        // here must carry the same flags, or they would read back with more than they were given.
        AddTimeline(*pits, {4, 1, "Pit SF", "PSF", kPit | CBaseTimeline::kPitLaneLapCounter});
        AddTimeline(*pits, {5, 1, "Pit in", "PI", kFeed | kPit | CBaseTimeline::kPitIn});
        AddTimeline(*pits, {6, 1, "Pit out", "PO", kPit | CBaseTimeline::kPitOut});
        AddTimeline(*pits, {9, 2, "Pit lane", "PL", kPit});
        AddTimeline(*pits, {10, 3, "After pits", "AP", kFeed | CBaseTimeline::kFirstAfterPitOut});
        AddSection(*pits, {0x501, 0x601, "Pit stop", "PS", CBaseSection::kPitInOut, 0, 45'000'000});
        cases.push_back({"pit kinds 4, 5, 6 and 9", std::move(pits)});
    }
    {
        auto names = std::make_unique<CTrackLayout>("Tracks\\names.xml");
        // Both kinds of quotes, & and < would break an attribute if they were written as they are,
        // so the writer must escape them and the reader must undo it.
        names->SetName("Rock & Roll <Ring> \"Nürburg\" 'Süd'");
        names->SetPicturePath("Tracks\\Spa-Francorchamps ß.png");
        AddTimeline(*names, {1, 1, "Eau Rouge & <Raidillon>", "É&<", kFeed});
        AddTimeline(*names, {10, 1, "\"Pouhon\" – 'Fagnes'", "日本", kFeed});
        AddSection(*names, {0x101, 0xA01, "S1 & <S2>", "\"x\"", kFeed, 1.5});
        cases.push_back({"names with markup characters and beyond ASCII", std::move(names)});
    }
    {
        auto km = std::make_unique<CTrackLayout>("Tracks\\km.xml");
        km->SetName("Kilometres");
        km->SetPicturePath("Tracks\\km.png");
        km->SetLength(7.004);
        // Zero position and zero distance: a value left out of the file has to read back as 0.
        AddTimeline(*km, {1, 1, "SF", "SF", kFeed, 0, 0, 0});
        AddTimeline(*km, {10, 1, "Split", "S", kFeed, 99.99, 0.01, 3.141592});
        cases.push_back({"a length in kilometres", std::move(km)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(RoundTrip(*c.layout), Describe(*c.layout));
    }
}

TEST(TrackLayoutTest, TheBytesAreThoseOfAFileWrittenByHand) {
    const std::string golden = Golden("two-timelines.xml");
    // Stops at an empty golden file, which would otherwise only show as a long difference between
    // two texts.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ClubCircuit()->Write(), golden);
    // Parses the golden bytes themselves and not the writer's output, so a mistake that writer and
    // reader share cannot cancel itself out.
    CTrackLayout read("Tracks\\club.xml");
    ASSERT_TRUE(read.Parse(golden));
    EXPECT_EQ(Describe(read), Describe(*ClubCircuit()));
}

TEST(TrackLayoutTest, WhatIsWrittenAndLeftOut) {
    // Built without a path, name, direction or length, to show which attributes disappear.
    CTrackLayout layout;
    layout.SetPicturePath("plain.png");
    AddTimeline(layout, {1, 1, "SF", "SF", kFeed});
    // Time and speed stays a setting of the track; a stop timeout is written in whole seconds.
    AddSection(layout,
               {0x101, 0x101, "Lap", "L",
                CBaseSection::kSendToFeed | CBaseSection::kShowTimeAndSpeed, 0, 90'500'000});
    // A section without a stop timeout: the attribute is left out, and reading gives 0, not
    // kNoTime.
    AddSection(layout, {0x101, 0x101, "None", "N", 0, 0, CBaseSection::kNoTime});
    const std::string text = layout.Write();
    // No name, no direction, no length: neither name, direction, units nor length.
    EXPECT_NE(text.find("<tracklayout picturefilename=\"plain.png\">\r\n"), std::string::npos)
        << text;
    // The text runs from sendtofeed straight to the timeout, so an attribute written for time and
    // speed between them would fail here.
    EXPECT_NE(text.find("sendtofeed=\"1\" timeout=\"90\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("sendtofeed=\"0\"/>"), std::string::npos) << text;
    EXPECT_EQ(text.find("distancefromsf"), std::string::npos);
    // The text begins with the root element, with neither an XML declaration nor, as the next
    // check shows, a byte order mark.
    EXPECT_EQ(text.rfind("<?xml", 0), std::string::npos);
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");

    CTrackLayout read;
    ASSERT_TRUE(read.Parse(text));
    // The time and speed flag given above is gone, as the file has no place for it.
    EXPECT_EQ(read.GetSection(0)->GetFlags(), CBaseSection::kSendToFeed);
    EXPECT_EQ(read.GetSection(0)->GetStopTimeout(), 90'000'000);
    EXPECT_EQ(read.GetSection(1)->GetStopTimeout(), 0);
    // The folder is added by the reader, so a bare file name does not come back as it was set.
    EXPECT_EQ(read.GetPicturePath(), "Tracks\\plain.png");
    EXPECT_EQ(read.GetLength(), 0);
    EXPECT_FALSE(read.IsMiles());
}

TEST(TrackLayoutTest, NumbersKeepThePointUnderADecimalCommaLocale) {
    // Under this locale the C library's number functions use a comma: 1.25 would be printed as
    // 1,25, and reading 40.25 would stop at the point and give 40.
    ScopedLocale locale(LC_ALL, "de_DE.UTF-8");
    if (!locale.IsSet()) {
        // Skipped and not failed, because the locale has to be installed on the machine.
        GTEST_SKIP() << "no German locale on this machine";
    }
    const std::string text = ClubCircuit()->Write();
    EXPECT_EQ(text, Golden("two-timelines.xml"));
    CTrackLayout read;
    ASSERT_TRUE(read.Parse(text));
    EXPECT_EQ(read.GetLength(), 1.25);
    EXPECT_EQ(read.GetTimeline(1)->GetXPos(), 40.25);
}

// A timeline element of the kind with the attributes given, in an otherwise fixed file.
std::string OneTimeline(const std::string& attributes, const std::string& root = "") {
    // The root text is placed directly after the name attribute, so callers have to begin it with
    // a space.
    return "<tracklayout name=\"T\"" + root + ">\r\n<timelines>\r\n<timeline " + attributes +
           "/>\r\n</timelines>\r\n</tracklayout>\r\n";
}

TEST(TrackLayoutTest, TheReaderFollowsTheKindAndDefaultRules) {
    // The label rule needs a loaded language: lgLabel_General then gives 'General', while the
    // unknown lgNoSuchKey falls back to the plain short name 's'.
    EnglishLanguage english;
    struct Case {
        const char* title;
        std::string text;
        std::string expected;  // the described layout's first timeline line
    };
    // The first number is the id, kind * 256 + index, so kind 5 with index 1 is 1281. The flags
    // add up: 13 is 1 for the feeds, 4 for the pit and 8 for pit in. The feed flag is set unless
    // sendtofeed is 0, which is why kind 4 with sendtofeed 0 has just 4. A number other than 0
    // switches a flag on, as lapcounter 2 and sendtofeed 7 show. Type 261 is cut to its low byte 5
    // before the kind rules apply, hence 13 again.
    const Case cases[] = {
        {"kind 5 is in the pit and pit in whatever inpit says",
         OneTimeline("type=\"5\" index=\"1\" inpit=\"0\" name=\"a\" shortname=\"b\""),
         "timeline 1281 flags 13"},
        {"kind 6 is in the pit and pit out", OneTimeline("type=\"6\" index=\"2\" sendtofeed=\"0\""),
         "timeline 1538 flags 20"},
        {"kind 4 is in the pit only", OneTimeline("type=\"4\" index=\"1\" sendtofeed=\"0\""),
         "timeline 1025 flags 4"},
        {"kind 9 is in the pit only", OneTimeline("type=\"9\" index=\"3\" sendtofeed=\"0\""),
         "timeline 2307 flags 4"},
        {"kind 1 in the pit by inpit", OneTimeline("type=\"1\" index=\"1\" inpit=\"1\""),
         "timeline 257 flags 5"},
        {"without sendtofeed a timeline is sent to the feeds",
         OneTimeline("type=\"10\" index=\"1\""), "timeline 2561 flags 1"},
        {"every flag",
         OneTimeline("type=\"10\" index=\"1\" lapcounter=\"2\" pitcounter=\"1\" "
                     "firstafterpitout=\"1\" sendtofeed=\"7\""),
         "timeline 2561 flags 163"},
        {"a type beyond a byte keeps its low byte", OneTimeline("type=\"261\" index=\"1\""),
         "timeline 1281 flags 13"},
        {"a decimal comma of an older writer",
         OneTimeline("type=\"1\" index=\"1\" xpos=\"12,5\" ypos=\" 3 \" distancefromsf=\"0,25\""),
         "timeline 257 flags 1 order 0 '' '' x 12.5 y 3 distance 0.25"},
        {"empty numbers count as absent",
         OneTimeline("type=\"1\" index=\"1\" xpos=\"\" distancefromsf=\"\""),
         "timeline 257 flags 1 order 0 '' '' x 0 y 0 distance 0"},
        {"a known language key gives the name",
         OneTimeline("type=\"1\" index=\"1\" namelabel=\"lgLabel_General\" name=\"n\" "
                     "shortnamelabel=\"lgNoSuchKey\" shortname=\"s\""),
         "timeline 257 flags 1 order 0 'General' 's'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CTrackLayout layout;
        ASSERT_TRUE(layout.Parse(c.text)) << c.text;
        const std::string described = Describe(layout);
        // Skips the first line, which holds the layout's own values.
        const size_t line = described.find('\n') + 1;
        // Compares only as many characters as the case gives, so most cases stop after the flags.
        // A case about names or positions has to spell the line out up to them.
        EXPECT_EQ(described.substr(line, c.expected.size()), c.expected);
    }
}

TEST(TrackLayoutTest, TheRootsValuesAndTheirDefaults) {
    // Needed for the case with a known name key, where the label's text replaces the name 'T'.
    EnglishLanguage english;
    struct Case {
        const char* title;
        std::string root;
        std::string expected;
        bool logged = false;
    };
    // Direction is 0 when absent, 1 for clockwise and 2 for counter-clockwise. An unknown word
    // gives 1 and a log line, but the file is still read. Units are compared with upper and lower
    // case, so 'Miles' means km. The length 4,2 prints as 4.2000000000000002 because all 17 digits
    // are shown. The path stays empty, as the file does not hold it, and a missing picture leaves
    // just the folder.
    const Case cases[] = {
        {"nothing given", "", "name 'T' path '' picture 'Tracks\\' length 0 km direction 0"},
        {"miles", " units=\"miles\" length=\"2.5\"",
         "name 'T' path '' picture 'Tracks\\' length 2.5 miles direction 0"},
        {"km", " units=\"km\" length=\"4,2\"",
         "name 'T' path '' picture 'Tracks\\' length 4.2000000000000002 km direction 0"},
        {"a unit other than miles is km", " units=\"Miles\" length=\"1\"",
         "name 'T' path '' picture 'Tracks\\' length 1 km direction 0"},
        {"counter-clockwise", " direction=\"counterclockwise\" picturefilename=\"a b.png\"",
         "name 'T' path '' picture 'Tracks\\a b.png' length 0 km direction 2"},
        {"an unknown direction reads as clockwise", " direction=\"anticlockwise\"",
         "name 'T' path '' picture 'Tracks\\' length 0 km direction 1", true},
        {"a known name key", " namelabel=\"lgLabel_General\"",
         "name 'General' path '' picture 'Tracks\\' length 0 km direction 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Declared before the layout so that it is destroyed after it; the layout is given its
        // address.
        RecordingLogWriter log;
        CTrackLayout layout;
        layout.SetLogWriter(&log);
        ASSERT_TRUE(layout.Parse(OneTimeline("type=\"1\" index=\"1\"", c.root)));
        const std::string described = Describe(layout);
        EXPECT_EQ(described.substr(0, described.find('\n')), c.expected);
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
    }
}

TEST(TrackLayoutTest, AFileThatIsNoConfigurationFailsWhole) {
    std::string manyTimelines = "<tracklayout>\r\n<timelines>\r\n";
    // The ids are all different and in range, so that only the number of timelines can be the
    // reason for failing: i = 1 gives type 1 index 2, i = 199 type 1 index 200, i = 200 type 2
    // index 1, and i = 300 type 2 index 101.
    for (int i = 1; i <= 300; ++i) {
        manyTimelines += "<timeline type=\"" + std::to_string(i / 200 + 1) + "\" index=\"" +
                         std::to_string(i % 200 + 1) + "\"/>\r\n";
    }
    manyTimelines += "</timelines>\r\n</tracklayout>\r\n";
    const std::string golden = Golden("two-timelines.xml");
    struct Case {
        const char* title;
        std::string text;
        const char* reason;
    };
    // Some cases fail only after a value has been converted. Index 511 keeps its low byte 255,
    // which is outside 1-254. Type 257 becomes 1, so both timelines get the id 257. The timeouts
    // are whole numbers, but in microseconds they come to about 1e22, far beyond the 9.2e18 that
    // 64 bits hold, in either direction. The text "nan" is one that the C library would accept as
    // a number, so it has to be refused separately.
    const Case cases[] = {
        {"empty", "", "no well-formed XML"},
        {"not XML", "tracklayout name=1", "no well-formed XML"},
        {"cut short", golden.substr(0, golden.size() / 2), "no well-formed XML"},
        {"no root", "<layout><timelines/></layout>", "no tracklayout"},
        {"no timelines", "<tracklayout name=\"x\"><sections/></tracklayout>", "no timelines"},
        {"a letter in a number", OneTimeline("type=\"1\" index=\"1\" xpos=\"1O.5\""),
         "xpos holds \"1O.5\""},
        {"a unit after a number", OneTimeline("type=\"1\" index=\"1\"", " length=\"4.5km\""),
         "length holds"},
        {"a comma beside a point", OneTimeline("type=\"1\" index=\"1\"", " length=\"1,234.5\""),
         "length holds"},
        {"two commas", OneTimeline("type=\"1\" index=\"1\" ypos=\"1,2,3\""), "ypos holds"},
        {"no number at all", OneTimeline("type=\"one\" index=\"1\""), "type holds"},
        {"not a finite number", OneTimeline("type=\"1\" index=\"1\" xpos=\"nan\""), "xpos holds"},
        {"a decimal integer", OneTimeline("type=\"1\" index=\"1.5\""), "index holds"},
        {"index 0", OneTimeline("type=\"1\" index=\"0\""), "outside 1-254"},
        {"index 255", OneTimeline("type=\"1\" index=\"511\""), "outside 1-254"},
        {"one id twice",
         "<tracklayout><timelines><timeline type=\"1\" index=\"1\"/><timeline type=\"257\" "
         "index=\"1\"/></timelines></tracklayout>",
         "two timelines have the id 257"},
        {"a section to a missing timeline",
         "<tracklayout><timelines><timeline type=\"1\" index=\"1\"/></timelines><sections>"
         "<section entrytype=\"1\" entryindex=\"1\" exittype=\"10\" exitindex=\"1\" name=\"S\"/>"
         "</sections></tracklayout>",
         "names the timeline 2561"},
        {"a timeout beyond the clock",
         "<tracklayout><timelines><timeline type=\"1\" index=\"1\"/></timelines><sections>"
         "<section entrytype=\"1\" entryindex=\"1\" exittype=\"1\" exitindex=\"1\" "
         "timeout=\"9999999999999999\"/></sections></tracklayout>",
         "out of range"},
        {"a timeout before the clock",
         "<tracklayout><timelines><timeline type=\"1\" index=\"1\"/></timelines><sections>"
         "<section entrytype=\"1\" entryindex=\"1\" exittype=\"1\" exitindex=\"1\" "
         "timeout=\"-9999999999999999\"/></sections></tracklayout>",
         "out of range"},
        {"300 timelines", manyTimelines, "more than 254 timelines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RecordingLogWriter log;
        CTrackLayout layout("Tracks\\bad.xml");
        layout.SetLogWriter(&log);
        // Fills the layout first, so that the failed Parse() has something to clear. This also
        // shows that reading a good file logs nothing, since exactly one line is expected below.
        ASSERT_TRUE(layout.Parse(golden));
        EXPECT_FALSE(layout.Parse(c.text));
        // Nothing of the earlier layout or of the failed file is left.
        EXPECT_EQ(Describe(layout),
                  "name '' path 'Tracks\\bad.xml' picture '' length 0 km "
                  "direction 0\n");
        EXPECT_EQ(layout.GetFirstTimeline(), nullptr);
        EXPECT_EQ(layout.GetFirstSection(), nullptr);
        const std::vector<RecordingLogWriter::Line> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "tracklayout");
        // The reason is searched for within the line, so the wording around it may change freely.
        EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
    }
}

TEST(TrackLayoutTest, AFileWithoutSectionsHasNone) {
    CTrackLayout layout;
    // Sections may be missing altogether, unlike the timelines element, without which Parse()
    // fails.
    ASSERT_TRUE(layout.Parse(OneTimeline("type=\"1\" index=\"1\"")));
    EXPECT_EQ(layout.GetTimelineCount(), 1u);
    EXPECT_EQ(layout.GetSectionCount(), 0u);
    // FindTimeline() takes an id and GetTimeline() a position from 0; both give null when there is
    // no such timeline.
    EXPECT_EQ(layout.FindTimeline(0x101), layout.GetTimeline(0));
    EXPECT_EQ(layout.FindTimeline(0x102), nullptr);
    EXPECT_EQ(layout.GetTimeline(1), nullptr);
}

TEST(TrackLayoutTest, SavedFilesLoadBackAndFailuresAreReported) {
    TempDir folder;
    const std::string path = (folder.Path() / "club.xml").string();
    ASSERT_TRUE(ClubCircuit()->Save(path));
    EXPECT_EQ(ReadFile(path), Golden("two-timelines.xml"));
    // Load() leaves the path of the constructor alone. It has to match that of ClubCircuit(), and
    // not the temporary file's, for the descriptions to agree.
    CTrackLayout loaded("Tracks\\club.xml");
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(Describe(loaded), Describe(*ClubCircuit()));

    RecordingLogWriter log;
    loaded.SetLogWriter(&log);
    EXPECT_FALSE(loaded.Load((folder.Path() / "missing.xml").string()));
    // The two timelines loaded before are gone: a file that cannot be opened empties the layout
    // just like one that cannot be parsed.
    EXPECT_EQ(loaded.GetTimelineCount(), 0u);
    // Save() does not create missing folders. This layout is a temporary without the log writer,
    // so its failure is not among the lines counted below.
    EXPECT_FALSE(ClubCircuit()->Save((folder.Path() / "no folder" / "club.xml").string()));
    WriteFile(folder.Path() / "notes.xml", "<notes/>");
    EXPECT_FALSE(loaded.Load((folder.Path() / "notes.xml").string()));
    // One line for the missing file and one for the file with the wrong root.
    EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace

namespace {

TEST(TrackLayoutTest, TheServersSampleConfigurationsAreInTheWritersOwnForm) {
    const std::filesystem::path folder = TestLocation("TRAMOX_SAMPLE_TRACKS");
    struct Case {
        const char* file;
        int32_t direction;
    };
    const Case cases[] = {{"defaultsetup.xml", CTrackLayout::kClockwise},
                          {"ccwdefaultsetup.xml", CTrackLayout::kCounterClockwise}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = ReadFile(folder / c.file);
        CTrackLayout layout(std::string("Tracks\\") + c.file);
        ASSERT_TRUE(layout.Parse(bytes));
        // Reading and writing again must give back each byte, so an attribute that the reader
        // ignored or the writer ordered differently would show here.
        EXPECT_EQ(layout.Write(), bytes);
        EXPECT_EQ(layout.GetDirection(), c.direction);
        EXPECT_TRUE(std::filesystem::exists(folder / layout.GetPicturePath().substr(7)))
            << layout.GetPicturePath();
        // Guards against a sample that reads and writes back correctly only because it holds next
        // to nothing.
        EXPECT_GT(layout.GetTimelineCount(), 1u);
        EXPECT_GT(layout.GetSectionCount(), 0u);
    }
}

}  // namespace
