#include "console/ui/HtmlLinkRule.h"

#include <cctype>
#include <string_view>

namespace {

// The scheme of an absolute address ("http", "file"), lower case; empty for a relative one.
std::string Scheme(std::string_view href) {
    const size_t colon = href.find(':');
    if (colon == std::string_view::npos || colon == 0 || href.find_first_of("/?#") < colon ||
        !std::isalpha(static_cast<unsigned char>(href[0]))) {
        return {};
    }
    std::string scheme;
    for (const char c : href.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The path with its %XX escapes decoded; an escape that is not one stays as it is.
std::string DecodePath(std::string_view path) {
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            const int high = HexValue(path[i + 1]);
            const int low = HexValue(path[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += path[i];
    }
    return decoded;
}

// The query of the address, without "?" and without any fragment.
std::string Query(std::string_view href) {
    const size_t question = href.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = href.substr(question + 1);
    return std::string(query.substr(0, query.find('#')));
}

// The local path a "file:" address names: "file:///p", "file://localhost/p" or "file:/p".
std::string FilePath(std::string_view href) {
    std::string_view rest = href.substr(href.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") {
            return {};  // a file on another machine is never the page's own
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return DecodePath(rest);
}

}  // namespace

HtmlLinkRule::Link HtmlLinkRule::Classify(const std::string& href, const std::string& pageFile) {
    const std::string scheme = Scheme(href);
    // A reference to another host ("//host/...") is absolute in all but its scheme.
    if (scheme.empty() && href.rfind("//", 0) != 0) {
        return {Kind::kAction, Query(href)};
    }
    if (scheme == "file" && !pageFile.empty() && FilePath(href) == pageFile) {
        return {Kind::kAction, Query(href)};
    }
    return {Kind::kExternal, href};
}
