#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/XmlScan.h"
#include "core/foundation/XmlTypes.h"
#include "tests/core/foundation/XmlTestSupport.h"

// Reading attributes of a document as parsed, where the parse listed the start tags' attributes
// on the way, against the same reads once the text was edited and every tag is listed again when
// it is read: both must give the same answers, for tags of the usual form and for all the others.

namespace {

// Start tags (and one whole element) in every form the readers tell apart.
const std::vector<std::string> kTags = {
    "<e a=\"1\" b=\"2\"/>",
    "<e a=\"1\" b=\"2\" a=\"3\"/>",
    "<e b='2' a=\"1\" ab=\"x\" ba=\"y\"></e>",
    "<e  a = \"1\"\tb='2'\r\n c=\"3\" />",
    "<e a=\"1>2\" b='x\"y' c=\"'\">text</e>",
    "<e a=\"1\"b=\"2\"/>",
    "<e a=1 b=\"2\"/>",
    "<e a b=\"2\"/>",
    "<e =\"1\" b=\"2\"/>",
    "<e a=\"1\" \"b\"/>",
    "<e a=\"1\" / b=\"2\">",
    "<e?x a=\"1\"/>",
    "<e=x a=\"1\"/>",
    "<e a[1]=\"1\" a=\"2\" a[2]=\"3\"/>",
    "<e a.1-2:3=\"1\" name0123456789=\"2\" n.a.m.e.l.o.n.g.e.r=\"3\" z=\"4\"/>",
    "<e \xC3\xBC=\"1\" \xE5\x90\x8D=\"\xF0\x9D\x84\x9Ex\" x\xC3\xBCy=\"&amp;&#x1D11E;\"/>",
    "<e a=\"\" b=\"\"/>",
    "<e/>",
    "<e>",
};

const std::vector<std::u16string> kNames = {
    u"a",    u"b",     u"c",    u"ab",   u"ba",  u"z",  u"x",    u"a b", u"a=",
    u"a[1]", u"a[2]",  u"a/",   u"A",    u"a.1-2:3", u"name0123456789",
    u"n.a.m.e.l.o.n.g.e.r", u"\u00FC", u"\u540D", u"x\u00FCy", u"nothere",
};

// Every name read from the tag's element, in the order given, as GetAttribute and FindAttribute
// answer them.
std::vector<std::u16string> ReadAll(CXmlDocument& document, const std::vector<std::u16string>& names) {
    std::vector<std::u16string> answers;
    for (const std::u16string& name : names) {
        const std::u16string value = document.GetAttribute(name.c_str());
        answers.push_back(document.FindAttribute(name.c_str()) ? u"=" + value : u"(none)");
    }
    return answers;
}

// The element of the tag: the first element inside the root.
bool EnterTag(CXmlDocument& document) {
    return document.FindElement(u"/r") && document.EnterElement() && document.FindElement(nullptr);
}

TEST(XmlAttributeReadTest, ParsedReadsAgreeWithReadsAfterAnEdit) {
    std::vector<std::u16string> orders[2] = {kNames, {}};
    orders[1].assign(kNames.rbegin(), kNames.rend());
    for (const std::string& tag : kTags) {
        for (const std::vector<std::u16string>& names : orders) {
            const std::string text = "<r>" + tag + "</r>";
            CXmlDocument parsed = ParsedDocument(text);
            ASSERT_TRUE(EnterTag(parsed)) << tag;
            const std::vector<std::u16string> fresh = ReadAll(parsed, names);

            CXmlDocument edited = ParsedDocument(text);
            ASSERT_TRUE(edited.FindElement(u"r"));
            // An element added behind the tag changes the text but not the tag.
            ASSERT_TRUE(edited.AddElement(u"z", u"", XmlEditChild)) << tag;
            ASSERT_TRUE(EnterTag(edited)) << tag;
            EXPECT_EQ(ReadAll(edited, names), fresh) << tag;
            ExpectIndexMatchesText(edited);
        }
    }
}

TEST(XmlAttributeReadTest, ParsedReadsGiveTheFirstOfEqualNamesInAnyOrder) {
    CXmlDocument document = ParsedDocument(
        "<r><e a=\"1\" b=\"2\" a=\"3\" c=\"\xF0\x9D\x84\x9E&lt;\"/><e a=\"4\"/></r>");
    ASSERT_TRUE(EnterTag(document));
    // In the order written, out of it, and again: each read stands on its own.
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
    EXPECT_EQ(document.GetAttributeUtf8("b"), "2");
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
    EXPECT_EQ(document.GetAttributeUtf8("c"), "\xF0\x9D\x84\x9E<");
    EXPECT_EQ(document.GetAttributeUtf8("b"), "2");
    EXPECT_EQ(document.GetAttributeUtf8(std::string("c")), "\xF0\x9D\x84\x9E<");
    EXPECT_EQ(document.GetAttributeUtf8("d"), "");
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "4");
    EXPECT_EQ(document.GetAttributeUtf8("b"), "");
    // Another element's attributes read by position while the cursor stays.
    const int32_t second = document.GetCurrentPosition();
    ASSERT_TRUE(document.FindPreviousElement(nullptr));
    EXPECT_EQ(document.GetAttributeAt(second, u"a"), u"4");
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
}

TEST(XmlAttributeReadTest, NamesWithBracketsMatchTheFirstNameTheyStartWith) {
    // "a[22]" is read as "a" with a condition: the "a" before the equal name answers.
    const std::string text = "<r><e a[1]=\"1\" a=\"2\" a[22]=\"3\"/></r>";
    for (bool edited : {false, true}) {
        CXmlDocument document = ParsedDocument(text);
        if (edited) {
            ASSERT_TRUE(document.FindElement(u"r"));
            ASSERT_TRUE(document.AddElement(u"z", u"", XmlEditChild));
        }
        ASSERT_TRUE(EnterTag(document));
        EXPECT_EQ(document.GetAttributeUtf8("a[1]"), "1");
        EXPECT_EQ(document.GetAttributeUtf8("a"), "2");
        EXPECT_EQ(document.GetAttributeUtf8("a[22]"), "2");
        EXPECT_EQ(document.GetAttributeUtf8("a[1]"), "1");
    }
}

TEST(XmlAttributeReadTest, CStringNamesReadAsStringNamesDo) {
    CXmlDocument document = ParsedDocument(
        "<r><e id=\"7\" \xC3\xBC=\"u\" long=\"" + std::string(70, 'v') + "\"/></r>");
    ASSERT_TRUE(EnterTag(document));
    const std::string longName(70, 'n');
    for (const char* name : {"id", "\xC3\xBC", "long", "", "nothere", longName.c_str()}) {
        EXPECT_EQ(document.GetAttributeUtf8(name), document.GetAttributeUtf8(std::string(name)))
            << name;
    }
    EXPECT_EQ(document.GetAttributeUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(document.GetAttributeUtf8("\xC3\xBC"), "u");
    // A name ends where a C string would, also inside a string.
    EXPECT_EQ(document.GetAttributeUtf8(std::string("id\0x", 4)), "7");

    EXPECT_TRUE(document.SetAttributeUtf8("id", std::string("8")));
    EXPECT_FALSE(document.SetAttributeUtf8(static_cast<const char*>(nullptr), "9"));
    EXPECT_EQ(document.GetAttributeUtf8("id"), "8");
    EXPECT_TRUE(document.SetAttributeUtf8("\xC3\xBC", "\xE2\x82\xAC"));
    EXPECT_EQ(document.GetAttributeUtf8("\xC3\xBC"), "\xE2\x82\xAC");
    ExpectIndexMatchesText(document);
}

TEST(XmlAttributeReadTest, EditsAfterParsedReadsKeepTextAndIndexInStep) {
    const std::string text = "<r>\r\n<e a=\"1\" b=\"2\"/>\r\n<e a=\"3\">x</e>\r\n</r>";
    CXmlDocument document = ParsedDocument(text);
    ASSERT_TRUE(EnterTag(document));
    EXPECT_EQ(document.GetAttributeUtf8("b"), "2");
    ASSERT_TRUE(document.SetAttributeUtf8("a", "10"));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "10");
    EXPECT_EQ(document.GetAttributeUtf8("b"), "2");
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "3");
    EXPECT_EQ(document.GetElementText(), u"x");
    EXPECT_EQ(Text(document), "<r>\r\n<e a=\"10\" b=\"2\"/>\r\n<e a=\"3\">x</e>\r\n</r>");
    ExpectIndexMatchesText(document);
    // Set again from the same text: the reads are those of the text as it now is.
    ASSERT_TRUE(document.SetDocumentUtf8(text));
    ASSERT_TRUE(EnterTag(document));
    EXPECT_EQ(document.GetAttributeUtf8("a"), "1");
}

// A start tag read with its attributes listed is the node NextNode reads, with the attributes
// ListUsualAttributes lists; any other tag is left to NextNode.
TEST(XmlAttributeReadTest, UsualStartTagReadsAsNextNodeDoes) {
    std::vector<std::string> texts = kTags;
    for (const char* more : {"<e a=\"1\"/ >", "<e/x>", "<e a='1'?>", "text", "</e>", "<?p a=\"1\"?>",
                             "<!-- c -->", "<e a=\"1\" b=\"2", "<", "<e"}) {
        texts.push_back(more);
    }
    for (const std::string& text : texts) {
        const std::u16string wide = U16(text + " tail");
        XmlScanState expected(wide, 0, -1, 0);
        XmlNodeToken expectedToken;
        const int32_t kind = NextNode(expected, expectedToken);

        XmlScanState state(wide, 0, -1, 0);
        XmlNodeToken token;
        std::vector<XmlAttributeSpan> spans(1);
        if (!ReadUsualStartTag(state, token, spans)) {
            EXPECT_EQ(spans.size(), 1u) << text;
            EXPECT_EQ(state.cursor, 0) << text;
            continue;
        }
        EXPECT_EQ(kind, XmlNodeElement) << text;
        EXPECT_EQ(token.start, expectedToken.start) << text;
        EXPECT_EQ(token.length, expectedToken.length) << text;
        EXPECT_EQ(token.flags, expectedToken.flags) << text;
        EXPECT_EQ(U8(std::u16string(token.name)), U8(std::u16string(expectedToken.name))) << text;
        EXPECT_EQ(state.cursor, expected.cursor) << text;

        std::vector<XmlAttributeSpan> listed;
        const XmlScanState tag(wide, 1, token.length, 0);
        ASSERT_TRUE(ListUsualAttributes(tag, listed)) << text;
        ASSERT_EQ(spans.size(), listed.size() + 1) << text;
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(spans[i + 1].nameStart, listed[i].nameStart) << text;
            EXPECT_EQ(spans[i + 1].nameLength, listed[i].nameLength) << text;
            EXPECT_EQ(spans[i + 1].valueStart, listed[i].valueStart) << text;
            EXPECT_EQ(spans[i + 1].valueLength, listed[i].valueLength) << text;
        }
    }
}

TEST(XmlAttributeReadTest, NamesAcrossBlockBoundariesEndWhereTheyShould) {
    // Names of every length up to well past two blocks, with characters low enough to be looked
    // at one by one (digits, ".", "-", ":") at every place, ended by "=", by blanks and by
    // the tag's end.
    for (size_t length = 1; length < 40; ++length) {
        std::string name;
        for (size_t i = 0; i < length; ++i) {
            name += "a1.-:b"[i % 6];
        }
        if (name.back() == '-' || name.back() == '.' || name.back() == ':') {
            name += 'z';
        }
        const std::string text =
            "<r><e " + name + "=\"v\" " + name + "x = 'w'\t" + name + "y=\"\"/></r>";
        CXmlDocument document = ParsedDocument(text);
        ASSERT_TRUE(EnterTag(document)) << text;
        EXPECT_EQ(document.GetAttributeUtf8(name), "v") << text;
        EXPECT_EQ(document.GetAttributeUtf8(name + "x"), "w") << text;
        EXPECT_TRUE(document.FindAttribute(U16(name + "y").c_str())) << text;
        EXPECT_EQ(document.GetAttributeUtf8(name + "z"), "") << text;
    }
}

TEST(XmlAttributeReadTest, ValuesEndWhereverTheyFallInALook) {
    // Names and values of every length around the sixteen units an attribute is looked at in at
    // once, values quoted either way and holding the other quote, a blank or a digit in the name.
    for (size_t nameLength = 1; nameLength < 19; ++nameLength) {
        for (size_t valueLength = 0; valueLength < 19; ++valueLength) {
            const std::string name = std::string(nameLength, 'n');
            const std::string value = std::string(valueLength / 2, 'v') + (valueLength % 2 ? "'" : "") +
                                      std::string(valueLength / 2, 'w');
            const std::string other = "x\"" + std::string(valueLength, 'y');
            const std::string text = "<r><e " + name + "=\"" + value + "\" " + name + "2='" + other +
                                     "' " + name + "3 = \"" + value + "3\"/></r>";
            CXmlDocument document = ParsedDocument(text);
            ASSERT_TRUE(EnterTag(document)) << text;
            EXPECT_EQ(document.GetAttributeUtf8(name), value) << text;
            EXPECT_EQ(document.GetAttributeUtf8(name + "2"), other) << text;
            EXPECT_EQ(document.GetAttributeUtf8(name + "3"), value + "3") << text;
            ExpectIndexMatchesText(document);
        }
    }
}

}  // namespace
