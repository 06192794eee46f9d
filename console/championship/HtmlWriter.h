#pragma once

#include "core/foundation/XmlDocument.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Championship {

class CViewStyles;

// Writes an HTML page of the championship windows as the element tree of an XML document. The
// document escapes every text and attribute value, so that a name holding "<", "&" or a quote
// stays text and cannot break the page.
//
// The calls work at the document's current position: Add puts an element after the current one
// (or as the first child after Enter) and makes it current, Attribute sets an attribute of the
// current element, Enter steps into it and Leave steps out again.
//
// Made with the page's resolved styles, the writer writes the same tree in the view form, the
// form the console's browser is given: each element carries what the style sheet gives it in a
// web browser (see CViewStyles) in the form the console's rich text reads fastest. Table cells
// and rows carry "align", "bgcolor" and "width" attributes. The rest of an element's look is
// one "style" attribute, which the rich text parses anew for every element. When the looks
// carried by more than a twelfth of the elements of their name are together carried by most of
// the page's elements, each of those looks instead gets one rule of its own in a short style
// sheet, which the rich text parses once (a rule per look, so that no element depends on the
// order of several rules). The published sheet and classes are not written. Texts and values
// are escaped alike.
class CHtmlWriter {
public:
    // One rule of a style sheet.
    struct StyleRule {
        const char* selector;
        const char* declarations;
    };

    // The published form.
    CHtmlWriter() = default;
    // The view form; the styles must outlive the writer.
    explicit CHtmlWriter(const CViewStyles& viewStyles) : m_viewStyles(&viewStyles) {}

    CHtmlWriter& Add(const char* name, const std::string& text = std::string());
    CHtmlWriter& Attribute(const char* name, const std::string& value);
    CHtmlWriter& Attribute(const char* name, int32_t value);
    CHtmlWriter& Enter();
    CHtmlWriter& Leave();

    // Opens the page: "html" with its "head" (the title, the UTF-8 content type and the style
    // sheet, which the view form leaves out), then enters "body".
    void BeginPage(const std::string& title, const std::string& styleSheet);
    // The page as UTF-8 text; the view form ends the elements still open.
    std::string GetText();

    // The rules as the text of a "style" element, one rule a line.
    static std::string StyleSheet(std::span<const StyleRule> rules);

private:
    // The element of the view form last added, written once it is complete.
    struct Pending {
        const char* name = nullptr;
        std::string text;
        std::string className;
        std::string style;
        std::vector<std::pair<const char*, std::string>> attributes;
    };
    // What the styles give an element of a name, class and own style in the view form.
    struct ViewLook {
        std::string name;
        // "align", "bgcolor" and "width" of a cell or row.
        std::string attributes;
        // The attribute names it sets, which the element's own of the same name give way to.
        std::vector<std::string> names;
        // The rest, as declarations; empty for none.
        std::string style;
        // The class of its rule, should it get one.
        std::string className;
        size_t count = 0;
    };
    // Where a look's class or style attribute goes in the view text.
    struct LookSlot {
        size_t offset;
        const ViewLook* look;
    };

    ViewLook& LookOf(const Pending& element);
    // Writes the pending element's start tag and text to the view text, and its end tag unless
    // it is entered.
    void WritePending(bool entered);
    // The view text with each look's class or style attribute, and the looks' style sheet.
    std::string ViewText() const;

    const CViewStyles* m_viewStyles = nullptr;
    CXmlDocument m_document;
    // The view form: the text written so far, the element not yet written, the open elements.
    std::string m_view;
    Pending m_pending;
    std::vector<const char*> m_open;
    std::unordered_map<std::string, ViewLook> m_looks;
    std::vector<LookSlot> m_slots;
    // The elements written, by name; where the looks' style sheet goes (the end of the head).
    std::unordered_map<std::string, size_t> m_elementCounts;
    size_t m_sheetOffset = 0;
};

}  // namespace Championship
