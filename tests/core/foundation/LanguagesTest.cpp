/*
 * Checks the language table from loading to lookup. LoadLanguages takes the English texts and
 * lists the language files it finds under the given folder; SelectLanguage then reads one file's
 * texts over the English ones, and the lookups fall back to English or to the key itself. Files
 * are written either by WriteLanguageFile or byte by byte, so that damaged ones can be tried. The
 * last tests send the table through a CVxBuffer and change the language while other threads look
 * texts up.
 */
#include "core/foundation/Languages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDutch = 19;
constexpr int kGerman = 7;

// The rows are not in key order, so the lookups also show that LoadLanguages doesn't need a sorted
// table.
const LanguagePair kTable[] = {
    {"lgLabel_Lap", "Lap"},
    {"lgLabel_Laps", "Laps"},
    {"lgLabel_Unknown", "Unknown"},
    {"lgMsgGeneral_Missing", "Run %s is missing."},
    {"lgLabel_Count", "%d competitors in %s"},
    {"lgLabel_Percent", "100%%"},
};

// Builds the bytes of a language file field by field, so that tests can write damaged ones.
class FileBytes {
public:
    // Adds the value as four bytes, lowest first. The cast to unsigned makes the shifts well
    // defined for negative values: -2 becomes FE FF FF FF.
    FileBytes& Int(int32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
        }
        return *this;
    }
    // A text is its length in bytes followed by the bytes, without a terminator.
    FileBytes& Text(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    // Cuts only while size is below the current length; a larger size would make resize add zero
    // bytes.
    FileBytes& Cut(size_t size) {
        m_bytes.resize(size);
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

class LanguagesTest : public ::testing::Test {
protected:
    // The folder must exist before a test writes its first language file into it.
    void SetUp() override { fs::create_directory(m_dir.Path() / "Languages"); }

    std::string FilePath(const char* name) const {
        return (m_dir.Path() / "Languages" / name).string();
    }
    void WriteRaw(const char* name, const std::string& bytes) const {
        WriteFile(FilePath(name), bytes);
    }
    // The value 5 and the number 19 differ, so a mix-up of the two would show. A failed ASSERT_EQ
    // leaves just this helper, not the test that called it.
    void WriteDutch(const char* name = "nl.lang") const {
        ASSERT_EQ(CLanguages::WriteLanguageFile(FilePath(name), 5, kDutch, "Nederlands",
                                                {{"lgLabel_Lap", "Ronde"},
                                                 {"lgLabel_Laps", "Rondes"},
                                                 {"lgLabel_Empty", ""},
                                                 {"lgMsgGeneral_Missing", "Run %s ontbreekt."}}),
                  0);
    }
    // Tests write their files before this call, because the list reflects what the folder holds
    // when it runs.
    void Load() { m_languages.LoadLanguages(kTable, std::size(kTable), m_dir.Path().string()); }
    std::vector<int> ListedNumbers() const {
        std::vector<int> numbers;
        for (const auto& language : m_languages.GetLanguageList()) {
            numbers.push_back(language->GetNumber());
        }
        return numbers;
    }

    TempDir m_dir;
    CLanguages m_languages;
};

TEST_F(LanguagesTest, EnglishAndMissingKeys) {
    Load();
    EXPECT_EQ(m_languages.GetSelectedLanguage(), CLanguages::kEnglish);
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Laps");
    // A missing key comes back as it stands: its %s is not treated as a conversion.
    EXPECT_EQ(m_languages.GetText("lgLabel_Nowhere_%s"), "lgLabel_Nowhere_%s");
    // Texts go through formatting even without arguments, which is why a percent sign has to be
    // doubled in the table.
    EXPECT_EQ(m_languages.GetText("lgLabel_Percent"), "100%");
    // English is listed without any file, so its path is empty.
    ASSERT_EQ(m_languages.GetLanguageList().size(), 1u);
    const CLanguage& english = *m_languages.GetLanguageList()[0];
    EXPECT_EQ(english.GetName(), "English");
    EXPECT_EQ(english.GetValue(), 0);
    EXPECT_EQ(english.GetFilePath(), "");
}

TEST_F(LanguagesTest, BuiltInTableHoldsTheQuotedTexts) {
    const std::span<const LanguagePair> table = GetEnglishTexts();
    for (size_t i = 1; i < table.size(); ++i) {
        // Strictly rising keys rule out duplicates as well, and a binary search over the table
        // depends on the order.
        EXPECT_LT(std::string(table[i - 1].key), std::string(table[i].key)) << table[i].key;
    }
    m_languages.LoadLanguages(table.data(), table.size(), m_dir.Path().string());
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Laps");
    EXPECT_EQ(m_languages.GetText("lgLabel_Lap"), "Lap");
    EXPECT_EQ(m_languages.GetText("lgMenu_File"), "&File");
    EXPECT_EQ(m_languages.GetText("lgHeader_CarBike"), "Car/Bike");
    EXPECT_EQ(m_languages.FormatText("lgMsgGeneral_Version_Conflict_Older", "Tramox", "10.0.0.2",
                                     "Tramox", "Tramox"),
              "The Tramox version installed on [10.0.0.2] is newer then the local version of "
              "Tramox.\r\nPlease update your local version of [Tramox].");
}

TEST_F(LanguagesTest, WrittenFileIsListedAndSelected) {
    WriteDutch();
    Load();
    EXPECT_EQ(ListedNumbers(), (std::vector<int>{CLanguages::kEnglish, kDutch}));
    const CLanguage& dutch = *m_languages.GetLanguageList()[1];
    EXPECT_EQ(dutch.GetName(), "Nederlands");
    EXPECT_EQ(dutch.GetValue(), 5);
    EXPECT_EQ(dutch.GetFilePath(), FilePath("nl.lang"));

    ASSERT_TRUE(m_languages.SelectLanguage(kDutch));
    EXPECT_EQ(m_languages.GetSelectedLanguage(), kDutch);
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Rondes");
    EXPECT_EQ(m_languages.GetTextArg("lgMsgGeneral_Missing", "R1"), "Run R1 ontbreekt.");
    // A key that the file lacks keeps its English text.
    EXPECT_EQ(m_languages.GetText("lgLabel_Unknown"), "Unknown");

    // Selecting the selected language again changes nothing.
    EXPECT_FALSE(m_languages.SelectLanguage(kDutch));
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Rondes");
    // The result is false for an unknown number as well as for the language already selected, so
    // false alone doesn't mean that a language is missing.
    EXPECT_FALSE(m_languages.SelectLanguage(kGerman));

    ASSERT_TRUE(m_languages.SelectLanguage(CLanguages::kEnglish));
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Laps");
}

TEST_F(LanguagesTest, AnEmptyTextInAFileLeavesTheEnglishText) {
    // The layout of a file: two integers, the second being the language number, then the name, the
    // number of pairs, and for each pair its key and its text.
    WriteRaw("nl.lang", FileBytes()
                            .Int(0)
                            .Int(kDutch)
                            .Text("Nederlands")
                            .Int(2)
                            .Text("lgLabel_Lap")
                            .Text("")
                            .Text("lgLabel_Laps")
                            .Text("Rondes")
                            .Bytes());
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kDutch));
    EXPECT_EQ(m_languages.GetText("lgLabel_Lap"), "Lap");
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Rondes");
}

// The built-in English can't be replaced by a file, and of two files with the same number the
// first one, b-dutch.lang, is kept.
TEST_F(LanguagesTest, EnglishNumberAndRepeatedNumbersAreNotListed) {
    ASSERT_EQ(CLanguages::WriteLanguageFile(FilePath("a-english.lang"), 0, CLanguages::kEnglish,
                                            "Other English", {{"lgLabel_Laps", "Rounds"}}),
              0);
    ASSERT_EQ(CLanguages::WriteLanguageFile(FilePath("b-dutch.lang"), 0, kDutch, "First", {}), 0);
    ASSERT_EQ(CLanguages::WriteLanguageFile(FilePath("c-dutch.lang"), 0, kDutch, "Second", {}), 0);
    WriteRaw("d-not-a-language.txt", "x");
    Load();
    EXPECT_EQ(ListedNumbers(), (std::vector<int>{CLanguages::kEnglish, kDutch}));
    EXPECT_EQ(m_languages.GetLanguageList()[1]->GetName(), "First");
}

struct DamagedCase {
    const char* name;
    // A std::string, because the bytes contain zeros at which a C string would end.
    std::string bytes;
    bool listed;  // the header is sound, so the file is listed and refused only when selected
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from LanguagesTest.
class DamagedFileTest : public LanguagesTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedWithADebugLine) {
    const DamagedCase& c = GetParam();
    WriteDutch("a-good.lang");
    WriteRaw("b-damaged.lang", c.bytes);
    // The capture must be in place before Load, since files with a broken header are reported
    // there; those with a sound header are reported when they are selected.
    DebugCapture capture;
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kDutch));  // a-good.lang: a sound selection first

    // The damaged file gets its own number, so that it isn't hidden behind the good one.
    if (c.listed) {
        EXPECT_EQ(ListedNumbers(), (std::vector<int>{CLanguages::kEnglish, kDutch, kGerman}));
        // A refused selection changes nothing: the texts of the language selected before stay in
        // use, with no part of the damaged file mixed in.
        EXPECT_FALSE(m_languages.SelectLanguage(kGerman));
        EXPECT_EQ(m_languages.GetSelectedLanguage(), kDutch);
        EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "Rondes");
    } else {
        EXPECT_EQ(ListedNumbers(), (std::vector<int>{CLanguages::kEnglish, kDutch}));
    }
    // An empty file is left out of the list too, but no debug line is demanded for it.
    if (std::string(c.name) != "empty") {
        ASSERT_FALSE(capture.Lines().empty());
        EXPECT_NE(capture.Lines().back().find("b-damaged.lang"), std::string::npos);
    }
}

// The sound header that the cases build on: 4 + 4 bytes for the integers, 4 for the length of the
// name and 7 for the name, 19 in total.
FileBytes German() {
    return FileBytes().Int(0).Int(kGerman).Text("Deutsch");
}

// The cuts follow from the layout. 6 ends inside the second integer, and 14 leaves two letters of
// the name. 40 comes after the header (19), the pair count (4) and the key with its length (16),
// so one byte of the text's length is left. The huge pair count is followed by a single pair, so
// reading must stop when the bytes run out instead of relying on the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"empty", "", false},
        DamagedCase{"cut_in_the_number", German().Cut(6).Bytes(), false},
        DamagedCase{"cut_in_the_name", German().Cut(14).Bytes(), false},
        DamagedCase{"name_too_long",
                    FileBytes().Int(0).Int(kGerman).Text(std::string(1024, 'n')).Bytes(), false},
        DamagedCase{"name_length_negative", FileBytes().Int(0).Int(kGerman).Int(-1).Bytes(), false},
        DamagedCase{"no_pair_count", German().Bytes(), true},
        DamagedCase{"negative_pair_count", German().Int(-5).Bytes(), true},
        DamagedCase{"huge_pair_count", German().Int(0x7FFFFFFF).Text("k").Text("v").Bytes(), true},
        DamagedCase{"cut_in_a_text",
                    German().Int(1).Text("lgLabel_Laps").Text("Runden").Cut(40).Bytes(), true},
        DamagedCase{"text_too_long",
                    German().Int(1).Text("lgLabel_Laps").Text(std::string(1024, 'x')).Bytes(),
                    true},
        DamagedCase{"key_length_huge", German().Int(1).Int(-2).Bytes(), true}),
    [](const auto& info) { return std::string(info.param.name); });

// 1023 bytes is the longest text accepted; the damaged cases use 1024, the first length refused.
// Bytes after the last counted pair do no harm.
TEST_F(LanguagesTest, TextsOfTheLongestLengthAreAccepted) {
    WriteRaw("de.lang", German()
                            .Int(1)
                            .Text("lgLabel_Laps")
                            .Text(std::string(1023, 'x'))
                            .Text("trailing bytes are ignored")
                            .Bytes());
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kGerman));
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), std::string(1023, 'x'));
    // The writer keeps to the same limit as the reader and leaves no file behind when it refuses.
    EXPECT_EQ(CLanguages::WriteLanguageFile(FilePath("long.lang"), 0, 1, "x",
                                            {{"k", std::string(1024, 'y')}}),
              EINVAL);
    EXPECT_FALSE(fs::exists(FilePath("long.lang")));
}

TEST_F(LanguagesTest, InvalidUtf8BecomesReplacementCharacters) {
    WriteRaw("de.lang", German().Int(1).Text("lgLabel_Laps").Text("R\xFFunden").Bytes());
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kGerman));
    // The one invalid byte FF becomes U+FFFD, which is EF BF BD in UTF-8, and the letters around
    // it survive.
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "R\xEF\xBF\xBDunden");
}

struct TranslationCase {
    const char* key;
    const char* translation;
    const char* expected;  // formatted with "R1" and 12
};

class TranslationConversionTest : public LanguagesTest,
                                  public ::testing::WithParamInterface<TranslationCase> {};

// A translation is used when its conversions take the same arguments as those of the English text;
// otherwise that one text falls back and the rest of the file stays in use. Width and flags may
// differ: %-8s pads "R1" with six blanks, and the blank in the text makes seven. %% takes no
// argument, so "100%%" fits the English "Laps", while a lone % does not.
TEST_P(TranslationConversionTest, DifferentConversionsFallBackToEnglish) {
    const TranslationCase& c = GetParam();
    ASSERT_EQ(CLanguages::WriteLanguageFile(FilePath("de.lang"), 0, kGerman, "Deutsch",
                                            {{c.key, c.translation}}),
              0);
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kGerman));
    // Both arguments are passed in each case, even where the text uses one or none. A text that
    // wants a third, such as "%s %s %s", can't be filled, and the key is returned.
    EXPECT_EQ(m_languages.FormatText(c.key, "R1", 12), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationConversionTest,
    ::testing::Values(
        TranslationCase{"lgMsgGeneral_Missing", "Lauf %s fehlt.", "Lauf R1 fehlt."},
        TranslationCase{"lgMsgGeneral_Missing", "Lauf %-8s fehlt.", "Lauf R1       fehlt."},
        TranslationCase{"lgMsgGeneral_Missing", "%s%s%s", "Run R1 is missing."},
        TranslationCase{"lgMsgGeneral_Missing", "Lauf %d fehlt.", "Run R1 is missing."},
        TranslationCase{"lgMsgGeneral_Missing", "Lauf %n fehlt %s", "Run R1 is missing."},
        TranslationCase{"lgMsgGeneral_Missing", "Lauf fehlt.", "Run R1 is missing."},
        TranslationCase{"lgLabel_Laps", "100%%", "100%"},
        TranslationCase{"lgLabel_Laps", "100%", "Laps"},
        // Without an English text, a translation must fit the arguments given.
        TranslationCase{"lgLabel_Only_German", "%s: %d", "R1: 12"},
        TranslationCase{"lgLabel_Only_German", "%d: %s", "lgLabel_Only_German"},
        TranslationCase{"lgLabel_Only_German", "%s %s %s", "lgLabel_Only_German"}));

TEST_F(LanguagesTest, OverlongTextsAndResults) {
    const std::string long1023(1023, 'a');
    const std::string long1024(1024, 'b');
    const LanguagePair table[] = {{"lgLabel_Max", long1023.c_str()},
                                  {"lgLabel_Over", long1024.c_str()},
                                  {"lgLabel_Arg", "%s"}};
    m_languages.LoadLanguages(table, std::size(table), m_dir.Path().string());
    EXPECT_EQ(m_languages.GetText("lgLabel_Max"), long1023);
    // An English text over the limit becomes empty, whereas a formatted result over the limit is
    // cut to 1023 characters.
    EXPECT_EQ(m_languages.GetText("lgLabel_Over"), "");
    EXPECT_EQ(m_languages.GetTextArg("lgLabel_Arg", std::string(2000, 'c')),
              std::string(1023, 'c'));
    // Characters outside the basic plane take two units and are never cut in half.
    std::string faces;
    for (int i = 0; i < 600; ++i) {
        faces += "\xF0\x9F\x98\x80";
    }
    // The limit counts UTF-16 units: 511 faces take 1022, and one more would need 1024. Each face
    // is 4 bytes in UTF-8, hence the factor.
    EXPECT_EQ(m_languages.GetTextArg("lgLabel_Arg", faces), faces.substr(0, 511 * 4));
}

TEST_F(LanguagesTest, AliasesChangeTheDefaultTextsOnly) {
    WriteRaw("de.lang", German().Int(1).Text("lgLabel_Lap").Text("Runde").Bytes());
    Load();
    // The first key takes over the default text of the second. When the second doesn't exist, both
    // read as empty afterwards, not as the key itself.
    m_languages.AliasKey("lgLabel_Lap", "lgLabel_Unknown");
    m_languages.AliasKey("lgLabel_Laps", "lgLabel_Not_There");
    EXPECT_EQ(m_languages.GetText("lgLabel_Lap"), "Unknown");
    EXPECT_EQ(m_languages.GetText("lgLabel_Laps"), "");
    EXPECT_EQ(m_languages.GetText("lgLabel_Not_There"), "");
    ASSERT_TRUE(m_languages.SelectLanguage(kGerman));
    // A translation from the selected file wins over the alias.
    EXPECT_EQ(m_languages.GetText("lgLabel_Lap"), "Runde");
}

TEST_F(LanguagesTest, BufferFormRoundTrips) {
    WriteDutch();
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kDutch));
    CVxBuffer buffer(64);
    // The flag gives the direction: false writes the table into the buffer, true reads it back.
    // The buffer has to be rewound in between, as both work from its current position.
    m_languages.Serialize(buffer, false);
    ASSERT_FALSE(buffer.Failed());

    // The copy loads no table and no folder, so the English texts it falls back on come out of the
    // buffer as well.
    CLanguages copy;
    buffer.Rewind();
    copy.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(copy.GetSelectedLanguage(), kDutch);
    ASSERT_EQ(copy.GetLanguageList().size(), 2u);
    EXPECT_EQ(copy.GetLanguageList()[1]->GetName(), "Nederlands");
    EXPECT_EQ(copy.GetLanguageList()[1]->GetValue(), 5);
    EXPECT_EQ(copy.GetText("lgLabel_Laps"), "Rondes");
    EXPECT_EQ(copy.GetText("lgLabel_Unknown"), "Unknown");

    // The first bytes: the selected language, then the entry count.
    buffer.Rewind();
    uint32_t selected = 0;
    int32_t entries = 0;
    buffer.GetUInt32(selected).GetInt32(entries);
    EXPECT_EQ(selected, static_cast<uint32_t>(kDutch));
    EXPECT_EQ(entries, 2);
}

TEST_F(LanguagesTest, ACutBufferLeavesTheTableAsItWas) {
    WriteDutch();
    Load();
    ASSERT_TRUE(m_languages.SelectLanguage(kDutch));
    CVxBuffer full(64);
    m_languages.Serialize(full, false);

    // 0 leaves nothing to read, 4 ends right after the selected language, 30 ends further in, and
    // the last one lacks a single byte. Each must fail without changing the target.
    for (uint32_t cut : {0u, 4u, 30u, full.GetLength() - 1}) {
        CLanguages target;
        // Just the first row is loaded, so lgLabel_Laps is unknown to the target. Any text from
        // the cut buffer that slipped in would replace the key in the last check.
        target.LoadLanguages(kTable, 1, m_dir.Path().string());
        CVxBuffer buffer(64);
        buffer.PutBytes(full.GetData(), cut);
        buffer.Rewind();
        target.Serialize(buffer, true);
        EXPECT_TRUE(buffer.Failed()) << cut;
        EXPECT_EQ(target.GetSelectedLanguage(), CLanguages::kEnglish);
        EXPECT_EQ(target.GetText("lgLabel_Lap"), "Lap");
        EXPECT_EQ(target.GetText("lgLabel_Laps"), "lgLabel_Laps");
    }
}

// Three threads look up one text while the main thread switches between Dutch and English 200
// times. A lookup may give either sentence, but not the bare key, an empty text or a mixture of
// the two.
TEST_F(LanguagesTest, LookupsWhileTheLanguageChanges) {
    WriteDutch();
    Load();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        // The threads use the test's local variables by reference, so they must be joined before
        // it returns. Leaving early while they run would destroy joinable threads, which ends the
        // program; that rules out an ASSERT before the joins.
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string text = m_languages.GetTextArg("lgMsgGeneral_Missing", "R1");
                if (text != "Run R1 is missing." && text != "Run R1 ontbreekt.") {
                    // Mismatches are only counted here and checked once the threads have ended.
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        m_languages.SelectLanguage(i % 2 == 0 ? kDutch : CLanguages::kEnglish);
    }
    // The readers loop until they see this flag, so joining before it is set would wait forever.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
