#pragma once

#include "core/foundation/XmlDocument.h"

#include <cstdint>
#include <span>
#include <string>

namespace Championship {

// Writes an HTML page of the championship windows as the element tree of an XML document. The
// document escapes every text and attribute value, so that a name holding "<", "&" or a quote
// stays text and cannot break the page.
//
// The calls work at the document's current position: Add puts an element after the current one
// (or as the first child after Enter) and makes it current, Attribute sets an attribute of the
// current element, Enter steps into it and Leave steps out again.
class CHtmlWriter {
public:
    // One rule of a style sheet.
    struct StyleRule {
        const char* selector;
        const char* declarations;
    };

    CHtmlWriter& Add(const char* name, const std::string& text = std::string());
    CHtmlWriter& Attribute(const char* name, const std::string& value);
    CHtmlWriter& Attribute(const char* name, int32_t value);
    CHtmlWriter& Enter();
    CHtmlWriter& Leave();

    // Opens the page: "html" with its "head" (the title, the UTF-8 content type and the style
    // sheet), then enters "body".
    void BeginPage(const std::string& title, const std::string& styleSheet);
    // The page as UTF-8 text.
    std::string GetText() const { return m_document.GetDocumentUtf8(); }

    // The rules as the text of a "style" element, one rule a line.
    static std::string StyleSheet(std::span<const StyleRule> rules);

private:
    CXmlDocument m_document;
};

}  // namespace Championship
