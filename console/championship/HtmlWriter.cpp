#include "console/championship/HtmlWriter.h"

namespace Championship {

CHtmlWriter& CHtmlWriter::Add(const char* name, const std::string& text) {
    m_document.AddElementUtf8(name, text);
    return *this;
}

CHtmlWriter& CHtmlWriter::Attribute(const char* name, const std::string& value) {
    m_document.SetAttributeUtf8(name, value);
    return *this;
}

CHtmlWriter& CHtmlWriter::Attribute(const char* name, int32_t value) {
    m_document.SetAttributeIntUtf8(name, value);
    return *this;
}

CHtmlWriter& CHtmlWriter::Enter() {
    m_document.EnterElement();
    return *this;
}

CHtmlWriter& CHtmlWriter::Leave() {
    m_document.LeaveElement();
    return *this;
}

void CHtmlWriter::BeginPage(const std::string& title, const std::string& styleSheet) {
    Add("html").Enter();
    Add("head").Enter();
    Add("title", title);
    Add("meta").Attribute("http-equiv", "content-type");
    Attribute("content", "text/html; charset=utf-8");
    Add("style", styleSheet).Attribute("type", "text/css");
    Leave();
    Add("body").Enter();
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

}  // namespace Championship
