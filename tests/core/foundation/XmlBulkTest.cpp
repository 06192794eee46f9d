#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/foundation/XmlTestSupport.h"

// Large documents and the paths that take markup many characters at a time: long texts read and
// written back, tags whose special characters fall at every offset of a block, attributes set one
// after another on one tag, and texts that outgrow their memory while being built.

namespace {

// A value with the character at every place a block of eight or sixteen could cut it.
std::string Padded(size_t before, const std::string& middle) {
    return std::string(before, 'v') + middle + "w";
}

TEST(XmlBulkTest, LargeUtf8DocumentReadsBackByteForByte) {
    // Two- three- and four-byte characters cut by every boundary of the pieces the text is
    // widened in, and a text well over the size at which memory is handled differently.
    const std::vector<std::string> characters = {"\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x8F\x81"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<race>\r\n";
    std::vector<std::string> values;
    for (int n = 0; n < 60'000; ++n) {
        std::string value = "M" + std::to_string(n) + characters[n % 3] + std::string(n % 17, 'x');
        if (n % 5 == 0) {
            value += characters[(n + 1) % 3];
        }
        values.push_back(value);
        text += "  <p id=\"" + std::to_string(n) + "\" name=\"" + value + "\"/>\r\n";
    }
    text += "</race>\r\n";
    ASSERT_GT(text.size(), size_t{2} << 20);

    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(text));
    EXPECT_EQ(document.GetDocumentUtf8(), text);
    ASSERT_TRUE(document.FindElement(u"race"));
    ASSERT_TRUE(document.EnterElement());
    int n = 0;
    while (document.FindElement(u"p")) {
        ASSERT_LT(n, static_cast<int>(values.size()));
        ASSERT_EQ(document.GetAttributeUtf8("id"), std::to_string(n));
        ASSERT_EQ(document.GetAttributeUtf8("name"), values[static_cast<size_t>(n)]) << n;
        ++n;
    }
    EXPECT_EQ(n, static_cast<int>(values.size()));
}

TEST(XmlBulkTest, IllFormedUtf8BecomesReplacementsWhereverItFalls) {
    // Ill-formed sequences right at, before and after the places the widening cuts the text.
    for (size_t pad = 4080; pad < 4100; ++pad) {
        const std::string value = "a\xE2\x82" "b\x80\x80\x80\x80\x80z\xF0\x9F\x8F";
        const std::string text = "<r x=\"" + std::string(pad, 'p') + "\" y=\"" + value + "\"/>";
        CXmlDocument document;
        ASSERT_TRUE(document.SetDocumentUtf8(text));
        ASSERT_TRUE(document.FindElement(u"r"));
        const std::string replacement = "\xEF\xBF\xBD";
        EXPECT_EQ(document.GetAttributeUtf8("y"), "a" + replacement + "b" + replacement +
                                                      replacement + replacement + replacement +
                                                      replacement + "z" + replacement)
            << pad;
        EXPECT_EQ(document.GetAttributeUtf8("x"), std::string(pad, 'p'));
    }
}

TEST(XmlBulkTest, SpecialCharactersAtEveryOffsetOfATag) {
    const std::vector<std::string> middles = {">", "<", "'", "/>", "\xC3\xA9", "&amp;"};
    for (const std::string& middle : middles) {
        for (size_t before = 0; before < 24; ++before) {
            // The same in single quotes, where a double quote is the one that stands inside.
            const std::string value = Padded(before, middle);
            const std::string single = Padded(before, middle == "'" ? "\"" : middle);
            const std::string text =
                "<r><e a=\"" + value + "\" b='" + single + "'/><f/></r>";
            CXmlDocument document;
            ASSERT_TRUE(document.SetDocumentUtf8(text)) << text;
            ASSERT_TRUE(document.FindElement(u"r/e")) << text;
            const std::string decoded = middle == "&amp;" ? Padded(before, "&") : value;
            EXPECT_EQ(document.GetAttributeUtf8("a"), decoded) << text;
            EXPECT_EQ(document.GetAttributeUtf8("b"), middle == "&amp;" ? decoded : single) << text;
            const XmlElementEntry& e = *document.GetElementEntry(document.GetCurrentPosition());
            EXPECT_TRUE(e.IsEmpty()) << text;
            EXPECT_TRUE(document.FindElement(u"f")) << text;
            ExpectIndexMatchesText(document);
        }
    }
}

TEST(XmlBulkTest, QuoteOpensAValueOnlyAfterEquals) {
    struct Case {
        const char* text;
        const char* startTag;
        bool empty;
    };
    const Case cases[] = {
        // A quote inside a name is an ordinary character; the next one, after "=", opens a
        // value that holds the ">".
        {"<r><e x\"y=\"a>b\"/><f/></r>", "<e x\"y=\"a>b\"/>", true},
        // A quoted run after a value without "=" before it does not hide its ">"; the element
        // is never ended, so it keeps its start tag alone.
        {"<r><e x=\"1\" \"y>z\"/><f/></r>", "<e x=\"1\" \"y>", true},
        // Blanks may stand between "=" and the quote.
        {"<r><e x = \r\n\t'a>b'/><f/></r>", "<e x = \r\n\t'a>b'/>", true},
        // A value cut short by the end of the text leaves the tag unterminated.
        {"<r><e x=\"1>", nullptr, false},
    };
    for (const Case& c : cases) {
        CXmlDocument document = ParsedDocument(c.text);
        if (c.startTag == nullptr) {
            EXPECT_FALSE(document.FindElement(u"r/e")) << c.text;
            EXPECT_FALSE(document.IsDocumentWellFormed()) << c.text;
            continue;
        }
        ASSERT_TRUE(document.FindElement(u"r/e")) << c.text;
        const XmlElementEntry& e = *document.GetElementEntry(document.GetCurrentPosition());
        EXPECT_EQ(e.startTagLength, static_cast<int32_t>(std::string(c.startTag).size()))
            << c.text;
        EXPECT_EQ(e.IsEmpty(), c.empty) << c.text;
        ExpectIndexMatchesText(document);
    }
}

// Sets the attributes one after the other and checks after each that every attribute reads what
// was set last, in the order first set, and that the index still matches the text.
void SetAndCheck(CXmlDocument& document, std::vector<std::pair<std::string, std::string>>& model,
                 const std::string& name, const std::string& value) {
    ASSERT_TRUE(document.SetAttributeUtf8(name, value)) << name;
    bool found = false;
    for (auto& [key, held] : model) {
        if (key == name) {
            held = value;
            found = true;
            break;
        }
    }
    if (!found) {
        model.emplace_back(name, value);
    }
    for (const auto& [key, held] : model) {
        EXPECT_EQ(document.GetAttributeUtf8(key), held) << key << " after setting " << name;
    }
    EXPECT_TRUE(document.GetAttributeUtf8("missing").empty());
    ExpectIndexMatchesText(document);
}

struct AttributeRunCase {
    const char* text;
    const char* expected;
};

class AttributeRunTest : public ::testing::TestWithParam<AttributeRunCase> {};

TEST_P(AttributeRunTest, EachSetReadsBackAndTheTagIsWrittenInPlace) {
    CXmlDocument document = ParsedDocument(GetParam().text);
    ASSERT_TRUE(document.FindElement(u"r/e"));
    std::vector<std::pair<std::string, std::string>> model;
    // What the tag holds already.
    for (const char* name : {"p", "q"}) {
        const std::string value = document.GetAttributeUtf8(name);
        if (!value.empty()) {
            model.emplace_back(name, value);
        }
    }
    SetAndCheck(document, model, "id", "1");
    SetAndCheck(document, model, "name", "M\xC3\xBCller & \"S\xC3\xB8n\"");
    SetAndCheck(document, model, "id", "12345");
    SetAndCheck(document, model, "time", "12:00:00.000");
    SetAndCheck(document, model, "name", "");
    SetAndCheck(document, model, "p", "<now>");
    SetAndCheck(document, model, "time", "1");
    SetAndCheck(document, model, "flag", "'yes'");
    EXPECT_EQ(Text(document), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, AttributeRunTest,
    ::testing::Values(
        AttributeRunCase{"<r><e/></r>",
                         "<r><e id=\"12345\" name=\"\" time=\"1\" p=\"&lt;now&gt;\" "
                         "flag=\"&apos;yes&apos;\"/></r>"},
        AttributeRunCase{"<r><e /></r>",
                         "<r><e id=\"12345\" name=\"\" time=\"1\" p=\"&lt;now&gt;\" "
                         "flag=\"&apos;yes&apos;\" /></r>"},
        AttributeRunCase{"<r><e p='x' q=\"2\">text</e></r>",
                         "<r><e p=\"&lt;now&gt;\" q=\"2\" id=\"12345\" name=\"\" time=\"1\" "
                         "flag=\"&apos;yes&apos;\">text</e></r>"},
        // Not of the usual form: an unquoted value.
        AttributeRunCase{"<r><e p=x q=\"2\"/></r>",
                         "<r><e p=\"&lt;now&gt;\" q=\"2\" id=\"12345\" name=\"\" time=\"1\" "
                         "flag=\"&apos;yes&apos;\"/></r>"},
        // Blanks before the end of the tag stay where they are.
        AttributeRunCase{"<r><e q=\"2\"  \r\n /></r>",
                         "<r><e q=\"2\" id=\"12345\" name=\"\" time=\"1\" p=\"&lt;now&gt;\" "
                         "flag=\"&apos;yes&apos;\"  \r\n /></r>"}));

TEST(XmlBulkTest, SettingTheFirstOfTwoEqualNamesChangesTheFirst) {
    CXmlDocument document = ParsedDocument("<r><e a=\"1\" b=\"2\" a=\"3\"/></r>");
    ASSERT_TRUE(document.FindElement(u"r/e"));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
    ASSERT_TRUE(document.SetAttributeUtf8("a", "one"));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "one");
    ASSERT_TRUE(document.SetAttributeUtf8("b", "two"));
    EXPECT_EQ(Text(document), "<r><e a=\"one\" b=\"two\" a=\"3\"/></r>");
}

TEST(XmlBulkTest, AttributesOfAnInstructionAndThenOfAnElement) {
    CXmlDocument document = ParsedDocument("<?xml version=\"1.0\"?>\r\n<r a=\"1\"/>");
    ASSERT_EQ(document.FindNextNode(XmlNodeInstruction), static_cast<uint32_t>(XmlNodeInstruction));
    EXPECT_EQ(U8(document.GetAttributeAt(0, u"version")), "1.0");
    ASSERT_TRUE(document.SetAttributeAt(0, u"encoding", u"UTF-8", 0));
    ASSERT_TRUE(document.SetAttributeAt(0, u"version", u"1.1", 0));
    EXPECT_EQ(U8(document.GetAttributeAt(0, u"version")), "1.1");
    EXPECT_EQ(U8(document.GetAttributeAt(0, u"encoding")), "UTF-8");
    ASSERT_TRUE(document.FindElement(u"r"));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
    EXPECT_TRUE(document.GetAttributeUtf8("version").empty());
    ASSERT_TRUE(document.SetAttributeUtf8("b", "2"));
    EXPECT_EQ(document.GetAttributeUtf8("b"), "2");
    EXPECT_EQ(Text(document), "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\r\n<r a=\"1\" b=\"2\"/>");
    ExpectIndexMatchesText(document);
}

// The text a list built by edits must give: each element on a line of its own.
std::string ExpectedList(int count) {
    std::string text = "<list>\r\n";
    for (int n = 0; n < count; ++n) {
        text += "<e id=\"" + std::to_string(n) + "\" name=\"N" + std::to_string(n) +
                "\xE2\x82\xAC\" time=\"12:00:00.000\"/>\r\n";
    }
    return text + "</list>\r\n";
}

TEST(XmlBulkTest, BuildingPastTheTextsMemoryKeepsEveryCharacter) {
    // About five megabytes of UTF-16: the text moves to larger memory many times on the way.
    constexpr int kCount = 50'000;
    CXmlDocument document;
    ASSERT_TRUE(document.AddElementUtf8("list", ""));
    ASSERT_TRUE(document.EnterElement());
    for (int n = 0; n < kCount; ++n) {
        ASSERT_TRUE(document.AddElementUtf8("e", ""));
        ASSERT_TRUE(document.SetAttributeUtf8("id", std::to_string(n)));
        ASSERT_TRUE(document.SetAttributeUtf8("name", "N" + std::to_string(n) + "\xE2\x82\xAC"));
        ASSERT_TRUE(document.SetAttributeUtf8("time", "12:00:00.000"));
    }
    ASSERT_GT(document.GetDocumentText().size() * sizeof(char16_t), size_t{4} << 20);
    EXPECT_EQ(document.GetDocumentUtf8(), ExpectedList(kCount));
    EXPECT_EQ(document.GetElementCount(), kCount + 1);
    ExpectIndexMatchesText(document);
    // Read back through the cursor the edits left.
    EXPECT_EQ(document.GetAttributeUtf8("id"), std::to_string(kCount - 1));
    ASSERT_TRUE(document.FindElement(u"/list/e[2]"));
    EXPECT_EQ(document.GetAttributeUtf8("id"), "1");
    EXPECT_EQ(document.GetAttributeUtf8("name"), "N1\xE2\x82\xAC");
}

TEST(XmlBulkTest, ReplacingWithThePartOfItselfThatOutgrowsItsMemory) {
    CXmlDocument document = ParsedDocument("<r>" + std::string(3000, 'x') + "</r>");
    const std::u16string before = document.GetDocumentText();
    // The text given is the document's own: it must be read before the old memory goes.
    const std::u16string& after = document.ReplaceText(3, 0, document.GetDocumentText());
    EXPECT_EQ(after, before.substr(0, 3) + before + before.substr(3));
}

}  // namespace
