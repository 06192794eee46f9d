// Texts built to hurt: deep nesting, huge tags, stray markup, cut-off files and a stale index.
// Nothing here may crash or read outside the text (the sanitizer builds check the latter), and
// nothing may take time that grows with the square of the input.

#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/core/foundation/XmlTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

// Runs the queries and edits that take outside input over whatever the document holds.
void Exercise(CXmlDocument& document) {
    // Results are ignored throughout, since many of these calls are bound to fail on broken
    // markup. Queries come first, then inserts, then deletions, so that the early calls still see
    // the parsed text.
    document.FindElement(nullptr);
    document.GetAttribute(u"a");
    document.GetElementText();
    document.GetNodeName();
    document.FindChildElement(u"//b");
    document.EnterElement();
    // A mask of 0 accepts every kind of node, error nodes included, so 0 comes back only when the
    // level is used up. The loop ends only if each call moves forward.
    while (document.FindNextNode(0) != 0) {
        document.GetNodeName();
        document.GetElementText();
        document.GetAttributeNameAt(0);
    }
    document.LeaveElement();
    document.FindElement(u"//*[@a='1']");
    document.BuildElementPath(document.GetCurrentPosition());
    document.GetOuterMarkupAt(document.GetCurrentPosition());
    document.SetAttributeUtf8("n", "v");
    document.AddElement(u"x", u"t", XmlEditChild);
    document.AddElement(u"y", {}, 0);
    document.InsertNodeAfter(XmlNodeComment, u"c", 0);
    document.SetElementTextAt(document.GetCurrentPosition(), u"z", 0);
    document.DeleteAttributeAt(document.GetCurrentPosition(), u"n");
    document.GetIndentedDocument(2);
    document.DeleteNode();
    document.DeleteElement();
}

TEST(XmlHostileTest, DeepUnendedNesting) {
    std::string text;
    for (int i = 0; i < 300000; ++i) {
        text += "<a>";
    }
    CXmlDocument document = ParsedDocument(text);
    // All of them end up side by side at the top level.
    EXPECT_EQ(U8(document.GetResultText()), "Root element has sibling");
    EXPECT_EQ(document.GetElementCount(), 300000);
    // Positions start at 1 in document order, so the last of 300,000 elements is number 300000.
    const XmlElementEntry& last = *document.GetElementEntry(300000);
    EXPECT_EQ(last.parent, 0);
    EXPECT_EQ(last.Level(), 0u);
    ExpectIndexMatchesText(document);
    Exercise(document);
}

// 100,000 properly closed levels, so any step that recursed once per level would need a very deep
// call stack.
TEST(XmlHostileTest, DeepNestingThatEnds) {
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) {
        text += "<a>";
    }
    for (int i = 0; i < kDepth; ++i) {
        text += "</a>";
    }
    CXmlDocument document = ParsedDocument(text);
    EXPECT_TRUE(document.IsDocumentWellFormed());
    // Levels stop at the largest the entry can hold.
    EXPECT_EQ(document.GetElementEntry(kDepth)->Level(), static_cast<uint32_t>(XmlEntryLevelMask));
    // The number counts matches in document order over the whole text, so the 100,000th a is the
    // innermost one.
    ASSERT_TRUE(document.FindElement(u"//a[100000]"));
    EXPECT_EQ(document.GetCurrentPosition(), kDepth);
    ASSERT_TRUE(document.AddElement(u"deepest", u"v", XmlEditChild));
    // Each level adds "/a", two characters, and "/deepest" adds 8, which makes 200,008. The path
    // has to come from the chain of parents, because the stored level stops growing long before
    // this depth.
    EXPECT_EQ(document.BuildElementPath(document.GetChildPosition()).size(),
              2u * kDepth + std::string("/deepest").size());
    ExpectIndexMatchesText(document);
}

// 200,000 end tags close nothing while 100,000 elements are open. Climbing through all open
// elements for each of them would take 20 billion steps.
TEST(XmlHostileTest, ManyStrayEndTagsUnderDeepNesting) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        // The names run from a=0 to a=6, so the "</a=9>" tags below never have an exact partner.
        text += "<a=" + std::to_string(i % 7) + ">";
    }
    for (int i = 0; i < 100000; ++i) {
        text += "</a=9></b>";
    }
    text += "</a></a>";
    CXmlDocument document = ParsedDocument(text);
    // Entry 0 stands for the document itself and carries the flag that says something in the text
    // was wrong.
    EXPECT_NE(document.GetElementEntry(0)->flags & XmlEntryDocumentError, 0u);
    EXPECT_EQ(document.GetElementCount(), 100000);
    // The two "</a>" closed the two innermost elements.
    EXPECT_EQ(document.GetElementEntry(100000)->endTagLength, 4);
    EXPECT_EQ(document.GetElementEntry(99999)->endTagLength, 4);
    EXPECT_EQ(document.GetElementEntry(99998)->endTagLength, 0);
    ExpectIndexMatchesText(document);
}

TEST(XmlHostileTest, HugeAttributeCount) {
    std::string text = "<r";
    for (int i = 0; i < 200000; ++i) {
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    text += " last>x</r>";
    CXmlDocument document = ParsedDocument(text);
    ASSERT_TRUE(document.FindElement(u"r"));
    EXPECT_EQ(document.GetAttributeUtf8("a199999"), "199999");
    EXPECT_TRUE(document.FindAttribute(u"last"));
    ASSERT_TRUE(document.SetAttributeUtf8("new", "1"));
    // Names are compared whole: a5 must not be taken for a50 or a5000, which begin the same way.
    ASSERT_TRUE(document.SetAttributeUtf8("a5", "five"));
    EXPECT_EQ(document.GetAttributeUtf8("new"), "1");
    EXPECT_EQ(document.GetAttributeUtf8("a5"), "five");
    // a0 to a199999 take the numbers 0 to 199999, so "last" is number 200000, and the added
    // attribute comes after it.
    EXPECT_EQ(U8(document.GetAttributeNameAt(200000)), "last");
    EXPECT_GT(document.GetIndentedDocument(1).size(), text.size());
    ExpectIndexMatchesText(document);
}

TEST(XmlHostileTest, HugeTagsAndNames) {
    const std::string name(3000, 'n');
    CXmlDocument document =
        ParsedDocument("<r><" + name + ">t</" + name + std::string(5000, ' ') + "></r>");
    EXPECT_TRUE(document.IsDocumentWellFormed());
    ASSERT_TRUE(document.FindElement(U16("r/" + name).c_str()));
    // The end tag is "</", 3,000 name characters, 5,000 spaces and ">", which makes 8,003.
    // Whitespace before the closing bracket counts towards its length.
    EXPECT_EQ(document.GetElementEntry(document.GetCurrentPosition())->endTagLength, 3000 + 5003);
    EXPECT_EQ(U8(document.GetElementText()), "t");
}

TEST(XmlHostileTest, EveryPrefixOfARealFileParses) {
    const std::string bytes =
        ReadFile(XmlTestData("RunDefinition.xml")) + ReadFile(XmlTestData("Results.html"));
    const std::u16string text = U16(bytes);
    // The bounds take in both the empty text and the complete one. Cuts fall between UTF-16 units,
    // so they can land inside a tag, a reference or a comment.
    for (size_t length = 0; length <= text.size(); ++length) {
        // A new document for each prefix keeps the cursor and edits of one round out of the next.
        CXmlDocument document;
        document.SetDocumentString(text.substr(0, length));
        Exercise(document);
    }
}

TEST(XmlHostileTest, RandomMarkup) {
    static const char* const kPieces[] = {"<",    ">",    "/",         "a",   "b",
                                          " ",    "=",    "\"",        "'",   "<!--",
                                          "-->",  "<?",   "?>",        "&",   ";",
                                          "amp",  "#x",   "<!",        "[",   "<![CDATA[",
                                          "]]>",  "\r\n", "\xC3\xA9",  "<a>", "</a>",
                                          "<b/>", "x=1",  "<!DOCTYPE", "&#",  "\xF0\x9F\x98\x80"};
    // The fixed seed repeats the same texts on every run with a given standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += kPieces[piece(random)];
        }
        CXmlDocument document = ParsedDocument(text);
        // Copied before Exercise, which changes the document's own text.
        const std::u16string before = document.GetDocumentText();
        Exercise(document);
        if (before.find(u'<') == std::u16string::npos) {
            continue;
        }
        // Elements inserted into a well-formed text keep the index in step with the text.
        if (ParsedDocument(text).IsDocumentWellFormed()) {
            ExpectIndexMatchesText(document);
        }
    }
}

TEST(XmlHostileTest, StaleIndexAfterReplacedText) {
    CXmlDocument document = ParsedDocument("<r a=\"1\"><b>text</b><c/><d x='y'>t</d></r>");
    ASSERT_TRUE(document.FindElement(u"r/d"));
    // Kept as a number because the index will no longer describe the text. The element d starts at
    // offset 24.
    const int32_t d = document.GetCurrentPosition();
    // Thirty of the 42 characters give way to one, leaving 13, while the index still places d at
    // 24, beyond the new end. Every call below has to check its offsets against the text; getting
    // through them without a crash is the whole test.
    document.ReplaceText(0, 30, u"<");
    Exercise(document);
    document.GetAttributeAt(d, u"x");
    document.SetAttributeAt(d, u"x", u"1", 0);
    document.SetElementTextAt(d, u"v", 0);
    document.GetInnerMarkupAt(d);
    document.DeleteElementAt(d);
    document.FindElement(u"/r/b");
    document.SetElementValue(u"/r/q", u"1", 0);
    document.AddMarkupElement(u"<m/>", XmlEditChild);
    SUCCEED();
}

TEST(XmlHostileTest, PositionsFromOutside) {
    CXmlDocument document = ParsedDocument("<r><a/></r>");
    // The document uses positions 0 to 2, so 3 is the first one past the end; the others try the
    // sign and the extremes of the range.
    for (int32_t position : {-1, 3, 65536, 0x7FFFFFFF, -0x7FFFFFFF}) {
        EXPECT_EQ(document.GetElementEntry(position), nullptr);
        EXPECT_EQ(U8(document.GetAttributeAt(position, u"a")), "");
        EXPECT_EQ(U8(document.GetElementTextAt(position)), "");
        EXPECT_EQ(U8(document.BuildElementPath(position)), "");
        EXPECT_EQ(U8(document.GetOuterMarkupAt(position)), "");
        EXPECT_FALSE(document.SetAttributeAt(position, u"a", u"1", 0));
        EXPECT_FALSE(document.SetElementTextAt(position, u"1", 0));
        EXPECT_EQ(document.DeleteElementAt(position), 0);
        EXPECT_FALSE(document.DeleteAttributeAt(position, u"a"));
    }
    // None of the refused edits may have touched the text.
    EXPECT_EQ(document.GetDocumentUtf8(), "<r><a/></r>");
}

TEST(XmlHostileTest, TextWithZeroUnits) {
    CXmlDocument document;
    // The length is passed explicitly because a constructor given only the pointer would stop at
    // the first zero, after 6 units. All 19 units count, and the zeros are ordinary characters to
    // the parser.
    document.SetDocumentString(std::u16string(u"<r a=\"\0\">\0<b/>\0</r>", 19));
    EXPECT_TRUE(document.IsDocumentWellFormed());
    Exercise(document);
}

TEST(XmlHostileTest, CutOffFiles) {
    TempDir folder;
    const auto file = folder.Path() / "cut.xml";
    const std::string cases[] = {
        "<a>\xE2\x82",                                      // UTF-8 sequence cut off at the end
        "\xEF\xBB\xBF<a>\xF0\x9F",                          // the same after a mark
        "\xFF\xFE<\0a\0>\0\x3D\xD8",                        // UTF-16 ending in half a pair
        "\xFE\xFF\0<\0a\0",                                 // big-endian, odd byte
        std::string(1023, ' ') + "<a>\xC3\xA9</a>",         // a sequence across the first 1,024
        "<?xml version=\"1.0\" encoding=\"UTF-32\"?>\x01",  // UTF-32 cut off
        "\xFF\xFE",
    };
    for (const std::string& bytes : cases) {
        WriteFile(file, bytes);
        CXmlDocument document;
        // The result is not checked, since a damaged file may or may not load. Whatever the
        // document holds afterwards must survive Exercise and still be savable.
        document.Load(file);
        Exercise(document);
        EXPECT_TRUE(document.Save(folder.Path() / "out.xml"));
    }
}

}  // namespace
