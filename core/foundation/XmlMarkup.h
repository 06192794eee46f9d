#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Markup of new nodes, as the document's editing operations write it.

// The text with "<", "&" and ">" escaped, and in attribute mode (XmlEditAttribute) also "'" and
// '"'. With XmlEditKeepReferences an "&" that begins a well-formed reference is kept.
std::u16string EscapeMarkup(std::u16string_view text, uint32_t options);
void AppendEscapedMarkup(std::u16string& out, std::u16string_view text, uint32_t options);

// The text as CDATA section(s): every "]]>" inside it splits the section.
std::u16string EncodeCdata(std::u16string_view text);

// The markup of a new node of the given kind (XmlNodeKind) holding the text; an element's text is
// its name. False when the text cannot be written as such a node.
bool FormatNode(uint32_t kind, std::u16string_view text, std::u16string& markup);

// Whether the text can stand as an element or attribute name: it must read back as the same
// name, so it holds no blank, no markup character and no quote.
bool IsValidMarkupName(std::u16string_view name);
