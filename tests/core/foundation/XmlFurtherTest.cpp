/*
 * Checks how CXmlDocument answers queries and carries out edits, on short texts whose offsets can
 * be counted by hand. Each test parses a literal with ParsedDocument, then moves a cursor made up
 * of a parent, a current element and a child; relative searches and inserts start from there. The
 * steps of a test therefore depend on one another: dropping or reordering one changes what the
 * next acts on. Tests that edit usually compare the exact text and call ExpectIndexMatchesText,
 * because element positions and markup have to change together.
 */
#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/foundation/XmlTestSupport.h"

namespace {

// The bracket number counts siblings of the same name only: the c between the two b elements is
// ignored, so the second b is b[2], not b[3]. A first sibling gets no number, as "/a/b" shows, and
// position 0 or an unused one such as 999 gives an empty path.
TEST(XmlFurtherTest, ElementPathsCountSiblingsOfTheSameName) {
    CXmlDocument document = ParsedDocument("<a><b/><c/><b><d/></b></a>");
    ASSERT_TRUE(document.FindElement(u"/a/b[2]/d"));
    const int32_t d = document.GetCurrentPosition();
    EXPECT_EQ(U8(document.BuildElementPath(d)), "/a/b[2]/d");
    EXPECT_EQ(U8(document.BuildElementPath(document.GetParentPosition())), "/a/b[2]");
    ASSERT_TRUE(document.FindElement(u"/a/b"));
    EXPECT_EQ(U8(document.BuildElementPath(document.GetCurrentPosition())), "/a/b");
    EXPECT_EQ(U8(document.BuildElementPath(0)), "");
    EXPECT_EQ(U8(document.BuildElementPath(999)), "");
}

TEST(XmlFurtherTest, WalksNodesOfTheLevel) {
    CXmlDocument document = ParsedDocument("<r> t <a><x/></a><!--c--><?p?><b/><1></r>");
    ASSERT_TRUE(document.FindElement(u"r"));
    ASSERT_TRUE(document.EnterElement());
    // The walk passes the text and the whole of a, including its child x, before it stops at the
    // comment. Positions follow document order (r 1, a 2, x 3, b 4), hence the 2 below.
    EXPECT_EQ(document.FindNextNode(XmlNodeComment), static_cast<uint32_t>(XmlNodeComment));
    // The element stepped over is the one before the node.
    EXPECT_EQ(document.GetCurrentPosition(), 2);
    EXPECT_EQ(document.FindNextNode(XmlNodeElement | XmlNodeError),
              static_cast<uint32_t>(XmlNodeElement));
    EXPECT_EQ(U8(document.GetNodeName()), "b");
    // A mask of 0 accepts any kind of node, here the malformed "<1>", which is reported as an
    // error node instead of ending the walk. The call after it returns 0 because the end tag of r
    // closes the level.
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeError));
    EXPECT_EQ(document.FindNextNode(0), 0u);
    ASSERT_TRUE(document.FindElement(u"/r/a"));
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(document.FindNextNode(XmlNodeText), 0u);
    document.SetDocumentUtf8("<r><e/></r>");
    ASSERT_TRUE(document.FindElement(u"r/e"));
    // An empty-element tag can still be entered; there is just no node inside to walk to.
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(document.FindNextNode(0), 0u);
}

TEST(XmlFurtherTest, SearchesBackwards) {
    CXmlDocument document =
        ParsedDocument("<r><a i=\"1\"/><b/><a i=\"2\"><c/><d/><c/></a><b/></r>");
    ASSERT_TRUE(document.FindElement(u"r"));
    ASSERT_TRUE(document.EnterElement());
    // Right after entering r no element is current, so the backward search starts at the last
    // child: it passes the final b and meets the a with i="2" first.
    ASSERT_TRUE(document.FindPreviousElement(u"a"));
    EXPECT_EQ(document.GetAttributeUtf8("i"), "2");
    ASSERT_TRUE(document.FindPreviousElement(u"a"));
    EXPECT_EQ(document.GetAttributeUtf8("i"), "1");
    EXPECT_FALSE(document.FindPreviousElement(nullptr));
    // The failed search above left the first a current, so this forward search goes on to the
    // second. Starting over would give the childless first a, and the next step would fail.
    ASSERT_TRUE(document.FindElement(u"a"));
    ASSERT_TRUE(document.FindPreviousChildElement(u"c"));
    const int32_t lastC = document.GetChildPosition();
    ASSERT_TRUE(document.FindPreviousChildElement(u"c"));
    EXPECT_NE(document.GetChildPosition(), lastC);
    EXPECT_FALSE(document.FindPreviousChildElement(u"c"));
    ASSERT_TRUE(document.LeaveElement());
    EXPECT_FALSE(document.FindPreviousChildElement(u"zz"));
}

TEST(XmlFurtherTest, CountsAndMarkup) {
    CXmlDocument document = ParsedDocument("<r>\r\n<a x='1' y=\"2\" z>in<b/></a>  \r\n<e/></r>");
    EXPECT_EQ(document.GetElementCount(), 4);
    ASSERT_TRUE(document.FindElement(u"r/a"));
    const int32_t a = document.GetCurrentPosition();
    // Outer markup runs past the end tag over the spaces and line break that follow it; inner
    // markup is just what stands between the tags.
    EXPECT_EQ(U8(document.GetOuterMarkupAt(a)), "<a x='1' y=\"2\" z>in<b/></a>  \r\n");
    EXPECT_EQ(U8(document.GetInnerMarkupAt(a)), "in<b/>");
    int32_t offset = 0;
    int32_t length = 0;
    int32_t contentOffset = 0;
    int32_t contentLength = 0;
    // The start tag begins at 5, after "<r>" and the line break, and is 17 long, so the content
    // begins at 5 + 17 = 22. The length is 17 + 6 + 4 = 27: unlike the outer markup, it leaves out
    // the trailing spaces and line break.
    ASSERT_TRUE(document.GetNodeRange(offset, length, contentOffset, contentLength));
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(length, 27);
    EXPECT_EQ(contentOffset, 22);
    EXPECT_EQ(contentLength, 6);
    // The range covers name, equals sign and quotes, while the content range covers the bare
    // value, one character here.
    ASSERT_TRUE(document.GetAttributeRange(u"y", offset, length, contentOffset, contentLength));
    EXPECT_EQ(U8(document.GetDocumentText().substr(static_cast<size_t>(offset),
                                                   static_cast<size_t>(length))),
              "y=\"2\"");
    EXPECT_EQ(contentLength, 1);
    ASSERT_TRUE(document.GetAttributeRange(u"z", offset, length, contentOffset, contentLength));
    EXPECT_EQ(length, 1);
    EXPECT_EQ(U8(document.GetAttributeNameAt(0)), "x");
    EXPECT_EQ(U8(document.GetAttributeNameAt(2)), "z");
    // Attributes are numbered from 0, so 3 is one past z, and gives an empty name.
    EXPECT_EQ(U8(document.GetAttributeNameAt(3)), "");
    ASSERT_TRUE(document.EnterElement());
    ASSERT_EQ(document.FindNextNode(XmlNodeText), static_cast<uint32_t>(XmlNodeText));
    ASSERT_TRUE(document.GetNodeRange(offset, length, contentOffset, contentLength));
    EXPECT_EQ(offset, 22);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(contentLength, 2);
}

TEST(XmlFurtherTest, DeletingTheOnlyChildEmptiesTheParent) {
    CXmlDocument document = ParsedDocument("<r><a/></r>");
    ASSERT_TRUE(document.FindElement(u"r/a"));
    ASSERT_TRUE(document.DeleteElement());
    EXPECT_EQ(Text(document), "<r></r>");
    // No sibling is left to take over, so the current position drops to 0 while r stays the
    // parent. The firstChild link of r has to be cleared too, or it would still name the deleted
    // element.
    EXPECT_EQ(document.GetCurrentPosition(), 0);
    EXPECT_EQ(document.GetNodeKind(), 0u);
    EXPECT_EQ(document.GetElementEntry(document.GetParentPosition())->firstChild, 0);
    EXPECT_EQ(document.GetElementCount(), 1);
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, DeletingElementsTakesTheirWhitespaceAndReusesPositions) {
    CXmlDocument document = ParsedDocument("<r>\r\n<a/>\r\n<b><c/><d/></b>\r\n<e/>\r\n</r>");
    ASSERT_TRUE(document.FindElement(u"r/b"));
    const int32_t b = document.GetCurrentPosition();
    ASSERT_TRUE(document.StorePosition(u"b", 0));
    ASSERT_TRUE(document.DeleteElement());
    // The line break after b goes with it and the one before it stays, so no blank line is left
    // between a and e.
    EXPECT_EQ(Text(document), "<r>\r\n<a/>\r\n<e/>\r\n</r>");
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_EQ(document.GetElementCount(), 3);
    EXPECT_EQ(document.GetElementEntry(b), nullptr);
    // A saved position inside deleted markup must not be recalled, because its number may soon
    // belong to another element.
    EXPECT_FALSE(document.RecallPosition(u"b", 0));
    ExpectIndexMatchesText(document);
    // Released positions are handed out again first.
    ASSERT_TRUE(document.AddElement(u"n", {}, 0));
    EXPECT_NE(document.GetElementEntry(document.GetCurrentPosition()), nullptr);
    // Parsing gave positions 1 to 6, and deleting b released 3, 4 and 5. A fresh position would be
    // 7, so a value below 6 shows that a released one was used.
    EXPECT_LT(document.GetCurrentPosition(), 6);
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, DeletingChildrenNodesAndAttributes) {
    CXmlDocument document = ParsedDocument("<r><a/><!--c--><b x=\"1\" y='2'/><c/></r>");
    // Nothing is current yet, so the search makes the root current and looks among its children;
    // the name check below confirms that r is current.
    ASSERT_TRUE(document.FindChildElement(u"c"));
    ASSERT_TRUE(document.DeleteChildElement());
    EXPECT_EQ(U8(document.GetElementTextAt(document.GetChildPosition())), "");
    EXPECT_EQ(U8(document.GetNodeName()), "r");
    // Deleting c made b, the element before it, the child, and entering r turns that child into
    // the current element.
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(U8(document.GetNodeName()), "b");
    const int32_t b = document.GetCurrentPosition();
    // One space goes with the attribute, so a single space remains before y.
    ASSERT_TRUE(document.DeleteAttributeAt(b, u"x"));
    EXPECT_FALSE(document.DeleteAttributeAt(b, u"x"));
    EXPECT_EQ(Text(document), "<r><a/><!--c--><b y='2'/></r>");
    // Removing the element leaves the comment before it current.
    ASSERT_TRUE(document.DeleteNode());
    EXPECT_EQ(document.GetNodeKind(), static_cast<uint32_t>(XmlNodeComment));
    ASSERT_TRUE(document.DeleteNode());
    EXPECT_EQ(document.GetNodeKind(), static_cast<uint32_t>(XmlNodeElement));
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_EQ(Text(document), "<r><a/></r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, DeletingAnElementAroundTheCursorMovesIt) {
    CXmlDocument document = ParsedDocument("<r><a><b><c/></b></a><z/></r>");
    ASSERT_TRUE(document.FindElement(u"r/a/b/c"));
    // This detour just fetches the position of a. The cursor then returns to c, so that the
    // deletion removes elements above the current one.
    ASSERT_TRUE(document.FindElement(u"/r/a"));
    const int32_t a = document.GetCurrentPosition();
    ASSERT_TRUE(document.FindElement(u"/r/a/b/c"));
    EXPECT_EQ(document.DeleteElementAt(a), 0);
    EXPECT_EQ(document.GetCurrentPosition(), 0);
    EXPECT_EQ(U8(document.GetElementTextAt(document.GetParentPosition())), "");
    // A null path takes any name, and the search resumes before the first child of r, giving z.
    // Had the parent dropped to the top level, r would be found instead.
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(U8(document.GetNodeName()), "z");
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, SavedPositions) {
    CXmlDocument document = ParsedDocument("<r><a><b/></a></r>");
    // Stored before any search, so recalling it later brings back the state with neither a current
    // element nor a parent.
    ASSERT_TRUE(document.StorePosition(u"top", 0));
    ASSERT_TRUE(document.FindElement(u"r/a"));
    ASSERT_TRUE(document.StorePosition(u"a", 0));
    ASSERT_TRUE(document.FindChildElement(u"b"));
    ASSERT_TRUE(document.StorePosition(u"child", 3));
    EXPECT_FALSE(document.SetPositionMapBuckets(5, 3));
    EXPECT_TRUE(document.SetPositionMapBuckets(1, 5));
    EXPECT_FALSE(document.SetPositionMapBuckets(1, 100000));
    EXPECT_FALSE(document.StorePosition(u"x", -1));

    ASSERT_TRUE(document.RecallPosition(u"top", 0));
    EXPECT_EQ(document.GetCurrentPosition(), 0);
    EXPECT_EQ(document.GetParentPosition(), 0);
    // The saved state includes the child: a is current again with b below it, and r is its parent.
    ASSERT_TRUE(document.RecallPosition(u"child", 3));
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_EQ(U8(document.BuildElementPath(document.GetChildPosition())), "/r/a/b");
    EXPECT_EQ(U8(document.BuildElementPath(document.GetParentPosition())), "/r");
    // This state was stored before a child had been found, so recalling it clears the child
    // position.
    ASSERT_TRUE(document.RecallPosition(u"a", 0));
    EXPECT_EQ(document.GetChildPosition(), 0);
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    // Overwritten under the same name.
    ASSERT_TRUE(document.FindElement(u"/r"));
    ASSERT_TRUE(document.StorePosition(u"a", 0));
    ASSERT_TRUE(document.RecallPosition(u"a", 0));
    EXPECT_EQ(U8(document.GetNodeName()), "r");
    EXPECT_FALSE(document.RecallPosition(u"none", 0));
    // Names belong to one map: "a" was stored in map 0 and is unknown in map 1.
    EXPECT_FALSE(document.RecallPosition(u"a", 1));
    // A new text forgets them all.
    document.SetDocumentUtf8("<r/>");
    EXPECT_FALSE(document.RecallPosition(u"a", 0));
}

TEST(XmlFurtherTest, MarkupFragments) {
    CXmlDocument document = ParsedDocument("<r><a/><z/></r>");
    ASSERT_TRUE(document.FindElement(u"r/a"));
    ASSERT_TRUE(document.AddMarkupElement(u"<m k=\"v\"><n>t</n><o/></m>", 0));
    EXPECT_EQ(U8(document.GetNodeName()), "m");
    EXPECT_EQ(Text(document), "<r><a/><m k=\"v\"><n>t</n><o/></m>\r\n<z/></r>");
    ExpectIndexMatchesText(document);
    EXPECT_TRUE(document.FindElement(u"/r/m/n"));
    EXPECT_EQ(U8(document.GetElementText()), "t");

    const std::u16string before = document.GetDocumentText();
    // A fragment has to be exactly one complete element. An open comment, two elements side by
    // side and bare text are each refused, and the document text stays as it was.
    EXPECT_FALSE(document.AddMarkupElement(u"<p><!-- unterminated</p>", 0));
    EXPECT_FALSE(document.AddMarkupElement(u"<p/><q/>", 0));
    EXPECT_FALSE(document.AddMarkupElement(u"text", 0));
    EXPECT_EQ(document.GetDocumentText(), before);

    ASSERT_TRUE(document.FindElement(u"/r/z"));
    // Adding a child has to open up "<z/>" into a start and an end tag, as the text compared
    // further down shows.
    ASSERT_TRUE(document.AddMarkupElement(u"<c/>", XmlEditChild | XmlEditNoLineBreak));
    EXPECT_NE(document.GetChildPosition(), 0);
    ASSERT_TRUE(document.FindElement(u"/r/m"));
    // Inner markup, unlike an added fragment, may mix text with several elements. It replaces n
    // and o, whose positions must leave the index.
    ASSERT_TRUE(document.SetInnerMarkup(u"x<y/>z<w><v/></w>"));
    EXPECT_EQ(Text(document), "<r><a/><m k=\"v\">x<y/>z<w><v/></w></m>\r\n<z><c/></z></r>");
    EXPECT_FALSE(document.SetInnerMarkup(u"<broken>"));
    ExpectIndexMatchesText(document);
    ASSERT_TRUE(document.SetInnerMarkup(u""));
    EXPECT_EQ(Text(document), "<r><a/><m k=\"v\"></m>\r\n<z><c/></z></r>");
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, ElementValuesByPath) {
    CXmlDocument document = ParsedDocument("<settings><a><b>1</b></a></settings>");
    ASSERT_TRUE(document.SetElementValue(u"/settings/a/b", u"2", 0));
    // None of x, y and z exists, so the whole chain is created and the last one becomes current.
    // Without XmlEditNoLineBreak each new element gets line breaks around it.
    ASSERT_TRUE(document.SetElementValue(u"/settings/x/y/z", u"new", 0));
    EXPECT_EQ(U8(document.GetNodeName()), "z");
    // A numbered step cannot be created when it is missing, nor can a name containing a space.
    EXPECT_FALSE(document.SetElementValue(u"/settings/q[2]/z", u"v", 0));
    EXPECT_FALSE(document.SetElementValue(u"/settings/bad name", u"v", 0));
    ASSERT_TRUE(document.FindElement(u"/settings/a"));
    // The element a holds the child b, and the call is refused instead of wiping that child out.
    ASSERT_TRUE(document.SetElementValue(u"/settings/a", u"", 0) == false);
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.SetElementValue(u"b", u"3", 0));
    ASSERT_TRUE(document.AddElementInt(u"n", -7, XmlEditNoLineBreak));
    EXPECT_EQ(Text(document),
              "<settings><a><b>3</b><n>-7</n></a><x>\r\n<y>\r\n<z>new</z>\r\n</y>\r\n</x>\r\n"
              "</settings>");
    ExpectIndexMatchesText(document);
}

TEST(XmlFurtherTest, ReplacedTextIsNotIndexed) {
    CXmlDocument document = ParsedDocument("<r><a>x</a></r>");
    // "<r><a>" is 6 characters long, so offset 6 is the x.
    const std::u16string& text = document.ReplaceText(6, 1, u"longer");
    EXPECT_EQ(U8(text), "<r><a>longer</a></r>");
    EXPECT_NE(document.GetDocumentFlags() & XmlDocModified, 0u);
    // The text is 20 characters long, so offset 100 is pulled back to its end and the insertion
    // becomes an append.
    EXPECT_EQ(U8(document.ReplaceText(100, 5, u"!")), "<r><a>longer</a></r>!");
}

TEST(XmlFurtherTest, IndentedCopy) {
    CXmlDocument document = ParsedDocument(
        "<?xml version=\"1.0\"?><r a=\"x&amp;y\" b><c>  text </c><d><e/><!--n--></d><f>t<g/></f>"
        "<br></r>");
    // Text alone in an element is trimmed and stays on the tag's line, as in c, but beside an
    // element it gets its own line, as in f. References stay as written, and br, which has no end
    // tag, is not given one.
    EXPECT_EQ(U8(document.GetIndentedDocument(2)),
              "<?xml version=\"1.0\"?>\r\n"
              "<r a=\"x&amp;y\" b>\r\n"
              "  <c>text</c>\r\n"
              "  <d>\r\n"
              "    <e/>\r\n"
              "    <!--n-->\r\n"
              "  </d>\r\n"
              "  <f>\r\n"
              "    t\r\n"
              "    <g/>\r\n"
              "  </f>\r\n"
              "  <br>\r\n"
              "</r>\r\n");
    EXPECT_EQ(U8(ParsedDocument("<r><c/></r>").GetIndentedDocument(0x11)),
              "<r>\r\n\t<c/>\r\n</r>\r\n");
}

TEST(XmlFurtherTest, CopiesAreIndependent) {
    CXmlDocument original = ParsedDocument("<r><a/></r>");
    ASSERT_TRUE(original.FindElement(u"r"));
    ASSERT_TRUE(original.StorePosition(u"r", 0));
    CXmlDocument copy;
    copy = original;
    // This adds under r without a search first, so it relies on the assignment having copied the
    // current position as well as the text.
    ASSERT_TRUE(copy.AddElement(u"b", {}, XmlEditChild | XmlEditNoLineBreak));
    EXPECT_EQ(Text(original), "<r><a/></r>");
    EXPECT_EQ(Text(copy), "<r><a/><b/></r>");
    ASSERT_TRUE(copy.RecallPosition(u"r", 0));
    EXPECT_EQ(U8(copy.GetNodeName()), "r");
    ExpectIndexMatchesText(copy);
    ExpectIndexMatchesText(original);
}

}  // namespace
