#include "core/foundation/XmlScan.h"

#include <array>
#include <charconv>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundation/XmlEntities.h"
#include "core/foundation/XmlTypes.h"

namespace {

bool IsNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c >= u'a' || c == u'_' || c == u':';
}

bool EndsTagName(char16_t c) {
    return IsXmlSpace(c) || c == u'/' || c == u'>';
}

bool EndsInstructionTarget(char16_t c) {
    return IsXmlSpace(c) || c == u'?' || c == u'>';
}

bool EndsNameWord(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'<':
        case u'>':
        case u'=':
        case u'\\':
        case u'/':
        case u'?':
        case u'!':
        case u'"':
        case u'\'':
        case u';':
            return true;
        default:
            return false;
    }
}

bool EndsAttributeName(char16_t c) {
    return IsXmlSpace(c) || c == u'=' || c == u'>' || c == u'/' || c == u'?';
}

// EndsAttributeName for every ASCII character, so that a name is run through with one look-up
// a character; no character beyond ASCII ends one.
constexpr std::array<bool, 128> kEndsAttributeName = [] {
    std::array<bool, 128> ends{};
    for (char c : {' ', '\t', '\n', '\r', '=', '>', '/', '?'}) {
        ends[static_cast<size_t>(c)] = true;
    }
    return ends;
}();

// The end of the attribute name that starts at `i`: the first character from there that ends
// one, or `end`. Every such character is ASCII at or below "?", and names are mostly letters,
// so eight units at a time are checked for any unit that low and only those are looked up.
inline int32_t AttributeNameEnd(const char16_t* text, int32_t i, int32_t end) {
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi16(static_cast<short>(u'?'));
    for (; end - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Zero after the saturating subtraction: the unit is at or below "?".
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(units, highest), _mm_setzero_si128());
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(low)); mask != 0;
             mask &= mask - 1, mask &= mask - 1) {
            const int32_t at = i + (__builtin_ctz(mask) >> 1);
            if (kEndsAttributeName[text[at]]) {
                return at;
            }
        }
    }
#endif
    while (i < end && (text[i] >= 128 || !kEndsAttributeName[text[i]])) {
        ++i;
    }
    return i;
}

// The first position from `i` that is not white space, or the end.
int32_t SkipXmlSpace(const XmlScanState& s, int32_t i) {
    while (i < s.end && IsXmlSpace(s.text[i])) {
        ++i;
    }
    return i;
}

// The end of the name run from `i` up to the first character that `ends` is true for, or the
// end; an empty run is the one delimiter character.
int32_t NameRunEnd(const XmlScanState& s, int32_t i, bool (*ends)(char16_t)) {
    int32_t j = i;
    while (j < s.end && !ends(s.text[j])) {
        ++j;
    }
    return j == i ? i + 1 : j;
}

std::u16string Incorrect(const char16_t* what, int32_t offset) {
    return std::u16string(u"Incorrect ") + what + u" at offset " + XmlDecimalText(offset);
}

std::u16string Unterminated(const char16_t* what, int32_t offset) {
    return std::u16string(what) + u" at offset " + XmlDecimalText(offset) + u" unterminated";
}

// The offset of the first ">" from `from` on that completes `terminator` (whose last character
// is ">"); the characters before it may be the node's own opening characters. -1 if none.
int32_t FindTerminator(const XmlScanState& s, int32_t from, std::u16string_view terminator) {
    const int32_t look = static_cast<int32_t>(terminator.size()) - 1;
    for (int32_t i = from; i < s.end; ++i) {
        if (s.text[i] != u'>' || i <= static_cast<int32_t>(terminator.size())) {
            continue;
        }
        bool complete = true;
        for (int32_t k = 0; k < look && complete; ++k) {
            complete = s.text[i - look + k] == terminator[k];
        }
        if (complete) {
            return i;
        }
    }
    return -1;
}

// The first offset from `i` on, before `end`, of one of the four characters (they may repeat);
// `end` if there is none. Markup is mostly runs without any of the characters a reader stops
// at, so these are looked for eight at a time.
template <char16_t A, char16_t B, char16_t C, char16_t D>
inline int32_t FindAnyOf(const char16_t* text, int32_t i, int32_t end) {
#if defined(__SSE2__)
    for (; end - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hits = _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(A)));
        if constexpr (B != A) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(B))));
        }
        if constexpr (C != A) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(C))));
        }
        if constexpr (D != A) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(D))));
        }
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        }
    }
#endif
    for (; i < end; ++i) {
        const char16_t unit = text[i];
        if (unit == A || unit == B || unit == C || unit == D) {
            return i;
        }
    }
    return end;
}

// The offset of the closing quote for the quote at `at`, or -1 when the text ends first.
inline int32_t FindQuoteEnd(const XmlScanState& s, int32_t at) {
    const int32_t close = s.text[at] == u'"' ? FindAnyOf<u'"', u'"', u'"', u'"'>(s.text, at + 1, s.end)
                                             : FindAnyOf<u'\'', u'\'', u'\'', u'\''>(s.text, at + 1, s.end);
    return close < s.end ? close : -1;
}

// Whether a quote at `at` opens a value: the last character before it other than blanks, back
// to `from`, is an "=". A value's closing quote stops the look back, as it is no "=".
bool QuoteOpensValue(const XmlScanState& s, int32_t from, int32_t at) {
    int32_t j = at - 1;
    while (j >= from && IsXmlSpace(s.text[j])) {
        --j;
    }
    return j >= from && s.text[j] == u'=';
}

// Scans a start tag (or a node in error, which also stops before a "<") for its ">", skipping
// values quoted after "="; returns the offset of the ">" or of the stop, -1 at the end of text.
struct TagScan {
    int32_t stop = -1;
    int32_t lastCloseQuote = -1;
};

TagScan ScanTag(const XmlScanState& s, int32_t from, bool stopAtLessThan) {
    TagScan scan;
    for (int32_t i = from;;) {
        i = stopAtLessThan ? FindAnyOf<u'>', u'<', u'"', u'\''>(s.text, i, s.end)
                           : FindAnyOf<u'>', u'>', u'"', u'\''>(s.text, i, s.end);
        if (i >= s.end) {
            return scan;
        }
        const char16_t c = s.text[i];
        if (c == u'>' || c == u'<') {
            scan.stop = i;
            return scan;
        }
        // A quote not after "=" is an ordinary character.
        if (!QuoteOpensValue(s, from, i)) {
            ++i;
            continue;
        }
        const int32_t close = FindQuoteEnd(s, i);
        if (close < 0) {
            return scan;
        }
        scan.lastCloseQuote = close;
        i = close + 1;
    }
}

// A document type or markup declaration: up to the first ">" outside nested declarations, with
// quotes honoured. -1 when the text ends first.
int32_t ScanDoctype(const XmlScanState& s, int32_t from) {
    bool nested = false;
    for (int32_t i = from; i < s.end; ++i) {
        const char16_t c = s.text[i];
        if (c == u'"' || c == u'\'') {
            const int32_t close = FindQuoteEnd(s, i);
            if (close < 0) {
                return -1;
            }
            i = close;
        } else if (c == u'<') {
            nested = true;
        } else if (c == u'>') {
            if (!nested) {
                return i;
            }
            nested = false;
        }
    }
    return -1;
}

int32_t Finish(XmlScanState& s, XmlNodeToken& t, int32_t kind, int32_t endOffset) {
    t.kind = kind;
    t.length = endOffset - t.start;
    s.cursor = endOffset;
    return kind;
}

int32_t FinishError(XmlScanState& s, XmlNodeToken& t, std::u16string message, int32_t endOffset) {
    t.message = std::move(message);
    return Finish(s, t, XmlTokenError, endOffset);
}

// A node whose kind was rejected: it runs to the next ">" or stops before the next "<".
int32_t RejectNode(XmlScanState& s, XmlNodeToken& t, std::u16string message) {
    const TagScan scan = ScanTag(s, t.start + 1, true);
    int32_t endOffset = s.end;
    if (scan.stop >= 0) {
        endOffset = s.text[scan.stop] == u'>' ? scan.stop + 1 : scan.stop;
    }
    return FinishError(s, t, std::move(message), endOffset);
}

int32_t ReadStartTag(XmlScanState& s, XmlNodeToken& t) {
    const int32_t nameStart = t.start + 1;
    int32_t nameEnd = nameStart;
    while (nameEnd < s.end && !EndsTagName(s.text[nameEnd])) {
        ++nameEnd;
    }
    t.name = std::u16string_view(s.text + nameStart, static_cast<size_t>(nameEnd - nameStart));
    const TagScan scan = ScanTag(s, nameEnd, false);
    if (scan.stop < 0) {
        t.name = {};
        return FinishError(s, t, Unterminated(u"Element tag", t.start), s.end);
    }
    const int32_t slash = scan.stop - 1;
    if (slash >= nameStart && s.text[slash] == u'/' &&
        (slash == nameEnd || IsXmlSpace(s.text[slash - 1]) || slash - 1 == scan.lastCloseQuote)) {
        t.flags |= kXmlTokenEmptyElement;
    }
    return Finish(s, t, XmlNodeElement, scan.stop + 1);
}

int32_t ReadEndTag(XmlScanState& s, XmlNodeToken& t) {
    const int32_t nameStart = t.start + 2;
    int32_t nameEnd = nameStart;
    while (nameEnd < s.end && !EndsTagName(s.text[nameEnd])) {
        ++nameEnd;
    }
    s.wordStart = nameStart;
    s.wordEnd = nameEnd - 1;
    for (int32_t i = nameEnd; i < s.end; ++i) {
        if (s.text[i] == u'>') {
            return Finish(s, t, XmlTokenEndTag, i + 1);
        }
    }
    return FinishError(s, t, Unterminated(u"Element end tag", t.start), s.end);
}

int32_t ReadInstruction(XmlScanState& s, XmlNodeToken& t) {
    const int32_t targetStart = t.start + 2;
    int32_t targetEnd = targetStart;
    while (targetEnd < s.end && !EndsInstructionTarget(s.text[targetEnd])) {
        ++targetEnd;
    }
    const int32_t close = FindTerminator(s, targetStart, u"?>");
    if (close < 0) {
        return FinishError(s, t, Unterminated(u"Processing instruction", t.start), s.end);
    }
    t.name =
        std::u16string_view(s.text + targetStart, static_cast<size_t>(targetEnd - targetStart));
    return Finish(s, t, XmlNodeInstruction, close + 1);
}

// A node that "<!" and two characters open and a given text closes, and the names its
// messages use when it is cut short after the first character, when its second character is
// wrong and when it is not closed.
struct MarkedSection {
    char16_t second;
    const char16_t* terminator;
    int32_t kind;
    const char16_t* cutShort;
    const char16_t* wrongTag;
    const char16_t* unclosed;
};

constexpr MarkedSection kComment{.second = u'-',
                                 .terminator = u"-->",
                                 .kind = XmlNodeComment,
                                 .cutShort = u"Comment",
                                 .wrongTag = u"comment tag",
                                 .unclosed = u"Comment"};
constexpr MarkedSection kCdata{.second = u'C',
                               .terminator = u"]]>",
                               .kind = XmlNodeCdata,
                               .cutShort = u"tag",
                               .wrongTag = u"tag",
                               .unclosed = u"CDATA Section"};

// Reads the section whose first character (after "<!") stands at `at`.
int32_t ReadMarkedSection(XmlScanState& s, XmlNodeToken& t, int32_t at,
                          const MarkedSection& section) {
    if (at + 1 >= s.end) {
        return FinishError(s, t, Unterminated(section.cutShort, t.start), s.end);
    }
    if (s.text[at + 1] != section.second) {
        return RejectNode(s, t, Incorrect(section.wrongTag, t.start));
    }
    const int32_t close = FindTerminator(s, at + 2, section.terminator);
    if (close < 0) {
        return FinishError(s, t, Unterminated(section.unclosed, t.start), s.end);
    }
    return Finish(s, t, section.kind, close + 1);
}

int32_t ReadDeclaration(XmlScanState& s, XmlNodeToken& t) {
    const int32_t at = t.start + 2;
    if (at >= s.end) {
        return FinishError(s, t, Unterminated(u"tag", t.start), s.end);
    }
    const char16_t c = s.text[at];
    if (c == u'-') {
        return ReadMarkedSection(s, t, at, kComment);
    }
    if (c == u'[') {
        return ReadMarkedSection(s, t, at, kCdata);
    }
    if (c == u'D' || c == u'E' || c == u'A' || c == u'N') {
        const int32_t close = ScanDoctype(s, at);
        if (close < 0) {
            return FinishError(s, t, Unterminated(u"Doctype", t.start), s.end);
        }
        return Finish(s, t, XmlNodeDoctype, close + 1);
    }
    return RejectNode(s, t, Incorrect(u"! tag", t.start));
}

// Reads one word of a tag: a quoted run (quotes outside the word), or for a name the characters
// up to "=", blank, ">", "/" or "?", for a value up to a blank or ">"; an empty name run is the
// one delimiter character, an empty value run an empty value.
bool ReadTagWord(XmlScanState& s, bool value) {
    s.flags &= ~kXmlScanQuoted;
    const int32_t i = SkipXmlSpace(s, s.cursor);
    s.wordStart = i;
    s.wordEnd = i - 1;
    s.cursor = i;
    if (i >= s.end) {
        return false;
    }
    const char16_t c = s.text[i];
    if (c == u'"' || c == u'\'') {
        const int32_t close = FindQuoteEnd(s, i);
        s.flags |= kXmlScanQuoted;
        s.wordStart = i + 1;
        s.wordEnd = (close < 0 ? s.end : close) - 1;
        s.cursor = close < 0 ? s.end : close + 1;
        return true;
    }
    int32_t j = i;
    if (value) {
        while (j < s.end && !IsXmlSpace(s.text[j]) && s.text[j] != u'>') {
            ++j;
        }
    } else {
        j = NameRunEnd(s, i, EndsAttributeName);
    }
    s.wordEnd = j - 1;
    s.cursor = j;
    return true;
}

bool WordIs(const XmlScanState& s, char16_t c) {
    return (s.flags & kXmlScanQuoted) == 0 && s.wordStart == s.wordEnd && s.text[s.wordStart] == c;
}

char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool IsDigitOf(char16_t c, int base) {
    if (c >= u'0' && c <= u'9') {
        return true;
    }
    return base == 16 && c >= u'a' && c <= u'f';
}

// The value of the reference body (between "&" and ";", folded to small letters), 0 if none.
uint32_t ReferenceValue(std::u16string_view body, std::u16string_view spelled) {
    if (body.empty()) {
        return 0;
    }
    if (body[0] != u'#') {
        return LookupHtmlEntity(spelled);
    }
    const int base = body.size() > 1 && body[1] == u'x' ? 16 : 10;
    uint32_t value = 0;
    for (size_t i = base == 16 ? 2 : 1; i < body.size() && IsDigitOf(body[i], base); ++i) {
        const char16_t c = body[i];
        value = value * static_cast<uint32_t>(base) +
                static_cast<uint32_t>(c <= u'9' ? c - u'0' : c - u'a' + 10);
    }
    // Nine characters at most keep the value within 32 bits; beyond Unicode is no character.
    return value > 0x10FFFF ? 0 : value;
}

// Lists the attribute at `i` when it is short and written the most usual way, a name, "=" and a
// quoted value within sixteen units, from one look at those units; false for anything else,
// which the character by character reading then takes.
inline bool ListShortAttribute(const XmlScanState& s, int32_t i, XmlAttributeSpan& span) {
#if defined(__SSE2__)
    constexpr int32_t kWindow = 16;
    if (s.end - i < kWindow) {
        return false;
    }
    const auto* at = reinterpret_cast<const __m128i*>(s.text + i);
    const __m128i first = _mm_loadu_si128(at);
    const __m128i second = _mm_loadu_si128(at + 1);
    // Units at or below "?", among them every one that ends a name: the first must be the "=".
    const __m128i highest = _mm_set1_epi16(static_cast<short>(u'?'));
    const __m128i zero = _mm_setzero_si128();
    const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(first, highest), zero),
                        _mm_cmpeq_epi16(_mm_subs_epu16(second, highest), zero))));
    if (low == 0) {
        return false;
    }
    const int32_t equals = __builtin_ctz(low);
    if (equals + 1 >= kWindow || s.text[i + equals] != u'=') {
        return false;
    }
    const char16_t quote = s.text[i + equals + 1];
    if (quote != u'"' && quote != u'\'') {
        return false;
    }
    const __m128i quotes = _mm_set1_epi16(static_cast<short>(quote));
    const unsigned closing =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(first, quotes),
                                                                _mm_cmpeq_epi16(second, quotes)))) &
        ~((2u << (equals + 1)) - 1);
    if (closing == 0) {
        return false;
    }
    span.nameLength = equals;
    span.valueStart = i + equals + 2;
    span.valueLength = i + __builtin_ctz(closing) - span.valueStart;
    return true;
#else
    (void)s;
    (void)i;
    (void)span;
    return false;
#endif
}

// Appends the attributes of a tag of the usual form (names, "=", quoted values) from the tag
// name at the state's cursor on; false for any other form. Gives where the list ends (just
// after the last attribute, or after the name), the character it stopped at ("/", ">", "?" or
// the end) and the last value's closing quote (unchanged when there is no attribute).
bool AppendUsualAttributes(XmlScanState s, std::vector<XmlAttributeSpan>& spans, int32_t& tail,
                           int32_t& stop, int32_t& lastCloseQuote) {
    if (!ReadTagWord(s, false)) {
        stop = s.end;
        return false;
    }
    int32_t i = s.cursor;
    for (;;) {
        tail = i;
        i = SkipXmlSpace(s, i);
        stop = i;
        if (i >= s.end) {
            return true;
        }
        const char16_t c = s.text[i];
        if (c == u'/' || c == u'>' || c == u'?') {
            return true;
        }
        if (c == u'"' || c == u'\'' || c == u'=') {
            return false;
        }
        XmlAttributeSpan span;
        span.nameStart = i;
        if (ListShortAttribute(s, i, span)) {
            spans.push_back(span);
            lastCloseQuote = span.valueStart + span.valueLength;
            i = lastCloseQuote + 1;
            continue;
        }
        i = AttributeNameEnd(s.text, i, s.end);
        span.nameLength = i - span.nameStart;
        // Mostly the name is followed straight by "=" and the quote.
        if (i >= s.end || s.text[i] != u'=') {
            i = SkipXmlSpace(s, i);
            if (i >= s.end || s.text[i] != u'=') {
                return false;
            }
        }
        ++i;
        if (i < s.end && IsXmlSpace(s.text[i])) {
            i = SkipXmlSpace(s, i);
        }
        if (i >= s.end || (s.text[i] != u'"' && s.text[i] != u'\'')) {
            return false;
        }
        const int32_t close = FindQuoteEnd(s, i);
        if (close < 0) {
            return false;
        }
        span.valueStart = i + 1;
        span.valueLength = close - i - 1;
        spans.push_back(span);
        lastCloseQuote = close;
        i = close + 1;
    }
}

}  // namespace

XmlScanState::XmlScanState(std::u16string_view text, int32_t cursor, int32_t end, uint32_t flags)
    : cursor(cursor), text(text.data()), flags(flags) {
    const int32_t size = static_cast<int32_t>(text.size());
    this->end = end < 0 || end > size ? size : end;
    if (this->cursor < 0) {
        this->cursor = 0;
    }
}

std::u16string_view XmlScanState::Word() const {
    if (wordEnd < wordStart) {
        return {};
    }
    return std::u16string_view(text + wordStart, static_cast<size_t>(wordEnd - wordStart + 1));
}

std::u16string XmlDecimalText(int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::u16string(digits, result.ptr);
}

int32_t NextNode(XmlScanState& s, XmlNodeToken& t) {
    t.start = s.cursor;
    t.flags = 0;
    t.name = {};
    t.message.clear();
    int32_t i = s.cursor;
    if (i >= s.end) {
        t.kind = XmlTokenEnd;
        t.length = 0;
        return XmlTokenEnd;
    }
    if (s.text[i] != u'<') {
        int32_t kind = XmlNodeWhitespace;
        i = SkipXmlSpace(s, i);
        if (i < s.end && s.text[i] != u'<') {
            kind = XmlNodeText;
            while (i < s.end && s.text[i] != u'<') {
                ++i;
            }
        }
        return Finish(s, t, kind, i);
    }
    if (i + 1 >= s.end) {
        return FinishError(s, t, Unterminated(u"tag", t.start), s.end);
    }
    const char16_t c = s.text[i + 1];
    if (IsNameStart(c)) {
        return ReadStartTag(s, t);
    }
    switch (c) {
        case u'/':
            return ReadEndTag(s, t);
        case u'?':
            return ReadInstruction(s, t);
        case u'!':
            return ReadDeclaration(s, t);
        default:
            return RejectNode(s, t, Incorrect(u"tag name character", t.start));
    }
}

bool ReadNameWord(XmlScanState& s) {
    const int32_t i = SkipXmlSpace(s, s.cursor);
    s.wordStart = i;
    if (i >= s.end) {
        s.wordEnd = i - 1;
        s.cursor = i;
        return false;
    }
    const int32_t j = NameRunEnd(s, i, EndsNameWord);
    s.wordEnd = j - 1;
    s.cursor = j;
    return true;
}

bool ReadTagName(XmlScanState& s) {
    return ReadTagWord(s, false);
}

bool ReadNextAttribute(XmlScanState& s) {
    for (;;) {
        const int32_t gapStart = s.cursor;
        if (!ReadTagWord(s, false)) {
            return false;
        }
        if (WordIs(s, u'/') || WordIs(s, u'>') || WordIs(s, u'?')) {
            return false;
        }
        if (WordIs(s, u'=')) {
            // A value without a name: passed over.
            ReadTagWord(s, true);
            continue;
        }
        const int32_t nameStart = s.wordStart;
        const int32_t nameEnd = s.wordEnd;
        const uint32_t nameQuoted = s.flags & kXmlScanQuoted;
        XmlScanState probe = s;
        bool hasValue = false;
        if (ReadTagWord(probe, false) && WordIs(probe, u'=')) {
            s = probe;
            ReadTagWord(s, true);
            hasValue = true;
        }
        s.nameOffset = gapStart;
        s.nameGap = (nameQuoted != 0 ? nameStart - 1 : nameStart) - gapStart;
        s.nameStart = nameStart;
        s.nameLength = nameEnd - nameStart + 1;
        s.hasValue = hasValue;
        if (!hasValue) {
            s.wordStart = nameStart;
            s.wordEnd = nameEnd;
            s.flags = (s.flags & ~kXmlScanQuoted) | nameQuoted;
        }
        return true;
    }
}

bool FindAttributeInTag(XmlScanState& s, std::u16string_view name, int number) {
    if (!ReadTagName(s)) {
        return false;
    }
    for (int index = 0; ReadNextAttribute(s); ++index) {
        if (name.empty()) {
            if (index == number) {
                s.wordStart = s.nameStart;
                s.wordEnd = s.nameStart + s.nameLength - 1;
                s.flags &= ~kXmlScanQuoted;
                return true;
            }
        } else if (MatchNameText(
                       std::u16string_view(s.text + s.nameStart, static_cast<size_t>(s.nameLength)),
                       name, (s.flags & XmlDocIgnoreCase) != 0)) {
            return true;
        }
    }
    return false;
}

bool ListUsualAttributes(XmlScanState s, std::vector<XmlAttributeSpan>& spans) {
    int32_t tail = 0;
    return ListUsualAttributes(s, spans, tail);
}

bool ListUsualAttributes(XmlScanState s, std::vector<XmlAttributeSpan>& spans, int32_t& tail) {
    spans.clear();
    int32_t stop = 0;
    int32_t lastCloseQuote = 0;
    return AppendUsualAttributes(s, spans, tail, stop, lastCloseQuote);
}

bool ReadUsualStartTag(XmlScanState& s, XmlNodeToken& t, std::vector<XmlAttributeSpan>& spans) {
    const int32_t start = s.cursor;
    if (start + 1 >= s.end || s.text[start] != u'<' || !IsNameStart(s.text[start + 1])) {
        return false;
    }
    const size_t listed = spans.size();
    int32_t tail = 0;
    int32_t stop = 0;
    int32_t lastCloseQuote = -1;
    const XmlScanState tag(std::u16string_view(s.text, static_cast<size_t>(s.end)), start + 1,
                           s.end, s.flags);
    if (AppendUsualAttributes(tag, spans, tail, stop, lastCloseQuote) && stop < s.end) {
        // The tag ends where the list stopped, as a scan for its end would find: every quote
        // before it opened or closed a value.
        int32_t close = -1;
        if (s.text[stop] == u'>') {
            close = stop;
        } else if (s.text[stop] == u'/' && stop + 1 < s.end && s.text[stop + 1] == u'>') {
            close = stop + 1;
        }
        if (close >= 0) {
            const int32_t nameStart = start + 1;
            int32_t nameEnd = nameStart;
            while (nameEnd < s.end && !EndsTagName(s.text[nameEnd])) {
                ++nameEnd;
            }
            if (nameEnd <= close) {
                t.start = start;
                t.flags = 0;
                t.message.clear();
                t.name = std::u16string_view(s.text + nameStart,
                                             static_cast<size_t>(nameEnd - nameStart));
                const int32_t slash = close - 1;
                if (slash >= nameStart && s.text[slash] == u'/' &&
                    (slash == nameEnd || IsXmlSpace(s.text[slash - 1]) ||
                     slash - 1 == lastCloseQuote)) {
                    t.flags |= kXmlTokenEmptyElement;
                }
                Finish(s, t, XmlNodeElement, close + 1);
                return true;
            }
        }
    }
    spans.resize(listed);
    return false;
}

bool MatchNameText(std::u16string_view word, std::u16string_view name, bool ignoreCase) {
    if (name.size() < word.size()) {
        return false;
    }
    bool exact = !ignoreCase;
    for (size_t i = 0; i < word.size(); ++i) {
        const char16_t a = word[i];
        const char16_t b = name[i];
        if (a == b) {
            exact = exact || a > 127;
            continue;
        }
        if (exact || FoldAscii(a) != FoldAscii(b)) {
            return false;
        }
    }
    if (name.size() == word.size()) {
        return true;
    }
    const char16_t next = name[word.size()];
    return next == u' ' || next == u'=' || next == u'/' || next == u'[' || next == u']';
}

bool MatchName(const XmlScanState& s, std::u16string_view name) {
    return MatchNameText(s.Word(), name, (s.flags & XmlDocIgnoreCase) != 0);
}

bool SkipWhitespace(std::u16string_view text, int32_t& offset) {
    const int32_t size = static_cast<int32_t>(text.size());
    if (offset < 0) {
        offset = 0;
    }
    while (offset < size && IsXmlSpace(text[offset])) {
        ++offset;
    }
    return offset < size;
}

std::u16string DecodeReferences(std::u16string_view text) {
    std::u16string out;
    size_t i = text.find(u'&');
    if (i == std::u16string_view::npos) {
        return std::u16string(text);
    }
    out.reserve(text.size());
    out.append(text.substr(0, i));
    char16_t body[9];
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        size_t length = 0;
        size_t j = i + 1;
        while (j < text.size() && length < 9 && text[j] != u';' && text[j] < 128) {
            body[length++] = FoldAscii(text[j]);
            ++j;
        }
        uint32_t value = 0;
        if (j < text.size() && text[j] == u';') {
            value = ReferenceValue(std::u16string_view(body, length), text.substr(i + 1, length));
        }
        if (value == 0) {
            out += u'&';
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (value >> 10));
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
        i = j + 1;
    }
    return out;
}
