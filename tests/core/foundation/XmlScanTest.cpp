/*
 * Tests the low-level readers beneath the document class, mostly through tables of input and
 * expected result. NextNode cuts one node at a time from an XmlScanState and moves its cursor past
 * it; the attribute and word readers leave what they found as the state's current word. Names,
 * entities and character references are checked through functions that work on plain text. The
 * attribute table runs twice, once through the full reader and once through the quick lister, so
 * both must give the same answer. Table texts are UTF-8 and are converted first, so lengths count
 * UTF-16 units.
 */
#include "core/foundation/XmlScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/XmlEntities.h"
#include "core/foundation/XmlTypes.h"
#include "tests/core/foundation/XmlTestSupport.h"

namespace {

// The kind is either a node kind or one of the XmlToken values for end tag, error and end of text.
// The last field holds the expected message for an error and the expected name for everything
// else, empty where a node has none.
struct NodeCase {
    const char* text;
    int32_t kind;
    int32_t length;
    uint32_t flags;
    const char* nameOrMessage;
};

class NextNodeTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NextNodeTest, ReadsFirstNode) {
    const NodeCase& c = GetParam();
    const std::u16string text = U16(c.text);
    // An end of -1 means that the scan may run to the end of the text.
    XmlScanState state(text, 0, -1, 0);
    XmlNodeToken token;
    EXPECT_EQ(NextNode(state, token), c.kind);
    EXPECT_EQ(token.start, 0);
    EXPECT_EQ(token.length, c.length);
    // The scan starts at 0, so the cursor must equal the length: the next call has to begin right
    // behind this node, even when it was rejected.
    EXPECT_EQ(state.cursor, c.length);
    EXPECT_EQ(token.flags, c.flags);
    // An end tag leaves its name in the state's word and not in the token, so the name is fetched
    // from a different place for each kind.
    const std::u16string name = c.kind == XmlTokenError    ? token.message
                                : c.kind == XmlTokenEndTag ? std::u16string(state.Word())
                                                           : std::u16string(token.name);
    EXPECT_EQ(U8(name), c.nameOrMessage);
}

// A ">" ends a tag unless it stands in a quoted value, and a quote opens a value only after "=".
// So "<a \"x>y\">" stops after 6 characters, while "<a x = \"1>2\">" takes all 13. A doctype also
// skips over its bracketed part. Text and whitespace stop before the next "<", and an unterminated
// node takes everything up to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Nodes, NextNodeTest,
    ::testing::Values(
        NodeCase{"<a>", XmlNodeElement, 3, 0, "a"},
        NodeCase{"<a/>", XmlNodeElement, 4, kXmlTokenEmptyElement, "a"},
        NodeCase{"<a x=\"1\"/>", XmlNodeElement, 10, kXmlTokenEmptyElement, "a"},
        NodeCase{"<a x='1' />", XmlNodeElement, 11, kXmlTokenEmptyElement, "a"},
        // The slash belongs to the unquoted value.
        NodeCase{"<a x=1/>", XmlNodeElement, 8, 0, "a"},
        NodeCase{"<a x=\"1>2\"/>rest", XmlNodeElement, 12, kXmlTokenEmptyElement, "a"},
        // A quote opens a value only after "=".
        NodeCase{"<a \"x>y\">", XmlNodeElement, 6, 0, "a"},
        NodeCase{"<a x = \"1>2\">", XmlNodeElement, 13, 0, "a"},
        NodeCase{"<_x:y>", XmlNodeElement, 6, 0, "_x:y"},
        NodeCase{"<\xC3\xA9l>", XmlNodeElement, 4, 0, "\xC3\xA9l"},
        NodeCase{"</a >x", XmlTokenEndTag, 5, 0, "a"},
        NodeCase{"<?xml version=\"1.0\"?>", XmlNodeInstruction, 21, 0, "xml"},
        NodeCase{"<?pi?>", XmlNodeInstruction, 6, 0, "pi"},
        NodeCase{"<!-- c -->", XmlNodeComment, 10, 0, ""},
        NodeCase{"<!---->", XmlNodeComment, 7, 0, ""}, NodeCase{"<!-->", XmlNodeComment, 5, 0, ""},
        NodeCase{"<![CDATA[a>b]]>", XmlNodeCdata, 15, 0, ""},
        NodeCase{"<!DOCTYPE r [<!ENTITY e \"x>y\"><!ELEMENT r ANY>]>", XmlNodeDoctype, 48, 0, ""},
        NodeCase{"<!ENTITY e 'v'>", XmlNodeDoctype, 15, 0, ""},
        NodeCase{"  \r\n\t<a/>", XmlNodeWhitespace, 5, 0, ""},
        NodeCase{" text <a/>", XmlNodeText, 6, 0, ""}, NodeCase{"tail", XmlNodeText, 4, 0, ""},
        NodeCase{"<!-x>", XmlTokenError, 5, 0, "Incorrect comment tag at offset 0"},
        NodeCase{"<![x]>", XmlTokenError, 6, 0, "Incorrect tag at offset 0"},
        NodeCase{"<!x>", XmlTokenError, 4, 0, "Incorrect ! tag at offset 0"},
        NodeCase{"< a>", XmlTokenError, 4, 0, "Incorrect tag name character at offset 0"},
        // A rejected node stops before the next "<".
        NodeCase{"<1<a/>", XmlTokenError, 2, 0, "Incorrect tag name character at offset 0"},
        NodeCase{"<a", XmlTokenError, 2, 0, "Element tag at offset 0 unterminated"},
        NodeCase{"<a x=\"1>", XmlTokenError, 8, 0, "Element tag at offset 0 unterminated"},
        NodeCase{"</a", XmlTokenError, 3, 0, "Element end tag at offset 0 unterminated"},
        NodeCase{"<![CDATA[x", XmlTokenError, 10, 0, "CDATA Section at offset 0 unterminated"},
        NodeCase{"<?pi x", XmlTokenError, 6, 0, "Processing instruction at offset 0 unterminated"},
        NodeCase{"<!-- x", XmlTokenError, 6, 0, "Comment at offset 0 unterminated"},
        NodeCase{"<!DOCTYPE r [<!ENTITY", XmlTokenError, 21, 0, "Doctype at offset 0 unterminated"},
        NodeCase{"<", XmlTokenError, 1, 0, "tag at offset 0 unterminated"},
        NodeCase{"<!", XmlTokenError, 2, 0, "tag at offset 0 unterminated"},
        NodeCase{"", XmlTokenEnd, 0, 0, ""}));

TEST(NextNodeTest, TerminatorNeedsRoomBeforeIt) {
    // At the very start "<?>" cannot close on its own opening "?".
    const std::u16string text = u"<?>";
    XmlScanState state(text, 0, -1, 0);
    XmlNodeToken token;
    EXPECT_EQ(NextNode(state, token), XmlTokenError);
    const std::u16string later = u"  <?>";
    // The same three characters at offset 2 are accepted, with the one "?" serving both to open
    // and to close. The outcome thus depends on where in the text the node stands.
    XmlScanState laterState(later, 2, -1, 0);
    EXPECT_EQ(NextNode(laterState, token), XmlNodeInstruction);
    EXPECT_EQ(token.length, 3);
}

TEST(NextNodeTest, StopsAtTheStateEnd) {
    const std::u16string text = u"<a>text</a>";
    // The window from 3 to 5 holds only "te", so the text node is cut to 2 units. The next call
    // reports the end although more text follows.
    XmlScanState state(text, 3, 5, 0);
    XmlNodeToken token;
    EXPECT_EQ(NextNode(state, token), XmlNodeText);
    EXPECT_EQ(token.length, 2);
    EXPECT_EQ(NextNode(state, token), XmlTokenEnd);
}

// Both sides are UTF-8; the result is converted back before it is compared.
struct DecodeCase {
    const char* text;
    const char* decoded;
};

class DecodeReferencesTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReferencesTest, Decodes) {
    EXPECT_EQ(U8(DecodeReferences(U16(GetParam().text))), GetParam().decoded);
}

// A reference needs its semicolon: "a&amp" stays as it is, and so do unknown names, empty numbers
// and zero. A decimal number ends at the first other character and the rest up to the semicolon is
// dropped, so "&#65abc;" gives A. A value above FFFF, such as 1F600, becomes a surrogate pair in
// UTF-16.
INSTANTIATE_TEST_SUITE_P(
    References, DecodeReferencesTest,
    ::testing::Values(
        DecodeCase{"&lt;&#65;&#x42;&eacute;&Eacute;&AMP;&bogus;&", "<AB\xC3\xA9\xC3\x89&&bogus;&"},
        DecodeCase{"plain", "plain"}, DecodeCase{"&#X41;&#x41;&#65abc;", "AAA"},
        // Any other spelling of a pair takes the capital one.
        DecodeCase{"&EACUTE;&eAcute;", "\xC3\x89\xC3\x89"},
        DecodeCase{"&dagger;&Dagger;&DAGGER;", "\xE2\x80\xA0\xE2\x80\xA1\xE2\x80\xA1"},
        DecodeCase{"&apos;&APOS;&quot;", "''\""},
        DecodeCase{"&thetasym;&euro;&nbsp;", "\xCF\x91\xE2\x82\xAC\xC2\xA0"},
        DecodeCase{"&#x1F600;", "\xF0\x9F\x98\x80"}, DecodeCase{"&#0;&#x;&#;&;", "&#0;&#x;&#;&;"},
        // Beyond Unicode, or a name longer than nine characters: left as it stands.
        DecodeCase{"&#x110000;&abcdefghij;", "&#x110000;&abcdefghij;"},
        DecodeCase{"&\xC3\xA9;", "&\xC3\xA9;"}, DecodeCase{"a&amp", "a&amp"}));

// An exact spelling wins, which keeps darr (8595) apart from dArr (8659) and prime apart from
// Prime. Without one, case is ignored: NE finds ne, and DARR takes the capital form. The result 0
// means that the name is unknown, so callers must not use it as a character.
TEST(HtmlEntityTest, KnowsTheWholeTable) {
    EXPECT_EQ(LookupHtmlEntity(u"nbsp"), 160u);
    EXPECT_EQ(LookupHtmlEntity(u"yuml"), 255u);
    EXPECT_EQ(LookupHtmlEntity(u"Yuml"), 376u);
    EXPECT_EQ(LookupHtmlEntity(u"fnof"), 402u);
    EXPECT_EQ(LookupHtmlEntity(u"sigmaf"), 962u);
    EXPECT_EQ(LookupHtmlEntity(u"alefsym"), 8501u);
    EXPECT_EQ(LookupHtmlEntity(u"diams"), 9830u);
    EXPECT_EQ(LookupHtmlEntity(u"rsaquo"), 8250u);
    EXPECT_EQ(LookupHtmlEntity(u"darr"), 8595u);
    EXPECT_EQ(LookupHtmlEntity(u"dArr"), 8659u);
    EXPECT_EQ(LookupHtmlEntity(u"DARR"), 8659u);
    EXPECT_EQ(LookupHtmlEntity(u"Prime"), 8243u);
    EXPECT_EQ(LookupHtmlEntity(u"prime"), 8242u);
    EXPECT_EQ(LookupHtmlEntity(u"NE"), 8800u);
    EXPECT_EQ(LookupHtmlEntity(u"unknown"), 0u);
    EXPECT_EQ(LookupHtmlEntity(u""), 0u);
}

// When found is false the value is not looked at, so those rows leave it empty.
struct AttributeCase {
    const char* tag;  // from the character after "<"
    const char* name;
    bool found;
    const char* value;
};

class FindAttributeInTagTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(FindAttributeInTagTest, Finds) {
    const AttributeCase& c = GetParam();
    const std::u16string text = U16(c.tag);
    XmlScanState state(text, 0, -1, 0);
    // With a name given, the search goes by name; the number in the last argument matters when the
    // name is empty, as a later test shows.
    ASSERT_EQ(FindAttributeInTag(state, U16(c.name), 0), c.found);
    if (c.found) {
        // The word is the raw value: "a&amp;b" comes back with its reference still undecoded.
        EXPECT_EQ(U8(std::u16string(state.Word())), c.value);
    }
}

// Where the one-pass lister takes a tag, the first listed attribute of the name is the one the
// full reader finds.
TEST_P(FindAttributeInTagTest, TheListerAgrees) {
    const AttributeCase& c = GetParam();
    const std::u16string text = U16(c.tag);
    // The state is const, so the lister reports its findings only through the spans and leaves the
    // cursor alone.
    const XmlScanState state(text, 0, -1, 0);
    std::vector<XmlAttributeSpan> spans;
    if (!ListUsualAttributes(state, spans)) {
        return;  // a form only the full reader reads
    }
    const std::u16string name = U16(c.name);
    const XmlAttributeSpan* found = nullptr;
    for (const XmlAttributeSpan& span : spans) {
        // Only the first match is kept. For "a x=\"1\" x=\"2\">" both readers must answer 1, and
        // keeping the last would give 2. The comparison respects case, so X does not count as x.
        if (found == nullptr &&
            MatchNameText(std::u16string_view(text).substr(span.nameStart, span.nameLength), name,
                          false)) {
            found = &span;
        }
    }
    // The readers have to agree on absence too, not just on the value.
    ASSERT_EQ(found != nullptr, c.found);
    if (found != nullptr) {
        EXPECT_EQ(U8(text.substr(found->valueStart, found->valueLength)), c.value);
    }
}

// Forms that are not proper XML but still have to be read in a predictable way. A quoted string or
// a stray "=5" where a name belongs is passed over, no space is needed between a closing quote and
// the next name, and a value that never closes runs to the end of the text, giving "2>".
INSTANTIATE_TEST_SUITE_P(UnusualForms, FindAttributeInTagTest,
                         ::testing::Values(AttributeCase{"a x=\"1\" y z='3'>", "z", true, "3"},
                                           AttributeCase{"a x=\"1\" x=\"2\">", "x", true, "1"},
                                           AttributeCase{"a x=\"1\" \"q\"=\"2\" z=\"3\">", "z",
                                                         true, "3"},
                                           AttributeCase{"a =5 x=\"2\">", "x", true, "2"},
                                           AttributeCase{"a x=\"1\" y=2 z=\"3\">", "z", true, "3"},
                                           AttributeCase{"a x=\"1\" y=\"2>", "y", true, "2>"},
                                           AttributeCase{"a x=\"1\"y=\"2\">", "y", true, "2"},
                                           AttributeCase{"a X=\"1\" x=\"2\">", "x", true, "2"}));

// An attribute without a value reports its own name as the value, while "x=" reports an empty one.
// An unquoted value takes the slash with it, so "y=2/>" gives "2/". The tag name never counts as
// an attribute: looking for a in "a>" finds nothing.
INSTANTIATE_TEST_SUITE_P(Attributes, FindAttributeInTagTest,
                         ::testing::Values(AttributeCase{"a x=\"1\" y='2'>", "y", true, "2"},
                                           AttributeCase{"a x = \"1\">", "x", true, "1"},
                                           AttributeCase{"a x=1 y=2/>", "y", true, "2/"},
                                           AttributeCase{"input hidden>", "hidden", true, "hidden"},
                                           AttributeCase{"input hidden checked>", "checked", true,
                                                         "checked"},
                                           AttributeCase{"a x=\"a&amp;b\">", "x", true, "a&amp;b"},
                                           AttributeCase{"a xy=\"1\">", "x", false, ""},
                                           AttributeCase{"a x=\"1\">", "xy", false, ""},
                                           AttributeCase{"a x=\"1\"/>", "b", false, ""},
                                           AttributeCase{"a>", "a", false, ""},
                                           AttributeCase{"xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                                         "encoding", true, "UTF-8"},
                                           AttributeCase{"a x=>", "x", true, ""}));

TEST(FindAttributeInTagTest, FindsByNumberAndReportsTheGap) {
    const std::u16string text = u"a  x=\"1\" y>";
    XmlScanState state(text, 0, -1, 0);
    // With an empty name the number picks the attribute, counted from 0: x is 0, y is 1, and 2
    // does not exist.
    ASSERT_TRUE(FindAttributeInTag(state, {}, 1));
    EXPECT_EQ(U8(std::u16string(state.Word())), "y");
    XmlScanState first(text, 0, -1, 0);
    ASSERT_TRUE(FindAttributeInTag(first, u"x", 0));
    // The offset is where the gap before the name begins, not the name itself: 1 plus a gap of 2
    // gives 3, where x stands.
    EXPECT_EQ(first.nameOffset, 1);
    EXPECT_EQ(first.nameGap, 2);
    EXPECT_TRUE(first.hasValue);
    XmlScanState none(text, 0, -1, 0);
    EXPECT_FALSE(FindAttributeInTag(none, {}, 2));
}

// This is what lets a name be compared in place against the rest of a path or tag without cutting
// it out first: "b" matches "b[2]" and "b/c", but not "bc", where the name itself goes on. The
// last argument turns on matching without regard to case.
TEST(MatchNameTest, NameMayGoOnWithADelimiter) {
    EXPECT_TRUE(MatchNameText(u"b", u"b", false));
    EXPECT_TRUE(MatchNameText(u"b", u"b[2]", false));
    EXPECT_TRUE(MatchNameText(u"b", u"b/c", false));
    EXPECT_TRUE(MatchNameText(u"b", u"b=", false));
    EXPECT_FALSE(MatchNameText(u"b", u"bc", false));
    EXPECT_FALSE(MatchNameText(u"bc", u"b", false));
    EXPECT_FALSE(MatchNameText(u"B", u"b", false));
    EXPECT_TRUE(MatchNameText(u"B", u"b", true));
    // After two equal characters above 127, letters must match exactly.
    EXPECT_TRUE(MatchNameText(u"Ab\u00e9C", u"aB\u00e9C", true));
    EXPECT_FALSE(MatchNameText(u"Ab\u00e9C", u"aB\u00e9c", true));
}

TEST(ReadNameWordTest, ReadsWordsAndDelimiters) {
    const std::u16string text = u"text/html; charset=utf-8";
    XmlScanState state(text, 0, -1, 0);
    std::vector<std::string> words;
    // Each delimiter comes back as a word of its own, blanks are skipped, and a hyphen stays
    // inside a word, as in "utf-8". The call that finds nothing returns false and clears the word,
    // so the last one cannot be mistaken for a new result.
    while (ReadNameWord(state)) {
        words.push_back(U8(std::u16string(state.Word())));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"text", "/", "html", ";", "charset", "=", "utf-8"}));
    EXPECT_TRUE(state.Word().empty());
}

// The offset is moved in place. False means that the text ran out, with the offset then equal to
// its length, so a caller has to test the result before reading the character there.
TEST(SkipWhitespaceTest, StopsAtTheFirstOtherCharacter) {
    int32_t offset = 0;
    EXPECT_TRUE(SkipWhitespace(u" \t\r\nx", offset));
    EXPECT_EQ(offset, 4);
    offset = 0;
    EXPECT_FALSE(SkipWhitespace(u"  ", offset));
    EXPECT_EQ(offset, 2);
}

}  // namespace
