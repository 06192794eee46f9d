/*
 * Parses a small XML document by recursive descent into a tree of XmlElement. ParseXml makes one
 * Reader per document; its methods share the offset m_at, which moves forward through the text,
 * and Element calls itself for nested elements. A method returns false as soon as something
 * doesn't fit, and the callers pass that up unchanged. The reason and offset of the first failure
 * stay in the reader's error text.
 */
#include "tests/core/kernel/XmlCheck.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

// Good for one document. It holds a view and no copy, so the text has to outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // A declaration is accepted only at offset 0, so a space before it makes the parse fail.
    // Comments and a DOCTYPE are refused too, because Element wants a name right after '<'.
    bool Document(XmlElement& root) {
        if (Starts("<?xml")) {
            const size_t end = m_text.find("?>", m_at);
            if (end == std::string_view::npos) {
                return Fail("unterminated declaration");
            }
            m_at = end + 2;
        }
        SkipSpace();
        if (!Element(root)) {
            return false;
        }
        SkipSpace();
        return m_at == m_text.size() || Fail("content after the root element");
    }

    std::string error;

private:
    // Returns false so that a caller can fail and return in one expression. An error already set
    // is kept.
    bool Fail(const std::string& reason) {
        if (error.empty()) {
            error = reason + " at offset " + std::to_string(m_at);
        }
        return false;
    }
    // Near the end substr gives a shorter piece, which compares unequal, so callers need no length
    // check of their own.
    bool Starts(std::string_view prefix) const {
        return m_text.substr(m_at, prefix.size()) == prefix;
    }
    void SkipSpace() {
        // The cast matters: isspace is undefined for a negative char, which bytes above 0x7F can
        // be.
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
            ++m_at;
        }
    }
    // Digits, '-' and '.' may not come first: "a1" is a name, "1a" is not.
    static bool NameChar(char c, bool first) {
        const unsigned char u = static_cast<unsigned char>(c);
        return std::isalpha(u) || c == '_' || c == ':' ||
               (!first && (std::isdigit(u) || c == '-' || c == '.'));
    }
    bool Name(std::string& name) {
        const size_t start = m_at;
        while (m_at < m_text.size() && NameChar(m_text[m_at], m_at == start)) {
            ++m_at;
        }
        name = std::string(m_text.substr(start, m_at - start));
        return !name.empty() || Fail("name expected");
    }
    // Expects m_at on the '&', leaves it after the ';' and appends the one character meant. At
    // most nine characters may stand between the two, so a stray '&' doesn't search out a distant
    // ';'.
    bool Entity(std::string& out) {
        const size_t end = m_text.find(';', m_at);
        if (end == std::string_view::npos || end - m_at > 10) {
            return Fail("bad entity");
        }
        const std::string_view entity = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            // "&#65;" and "&#x41;" both give 'A': the first is read in base 10 after '#', the
            // second in base 16 after "#x".
            const bool hex = entity[1] == 'x';
            const std::string digits(entity.substr(hex ? 2 : 1));
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            // Limited to 1 to 0x7F, because the result is appended as a single char and higher
            // codes would need several bytes.
            if (digits.empty() || *stop != '\0' || code == 0 || code > 0x7F) {
                return Fail("unsupported character reference");
            }
            out += static_cast<char>(code);
        } else {
            return Fail("unknown entity");
        }
        return true;
    }
    // Reads one element from its '<' past its end tag. On failure the element keeps what was read
    // so far.
    bool Element(XmlElement& element) {
        if (!Starts("<")) {
            return Fail("element expected");
        }
        ++m_at;
        if (!Name(element.name)) {
            return false;
        }
        for (;;) {
            SkipSpace();
            if (Starts("/>")) {
                m_at += 2;
                return true;
            }
            if (Starts(">")) {
                ++m_at;
                break;
            }
            std::string attribute;
            if (!Name(attribute)) {
                return false;
            }
            SkipSpace();
            if (!Starts("=")) {
                return Fail("'=' expected");
            }
            ++m_at;
            SkipSpace();
            if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\'')) {
                return Fail("quoted value expected");
            }
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside.
            const char quote = m_text[m_at++];
            std::string value;
            while (m_at < m_text.size() && m_text[m_at] != quote) {
                if (m_text[m_at] == '<') {
                    return Fail("'<' in attribute value");
                }
                if (m_text[m_at] == '&') {
                    if (!Entity(value)) {
                        return false;
                    }
                } else {
                    value += m_text[m_at++];
                }
            }
            if (m_at >= m_text.size()) {
                return Fail("unterminated attribute value");
            }
            ++m_at;
            // emplace doesn't overwrite, so false in second means the name was there already.
            if (!element.attributes.emplace(attribute, value).second) {
                return Fail("attribute repeated");
            }
        }
        // The order of the tests matters: "</" and CDATA also start with '<' and must be tried
        // before the child element.
        for (;;) {
            if (m_at >= m_text.size()) {
                return Fail("unterminated element " + element.name);
            }
            if (Starts("</")) {
                m_at += 2;
                std::string closing;
                if (!Name(closing)) {
                    return false;
                }
                SkipSpace();
                if (closing != element.name || !Starts(">")) {
                    return Fail("mismatched end tag " + closing);
                }
                ++m_at;
                return true;
            }
            if (Starts("<![CDATA[")) {
                const size_t end = m_text.find("]]>", m_at);
                if (end == std::string_view::npos) {
                    return Fail("unterminated CDATA");
                }
                // 9 is the length of the opening mark. For "<![CDATA[a&b]]>" the end is at 12, so
                // 12 - 0 - 9 = 3 characters are taken, with '&' left as it is.
                element.text += m_text.substr(m_at + 9, end - m_at - 9);
                m_at = end + 3;
            } else if (Starts("<")) {
                // The child is filled in place. Parsing it adds to its own children and not to
                // this vector, so the reference stays valid.
                element.children.emplace_back();
                if (!Element(element.children.back())) {
                    return false;
                }
            } else if (m_text[m_at] == '&') {
                if (!Entity(element.text)) {
                    return false;
                }
            } else if (Starts("]]>")) {
                return Fail("']]>' in character data");
            } else {
                // Text around children is joined: <a>x<b/>y</a> gives "xy" for a.
                element.text += m_text[m_at++];
            }
        }
    }

    std::string_view m_text;
    // Offset of the next character to read, at most the size of the text.
    size_t m_at = 0;
};

}  // namespace

// Looks at direct children and gives the first of that name, or null. The pointer is valid as long
// as the children vector isn't changed.
const XmlElement* XmlElement::Child(std::string_view childName) const {
    for (const XmlElement& child : children) {
        if (child.name == childName) {
            return &child;
        }
    }
    return nullptr;
}

// In document order, with repeated names repeated, so a test can compare the whole sequence.
std::vector<std::string> XmlElement::ChildNames() const {
    std::vector<std::string> names;
    for (const XmlElement& child : children) {
        names.push_back(child.name);
    }
    return names;
}

// Pass an empty root, because attributes, children and text are added to what it holds. After a
// failure it may be partly filled; after success the error is empty.
bool ParseXml(std::string_view document, XmlElement& root, std::string& error) {
    Reader reader(document);
    const bool ok = reader.Document(root);
    error = reader.error;
    return ok;
}
