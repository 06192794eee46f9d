// Feeds arbitrary text to the XML document: parsing, queries and edits must never crash or read
// outside the text, and edits of a well-formed text must keep the index in step with the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/XmlDocument.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// The elements in document order.
std::vector<int32_t> Preorder(const CXmlDocument& document) {
    std::vector<int32_t> order;
    int32_t p = document.GetElementEntry(0)->firstChild;
    while (p != 0) {
        order.push_back(p);
        if (document.GetElementEntry(p)->firstChild != 0) {
            p = document.GetElementEntry(p)->firstChild;
            continue;
        }
        while (p != 0 && document.GetElementEntry(p)->nextSibling == 0) {
            p = document.GetElementEntry(p)->parent;
        }
        p = p != 0 ? document.GetElementEntry(p)->nextSibling : 0;
    }
    return order;
}

void CheckIndexMatchesText(const CXmlDocument& document) {
    CXmlDocument fresh;
    fresh.SetDocumentString(document.GetDocumentText());
    const std::vector<int32_t> edited = Preorder(document);
    const std::vector<int32_t> read = Preorder(fresh);
    FUZZ_CHECK(edited.size() == read.size());
    for (size_t i = 0; i < edited.size(); ++i) {
        const XmlElementEntry& a = *document.GetElementEntry(edited[i]);
        const XmlElementEntry& b = *fresh.GetElementEntry(read[i]);
        FUZZ_CHECK(a.start == b.start && a.length == b.length &&
                   a.startTagLength == b.startTagLength && a.endTagLength == b.endTagLength &&
                   a.Level() == b.Level());
    }
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CXmlDocument document;
    document.SetDocumentUtf8("<?xml version=\"1.0\"?><event/>");
    document.FindElement(nullptr);
    document.AddElementUtf8("run", "Final & \"A\"");
    document.SetAttributeUtf8("a", "1");
    document.AddElement(u"c", u"x]]>y", XmlEditCdata);
    const std::string text = document.GetDocumentUtf8();
    std::vector<std::string> seeds;
    // Every edit, the text read a byte a unit and two bytes a unit.
    for (const char choice : {'\x00', '\x01', '\xFF'}) {
        seeds.push_back(std::string(1, choice) + '\x00' + text);
        std::string wide(1, choice);
        wide += '\x01';
        for (const char c : text) {
            wide += c;
            wide += '\x00';
        }
        seeds.push_back(wide);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the edits; the second whether the rest is read two bytes a unit or
    // one byte a unit (which reaches markup far sooner).
    const uint8_t choice = data[0];
    std::u16string text;
    if ((data[1] & 1) != 0) {
        for (size_t i = 2; i + 1 < size; i += 2) {
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        }
    } else {
        for (size_t i = 2; i < size; ++i) {
            text += static_cast<char16_t>(data[i]);
        }
    }
    CXmlDocument document;
    const bool wellFormed = document.SetDocumentString(text);
    document.FindElement((choice & 1) != 0 ? u"//*[@a='1']" : nullptr);
    document.GetAttribute(u"a");
    document.GetElementText();
    document.FindChildElement(nullptr);
    document.EnterElement();
    while (document.FindNextNode(0) != 0) {
        document.GetNodeName();
        document.GetElementText();
        document.GetAttributeNameAt(1);
    }
    document.LeaveElement();
    document.GetIndentedDocument(2);
    document.BuildElementPath(document.GetCurrentPosition());
    if ((choice & 2) != 0) {
        document.SetAttributeAt(document.GetCurrentPosition(), u"a", u"x\"<", 0);
    }
    if ((choice & 4) != 0) {
        document.AddElement(u"n", u"t]]>", (choice & 8) != 0 ? XmlEditChild : XmlEditCdata);
    }
    if ((choice & 16) != 0) {
        document.SetElementTextAt(document.GetCurrentPosition(), u"v&", 0);
    }
    if ((choice & 32) != 0) {
        document.InsertNodeAfter(XmlNodeComment, u"c", 0);
    }
    if ((choice & 64) != 0) {
        document.DeleteElement();
    }
    if ((choice & 128) != 0) {
        document.AddMarkupElement(u"<m><k/></m>", XmlEditChild);
    }
    if (wellFormed) {
        CheckIndexMatchesText(document);
    }
    return 0;
}
