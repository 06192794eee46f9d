/*
 * Turns markup into a tree of HtmlNode values that tests can search. ReadHtmlTree hands the text
 * to the XML reader, reports a malformed one as a test failure, and lets ReadLevel copy the
 * elements level by level. The reader keeps one current position, so entering and leaving elements
 * must stay paired. Searches return pointers into the tree, which therefore has to outlive their
 * results and stay unchanged meanwhile.
 */
#include "tests/console/championship/HtmlTree.h"

#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

void ReadLevel(CXmlDocument& document, std::vector<HtmlNode>& nodes) {
    // Each call moves to the next element of the current level, whatever its name, until the level
    // has no more.
    while (document.FindElement(nullptr)) {
        HtmlNode node;
        node.name = WStringToUtf8(document.GetNodeName());
        for (int i = 0;; ++i) {
            const std::u16string name = document.GetAttributeNameAt(i);
            // The number of attributes is not asked for; the first empty name marks the end.
            if (name.empty()) {
                break;
            }
            const std::string utf8 = WStringToUtf8(name);
            node.attributes.emplace_back(utf8, document.GetAttributeUtf8(utf8));
        }
        // The text must be read before entering, while the position is still on this element and
        // not among its children.
        node.text = WStringToUtf8(document.GetElementText());
        if (document.EnterElement()) {
            ReadLevel(document, node.children);
            // Returns the position to this element, so that the loop goes on with its next
            // sibling.
            document.LeaveElement();
        }
        nodes.push_back(std::move(node));
    }
}

void Collect(const HtmlNode& node, const std::string& name, const std::string& cls,
             std::vector<const HtmlNode*>& found) {
    // The class is compared as a whole: searching for "a" does not find class="a b".
    if (node.name == name && (cls.empty() || node.Attribute("class") == cls)) {
        found.push_back(&node);
    }
    for (const HtmlNode& child : node.children) {
        Collect(child, name, cls, found);
    }
}

}  // namespace

std::string HtmlNode::Attribute(const std::string& attribute) const {
    for (const auto& [key, value] : attributes) {
        if (key == attribute) {
            return value;
        }
    }
    return {};
}

// Tells an attribute with an empty value from a missing one, which Attribute cannot.
bool HtmlNode::HasAttribute(const std::string& attribute) const {
    for (const auto& entry : attributes) {
        if (entry.first == attribute) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> HtmlNode::AttributeNames() const {
    std::vector<std::string> names;
    for (const auto& entry : attributes) {
        names.push_back(entry.first);
    }
    return names;
}

std::vector<const HtmlNode*> HtmlNode::Children(const std::string& childName) const {
    std::vector<const HtmlNode*> found;
    for (const HtmlNode& child : children) {
        if (child.name == childName) {
            found.push_back(&child);
        }
    }
    return found;
}

// After a failure a shared empty node is returned, so that chained calls still have a valid
// object.
const HtmlNode& HtmlNode::Child(const std::string& childName, size_t index) const {
    static const HtmlNode none;
    const std::vector<const HtmlNode*> found = Children(childName);
    if (index >= found.size()) {
        ADD_FAILURE() << name << " has no child " << childName << " " << index;
        return none;
    }
    return *found[index];
}

std::vector<const HtmlNode*> HtmlNode::FindAll(const std::string& elementName,
                                               const std::string& cls) const {
    std::vector<const HtmlNode*> found;
    Collect(*this, elementName, cls, found);
    return found;
}

std::vector<std::string> HtmlNode::ChildTexts() const {
    std::vector<std::string> texts;
    for (const HtmlNode& child : children) {
        texts.push_back(child.text);
    }
    return texts;
}

std::vector<HtmlNode> ReadHtmlTree(const std::string& text, bool severalRoots) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    const std::string problem = WStringToUtf8(document.GetResultText());
    if (severalRoots) {
        EXPECT_TRUE(problem.empty() || problem == "Root element has sibling") << problem;
    } else {
        EXPECT_TRUE(document.IsDocumentWellFormed()) << problem;
    }
    std::vector<HtmlNode> nodes;
    ReadLevel(document, nodes);
    return nodes;
}
