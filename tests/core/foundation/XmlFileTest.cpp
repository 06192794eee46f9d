/*
 * Tests how CXmlDocument reads and writes files in UTF-8, UTF-16 and single-byte code pages, and
 * that a failed save leaves the old file alone. The corpus tests take a fixture's text, encode it,
 * load the resulting file and compare the bytes that Save writes with the bytes that were loaded.
 * XmlFileTest puts hand-made bytes into a temporary folder and checks text, flags and the report
 * in GetResultText. XmlSaveFailureTest adds a file already in place and saves that cannot succeed.
 * The remaining tests call the lower functions directly: finding a declared encoding, mapping
 * names to code pages and converting text.
 */
#include "core/foundation/XmlFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlCodePage.h"
#include "core/foundation/XmlConvert.h"
#include "core/foundation/XmlDocument.h"
#include "tests/core/foundation/XmlTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

using Encoder = std::function<std::string(const std::u16string&)>;

// Splits each unit into two bytes and adds no mark, so callers put FF FE or FE FF in front
// themselves. A character outside the BMP is already two units here and needs no special handling.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// One file of the corpus in one encoding, and the attribute that the edit test changes.
struct CorpusCase {
    const char* name;
    const char* file;
    // Raw bytes put before the encoded text, or "" for none. It is read as a C string, so a mark
    // containing a zero byte would be cut short.
    const char* mark;
    // The file's text (read from the fixture as UTF-8 unless `latin1`) gets this charset.
    const char* htmlCharset;
    int codePage;  // 0: the encoder below is UTF-8 or UTF-16
    bool bigEndian;
    bool utf16;
    // The fixture on disk is ISO-8859-1 and not UTF-8. This says how to read the fixture; codePage
    // says how the test file is written.
    bool latin1Fixture;
    const char* path;
    const char* attribute;
    // The expected return value of Load. The HTML cases expect false, yet their text is still
    // loaded, searched, edited and saved.
    bool wellFormed;
    // The start of the result text after Load; whatever follows it is not compared.
    const char* report;
};

// Gives the text that the document should hold after loading, without a mark. The tests slice this
// text and encode the slices again to build the bytes they expect.
std::u16string FixtureText(const CorpusCase& c) {
    const std::string bytes = ReadFile(XmlTestData(c.file));
    std::u16string text =
        c.latin1Fixture ? Utf8StringToWide(CodePageStringToUtf8(bytes, 28591)) : U16(bytes);
    // The fixture must contain this charset, because replace throws when find returns npos. The
    // new name changes the length: "windows-1252" is 7 characters longer than "utf-8", so the 558
    // characters of Results.html become the 565 in the HtmlWindows1252 report.
    if (c.htmlCharset != nullptr) {
        const std::u16string from = u"charset=utf-8";
        text.replace(text.find(from), from.size(), u"charset=" + U16(c.htmlCharset));
    }
    return text;
}

// The utf16 flag wins over codePage, and UTF-8 is what remains when neither is set. No mark is
// added, so the function can encode a piece from the middle of the text as well as the whole.
std::string Encode(const CorpusCase& c, const std::u16string& text) {
    if (c.utf16) {
        return Utf16(text, c.bigEndian);
    }
    if (c.codePage != 0) {
        return Utf8ToCodePage(WStringToUtf8(text), static_cast<unsigned>(c.codePage));
    }
    return WStringToUtf8(text);
}

class XmlCorpusTest : public ::testing::TestWithParam<CorpusCase> {
protected:
    // googletest builds a new fixture object for each test, so the files of one case do not meet
    // those of another.
    TempDir m_folder;
};

TEST_P(XmlCorpusTest, LoadAndSaveGiveTheSameBytes) {
    const CorpusCase& c = GetParam();
    const std::u16string text = FixtureText(c);
    const std::string bytes = std::string(c.mark) + Encode(c, text);
    const auto original = m_folder.Path() / "original";
    const auto copy = m_folder.Path() / "copy";
    WriteFile(original, bytes);

    CXmlDocument document;
    // EXPECT and not ASSERT: the HTML cases return false here, and the checks below hold for them
    // too.
    EXPECT_EQ(document.Load(original), c.wellFormed) << U8(document.GetResultText());
    EXPECT_EQ(document.GetDocumentText(), text);
    EXPECT_EQ(U8(document.GetResultText()).substr(0, std::string(c.report).size()), c.report);
    ASSERT_TRUE(document.Save(copy)) << U8(document.GetResultText());
    EXPECT_EQ(ReadFile(copy), bytes);
    // Saving over the file itself keeps it too.
    ASSERT_TRUE(document.Save(original));
    EXPECT_EQ(ReadFile(original), bytes);
}

// The expected file is put together from three parts: the original bytes before the attribute, the
// new attribute in the file's encoding, and the original bytes after it. A save that reformatted
// something elsewhere would differ.
TEST_P(XmlCorpusTest, EditingOneAttributeChangesOnlyThatAttribute) {
    const CorpusCase& c = GetParam();
    const std::u16string text = FixtureText(c);
    const std::string bytes = std::string(c.mark) + Encode(c, text);
    const auto file = m_folder.Path() / "file";
    WriteFile(file, bytes);

    CXmlDocument document;
    // The result is not checked, since Load returns false for the HTML cases although the element
    // can still be found.
    document.Load(file);
    ASSERT_TRUE(document.FindElementUtf8(c.path));
    int32_t offset = 0;
    int32_t length = 0;
    int32_t valueOffset = 0;
    int32_t valueLength = 0;
    const std::u16string attribute = U16(c.attribute);
    // The range must be taken before the edit, because it is used below to cut the original text.
    // It counts UTF-16 units and not bytes.
    ASSERT_TRUE(
        document.GetAttributeRange(attribute.c_str(), offset, length, valueOffset, valueLength));
    // The value holds a non-ASCII letter so that the encoding matters: it is passed as C3 A9 and
    // must reach the file as C3 A9 in UTF-8, E9 in the single-byte code pages and E9 00 in
    // UTF-16LE.
    ASSERT_TRUE(document.SetAttributeUtf8(c.attribute, "N\xC3\xA9w"));
    ASSERT_TRUE(document.Save(file)) << U8(document.GetResultText());

    const std::u16string before = text.substr(0, static_cast<size_t>(offset));
    const std::u16string old =
        text.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    const std::u16string after = text.substr(static_cast<size_t>(offset + length));
    // Encoding the text before the attribute turns the unit offset into a byte offset. For
    // example, offset 10 after an FF FE mark is byte 2 + 20 = 22, while in UTF-8 it depends on the
    // characters before it.
    const std::string head = std::string(c.mark) + Encode(c, before);
    const std::string oldBytes = Encode(c, old);
    // Proves that the computed byte offset lands on the attribute; the expected file below is
    // built on that offset.
    ASSERT_EQ(bytes.substr(head.size(), oldBytes.size()), oldBytes);
    // The range runs from the name to the closing quote, so name, equals sign and quotes are
    // written again along with the value.
    const std::string expected = head + Encode(c, attribute + u"=\"N\u00e9w\"") +
                                 bytes.substr(head.size() + oldBytes.size());
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(Encode(c, after), bytes.substr(head.size() + oldBytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, XmlCorpusTest,
    ::testing::Values(
        CorpusCase{"SettingsUtf8", "ModuleSettings.xml", "", nullptr, 0, false, false, false,
                   "/settings/KTX/Decoders/Decoder1", "port", true,
                   "UTF-8 length 445 to 440 wide chars "},
        CorpusCase{"RunUtf8Bom", "RunDefinition.xml", "\xEF\xBB\xBF", nullptr, 0, false, false,
                   false, "run/competitors/competitor[2]", "name", true,
                   "UTF-8 BOM + length 641 to 636 wide chars "},
        CorpusCase{"SettingsUtf16Le", "ModuleSettings.xml", "\xFF\xFE", nullptr, 0, false, true,
                   false, "/settings/Track", "length", true, "UTF-16LE BOM + length 440 "},
        CorpusCase{"RunUtf16Be", "RunDefinition.xml", "\xFE\xFF", nullptr, 0, true, true, false,
                   "//class[@name='Pro']", "color", true, "UTF-16BE BOM + length 636 endian swap "},
        CorpusCase{"PointsLatin1", "PointsScheme.xml", "", nullptr, 28591, false, false, true,
                   "pointsscheme/points[2]", "value", true,
                   "ISO-8859-1 length 326 to 326 wide chars "},
        CorpusCase{"HtmlUtf8", "Results.html", "", nullptr, 0, false, false, false, "//table",
                   "border", false, "utf-8 length 560 to 558 wide chars "},
        CorpusCase{"HtmlWindows1252", "Results.html", "", "windows-1252", 1252, false, false, false,
                   "//input", "value", false, "windows-1252 length 565 to 565 wide chars "}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) { return std::string(info.param.name); });

class XmlFileTest : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return m_folder.Path() / name; }

    // Writes the bytes and loads them; returns the load report (the result text's first part).
    CXmlDocument LoadBytes(const std::string& bytes, bool* loaded = nullptr) {
        // The same file name is used for each call, so a second call overwrites the first file.
        // The document is returned even when Load fails; pass `loaded` to see the outcome.
        WriteFile(File("in.xml"), bytes);
        CXmlDocument document;
        const bool ok = document.Load(File("in.xml"));
        if (loaded != nullptr) {
            *loaded = ok;
        }
        return document;
    }

    TempDir m_folder;
};

// The tags take 7 bytes and the letter 2, which gives 9 bytes and 8 characters. With "<" as the
// first byte the report mentions no detection.
TEST_F(XmlFileTest, Utf8StartingWithATagNeedsNoDetection) {
    const CXmlDocument document = LoadBytes("<a>\xC3\xA9</a>");
    EXPECT_EQ(U8(document.GetResultText()), "UTF-8 length 9 to 8 wide chars ");
}

// The line break in front moves "<" away from the first byte, so the bytes have to be examined and
// the report says so.
TEST_F(XmlFileTest, Utf8AfterABlankLineIsDetected) {
    const std::string bytes = "\r\n<a>\xC3\xA9</a>";
    CXmlDocument document = LoadBytes(bytes);
    EXPECT_EQ(U8(document.GetResultText()),
              "UTF-8 length 11 (used UTF-8 detection) to 10 wide chars ");
    EXPECT_EQ(document.GetDocumentUtf8(), bytes);
    // It is written back as UTF-8, not in the ANSI code page.
    ASSERT_TRUE(document.Save(File("out.xml")));
    EXPECT_EQ(ReadFile(File("out.xml")), bytes);
    EXPECT_EQ(U8(document.GetResultText()), "UTF-8 length 11 from wide length 10 ");
}

// E9 would start a three-byte UTF-8 sequence, but a blank follows it, so the whole text counts as
// invalid. Byte 80 becoming the euro sign shows that the ANSI code page here is windows-1252 and
// not ISO-8859-1.
TEST_F(XmlFileTest, InvalidUtf8IsReadInTheAnsiCodePage) {
    const std::string bytes = " <a>caf\xE9 \x80</a>";
    CXmlDocument document = LoadBytes(bytes);
    EXPECT_EQ(U8(document.GetResultText()),
              "ANSI length 14 (used UTF-8 detection) to 14 wide chars ");
    EXPECT_EQ(document.GetDocumentText(), u" <a>caf\u00e9 \u20ac</a>");
    ASSERT_TRUE(document.Save(File("out.xml")));
    EXPECT_EQ(ReadFile(File("out.xml")), bytes);
}

// Bytes that merely look like UTF-8 sequences (an overlong form, a surrogate) are no UTF-8: the
// text is read in the ANSI code page, byte for character, and written back the same.
TEST_F(XmlFileTest, TextThatOnlyLooksLikeUtf8IsReadInTheAnsiCodePage) {
    // C1 BF would decode to U+007F, which fits in one byte, and ED A0 80 to U+D800. The blank in
    // front is needed: text that starts with "<" is taken as UTF-8 without this detection.
    const std::string bytes = " <a>\xC1\xBF \xED\xA0\x80</a>";
    CXmlDocument document = LoadBytes(bytes);
    EXPECT_EQ(U8(document.GetResultText()),
              "ANSI length 14 (used UTF-8 detection) to 14 wide chars ");
    EXPECT_EQ(document.GetDocumentText(), u" <a>\u00c1\u00bf \u00ed\u00a0\u20ac</a>");
    ASSERT_TRUE(document.Save(File("out.xml")));
    EXPECT_EQ(ReadFile(File("out.xml")), bytes);
}

// Byte 80 tells the code pages apart: it is U+0080 in ISO-8859-1 and U+20AC in the ANSI code page.
TEST_F(XmlFileTest, DeclaredEncodingsPickTheCodePage) {
    EXPECT_EQ(
        LoadBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\x80</a>").GetDocumentText(),
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u0080</a>");
    // Not in the table: the ANSI code page.
    EXPECT_EQ(
        LoadBytes("<?xml version=\"1.0\" encoding=\"x-bogus\"?><a>\x80</a>").GetDocumentText(),
        u"<?xml version=\"1.0\" encoding=\"x-bogus\"?><a>\u20ac</a>");
    // An 8-bit file that calls itself UTF-16 is read as UTF-8.
    EXPECT_EQ(
        LoadBytes("<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\xC3\xA9</a>").GetDocumentText(),
        u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\u00e9</a>");
}

TEST_F(XmlFileTest, HtmlMetaCharsetIsFound) {
    const std::string bytes =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "</head><body>\xC3\xA9</body></html>";
    const CXmlDocument document = LoadBytes(bytes);
    // The lower-case name is the one written in the meta tag; UTF-8 assumed without a declaration
    // is reported as "UTF-8".
    EXPECT_EQ(U8(document.GetResultText()).substr(0, 6), "utf-8 ");
    EXPECT_EQ(document.GetDocumentUtf8(), bytes);
}

// Both loads use the same document object, so a flag left over from the big-endian file would show
// in the second check.
TEST_F(XmlFileTest, SecondLoadReplacesTheMarkFlags) {
    CXmlDocument document;
    WriteFile(File("be.xml"), "\xFE\xFF" + Utf16(u"<a/>", true));
    ASSERT_TRUE(document.Load(File("be.xml")));
    EXPECT_EQ(document.GetDocumentFlags(), static_cast<uint32_t>(XmlDocUtf16BigEndian));
    WriteFile(File("u8.xml"), "<b>\xC3\xA9</b>");
    ASSERT_TRUE(document.Load(File("u8.xml")));
    EXPECT_EQ(document.GetDocumentFlags(), 0u);
    EXPECT_EQ(document.GetDocumentText(), u"<b>\u00e9</b>");
}

// The reported length is taken before the removal: 4 units, 2 nulls and 4 units make 10, and 8
// characters remain.
TEST_F(XmlFileTest, NullUnitsAreRemoved) {
    const std::string bytes =
        "\xFF\xFE" + Utf16(u"<a>x", false) + std::string(4, '\0') + Utf16(u"</a>", false);
    CXmlDocument document = LoadBytes(bytes);
    EXPECT_EQ(U8(document.GetResultText()), "UTF-16LE BOM + length 10 (2 nulls removed) ");
    EXPECT_EQ(document.GetDocumentText(), u"<a>x</a>");
    // The explicit length is needed, since a string built from the bare literal would end at the
    // first zero byte.
    const CXmlDocument eight = LoadBytes(std::string("<a>x\0\0</a>", 10));
    EXPECT_EQ(U8(eight.GetResultText()), "UTF-8 length 10 (2 nulls removed) to 8 wide chars ");
}

// The extra byte is the low half of a "<". Padding it to a full unit would add a character to the
// text.
TEST_F(XmlFileTest, OddByteOfAUtf16FileIsDropped) {
    const CXmlDocument document = LoadBytes("\xFF\xFE" + Utf16(u"<a/>", false) + "\x3C");
    EXPECT_EQ(document.GetDocumentText(), u"<a/>");
}

// The emoji is a surrogate pair and counts as two units: 3 + 1 + 2 + 4 = 10.
TEST_F(XmlFileTest, Utf16LittleEndianIsWrittenUnchanged) {
    const std::string bytes = "\xFF\xFE" + Utf16(u"<a>\u00e9\U0001F600</a>", false);
    CXmlDocument document = LoadBytes(bytes);
    ASSERT_TRUE(document.Save(File("out.xml")));
    EXPECT_EQ(ReadFile(File("out.xml")), bytes);
    EXPECT_EQ(U8(document.GetResultText()), "UTF-16LE BOM + length 10 ");
    EXPECT_EQ(document.GetDocumentFlags(), static_cast<uint32_t>(XmlDocUtf16LittleEndian));
}

TEST_F(XmlFileTest, EmptyAndMissingFiles) {
    // Starts as true so that the false below must come from Load.
    bool loaded = true;
    CXmlDocument empty = LoadBytes("", &loaded);
    EXPECT_FALSE(loaded);
    // The two blanks are the one that ends the report and the one that separates it from the parse
    // message.
    EXPECT_EQ(U8(empty.GetResultText()), "ANSI 0 length  Empty document");
    CXmlDocument bomOnly = LoadBytes("\xEF\xBB\xBF");
    EXPECT_EQ(U8(bomOnly.GetResultText()), "UTF-8 BOM + 0 length  Empty document");

    // The document holds an element before the failed load, which shows that a failure clears the
    // old content instead of keeping it.
    CXmlDocument document = ParsedDocument("<a/>");
    EXPECT_FALSE(document.Load(File("missing.xml")));
    EXPECT_EQ(U8(document.GetResultText()), "No such file or directory");
    EXPECT_TRUE(document.GetDocumentText().empty());
    EXPECT_FALSE(document.FindElement(nullptr));
    EXPECT_EQ(document.GetElementCount(), 0);
}

TEST_F(XmlFileTest, SavedFilesTakeTheDeclaredEncoding) {
    CXmlDocument document;
    document.SetDocumentUtf8(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE2\x82\xAC\xC3\xA9</a>");
    // The text is held as UTF-16 and converted on saving, so the three-byte euro sign and the
    // two-byte letter become 80 and E9. The declaration takes 45 bytes and the rest 9, hence 54.
    ASSERT_TRUE(document.Save(File("out.xml")));
    EXPECT_EQ(ReadFile(File("out.xml")),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80\xE9</a>");
    EXPECT_EQ(U8(document.GetResultText()), "windows-1252 length 54 from wide length 54 ");

    // A character the code page lacks is written as "?", and said so.
    document.SetDocumentUtf8("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE2\x82\xAC</a>");
    // A lost character does not make Save fail; the note in the report is the sign of it.
    ASSERT_TRUE(document.Save(File("lost.xml")));
    EXPECT_EQ(ReadFile(File("lost.xml")),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>?</a>");
    EXPECT_EQ(U8(document.GetResultText()),
              "iso-8859-1 length 51 from wide length 51 (chars lost in conversion!) ");

    // Without declaration, mark or leading "<": the ANSI code page.
    document.SetDocumentUtf8(" <a>\xC3\xA9</a>");
    // Text loaded from a UTF-8 file is written back as UTF-8 (see Utf8AfterABlankLineIsDetected).
    // Text set in memory has no such origin, so the ANSI code page applies.
    ASSERT_TRUE(document.Save(File("ansi.xml")));
    EXPECT_EQ(ReadFile(File("ansi.xml")), " <a>\xE9</a>");
    EXPECT_EQ(U8(document.GetResultText()), "length 9 from wide length 9 ");

    document.SetDocumentString(u"");
    ASSERT_TRUE(document.Save(File("empty.xml")));
    EXPECT_EQ(ReadFile(File("empty.xml")), "");
    EXPECT_EQ(U8(document.GetResultText()), "0 length ");
}

// Save then load gives the document that was saved, also where the saved bytes alone would
// be read in another encoding.
TEST_F(XmlFileTest, SavedDocumentLoadsBackTheSame) {
    struct Case {
        const char* name;
        std::string file;
        std::u16string text;
        std::string saved;
    };
    // The zero byte in each file hides the mark from the loader and is then removed, which is how
    // the text comes to begin with mark characters. Written back plainly, the first would start
    // with FF FE and be read as UTF-16, and the second would lose its U+FEFF as a mark.
    const Case cases[] = {
        // ANSI text whose first bytes are a UTF-16 mark: written in UTF-8 after a mark.
        {"AnsiLikeAMark", std::string("\xFF\0\xFE<a/>", 7), u"\u00ff\u00fe<a/>",
         "\xEF\xBB\xBF\xC3\xBF\xC3\xBE<a/>"},
        // UTF-8 text beginning with U+FEFF: a mark before it keeps it.
        {"Utf8StartingWithFeff", std::string("\0\xEF\xBB\xBF<a/>", 8), u"\ufeff<a/>",
         "\xEF\xBB\xBF\xEF\xBB\xBF<a/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument document = LoadBytes(c.file);
        ASSERT_EQ(document.GetDocumentText(), c.text);
        ASSERT_TRUE(document.Save(File("out.xml")));
        EXPECT_EQ(ReadFile(File("out.xml")), c.saved);
        // The loaded file had no UTF-8 mark, so this flag comes from the save: the document now
        // agrees with the file it wrote.
        EXPECT_EQ(document.GetDocumentFlags() & XmlDocUtf8Bom,
                  static_cast<uint32_t>(XmlDocUtf8Bom));
        CXmlDocument again;
        ASSERT_TRUE(again.Load(File("out.xml")));
        EXPECT_EQ(again.GetDocumentText(), c.text);
    }
}

TEST_F(XmlFileTest, EncodingThatHidesItsOwnDeclarationIsNotSaved) {
    // UTF-7 writes "<" as "+ADw-": the next load would find no declaration and read UTF-8.
    const std::string utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>+AOk-</a>";
    // This file loads because its declaration is written in plain ASCII. "+AOk-" is base64 for the
    // 16 bits 00E9.
    CXmlDocument document = LoadBytes(utf7);
    ASSERT_EQ(document.GetDocumentText(),
              u"<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>\u00e9</a>");
    // Known content in the target shows whether the refused save touched it.
    WriteFile(File("out.xml"), "old");
    EXPECT_FALSE(document.Save(File("out.xml")));
    EXPECT_EQ(U8(document.GetResultText()), "UTF-7 encoding UTF-7 cannot be read back ");
    EXPECT_EQ(ReadFile(File("out.xml")), "old");
    // The two entries are in.xml and out.xml; a temporary file left behind would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// The report names the encoding that was found first and then the forced one. Without the forced
// name, the single byte E9 would not be valid UTF-8.
TEST_F(XmlFileTest, ForcedEncodingReplacesTheFoundOne) {
    WriteFile(File("in.xml"), "<a>\xE9</a>");
    std::u16string text;
    std::u16string report;
    uint32_t flags = 0;
    ASSERT_TRUE(ReadXmlFile(File("in.xml"), text, report, flags, u"ISO-8859-1"));
    EXPECT_EQ(text, u"<a>\u00e9</a>");
    EXPECT_EQ(U8(report), "UTF-8 forced ISO-8859-1 length 8 to 8 wide chars ");
    // UTF-32 comes out in little-endian order and without a mark: 8 characters of 4 bytes give the
    // 32 bytes below.
    ASSERT_TRUE(WriteXmlFile(File("out.xml"), u"<a>\u00e9</a>", report, flags, u"UTF-32"));
    EXPECT_EQ(ReadFile(File("out.xml")),
              std::string("<\0\0\0a\0\0\0>\0\0\0\xE9\0\0\0<\0\0\0/\0\0\0a"
                          "\0\0\0>\0\0\0",
                          32));
}

// The value is returned as written, with entities not decoded. Comments and other processing
// instructions may come before the declaration, but an element ends the search. In HTML a meta tag
// after the closed head is not considered, and blanks around the "=" of the charset are accepted.
TEST_F(XmlFileTest, FindDeclaredEncodingLooksOnlyWhereADeclarationCanBe) {
    EXPECT_EQ(U8(FindDeclaredEncoding(u"<?xml version=\"1.0\" encoding=\"a&amp;b\"?><r/>")),
              "a&amp;b");
    EXPECT_EQ(U8(FindDeclaredEncoding(u"<?xml version=\"1.0\"?><r/>")), "");
    EXPECT_EQ(U8(FindDeclaredEncoding(u"<!-- c --><?other?>\r\n<?xml encoding='x'?><r/>")), "x");
    EXPECT_EQ(U8(FindDeclaredEncoding(u"<r/><?xml encoding='x'?>")), "");
    EXPECT_EQ(
        U8(FindDeclaredEncoding(u"<html><head><title>t</title><meta http-equiv=\"Content-Type\" "
                                u"content=\"text/html;charset = koi8-r\"></head></html>")),
        "koi8-r");
    EXPECT_EQ(U8(FindDeclaredEncoding(
                  u"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=x\">")),
              "");
    EXPECT_EQ(
        U8(FindDeclaredEncoding(u"<html><meta http-equiv=\"Content-Type\" content=\"text\">")), "");
    // Broken markup must end the search with an empty result.
    EXPECT_EQ(U8(FindDeclaredEncoding(u"<html>< <meta>")), "");
}

struct CodePageCase {
    const char16_t* name;
    // The expected result: 0 for an empty name and -1 for a name that is not known.
    int32_t codePage;
};

class GetCodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(GetCodePageTest, MapsNames) {
    EXPECT_EQ(GetCodePage(GetParam().name), GetParam().codePage);
}

// "utf-32" gives -1 here although ConvertText accepts UTF-32, so -1 from GetCodePage does not mean
// that a conversion by that name is impossible.
INSTANTIATE_TEST_SUITE_P(
    Names, GetCodePageTest,
    ::testing::Values(CodePageCase{u"", 0}, CodePageCase{u"UTF-8", 65001},
                      CodePageCase{u"utf-16", 1200}, CodePageCase{u"UTF-32BE", 65005},
                      CodePageCase{u"utf-32", -1}, CodePageCase{u"ISO-8859-1", 28591},
                      CodePageCase{u"Windows-1252", 1252}, CodePageCase{u"Shift_JIS", 932},
                      CodePageCase{u"ks_c_5601-1987", 949},
                      CodePageCase{u"_iso-2022-jp$SIO", 50222}, CodePageCase{u"koi8-u", 21866},
                      CodePageCase{u"x-mac-ce", 10029}, CodePageCase{u"UTF-16LE", -1},
                      CodePageCase{u"latin-1", -1}));

// A plain TEST may share the suite name, because the parameterized tests run under the prefix
// "Names/".
TEST(GetCodePageTest, LongNamesAreUnknown) {
    EXPECT_EQ(GetCodePage(std::u16string(100, u'a')), -1);
}

TEST(ConvertTextTest, Utf32BothWays) {
    // Starts as true so that the check proves ConvertText sets it.
    bool lost = true;
    const std::string bytes = ConvertText(u"a\U0001F600\xD800", u"UTF-32", lost);
    EXPECT_FALSE(lost);
    // U+1F600 is stored as 00 F6 01 00. The unpaired surrogate becomes "?", and this replacement
    // is not reported as a loss.
    EXPECT_EQ(bytes, std::string("a\0\0\0\x00\xF6\x01\0?\0\0\0", 12));
    // The thirteenth byte does not fill a group of four and is dropped.
    EXPECT_EQ(ConvertText(bytes + "\x01", u"UTF-32"), u"a\U0001F600?");
    // These bytes are 0011FFFF, above the last code point 10FFFF, so "?" takes their place.
    EXPECT_EQ(ConvertText(std::string("\xFF\xFF\x11\0", 4), u"UTF-32"), u"?");
}

TEST(ConvertTextTest, UnsupportedCodePagesFallBackToAnsi) {
    // ISCII has no conversion on this platform: the ANSI code page stands in.
    EXPECT_EQ(ConvertText(std::string("\x80"), u"x-iscii-de"), u"\u20ac");
}

class XmlSaveFailureTest : public XmlFileTest {
protected:
    void SetUp() override {
        WriteFile(File("settings.xml"), "<old/>");
        // The text is 4107 bytes long, well above the 1024-byte limit set in
        // WriteThatRunsOutOfRoom.
        m_document.SetDocumentUtf8("<new>" + std::string(4096, 'x') + "</new>");
    }

    // Counts regular files directly in the folder, so the subfolder made by
    // FolderInTheWayOfTheFile and its content do not matter. A temporary file left by Save would
    // raise the count to 2.
    void ExpectOldFileAndNoLeftovers() {
        EXPECT_EQ(ReadFile(File("settings.xml")), "<old/>");
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 1);
    }

    CXmlDocument m_document;
};

TEST_F(XmlSaveFailureTest, UnwritableFolder) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    }
    // Without write permission no new entry can be made in the folder, while the files in it can
    // still be listed and read.
    std::filesystem::permissions(
        m_folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(m_document.Save(File("settings.xml")));
    // Given back before the checks, because entries cannot be removed from the folder without
    // write permission.
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(U8(m_document.GetResultText()), "Permission denied");
    ExpectOldFileAndNoLeftovers();
}

TEST_F(XmlSaveFailureTest, WriteThatRunsOutOfRoom) {
    // A file size limit makes the write fail the way a full disk does.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG and Save
    // can report the error.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers just the soft limit; the hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, since the limit holds for the whole process and would
    // also hit a test log written to a file.
    const bool saved = m_document.Save(File("settings.xml"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    // The encoding stands before the error because it was already chosen when the write failed;
    // the folder errors in the other tests come without it.
    EXPECT_EQ(U8(m_document.GetResultText()), "UTF-8 File too large");
    ExpectOldFileAndNoLeftovers();
}

TEST_F(XmlSaveFailureTest, FolderInTheWayOfTheFile) {
    std::filesystem::create_directory(File("folder.xml"));
    // The folder is not empty, so a save that removed or replaced it would lose this file.
    WriteFile(File("folder.xml") / "inside", "keep");
    EXPECT_FALSE(m_document.Save(File("folder.xml")));
    EXPECT_EQ(ReadFile(File("folder.xml") / "inside"), "keep");
    ExpectOldFileAndNoLeftovers();
}

TEST_F(XmlSaveFailureTest, MissingFolder) {
    EXPECT_FALSE(m_document.Save(File("missing") / "settings.xml"));
    EXPECT_EQ(U8(m_document.GetResultText()), "No such file or directory");
    ExpectOldFileAndNoLeftovers();
}

TEST_F(XmlFileTest, SavedFileKeepsThePermissionsOfTheOldOne) {
    WriteFile(File("settings.xml"), "<old/>");
    // A new file commonly gets wider permissions, such as 0644 under a umask of 022, so 0600 shows
    // whether the old file's mode was carried over.
    std::filesystem::permissions(File("settings.xml"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write);
    CXmlDocument document = ParsedDocument("<new/>");
    ASSERT_TRUE(document.Save(File("settings.xml")));
    EXPECT_EQ(ReadFile(File("settings.xml")), "<new/>");
    EXPECT_EQ(std::filesystem::status(File("settings.xml")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
