/*
 * Converts between UTF-8 and UTF-16 for tests and checks a document's element index against its
 * text. The check parses the text into a second document, walks both element trees in document
 * order and compares them entry by entry. Links are compared by place in that order, since
 * positions need not agree between the two documents.
 */
#include "tests/core/foundation/XmlTestSupport.h"

#include <unordered_map>
#include <vector>

#include "core/foundation/TextEncoding.h"

std::string U8(const std::u16string& text) {
    return WStringToUtf8(text);
}

std::u16string U16(const std::string& text) {
    return Utf8StringToWide(text);
}

std::string Text(const CXmlDocument& document) {
    return document.GetDocumentUtf8();
}

CXmlDocument ParsedDocument(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    return document;
}

namespace {

// The elements in document order with their depth.
std::vector<int32_t> Preorder(const CXmlDocument& document) {
    std::vector<int32_t> order;
    // Entry 0 stands above the top-level elements and is not listed itself, so a link of 0 can
    // mean that there is none.
    int32_t p = document.GetElementEntry(0)->firstChild;
    while (p != 0) {
        order.push_back(p);
        const XmlElementEntry* e = document.GetElementEntry(p);
        if (e->firstChild != 0) {
            p = e->firstChild;
            continue;
        }
        // Climbs past finished last children; from a last top-level element the parent is 0, which
        // ends the walk.
        while (p != 0 && document.GetElementEntry(p)->nextSibling == 0) {
            p = document.GetElementEntry(p)->parent;
        }
        p = p != 0 ? document.GetElementEntry(p)->nextSibling : 0;
    }
    return order;
}

}  // namespace

void ExpectIndexMatchesText(const CXmlDocument& document) {
    CXmlDocument fresh;
    fresh.SetDocumentString(document.GetDocumentText());
    const std::vector<int32_t> edited = Preorder(document);
    const std::vector<int32_t> read = Preorder(fresh);
    // Must stop the check here, because the loops below index both lists by the size of the first.
    ASSERT_EQ(edited.size(), read.size()) << U8(document.GetDocumentText().substr(0, 2000));
    ASSERT_EQ(static_cast<size_t>(document.GetElementCount()), edited.size());
    EXPECT_EQ(document.GetElementEntry(0)->length,
              static_cast<int32_t>(document.GetDocumentText().size()));
    // Map each position to its ordinal, so that position 12 in one document and 3 in the other
    // match if both are, say, the third element.
    std::unordered_map<int32_t, int64_t> editedOrder;
    std::unordered_map<int32_t, int64_t> readOrder;
    for (size_t i = 0; i < edited.size(); ++i) {
        editedOrder[edited[i]] = static_cast<int64_t>(i);
        readOrder[read[i]] = static_cast<int64_t>(i);
    }
    // Flag bits outside this mask may differ without failing the check.
    constexpr uint32_t kCompared = XmlEntryLevelMask | XmlEntryFirstChild | XmlEntryNoEndTag;
    for (size_t i = 0; i < edited.size(); ++i) {
        const XmlElementEntry& a = *document.GetElementEntry(edited[i]);
        const XmlElementEntry& b = *fresh.GetElementEntry(read[i]);
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.startTagLength, b.startTagLength);
        EXPECT_EQ(a.endTagLength, b.endTagLength);
        EXPECT_EQ(a.flags & kCompared, b.flags & kCompared);
        // Links compared through document order: the same parent, siblings and last child.
        const auto indexOf = [](const std::unordered_map<int32_t, int64_t>& order,
                                int32_t position) {
            const auto found = order.find(position);
            return found == order.end() ? int64_t{-1} : found->second;
        };
        // A link of 0 is in neither map and gives -1 on both sides, so an absent link matches only
        // an absent link.
        EXPECT_EQ(indexOf(editedOrder, a.parent), indexOf(readOrder, b.parent));
        EXPECT_EQ(indexOf(editedOrder, a.nextSibling), indexOf(readOrder, b.nextSibling));
        EXPECT_EQ(indexOf(editedOrder, a.previousSibling), indexOf(readOrder, b.previousSibling));
    }
}

std::filesystem::path XmlTestData(const std::string& name) {
    return std::filesystem::path(TRAMOX_XML_TEST_DATA) / name;
}
