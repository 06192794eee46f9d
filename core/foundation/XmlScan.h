#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/XmlTypes.h"

// The readers of XML text shared by the document class: node by node, word by word and
// attribute by attribute. Every reader stops at the state's end offset, so a reader given a tag
// never looks beyond it, and no reader ever looks beyond the text.

// Reading state: a cursor over a text (not owned). Words are given as the offsets of their first
// and last character (word end = word start - 1 for an empty word).
struct XmlScanState {
    XmlScanState() = default;
    XmlScanState(std::u16string_view text, int32_t cursor, int32_t end, uint32_t flags);

    int32_t wordStart = 0;
    int32_t wordEnd = -1;
    int32_t cursor = 0;
    const char16_t* text = nullptr;
    int32_t end = 0;
    uint32_t flags = 0;  // the document flags (ignore case) plus kXmlScanQuoted
    // After an attribute was read: where the whitespace before its name begins and its length,
    // the name's own characters, and whether a value follows (or the name stands alone).
    int32_t nameOffset = 0;
    int32_t nameGap = 0;
    int32_t nameStart = 0;
    int32_t nameLength = 0;
    bool hasValue = false;

    std::u16string_view Word() const;
};

constexpr uint32_t kXmlScanQuoted = 0x8000;

// What NextNode reports besides the node kinds.
enum XmlTokenKind : int32_t {
    XmlTokenEndTag = 0,
    XmlTokenError = -1,
    XmlTokenEnd = -2,
};

constexpr uint32_t kXmlTokenEmptyElement = 0x10000;

// One node read by NextNode. The name (tag name or instruction target) points into the text;
// a node in error carries its message instead.
struct XmlNodeToken {
    int32_t kind = XmlTokenEnd;
    int32_t start = 0;
    int32_t length = 0;
    uint32_t flags = 0;
    std::u16string_view name;
    std::u16string message;
};

// Reads the node at the cursor into the token and moves the cursor past it; returns its kind.
// For an end tag, the tag's name is left as the state's word.
int32_t NextNode(XmlScanState& state, XmlNodeToken& token);

// Skips whitespace, then reads a word of name characters, or a single delimiter character.
// False at the end (the word is then empty).
bool ReadNameWord(XmlScanState& state);

// With the state at the first character after "<" (or "<?"), finds the named attribute, or with
// an empty name the attribute of that number (0 = first). On success the word spans the value
// (for a search by number: the name); an attribute without value has its name as value.
bool FindAttributeInTag(XmlScanState& state, std::u16string_view name, int number);

// With the state at the first character after "<" (or "<?"), lists every attribute of a tag of
// the usual form (names, "=", quoted values) in order, in one pass. False for any other form,
// which only FindAttributeInTag reads; the list is then of no use.
bool ListUsualAttributes(XmlScanState state, std::vector<XmlAttributeSpan>& spans);
// The same, also giving where the list ends: just after the last attribute, or after the name.
bool ListUsualAttributes(XmlScanState state, std::vector<XmlAttributeSpan>& spans, int32_t& tail);

// With the state's cursor at a start tag of the usual form (a name, then attributes as
// ListUsualAttributes lists them, then ">" or "/>"), reads it as NextNode would and appends its
// attributes to the spans. False for anything else, with the state and the spans unchanged.
bool ReadUsualStartTag(XmlScanState& state, XmlNodeToken& token,
                       std::vector<XmlAttributeSpan>& spans);

// Reads the tag name (or instruction target) at the state's cursor; then ReadNextAttribute reads
// the attributes one after the other, leaving each as FindAttributeInTag does.
bool ReadTagName(XmlScanState& state);
bool ReadNextAttribute(XmlScanState& state);

// Whether the state's word names the given name: equal over the word's length, the given name
// then ending or going on with a blank, "=", "/", "[" or "]".
bool MatchName(const XmlScanState& state, std::u16string_view name);
bool MatchNameText(std::u16string_view word, std::u16string_view name, bool ignoreCase);

// Moves the offset past blanks, tabs, line feeds and carriage returns; true when a character
// follows.
bool SkipWhitespace(std::u16string_view text, int32_t& offset);

// The text with its entity and character references decoded.
std::u16string DecodeReferences(std::u16string_view text);

// A number in decimal, as the messages and reports of the XML readers and writers show it.
std::u16string XmlDecimalText(int64_t value);

inline bool IsXmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
