#pragma once

#include <string>

// What the embedded browser makes of a link the operator clicked. A page's own commands are
// relative links made of a query ("?action=5&id=2"): only relative links, and links to the
// page's own file, are commands. Any other address (a web site, another file) leads out of the
// page, even when it carries "?action=" too.
class HtmlLinkRule {
public:
    enum class Kind { kAction, kExternal };

    struct Link {
        Kind kind;
        // kAction: the query without its "?" ("action=5&id=2"), empty when there is none;
        // kExternal: the address as clicked.
        std::string text;
    };

    // pageFile: the absolute path of the file the page was loaded from, empty for none.
    static Link Classify(const std::string& href, const std::string& pageFile);
};
