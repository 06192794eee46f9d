#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A strict reader of small XML documents for tests: it accepts only well-formed documents (one
// root, matching tags, quoted attributes, known or numeric entities, CDATA sections) and gives
// back the element tree with entities resolved.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<XmlElement> children;
    std::string text;  // character data and CDATA of the element itself

    const XmlElement* Child(std::string_view childName) const;
    std::vector<std::string> ChildNames() const;
};

// False, with the reason in error, when the document is not well-formed.
bool ParseXml(std::string_view document, XmlElement& root, std::string& error);
