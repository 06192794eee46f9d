#include "console/ui/HtmlTableSpace.h"

#include <array>
#include <cstddef>

namespace {

struct Tag {
    std::string name;  // lower case, "/" first for an end tag
    bool selfClosed = false;
    size_t end = 0;  // one past its ">"
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The tag that starts at html[start] ("<"); false when it has no ">" or is no tag.
bool ReadTag(std::string_view html, size_t start, Tag& tag) {
    size_t i = start + 1;
    tag.name.clear();
    if (i < html.size() && html[i] == '/') {
        tag.name += '/';
        ++i;
    }
    const size_t nameStart = i;
    while (i < html.size() && IsNameChar(html[i])) {
        tag.name += Lower(html[i++]);
    }
    if (i == nameStart) {
        return false;
    }
    // Up to the ">" outside quoted attribute values.
    char quote = 0;
    for (; i < html.size(); ++i) {
        const char c = html[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            tag.selfClosed = html[i - 1] == '/';
            tag.end = i + 1;
            return true;
        }
    }
    return false;
}

template <size_t N>
bool IsOneOf(const std::string& name, const std::array<const char*, N>& names) {
    for (const char* each : names) {
        if (name == each) {
            return true;
        }
    }
    return false;
}

// Whether white space after the tag stands in a table, a section of rows or a row, outside any
// cell.
bool OpensRows(const Tag& tag) {
    static constexpr std::array<const char*, 11> kNames{"table",  "thead",  "tbody", "tfoot",
                                                        "tr",     "/td",    "/th",   "/tr",
                                                        "/thead", "/tbody", "/tfoot"};
    // A cell closed in its own tag ("<td/>") is closed for the console's browser too.
    return IsOneOf(tag.name, kNames) || (tag.selfClosed && (tag.name == "td" || tag.name == "th"));
}

// Whether white space before the tag, after one that opens rows, stands between rows or cells.
bool StartsRow(const Tag& tag) {
    static constexpr std::array<const char*, 11> kNames{
        "tr", "td", "th", "thead", "tbody", "tfoot", "/tr", "/table", "/thead", "/tbody", "/tfoot"};
    return IsOneOf(tag.name, kNames);
}

bool IsRaw(const Tag& tag) {
    static constexpr std::array<const char*, 7> kRaw{"pre", "textarea", "script",   "style",
                                                     "xmp", "listing",  "plaintext"};
    return !tag.selfClosed && IsOneOf(tag.name, kRaw);
}

// Where "</name" starts from `from` on, in any case; npos when nowhere.
size_t FindEndTag(std::string_view html, size_t from, const std::string& name) {
    for (size_t i = html.find("</", from); i != std::string_view::npos;
         i = html.find("</", i + 2)) {
        size_t k = 0;
        while (k < name.size() && i + 2 + k < html.size() && Lower(html[i + 2 + k]) == name[k]) {
            ++k;
        }
        if (k == name.size()) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string HtmlTableSpace::Drop(std::string_view html) {
    std::string kept;
    kept.reserve(html.size());
    // Whether the last thing read was a tag after which white space stands between rows or
    // cells.
    bool afterRows = false;
    Tag tag;
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            if (html.substr(i, 4) == "<!--") {
                const size_t close = html.find("-->", i + 4);
                const size_t end = close == std::string_view::npos ? html.size() : close + 3;
                kept.append(html.substr(i, end - i));
                i = end;
                afterRows = false;
                continue;
            }
            if (!ReadTag(html, i, tag)) {
                kept += c;
                ++i;
                afterRows = false;
                continue;
            }
            kept.append(html.substr(i, tag.end - i));
            i = tag.end;
            afterRows = OpensRows(tag);
            if (IsRaw(tag)) {
                // Kept whole up to its end tag, which the loop then reads.
                const size_t close = FindEndTag(html, i, tag.name);
                const size_t end = close == std::string_view::npos ? html.size() : close;
                kept.append(html.substr(i, end - i));
                i = end;
                afterRows = false;
            }
            continue;
        }
        if (IsSpace(c)) {
            size_t end = i;
            while (end < html.size() && IsSpace(html[end])) {
                ++end;
            }
            Tag next;
            const bool between = afterRows && end < html.size() && html[end] == '<' &&
                                 ReadTag(html, end, next) && StartsRow(next);
            if (!between) {
                kept.append(html.substr(i, end - i));
            }
            i = end;
            continue;
        }
        kept += c;
        ++i;
        afterRows = false;
    }
    return kept;
}
