/*
 * Keeps an XML text in one UTF-16 string beside an index of its elements, and lets callers walk,
 * query and edit it through a cursor. Parsing fills entries that hold offsets into the text and
 * links to parent, siblings and first child; position 0 is the document. Reads slice the text
 * through these entries. An edit replaces a range of the text, then moves the offsets behind it
 * and the lengths around it, and a new element is linked in last. A version number that changes
 * with the text tells whether the attribute lists still hold.
 */
#include "core/foundation/XmlDocument.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlFile.h"
#include "core/foundation/XmlLargeBuffer.h"
#include "core/foundation/XmlMarkup.h"
#include "core/foundation/XmlScan.h"

namespace {

// Entries in a full page of the index. Only the last page may be shorter, and GrowIndex fills that
// one up to this size before it adds another.
constexpr int32_t kPageSize = 65536;
// Offsets are signed 32-bit numbers; a text never grows beyond them.
constexpr int64_t kMaxTextLength = std::numeric_limits<int32_t>::max() - 16;
// How far past the end of the text its next memory is fetched, in units.
constexpr size_t kPrefetchAhead = 256;
// The bucket count of a position map that is first stored into without a call of
// SetPositionMapBuckets.
constexpr int kDefaultBuckets = 7;
// Maps are addressed by number and their list is extended up to the number asked for, so this
// limit also bounds the list.
constexpr int kMaxPositionMaps = 256;
constexpr int kMaxBuckets = 65536;
// Indentation stops growing at this depth, so that a deeply nested text cannot make the copy
// grow with the square of its size.
constexpr uint32_t kMaxIndentLevel = 64;

// The kinds that InsertNodeAfter may follow with a line break. For the others it turns the break
// off, because after a text or a CDATA section the two characters would become part of the
// element's content.
bool IsInstructionOrMarkup(uint32_t kind) {
    return kind == XmlNodeInstruction || kind == XmlNodeComment || kind == XmlNodeDoctype;
}

// Most token kinds share their value with the node kind and are passed on as they are. The walks
// jump over a known element as a whole, end tag included, so an end tag they do meet closes
// nothing and is reported as a lone one.
uint32_t NodeKindOfToken(int32_t tokenKind) {
    switch (tokenKind) {
        case XmlTokenEndTag:
            return XmlNodeLoneEndTag;
        case XmlTokenError:
            return XmlNodeError;
        default:
            return static_cast<uint32_t>(tokenKind);
    }
}

// The characters that open and close the content of a node of the given kind.
void NodeMarkers(uint32_t kind, int32_t& lead, int32_t& trail) {
    // Kinds not listed below keep 0 and 0, so their whole text counts as content. A comment of 8
    // characters such as <!--a--> has its content at 4 with length 1.
    lead = 0;
    trail = 0;
    switch (kind) {
        case XmlNodeCdata:
            lead = 9;
            trail = 3;
            break;
        case XmlNodeInstruction:
            lead = 2;
            trail = 2;
            break;
        case XmlNodeComment:
            lead = 4;
            trail = 3;
            break;
        case XmlNodeLoneEndTag:
            lead = 2;
            trail = 1;
            break;
        default:
            break;
    }
}

// The elements still open while parsing. Up to a modest depth the innermost element of a name is
// found by walking the stack; deeper than that, a table from name to open elements takes over, so
// that a hostile text of many open elements and many stray end tags cannot make parsing slow
// down with the square of its size.
class OpenElements {
public:
    // The name is a view, so the text it points into must not change while the element is on the
    // stack.
    struct Open {
        int32_t position;
        std::u16string_view name;
    };

    explicit OpenElements(bool ignoreCase) : m_ignoreCase(ignoreCase) { m_open.reserve(6); }

    bool Empty() const { return m_open.empty(); }
    size_t Size() const { return m_open.size(); }
    const Open& At(size_t index) const { return m_open[index]; }
    const Open& Back() const { return m_open.back(); }

    void Push(int32_t position, std::u16string_view name) {
        m_open.push_back({position, name});
        if (m_indexed) {
            Register(m_open.size() - 1);
        } else if (m_open.size() > kIndexedDepth) {
            // The table starts with the 65th open element: at that moment all 65 are registered,
            // and from then on each push adds only its own entry.
            m_indexed = true;
            for (size_t i = 0; i < m_open.size(); ++i) {
                Register(i);
            }
        }
    }

    // Removes the elements from `size` on.
    void PopTo(size_t size) {
        // Unregister reads the element's name from the stack, so it has to run before the element
        // is popped. Going from the innermost outwards also keeps the order that Unregister relies
        // on.
        while (m_open.size() > size) {
            if (m_indexed) {
                Unregister(m_open.size() - 1);
            }
            m_open.pop_back();
        }
        // The table is given up only below 32 open elements, not at 64 where it starts. A text
        // whose depth swings around 64 would otherwise rebuild it again and again.
        if (m_indexed && m_open.size() < kIndexedDepth / 2) {
            m_byKey.clear();
            m_indexed = false;
        }
    }

    // The index of the innermost open element that the end tag's name closes, -1 if none.
    int64_t FindInnermost(std::u16string_view word) const {
        // In a shallow stack the walk from the innermost element outwards costs little and needs
        // no table.
        if (!m_indexed) {
            for (size_t i = m_open.size(); i-- > 0;) {
                if (MatchNameText(word, m_open[i].name, m_ignoreCase)) {
                    return static_cast<int64_t>(i);
                }
            }
            return -1;
        }
        uint64_t key = 0;
        for (char16_t c : word) {
            key = Step(key, c);
        }
        const auto found = m_byKey.find(key);
        if (found == m_byKey.end()) {
            return -1;
        }
        // Different names can share a key, so each candidate is still compared by name. The
        // indexes were added in rising order, which makes the last match the innermost element.
        for (size_t i = found->second.size(); i-- > 0;) {
            const int32_t index = found->second[i];
            if (MatchNameText(word, m_open[static_cast<size_t>(index)].name, m_ignoreCase)) {
                return index;
            }
        }
        return -1;
    }

private:
    static constexpr size_t kIndexedDepth = 64;

    // Adds one character to a key. Capitals A to Z are folded when case is ignored, so that names
    // differing only in ASCII case end up with the same key.
    uint64_t Step(uint64_t key, char16_t c) const {
        if (m_ignoreCase && c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        }
        return (key ^ c) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL;
    }

    // An end tag's name closes an element when it equals the element's name, or the element's
    // name up to a "=", "[" or "]" (the only delimiters a start tag's name can hold): each of
    // those prefixes is a key.
    template <typename Action>
    void ForEachKey(std::u16string_view name, Action action) const {
        // The key is handed out before the delimiter is added to it: an element named "a=b" is
        // entered under "a" and under "a=b", and either end tag finds it with a single lookup.
        uint64_t key = 0;
        for (char16_t c : name) {
            if (c == u'=' || c == u'[' || c == u']') {
                action(key);
            }
            key = Step(key, c);
        }
        action(key);
    }

    void Register(size_t index) {
        ForEachKey(m_open[index].name,
                   [&](uint64_t key) { m_byKey[key].push_back(static_cast<int32_t>(index)); });
    }

    // Takes the last index off each list without looking at it. That is right only because
    // elements are unregistered innermost first, so the last index is the one being removed. A
    // list that becomes empty is erased, which keeps the table no larger than the open elements
    // need.
    void Unregister(size_t index) {
        ForEachKey(m_open[index].name, [&](uint64_t key) {
            auto found = m_byKey.find(key);
            if (found != m_byKey.end()) {
                found->second.pop_back();
                if (found->second.empty()) {
                    m_byKey.erase(found);
                }
            }
        });
    }

    std::vector<Open> m_open;
    std::unordered_map<uint64_t, std::vector<int32_t>> m_byKey;
    bool m_indexed = false;
    bool m_ignoreCase;
};

using AsciiName = std::array<char16_t, 64>;

// One of 64 bits for a name, from its length and end characters: equal names have equal bits,
// so a name whose bit is not among those of a list of names is none of them.
uint64_t NameBit(const char16_t* name, size_t length) {
    // For "id" the sum is 2 * 7 + 105 * 3 + 100 = 429, and 429 & 63 selects bit 45. The characters
    // are taken as they stand, so names that are equal only when case is ignored may differ in
    // their bits; the bits may be used only where case counts.
    if (length == 0) {
        return 1;
    }
    const uint32_t key = static_cast<uint32_t>(length) * 7u + name[0] * 3u + name[length - 1];
    return uint64_t{1} << (key & 63u);
}

// Widens a name that ends after `size` characters or at a null character, whichever comes
// first; false when it is not ASCII or does not fit.
bool WidenAsciiName(const char* name, size_t size, AsciiName& wide, size_t& length) {
    for (length = 0; length < size && name[length] != '\0'; ++length) {
        // A name of 64 characters still fits, while a 65th character gives false. The callers then
        // convert the name in the general way, so false here costs time but loses nothing.
        if (length == wide.size() || (name[length] & 0x80) != 0) {
            return false;
        }
        wide[length] = static_cast<char16_t>(name[length]);
    }
    return true;
}

// The UTF-8 text in UTF-16, in room kept from call to call.
void WidenInto(std::string_view text, std::u16string& wide) {
    // The text is appended, so what an earlier call left must go first.
    wide.clear();
    AppendUtf8AsUtf16(text, wide);
}

}  // namespace

// A path segment: a name (or "*") and its conditions in brackets.
struct XmlPathSegment {
    std::u16string_view name;
    // True for "*" and also for a segment without a name, such as "[2]".
    bool any = false;
    // Which of the matching elements is meant, counted from 1. Without a number in brackets it is
    // the first.
    int64_t index = 1;
    std::vector<std::u16string_view> conditions;
    // A segment that could not be read matches no element, and the searches give up on it before
    // they start.
    bool valid = true;
};

namespace {

// The offset of the "]" closing the bracket at `open`, honouring quotes; npos if none.
size_t ClosingBracket(std::u16string_view text, size_t open) {
    // Inside quotes a "]" is an ordinary character, and only the kind of quote that opened the
    // text ends it: in [@a='x]y'] the last bracket is the closing one.
    char16_t quote = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u']') {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// The end of the segment that starts at `from`: the next "/" outside brackets.
size_t SegmentEnd(std::u16string_view path, size_t from) {
    // In "a[@p='x/y']/b" the slash inside the brackets is passed over and the result is 11. When a
    // bracket never closes, the whole rest counts as one segment, which ParseSegment then marks as
    // not valid.
    for (size_t i = from; i < path.size(); ++i) {
        if (path[i] == u'/') {
            return i;
        }
        if (path[i] == u'[') {
            const size_t close = ClosingBracket(path, i);
            if (close == std::u16string_view::npos) {
                return path.size();
            }
            i = close;
        }
    }
    return path.size();
}

XmlPathSegment ParseSegment(std::u16string_view segment) {
    XmlPathSegment parsed;
    // Without a bracket find gives npos, and the minimum turns that into the segment's length, so
    // the name is the whole segment and the loop below does not run.
    const size_t bracket = std::min(segment.find(u'['), segment.size());
    parsed.name = segment.substr(0, bracket);
    parsed.any = parsed.name.empty() || parsed.name == u"*";
    size_t i = bracket;
    while (i < segment.size()) {
        if (segment[i] != u'[') {
            parsed.valid = false;
            break;
        }
        const size_t close = ClosingBracket(segment, i);
        if (close == std::u16string_view::npos) {
            parsed.valid = false;
            break;
        }
        const std::u16string_view condition = segment.substr(i + 1, close - i - 1);
        // A condition that starts with a digit is a rank: "item[3]" gives the name "item" and
        // index 3, while [0] and [3x] make the segment invalid. Of several ranks the last one
        // counts.
        if (!condition.empty() && condition[0] >= u'0' && condition[0] <= u'9') {
            int64_t n = 0;
            for (char16_t c : condition) {
                // The limit is tested before the next digit is added, so n stays far inside 64
                // bits however many digits follow.
                if (c < u'0' || c > u'9' || n > std::numeric_limits<int32_t>::max()) {
                    parsed.valid = false;
                    break;
                }
                n = n * 10 + (c - u'0');
            }
            parsed.index = n;
            parsed.valid = parsed.valid && n >= 1;
        } else {
            parsed.conditions.push_back(condition);
        }
        i = close + 1;
    }
    return parsed;
}

}  // namespace

// Even an empty document needs its index: Entry(0) has to exist before any other method runs, and
// setting an empty text creates it.
CXmlDocument::CXmlDocument() {
    SetDocument(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Index and positions

const XmlElementEntry* CXmlDocument::GetElementEntry(int32_t position) const {
    // Position 0 is the document and has an entry too. Any other position must be live. The
    // pointer leads into a page that may be moved when the index grows, so it must not be kept
    // across an edit.
    if (position == 0 || IsLive(position)) {
        return &Entry(position);
    }
    return nullptr;
}

// The previousSibling of a first child points at the last child of the same parent, and an only
// child points at itself. That gives the last child without a walk, and the linking code below has
// to keep it so.
int32_t CXmlDocument::LastChild(int32_t parent) const {
    const int32_t first = Entry(parent).firstChild;
    return first != 0 ? Entry(first).previousSibling : 0;
}

// For a first child the link leads round to the last one, so the flag has to be asked first.
// Without it a walk backwards would never end.
int32_t CXmlDocument::PreviousSibling(int32_t position) const {
    const XmlElementEntry& e = Entry(position);
    return (e.flags & XmlEntryFirstChild) != 0 ? 0 : e.previousSibling;
}

// Reads the name from the text on each call rather than from the entry. The result is a view of
// the document and ends with the next change of the text, so an editing method must be done with
// it before it calls ReplaceRange.
std::u16string_view CXmlDocument::ElementName(int32_t position) const {
    if (!IsUsableElement(position)) {
        return {};
    }
    const XmlElementEntry& e = Entry(position);
    const int32_t tagEnd = e.start + e.startTagLength;
    int32_t i = e.start + 1;
    while (i < tagEnd && !IsXmlSpace(m_document[static_cast<size_t>(i)]) &&
           m_document[static_cast<size_t>(i)] != u'/' &&
           m_document[static_cast<size_t>(i)] != u'>') {
        ++i;
    }
    return std::u16string_view(m_document)
        .substr(static_cast<size_t>(e.start) + 1, static_cast<size_t>(i - e.start) - 1);
}

// The markup of the current node when that node is not an element, else empty. The sum is made in
// 64 bits because two 32-bit numbers could overflow, and a range that no longer lies inside the
// text gives an empty view.
std::u16string_view CXmlDocument::NodeText() const {
    if (m_nodeLength <= 0 || m_nodeOffset < 0 ||
        static_cast<int64_t>(m_nodeOffset) + m_nodeLength >
            static_cast<int64_t>(m_document.size())) {
        return {};
    }
    return std::u16string_view(m_document)
        .substr(static_cast<size_t>(m_nodeOffset), static_cast<size_t>(m_nodeLength));
}

// The state begins behind the "<" and ends just behind the ">", so the tag's last character is at
// end - 1.
XmlScanState CXmlDocument::TagState(int32_t position) const {
    const XmlElementEntry& e = Entry(position);
    return XmlScanState(m_document, e.start + 1, e.start + e.startTagLength, m_flags);
}

// An instruction has no entry of its own. The cursor keeps the element before it as m_current and
// the node as an offset and a length, so an instruction can be addressed only through the current
// position.
bool CXmlDocument::CurrentNodeIsInstruction(int32_t position) const {
    return position == m_current && m_nodeKind == XmlNodeInstruction && !NodeText().empty();
}

// The tag whose attributes an operation at the position reads or changes: the element's start
// tag while the current node is an element, or the current processing instruction.
bool CXmlDocument::AttributeTag(int32_t position, XmlScanState& state) const {
    if (position != 0 && m_nodeKind == XmlNodeElement) {
        if (!IsUsableElement(position)) {
            return false;
        }
        state = TagState(position);
        return true;
    }
    if (CurrentNodeIsInstruction(position)) {
        // The 2 steps over the "<?" in front of the name.
        state = XmlScanState(m_document, m_nodeOffset + 2, m_nodeOffset + m_nodeLength, m_flags);
        return true;
    }
    return false;
}

// Lists the attributes of one tag and keeps the list until the text changes or another tag is
// asked for. The result is false for a tag that is not of the usual form; that answer is kept as
// well, so such a tag is not tried again at each read.
bool CXmlDocument::ListTagAttributes(const XmlScanState& tag) const {
    AttributeCache& cache = m_attributeCache;
    if (cache.textVersion != m_textVersion || cache.tagStart != tag.cursor ||
        cache.tagEnd != tag.end) {
        cache.textVersion = m_textVersion;
        cache.tagStart = tag.cursor;
        cache.tagEnd = tag.end;
        cache.usual = ListUsualAttributes(tag, cache.spans, cache.tail);
        cache.next = 0;
        cache.nameMask = 0;
        cache.distinct = true;
        for (const XmlAttributeSpan& span : cache.spans) {
            NoteListedName(span);
        }
    }
    return cache.usual;
}

void CXmlDocument::NoteListedName(const XmlAttributeSpan& span) const {
    AttributeCache& cache = m_attributeCache;
    // A name without characters gives nothing to compare, so the shortcut of FindSpan is turned
    // off for the whole tag.
    if (span.nameLength <= 0) {
        cache.distinct = false;
        return;
    }
    // Equal names give equal bits; a shared bit only costs the shortcut for this tag.
    const uint64_t bit =
        NameBit(m_document.data() + span.nameStart, static_cast<size_t>(span.nameLength));
    cache.distinct = cache.distinct && (cache.nameMask & bit) == 0;
    cache.nameMask |= bit;
}

const XmlAttributeSpan* CXmlDocument::FindListedAttribute(std::u16string_view name,
                                                          bool ignoreCase) const {
    AttributeCache& cache = m_attributeCache;
    return FindSpan(cache.spans.data(), cache.spans.size(), cache.next, cache.distinct, name,
                    ignoreCase);
}

// Callers often read attributes in the order they are written, so `next` remembers the place
// behind the last hit and is tried first. If it does not fit, the whole list is searched from the
// front and the first match wins, which also settles tags that repeat a name.
const XmlAttributeSpan* CXmlDocument::FindSpan(const XmlAttributeSpan* spans, size_t count,
                                               size_t& next, bool distinct,
                                               std::u16string_view name, bool ignoreCase) const {
    const char16_t* text = m_document.data();
    if (next < count && distinct && !ignoreCase &&
        static_cast<size_t>(spans[next].nameLength) == name.size()) {
        // A listed name matches a wanted name without blanks, "=", "/" and brackets only when
        // the two are equal; with the names distinct, an equal one is the only match.
        const char16_t* listed = text + spans[next].nameStart;
        size_t i = 0;
        for (; i < name.size(); ++i) {
            const char16_t c = name[i];
            if (c != listed[i] || c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']') {
                break;
            }
        }
        if (i == name.size()) {
            return &spans[next++];
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const XmlAttributeSpan& span = spans[i];
        const size_t length = static_cast<size_t>(span.nameLength);
        // A wanted name may go on after a delimiter and so be longer than the listed one, but
        // never shorter.
        if (length > name.size()) {
            continue;
        }
        const std::u16string_view spanName(text + span.nameStart, length);
        // A name of the same length matches exactly when case counts: compared whole.
        if (!ignoreCase && length == name.size() ? spanName == name
                                                 : MatchNameText(spanName, name, ignoreCase)) {
            next = i + 1;
            return &span;
        }
    }
    return nullptr;
}

// The result tells whether the list made by the parse could answer at all, and `found` tells the
// answer. On false the caller must look in another way. The list counts only while the text is the
// very one that was parsed.
bool CXmlDocument::FindParsedAttribute(int32_t position, std::u16string_view name, bool& found,
                                       std::u16string_view& value) const {
    if (m_parsedVersion != m_textVersion || position <= 0 ||
        static_cast<size_t>(position) + 1 >= m_parsedFirst.size()) {
        return false;
    }
    const uint32_t first = m_parsedFirst[static_cast<size_t>(position)];
    if ((first & kParsedUnlisted) != 0) {
        return false;
    }
    // An element's attributes end where those of the next position begin: with 3 here and 5 in the
    // next entry they are numbers 3 and 4. The entry that ParseDocument adds at the end serves the
    // last element.
    const size_t begin = first & kParsedIndexMask;
    const size_t end = m_parsedFirst[static_cast<size_t>(position) + 1] & kParsedIndexMask;
    // The hint belongs to one element, so a read of another one starts at its first attribute
    // again.
    if (m_parsedHintPosition != position) {
        m_parsedHintPosition = position;
        m_parsedHint = 0;
    }
    const XmlAttributeSpan* span =
        FindSpan(m_parsedSpans.data() + begin, end - begin, m_parsedHint,
                 (first & kParsedMaybeSameNames) == 0, name, (m_flags & XmlDocIgnoreCase) != 0);
    found = span != nullptr;
    if (found) {
        value = std::u16string_view(m_document.data() + span->valueStart,
                                    static_cast<size_t>(span->valueLength));
    }
    return true;
}

// Called once for each element of a whole parse, in the order of the positions: m_parsedFirst
// already holds entry 0, so its size must equal the position that comes next.
void CXmlDocument::NoteParsedElement(int32_t position, size_t first, bool listed) {
    if (m_parsedFirst.size() != static_cast<size_t>(position) || first > kParsedIndexMask ||
        m_parsedSpans.size() > kParsedIndexMask) {
        // Positions out of order or too many attributes: reads list tags as they come.
        DropParsedAttributes();
        return;
    }
    uint32_t entry = static_cast<uint32_t>(first);
    // A tag that was not listed still stores its index, because the attributes of the element
    // before it end there. The flag sends reads of this one to the tag itself.
    if (!listed) {
        entry |= kParsedUnlisted;
    } else {
        // Equal names give equal bits; a shared bit only costs reads of this tag their shortcut.
        uint64_t mask = 0;
        for (size_t i = first; i < m_parsedSpans.size(); ++i) {
            const XmlAttributeSpan& span = m_parsedSpans[i];
            const uint64_t bit = NameBit(m_document.data() + span.nameStart,
                                         static_cast<size_t>(span.nameLength));
            if ((mask & bit) != 0 || span.nameLength <= 0) {
                entry |= kParsedMaybeSameNames;
            }
            mask |= bit;
        }
    }
    m_parsedFirst.push_back(entry);
}

// Swapping with empty vectors gives the memory back, which clear() would not promise. An empty
// m_parsedFirst is also the sign for ParseElements to stop listing.
void CXmlDocument::DropParsedAttributes() {
    m_parsedVersion = 0;
    m_parsedHintPosition = 0;
    std::vector<XmlAttributeSpan>().swap(m_parsedSpans);
    std::vector<uint32_t>().swap(m_parsedFirst);
}

bool CXmlDocument::FindAttributeValueAt(int32_t position, std::u16string_view name,
                                        std::u16string_view& value) const {
    // Reads of an element whose attributes are listed already go straight to the list.
    if (position != 0 && m_nodeKind == XmlNodeElement) {
        bool found = false;
        if (FindParsedAttribute(position, name, found, value)) {
            return found;
        }
    }
    if (position != 0 && m_nodeKind == XmlNodeElement && IsUsableElement(position)) {
        const XmlElementEntry& e = Entry(position);
        const AttributeCache& cache = m_attributeCache;
        // The cached list counts only if it was made from this text and for exactly this tag,
        // which the two offsets tell. A hit saves building a scan state, and a name missing from
        // the list is missing from the tag.
        if (cache.usual && cache.textVersion == m_textVersion && cache.tagStart == e.start + 1 &&
            cache.tagEnd == e.start + e.startTagLength) {
            const XmlAttributeSpan* span =
                FindListedAttribute(name, (m_flags & XmlDocIgnoreCase) != 0);
            if (span == nullptr) {
                return false;
            }
            value = std::u16string_view(m_document.data() + span->valueStart,
                                        static_cast<size_t>(span->valueLength));
            return true;
        }
    }
    // The general way also serves the current processing instruction, and it leaves the tag listed
    // for the next read.
    XmlScanState state;
    return AttributeTag(position, state) && FindAttributeValue(state, name, value);
}

bool CXmlDocument::FindAttributeValue(const XmlScanState& tag, std::u16string_view name,
                                      std::u16string_view& value) const {
    // A tag of unusual form is scanned from its start for each read. In either case the value is a
    // view of the raw text with its references still encoded; the callers decode it.
    if (!ListTagAttributes(tag)) {
        XmlScanState state = tag;
        if (!FindAttributeInTag(state, name, 0)) {
            return false;
        }
        value = state.Word();
        return true;
    }
    const XmlAttributeSpan* span = FindListedAttribute(name, (tag.flags & XmlDocIgnoreCase) != 0);
    if (span == nullptr) {
        return false;
    }
    value = std::u16string_view(tag.text + span->valueStart, static_cast<size_t>(span->valueLength));
    return true;
}

void CXmlDocument::ResetIndex() {
    // Room for one element in every 64 characters, and 8 more, as a first guess; AllocatePosition
    // grows it when needed. A text of 6,400,000 characters gets 100,008 entries, in one page of
    // 65,536 and one of 34,472.
    const int64_t capacity = static_cast<int64_t>(m_document.size()) / 64 + 8;
    m_pages.clear();
    for (int64_t base = 0; base < capacity; base += kPageSize) {
        m_pages.emplace_back(static_cast<size_t>(std::min<int64_t>(kPageSize, capacity - base)));
    }
    m_capacity = static_cast<int32_t>(capacity);
    // Position 0 is taken by the document, so elements start at 1 and 0 can mean "none" in the
    // links.
    m_nextNew = 1;
    m_freeList = 0;
    m_freeCount = 0;
    Entry(0).length = static_cast<int32_t>(m_document.size());
}

void CXmlDocument::ResetCursor() {
    m_parent = 0;
    m_current = 0;
    m_child = 0;
    ResetNode();
}

void CXmlDocument::ResetNode() {
    // Puts the cursor on an element, or on nothing when there is no current element. A node length
    // of 0 is what the other methods take as the sign that the offset and length are not in use.
    m_nodeKind = m_current != 0 ? uint32_t{XmlNodeElement} : 0;
    m_nodeOffset = 0;
    m_nodeLength = 0;
}

// Grows the index by half, by at most one new page: the last page is filled up to a whole page
// first, and any further entries go to one new page.
void CXmlDocument::GrowIndex() {
    // With 100,000 entries used the target is 150,000: a last page of 34,464 is filled up to
    // 65,536, which makes 131,072, and a new page gets the other 18,928.
    const int64_t target = std::max<int64_t>(m_nextNew + m_nextNew / 2, m_nextNew + 1);
    const int64_t lastBase = static_cast<int64_t>(m_pages.size() - 1) * kPageSize;
    std::vector<XmlElementEntry>& last = m_pages.back();
    if (last.size() < static_cast<size_t>(kPageSize)) {
        last.resize(static_cast<size_t>(std::min<int64_t>(kPageSize, target - lastBase)));
    }
    int64_t capacity = lastBase + static_cast<int64_t>(m_pages.back().size());
    if (capacity < target) {
        m_pages.emplace_back(static_cast<size_t>(std::min<int64_t>(kPageSize, target - capacity)));
        capacity += static_cast<int64_t>(m_pages.back().size());
    }
    m_capacity = static_cast<int32_t>(capacity);
}

// Hands out a cleared entry, from the free list first. Entries may move: no reference to an entry
// is kept across a call.
int32_t CXmlDocument::AllocatePosition() {
    // Released entries are chained through nextSibling, so the next one has to be read before the
    // entry is cleared.
    if (m_freeList != 0) {
        const int32_t position = m_freeList;
        m_freeList = Entry(position).nextSibling;
        --m_freeCount;
        Entry(position) = XmlElementEntry{};
        return position;
    }
    if (m_nextNew >= m_capacity) {
        GrowIndex();
    }
    Entry(m_nextNew) = XmlElementEntry{};
    return m_nextNew++;
}

// Releases the element and everything below it to the free list (the element must be detached).
void CXmlDocument::ReleaseSubtree(int32_t root) {
    // Goes down to a leaf first and releases children before their parent. There is no recursion,
    // so a very deep tree does not use up the call stack.
    int32_t p = root;
    for (;;) {
        if (Entry(p).firstChild != 0) {
            p = Entry(p).firstChild;
            continue;
        }
        // p is a leaf: release it and go on with its next sibling or up.
        for (;;) {
            // Both links are read before the entry is cleared, as clearing wipes them. The root's
            // own sibling is left out, because only what lies below the root may go.
            const int32_t next = p == root ? 0 : Entry(p).nextSibling;
            const int32_t up = Entry(p).parent;
            XmlElementEntry& e = Entry(p);
            e = XmlElementEntry{};
            e.flags = XmlEntryReleased;
            e.nextSibling = m_freeList;
            m_freeList = p;
            ++m_freeCount;
            if (p == root) {
                return;
            }
            if (next != 0) {
                p = next;
                break;
            }
            // The last child is gone, so the parent has become a leaf and is released in the next
            // round of the inner loop.
            p = up;
            Entry(p).firstChild = 0;
        }
    }
}

// A released position is handed out again for another element, and a saved name would then lead to
// that one. So this runs after a release and before the next allocation. A saved 0 means the top
// level and stays.
void CXmlDocument::DropSavedPositions() {
    for (PositionMap& map : m_savedPositions) {
        for (std::vector<XmlSavedPosition>& bucket : map) {
            std::erase_if(bucket, [&](const XmlSavedPosition& saved) {
                return saved.position != 0 && !IsLive(saved.position);
            });
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Document as a whole

bool CXmlDocument::SetDocument(const char16_t* text) {
    return TakeDocument(text != nullptr ? std::u16string(text) : std::u16string());
}

bool CXmlDocument::SetDocumentString(const std::u16string& text) {
    // Tested before the copy is made, so a text over the limit leaves an empty document without
    // being copied.
    if (static_cast<int64_t>(text.size()) > kMaxTextLength) {
        return TakeDocument(std::u16string());
    }
    return TakeDocument(std::u16string(text));
}

bool CXmlDocument::SetDocumentUtf8(const std::string& text) {
    // Converted straight into the document's own text: no second copy of a large file, and
    // its memory written once.
    std::u16string wide = ReserveLargeText(text.size());
    AppendUtf8AsUtf16(text, wide);
    return TakeDocument(std::move(wide));
}

bool CXmlDocument::TakeDocument(std::u16string&& text) {
    if (static_cast<int64_t>(text.size()) > kMaxTextLength) {
        text.clear();
    }
    m_document = std::move(text);
    ++m_textVersion;
    // ParseDocument puts whatever stands in m_result in front of its own message. Here nothing
    // must be left from the text before; Load hands over the reader's report in this way instead.
    m_result.clear();
    return ParseDocument();
}

std::string CXmlDocument::GetDocumentUtf8() const {
    return WStringToUtf8(m_document);
}

// Three things must hold: the parse met no error, there is an element at the top level, and it has
// no sibling there.
bool CXmlDocument::IsDocumentWellFormed() const {
    const XmlElementEntry& document = Entry(0);
    return (document.flags & XmlEntryDocumentError) == 0 && document.firstChild != 0 &&
           Entry(document.firstChild).nextSibling == 0;
}

bool CXmlDocument::Load(const std::filesystem::path& path) {
    std::u16string text;
    std::u16string report;
    // On failure the old text goes, and with it all that pointed into it: the attribute lists, the
    // cursor, the saved positions and the entries. The text is not parsed, so the result is the
    // reader's report alone.
    if (!ReadXmlFile(path, text, report, m_flags, {})) {
        m_document.clear();
        ++m_textVersion;
        DropParsedAttributes();
        ResetCursor();
        m_savedPositions.clear();
        ResetIndex();
        m_result = report;
        return false;
    }
    m_document = std::move(text);
    ++m_textVersion;
    m_result = std::move(report);
    return ParseDocument();
}

bool CXmlDocument::Save(const std::filesystem::path& path, CAtomicFileWriter::Access access) {
    return WriteXmlFile(path, m_document, m_result, m_flags, {}, access);
}

// ---------------------------------------------------------------------------------------------
// Parsing

bool CXmlDocument::ParseDocument() {
    // ParseElements writes its message over m_result, so the report from Load is set aside here
    // and joined in front again at the end, with a blank between the two.
    const std::u16string kept = m_result;
    ResetCursor();
    m_savedPositions.clear();
    ResetIndex();
    DropParsedAttributes();
    if (m_document.empty()) {
        m_result = u"Empty document";
    } else {
        XmlScanState state(m_document, 0, -1, m_flags);
        ParseTarget target;
        target.listAttributes = true;
        // Room for as many attributes and elements as the text can hold (each takes at least
        // four characters), reserved once so that the lists never move; memory not written is
        // never touched.
        m_parsedSpans.reserve(m_document.size() / 4 + 1);
        AdviseLargeBuffer(m_parsedSpans.data(), m_parsedSpans.capacity() * sizeof(XmlAttributeSpan));
        m_parsedFirst.reserve(m_document.size() / 4 + 2);
        AdviseLargeBuffer(m_parsedFirst.data(), m_parsedFirst.capacity() * sizeof(uint32_t));
        // Entry 0 is the document, which has no tag.
        m_parsedFirst.push_back(0);
        const int32_t first = ParseElements(state, target);
        // One more entry closes the list, so that the last element also finds the end of its
        // attributes in the entry behind its own. If the listing was given up on the way, or holds
        // more than an index can express, all of it is dropped and reads go to the tags.
        if (!m_parsedFirst.empty() && m_parsedSpans.size() <= kParsedIndexMask) {
            m_parsedFirst.push_back(static_cast<uint32_t>(m_parsedSpans.size()));
            m_parsedVersion = m_textVersion;
        } else {
            DropParsedAttributes();
        }
        Entry(0).length = static_cast<int32_t>(m_document.size());
        // Either of these takes the place of the message that ParseElements left.
        if (first == 0) {
            m_result = u"No root element";
        } else if (Entry(Entry(0).firstChild).nextSibling != 0) {
            m_result = u"Root element has sibling";
        }
    }
    ResetCursor();
    if (!kept.empty()) {
        m_result = m_result.empty() ? kept : kept + u" " + m_result;
    }
    return IsDocumentWellFormed();
}

// Reads the nodes from the state's cursor to its end and enters every element below the target's
// parent, the top-level ones after the target's after-position. Returns the first element
// entered, 0 if none. The first problem found becomes the result text (when asked for).
int32_t CXmlDocument::ParseElements(XmlScanState& state, ParseTarget& target) {
    const int32_t parseParent = target.parent;
    // The element that already stood behind the place of insertion is noted before new ones are
    // linked in front of it. AssignLevels stops there, since the elements from there on have their
    // levels already.
    const int32_t followers =
        target.after != 0 ? Entry(target.after).nextSibling : Entry(parseParent).firstChild;
    std::u16string message;
    OpenElements open((m_flags & XmlDocIgnoreCase) != 0);
    XmlNodeToken token;
    int32_t first = 0;
    int32_t firstTop = 0;
    int32_t lastTop = target.after;

    // An error counts for the whole document only when the document's own level is being read. The
    // element around it is marked in either case.
    const auto markError = [&](int32_t where) {
        if (parseParent == 0) {
            Entry(0).flags |= XmlEntryDocumentError;
        }
        Entry(where).flags |= XmlEntryContainsError;
    };
    const auto innermost = [&] { return open.Empty() ? parseParent : open.Back().position; };

    // Closes the open elements from `from` on as not ended: each keeps its start tag alone and
    // its children become its following siblings, so that the whole run ends up flat under the
    // parent of the outermost one.
    const auto closeUnended = [&](size_t from, const XmlNodeToken* endTag,
                                  std::u16string_view endName) {
        if (parseParent == 0) {
            Entry(0).flags |= XmlEntryDocumentError;
        }
        const OpenElements::Open& inner = open.Back();
        // Only the first problem is told, because later ones often follow from it. An end tag is
        // given when one forced the closing; null means that the text ended.
        if (message.empty()) {
            const std::u16string start = XmlDecimalText(Entry(inner.position).start);
            if (endTag != nullptr) {
                message = u"End tag '" + std::u16string(endName) + u"' at offset " +
                          XmlDecimalText(endTag->start + 1) + u" does not match start tag '" +
                          std::u16string(inner.name) + u"' at offset " + start;
            } else {
                message = u"Element '" + std::u16string(inner.name) + u"' at offset " + start +
                          u" not ended";
            }
        }
        const int32_t outer = open.At(from).position;
        const int32_t container = Entry(outer).parent;
        const int32_t follower = Entry(outer).nextSibling;
        int32_t tail = outer;
        bool containedError = false;
        // In <a><b><c></a> the end tag closes a while b and c are open, and afterwards a has the
        // children b and c. Each open element is the last child of the one before it, so appending
        // the children of each in turn keeps them in text order.
        for (size_t i = from; i < open.Size(); ++i) {
            XmlElementEntry& u = Entry(open.At(i).position);
            // The mark for an error in the content moves to the container, because after this the
            // closed elements have no content of their own.
            containedError = containedError || (u.flags & XmlEntryContainsError) != 0;
            u.flags = (u.flags & ~XmlEntryContainsError) | XmlEntryNoEndTag;
            u.endTagLength = 0;
            u.length = u.startTagLength;
            const int32_t child = u.firstChild;
            if (child == 0) {
                continue;
            }
            u.firstChild = 0;
            const int32_t last = Entry(child).previousSibling;
            // This child now follows another element, so it must lose the flag; PreviousSibling
            // would otherwise report nothing before it.
            Entry(child).flags &= ~XmlEntryFirstChild;
            for (int32_t c = child; c != 0; c = Entry(c).nextSibling) {
                Entry(c).parent = container;
            }
            Entry(tail).nextSibling = child;
            Entry(child).previousSibling = tail;
            tail = last;
        }
        Entry(tail).nextSibling = follower;
        // The end of the run is joined to what followed it. If nothing did, the run's last element
        // is now the container's last child, and the first child's backward link has to say so.
        if (follower != 0) {
            Entry(follower).previousSibling = tail;
        } else {
            Entry(Entry(container).firstChild).previousSibling = tail;
        }
        if (containedError) {
            Entry(container).flags |= XmlEntryContainsError;
        }
        // Later elements of the top level are attached behind lastTop, so it has to move to the
        // new end of the run.
        if (outer == lastTop) {
            lastTop = tail;
        }
        open.PopTo(from);
    };

    for (;;) {
        // A whole document lists the attributes of usual start tags as it reads them, so that
        // reads of them do not go through the tags again.
        const size_t listedFrom = m_parsedSpans.size();
        const bool listed = target.listAttributes && !m_parsedFirst.empty() &&
                            ReadUsualStartTag(state, token, m_parsedSpans);
        // A tag that ReadUsualStartTag does not take is read by NextNode like any other node. Only
        // a whole document is listed, since target.listAttributes is not set for a fragment.
        const int32_t kind = listed ? int32_t{XmlNodeElement} : NextNode(state, token);
        if (kind == XmlNodeElement) {
            const int32_t position = AllocatePosition();
            if (target.listAttributes && !m_parsedFirst.empty()) {
                NoteParsedElement(position, listedFrom, listed);
            }
            if (first == 0) {
                first = position;
            }
            // The reference is taken after the allocation, which may move entries, and is used
            // only up to the next one.
            XmlElementEntry& e = Entry(position);
            e.start = token.start;
            e.startTagLength = token.length;
            // For now the element ends with its start tag. The matching end tag sets the full
            // length; an element that never gets one keeps this.
            e.length = token.length;
            if (open.Empty()) {
                AttachElement(parseParent, lastTop, position);
                lastTop = position;
                if (firstTop == 0) {
                    firstTop = position;
                }
            } else {
                const int32_t parent = open.Back().position;
                AttachElement(parent, LastChild(parent), position);
            }
            if ((token.flags & kXmlTokenEmptyElement) == 0) {
                open.Push(position, token.name);
            }
        } else if (kind == XmlTokenEndTag) {
            const std::u16string_view name = state.Word();
            const int64_t match = open.FindInnermost(name);
            if (match >= 0) {
                const size_t index = static_cast<size_t>(match);
                // Elements opened inside the matched one are closed as not ended first. After that
                // the matched element is the innermost, which is why Back() can be used below.
                if (index + 1 < open.Size()) {
                    closeUnended(index + 1, &token, name);
                }
                XmlElementEntry& m = Entry(open.Back().position);
                // For <a>x</a> at offset 0 the end tag starts at 4 and has 4 characters, so the
                // length is 8.
                m.length = token.start + token.length - m.start;
                m.endTagLength = token.length;
                open.PopTo(index);
            } else {
                // An end tag without an open element closes nothing: the innermost element is
                // marked and stays open.
                markError(innermost());
                if (message.empty()) {
                    message = u"No start tag for end tag '" + std::u16string(name) +
                              u"' at offset " + XmlDecimalText(token.start);
                }
            }
        } else if (kind == XmlTokenError) {
            markError(innermost());
            if (message.empty()) {
                message = token.message;
            }
        } else if (kind == XmlTokenEnd) {
            // Whatever is still open when the text ends is closed as not ended, from the outermost
            // element on.
            if (!open.Empty()) {
                closeUnended(0, nullptr, {});
            }
            break;
        }
    }
    // AttachElement set a level when each element was read, but closeUnended may have moved
    // elements up since then, so the levels of all the new elements are set once more.
    if (firstTop != 0) {
        AssignLevels(firstTop, followers);
    }
    if (target.reportMessages) {
        m_result = std::move(message);
    }
    return first;
}

// Sets the level of the elements from `first` up to (not including) the sibling `stop`, and of
// everything below them, from their parents' levels.
void CXmlDocument::AssignLevels(int32_t first, int32_t stop) {
    const int32_t top = Entry(first).parent;
    int32_t p = first;
    // An element is visited before its children, so the parent's level is final when it is read
    // here. Elements of the document's own level get 0, and the level stops at the largest value
    // that the mask can hold.
    while (p != 0 && p != stop) {
        XmlElementEntry& e = Entry(p);
        const uint32_t level =
            e.parent == 0 ? 0 : std::min<uint32_t>(Entry(e.parent).Level() + 1, XmlEntryLevelMask);
        e.flags = (e.flags & ~XmlEntryLevelMask) | level;
        if (e.firstChild != 0) {
            p = e.firstChild;
            continue;
        }
        // Climbs from the last child until an element has a next sibling, but never above the
        // level the walk began on.
        while (p != 0 && Entry(p).parent != top && Entry(p).nextSibling == 0) {
            p = Entry(p).parent;
        }
        p = p != 0 ? Entry(p).nextSibling : 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool CXmlDocument::MatchElementName(int32_t position, std::u16string_view name) const {
    return MatchNameText(ElementName(position), name, (m_flags & XmlDocIgnoreCase) != 0);
}

// The name and all the conditions in brackets must fit. A condition is an attribute that must
// exist, as in [@id], an attribute with a value, as in [@id='7'], or the name of a child element.
// The rank is not tested here; the searches count it.
bool CXmlDocument::MatchSegment(int32_t position, const XmlPathSegment& parsed) const {
    if (!parsed.valid || !IsUsableElement(position)) {
        return false;
    }
    if (!parsed.any && !MatchElementName(position, parsed.name)) {
        return false;
    }
    for (std::u16string_view condition : parsed.conditions) {
        if (!condition.empty() && condition[0] == u'@') {
            const std::u16string_view rest = condition.substr(1);
            const size_t equals = rest.find(u'=');
            XmlScanState state = TagState(position);
            // Without a "=" equals is npos, and substr then takes the whole rest as the name. A
            // "=" right at the start leaves no name, so the condition fails.
            if (!FindAttributeInTag(state, rest.substr(0, equals), 0) || equals == 0) {
                return false;
            }
            if (equals == std::u16string_view::npos) {
                continue;
            }
            std::u16string_view wanted = rest.substr(equals + 1);
            // The quotes around the wanted value may be left out, so they are removed only when
            // the same quote stands at both ends.
            if (wanted.size() >= 2 && (wanted[0] == u'\'' || wanted[0] == u'"') &&
                wanted.back() == wanted[0]) {
                wanted = wanted.substr(1, wanted.size() - 2);
            }
            // Both sides are decoded before they are compared, so a character matches whether it
            // is written plainly or as a reference.
            if (DecodeReferences(state.Word()) != DecodeReferences(wanted)) {
                return false;
            }
        } else {
            bool found = false;
            for (int32_t c = Entry(position).firstChild; c != 0 && !found;
                 c = Entry(c).nextSibling) {
                found = MatchElementName(c, condition);
            }
            if (!found) {
                return false;
            }
        }
    }
    return true;
}

// The search begins behind `after`, or with the first child when that is 0, and `after` must be a
// child of the parent. It does not go below that level.
int32_t CXmlDocument::FindInLevel(int32_t parent, int32_t after,
                                  std::u16string_view segment) const {
    if (segment.empty()) {
        // Any element: the walks through a list of elements take this way for every element.
        for (int32_t p = after != 0 ? Entry(after).nextSibling : Entry(parent).firstChild; p != 0;
             p = Entry(p).nextSibling) {
            if (IsUsableElement(p)) {
                return p;
            }
        }
        return 0;
    }
    // Parsed once for all the elements it is matched against.
    const XmlPathSegment parsed = ParseSegment(segment);
    if (!parsed.valid) {
        return 0;
    }
    int64_t matches = 0;
    for (int32_t p = after != 0 ? Entry(after).nextSibling : Entry(parent).firstChild; p != 0;
         p = Entry(p).nextSibling) {
        // Only elements that meet the name and the other conditions are counted: item[@a='1'][2]
        // is the second item with that attribute value. The count starts at the place where the
        // search starts, not at the first child.
        if (MatchSegment(p, parsed) && ++matches == parsed.index) {
            return p;
        }
    }
    return 0;
}

int32_t CXmlDocument::FindInDocumentOrder(int32_t parent, int32_t after,
                                          std::u16string_view segment) const {
    // Parsed once for all the elements it is matched against.
    const XmlPathSegment parsed = ParseSegment(segment);
    if (!parsed.valid) {
        return 0;
    }
    int64_t matches = 0;
    // Starts with the children of `after`, or of the parent when that is 0, and visits each
    // element before its own children. Where a branch ends it climbs to the next sibling above,
    // and the search is over when the climb reaches the document.
    int32_t p = after != 0 ? after : parent;
    for (;;) {
        if (Entry(p).firstChild != 0) {
            p = Entry(p).firstChild;
        } else {
            while (p != 0 && Entry(p).nextSibling == 0) {
                p = Entry(p).parent;
            }
            if (p == 0) {
                return 0;
            }
            p = Entry(p).nextSibling;
        }
        if (MatchSegment(p, parsed) && ++matches == parsed.index) {
            return p;
        }
    }
}

int32_t CXmlDocument::FindPath(int32_t parent, int32_t after, std::u16string_view path) const {
    // A path with "//" in front searches at any depth and may hold one segment only. One with a
    // single "/" begins at the document and leaves the given parent and place aside. Any other
    // path is relative to them.
    if (path.size() >= 2 && path[0] == u'/' && path[1] == u'/') {
        const std::u16string_view segment = path.substr(2);
        if (SegmentEnd(segment, 0) != segment.size()) {
            return 0;
        }
        return FindInDocumentOrder(parent, after, segment);
    }
    if (!path.empty() && path[0] == u'/') {
        parent = 0;
        after = 0;
        path = path.substr(1);
    }
    int32_t found = 0;
    size_t from = 0;
    for (;;) {
        const size_t end = SegmentEnd(path, from);
        // Each level settles on one element and the search does not come back to try the next: for
        // "a/b" only the children of the a that was found are looked at. `after` matters for the
        // first level alone. An empty path matches the next element of any name.
        found = FindInLevel(parent, after, path.substr(from, end - from));
        if (found == 0 || end >= path.size()) {
            return found;
        }
        parent = found;
        after = 0;
        from = end + 1;
    }
}

// The parent is read from the entry, so a path that led to another level moves the whole cursor.
// The old child belonged to another element and is forgotten.
void CXmlDocument::SetCurrentElement(int32_t position) {
    m_current = position;
    m_parent = Entry(position).parent;
    m_child = 0;
    m_nodeKind = XmlNodeElement;
    m_nodeOffset = 0;
    m_nodeLength = 0;
}

void CXmlDocument::SetChildElement(int32_t position) {
    m_child = position;
    m_nodeKind = XmlNodeElement;
    m_nodeOffset = 0;
    m_nodeLength = 0;
}

bool CXmlDocument::FindElement(const char16_t* path) {
    // The search goes on from behind the current element, so calling this again with the same name
    // visits one matching sibling after the other. When nothing is found, the cursor stays as it
    // is.
    const int32_t found = FindPath(m_parent, m_current, path != nullptr ? path : u"");
    if (found == 0) {
        return false;
    }
    SetCurrentElement(found);
    return true;
}

bool CXmlDocument::FindElementUtf8(const std::string& path) {
    return FindElement(Utf8StringToWide(path).c_str());
}

bool CXmlDocument::FindChildElement(const char16_t* path) {
    // Without a current element the first of the level becomes current, and it stays so even if no
    // child is found below.
    if (m_current == 0) {
        FindElement(nullptr);
    }
    const int32_t found = FindPath(m_current, m_child, path != nullptr ? path : u"");
    if (found == 0) {
        return false;
    }
    // The path may lead several levels down, so the current element and the parent are set anew
    // from the child that was found.
    m_child = found;
    m_current = Entry(found).parent;
    m_parent = m_current != 0 ? Entry(m_current).parent : 0;
    ResetNode();
    return true;
}

// The current element becomes the parent and its child the current element. Without a child the
// new level has no current element, so the next search starts at its first one. Refused while the
// cursor is on another kind of node.
bool CXmlDocument::EnterElement() {
    if (m_current == 0 || m_nodeKind != XmlNodeElement || m_nodeLength != 0) {
        return false;
    }
    m_parent = m_current;
    m_current = m_child;
    m_child = 0;
    m_nodeKind = m_current != 0 ? uint32_t{XmlNodeElement} : 0;
    return true;
}

bool CXmlDocument::LeaveElement() {
    if (m_parent == 0) {
        return false;
    }
    // The element left behind becomes the child, so a search for children goes on behind it.
    m_child = m_current;
    m_current = m_parent;
    m_parent = Entry(m_current).parent;
    m_nodeKind = XmlNodeElement;
    m_nodeOffset = 0;
    m_nodeLength = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

std::u16string CXmlDocument::GetAttribute(const char16_t* name) const {
    return GetAttributeAt(m_current, name);
}

std::string CXmlDocument::GetAttributeUtf8(const std::string& name) const {
    // Attribute names are short and almost always ASCII: widened on the stack, and the value
    // converted straight from the text unless it holds references, so a read makes no string
    // but its result.
    AsciiName wide;
    size_t length = 0;
    if (WidenAsciiName(name.data(), name.size(), wide, length)) {
        return AttributeValueUtf8(std::u16string_view(wide.data(), length));
    }
    // The name ends where a C string would.
    const std::u16string converted = Utf8StringToWide(name);
    return AttributeValueUtf8(std::u16string_view(converted).substr(0, converted.find(u'\0')));
}

std::string CXmlDocument::GetAttributeUtf8(const char* name) const {
    if (name == nullptr) {
        return {};
    }
    // This overload has no length, so only the null character or the end of the stack buffer stops
    // the copying.
    AsciiName wide;
    size_t length = 0;
    if (WidenAsciiName(name, std::numeric_limits<size_t>::max(), wide, length)) {
        return AttributeValueUtf8(std::u16string_view(wide.data(), length));
    }
    return AttributeValueUtf8(Utf8ToWide(name));
}

std::string CXmlDocument::AttributeValueUtf8(std::u16string_view name) const {
    std::u16string_view value;
    if (name.empty() || !FindAttributeValueAt(m_current, name, value)) {
        return {};
    }
    // Most values are plain ASCII: narrowed straight into the result (made where the caller
    // keeps it), anything else converted in full.
    const bool plain = std::all_of(value.begin(), value.end(),
                                   [](char16_t c) { return c < 0x80 && c != u'&'; });
    if (!plain) {
        return value.find(u'&') == std::u16string_view::npos
                   ? WStringToUtf8(value)
                   : WStringToUtf8(DecodeReferences(value));
    }
    return std::string(value.begin(), value.end());
}

std::u16string CXmlDocument::GetAttributeAt(int32_t position, const char16_t* name) const {
    std::u16string_view value;
    // A missing attribute and one with an empty value both give an empty text; FindAttribute tells
    // them apart.
    if (name == nullptr || *name == 0 || !FindAttributeValueAt(position, name, value)) {
        return {};
    }
    return DecodeReferences(value);
}

bool CXmlDocument::FindAttribute(const char16_t* name) const {
    std::u16string_view value;
    return name != nullptr && *name != 0 && FindAttributeValueAt(m_current, name, value);
}

std::u16string CXmlDocument::GetElementText() const {
    return GetElementTextAt(m_current);
}

std::u16string CXmlDocument::GetElementTextAt(int32_t position) const {
    // When the cursor is on a node that is not an element, the current position stands for that
    // node. A text is decoded; the other kinds are returned raw, without the characters that open
    // and close them.
    if (position == m_current && m_nodeKind != 0 && m_nodeKind != XmlNodeElement) {
        const std::u16string_view node = NodeText();
        if (m_nodeKind == XmlNodeText) {
            return DecodeReferences(node);
        }
        int32_t lead = 0;
        int32_t trail = 0;
        NodeMarkers(m_nodeKind, lead, trail);
        if (static_cast<int32_t>(node.size()) < lead + trail) {
            return {};
        }
        return std::u16string(node.substr(static_cast<size_t>(lead),
                                          node.size() - static_cast<size_t>(lead + trail)));
    }
    if (!IsUsableElement(position)) {
        return {};
    }
    const XmlElementEntry& e = Entry(position);
    // An element with child elements gives no text at all, even if there is text between them.
    if (e.firstChild != 0 || e.ContentStart() >= e.ContentEnd()) {
        return {};
    }
    const std::u16string_view content =
        std::u16string_view(m_document)
            .substr(static_cast<size_t>(e.ContentStart()),
                    static_cast<size_t>(e.ContentEnd() - e.ContentStart()));
    // Without a "<" the content is a single run of text, and the scan below is not needed.
    if (content.find(u'<') == std::u16string_view::npos) {
        return DecodeReferences(content);
    }
    std::u16string text;
    XmlScanState state(m_document, e.ContentStart(), e.ContentEnd(), m_flags);
    XmlNodeToken token;
    // Joins the parts and leaves comments and instructions out: a<!--x-->b<![CDATA[<c>]]> gives
    // ab<c>. References are decoded in text only, since CDATA content already means what it says.
    // The 12 is the opening of 9 characters plus the closing of 3.
    for (int32_t kind = NextNode(state, token); kind != XmlTokenEnd;
         kind = NextNode(state, token)) {
        const std::u16string_view node =
            std::u16string_view(m_document)
                .substr(static_cast<size_t>(token.start), static_cast<size_t>(token.length));
        if (kind == XmlNodeText || kind == XmlNodeWhitespace) {
            text += DecodeReferences(node);
        } else if (kind == XmlNodeCdata && node.size() >= 12) {
            text += node.substr(9, node.size() - 12);
        }
    }
    return text;
}

std::u16string CXmlDocument::GetNodeName() const {
    if (m_nodeKind != 0 && m_nodeKind != XmlNodeElement) {
        // The 2 steps over "<?", "</" or "<!", so the state begins at the first word.
        XmlScanState state(m_document, m_nodeOffset + 2, m_nodeOffset + m_nodeLength, m_flags);
        switch (m_nodeKind) {
            case XmlNodeText:
            case XmlNodeWhitespace:
                return u"#text";
            case XmlNodeCdata:
                return u"#cdata-section";
            case XmlNodeComment:
                return u"#comment";
            case XmlNodeInstruction:
            case XmlNodeLoneEndTag:
                return ReadNameWord(state) ? std::u16string(state.Word()) : std::u16string();
            case XmlNodeDoctype:
                // The first word is DOCTYPE itself and the second is the name: <!DOCTYPE html>
                // gives "html".
                return ReadNameWord(state) && ReadNameWord(state) ? std::u16string(state.Word())
                                                                  : std::u16string();
            default:
                return {};
        }
    }
    return std::u16string(ElementName(m_current));
}

// ---------------------------------------------------------------------------------------------
// Editing

// Replaces a range of the text; false (and nothing changed) when the range lies outside the text
// or the text would grow beyond its limit.
bool CXmlDocument::ReplaceRange(int32_t offset, int32_t count, std::u16string_view text) {
    // All edits of the text go through here. Only the text, its length in entry 0, the version and
    // the modified flag are brought up to date; the offsets of the elements are left for the
    // caller to move with ShiftOffsets.
    const int64_t size = static_cast<int64_t>(m_document.size());
    // The count is compared with what is left behind the offset, so that no sum of the two can
    // overflow.
    if (offset < 0 || count < 0 || offset > size || count > size - offset) {
        return false;
    }
    const int64_t newSize = size - count + static_cast<int64_t>(text.size());
    if (newSize > kMaxTextLength) {
        return false;
    }
    // Growing to twice the size keeps the moves rare when a document is built by many small
    // additions: a text that reaches 1000 units gets room for 2128.
    if (newSize > static_cast<int64_t>(m_document.capacity())) {
        // The text moves once into room for as much again, the change made on the way.
        std::u16string grown = ReserveLargeText(
            static_cast<size_t>(std::min<int64_t>(newSize * 2 + 128, kMaxTextLength)));
        const std::u16string_view old(m_document);
        grown.append(old.substr(0, static_cast<size_t>(offset)));
        grown.append(text);
        grown.append(old.substr(static_cast<size_t>(offset) + static_cast<size_t>(count)));
        m_document.swap(grown);
    } else {
        m_document.replace(static_cast<size_t>(offset), static_cast<size_t>(count), text);
    }
    // Edits mostly add to the end of the text, so the memory just past it is written next:
    // fetched now, while the caller makes its next change, rather than waited for then.
    __builtin_prefetch(m_document.data() + m_document.size() + kPrefetchAhead, 1);
    // A changed version makes the attribute lists stale. It goes up by exactly one for each
    // change, and KeepListedAfterChange depends on that.
    ++m_textVersion;
    if (!m_parsedFirst.empty()) {
        // What the parse listed is of no more use once the text changed.
        DropParsedAttributes();
    }
    m_flags |= XmlDocModified;
    Entry(0).length = static_cast<int32_t>(m_document.size());
    return true;
}

// After a change of `delta` characters ending (in the old text) at `editEnd` inside the parent,
// behind the element `after` (or before all its children when 0): the following elements move,
// the enclosing ones grow.
void CXmlDocument::ShiftOffsets(int32_t parent, int32_t after, int32_t editEnd, int32_t delta) {
    // The cursor's node has no entry, so its offset is moved here. A node in front of the edit, or
    // around it, stays where it starts.
    if (m_nodeLength != 0 && m_nodeOffset >= editEnd) {
        m_nodeOffset += delta;
    }
    if (delta == 0) {
        return;
    }
    int32_t level = parent;
    int32_t sibling = after != 0 ? Entry(after).nextSibling : Entry(parent).firstChild;
    for (;;) {
        // In <r><a/><b/></r> a change of 5 inside a gives a and r 5 more characters and moves b by
        // 5; the start of a and r stays. So on each level the siblings behind the edit move
        // together with all that is below them, and then the walk goes one level up.
        for (; sibling != 0; sibling = Entry(sibling).nextSibling) {
            // Moves the sibling and everything below it.
            int32_t p = sibling;
            for (;;) {
                Entry(p).start += delta;
                if (Entry(p).firstChild != 0) {
                    p = Entry(p).firstChild;
                    continue;
                }
                // Climbs to an element that has a next sibling, but not above the sibling whose
                // subtree is being moved. Coming back to that one means the subtree is done.
                while (p != sibling && Entry(p).nextSibling == 0) {
                    p = Entry(p).parent;
                }
                if (p == sibling) {
                    break;
                }
                p = Entry(p).nextSibling;
            }
        }
        if (level == 0) {
            break;
        }
        // The enclosing element starts before the edit, so it only grows; what follows it on its
        // own level is moved in the next round.
        Entry(level).length += delta;
        sibling = Entry(level).nextSibling;
        level = Entry(level).parent;
    }
    Entry(0).length = static_cast<int32_t>(m_document.size());
}

// Links an entry below the parent, behind `after` or as the first child when that is 0. The text
// must already hold the element, and the entry must not be linked anywhere else. The first child's
// backward link to the last child is kept right in both cases.
void CXmlDocument::AttachElement(int32_t parent, int32_t after, int32_t position) {
    Entry(position).parent = parent;
    if (after != 0) {
        const int32_t next = Entry(after).nextSibling;
        XmlElementEntry& e = Entry(position);
        e.flags &= ~XmlEntryFirstChild;
        e.previousSibling = after;
        e.nextSibling = next;
        Entry(after).nextSibling = position;
        if (next != 0) {
            Entry(next).previousSibling = position;
        } else {
            // The new element is the last child, so the first child's backward link now has to
            // point at it.
            Entry(Entry(parent).firstChild).previousSibling = position;
        }
    } else {
        const int32_t oldFirst = Entry(parent).firstChild;
        XmlElementEntry& e = Entry(position);
        e.flags |= XmlEntryFirstChild;
        Entry(parent).firstChild = position;
        // The new first child takes over the link to the last one: with children b and c, putting
        // a in front gives a the link to c, and b now points back at a.
        if (oldFirst != 0) {
            e.nextSibling = oldFirst;
            e.previousSibling = Entry(oldFirst).previousSibling;
            Entry(oldFirst).previousSibling = position;
            Entry(oldFirst).flags &= ~XmlEntryFirstChild;
        } else {
            e.nextSibling = 0;
            e.previousSibling = position;
        }
    }
    // A level that would go beyond the mask stays at the largest value, so it cannot spill into
    // the other flags.
    const uint32_t level =
        parent == 0 ? 0 : std::min<uint32_t>(Entry(parent).Level() + 1, XmlEntryLevelMask);
    Entry(position).flags = (Entry(position).flags & ~XmlEntryLevelMask) | level;
}

// Takes the element out of its level and leaves its children and the text alone. The caller
// releases the subtree afterwards, or its entries would be lost to the free list.
void CXmlDocument::DetachElement(int32_t position) {
    const XmlElementEntry e = Entry(position);
    XmlElementEntry& parent = Entry(e.parent);
    const bool first = (e.flags & XmlEntryFirstChild) != 0;
    // The next sibling becomes the first child and so takes over the link to the last one. If
    // there is none, the parent is left without children.
    if (first) {
        parent.firstChild = e.nextSibling;
        if (e.nextSibling != 0) {
            Entry(e.nextSibling).flags |= XmlEntryFirstChild;
            Entry(e.nextSibling).previousSibling = e.previousSibling;
        }
    } else {
        Entry(e.previousSibling).nextSibling = e.nextSibling;
        if (e.nextSibling != 0) {
            Entry(e.nextSibling).previousSibling = e.previousSibling;
        } else {
            // The last child was taken out, so the first child's backward link goes to the one
            // before it.
            Entry(parent.firstChild).previousSibling = e.previousSibling;
        }
    }
    Entry(position).parent = 0;
    Entry(position).nextSibling = 0;
    Entry(position).previousSibling = 0;
}

// Places the node's markup in the text below the parent: after the current node it is given, or
// after the element `after`, or at the end of the parent's content. Settles `after` to the
// element the new node follows, moves the following elements and returns the characters replaced
// (-1 when nothing could be placed).
int32_t CXmlDocument::InsertMarkup(int32_t parent, int32_t& after, NewNode& node) {
    const uint32_t options = node.options;
    const bool top = parent == 0;
    if (!top && !IsUsableElement(parent)) {
        return -1;
    }
    if (after != 0 && (!IsUsableElement(after) || Entry(after).parent != parent)) {
        return -1;
    }
    // The tag lengths and flags are copied because they describe the text as it was before the
    // change, and the decisions below depend on that.
    const XmlElementEntry p = Entry(parent);
    const bool empty = !top && p.IsEmpty();
    const bool contentless = !top && !empty && p.ContentStart() == p.ContentEnd();
    const int32_t size = static_cast<int32_t>(m_document.size());

    int32_t offset;
    if (node.length != 0) {
        if (node.offset < 0 || node.length < 0 || node.offset > size - node.length) {
            return -1;
        }
        offset = (options & XmlEditBefore) != 0 ? node.offset : node.offset + node.length;
    } else if (after != 0) {
        offset = (options & XmlEditBefore) != 0 ? Entry(after).start : Entry(after).End();
    } else if (empty) {
        // For <a/> the offset ends up on the "/", for a start tag without an end tag on the ">".
        // In both cases the final ">" stays in the text and will close the new end tag.
        offset = p.End() - 1;
        if ((p.flags & XmlEntryNoEndTag) == 0) {
            --offset;
            if (offset <= p.start || m_document[static_cast<size_t>(offset)] != u'/') {
                return -1;
            }
        }
    } else if (!top) {
        offset = (options & (XmlEditReplaceContent | XmlEditBefore)) != 0 ? p.ContentStart()
                                                                          : p.ContentEnd();
    } else {
        offset = (options & XmlEditBefore) != 0 ? 0 : size;
    }

    // If only blanks lie between the place and the next markup or the end of the text, the new
    // markup goes behind them. A line break that is already there then stays with the node before
    // it.
    if ((options & (XmlEditNoLineBreak | XmlEditReplaceContent)) == 0 && !empty) {
        int32_t next = offset;
        if (!SkipWhitespace(m_document, next) || m_document[static_cast<size_t>(next)] == u'<') {
            offset = next;
        }
    }

    // `after` may be 0 or name the element that the markup goes in front of. Here it becomes the
    // element that will really stand before the new one, which both ShiftOffsets and AttachElement
    // need. With a node given, it is that element already.
    int32_t settled = after;
    if (node.length == 0) {
        if ((options & XmlEditBefore) != 0) {
            settled = after != 0 ? PreviousSibling(after) : 0;
        } else if (after == 0) {
            settled = LastChild(parent);
        }
    }

    std::u16string markup = std::move(node.markup);
    const int32_t markupLength = static_cast<int32_t>(markup.size());
    if ((options & XmlEditNoLineBreak) == 0) {
        markup += u"\r\n";
    }
    int32_t at = offset;
    int32_t count = 0;
    int32_t nodeOffset = offset;
    std::u16string_view parentName;
    // Without line breaks, putting <b/> into <a/> replaces the "/" by "><b/></a", and the ">" that
    // was left completes it to <a><b/></a>. A lone start tag <a> has no "/" to replace, so its
    // count is 0.
    if (empty) {
        parentName = ElementName(parent);
        std::u16string expanded = (options & XmlEditNoLineBreak) != 0 ? u">" : u">\r\n";
        nodeOffset = offset + static_cast<int32_t>(expanded.size());
        expanded += markup;
        expanded += u"</";
        expanded += parentName;
        markup = std::move(expanded);
        count = (p.flags & XmlEntryNoEndTag) != 0 ? 0 : 1;
    } else if ((options & XmlEditReplaceContent) != 0) {
        at = p.ContentStart();
        count = p.ContentEnd() - p.ContentStart();
        nodeOffset = at;
    } else if (contentless) {
        // An element with nothing between its tags gets a line break behind its start tag, so the
        // new node begins 2 units after the place of insertion.
        markup.insert(0, u"\r\n");
        nodeOffset = offset + 2;
    }
    // The name is a view of the old text and must not be used after the change, so its length is
    // taken before it.
    const int32_t parentNameLength = static_cast<int32_t>(parentName.size());
    if (!ReplaceRange(at, count, markup)) {
        return -1;
    }
    const int32_t delta = static_cast<int32_t>(markup.size()) - count;
    // The start tag of <a/> lost its slash and goes from 4 characters to 3. A lone start tag keeps
    // its length and loses its flag instead. The new end tag is the name plus "</" and ">", hence
    // the 3.
    if (empty) {
        XmlElementEntry& e = Entry(parent);
        if ((e.flags & XmlEntryNoEndTag) != 0) {
            e.flags &= ~XmlEntryNoEndTag;
        } else {
            --e.startTagLength;
        }
        e.endTagLength = parentNameLength + 3;
    }
    // The edit ends at at + count in the old text, which is what the offsets still describe.
    // Elements behind the settled one move, and the parent and those around it grow.
    ShiftOffsets(parent, settled, at + count, delta);
    after = settled;
    node.offset = nodeOffset;
    node.length = markupLength;
    // The used string is kept as the buffer for the next markup, so that building a document does
    // not allocate for each node.
    m_markup.swap(markup);
    return count;
}

// New markup goes below the current element after its child, or into the current level after
// the current element; a node that is not an element there is where it goes.
void CXmlDocument::InsertionPoint(bool asChild, NewNode& node, int32_t& parent,
                                  int32_t& after) const {
    if (asChild) {
        parent = m_current;
        after = m_child;
        return;
    }
    parent = m_parent;
    after = m_current;
    if (m_nodeKind != XmlNodeElement && m_nodeLength != 0) {
        node.offset = m_nodeOffset;
        node.length = m_nodeLength;
    }
}

bool CXmlDocument::AddElement(const char16_t* name, std::u16string_view text, uint32_t options) {
    if (name == nullptr || !IsValidMarkupName(name)) {
        return false;
    }
    options &= ~(XmlEditReplaceContent | XmlEditAttribute);
    const bool asChild = (options & XmlEditChild) != 0;
    // A start tag alone has no place for a text, so the two together are refused before anything
    // changes.
    if ((asChild && !IsUsableElement(m_current)) ||
        ((options & XmlEditStartTagOnly) != 0 && !text.empty())) {
        return false;
    }
    const std::u16string_view tag(name);
    const int32_t nameLength = static_cast<int32_t>(tag.size());
    NewNode node;
    node.kind = XmlNodeElement;
    node.options = options;
    std::u16string& markup = node.markup;
    markup.swap(m_markup);
    markup.clear();
    markup += u'<';
    markup += tag;
    // The entry needs the lengths of the two tags, so they are counted while the markup is made.
    // For "item" a start tag has 6 characters, "/>" instead of ">" makes it 7, a blank before the
    // slash 8, and the end tag has 7.
    int32_t startTagLength;
    int32_t endTagLength = 0;
    if (!text.empty()) {
        markup += u'>';
        if ((options & XmlEditCdata) != 0) {
            markup += EncodeCdata(text);
        } else {
            AppendEscapedMarkup(markup, text, options);
        }
        markup += u"</";
        markup += tag;
        markup += u'>';
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    } else if ((options & XmlEditStartTagOnly) != 0) {
        markup += u'>';
        startTagLength = nameLength + 2;
    } else if ((options & XmlEditSpaceBeforeSlash) != 0) {
        markup += u" />";
        startTagLength = nameLength + 4;
    } else {
        markup += u"/>";
        startTagLength = nameLength + 3;
    }
    // Taken now, because InsertMarkup moves the markup out of the node.
    const int32_t length = static_cast<int32_t>(markup.size());

    int32_t parent;
    int32_t after;
    InsertionPoint(asChild, node, parent, after);
    if (InsertMarkup(parent, after, node) < 0) {
        return false;
    }
    // An entry is allocated only after the text took the markup, so a refused insertion leaves no
    // entry behind. The offset comes from the node, since line breaks or a new end to the parent's
    // tag may stand before the element.
    const int32_t position = AllocatePosition();
    XmlElementEntry& e = Entry(position);
    e.start = node.offset;
    e.length = length;
    e.startTagLength = startTagLength;
    e.endTagLength = endTagLength;
    e.flags = (options & XmlEditStartTagOnly) != 0 ? uint32_t{XmlEntryNoEndTag} : 0;
    AttachElement(parent, after, position);
    if (asChild) {
        SetChildElement(position);
    } else {
        SetCurrentElement(position);
    }
    // The new tag is a name alone: listed as holding no attribute, so that the attributes set on
    // it next do not read it first.
    AttributeCache& cache = m_attributeCache;
    cache.textVersion = m_textVersion;
    cache.tagStart = node.offset + 1;
    cache.tagEnd = node.offset + startTagLength;
    // The tail is the offset right behind the last attribute, and here behind the name.
    // AddListedAttributeUtf8 adds an attribute only when its place is this one.
    cache.tail = cache.tagStart + nameLength;
    cache.usual = true;
    cache.spans.clear();
    cache.next = 0;
    cache.nameMask = 0;
    cache.distinct = true;
    return true;
}

bool CXmlDocument::AddElementUtf8(const std::string& name, const std::string& text) {
    // The two strings are members, so their memory is used again from call to call.
    WidenInto(name, m_wideName);
    WidenInto(text, m_wideValue);
    return AddElement(m_wideName.c_str(), m_wideValue, 0);
}

bool CXmlDocument::InsertNodeAfter(uint32_t kind, std::u16string_view text, uint32_t options) {
    if (!IsInstructionOrMarkup(kind)) {
        options |= XmlEditNoLineBreak;
    }
    // The node goes into the current level, never below the current element, so the flag for a
    // child is taken out.
    options &= ~(XmlEditReplaceContent | XmlEditChild | XmlEditAttribute);
    NewNode node;
    node.kind = kind;
    node.options = options;
    if (!FormatNode(kind, text, node.markup) || node.markup.empty()) {
        return false;
    }
    int32_t parent;
    int32_t after;
    InsertionPoint(false, node, parent, after);
    if (InsertMarkup(parent, after, node) < 0) {
        return false;
    }
    m_child = 0;
    if (kind == XmlNodeElement) {
        const int32_t position = AllocatePosition();
        XmlElementEntry& e = Entry(position);
        e.start = node.offset;
        e.length = node.length;
        e.startTagLength = node.length;
        AttachElement(parent, after, position);
        SetCurrentElement(position);
    } else {
        // The new node has no entry: the cursor keeps the element in front of it as current, and
        // the node itself as offset and length.
        m_current = after;
        m_nodeKind = kind;
        m_nodeOffset = node.offset;
        m_nodeLength = node.length;
    }
    return true;
}

// Replaces `count` characters at `offset` inside the start tag of the element at the position
// (or inside the current instruction when the position is not an element's tag being read).
bool CXmlDocument::ChangeTag(int32_t position, int32_t offset, int32_t count,
                             std::u16string_view text) {
    // Decides whether the change lies in an element's start tag or in the current instruction; the
    // two keep their lengths in different places.
    const bool element = position != 0 && m_nodeKind == XmlNodeElement;
    if (!ReplaceRange(offset, count, text)) {
        return false;
    }
    const int32_t delta = static_cast<int32_t>(text.size()) - count;
    if (element) {
        // ShiftOffsets is given the element itself as the parent: its children move, and its own
        // length and those around it grow. The length of the start tag is not touched there, so it
        // is set here.
        Entry(position).startTagLength += delta;
        ShiftOffsets(position, 0, offset + count, delta);
    } else {
        m_nodeLength += delta;
        // An instruction lies between elements, so those behind the current one move and the
        // enclosing ones grow.
        ShiftOffsets(m_parent, m_current, offset + count, delta);
    }
    return true;
}

bool CXmlDocument::SetAttributeAt(int32_t position, const char16_t* name, std::u16string_view value,
                                  uint32_t options) {
    if (name == nullptr) {
        return false;
    }
    const std::u16string_view wanted(name);
    XmlScanState tag;
    // An attribute that exists gets a new value, one without a value gets "=" and a value, and a
    // missing one is added at the end of the tag. Written values are put in double quotes and
    // escaped in each case.
    if (!IsValidMarkupName(wanted) || !AttributeTag(position, tag)) {
        return false;
    }
    std::u16string& markup = m_markup;
    markup.clear();
    const auto appendQuoted = [&] {
        markup += u'"';
        AppendEscapedMarkup(markup, value, options | XmlEditAttribute);
        markup += u'"';
    };
    // A tag of the usual form is listed once for all the attributes set on it in a row.
    if (ListTagAttributes(tag)) {
        const XmlAttributeSpan* span =
            FindListedAttribute(wanted, (tag.flags & XmlDocIgnoreCase) != 0);
        if (span != nullptr) {
            appendQuoted();
            const XmlAttributeSpan replaced = *span;
            // The quotes are replaced along with the value: a value of 2 characters at offset 5
            // means 4 characters from offset 4.
            if (!ChangeTag(position, replaced.valueStart - 1, replaced.valueLength + 2, markup)) {
                return false;
            }
            KeepListedAfterChange(replaced.valueStart - 1, replaced.valueLength + 2,
                                  static_cast<int32_t>(markup.size()), nullptr);
            return true;
        }
    } else {
        XmlScanState found = tag;
        if (FindAttributeInTag(found, name, 0)) {
            // The attribute is a bare name, so the value is put in right behind it and nothing is
            // replaced.
            if (!found.hasValue) {
                markup += u'=';
                appendQuoted();
                return ChangeTag(position, found.wordEnd + 1, 0, markup);
            }
            int32_t at = found.wordStart;
            int32_t end = found.wordEnd + 1;
            // A quoted value is replaced with its opening quote, and with the closing one if it is
            // there. An unquoted value is replaced as it stands, and the new text brings its own
            // quotes.
            if ((found.flags & kXmlScanQuoted) != 0) {
                const char16_t quote = m_document[static_cast<size_t>(at - 1)];
                --at;
                if (end < found.end && m_document[static_cast<size_t>(end)] == quote) {
                    ++end;
                }
            }
            appendQuoted();
            return ChangeTag(position, at, end - at, markup);
        }
    }
    // A new attribute goes after the last one, before the blanks that precede the tag's end.
    int32_t close = tag.end - 1;
    if (close <= tag.cursor || m_document[static_cast<size_t>(close)] != u'>') {
        return false;
    }
    const bool element = position != 0 && m_nodeKind == XmlNodeElement;
    const XmlElementEntry* e = element ? &Entry(position) : nullptr;
    // The ">" has been passed; "/>" and "?>" have one more character to step over. A start tag
    // without an end tag also counts as empty but has no slash, so the flag is asked as well.
    if (!element || (e->IsEmpty() && (e->flags & XmlEntryNoEndTag) == 0)) {
        --close;
        if (close <= tag.cursor ||
            m_document[static_cast<size_t>(close)] != (element ? u'/' : u'?')) {
            return false;
        }
    }
    int32_t at = close;
    // Adding c to <a b="1" /> therefore gives <a b="1" c="2" />, with the blank still before the
    // slash.
    while (at > tag.cursor + 1 && IsXmlSpace(m_document[static_cast<size_t>(at - 1)])) {
        --at;
    }
    markup += u' ';
    markup += wanted;
    markup += u'=';
    appendQuoted();
    if (!ChangeTag(position, at, 0, markup)) {
        return false;
    }
    XmlAttributeSpan added;
    // The markup is a blank, the name, "=", and the value in quotes, so 4 characters belong to
    // neither name nor value: in id="7" with its blank there are 7, and 7 - 2 - 4 leaves a value
    // of 1.
    added.nameStart = at + 1;
    added.nameLength = static_cast<int32_t>(wanted.size());
    added.valueStart = added.nameStart + added.nameLength + 2;
    added.valueLength = static_cast<int32_t>(markup.size() - wanted.size()) - 4;
    KeepListedAfterChange(at, 0, static_cast<int32_t>(markup.size()), &added);
    return true;
}

// After the tag listed in the reader's cache had `count` characters at `offset` replaced by
// `length` characters of markup: the list is brought up to date rather than made again, when the
// change was a listed value's or a new attribute right after the last one. Anything else is
// listed again on the next read.
void CXmlDocument::KeepListedAfterChange(int32_t offset, int32_t count, int32_t length,
                                         const XmlAttributeSpan* added) {
    AttributeCache& cache = m_attributeCache;
    // The list must be just one version behind, which means that this change is the only one it
    // missed. A new attribute must also start at the tail, or the order of the list would no
    // longer be that of the text.
    if (cache.textVersion + 1 != m_textVersion || !cache.usual ||
        (added != nullptr && offset != cache.tail)) {
        return;
    }
    const int32_t delta = length - count;
    if (added != nullptr) {
        cache.spans.push_back(*added);
        NoteListedName(*added);
        cache.tail = added->valueStart + added->valueLength + 1;
    } else {
        // The changed value keeps its start and gets a new length, while the attributes behind it
        // move. Those in front stay as they are.
        for (XmlAttributeSpan& span : cache.spans) {
            if (span.valueStart - 1 == offset) {
                span.valueLength += delta;
            } else if (span.nameStart > offset) {
                span.nameStart += delta;
                span.valueStart += delta;
            }
        }
        cache.tail += delta;
    }
    cache.tagEnd += delta;
    cache.textVersion = m_textVersion;
}

// The result tells whether this short way applied, and `added` whether the text took the
// attribute. On false nothing has been changed, so the caller can go the general way with the same
// arguments.
bool CXmlDocument::AddListedAttributeUtf8(std::u16string_view name, std::string_view value,
                                          bool& added) {
    const int32_t position = m_current;
    if (position == 0 || m_nodeKind != XmlNodeElement || (m_flags & XmlDocIgnoreCase) != 0 ||
        !IsUsableElement(position) || !IsValidMarkupName(name)) {
        return false;
    }
    const XmlElementEntry& e = Entry(position);
    AttributeCache& cache = m_attributeCache;
    if (!cache.usual || cache.textVersion != m_textVersion || cache.tagStart != e.start + 1 ||
        cache.tagEnd != e.start + e.startTagLength) {
        return false;
    }
    // A valid name holds no blank, "=" or "/"; without brackets it matches only an equal name,
    // and a name whose bit is not in the mask of the listed names is none of them.
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c == u'[' || c == u']'; }) ||
        (cache.nameMask & NameBit(name.data(), name.size())) != 0) {
        return false;
    }
    // The markup is made on the stack: a name of an AsciiName and a value of a few hundred.
    std::array<char16_t, 256> markup;
    // The 4 are the blank, the "=" and two quotes. Together with name and value they have to fit
    // the 256 units of the stack buffer.
    const size_t length = name.size() + value.size() + 4;
    if (length > markup.size()) {
        return false;
    }
    char16_t* out = markup.data();
    *out++ = u' ';
    out = std::copy(name.begin(), name.end(), out);
    *out++ = u'=';
    *out++ = u'"';
    // Characters that need an escape or are not ASCII are left to the general way, so one unit for
    // each byte is right here.
    for (char c : value) {
        if ((c & 0x80) != 0 || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'') {
            return false;
        }
        *out++ = static_cast<char16_t>(c);
    }
    *out = u'"';
    // Where SetAttributeAt puts a new attribute: before the blanks ahead of the "/>" of an empty
    // element or the ">" of any other.
    int32_t close = cache.tagEnd - 1;
    if (close <= cache.tagStart || m_document[static_cast<size_t>(close)] != u'>') {
        return false;
    }
    if (e.IsEmpty() && (e.flags & XmlEntryNoEndTag) == 0) {
        --close;
        if (close <= cache.tagStart || m_document[static_cast<size_t>(close)] != u'/') {
            return false;
        }
    }
    int32_t at = close;
    while (at > cache.tagStart + 1 && IsXmlSpace(m_document[static_cast<size_t>(at - 1)])) {
        --at;
    }
    // The list ends somewhere else than the place found, so the new attribute could not simply be
    // appended to it; the general way takes over.
    if (at != cache.tail) {
        return false;
    }
    added = ChangeTag(position, at, 0, std::u16string_view(markup.data(), length));
    if (added) {
        XmlAttributeSpan span;
        span.nameStart = at + 1;
        span.nameLength = static_cast<int32_t>(name.size());
        span.valueStart = span.nameStart + span.nameLength + 2;
        span.valueLength = static_cast<int32_t>(value.size());
        KeepListedAfterChange(at, 0, static_cast<int32_t>(length), &span);
    }
    return true;
}

bool CXmlDocument::SetAttributeUtf8(const std::string& name, const std::string& value) {
    // Building mostly adds plain attributes to the tag just made: written straight from the
    // UTF-8 text when that is the case.
    AsciiName wide;
    size_t length = 0;
    bool added = false;
    if (WidenAsciiName(name.data(), name.size(), wide, length) &&
        AddListedAttributeUtf8(std::u16string_view(wide.data(), length), value, added)) {
        return added;
    }
    WidenInto(name, m_wideName);
    WidenInto(value, m_wideValue);
    return SetAttributeAt(m_current, m_wideName.c_str(), m_wideValue, 0);
}

bool CXmlDocument::SetAttributeUtf8(const char* name, const std::string& value) {
    if (name == nullptr) {
        return false;
    }
    AsciiName wide;
    size_t length = 0;
    bool added = false;
    if (WidenAsciiName(name, std::numeric_limits<size_t>::max(), wide, length) &&
        AddListedAttributeUtf8(std::u16string_view(wide.data(), length), value, added)) {
        return added;
    }
    WidenInto(name, m_wideName);
    WidenInto(value, m_wideValue);
    return SetAttributeAt(m_current, m_wideName.c_str(), m_wideValue, 0);
}

bool CXmlDocument::SetAttributeIntAt(int32_t position, const char16_t* name, int32_t value,
                                     uint32_t options) {
    return SetAttributeAt(position, name, XmlDecimalText(value), options);
}

bool CXmlDocument::SetAttributeIntUtf8(const std::string& name, int32_t value) {
    WidenInto(name, m_wideName);
    return SetAttributeIntAt(m_current, m_wideName.c_str(), value, 0);
}

bool CXmlDocument::SetElementTextAt(int32_t position, std::u16string_view text, uint32_t options) {
    // A node that is not an element is written anew as a whole, with its opening and closing
    // characters made by FormatNode.
    if (position == m_current && m_nodeKind != 0 && m_nodeKind != XmlNodeElement) {
        std::u16string markup;
        if (NodeText().empty() || !FormatNode(m_nodeKind, text, markup) || markup.empty()) {
            return false;
        }
        const int32_t oldEnd = m_nodeOffset + m_nodeLength;
        if (!ReplaceRange(m_nodeOffset, m_nodeLength, markup)) {
            return false;
        }
        const int32_t length = static_cast<int32_t>(markup.size());
        // The old length is needed for the difference, so it is replaced only after this call.
        ShiftOffsets(m_parent, m_current, oldEnd, length - m_nodeLength);
        m_nodeLength = length;
        return true;
    }
    // An element with child elements is refused: their entries would be left pointing into text
    // that was replaced.
    if (!IsUsableElement(position) || Entry(position).firstChild != 0) {
        return false;
    }
    NewNode node;
    node.kind = XmlNodeText;
    node.options = XmlEditReplaceContent | XmlEditNoLineBreak;
    node.markup = (options & XmlEditCdata) != 0 ? EncodeCdata(text)
                                                : EscapeMarkup(text, options & ~XmlEditAttribute);
    int32_t after = 0;
    if (InsertMarkup(position, after, node) < 0) {
        return false;
    }
    // The whole content is new, so an error found in the old one no longer concerns this element.
    Entry(position).flags &= ~XmlEntryContainsError;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Walking and searching

uint32_t CXmlDocument::FindNextNode(uint32_t kinds) {
    const int32_t parent = m_parent;
    int32_t from = 0;
    int32_t limit = static_cast<int32_t>(m_document.size());
    if (parent != 0) {
        if (!IsUsableElement(parent) || Entry(parent).IsEmpty()) {
            return 0;
        }
        from = Entry(parent).ContentStart();
        limit = Entry(parent).ContentEnd();
    }
    // A node that is not an element lies behind m_current, so its own end is the place to go on
    // from.
    if (m_nodeKind != XmlNodeElement && m_nodeLength != 0) {
        from = m_nodeOffset + m_nodeLength;
    } else if (m_current != 0) {
        if (!IsUsableElement(m_current)) {
            return 0;
        }
        from = Entry(m_current).End();
    }
    // The index is followed in step with the text: `before` is the last element passed and
    // `nextChild` the one that should come next.
    int32_t before = m_current;
    int32_t nextChild = m_current != 0 ? Entry(m_current).nextSibling : Entry(parent).firstChild;
    XmlScanState state(m_document, from, limit, m_flags);
    XmlNodeToken token;
    for (;;) {
        const int32_t kind = NextNode(state, token);
        if (kind == XmlTokenEnd) {
            return 0;
        }
        uint32_t nodeKind = NodeKindOfToken(kind);
        if (kind == XmlNodeElement) {
            if (nextChild != 0 && Entry(nextChild).start == token.start &&
                IsUsableElement(nextChild)) {
                const int32_t element = nextChild;
                nextChild = Entry(element).nextSibling;
                if (kinds == 0 || (kinds & XmlNodeElement) != 0) {
                    SetCurrentElement(element);
                    return XmlNodeElement;
                }
                before = element;
                // The scan jumps to the end of the element, so that the nodes inside it are not
                // taken for nodes of this level.
                state.cursor = std::min(Entry(element).End(), limit);
                continue;
            }
            // A start tag the index does not know (the text was replaced around it).
            nodeKind = XmlNodeError;
        }
        if (kinds == 0 || (kinds & nodeKind) != 0) {
            // The element in front of the node becomes current, so that insertions and the next
            // call know where in the index the node lies.
            m_current = before;
            m_child = 0;
            m_nodeKind = nodeKind;
            m_nodeOffset = token.start;
            m_nodeLength = token.length;
            return nodeKind;
        }
    }
}

bool CXmlDocument::FindPreviousElement(const char16_t* name) {
    // Without a current element the search starts with the last one of the level, so repeated
    // calls walk it backwards.
    int32_t p = m_current != 0 ? PreviousSibling(m_current) : LastChild(m_parent);
    for (; p != 0; p = PreviousSibling(p)) {
        if (name == nullptr || MatchElementName(p, name)) {
            SetCurrentElement(p);
            return true;
        }
    }
    return false;
}

bool CXmlDocument::FindPreviousChildElement(const char16_t* name) {
    if (m_current == 0) {
        return false;
    }
    // Children are walked backwards in the same way, from the last one when none is chosen yet.
    int32_t p = m_child != 0 ? PreviousSibling(m_child) : LastChild(m_current);
    for (; p != 0; p = PreviousSibling(p)) {
        if (name == nullptr || MatchElementName(p, name)) {
            SetChildElement(p);
            return true;
        }
    }
    return false;
}

std::u16string CXmlDocument::FindElementText(const char16_t* path) {
    return FindElement(path) ? GetElementTextAt(m_current) : std::u16string();
}

int32_t CXmlDocument::GetElementCount() const {
    // Position 0 is not an element, and released entries are waiting to be used again: with 6 as
    // the next new position and 2 free entries there are 3 elements.
    return m_nextNew - 1 - m_freeCount;
}

std::u16string CXmlDocument::BuildElementPath(int32_t position) const {
    if (!IsLive(position)) {
        return {};
    }
    std::vector<std::u16string> parts;
    // Collects the parts from the element up to the document and joins them in reverse. The rank
    // counts earlier siblings of the same name and is written from 2 on, since a path without one
    // means the first: /list/item[2]/name.
    for (int32_t p = position; p != 0; p = Entry(p).parent) {
        const std::u16string_view name = ElementName(p);
        int64_t rank = 1;
        for (int32_t s = PreviousSibling(p); s != 0; s = PreviousSibling(s)) {
            rank += ElementName(s) == name ? 1 : 0;
        }
        std::u16string part = u"/" + std::u16string(name);
        if (rank > 1) {
            part += u"[" + XmlDecimalText(rank) + u"]";
        }
        parts.push_back(std::move(part));
    }
    std::u16string path;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        path += *part;
    }
    return path;
}

std::u16string CXmlDocument::GetOuterMarkupAt(int32_t position) const {
    if (!IsUsableElement(position)) {
        return {};
    }
    const XmlElementEntry& e = Entry(position);
    int32_t end = e.End();
    int32_t next = end;
    // Blanks behind the element are taken along when markup or the end of the text follows.
    // DeleteElementAt removes the same range, so what is read here is what a deletion takes away.
    if (!SkipWhitespace(m_document, next) || m_document[static_cast<size_t>(next)] == u'<') {
        end = next;
    }
    return m_document.substr(static_cast<size_t>(e.start), static_cast<size_t>(end - e.start));
}

std::u16string CXmlDocument::GetInnerMarkupAt(int32_t position) const {
    if (!IsUsableElement(position)) {
        return {};
    }
    const XmlElementEntry& e = Entry(position);
    return m_document.substr(static_cast<size_t>(e.ContentStart()),
                             static_cast<size_t>(e.ContentEnd() - e.ContentStart()));
}

bool CXmlDocument::GetNodeRange(int32_t& offset, int32_t& length, int32_t& contentOffset,
                                int32_t& contentLength) const {
    if (m_nodeKind != XmlNodeElement && m_nodeLength != 0) {
        if (NodeText().empty()) {
            return false;
        }
        int32_t lead = 0;
        int32_t trail = 0;
        NodeMarkers(m_nodeKind, lead, trail);
        // A node too short to hold its opening and closing characters counts as content from end
        // to end. Otherwise <!--a--> at offset 10 gives its content at 14 with length 1.
        if (m_nodeLength < lead + trail) {
            lead = 0;
            trail = 0;
        }
        offset = m_nodeOffset;
        length = m_nodeLength;
        contentOffset = m_nodeOffset + lead;
        contentLength = m_nodeLength - lead - trail;
        return true;
    }
    if (!IsUsableElement(m_current)) {
        return false;
    }
    const XmlElementEntry& e = Entry(m_current);
    offset = e.start;
    length = e.length;
    contentOffset = e.ContentStart();
    contentLength = e.ContentEnd() - e.ContentStart();
    return true;
}

bool CXmlDocument::GetAttributeRange(const char16_t* name, int32_t& offset, int32_t& length,
                                     int32_t& valueOffset, int32_t& valueLength) const {
    XmlScanState state;
    if (name == nullptr || *name == 0 || !AttributeTag(m_current, state) ||
        !FindAttributeInTag(state, name, 0)) {
        return false;
    }
    // wordEnd is the value's last character, not the place behind it, so 1 is added here and in
    // the length below. A closing quote belongs to the range if it is there.
    int32_t end = state.wordEnd + 1;
    if ((state.flags & kXmlScanQuoted) != 0 && end < state.end) {
        ++end;
    }
    // The range starts at the name itself; the gap before it is left out, whereas
    // DeleteAttributeAt removes it too.
    offset = state.nameOffset + state.nameGap;
    length = end - offset;
    valueOffset = state.wordStart;
    valueLength = state.wordEnd - state.wordStart + 1;
    return true;
}

std::u16string CXmlDocument::GetAttributeNameAt(int number) const {
    XmlScanState state;
    if (number < 0 || !AttributeTag(m_current, state) || !FindAttributeInTag(state, {}, number)) {
        return {};
    }
    return std::u16string(state.Word());
}

// ---------------------------------------------------------------------------------------------
// Removing

int32_t CXmlDocument::DeleteElementAt(int32_t position) {
    if (!IsUsableElement(position)) {
        return 0;
    }
    // Copied, because the entry is cleared below while its old offsets and its parent are still
    // needed.
    const XmlElementEntry e = Entry(position);
    int32_t end = e.End();
    int32_t next = end;
    if (!SkipWhitespace(m_document, next) || m_document[static_cast<size_t>(next)] == u'<') {
        end = next;
    }
    // Has to be asked while the element is linked; afterwards it says where the cursor goes.
    const int32_t previous = PreviousSibling(position);
    if (!ReplaceRange(e.start, end - e.start, {})) {
        return 0;
    }
    // The element is still linked here, so ShiftOffsets finds the followers through it. Detached
    // first, it would have no next sibling and nothing on its level would move. The difference is
    // negative, so the elements around it shrink.
    ShiftOffsets(e.parent, position, end, e.start - end);
    DetachElement(position);
    ReleaseSubtree(position);
    DropSavedPositions();
    const auto released = [&](int32_t p) { return p != 0 && !IsLive(p); };
    // The cursor may have been anywhere below the deleted element. The parent is tested first: if
    // it is gone, the cursor returns to the level of the deletion. In each case it ends on the
    // element before the gap, so a search goes on with what followed it.
    if (released(m_parent)) {
        m_parent = e.parent;
        m_current = previous;
        m_child = 0;
        ResetNode();
    } else if (released(m_current)) {
        m_current = previous;
        m_child = 0;
        ResetNode();
    } else if (released(m_child)) {
        m_child = previous;
    }
    return previous;
}

bool CXmlDocument::DeleteElement() {
    // DeleteElementAt returns 0 both for a refusal and when no element stood in front, so
    // usability is tested here to give a clear answer.
    if (!IsUsableElement(m_current)) {
        return false;
    }
    DeleteElementAt(m_current);
    return true;
}

bool CXmlDocument::DeleteChildElement() {
    if (!IsUsableElement(m_child)) {
        return false;
    }
    DeleteElementAt(m_child);
    return true;
}

// The last node of the level below the parent that ends at or before `offset`, reading from the
// end of the element `element` (or the start of the level); 0 when there is none.
int32_t CXmlDocument::PreviousNodeBefore(int32_t parent, int32_t element, int32_t offset,
                                         uint32_t& kind, int32_t& length) const {
    int32_t from = parent != 0 ? Entry(parent).ContentStart() : 0;
    if (element != 0) {
        from = Entry(element).End();
    }
    XmlScanState state(m_document, from, offset, m_flags);
    XmlNodeToken token;
    // The start value -1 means that no node was found, because 0 is a possible offset at the top
    // level.
    int32_t found = -1;
    kind = 0;
    length = 0;
    // Nodes can be read only forwards, so the scan runs up to the offset and keeps the last one it
    // saw.
    for (int32_t k = NextNode(state, token); k != XmlTokenEnd; k = NextNode(state, token)) {
        found = token.start;
        kind = NodeKindOfToken(k);
        length = token.length;
    }
    return found;
}

bool CXmlDocument::DeleteNode() {
    int32_t offset;
    if (m_nodeKind != XmlNodeElement && m_nodeLength != 0) {
        if (NodeText().empty()) {
            return false;
        }
        offset = m_nodeOffset;
        const int32_t end = m_nodeOffset + m_nodeLength;
        if (!ReplaceRange(offset, m_nodeLength, {})) {
            return false;
        }
        // With its length at 0 the removed node no longer counts as a node of the cursor, and
        // ShiftOffsets leaves its offset alone.
        m_nodeLength = 0;
        ShiftOffsets(m_parent, m_current, end, offset - end);
    } else {
        if (!IsUsableElement(m_current)) {
            return false;
        }
        // The start is noted before the element goes; the gap it leaves will be at this offset.
        offset = Entry(m_current).start;
        DeleteElementAt(m_current);
    }
    uint32_t kind = 0;
    int32_t length = 0;
    // m_current is now the element before the gap, so only the nodes between the two are read. The
    // last of them becomes the cursor's node, and the next walk goes on with what followed the
    // deleted one.
    const int32_t found = PreviousNodeBefore(m_parent, m_current, offset, kind, length);
    m_child = 0;
    if (found >= 0 && kind != XmlNodeElement) {
        m_nodeKind = kind;
        m_nodeOffset = found;
        m_nodeLength = length;
    } else {
        ResetNode();
    }
    return true;
}

bool CXmlDocument::DeleteAttributeAt(int32_t position, const char16_t* name) {
    XmlScanState state;
    if (name == nullptr || *name == 0 || !AttributeTag(position, state) ||
        !FindAttributeInTag(state, name, 0)) {
        return false;
    }
    int32_t end = state.wordEnd + 1;
    if ((state.flags & kXmlScanQuoted) != 0 && end < state.end) {
        ++end;
    }
    // Removing from nameOffset on takes the gap in front of the name along, so no extra blanks are
    // left in the tag.
    return ChangeTag(position, state.nameOffset, end - state.nameOffset, {});
}

// ---------------------------------------------------------------------------------------------
// Saved positions

CXmlDocument::PositionMap* CXmlDocument::PositionMapAt(int map, bool create) {
    if (map < 0 || map >= kMaxPositionMaps) {
        return nullptr;
    }
    if (static_cast<size_t>(map) >= m_savedPositions.size()) {
        if (!create) {
            return nullptr;
        }
        m_savedPositions.resize(static_cast<size_t>(map) + 1);
    }
    PositionMap& found = m_savedPositions[static_cast<size_t>(map)];
    if (found.empty()) {
        if (!create) {
            return nullptr;
        }
        // Every map still without buckets gets the default number, the one asked for among them.
        // BucketOf divides by the bucket count, so a map must have some before a name is looked
        // up.
        for (PositionMap& lower : m_savedPositions) {
            if (lower.empty()) {
                lower.resize(kDefaultBuckets);
            }
        }
    }
    return &found;
}

bool CXmlDocument::SetPositionMapBuckets(int buckets, int map) {
    if (buckets < 1 || buckets > kMaxBuckets || map < 0 || map >= kMaxPositionMaps) {
        return false;
    }
    // A map that has buckets keeps their number, since names already stored would be looked for in
    // the wrong ones.
    if (static_cast<size_t>(map) < m_savedPositions.size() &&
        !m_savedPositions[static_cast<size_t>(map)].empty()) {
        return false;
    }
    if (static_cast<size_t>(map) >= m_savedPositions.size()) {
        m_savedPositions.resize(static_cast<size_t>(map) + 1);
    }
    // The number is used for every map that has no buckets yet, not just for the one named.
    for (PositionMap& created : m_savedPositions) {
        if (created.empty()) {
            created.resize(static_cast<size_t>(buckets));
        }
    }
    return true;
}

namespace {
size_t BucketOf(std::u16string_view name, size_t buckets) {
    // The bucket is the sum of the characters modulo the bucket count: "ab" gives 97 + 98 = 195,
    // which is bucket 6 of 7.
    uint64_t sum = 0;
    for (char16_t c : name) {
        sum += c;
    }
    return static_cast<size_t>(sum % buckets);
}
}  // namespace

bool CXmlDocument::StorePosition(const char16_t* name, int map) {
    PositionMap* positions = name != nullptr ? PositionMapAt(map, true) : nullptr;
    if (positions == nullptr) {
        return false;
    }
    XmlSavedPosition saved{name};
    // One position is enough, since the levels above it can be read from the index. It is the
    // innermost one set, and the flag notes whether it was the child or the current element; no
    // flag means the parent.
    if (m_child != 0) {
        saved.position = m_child;
        saved.flags = 0x2;
    } else if (m_current != 0) {
        saved.position = m_current;
        saved.flags = 0x1;
    } else {
        saved.position = m_parent;
    }
    std::vector<XmlSavedPosition>& bucket = (*positions)[BucketOf(saved.name, positions->size())];
    // A name stored again replaces the earlier position, so each name stands in its map once.
    for (XmlSavedPosition& slot : bucket) {
        if (slot.name == saved.name) {
            slot = std::move(saved);
            return true;
        }
    }
    bucket.push_back(std::move(saved));
    return true;
}

bool CXmlDocument::RecallPosition(const char16_t* name, int map) {
    PositionMap* positions = name != nullptr ? PositionMapAt(map, false) : nullptr;
    if (positions == nullptr) {
        return false;
    }
    const std::u16string_view wanted(name);
    for (const XmlSavedPosition& slot : (*positions)[BucketOf(wanted, positions->size())]) {
        if (slot.name != wanted) {
            continue;
        }
        const int32_t p = slot.position;
        // Position 0 is the document's level and needs no test; any other must still be an
        // element.
        if (p != 0 && !IsLive(p)) {
            return false;
        }
        // Puts the position back in the role it was saved in and reads the levels above from the
        // index as it is now, so an element still leads to its present parent.
        if ((slot.flags & 0x2) != 0) {
            m_child = p;
            m_current = Entry(p).parent;
            m_parent = m_current != 0 ? Entry(m_current).parent : 0;
        } else if ((slot.flags & 0x1) != 0) {
            m_current = p;
            m_parent = Entry(p).parent;
            m_child = 0;
        } else {
            m_parent = p;
            m_current = 0;
            m_child = 0;
        }
        // Only elements are saved, so the cursor comes back on an element even if another kind of
        // node was current.
        ResetNode();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Fragments and values

// Places markup that reads without error into the text and enters its elements: after the
// current element (or with XmlEditChild below it), or as the whole content of the current
// element. Markup that does not read cleanly is refused, since it could swallow the text after it
// the next time the document is read.
bool CXmlDocument::InsertFragment(std::u16string_view markup, uint32_t options, bool wholeContent) {
    // The markup is first parsed as a document of its own, with the same rule for upper and lower
    // case, so that a refusal leaves this document unchanged.
    CXmlDocument scratch;
    scratch.m_flags = m_flags & XmlDocIgnoreCase;
    scratch.SetDocumentString(std::u16string(markup));
    // New content may be any number of elements or just text, so it only has to be free of errors.
    // A single inserted piece must have exactly one element at its top.
    if (wholeContent ? (scratch.Entry(0).flags & XmlEntryDocumentError) != 0
                     : !scratch.IsDocumentWellFormed()) {
        return false;
    }
    NewNode node;
    node.kind = XmlNodeElement;
    node.markup = markup;
    int32_t parent;
    int32_t after;
    if (wholeContent) {
        // The size is tested here as well, before the old children are released, because a refusal
        // after that would leave the text without its entries.
        if (!IsUsableElement(m_current) || m_nodeKind != XmlNodeElement || m_nodeLength != 0 ||
            static_cast<int64_t>(m_document.size() + markup.size()) > kMaxTextLength) {
            return false;
        }
        parent = m_current;
        after = 0;
        node.options = XmlEditReplaceContent | XmlEditNoLineBreak;
        // The children go while the old text is still there. InsertMarkup then finds an element
        // without children and has no offsets below it to move.
        while (Entry(parent).firstChild != 0) {
            const int32_t child = Entry(parent).firstChild;
            DetachElement(child);
            ReleaseSubtree(child);
        }
        DropSavedPositions();
        m_child = 0;
    } else {
        options &= ~(XmlEditReplaceContent | XmlEditAttribute);
        node.options = options;
        const bool asChild = (options & XmlEditChild) != 0;
        if (asChild && !IsUsableElement(m_current)) {
            return false;
        }
        InsertionPoint(asChild, node, parent, after);
    }
    if (InsertMarkup(parent, after, node) < 0) {
        return false;
    }
    // Only the inserted range is read, but as part of the whole text, so the offsets of the new
    // entries are right at once.
    XmlScanState state(m_document, node.offset, node.offset + node.length, m_flags);
    ParseTarget target;
    target.parent = parent;
    target.after = after;
    target.reportMessages = false;
    ParseElements(state, target);
    // The parse put the new elements right behind `after`, which makes the first of them its next
    // sibling.
    const int32_t first = after != 0 ? Entry(after).nextSibling : Entry(parent).firstChild;
    if (wholeContent || first == 0) {
        return true;
    }
    if ((options & XmlEditChild) != 0) {
        SetChildElement(first);
    } else {
        SetCurrentElement(first);
    }
    return true;
}

bool CXmlDocument::AddMarkupElement(std::u16string_view markup, uint32_t options) {
    return InsertFragment(markup, options, false);
}

bool CXmlDocument::SetInnerMarkup(std::u16string_view markup) {
    return InsertFragment(markup, 0, true);
}

bool CXmlDocument::SetElementValue(const char16_t* path, std::u16string_view text,
                                   uint32_t options) {
    if (path == nullptr) {
        return false;
    }
    const std::u16string_view wanted(path);
    // A relative path or one with "//" must lead to an existing element. Only a path from the
    // document on can have missing elements created.
    if (wanted.empty() || wanted[0] != u'/' || (wanted.size() > 1 && wanted[1] == u'/')) {
        return FindElement(path) && SetElementTextAt(m_current, text, options);
    }
    const int32_t found = FindPath(0, 0, wanted);
    if (found != 0) {
        SetCurrentElement(found);
        return SetElementTextAt(found, text, options);
    }
    // Brackets describe a choice among elements that exist, so nothing can be made from them.
    if (wanted.find(u'[') != std::u16string_view::npos) {
        return false;
    }
    std::vector<std::u16string> segments;
    // All the names are tested before the first element is added, so a bad name at the end of the
    // path does not leave half of it behind.
    for (size_t from = 1; from <= wanted.size();) {
        const size_t end = std::min(wanted.find(u'/', from), wanted.size());
        segments.emplace_back(wanted.substr(from, end - from));
        if (!IsValidMarkupName(segments.back())) {
            return false;
        }
        from = end + 1;
    }
    int32_t parent = 0;
    for (const std::u16string& segment : segments) {
        const int32_t child = FindInLevel(parent, 0, segment);
        if (child != 0) {
            parent = child;
            continue;
        }
        // The cursor is put on the last child, so the new element goes to the end of the level.
        // For /a/b/c with only a present, b is added to a and then c to b, each becoming the
        // parent of the next.
        m_parent = parent;
        m_current = LastChild(parent);
        m_child = 0;
        ResetNode();
        if (!AddElement(segment.c_str(), {}, 0)) {
            return false;
        }
        parent = m_current;
    }
    SetCurrentElement(parent);
    return SetElementTextAt(parent, text, options);
}

bool CXmlDocument::AddElementInt(const char16_t* name, int32_t value, uint32_t options) {
    return AddElement(name, XmlDecimalText(value), options);
}

bool CXmlDocument::SetElementTextIntAt(int32_t position, int32_t value) {
    return SetElementTextAt(position, XmlDecimalText(value), 0);
}

const std::u16string& CXmlDocument::ReplaceText(int32_t offset, int32_t count,
                                                std::u16string_view text) {
    const int32_t size = static_cast<int32_t>(m_document.size());
    // Out-of-range numbers are pulled into the text: with 10 characters, offset 8 and count 5
    // replace the last 2. Only the text is changed here; entries are neither added nor moved nor
    // released.
    offset = std::clamp(offset, 0, size);
    count = std::clamp(count, 0, size - offset);
    ReplaceRange(offset, count, text);
    return m_document;
}

// A copy of the document one node a line: tags rebuilt from their names and attributes, an
// element without child elements on one line with its content, whitespace between nodes dropped.
std::u16string CXmlDocument::GetIndentedDocument(uint32_t indentation) const {
    // Bit 0x10 chooses tabs and the low four bits give the characters for each level: 4 means four
    // blanks, 0x11 one tab.
    const char16_t indentCharacter = (indentation & 0x10) != 0 ? u'\t' : u' ';
    const uint32_t perLevel = indentation & 0xF;
    std::u16string out;
    const auto indent = [&](uint32_t level) {
        out.append(static_cast<size_t>(std::min(level, kMaxIndentLevel)) * perLevel,
                   indentCharacter);
    };
    // The tag is left open, because the caller decides between ">" and "/>".
    const auto startTag = [&](int32_t position) {
        out += u"<";
        out += ElementName(position);
        XmlScanState state = TagState(position);
        ReadTagName(state);
        while (ReadNextAttribute(state)) {
            out += u" ";
            out.append(m_document, static_cast<size_t>(state.nameStart),
                       static_cast<size_t>(state.nameLength));
            // The value is decoded and escaped anew, so it can stand in double quotes whatever
            // quotes the text used.
            if (state.hasValue) {
                out +=
                    u"=\"" + EscapeMarkup(DecodeReferences(state.Word()), XmlEditAttribute) + u"\"";
            }
        }
    };
    // One frame for each element being written, with the place reached in its content and the
    // child the index expects next. The list takes the place of recursion, so deep nesting does
    // not use up the call stack.
    struct Frame {
        int32_t parent;
        uint32_t level;
        XmlScanState state;
        int32_t nextChild;
    };
    std::vector<Frame> frames;
    frames.push_back({0, 0, XmlScanState(m_document, 0, -1, m_flags), Entry(0).firstChild});
    XmlNodeToken token;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const int32_t kind = NextNode(frame.state, token);
        if (kind == XmlTokenEnd) {
            // Both values are copied because the frame is gone after the pop. The end tag stands
            // one level above the content, hence the level minus 1.
            const int32_t parent = frame.parent;
            const uint32_t level = frame.level;
            frames.pop_back();
            if (parent != 0 && Entry(parent).endTagLength != 0) {
                indent(level - 1);
                out += u"</" + std::u16string(ElementName(parent)) + u">\r\n";
            }
            continue;
        }
        const std::u16string_view node =
            std::u16string_view(m_document)
                .substr(static_cast<size_t>(token.start), static_cast<size_t>(token.length));
        if (kind == XmlNodeWhitespace) {
            continue;
        }
        const int32_t element = frame.nextChild;
        // Text, comments and the like, and start tags that the index does not know, are written as
        // they stand on a line of their own, without the blanks around a text.
        if (kind != XmlNodeElement || element == 0 || Entry(element).start != token.start ||
            !IsUsableElement(element)) {
            indent(frame.level);
            if (kind == XmlNodeText) {
                const size_t first = node.find_first_not_of(u" \t\r\n");
                const size_t last = node.find_last_not_of(u" \t\r\n");
                out += node.substr(first, last - first + 1);
            } else {
                out += node;
            }
            out += u"\r\n";
            continue;
        }
        const XmlElementEntry& e = Entry(element);
        frame.nextChild = e.nextSibling;
        // The outer scan goes on behind the element; its content is written either right here or
        // through a frame of its own.
        frame.state.cursor = e.End();
        indent(frame.level);
        startTag(element);
        if (e.IsEmpty()) {
            out += (e.flags & XmlEntryNoEndTag) != 0 ? u">\r\n" : u"/>\r\n";
        } else if (e.firstChild == 0) {
            std::u16string_view content =
                std::u16string_view(m_document)
                    .substr(static_cast<size_t>(e.ContentStart()),
                            static_cast<size_t>(e.ContentEnd() - e.ContentStart()));
            // The content is copied with its references as they are, and only the blanks at its
            // ends are dropped: with two blanks a level, a b holding 1 inside an a becomes a line
            // of its own, indented by two.
            const size_t first = content.find_first_not_of(u" \t\r\n");
            content = first == std::u16string_view::npos
                          ? std::u16string_view()
                          : content.substr(first, content.find_last_not_of(u" \t\r\n") - first + 1);
            out += u">";
            out += content;
            out += u"</" + std::u16string(ElementName(element)) + u">\r\n";
        } else {
            out += u">\r\n";
            // Taken before the push, which may move the frames and leave the reference without its
            // object.
            const uint32_t level = frame.level + 1;
            frames.push_back({element, level,
                              XmlScanState(m_document, e.ContentStart(), e.ContentEnd(), m_flags),
                              e.firstChild});
        }
    }
    return out;
}
