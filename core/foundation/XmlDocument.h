#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/XmlTypes.h"

struct XmlPathSegment;
struct XmlScanState;

// An XML document kept as one UTF-16 text with an index of the positions of its elements; there
// are no node objects. Callers walk the document with a cursor of three positions (parent,
// current element, current child) and read or change names, attributes and texts through it.
//
// Reading is tolerant: a damaged text is indexed as far as it can be recognised, and the first
// problem is described in the result text. Editing writes new markup into the text in place, so
// everything not edited is saved byte for byte as it was loaded.
//
// Positions are numbers (page in the high 16 bits, entry in the low 16 bits); they stay valid
// until the text is set or loaded again. Names given as null pointers mean any element.
// Not thread-safe: one document belongs to one thread at a time.
class CXmlDocument {
public:
    CXmlDocument();

    // Document as a whole.
    bool SetDocument(const char16_t* text);
    bool SetDocumentString(const std::u16string& text);
    bool SetDocumentUtf8(const std::string& text);
    std::string GetDocumentUtf8() const;
    const std::u16string& GetDocumentText() const { return m_document; }
    // Messages of the last load, parse or save; empty when nothing was reported.
    const std::u16string& GetResultText() const { return m_result; }
    uint32_t GetDocumentFlags() const { return m_flags; }
    bool IsDocumentWellFormed() const;
    bool Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path,
              CAtomicFileWriter::Access access = CAtomicFileWriter::Access::AsBefore);

    // Cursor.
    int32_t GetParentPosition() const { return m_parent; }
    int32_t GetCurrentPosition() const { return m_current; }
    int32_t GetChildPosition() const { return m_child; }
    uint32_t GetNodeKind() const { return m_nodeKind; }
    // The index entry of a position in use (0 is the document itself), null otherwise.
    const XmlElementEntry* GetElementEntry(int32_t position) const;

    // Navigation: true when the cursor moved; on false nothing changed.
    bool FindElement(const char16_t* path);
    bool FindElementUtf8(const std::string& path);
    bool FindChildElement(const char16_t* path);
    bool EnterElement();
    bool LeaveElement();

    // Queries; they never move the cursor.
    std::u16string GetAttribute(const char16_t* name) const;
    std::string GetAttributeUtf8(const std::string& name) const;
    // The same for a name given as a C string (null reads nothing), without a string made of it.
    std::string GetAttributeUtf8(const char* name) const;
    std::u16string GetAttributeAt(int32_t position, const char16_t* name) const;
    bool FindAttribute(const char16_t* name) const;
    std::u16string GetElementText() const;
    std::u16string GetElementTextAt(int32_t position) const;
    std::u16string GetNodeName() const;

    // Editing: each writes markup in place and moves the cursor onto what it made. On false the
    // text, the index and the cursor are unchanged.
    bool AddElement(const char16_t* name, std::u16string_view text, uint32_t options);
    bool AddElementUtf8(const std::string& name, const std::string& text);
    bool InsertNodeAfter(uint32_t kind, std::u16string_view text, uint32_t options);
    bool SetAttributeAt(int32_t position, const char16_t* name, std::u16string_view value,
                        uint32_t options);
    bool SetAttributeUtf8(const std::string& name, const std::string& value);
    bool SetAttributeUtf8(const char* name, const std::string& value);
    bool SetAttributeIntAt(int32_t position, const char16_t* name, int32_t value, uint32_t options);
    bool SetAttributeIntUtf8(const std::string& name, int32_t value);
    bool SetElementTextAt(int32_t position, std::u16string_view text, uint32_t options);

    // Walking and searching.
    uint32_t FindNextNode(uint32_t kinds);
    bool FindPreviousElement(const char16_t* name);
    bool FindPreviousChildElement(const char16_t* name);
    std::u16string FindElementText(const char16_t* path);
    int32_t GetElementCount() const;
    std::u16string BuildElementPath(int32_t position) const;
    std::u16string GetOuterMarkupAt(int32_t position) const;
    std::u16string GetInnerMarkupAt(int32_t position) const;
    bool GetNodeRange(int32_t& offset, int32_t& length, int32_t& contentOffset,
                      int32_t& contentLength) const;
    bool GetAttributeRange(const char16_t* name, int32_t& offset, int32_t& length,
                           int32_t& valueOffset, int32_t& valueLength) const;
    std::u16string GetAttributeNameAt(int number) const;

    // Removing.
    int32_t DeleteElementAt(int32_t position);
    bool DeleteElement();
    bool DeleteChildElement();
    bool DeleteNode();
    bool DeleteAttributeAt(int32_t position, const char16_t* name);

    // Named saved positions.
    bool StorePosition(const char16_t* name, int map);
    bool RecallPosition(const char16_t* name, int map);
    bool SetPositionMapBuckets(int buckets, int map);

    // Fragments and values.
    bool AddMarkupElement(std::u16string_view markup, uint32_t options);
    bool SetInnerMarkup(std::u16string_view markup);
    bool SetElementValue(const char16_t* path, std::u16string_view text, uint32_t options);
    bool AddElementInt(const char16_t* name, int32_t value, uint32_t options);
    bool SetElementTextIntAt(int32_t position, int32_t value);
    const std::u16string& ReplaceText(int32_t offset, int32_t count, std::u16string_view text);
    std::u16string GetIndentedDocument(uint32_t indentation) const;

private:
    struct XmlSavedPosition {
        std::u16string name;
        int32_t position = 0;
        uint32_t flags = 0;
    };
    using PositionMap = std::vector<std::vector<XmlSavedPosition>>;

    // A node to be placed in the text by InsertMarkup.
    struct NewNode {
        uint32_t kind = 0;
        int32_t offset = 0;
        int32_t length = 0;
        uint32_t options = 0;
        std::u16string markup;
    };

    // Where a parse enters its top-level elements, and whether its first problem becomes the
    // result text.
    struct ParseTarget {
        int32_t parent = 0;
        int32_t after = 0;
        bool reportMessages = true;
        // Whether the attributes of the start tags are listed on the way (a whole document).
        bool listAttributes = false;
    };

    // Pages of 65,536 entries: the page in the high bits of a position, the entry in the low.
    static constexpr int32_t kIndexPageShift = 16;
    XmlElementEntry& Entry(int32_t position) {
        return m_pages[static_cast<size_t>(position >> kIndexPageShift)]
                      [static_cast<size_t>(position & ((1 << kIndexPageShift) - 1))];
    }
    const XmlElementEntry& Entry(int32_t position) const {
        return m_pages[static_cast<size_t>(position >> kIndexPageShift)]
                      [static_cast<size_t>(position & ((1 << kIndexPageShift) - 1))];
    }
    bool IsLive(int32_t position) const {
        return position > 0 && position < m_nextNew &&
               (Entry(position).flags & XmlEntryReleased) == 0;
    }
    bool FitsText(const XmlElementEntry& e) const {
        return e.start >= 0 && e.startTagLength > 0 && e.endTagLength >= 0 &&
               static_cast<int64_t>(e.startTagLength) + e.endTagLength <= e.length &&
               static_cast<int64_t>(e.start) + e.length <= static_cast<int64_t>(m_document.size());
    }
    bool IsUsableElement(int32_t position) const {
        return IsLive(position) && FitsText(Entry(position));
    }
    int32_t LastChild(int32_t parent) const;
    int32_t PreviousSibling(int32_t position) const;
    std::u16string_view ElementName(int32_t position) const;
    std::u16string_view NodeText() const;
    XmlScanState TagState(int32_t position) const;
    bool CurrentNodeIsInstruction(int32_t position) const;
    bool AttributeTag(int32_t position, XmlScanState& state) const;
    // The raw value of the named attribute of the tag; reads of one tag in a row list its
    // attributes once.
    bool FindAttributeValue(const XmlScanState& tag, std::u16string_view name,
                            std::u16string_view& value) const;
    // The same for the tag that AttributeTag gives for the position.
    bool FindAttributeValueAt(int32_t position, std::u16string_view name,
                              std::u16string_view& value) const;
    // The same from the attributes listed while the text was parsed: false when they do not
    // answer for the position (the text changed since, or its tag was not of the usual form).
    bool FindParsedAttribute(int32_t position, std::u16string_view name, bool& found,
                             std::u16string_view& value) const;
    // Notes the element just parsed at the position, its attributes listed from `first` on, or
    // not listed.
    void NoteParsedElement(int32_t position, size_t first, bool listed);
    void DropParsedAttributes();
    // Adds a new attribute of a plain ASCII value to the current element when its tag is the one
    // listed last, the name is none of its attributes' and the attribute goes right after them,
    // as SetAttributeAt would; false (nothing changed) when that is not the case. `added` is then
    // what SetAttributeAt would have returned.
    bool AddListedAttributeUtf8(std::u16string_view name, std::string_view value, bool& added);
    // Lists the attributes of the tag into the reader's cache unless they are there already;
    // false when the tag is not of the usual form (the list is then of no use).
    bool ListTagAttributes(const XmlScanState& tag) const;
    // The listed attribute of that name, null if none.
    const XmlAttributeSpan* FindListedAttribute(std::u16string_view name, bool ignoreCase) const;
    // The first of the spans whose name matches, starting the search at `next` when the names
    // are distinct; `next` then becomes the span after it. Null if none.
    const XmlAttributeSpan* FindSpan(const XmlAttributeSpan* spans, size_t count, size_t& next,
                                     bool distinct, std::u16string_view name,
                                     bool ignoreCase) const;
    // Notes the name of a span just listed, for telling whether the listed names are distinct.
    void NoteListedName(const XmlAttributeSpan& span) const;
    // The value of the named attribute of the current element or instruction in UTF-8, empty if
    // there is none.
    std::string AttributeValueUtf8(std::u16string_view name) const;

    void ResetIndex();
    void ResetCursor();
    // The cursor's node becomes its current element (none at the start of a level).
    void ResetNode();
    int32_t AllocatePosition();
    void GrowIndex();
    void ReleaseSubtree(int32_t position);
    void DropSavedPositions();

    // Takes the text as the document (none when it is too long) and parses it.
    bool TakeDocument(std::u16string&& text);
    bool ParseDocument();
    int32_t ParseElements(XmlScanState& state, ParseTarget& target);
    void AssignLevels(int32_t first, int32_t stop);

    int32_t FindPath(int32_t parent, int32_t after, std::u16string_view path) const;
    int32_t FindInLevel(int32_t parent, int32_t after, std::u16string_view segment) const;
    int32_t FindInDocumentOrder(int32_t parent, int32_t after, std::u16string_view segment) const;
    bool MatchSegment(int32_t position, const XmlPathSegment& parsed) const;
    bool MatchElementName(int32_t position, std::u16string_view name) const;
    void SetCurrentElement(int32_t position);
    void SetChildElement(int32_t position);

    bool ReplaceRange(int32_t offset, int32_t count, std::u16string_view text);
    void InsertionPoint(bool asChild, NewNode& node, int32_t& parent, int32_t& after) const;
    int32_t InsertMarkup(int32_t parent, int32_t& after, NewNode& node);
    void AttachElement(int32_t parent, int32_t after, int32_t position);
    void DetachElement(int32_t position);
    void ShiftOffsets(int32_t parent, int32_t after, int32_t editEnd, int32_t delta);
    bool ChangeTag(int32_t position, int32_t offset, int32_t count, std::u16string_view text);
    void KeepListedAfterChange(int32_t offset, int32_t count, int32_t length,
                               const XmlAttributeSpan* added);
    int32_t PreviousNodeBefore(int32_t parent, int32_t element, int32_t offset, uint32_t& kind,
                               int32_t& length) const;
    bool InsertFragment(std::u16string_view markup, uint32_t options, bool wholeContent);
    PositionMap* PositionMapAt(int map, bool create);

    std::u16string m_document;
    // Counts changes of the text, so that what was read from it knows when it is out of date.
    uint64_t m_textVersion = 0;
    // The attributes of the tag read last, while the text is unchanged; a reader's cache.
    struct AttributeCache {
        uint64_t textVersion = 0;
        int32_t tagStart = -1;
        int32_t tagEnd = -1;
        // Just after the last attribute listed (after the name when there is none).
        int32_t tail = -1;
        bool usual = false;
        std::vector<XmlAttributeSpan> spans;
        // Callers mostly read a tag's attributes in the order they are written: a search starts
        // at the span after the one found last. That is only sound while no two listed names
        // can be equal, which a mask of their lengths and end characters rules out cheaply.
        size_t next = 0;
        uint64_t nameMask = 0;
        bool distinct = true;
    };
    mutable AttributeCache m_attributeCache;
    // The attributes of the start tags, listed while the text was parsed, for as long as the text
    // is unchanged since (m_parsedVersion): a read then goes straight to them. For each position
    // from 0 on, the index of its first span (with the flags below); one more entry ends the last.
    std::vector<XmlAttributeSpan> m_parsedSpans;
    std::vector<uint32_t> m_parsedFirst;
    uint64_t m_parsedVersion = 0;
    static constexpr uint32_t kParsedUnlisted = 0x80000000u;
    static constexpr uint32_t kParsedMaybeSameNames = 0x40000000u;
    static constexpr uint32_t kParsedIndexMask = 0x3FFFFFFFu;
    // Where the next search of the parsed attributes starts, for the element read last.
    mutable int32_t m_parsedHintPosition = 0;
    mutable size_t m_parsedHint = 0;
    // Room reused by the edits, so that writing markup makes no string of its own: the markup
    // of a new node, and the UTF-16 forms of the name and the value of a UTF-8 call.
    std::u16string m_markup;
    std::u16string m_wideName;
    std::u16string m_wideValue;
    std::u16string m_result;
    int32_t m_parent = 0;
    int32_t m_current = 0;
    int32_t m_child = 0;
    int32_t m_nextNew = 1;
    int32_t m_freeList = 0;
    int32_t m_freeCount = 0;
    uint32_t m_nodeKind = 0;
    int32_t m_nodeOffset = 0;
    int32_t m_nodeLength = 0;
    uint32_t m_flags = 0;
    std::vector<PositionMap> m_savedPositions;
    // Pages of 65,536 entries; all but the last are full.
    std::vector<std::vector<XmlElementEntry>> m_pages;
    int32_t m_capacity = 0;
};
