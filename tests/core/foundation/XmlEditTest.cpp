/*
 * Checks that CXmlDocument writes edits into its text in place and keeps its index in step. Most
 * tests parse a literal, put the cursor on a node, edit, compare the whole text and then call
 * ExpectIndexMatchesText. The cursor decides where new content goes: by default a new element
 * lands behind the current one and becomes current, while with XmlEditChild it goes inside and the
 * parent stays current. A refused edit returns false, so the steps a test depends on are asserted
 * one by one.
 */
#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/XmlMarkup.h"
#include "tests/core/foundation/XmlTestSupport.h"

namespace {

TEST(XmlEditTest, ChildOfAnEmptyElementExpandsIt) {
    CXmlDocument document = ParsedDocument("<a/>");
    ASSERT_TRUE(document.FindElement(u"a"));
    ASSERT_TRUE(document.AddElement(u"b", {}, XmlEditChild));
    EXPECT_EQ(Text(document), "<a>\r\n<b/>\r\n</a>");
    // Fetched after the edit, when a is still current. Its tag lost the slash, going from 4
    // characters to 3, and gained an end tag of 4.
    const XmlElementEntry& a = *document.GetElementEntry(document.GetCurrentPosition());
    EXPECT_EQ(a.startTagLength, 3);
    EXPECT_EQ(a.endTagLength, 4);
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_EQ(U8(document.GetElementTextAt(document.GetChildPosition())), "");
    EXPECT_NE(document.GetDocumentFlags() & XmlDocModified, 0u);
    ExpectIndexMatchesText(document);
}

struct ExpandCase {
    const char* text;
    const char* expected;
};

class ExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, ChildGoesInside) {
    CXmlDocument document = ParsedDocument(GetParam().text);
    ASSERT_TRUE(document.FindElement(u"r/a"));
    ASSERT_TRUE(document.AddElement(u"b", {}, XmlEditChild));
    EXPECT_EQ(Text(document), GetParam().expected);
    ExpectIndexMatchesText(document);
}

// Only the slash of an empty tag is removed, so a space before it stays. A parent without content
// gets a line break after its start tag; one with content does not, and the new element goes right
// before the end tag, behind any white space already there.
INSTANTIATE_TEST_SUITE_P(
    Parents, ExpandTest,
    ::testing::Values(ExpandCase{"<r><a /></r>", "<r><a >\r\n<b/>\r\n</a></r>"},
                      ExpandCase{"<r><a></a></r>", "<r><a>\r\n<b/>\r\n</a></r>"},
                      ExpandCase{"<r><a>t</a></r>", "<r><a>t<b/>\r\n</a></r>"},
                      ExpandCase{"<r><a><c/>\r\n  </a></r>", "<r><a><c/>\r\n  <b/>\r\n</a></r>"},
                      ExpandCase{"<r><a x=\"1\"/><z/></r>",
                                 "<r><a x=\"1\">\r\n<b/>\r\n</a><z/></r>"}));

TEST(XmlEditTest, RootOfAnEmptyDocument) {
    CXmlDocument document;
    // With neither a current element nor an entered parent, the new element goes to the top level
    // and becomes the root, followed by a line break.
    ASSERT_TRUE(document.AddElement(u"root", {}, 0));
    EXPECT_EQ(Text(document), "<root/>\r\n");
    CXmlDocument reread;
    EXPECT_TRUE(reread.SetDocumentString(document.GetDocumentText()));
    // The edit also has to renew the parse state: a document without a text is not well formed,
    // and this one must be after gaining its root.
    EXPECT_TRUE(document.IsDocumentWellFormed());
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, NewSettingsFileLayout) {
    CXmlDocument document;
    document.SetDocumentString(u"");
    ASSERT_TRUE(document.InsertNodeAfter(XmlNodeInstruction, u"xml version=\"1.0\"", 0));
    // The instruction just inserted is the current node, so the root lands behind it and the
    // declaration stays first.
    ASSERT_TRUE(document.AddElementUtf8("settings", ""));
    ASSERT_TRUE(document.EnterElement());
    // A key "KTX/Count": each segment entered or made in turn.
    ASSERT_FALSE(document.FindElementUtf8("/settings/KTX/Count"));
    // The failed absolute search above left settings as the parent, so this plain name is looked
    // for among its children.
    ASSERT_FALSE(document.FindElement(u"KTX"));
    // Inside an entered element with no current child, an add without XmlEditChild already lands
    // within that parent.
    ASSERT_TRUE(document.AddElement(u"KTX", {}, 0));
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.AddElementUtf8("Count", ""));
    ASSERT_TRUE(document.FindElementUtf8("/settings/KTX/Count"));
    // The empty Count tag is opened up to take the text. No line breaks are put around 12, since
    // they would become part of the value.
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"12", 0));
    EXPECT_EQ(Text(document),
              "<?xml version=\"1.0\"?>\r\n<settings>\r\n<KTX>\r\n<Count>12</Count>\r\n</KTX>\r\n"
              "</settings>\r\n");
    EXPECT_TRUE(document.IsDocumentWellFormed());
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, TextsAreEscaped) {
    CXmlDocument document = ParsedDocument("<r/>");
    ASSERT_TRUE(document.FindElement(u"r"));
    // Without line breaks the opened r gets none after its start tag either. Both kinds of quote
    // stay as they are, because element text needs only the ampersand and the angle brackets
    // escaped here.
    ASSERT_TRUE(document.AddElement(u"x", u"a<b&c>'\"", XmlEditChild | XmlEditNoLineBreak));
    // Keeping references leaves the existing amp reference alone and escapes just the bare
    // ampersand before c; without the option the first one would be escaped a second time.
    ASSERT_TRUE(document.AddElement(u"y", u"a&amp;b&c", XmlEditChild | XmlEditKeepReferences));
    EXPECT_EQ(Text(document), "<r><x>a&lt;b&amp;c&gt;'\"</x><y>a&amp;b&amp;c</y>\r\n</r>");
    ASSERT_TRUE(document.FindElement(u"/r/x"));
    EXPECT_EQ(U8(document.GetElementText()), "a<b&c>'\"");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, AttributesAreSetInPlace) {
    CXmlDocument document = ParsedDocument("<r><e a=\"1\" v='old'/><input hidden></r>");
    ASSERT_TRUE(document.FindElement(u"r/e"));
    const int32_t e = document.GetCurrentPosition();
    // The old value and its single quotes are replaced together: a new value is written in double
    // quotes, so a double quote inside it must become a reference.
    ASSERT_TRUE(document.SetAttributeAt(e, u"v", u"1\"2", 0));
    EXPECT_EQ(Text(document), "<r><e a=\"1\" v=\"1&quot;2\"/><input hidden></r>");
    ASSERT_TRUE(document.SetAttributeUtf8("v", "x"));
    ASSERT_TRUE(document.SetAttributeIntUtf8("n", -42));
    ASSERT_TRUE(document.SetAttributeIntAt(e, u"a", 7, 0));
    EXPECT_EQ(Text(document), "<r><e a=\"7\" v=\"x\" n=\"-42\"/><input hidden></r>");
    EXPECT_EQ(U8(document.GetAttribute(u"n")), "-42");
    ASSERT_TRUE(document.FindElement(u"input"));
    // An attribute without a value gains one where it stands, and no second attribute of that name
    // is added.
    ASSERT_TRUE(document.SetAttributeUtf8("hidden", "1"));
    // In attribute values the apostrophe is escaped too, unlike in element text.
    ASSERT_TRUE(document.SetAttributeUtf8("type", "a'b"));
    EXPECT_EQ(Text(document),
              "<r><e a=\"7\" v=\"x\" n=\"-42\"/><input hidden=\"1\" type=\"a&apos;b\"></r>");
    ExpectIndexMatchesText(document);
}

struct NewAttributeCase {
    const char* text;
    const char* expected;
};

class NewAttributeTest : public ::testing::TestWithParam<NewAttributeCase> {};

TEST_P(NewAttributeTest, GoesAfterTheLastAttribute) {
    CXmlDocument document = ParsedDocument(GetParam().text);
    ASSERT_TRUE(document.FindElement(u"r/e"));
    ASSERT_TRUE(document.SetAttributeAt(document.GetCurrentPosition(), u"n", u"v", 0));
    EXPECT_EQ(Text(document), GetParam().expected);
    ExpectIndexMatchesText(document);
}

// The new attribute goes right behind the last one, or behind the tag name, and white space before
// the tag's end stays after it. In the case with x=1/ the slash belongs to the unquoted value, so
// the tag is a start tag and n follows the slash.
INSTANTIATE_TEST_SUITE_P(
    Tags, NewAttributeTest,
    ::testing::Values(NewAttributeCase{"<r><e/></r>", "<r><e n=\"v\"/></r>"},
                      NewAttributeCase{"<r><e /></r>", "<r><e n=\"v\" /></r>"},
                      NewAttributeCase{"<r><e></e></r>", "<r><e n=\"v\"></e></r>"},
                      NewAttributeCase{"<r><e x=1/></e></r>", "<r><e x=1/ n=\"v\"></e></r>"},
                      NewAttributeCase{"<r><e\r\n  x=\"1\"\r\n></e></r>",
                                       "<r><e\r\n  x=\"1\" n=\"v\"\r\n></e></r>"},
                      NewAttributeCase{"<r><e><c/></e><f/></r>",
                                       "<r><e n=\"v\"><c/></e><f/></r>"}));

TEST(XmlEditTest, DeclarationTakesPseudoAttributes) {
    CXmlDocument document = ParsedDocument("<?xml version=\"1.0\"?>\r\n<r/>");
    ASSERT_EQ(document.FindNextNode(XmlNodeInstruction), static_cast<uint32_t>(XmlNodeInstruction));
    // Position 0 addresses the node the cursor is on when that is no element, here the instruction
    // found above.
    ASSERT_TRUE(document.SetAttributeAt(0, u"encoding", u"UTF-8", 0));
    EXPECT_EQ(Text(document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>");
    EXPECT_EQ(U8(document.GetAttributeAt(0, u"encoding")), "UTF-8");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, ElementTextIsReplaced) {
    CXmlDocument document = ParsedDocument("<r><a/><b>old<!--c--></b><c><d/></c></r>");
    ASSERT_TRUE(document.FindElement(u"r/a"));
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"x", 0));
    ASSERT_TRUE(document.FindElement(u"/r/b"));
    // The whole content of b goes, including the comment behind the old text.
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"1 < 2", 0));
    EXPECT_EQ(Text(document), "<r><a>x</a><b>1 &lt; 2</b><c><d/></c></r>");
    ASSERT_TRUE(document.FindElement(u"/r/c"));
    // Replacing the content of c would drop its child element d, so the call is refused. Position
    // 0 is refused as well while an element is current.
    EXPECT_FALSE(document.SetElementTextAt(document.GetCurrentPosition(), u"y", 0));
    EXPECT_FALSE(document.SetElementTextAt(0, u"y", 0));
    ASSERT_TRUE(document.FindChildElement(u"d"));
    // The cursor stays on c; the edit is aimed at d through the child position.
    ASSERT_TRUE(document.SetElementTextIntAt(document.GetChildPosition(), -5));
    EXPECT_EQ(Text(document), "<r><a>x</a><b>1 &lt; 2</b><c><d>-5</d></c></r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, CdataSplitsAtItsTerminator) {
    CXmlDocument document = ParsedDocument("<r/>");
    ASSERT_TRUE(document.FindElement(u"r"));
    // A CDATA section cannot contain its own terminator, so the text is cut inside it: the first
    // section ends with the two square brackets and the second begins with the angle bracket.
    // Reading joins both again.
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"a]]>b", XmlEditCdata));
    EXPECT_EQ(Text(document), "<r><![CDATA[a]]]]><![CDATA[>b]]></r>");
    CXmlDocument reread = ParsedDocument(Text(document));
    ASSERT_TRUE(reread.FindElement(u"r"));
    EXPECT_EQ(U8(reread.GetElementText()), "a]]>b");
    // Two terminators in a row need two cuts, which makes three sections.
    EXPECT_EQ(U8(EncodeCdata(u"]]>]]>")), "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
}

TEST(XmlEditTest, NewSiblingLandsBeforeTheNextTag) {
    CXmlDocument document = ParsedDocument("<r>\r\n  <a/>\r\n  <b/>\r\n</r>");
    ASSERT_TRUE(document.FindElement(u"r/a"));
    // The new element goes directly before the tag of b, so it takes over the two spaces of
    // indentation, and its own line break puts b at the start of a line.
    ASSERT_TRUE(document.AddElement(u"c", {}, 0));
    EXPECT_EQ(Text(document), "<r>\r\n  <a/>\r\n  <c/>\r\n<b/>\r\n</r>");
    EXPECT_EQ(U8(document.GetNodeName()), "c");
    ASSERT_TRUE(document.AddElement(u"last", u"t", 0));
    EXPECT_EQ(Text(document), "<r>\r\n  <a/>\r\n  <c/>\r\n<last>t</last>\r\n<b/>\r\n</r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, OptionsOfNewElements) {
    CXmlDocument document = ParsedDocument("<r><z/></r>");
    ASSERT_TRUE(document.FindElement(u"r/z"));
    ASSERT_TRUE(document.AddElement(u"before", {}, XmlEditBefore | XmlEditNoLineBreak));
    // The element added before z has become current, so z must be found again before something can
    // go behind it.
    ASSERT_TRUE(document.FindElement(u"/r/z"));
    ASSERT_TRUE(document.AddElement(u"s", {}, XmlEditSpaceBeforeSlash | XmlEditNoLineBreak));
    ASSERT_TRUE(document.AddElement(u"open", {}, XmlEditStartTagOnly | XmlEditNoLineBreak));
    EXPECT_NE(document.GetElementEntry(document.GetCurrentPosition())->flags & XmlEntryNoEndTag,
              0u);
    // A start tag alone has no end to close a text with, so the combination is refused.
    EXPECT_FALSE(document.AddElement(u"bad", u"text", XmlEditStartTagOnly));
    EXPECT_EQ(Text(document), "<r><before/><z/><s /><open></r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, NodesOfEveryKind) {
    CXmlDocument document = ParsedDocument("<r><a/></r>");
    ASSERT_TRUE(document.FindElement(u"r/a"));
    // Each inserted node becomes current, so the next insertion lands behind it and the calls
    // build up the text in order.
    ASSERT_TRUE(document.InsertNodeAfter(XmlNodeComment, u" note ", 0));
    EXPECT_EQ(document.GetNodeKind(), static_cast<uint32_t>(XmlNodeComment));
    EXPECT_EQ(U8(document.GetNodeName()), "#comment");
    ASSERT_TRUE(document.InsertNodeAfter(XmlNodeText, u"x<y", 0));
    ASSERT_TRUE(document.InsertNodeAfter(XmlNodeCdata, u"raw", 0));
    ASSERT_TRUE(document.InsertNodeAfter(XmlNodeElement, u"e", 0));
    EXPECT_EQ(U8(document.GetNodeName()), "e");
    ASSERT_TRUE(document.AddElement(u"f", {}, XmlEditNoLineBreak));
    // A lone end tag cannot be inserted, nor can content that would end its own node early. Unlike
    // SetElementTextAt with XmlEditCdata, a CDATA insertion does not split the text but refuses
    // it.
    EXPECT_FALSE(document.InsertNodeAfter(XmlNodeLoneEndTag, u"x", 0));
    EXPECT_FALSE(document.InsertNodeAfter(XmlNodeCdata, u"a]]>b", 0));
    EXPECT_FALSE(document.InsertNodeAfter(XmlNodeComment, u"a-->b", 0));
    EXPECT_FALSE(document.InsertNodeAfter(XmlNodeInstruction, u"a?>b", 0));
    EXPECT_FALSE(document.InsertNodeAfter(XmlNodeElement, u"a b", 0));
    EXPECT_EQ(Text(document), "<r><a/><!-- note -->x&lt;y<![CDATA[raw]]><e/><f/>\r\n</r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, NodeTextIsReplaced) {
    CXmlDocument document = ParsedDocument("<r><a/><!--old--><b/></r>");
    ASSERT_TRUE(document.FindElement(u"r"));
    ASSERT_TRUE(document.EnterElement());
    ASSERT_EQ(document.FindNextNode(XmlNodeComment), static_cast<uint32_t>(XmlNodeComment));
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"new text", 0));
    EXPECT_EQ(Text(document), "<r><a/><!--new text--><b/></r>");
    EXPECT_EQ(U8(document.GetElementText()), "new text");
    // The comment grew by five characters, moving b from offset 17 to 22. The step finds b only if
    // the cursor's own extent was updated with the text.
    ASSERT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeElement));
    EXPECT_EQ(U8(document.GetNodeName()), "b");
    ExpectIndexMatchesText(document);
}

TEST(XmlEditTest, RefusedEditsChangeNothing) {
    CXmlDocument document = ParsedDocument("<r><a/></r>");
    // A copy of its own, so that later edits cannot change what is compared.
    const std::u16string before = document.GetDocumentText();
    EXPECT_FALSE(document.AddElement(u"b", {}, XmlEditChild));  // no current element
    EXPECT_FALSE(document.AddElement(nullptr, {}, 0));
    EXPECT_FALSE(document.AddElement(u"", {}, 0));
    EXPECT_FALSE(document.AddElement(u"a>b", {}, 0));
    EXPECT_FALSE(document.AddElement(u"1a", {}, 0));
    ASSERT_TRUE(document.FindElement(u"r"));
    EXPECT_FALSE(document.SetAttributeUtf8("a b", "1"));
    // Written out as it stands, this name would add two attributes instead of one.
    EXPECT_FALSE(document.SetAttributeUtf8("a=\"x\" b", "1"));
    EXPECT_FALSE(document.SetAttributeAt(12345, u"a", u"1", 0));
    // r contains the element a, so its content may not be replaced by text.
    EXPECT_FALSE(document.SetElementTextAt(document.GetCurrentPosition(), u"t", 0));
    EXPECT_EQ(document.GetDocumentText(), before);
    EXPECT_EQ(document.GetDocumentFlags() & XmlDocModified, 0u);
}

TEST(XmlEditTest, EditsKeepTheIndexOfADeepDocumentInStep) {
    CXmlDocument document = ParsedDocument(
        "<?xml version=\"1.0\"?>\r\n<r>\r\n <a k=\"1\"><b><c/></b><b2/></a>\r\n "
        "<d>t</d>\r\n</r>\r\n");
    ASSERT_TRUE(document.FindElement(u"/r/a/b/c"));
    // Adds 308 characters inside c, the deepest element: a space, the name, the equals sign, two
    // quotes and the value. The lengths of b, a and r must grow by as much, and b2 and d must
    // shift.
    ASSERT_TRUE(document.SetAttributeUtf8("long", std::string(300, 'x')));
    ASSERT_TRUE(document.AddElement(u"c2", u"v", 0));
    ASSERT_TRUE(document.FindElement(u"/r/a"));
    // Here the text shrinks instead, by the one character of the old value.
    ASSERT_TRUE(document.SetAttributeUtf8("k", ""));
    ASSERT_TRUE(document.AddElement(u"a2", {}, XmlEditBefore));
    ASSERT_TRUE(document.FindElement(u"/r/d"));
    ASSERT_TRUE(document.SetElementTextAt(document.GetCurrentPosition(), u"", 0));
    // The call before emptied d, so this adds a child to an element that has lost its text.
    ASSERT_TRUE(document.AddElement(u"in", {}, XmlEditChild));
    ExpectIndexMatchesText(document);
    EXPECT_TRUE(document.IsDocumentWellFormed());
}

}  // namespace
