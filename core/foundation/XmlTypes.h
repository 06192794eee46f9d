#pragma once

#include <cstdint>

// Kinds of the nodes of a document; only elements have entries in the element index.
enum XmlNodeKind : uint32_t {
    XmlNodeElement = 1,
    XmlNodeText = 2,
    XmlNodeWhitespace = 4,
    XmlNodeCdata = 8,
    XmlNodeInstruction = 16,
    XmlNodeComment = 32,
    XmlNodeDoctype = 64,
    XmlNodeLoneEndTag = 128,
    XmlNodeError = 0x8000,
};

// Flags of a document. The byte-order-mark bits travel from a load to the next save.
enum XmlDocFlags : uint32_t {
    XmlDocUtf16LittleEndian = 0x1,
    XmlDocModified = 0x2,
    XmlDocUtf8Bom = 0x4,
    XmlDocIgnoreCase = 0x8,
    // Set only while a file is being read or written.
    XmlDocReading = 0x10,
    XmlDocWriting = 0x20,
    XmlDocUtf16BigEndian = 0x80,
    // The file had neither a mark nor a declared encoding and its bytes were valid UTF-8: it is
    // written as UTF-8 again rather than in the ANSI code page, so that nothing is lost.
    XmlDocDetectedUtf8 = 0x100,
};

constexpr uint32_t kXmlDocEncodingFlags =
    XmlDocUtf16LittleEndian | XmlDocUtf8Bom | XmlDocUtf16BigEndian | XmlDocDetectedUtf8;

// Options of the editing operations.
enum XmlEditOptions : uint32_t {
    XmlEditCdata = 0x1,
    XmlEditNoLineBreak = 0x2,
    XmlEditSpaceBeforeSlash = 0x4,
    XmlEditKeepReferences = 0x8,
    XmlEditStartTagOnly = 0x10,
    XmlEditAttribute = 0x100,
    XmlEditReplaceContent = 0x1000,
    XmlEditBefore = 0x2000,
    XmlEditChild = 0x4000,
};

// Bits of XmlElementEntry::flags.
enum XmlEntryFlags : uint32_t {
    XmlEntryLevelMask = 0xFFFF,
    XmlEntryReleased = 0x20000,
    XmlEntryFirstChild = 0x80000,
    XmlEntryNoEndTag = 0x100000,
    XmlEntryContainsError = 0x200000,
    XmlEntryDocumentError = 0x800000,  // entry 0 only
};

// One element of the index: three ranges of the document text (start tag, content, end tag)
// and the links of the tree. The first child's previous-sibling link holds the last child.
// The tag lengths are kept whole rather than packed into one word, so that an over-long tag in
// hostile input cannot wrap into a wrong range.
struct XmlElementEntry {
    int32_t start = 0;
    int32_t length = 0;
    int32_t startTagLength = 0;
    int32_t endTagLength = 0;
    uint32_t flags = 0;
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;
    int32_t previousSibling = 0;

    int32_t End() const { return start + length; }
    int32_t ContentStart() const { return start + startTagLength; }
    int32_t ContentEnd() const { return start + length - endTagLength; }
    uint32_t Level() const { return flags & XmlEntryLevelMask; }
    bool IsEmpty() const { return startTagLength == length; }
};

// Where one attribute's name and raw value (references not decoded) lie in a document's text.
struct XmlAttributeSpan {
    int32_t nameStart = 0;
    int32_t nameLength = 0;
    int32_t valueStart = 0;
    int32_t valueLength = 0;
};
