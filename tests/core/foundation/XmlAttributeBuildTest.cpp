/*
 * Builds two documents in step, one through the UTF-8 setters and one through SetAttributeAt, and
 * compares their texts after each set. The first test crosses every start with every row of names
 * and values, then checks the index, the reads, one more edit and a fresh parse. The second builds
 * a list of 300 elements with the UTF-8 calls alone and reads it back from its text.
 */
#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/foundation/XmlTypes.h"
#include "tests/core/foundation/XmlTestSupport.h"

// Attributes set through the UTF-8 calls, which write the common case of building (a plain new
// attribute after those of the tag just listed) straight from the UTF-8 text, against the same
// attributes set through the UTF-16 call, which always lists and searches the tag: the texts,
// the indexes and every read must come out the same.

namespace {

using Sets = std::vector<std::pair<std::string, std::string>>;

// Ways to come to a current element: each leaves the element to be given attributes current.
struct Start {
    const char* what;
    // Runs once on each of the two new documents, so it must leave the same state both times.
    void (*make)(CXmlDocument& document);
};

const std::vector<Start> kStarts = {
    {"added empty",
     [](CXmlDocument& d) {
         d.AddElementUtf8("r", "");
         d.EnterElement();
         d.AddElementUtf8("e", "");
     }},
    {"added with text",
     [](CXmlDocument& d) {
         d.AddElementUtf8("r", "");
         d.EnterElement();
         d.AddElementUtf8("e", "t");
     }},
    {"start tag only",
     [](CXmlDocument& d) {
         d.AddElementUtf8("r", "");
         d.EnterElement();
         d.AddElement(u"e", u"", XmlEditStartTagOnly);
     }},
    {"added with a blank before the slash",
     [](CXmlDocument& d) {
         d.AddElementUtf8("r", "");
         d.EnterElement();
         d.AddElement(u"e", u"", XmlEditSpaceBeforeSlash);
     }},
    {"child added to the current element",
     [](CXmlDocument& d) {
         d.AddElementUtf8("r", "");
         // No EnterElement here: the flag puts e inside r, which is still the current element.
         d.AddElement(u"e", u"", XmlEditChild);
     }},
    {"parsed, blank before the slash",
     [](CXmlDocument& d) {
         // The tag already holds a, so a row that sets a replaces a parsed value instead of adding
         // one.
         d.SetDocumentUtf8("<r>\r\n<e a=\"1\" />\r\n<f/>\r\n</r>");
         d.FindElement(u"r");
         d.EnterElement();
         d.FindElement(u"e");
     }},
    {"parsed, blanks before the end and children",
     [](CXmlDocument& d) {
         d.SetDocumentUtf8("<r><e b='2'  ><c x=\"1\"/>x<c/></e><f/></r>");
         d.FindElement(u"r");
         d.EnterElement();
         d.FindElement(u"e");
     }},
    {"parsed, unusual tag",
     [](CXmlDocument& d) {
         // The value of a has no quotes, so the sets start from a tag that is not of the usual
         // form.
         d.SetDocumentUtf8("<r><e a=1 b=\"2\"/></r>");
         d.FindElement(u"r");
         d.EnterElement();
         d.FindElement(u"e");
     }},
};

// Each row is set in order on one element. The second returns to a after b was added, so the value
// grows in place from 1 to 22 to 333. The third has names of equal length or equal letters, which
// must not be taken for each other. The row with nul gives its length, 3, because the literal
// would otherwise end at the zero byte. The last row mixes odd names with a plain one.
const std::vector<Sets> kSets = {
    {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", ""}, {"e", "5"}},
    {{"a", "1"}, {"a", "22"}, {"b", "x"}, {"a", "333"}},
    {{"id", "1"}, {"di", "2"}, {"ab", "3"}, {"ba", "4"}, {"abc", "5"}, {"a1c", "6"}},
    {{"v", "a<b"}, {"w", "q\"r"}, {"x", "it's"}, {"y", "&amp;"}, {"z", "1>0"}},
    {{"n", "\xC3\xBC"}, {"\xC3\xBC", "u"}, {"m", "\xF0\x9D\x84\x9E"}, {"o", "plain"}},
    {{"k[1]", "1"}, {"k", "2"}, {"k[2]", "3"}, {"l", "4"}},
    {{"long", std::string(300, 'v')}, {"after", "1"}, {"nul", std::string("a\0b", 3)}},
    {{"", "1"}, {"x y", "2"}, {"1x", "3"}, {"ok", "4"}, {"q=", "5"}},
};

TEST(XmlAttributeBuildTest, Utf8SetsWriteWhatUtf16SetsWrite) {
    for (const Start& start : kStarts) {
        for (const Sets& sets : kSets) {
            CXmlDocument fast;
            CXmlDocument general;
            start.make(fast);
            start.make(general);
            ASSERT_EQ(Text(fast), Text(general)) << start.what;
            for (const auto& [name, value] : sets) {
                // c_str() picks the overload for C strings; the later set of "a" passes a
                // std::string to reach the other one.
                const bool set = fast.SetAttributeUtf8(name.c_str(), value);
                EXPECT_EQ(set, general.SetAttributeAt(general.GetCurrentPosition(),
                                                       U16(name).c_str(), U16(value), 0))
                    << start.what << ": " << name;
                // Comparing after every set makes a failure name the first attribute that differs,
                // and stops before later sets build on it.
                ASSERT_EQ(Text(fast), Text(general)) << start.what << ": " << name;
            }
            ExpectIndexMatchesText(fast);
            for (const auto& [name, value] : sets) {
                // Compared with the other document, not with the value in the row, since a name
                // may be set twice.
                EXPECT_EQ(fast.GetAttributeUtf8(name), general.GetAttributeUtf8(name))
                    << start.what << ": " << name;
            }
            // What a later edit of the same tag and a read from the start give.
            EXPECT_EQ(fast.SetAttributeUtf8(std::string("a"), "9"),
                      general.SetAttributeAt(general.GetCurrentPosition(), u"a", u"9", 0));
            EXPECT_EQ(Text(fast), Text(general)) << start.what;
            CXmlDocument reread = ParsedDocument(Text(fast));
            EXPECT_EQ(Text(reread), Text(fast));
        }
    }
}

TEST(XmlAttributeBuildTest, BuiltElementsReadBackAsWritten) {
    CXmlDocument document;
    ASSERT_TRUE(document.AddElementUtf8("race", ""));
    // Set before EnterElement, while race is still the current element.
    ASSERT_TRUE(document.SetAttributeUtf8("name", "24 Hours"));
    ASSERT_TRUE(document.EnterElement());
    for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(document.AddElementUtf8("passing", ""));
        ASSERT_TRUE(document.SetAttributeUtf8("id", std::to_string(n)));
        ASSERT_TRUE(document.SetAttributeUtf8("time", "12:00:0" + std::to_string(n % 10)));
        ASSERT_TRUE(document.SetAttributeUtf8(std::string("flags"), n % 7 == 0 ? "64" : "0"));
        // Rewrites the first attribute once others follow it. At n = 9 the id goes from "9" to
        // "10", so time and flags have to move along by one character.
        ASSERT_TRUE(document.SetAttributeUtf8("id", std::to_string(n + 1)));
    }
    ExpectIndexMatchesText(document);
    const std::string text = Text(document);
    // rfind with position 0 can match only at the start, so this tests the prefix. For n = 0 the
    // id ends as 1 and flags is 64, since 0 % 7 is 0.
    EXPECT_EQ(text.rfind("<race name=\"24 Hours\">\r\n"
                         "<passing id=\"1\" time=\"12:00:00\" flags=\"64\"/>\r\n<passing id=\"2\"",
                         0),
              0u);
    CXmlDocument reread = ParsedDocument(text);
    ASSERT_TRUE(reread.FindElement(u"race"));
    ASSERT_TRUE(reread.EnterElement());
    for (int n = 0; n < 300; ++n) {
        ASSERT_TRUE(reread.FindElement(u"passing"));
        EXPECT_EQ(reread.GetAttributeUtf8("id"), std::to_string(n + 1));
        EXPECT_EQ(reread.GetAttributeUtf8("time"), "12:00:0" + std::to_string(n % 10));
        EXPECT_EQ(reread.GetAttributeUtf8("flags"), n % 7 == 0 ? "64" : "0");
    }
    // The loop moved through all 300 elements, so one more find must fail.
    EXPECT_FALSE(reread.FindElement(u"passing"));
}

}  // namespace
