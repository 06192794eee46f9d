#include "console/championship/HtmlWriter.h"

#include "console/championship/ViewStyles.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace Championship {

namespace {

bool Is(const char* name, const char* other) {
    return std::strcmp(name, other) == 0;
}

bool IsVoidElement(const char* name) {
    return Is(name, "meta") || Is(name, "br") || Is(name, "img") || Is(name, "hr");
}

void AppendEscaped(std::string& into, std::string_view text, bool attribute) {
    for (const char c : text) {
        switch (c) {
            case '&':
                into += "&amp;";
                break;
            case '<':
                into += "&lt;";
                break;
            case '>':
                into += "&gt;";
                break;
            case '"':
                into += attribute ? "&quot;" : "\"";
                break;
            default:
                into += c;
        }
    }
}

// A number of pixels or a percentage as an HTML attribute gives it ("35", "100%"), from a CSS
// length in pixels ("35px") or without a unit (as browsers read pages without a document type);
// empty for other lengths.
std::string AttributeLength(std::string_view css) {
    size_t digits = 0;
    while (digits < css.size() &&
           (std::isdigit(static_cast<unsigned char>(css[digits])) || css[digits] == '.')) {
        ++digits;
    }
    const std::string_view unit = css.substr(digits);
    if (digits == 0 || !(unit.empty() || unit == "px" || unit == "%")) {
        return {};
    }
    return std::string(css.substr(0, digits)) + (unit == "%" ? "%" : "");
}

// The value of an attribute as a browser reads it: a number attribute by its leading digits (so
// "0 px" is 0, which the console's rich text would not read at all), a length with a percent
// sign kept; empty when a browser finds no number. Other attributes as they are.
std::string BrowserValue(const char* name, const std::string& value) {
    const bool length = Is(name, "width") || Is(name, "height");
    if (!length && !Is(name, "cellspacing") && !Is(name, "cellpadding") && !Is(name, "border") &&
        !Is(name, "colspan") && !Is(name, "rowspan")) {
        return value;
    }
    size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) {
        ++digits;
    }
    if (digits == 0) {
        return {};
    }
    return value.substr(0, digits) +
           (length && digits < value.size() && value[digits] == '%' ? "%" : "");
}

// The text's 32-bit FNV-1a hash in hexadecimal.
std::string Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return digits;
}

}  // namespace

CHtmlWriter& CHtmlWriter::Add(const char* name, const std::string& text) {
    if (m_viewStyles == nullptr) {
        m_document.AddElementUtf8(name, text);
        return *this;
    }
    if (m_pending.name != nullptr) {
        WritePending(false);
    }
    m_pending.name = name;
    m_pending.text = text;
    return *this;
}

CHtmlWriter& CHtmlWriter::Attribute(const char* name, const std::string& value) {
    if (m_viewStyles == nullptr) {
        m_document.SetAttributeUtf8(name, value);
    } else if (m_pending.name == nullptr) {
        // The view form writes an element once it is complete; the page sets no attribute of an
        // element it has entered or left.
    } else if (Is(name, "class")) {
        m_pending.className = value;
    } else if (Is(name, "style")) {
        m_pending.style = value;
    } else {
        m_pending.attributes.emplace_back(name, value);
    }
    return *this;
}

CHtmlWriter& CHtmlWriter::Attribute(const char* name, int32_t value) {
    if (m_viewStyles == nullptr) {
        m_document.SetAttributeIntUtf8(name, value);
        return *this;
    }
    return Attribute(name, std::to_string(value));
}

CHtmlWriter& CHtmlWriter::Enter() {
    if (m_viewStyles == nullptr) {
        m_document.EnterElement();
    } else if (m_pending.name != nullptr) {
        m_open.push_back(m_pending.name);
        WritePending(true);
    }
    return *this;
}

CHtmlWriter& CHtmlWriter::Leave() {
    if (m_viewStyles == nullptr) {
        m_document.LeaveElement();
        return *this;
    }
    if (m_pending.name != nullptr) {
        WritePending(false);
    }
    if (!m_open.empty()) {
        m_view += "</";
        m_view += m_open.back();
        m_view += '>';
        m_open.pop_back();
    }
    return *this;
}

void CHtmlWriter::BeginPage(const std::string& title, const std::string& styleSheet) {
    Add("html").Enter();
    Add("head").Enter();
    Add("title", title);
    Add("meta").Attribute("http-equiv", "content-type");
    Attribute("content", "text/html; charset=utf-8");
    if (m_viewStyles == nullptr) {
        Add("style", styleSheet).Attribute("type", "text/css");
    } else {
        WritePending(false);
        m_sheetOffset = m_view.size();
    }
    Leave();
    Add("body").Enter();
}

std::string CHtmlWriter::GetText() {
    if (m_viewStyles == nullptr) {
        return m_document.GetDocumentUtf8();
    }
    if (m_pending.name != nullptr) {
        WritePending(false);
    }
    while (!m_open.empty()) {
        Leave();
    }
    return ViewText();
}

std::string CHtmlWriter::StyleSheet(std::span<const StyleRule> rules) {
    std::string sheet;
    for (const StyleRule& rule : rules) {
        sheet += rule.selector;
        sheet += " { ";
        sheet += rule.declarations;
        sheet += " }\n";
    }
    return sheet;
}

CHtmlWriter::ViewLook& CHtmlWriter::LookOf(const Pending& element) {
    std::string key = element.name;
    key += '.';
    key += element.className;
    key += '|';
    key += element.style;
    const auto found = m_looks.find(key);
    if (found != m_looks.end()) {
        return found->second;
    }
    const bool cell = Is(element.name, "td") || Is(element.name, "th");
    const bool row = Is(element.name, "tr");
    ViewLook look;
    look.name = element.name;
    std::string align;
    std::string background;
    std::string width;
    for (const CViewStyles::Declaration& declaration :
         m_viewStyles->Resolve(element.name, element.className, element.style)) {
        if ((cell || row) && declaration.property == "background-color") {
            background = declaration.value;
        } else if (cell && declaration.property == "text-align") {
            align = declaration.value;
        } else if (cell && declaration.property == "width" &&
                   !AttributeLength(declaration.value).empty()) {
            width = AttributeLength(declaration.value);
        } else {
            look.style += look.style.empty() ? "" : " ";
            look.style += declaration.property + ": " + declaration.value + ";";
        }
    }
    const std::pair<const char*, const std::string*> attributes[] = {
        {"align", &align}, {"bgcolor", &background}, {"width", &width}};
    for (const auto& [name, value] : attributes) {
        if (value->empty()) {
            continue;
        }
        look.attributes += ' ';
        look.attributes += name;
        look.attributes += "=\"";
        AppendEscaped(look.attributes, *value, true);
        look.attributes += '"';
        look.names.emplace_back(name);
    }
    if (!look.style.empty()) {
        look.names.emplace_back("style");
        look.names.emplace_back("class");
        // Named after what it is, so that a page changed in a few rows names its looks as before.
        look.className = "v" + Fnv1a(key);
    }
    return m_looks.emplace(std::move(key), std::move(look)).first->second;
}

std::string CHtmlWriter::ViewText() const {
    // A look of more than a twelfth of its elements gets a rule: the rich text parses a style
    // attribute for each element (about twelve times the cost of matching one rule), and tries
    // every rule of an element's name on each element of that name.
    std::vector<const ViewLook*> ruled;
    for (const auto& entry : m_looks) {
        const ViewLook& look = entry.second;
        const auto elements = m_elementCounts.find(look.name);
        if (!look.style.empty() && elements != m_elementCounts.end() &&
            look.count * 12 > elements->second) {
            ruled.push_back(&look);
        }
    }
    // A sheet makes the rich text walk every element's ancestors for rules, which costs about as
    // much as it saves unless the ruled looks are carried by most of the page's elements
    // (measured: a page of round totals, two thirds ruled, reads a fifth faster with the sheet;
    // a page of results, a third ruled, a fifth slower).
    size_t elements = 0;
    size_t ruledElements = 0;
    for (const auto& entry : m_elementCounts) {
        elements += entry.second;
    }
    for (const ViewLook* look : ruled) {
        ruledElements += look->count;
    }
    if (ruledElements * 2 <= elements) {
        ruled.clear();
    }
    std::sort(ruled.begin(), ruled.end(), [](const ViewLook* a, const ViewLook* b) {
        return std::tie(a->name, a->className) < std::tie(b->name, b->className);
    });
    // Two looks of one name the same class (as unlikely as it is) keep their style attributes.
    for (size_t i = 1; i < ruled.size(); ++i) {
        if (ruled[i]->name == ruled[i - 1]->name &&
            ruled[i]->className == ruled[i - 1]->className) {
            ruled.erase(ruled.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        ruled.begin() + static_cast<std::ptrdiff_t>(i + 1));
            i = 0;
        }
    }
    const std::unordered_set<const ViewLook*> ruledLooks(ruled.begin(), ruled.end());
    std::string sheet;
    for (const ViewLook* look : ruled) {
        sheet += look->name + "." + look->className + " { " + look->style + " }\n";
    }
    std::string text;
    text.reserve(m_view.size() + sheet.size() + m_slots.size() * 16);
    size_t copied = 0;
    auto copyTo = [&](size_t offset) {
        if (!sheet.empty() && copied <= m_sheetOffset && m_sheetOffset <= offset) {
            text.append(m_view, copied, m_sheetOffset - copied);
            text += "<style type=\"text/css\">";
            AppendEscaped(text, sheet, false);
            text += "</style>";
            copied = m_sheetOffset;
        }
        text.append(m_view, copied, offset - copied);
        copied = offset;
    };
    for (const LookSlot& slot : m_slots) {
        copyTo(slot.offset);
        const bool rule = ruledLooks.count(slot.look) != 0;
        text += rule ? " class=\"" : " style=\"";
        AppendEscaped(text, rule ? slot.look->className : slot.look->style, true);
        text += '"';
    }
    copyTo(m_view.size());
    return text;
}

void CHtmlWriter::WritePending(bool entered) {
    if (m_pending.name == nullptr) {
        return;
    }
    ViewLook& look = LookOf(m_pending);
    ++look.count;
    ++m_elementCounts[look.name];
    m_view += '<';
    m_view += m_pending.name;
    m_view += look.attributes;
    if (!look.style.empty()) {
        m_slots.push_back({m_view.size(), &look});
    }
    for (const auto& [name, value] : m_pending.attributes) {
        if (std::find(look.names.begin(), look.names.end(), name) != look.names.end()) {
            continue;
        }
        const std::string read = BrowserValue(name, value);
        if (read.empty()) {
            continue;
        }
        m_view += ' ';
        m_view += name;
        m_view += "=\"";
        AppendEscaped(m_view, read, true);
        m_view += '"';
    }
    if (IsVoidElement(m_pending.name)) {
        // Closed in its tag, so that the view form is well-formed XML as the published one is.
        m_view += "/>";
    } else {
        m_view += '>';
        AppendEscaped(m_view, m_pending.text, false);
        if (!entered) {
            m_view += "</";
            m_view += m_pending.name;
            m_view += '>';
        }
    }
    m_pending.name = nullptr;
    m_pending.text.clear();
    m_pending.className.clear();
    m_pending.style.clear();
    m_pending.attributes.clear();
}

}  // namespace Championship
