#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A page or document of the championship windows read back through the project's XML reader,
// as a tree the tests can look into: each element's name, its attributes in their order, its
// text and its child elements.
struct HtmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<HtmlNode> children;

    // The attribute's value, empty when the element has none.
    std::string Attribute(const std::string& attribute) const;
    bool HasAttribute(const std::string& attribute) const;
    // The names of the attributes in their order.
    std::vector<std::string> AttributeNames() const;
    // The child elements of that name, in order.
    std::vector<const HtmlNode*> Children(const std::string& childName) const;
    // The child of that name at the index among them; fails the test when there is none.
    const HtmlNode& Child(const std::string& childName, size_t index = 0) const;
    // Every element of the subtree (this one included) with that name whose "class" is cls
    // (any class when empty), in document order.
    std::vector<const HtmlNode*> FindAll(const std::string& elementName,
                                         const std::string& cls = std::string()) const;
    // The texts of the children, in order.
    std::vector<std::string> ChildTexts() const;
};

// The top-level elements of the text, an XML declaration allowed before them; the test fails
// when the reader finds the text not well-formed, but for several top-level elements where they
// are allowed.
std::vector<HtmlNode> ReadHtmlTree(const std::string& text, bool severalRoots = false);
