#pragma once

#include "console/championship/HtmlWriter.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Championship {

// A page's style sheet as a web browser reads it, resolved per element, so that the page can be
// given to the console's browser without its "style" element (see CHtmlWriter's view form): the
// console's rich text matches every rule of a sheet against every element and each of its
// ancestors, which for a large standings table costs about as much as reading the rest of the page.
//
// Read as a browser reads it: selectors that are a name or a name with a class (rules of other
// selectors, ":hover" among them, are not resolved: a page given to the console is never
// hovered); a declaration a browser refuses is dropped ("9 px", a number apart from its unit;
// "margin-bottom=0" without a colon; properties no browser knows); a class rule weighs more than
// a name rule, a later rule more than an earlier one, and the element's own style most. A border
// shorthand is written width first, then style, then colour, the only order the console's rich
// text reads.
class CViewStyles {
public:
    struct Declaration {
        std::string property;
        std::string value;
    };

    explicit CViewStyles(std::span<const CHtmlWriter::StyleRule> rules);

    // The declarations that apply to an element of the name with the class (empty: none) and
    // its own style attribute (empty: none): each property once, in the order of the cascade.
    std::vector<Declaration> Resolve(std::string_view name, std::string_view className,
                                     std::string_view ownStyle) const;

    // The declarations of a rule or a style attribute that a browser accepts, in their order.
    static std::vector<Declaration> Parse(std::string_view declarations);

private:
    // The rules' declarations keyed by "name" and by "name.class", each in the sheet's order.
    std::unordered_map<std::string, std::vector<Declaration>> m_rules;
};

}  // namespace Championship
