/*
 * Checks how CXmlDocument turns text into an index of element entries and how its cursor then
 * moves. Most tests parse a literal, step with FindElement, EnterElement, LeaveElement or
 * FindNextNode, and read names, texts, attributes or raw entries where the cursor stands.
 * Malformed text is still indexed, so it can be searched while the first problem is kept as a
 * message. Positions are index numbers, with 0 for the document's own entry and also for having no
 * current element, whereas lengths and offsets count characters of the text.
 */
#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/foundation/XmlTestSupport.h"

namespace {

// The result is compared with the whole message, so it is empty for text without a problem;
// wellFormed must match both the return value of the parse and the later query.
struct ParseCase {
    const char* text;
    const char* result;
    bool wellFormed;
};

class ParseDocumentTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDocumentTest, ReportsTheFirstProblem) {
    const ParseCase& c = GetParam();
    CXmlDocument document;
    EXPECT_EQ(document.SetDocumentUtf8(c.text), c.wellFormed);
    EXPECT_EQ(U8(document.GetResultText()), c.result);
    EXPECT_EQ(document.IsDocumentWellFormed(), c.wellFormed);
}

// Offsets count from 0. A mismatch message gives the start tag's offset at its bracket but the end
// tag's at its slash: in the third case the end tag of a begins at 6 and is reported at 7. The
// other messages use the bracket. A broken comment tag outside any element yields only the missing
// root message, while the same tag inside r gets a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDocumentTest,
    ::testing::Values(
        ParseCase{"", "Empty document", false},
        ParseCase{"<?xml version=\"1.0\"?>\r\n<a x=\"1\"><!-- c --><b/>t<![CDATA[x]]></a>\r\n", "",
                  true},
        ParseCase{"<a><b></a>", "End tag 'a' at offset 7 does not match start tag 'b' at offset 3",
                  false},
        ParseCase{"<a></b></a>", "No start tag for end tag 'b' at offset 3", false},
        ParseCase{"<a>", "Element 'a' at offset 0 not ended", false},
        // Unended elements set their children free: three elements at the top level.
        ParseCase{"<a><b><c>", "Root element has sibling", false},
        ParseCase{"<r><a><b></r>",
                  "End tag 'r' at offset 10 does not match start tag 'b' at offset 6", false},
        ParseCase{"<a/><b/>", "Root element has sibling", false},
        ParseCase{"just text", "No root element", false},
        ParseCase{"<!-x>", "No root element", false},
        ParseCase{"<r><!-x></r>", "Incorrect comment tag at offset 3", false},
        ParseCase{"<r>< x></r>", "Incorrect tag name character at offset 3", false},
        ParseCase{"<r><!x></r>", "Incorrect ! tag at offset 3", false},
        ParseCase{"<r><![x></r>", "Incorrect tag at offset 3", false},
        ParseCase{"<r><a", "Element tag at offset 3 unterminated", false},
        ParseCase{"<r></r", "Element end tag at offset 3 unterminated", false},
        ParseCase{"<r><!-- x", "Comment at offset 3 unterminated", false},
        ParseCase{"<r><![CDATA[x", "CDATA Section at offset 3 unterminated", false},
        ParseCase{"<r><?pi x", "Processing instruction at offset 3 unterminated", false},
        ParseCase{"<r><!DOCTYPE x", "Doctype at offset 3 unterminated", false},
        ParseCase{"<r><", "tag at offset 3 unterminated", false},
        // Only the first message stays.
        ParseCase{"<r></x><!x></r>", "No start tag for end tag 'x' at offset 3", false},
        ParseCase{"<html><body><br><p>x</p></body></html>",
                  "End tag 'body' at offset 25 does not match start tag 'br' at offset 12",
                  false}));

// A document that was never given a text reports the same message and state as one parsed from an
// empty string.
TEST(XmlDocumentTest, NewDocumentIsEmpty) {
    CXmlDocument document;
    EXPECT_FALSE(document.FindElement(nullptr));
    EXPECT_FALSE(document.IsDocumentWellFormed());
    EXPECT_EQ(U8(document.GetResultText()), "Empty document");
    EXPECT_EQ(document.GetElementCount(), 0);
    EXPECT_EQ(document.GetDocumentFlags(), 0u);
}

TEST(XmlDocumentTest, UnendedElementKeepsItsStartTagAndLetsItsChildrenGo) {
    CXmlDocument document = ParsedDocument("<a><b></a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    const int32_t a = document.GetCurrentPosition();
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"b"));
    const XmlElementEntry& b = *document.GetElementEntry(document.GetCurrentPosition());
    EXPECT_NE(b.flags & XmlEntryNoEndTag, 0u);
    // These three characters are the start tag alone. The end tag that follows closes a, whose
    // length is 3 + 3 + 4 = 10, and b is left without an end.
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.startTagLength, 3);
    EXPECT_EQ(b.endTagLength, 0);
    EXPECT_EQ(document.GetElementEntry(a)->length, 10);
    EXPECT_EQ(document.GetElementEntry(a)->endTagLength, 4);
    // Entry 0 stands for the document as a whole and carries an error flag for the problem found
    // inside a.
    EXPECT_NE(document.GetElementEntry(0)->flags & XmlEntryDocumentError, 0u);
}

TEST(XmlDocumentTest, ChildrenOfUnendedElementsBecomeTheirFollowingSiblings) {
    // Neither u nor v has an end tag, so neither can span what comes after its start tag: c and d,
    // written behind v, end up beside it as children of r, in text order.
    CXmlDocument document = ParsedDocument("<r><u><v><c/><d>x</d></r>");
    EXPECT_EQ(U8(document.GetResultText()),
              "End tag 'r' at offset 22 does not match start tag 'v' at offset 6");
    ASSERT_TRUE(document.FindElement(u"r"));
    ASSERT_TRUE(document.EnterElement());
    std::string names;
    int32_t last = 0;
    while (document.FindElement(nullptr)) {
        names += U8(document.GetNodeName()) + " ";
        const XmlElementEntry& e = *document.GetElementEntry(document.GetCurrentPosition());
        // r is at level 0, so a 1 for v shows that it was not made a child of u either.
        EXPECT_EQ(e.Level(), 1u);
        EXPECT_EQ(e.firstChild, 0);
        last = document.GetCurrentPosition();
    }
    EXPECT_EQ(names, "u v c d ");
    const XmlElementEntry& r = *document.GetElementEntry(document.GetParentPosition());
    // The first child's previousSibling holds the last child, so the end of the list is one step
    // away from r.firstChild. Code that walks backwards must not expect a 0 there.
    EXPECT_EQ(document.GetElementEntry(r.firstChild)->previousSibling, last);
    EXPECT_EQ(U8(document.GetElementTextAt(last)), "x");
    ExpectIndexMatchesText(document);
}

TEST(XmlDocumentTest, LoneEndTagStaysAndTheElementEndsAtItsOwn) {
    CXmlDocument document = ParsedDocument("<a></b></a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    const XmlElementEntry& a = *document.GetElementEntry(document.GetCurrentPosition());
    // 3 + 4 + 4: the stray end tag of b counts as content of a, which closes at its own end tag.
    EXPECT_EQ(a.length, 11);
    EXPECT_NE(a.flags & XmlEntryContainsError, 0u);
    // Nothing follows a at the top level. The failed step leaves a current, and the EnterElement
    // call below relies on that.
    EXPECT_EQ(document.FindNextNode(0), 0u);
    ASSERT_TRUE(document.EnterElement());
    // The stray tag is a node of its own kind, named after the element it claims to end.
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeLoneEndTag));
    EXPECT_EQ(U8(document.GetNodeName()), "b");
}

TEST(XmlDocumentTest, QuotedGreaterThanStaysInsideTheValue) {
    CXmlDocument document = ParsedDocument("<a x=\"1>2\"/>");
    EXPECT_TRUE(document.IsDocumentWellFormed());
    ASSERT_TRUE(document.FindElement(u"a"));
    EXPECT_EQ(U8(document.GetAttribute(u"x")), "1>2");
    // All 12 characters belong to the tag; ending it at the first closing bracket would give 8.
    EXPECT_EQ(document.GetElementEntry(document.GetCurrentPosition())->length, 12);
}

TEST(XmlDocumentTest, ValuelessAndUnquotedAttributes) {
    CXmlDocument document = ParsedDocument("<input hidden value=abc>");
    ASSERT_TRUE(document.FindElement(u"input"));
    EXPECT_TRUE(document.FindAttribute(u"hidden"));
    // An attribute written without a value reads as its own name, not as an empty string.
    EXPECT_EQ(U8(document.GetAttribute(u"hidden")), "hidden");
    EXPECT_EQ(U8(document.GetAttribute(u"value")), "abc");
    EXPECT_FALSE(document.FindAttribute(u"missing"));
    EXPECT_EQ(U8(document.GetAttribute(nullptr)), "");
}

TEST(XmlDocumentTest, AttributeValuesAreDecoded) {
    CXmlDocument document = ParsedDocument("<a t=\"&lt;x&gt; &amp; &eacute;&#33;\"/>");
    ASSERT_TRUE(document.FindElement(nullptr));
    // The name eacute is not among the five that XML predefines, and nothing declares it here, yet
    // it is decoded, as is character number 33.
    EXPECT_EQ(U8(document.GetAttribute(u"t")), "<x> & \xC3\xA9!");
    EXPECT_EQ(document.GetAttributeUtf8("t"), "<x> & \xC3\xA9!");
}

TEST(XmlDocumentTest, PathsFindElements) {
    CXmlDocument document = ParsedDocument("<a><b/><c/><b x=\"1\"/></a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    ASSERT_TRUE(document.EnterElement());
    // The index counts only elements of the given name: c is passed over, so b[2] is the third
    // child.
    ASSERT_TRUE(document.FindElement(u"b[2]"));
    EXPECT_EQ(U8(document.GetAttribute(u"x")), "1");
    const int32_t second = document.GetCurrentPosition();

    // A new parse puts the cursor back at the top. The same text gives the same index numbers, so
    // the saved position can still be compared.
    document.SetDocumentUtf8("<a><b/><c/><b x=\"1\"/></a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    ASSERT_TRUE(document.EnterElement());
    ASSERT_TRUE(document.FindElement(u"b[@x='1']"));
    EXPECT_EQ(document.GetCurrentPosition(), second);
    // An absolute path, wherever the cursor stands.
    ASSERT_TRUE(document.FindElement(u"/a/c"));
    EXPECT_EQ(U8(document.GetNodeName()), "c");
    EXPECT_EQ(document.GetParentPosition(), document.GetElementEntry(0)->firstChild);
}

struct PathCase {
    const char* path;
    const char* foundId;  // the "id" attribute of the element found, "" for none
};

class PathRulesTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRulesTest, FromTheTopLevel) {
    CXmlDocument document = ParsedDocument(
        "<r id=\"r\">"
        "<a id=\"a1\"><b id=\"b1\"/><b id=\"b2\" k=\"x&amp;y\"><c id=\"c1\"/></b></a>"
        "<a id=\"a2\"><c id=\"c2\"/></a>"
        "<d id=\"d1\" flag/>"
        "</r>");
    const bool found = document.FindElement(U16(GetParam().path).c_str());
    EXPECT_EQ(found ? U8(document.GetAttribute(u"id")) : "", GetParam().foundId);
}

// A step takes the first match and is not retried: a search for a/c at any depth stops at a1,
// which has no c child, although a2 has one. A bracket test is part of the choice, so r/a[c]
// passes over a1 and finds a2. Numbers count from 1 among the elements matching the step, so [0]
// finds nothing, and c[2] at any depth counts through the whole document. Attribute values are
// compared decoded, and their quotes may be left out. An empty path takes the next element; an
// unclosed bracket finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRulesTest,
    ::testing::Values(PathCase{"r", "r"}, PathCase{"*", "r"}, PathCase{"", "r"}, PathCase{"x", ""},
                      PathCase{"r/a", "a1"}, PathCase{"r/a[2]", "a2"}, PathCase{"r/a[3]", ""},
                      PathCase{"r/a[0]", ""}, PathCase{"r/a/b[2]", "b2"}, PathCase{"r/*[3]", "d1"},
                      PathCase{"r/a/b[2]/c", "c1"},
                      // No backtracking: the first a's first b has no c.
                      PathCase{"r/a/b[1]/c", ""}, PathCase{"/r/a[2]/c", "c2"},
                      PathCase{"//c", "c1"}, PathCase{"//c[2]", "c2"}, PathCase{"//a/c", ""},
                      PathCase{"r/a[c]", "a2"}, PathCase{"r/a/b[c]", "b2"},
                      PathCase{"r/d[@flag]", "d1"}, PathCase{"r/a/b[@k]", "b2"},
                      PathCase{"r/a/b[@k='x&amp;y']", "b2"}, PathCase{"r/a/b[@k=\"x&y\"]", "b2"},
                      PathCase{"r/a/b[@id=b1]", "b1"}, PathCase{"r/a/b[@id='b3']", ""},
                      PathCase{"r/a[@id='a2']/c", "c2"}, PathCase{"r/a[", ""}));

TEST(XmlDocumentTest, SettingsKeysFollowTheFirstMatchOnly) {
    CXmlDocument document = ParsedDocument(
        "<settings><KTX><Other/></KTX><KTX><Decoders><Count>4</Count></Decoders></KTX>"
        "<Main><Decoders><Count>3</Count></Decoders></Main></settings>");
    EXPECT_TRUE(document.FindElementUtf8("/settings/Main/Decoders/Count"));
    EXPECT_EQ(U8(document.GetElementText()), "3");
    // The first KTX has no Decoders, and the second is not tried.
    EXPECT_FALSE(document.FindElementUtf8("/settings/KTX/Decoders/Count"));
    // The failed search did not move the cursor, which is still on the Count below Main.
    EXPECT_EQ(U8(document.GetElementText()), "3");
}

TEST(XmlDocumentTest, FindChildElementMovesToTheRootFirst) {
    CXmlDocument document = ParsedDocument("<a><b/></a>");
    // With no current element the root is made current first and b is looked for below it. The
    // match becomes the child position while the cursor itself stays on a.
    ASSERT_TRUE(document.FindChildElement(u"b"));
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_NE(document.GetChildPosition(), 0);
    EXPECT_EQ(document.GetCurrentPosition(), document.GetElementEntry(0)->firstChild);
    // A second call goes on from the child found before, and no other b follows it.
    EXPECT_FALSE(document.FindChildElement(u"b"));
}

TEST(XmlDocumentTest, EnterAndLeaveNeedSomethingToMoveTo) {
    CXmlDocument document = ParsedDocument("<a><b/></a>");
    // Entering needs a current element and leaving needs an entered one; both failures leave the
    // cursor at 0.
    EXPECT_FALSE(document.EnterElement());
    EXPECT_FALSE(document.LeaveElement());
    EXPECT_EQ(document.GetCurrentPosition(), 0);
    ASSERT_TRUE(document.FindElement(u"a"));
    ASSERT_TRUE(document.EnterElement());
    // Entering changes the parent only. The cursor stands before the first child until a search
    // moves it.
    EXPECT_EQ(document.GetCurrentPosition(), 0);
    ASSERT_TRUE(document.FindElement(nullptr));
    EXPECT_EQ(U8(document.GetNodeName()), "b");
    // Running past the last child fails but stays inside a, so the LeaveElement call below still
    // has somewhere to go.
    EXPECT_FALSE(document.FindElement(nullptr));
    ASSERT_TRUE(document.LeaveElement());
    EXPECT_EQ(U8(document.GetNodeName()), "a");
    EXPECT_EQ(U8(document.GetElementTextAt(document.GetChildPosition())), "");
    EXPECT_FALSE(document.LeaveElement());
}

TEST(XmlDocumentTest, ElementTextSkipsCommentsAndKeepsCdata) {
    CXmlDocument document = ParsedDocument("<a>x &amp; <!--c--><![CDATA[<y>]]></a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    // The comment adds nothing and does not end the text. References are decoded outside the CDATA
    // section, whose content is taken literally.
    EXPECT_EQ(U8(document.GetElementText()), "x & <y>");
    document.SetDocumentUtf8("<a><b/>t</a>");
    ASSERT_TRUE(document.FindElement(u"a"));
    // An element with a child element yields no text, not even the t that follows b.
    EXPECT_EQ(U8(document.GetElementText()), "");
    document.SetDocumentUtf8("<a>caf&eacute; &#x263A;</a>");
    EXPECT_EQ(U8(document.FindElementText(u"a")), "caf\xC3\xA9 \xE2\x98\xBA");
    EXPECT_EQ(U8(document.GetElementTextAt(0)), "");
}

TEST(XmlDocumentTest, PositionsCrossIntoTheNextPage) {
    std::string text = "<r>";
    // So many children push positions past 65535, the largest 16-bit value. r takes position 1 and
    // the child numbered i takes i + 2, which puts the last one at 70001.
    for (int i = 0; i < 70000; ++i) {
        text += "<e i=\"" + std::to_string(i) + "\"/>";
    }
    text += "</r>";
    CXmlDocument document = ParsedDocument(text);
    ASSERT_TRUE(document.IsDocumentWellFormed());
    EXPECT_EQ(document.GetElementCount(), 70001);
    ASSERT_TRUE(document.FindElement(u"r"));
    ASSERT_TRUE(document.EnterElement());
    int count = 0;
    while (document.FindElement(u"e")) {
        // Comparing i at each step catches a child that is skipped, repeated or out of order.
        ASSERT_EQ(document.GetAttributeUtf8("i"), std::to_string(count));
        ++count;
    }
    EXPECT_EQ(count, 70000);
    EXPECT_EQ(document.GetCurrentPosition(), 70001);
    ASSERT_TRUE(document.FindElement(u"/r/e[65535]"));
    // Paths count from 1, so child 65535 has i = 65534 and position 65534 + 2 = 65536.
    EXPECT_EQ(document.GetCurrentPosition(), 65536);
    EXPECT_EQ(document.GetAttributeUtf8("i"), "65534");
}

TEST(XmlDocumentTest, NodeNamesOfOtherNodes) {
    CXmlDocument document =
        ParsedDocument("<?xml version=\"1.0\"?><!DOCTYPE html><!--c--><r>t<![CDATA[d]]></x> </r>");
    // A mask of 0 accepts a node of any kind. Steps follow the text at one level, so the content
    // of r is reached only after EnterElement.
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeInstruction));
    EXPECT_EQ(U8(document.GetNodeName()), "xml");
    EXPECT_EQ(U8(document.GetAttribute(u"version")), "1.0");
    EXPECT_EQ(U8(document.GetElementText()), "xml version=\"1.0\"");
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeDoctype));
    EXPECT_EQ(U8(document.GetNodeName()), "html");
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeComment));
    EXPECT_EQ(U8(document.GetNodeName()), "#comment");
    EXPECT_EQ(U8(document.GetElementText()), "c");
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeElement));
    ASSERT_TRUE(document.EnterElement());
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeText));
    EXPECT_EQ(U8(document.GetNodeName()), "#text");
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeCdata));
    EXPECT_EQ(U8(document.GetNodeName()), "#cdata-section");
    EXPECT_EQ(U8(document.GetElementText()), "d");
    EXPECT_EQ(document.FindNextNode(0), static_cast<uint32_t>(XmlNodeLoneEndTag));
    // A text of one space is still ahead, but the mask admits only comments and elements, so the
    // result is 0.
    EXPECT_EQ(document.FindNextNode(XmlNodeComment | XmlNodeElement), 0u);
}

TEST(XmlDocumentTest, IgnoresNothingOfTheTextWhenReadingIt) {
    CXmlDocument document;
    const std::u16string text = u"<a>\u00e9\U0001F600</a>";
    document.SetDocumentString(text);
    EXPECT_EQ(document.GetDocumentText(), text);
    EXPECT_EQ(document.GetDocumentUtf8(), "<a>\xC3\xA9\xF0\x9F\x98\x80</a>");
    // Reading a text in must not look like an edit, so the modified flag stays clear.
    EXPECT_EQ(document.GetDocumentFlags() & XmlDocModified, 0u);
}

}  // namespace
