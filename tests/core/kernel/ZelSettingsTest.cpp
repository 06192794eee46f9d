/*
 * Drives CZelSettings, which keeps settings as an XML tree addressed by slash-separated keys,
 * against real files in a folder that belongs to one test. A typical case calls Load, reads or
 * changes values in memory with GetString and SetString, then calls Save and compares the bytes on
 * disk. Load comes before the other calls, also for a file that does not exist yet, and Save has
 * work only after a successful SetString. Expected files are spelled out in full, CRLF line ends
 * included, so a change in layout or element order fails here.
 */
#include "core/kernel/ZelSettings.h"

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// GoogleTest builds a new fixture object for each test, so m_folder and the files in it are not
// shared and names such as m.xml can be reused between cases.
class ZelSettingsTest : public ::testing::Test {
protected:
    // Only joins the names; nothing is created, which the cases that load a missing file depend
    // on.
    std::string File(const char* name) const { return (m_folder.Path() / name).string(); }

    TempDir m_folder;
};

// One parameter set. The name becomes the last part of the test name, so it has to be unique in
// the list and use only characters GoogleTest accepts there.
struct WrittenFile {
    const char* name;
    // A vector of pairs rather than a map, because both the order and a repeated key matter to the
    // result.
    std::vector<std::pair<const char*, const char*>> settings;  // set in this order
    const char* expected;
};

class ZelSettingsWrittenFileTest : public ZelSettingsTest,
                                   public ::testing::WithParamInterface<WrittenFile> {};

// Keys with slashes become nested elements in the order first set; setting a key again replaces
// its text only.
TEST_P(ZelSettingsWrittenFileTest, HoldsTheSettingsInTheOrderFirstSet) {
    // Nothing exists at this path yet. Load still returns true and leaves the failure text empty,
    // so a missing file counts as an empty start and not as an error.
    const std::string path = File("Module0010.xml");
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(path));
    EXPECT_TRUE(settings.GetLoadFailure().empty());
    for (const auto& [key, value] : GetParam().settings) {
        ASSERT_TRUE(settings.SetString(key, value));
    }
    ASSERT_TRUE(settings.Save(path));
    EXPECT_EQ(ReadFile(path), GetParam().expected);
}

// In the last case Other is set between the two values of KTX/Hostname. The file must still show
// KTX first, with the text "second"; removing the element and appending it again would move it
// behind Other.
INSTANTIATE_TEST_SUITE_P(
    Files, ZelSettingsWrittenFileTest,
    ::testing::Values(
        WrittenFile{"KeysWithSlashesBecomeNestedElements",
                    {{"Mode", "2"}, {"KTX/Decoders/Count", "4"}},
                    "<?xml version=\"1.0\"?>\r\n"
                    "<settings>\r\n"
                    "<Mode>2</Mode>\r\n"
                    "<KTX>\r\n"
                    "<Decoders>\r\n"
                    "<Count>4</Count>\r\n"
                    "</Decoders>\r\n"
                    "</KTX>\r\n"
                    "</settings>\r\n"},
        WrittenFile{"NewFileWithOneNestedKey",
                    {{"A/B", "1"}},
                    "<?xml version=\"1.0\"?>\r\n<settings>\r\n<A>\r\n<B>1</B>\r\n</A>\r\n"
                    "</settings>\r\n"},
        WrittenFile{"SettingAnExistingKeyReplacesItsTextOnly",
                    {{"KTX/Hostname", "first"}, {"Other", "x"}, {"KTX/Hostname", "second"}},
                    "<?xml version=\"1.0\"?>\r\n<settings>\r\n<KTX>\r\n"
                    "<Hostname>second</Hostname>\r\n</KTX>\r\n<Other>x</Other>\r\n"
                    "</settings>\r\n"}),
    [](const ::testing::TestParamInfo<WrittenFile>& info) { return info.param.name; });

// The first object is gone before the second one loads, so the values compared below can only come
// from the file. The text of Name holds angle brackets, an ampersand, quotes and a non-ASCII
// letter, so both escaping and encoding have to survive the round trip.
TEST_F(ZelSettingsTest, WhatOneRunWritesTheNextReads) {
    {
        CZelSettings settings;
        ASSERT_TRUE(settings.Load(File("m.xml")));
        ASSERT_TRUE(settings.SetString("Name", "Zielgerade <Süd> & \"Nord\""));
        ASSERT_TRUE(settings.SetString("KTX/Decoders/Count", "4"));
        ASSERT_TRUE(settings.SetString("Empty", ""));
        ASSERT_TRUE(settings.Save(File("m.xml")));
    }
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(File("m.xml")));
    EXPECT_TRUE(settings.GetLoadFailure().empty());
    std::string value;
    EXPECT_TRUE(settings.GetString("Name", value, "default"));
    EXPECT_EQ(value, "Zielgerade <Süd> & \"Nord\"");
    EXPECT_TRUE(settings.GetString("KTX/Decoders/Count", value, "default"));
    EXPECT_EQ(value, "4");
    // An element with an empty text is a setting, not a missing one.
    EXPECT_TRUE(settings.GetString("Empty", value, "default"));
    EXPECT_EQ(value, "");
    // KTX/Decoders exists but holds just a child element. The check leaves open whether that
    // counts as a setting; it rules out only a true result that hands back the default.
    EXPECT_FALSE(settings.GetString("KTX/Decoders", value, "default") && value == "default");
    // For a missing key the result is false and the default is put into value, so a caller can use
    // value without looking at the result.
    EXPECT_FALSE(settings.GetString("Missing", value, "default"));
    EXPECT_EQ(value, "default");
    // Reading leaves the object unmodified, even where a default was handed out.
    EXPECT_FALSE(settings.IsModified());
}

// A file of an older release may declare an 8-bit encoding: it is read in it, and from the next
// save on written in UTF-8, so that every character set comes back, old and new alike.
TEST_F(ZelSettingsTest, AFileDeclaringALegacyEncodingIsSavedAsUtf8) {
    // Both rounds use the same path; opening the stream truncates what the round before saved.
    for (const char* encoding : {"ISO-8859-1", "windows-1252"}) {
        SCOPED_TRACE(encoding);
        const std::string path = File("legacy.xml");
        {
            // Binary mode keeps the line ends as written, and the enclosing block closes the
            // stream before Load opens the file.
            std::ofstream file(path, std::ios::binary);
            // The letter r is no hex digit, so the escape ends after FC. That byte is ü in both
            // encodings, which the last check of the round relies on.
            file << "<?xml version=\"1.0\" encoding=\"" << encoding
                 << "\"?>\r\n<settings>\r\n<Old>f\xFCr</Old>\r\n</settings>\r\n";
        }
        {
            CZelSettings settings;
            ASSERT_TRUE(settings.Load(path));
            // Neither encoding has Ж, and only windows-1252 has the euro sign, so saving in the
            // declared encoding could not keep this value.
            ASSERT_TRUE(settings.SetString("Name", "Ж € ü"));
            ASSERT_TRUE(settings.SetString("Path", "/home/ōsaka/日本"));
            ASSERT_TRUE(settings.Save(path));
        }
        // Searching backwards from position 0 makes this a test for the start of the text. The old
        // declaration has to go: XML without one is read as UTF-8, while a leftover ISO-8859-1
        // would make the next load misread the new bytes.
        EXPECT_EQ(ReadFile(path).rfind("<?xml version=\"1.0\"?>", 0), 0u) << ReadFile(path);
        CZelSettings settings;
        ASSERT_TRUE(settings.Load(path));
        std::string value;
        EXPECT_TRUE(settings.GetString("Name", value, ""));
        EXPECT_EQ(value, "Ж € ü");
        EXPECT_TRUE(settings.GetString("Path", value, ""));
        EXPECT_EQ(value, "/home/ōsaka/日本");
        EXPECT_TRUE(settings.GetString("Old", value, ""));
        EXPECT_EQ(value, "für");
    }
}

// A false result from Save does not by itself mean an error: it is also the answer when nothing
// was changed. IsModified tells the two apart, as it stays true after a failed save.
TEST_F(ZelSettingsTest, SaveWithoutChangesWritesNothing) {
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(File("m.xml")));
    EXPECT_FALSE(settings.Save(File("m.xml")));
    EXPECT_FALSE(std::filesystem::exists(File("m.xml")));

    WriteFile(File("kept.xml"), "<settings><a>1</a></settings>");
    // The same object takes a second file. Loading existing content does not count as a change
    // either.
    ASSERT_TRUE(settings.Load(File("kept.xml")));
    EXPECT_FALSE(settings.Save(File("kept.xml")));
    EXPECT_EQ(ReadFile(File("kept.xml")), "<settings><a>1</a></settings>");
}

// The modified mark is cleared only by a save that succeeded, so the caller can try again, here
// with another path, without setting the values anew.
TEST_F(ZelSettingsTest, FailedSaveIsReportedAndKeepsTheChanges) {
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(File("m.xml")));
    ASSERT_TRUE(settings.SetString("a", "1"));
    // A folder in the way of the file.
    std::filesystem::create_directory(File("blocked.xml"));
    EXPECT_FALSE(settings.Save(File("blocked.xml")));
    EXPECT_TRUE(settings.IsModified());
    EXPECT_TRUE(settings.Save(File("m.xml")));
    EXPECT_FALSE(settings.IsModified());
}

// The folder Config is missing at Load too, which is no failure; Save creates it.
TEST_F(ZelSettingsTest, SaveMakesAMissingFolder) {
    CZelSettings settings;
    const std::string path = (m_folder.Path() / "Config" / "Module0001.xml").string();
    ASSERT_TRUE(settings.Load(path));
    ASSERT_TRUE(settings.SetString("a", "1"));
    EXPECT_TRUE(settings.Save(path));
    EXPECT_TRUE(std::filesystem::exists(path));
}

// One parameter set: the content is written to disk as it stands and later compared byte for byte
// with the file set aside.
struct UnusableFile {
    const char* name;
    const char* content;
};

class ZelSettingsUnusableFileTest : public ZelSettingsTest,
                                    public ::testing::WithParamInterface<UnusableFile> {};

// A file that cannot be used gives the defaults, stays as it is until something is set, and is
// then set aside rather than overwritten; the new file has the one root.
TEST_P(ZelSettingsUnusableFileTest, IsSetAsideBeforeTheFirstSave) {
    const std::string path = File("Module0002.xml");
    WriteFile(path, GetParam().content);
    CZelSettings settings;
    // Load returns true even though the content is unusable. The failure text is the only sign of
    // it, so a caller who wants to report the problem has to ask for it.
    ASSERT_TRUE(settings.Load(path));
    EXPECT_FALSE(settings.GetLoadFailure().empty());
    std::string value;
    EXPECT_FALSE(settings.GetString("a", value, "default"));
    EXPECT_EQ(value, "default");
    // Load alone leaves the file untouched; it is moved only by a save that has something to
    // write.
    EXPECT_EQ(ReadFile(path), GetParam().content);

    ASSERT_TRUE(settings.SetString("a", "2"));
    ASSERT_TRUE(settings.Save(path));
    // The path names what the latest save set aside. After the second save below it is empty
    // again, because the file then in place is the object's own.
    EXPECT_EQ(settings.GetSetAsidePath(), path + ".bad");
    EXPECT_EQ(ReadFile(path + ".bad"), GetParam().content);
    EXPECT_EQ(ReadFile(path),
              "<?xml version=\"1.0\"?>\r\n<settings>\r\n<a>2</a>\r\n</settings>\r\n");

    // Later saves replace the new file in place.
    ASSERT_TRUE(settings.SetString("a", "3"));
    ASSERT_TRUE(settings.Save(path));
    EXPECT_TRUE(settings.GetSetAsidePath().empty());
    // This would be the next free name if the second save had set a file aside as well.
    EXPECT_FALSE(std::filesystem::exists(path + ".bad-2"));
}

// OtherRoot is well-formed XML but has a root that a default-constructed object does not accept.
// OtherRoot and Malformed both contain a = 1, so getting the default for a shows that nothing is
// salvaged from an unusable file.
INSTANTIATE_TEST_SUITE_P(Files, ZelSettingsUnusableFileTest,
                         ::testing::Values(UnusableFile{"OtherRoot", "<Kernel><a>1</a></Kernel>"},
                                           UnusableFile{"Malformed", "<settings><a>1</a>"},
                                           UnusableFile{"TwoRoots", "<settings/><settings/>"},
                                           UnusableFile{"NotXml", "a=1\n"}),
                         [](const ::testing::TestParamInfo<UnusableFile>& info) {
                             return info.param.name;
                         });

// The plain .bad name is tried first and is taken here, so the content goes to .bad-2. The text
// "second" is not XML, which is what makes Save set it aside at all.
TEST_F(ZelSettingsTest, SetAsideNeverReplacesAnEarlierOne) {
    const std::string path = File("m.xml");
    WriteFile(path + ".bad", "first");
    WriteFile(path, "second");
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(path));
    ASSERT_TRUE(settings.SetString("a", "1"));
    ASSERT_TRUE(settings.Save(path));
    EXPECT_EQ(settings.GetSetAsidePath(), path + ".bad-2");
    EXPECT_EQ(ReadFile(path + ".bad"), "first");
    EXPECT_EQ(ReadFile(path + ".bad-2"), "second");
}

TEST_F(ZelSettingsTest, UnreadableFileIsNotOverwrittenWhenItCannotBeSetAside) {
    const std::string path = File("m.xml");
    WriteFile(path, "<settings>");
    WriteFile(path + ".bad", "");
    // Together with the plain .bad this occupies 100 names, .bad-2 to .bad-100 among them. Save
    // then gives up: it returns false, leaves the old file alone and keeps the change pending.
    for (int number = 2; number <= 100; ++number) {
        WriteFile(path + ".bad-" + std::to_string(number), "");
    }
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(path));
    ASSERT_TRUE(settings.SetString("a", "1"));
    EXPECT_FALSE(settings.Save(path));
    EXPECT_EQ(ReadFile(path), "<settings>");
    EXPECT_TRUE(settings.IsModified());
}

// The constructor argument replaces the root name "settings"; a default-constructed object treats
// a Kernel root as unusable.
TEST_F(ZelSettingsTest, OwnRootNameForTheKernelFile) {
    WriteFile(File("Console.xml"), "<Kernel><Language>9</Language></Kernel>");
    CZelSettings settings("Kernel");
    ASSERT_TRUE(settings.Load(File("Console.xml")));
    std::string value;
    EXPECT_TRUE(settings.GetString("Language", value, ""));
    EXPECT_EQ(value, "9");
}

// The first element of a name is the one a path goes through, even when a later one of the same
// name holds the rest of the path.
TEST_F(ZelSettingsTest, PathsGoThroughTheFirstElementOfAName) {
    WriteFile(File("m.xml"),
              "<settings><KTX><Hostname>h</Hostname></KTX>"
              "<KTX><Decoders><Count>5</Count></Decoders></KTX></settings>");
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(File("m.xml")));
    std::string value;
    // The lookup enters the first KTX, finds no Decoders there and stops, so the 5 in the second
    // KTX is not returned.
    EXPECT_FALSE(settings.GetString("KTX/Decoders/Count", value, "0"));
    ASSERT_TRUE(settings.SetString("KTX/Decoders/Count", "4"));
    ASSERT_TRUE(settings.Save(File("m.xml")));
    // Line ends appear only around the new elements. The existing text keeps its layout, and no
    // XML declaration is added to a file that had none.
    EXPECT_EQ(ReadFile(File("m.xml")),
              "<settings><KTX><Hostname>h</Hostname><Decoders>\r\n<Count>4</Count>\r\n"
              "</Decoders>\r\n</KTX>"
              "<KTX><Decoders><Count>5</Count></Decoders></KTX></settings>");
}

TEST_F(ZelSettingsTest, RefusedKeysChangeNothing) {
    CZelSettings settings;
    ASSERT_TRUE(settings.Load(File("m.xml")));
    // The limit covers the whole path including the 10 characters of "/settings/", so the longest
    // key is kMaxPathLength - 10 characters. One more k is refused below, by SetString and
    // GetString alike.
    const std::string longest(CZelSettings::kMaxPathLength - std::string("/settings/").size(), 'k');
    EXPECT_TRUE(settings.SetString(longest, "1"));
    std::string value;
    EXPECT_TRUE(settings.GetString(longest, value, ""));
    EXPECT_EQ(value, "1");

    // A second object is needed because the first is already modified, and the check of IsModified
    // further down must see the effect of refused keys alone.
    CZelSettings other;
    ASSERT_TRUE(other.Load(File("other.xml")));
    EXPECT_FALSE(other.SetString(longest + "k", "1"));
    EXPECT_FALSE(other.GetString(longest + "k", value, "default"));
    EXPECT_EQ(value, "default");
    EXPECT_FALSE(other.SetString("two words", "1"));
    // Every part of a key has to be a valid element name: 1b starts with a digit, and the other
    // keys contain an empty part.
    for (const char* key : {"a/1b", "a//b", "/a", "a/", ""}) {
        EXPECT_FALSE(other.SetString(key, "1")) << key;
        EXPECT_FALSE(other.GetString(key, value, "default")) << key;
    }
    // A zero byte would be lost by the file: the value is refused, in memory and on disk alike.
    EXPECT_FALSE(other.SetString("z", std::string("a\0b", 3)));
    EXPECT_FALSE(other.GetString("z", value, "default"));
    EXPECT_FALSE(other.IsModified());
    // Nothing of the refused keys was made.
    ASSERT_TRUE(other.SetString("b", "2"));
    ASSERT_TRUE(other.Save(File("other.xml")));
    // The key a/1b starts with a valid part. Creating elements while still checking the path would
    // leave an empty a in this file.
    EXPECT_EQ(ReadFile(File("other.xml")),
              "<?xml version=\"1.0\"?>\r\n<settings>\r\n<b>2</b>\r\n</settings>\r\n");
}

}  // namespace
