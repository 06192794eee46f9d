/*
 * Turns a style sheet's rules into a lookup table once, then answers from it for each element. The
 * constructor files each rule's accepted declarations under every simple selector it names, in
 * lower case. Resolve then layers the name's entry, the name-and-class entry and the element's own
 * style, in that order, so that later layers win. Sheet rules and own styles pass through the same
 * Parse, so one filter decides what survives. The table does not change after construction.
 */
#include "console/championship/ViewStyles.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Championship {

namespace {

// The properties browsers and the console's rich text both read; others (the scroll bar colours
// of one old browser, "spacing", "cellspacing") a browser skips.
constexpr std::array<std::string_view, 45> kKnownProperties{{
    "background",
    "background-color",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "border-width",
    "color",
    "font",
    "font-family",
    "font-size",
    "font-style",
    "font-weight",
    "height",
    "line-height",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "text-align",
    "text-decoration",
    "vertical-align",
    "width",
}};

// A declaration is refused when one of these stands as a whole word of its value: "9 px" is
// dropped, while "9px" is a single word that matches nothing here.
constexpr std::array<std::string_view, 11> kUnits{
    {"px", "pt", "pc", "em", "ex", "rem", "cm", "mm", "in", "%", "q"}};

// Only these take width, style and colour together and have their words reordered; "border-color"
// or "border-width" keep their value as written.
constexpr std::array<std::string_view, 5> kBorderShorthands{
    {"border", "border-top", "border-right", "border-bottom", "border-left"}};

constexpr std::array<std::string_view, 10> kBorderStyles{{"none", "hidden", "dotted", "dashed",
                                                          "solid", "double", "groove", "ridge",
                                                          "inset", "outset"}};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Strips blanks and line breaks from both ends. The result is a view into the argument, so it
// lives no longer than that text.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char matters: std::tolower is undefined for negative values, which a plain char
    // can give for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Splits at blanks and line breaks, so runs of them yield no empty words, and an empty or blank
// value gives an empty list. The words are views into the value and become invalid when it
// changes.
std::vector<std::string_view> Words(std::string_view value) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (true) {
        start = value.find_first_not_of(" \t\r\n", start);
        if (start == std::string_view::npos) {
            return words;
        }
        size_t end = value.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        words.push_back(value.substr(start, end - start));
        start = end;
    }
}

// A leading digit or point is enough, so "0", ".5em" and "2px" count as widths, and so do the
// three keywords in lower case.
bool IsWidth(std::string_view word) {
    return word == "thin" || word == "medium" || word == "thick" ||
           (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.'));
}

// A border shorthand's words as width, style and colour, in that order; empty when a browser
// refuses it (a part given twice).
std::string BorderShorthand(const std::vector<std::string_view>& words) {
    std::string_view width;
    std::string_view style;
    std::string_view colour;
    for (std::string_view word : words) {
        // A word that is neither a width nor a style is taken as the colour. "solid 1px red" thus
        // comes out as "1px solid red", while "red blue" fills the colour twice and is refused.
        std::string_view* part = &colour;
        if (IsWidth(word)) {
            part = &width;
        } else if (Contains(kBorderStyles, Lower(word))) {
            part = &style;
        }
        if (!part->empty()) {
            return {};
        }
        *part = word;
    }
    std::string value;
    for (std::string_view part : {width, style, colour}) {
        if (!part.empty()) {
            value += value.empty() ? "" : " ";
            value += part;
        }
    }
    return value;
}

// Appends the declarations, each replacing an earlier one of its property.
void Cascade(std::vector<CViewStyles::Declaration>& into,
             const std::vector<CViewStyles::Declaration>& declarations) {
    for (const CViewStyles::Declaration& declaration : declarations) {
        // The earlier entry is erased rather than overwritten, so the new one stands last:
        // "color:red; width:1px" followed by "color:blue" becomes width, then color. The position
        // matters because "border" and "border-top" are different properties here and both stay,
        // leaving their order to tell which one prevails.
        into.erase(std::remove_if(into.begin(), into.end(),
                                  [&](const CViewStyles::Declaration& earlier) {
                                      return earlier.property == declaration.property;
                                  }),
                   into.end());
        into.push_back(declaration);
    }
}

}  // namespace

CViewStyles::CViewStyles(std::span<const CHtmlWriter::StyleRule> rules) {
    for (const CHtmlWriter::StyleRule& rule : rules) {
        // Parsed once per rule, since a selector list such as "td, th" gives the same declarations
        // to each of its names.
        const std::vector<Declaration> declarations = Parse(rule.declarations);
        const std::string_view list(rule.selector);
        size_t start = 0;
        // The last piece sets start to size + 1, which ends the loop. The empty piece after a
        // trailing comma is still visited and is skipped below.
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string_view::npos) {
                end = list.size();
            }
            const std::string selector = Lower(Trim(list.substr(start, end - start)));
            start = end + 1;
            const size_t dot = selector.find('.');
            // Keeps "td" and "td.head"; drops an empty piece, a class without a name (".head"),
            // two classes ("td.a.b") and selectors with descendants, pseudo-classes, ids or
            // attributes.
            if (selector.empty() || dot == 0 ||
                selector.find_first_of(" :#[>+~*", 0) != std::string::npos ||
                (dot != std::string::npos && selector.find('.', dot + 1) != std::string::npos)) {
                continue;
            }
            // Appending keeps the sheet's order when a selector occurs in several rules. Repeated
            // properties stay in the list until Cascade settles them in Resolve.
            std::vector<Declaration>& into = m_rules[selector];
            into.insert(into.end(), declarations.begin(), declarations.end());
        }
    }
}

// The name has to arrive in lower case: the keys are lower case and, unlike the class, the name is
// looked up as given. A name or class without rules simply adds nothing.
std::vector<CViewStyles::Declaration> CViewStyles::Resolve(std::string_view name,
                                                           std::string_view className,
                                                           std::string_view ownStyle) const {
    std::vector<Declaration> resolved;
    const auto byName = m_rules.find(std::string(name));
    if (byName != m_rules.end()) {
        // The stored list goes through Cascade even though nothing precedes it, because it may
        // hold one property several times.
        Cascade(resolved, byName->second);
    }
    if (!className.empty()) {
        const auto byClass = m_rules.find(std::string(name) + "." + Lower(className));
        if (byClass != m_rules.end()) {
            Cascade(resolved, byClass->second);
        }
    }
    if (!ownStyle.empty()) {
        Cascade(resolved, Parse(ownStyle));
    }
    return resolved;
}

std::vector<CViewStyles::Declaration> CViewStyles::Parse(std::string_view declarations) {
    std::vector<Declaration> parsed;
    size_t start = 0;
    while (start < declarations.size()) {
        size_t end = declarations.find(';', start);
        if (end == std::string_view::npos) {
            end = declarations.size();
        }
        const std::string_view declaration = Trim(declarations.substr(start, end - start));
        start = end + 1;
        // The first colon divides property from value, so further colons remain part of the value.
        // A piece without a colon, including the empty one between two semicolons, is skipped.
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        Declaration read{Lower(Trim(declaration.substr(0, colon))),
                         std::string(Trim(declaration.substr(colon + 1)))};
        // These words point into read.value, so they are valid only until it is assigned again.
        const std::vector<std::string_view> words = Words(read.value);
        const bool unitApart = std::any_of(words.begin(), words.end(), [](std::string_view word) {
            return Contains(kUnits, Lower(word));
        });
        if (words.empty() || unitApart || !Contains(kKnownProperties, read.property)) {
            continue;
        }
        if (Contains(kBorderShorthands, read.property)) {
            // BorderShorthand builds a new string before the assignment replaces the text the
            // words point into; the words must not be used after this.
            read.value = BorderShorthand(words);
            if (read.value.empty()) {
                continue;
            }
        }
        parsed.push_back(std::move(read));
    }
    return parsed;
}

}  // namespace Championship
