/*
 * Builds addresses on the online service and decides whether a given address lies on it. The
 * decision splits both the address and the base into scheme, authority and path and compares the
 * parts, so a host that merely begins like the base's does not match. Scheme and authority are
 * compared in lower case, paths with their letter case. An address that cannot be split counts as
 * lying elsewhere.
 */
#include "distribution/online/ServiceAddress.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Takes what stands before the first colon if it starts with a letter and goes on with letters,
// digits, "+", "-" or "." only. No "//" is asked for, so "localhost:8080" gives "localhost"; Split
// tests for the slashes itself.
std::string ServiceAddressScheme(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(address[0]))) {
        return {};
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return Lower(address.substr(0, colon));
}

namespace {

struct WebAddress {
    std::string scheme;
    std::string authority;  // host and port, lower case
    std::string path;       // from the first "/" up to a query or fragment
};

// An http or https address split in its parts; false for anything else or one with a user part.
bool Split(const std::string& address, WebAddress& parts) {
    // Browsers may drop tabs and line feeds or read "\" as "/", and would then see another host
    // than the one compared here; such addresses are refused before any splitting.
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '\\') {
            return false;
        }
    }
    parts.scheme = ServiceAddressScheme(address);
    if (parts.scheme != "http" && parts.scheme != "https") {
        return false;
    }
    // Lower-casing keeps the length, so the scheme's size also fits the original text; one more
    // skips the colon.
    const size_t start = parts.scheme.size() + 1;
    if (address.compare(start, 2, "//") != 0) {
        return false;
    }
    const size_t hostStart = start + 2;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    // Without a "/", "?" or "#", hostEnd is npos and the count merely exceeds what is left, so
    // substr takes the rest.
    parts.authority = Lower(address.substr(hostStart, hostEnd - hostStart));
    if (parts.authority.empty() || parts.authority.find('@') != std::string::npos) {
        return false;
    }
    if (hostEnd == std::string::npos || address[hostEnd] != '/') {
        parts.path = "/";
    } else {
        const size_t pathEnd = address.find_first_of("?#", hostEnd);
        parts.path = address.substr(hostEnd, pathEnd - hostEnd);
    }
    return true;
}

// Looks at whole steps between slashes, so "/a/../b" is caught but "/a..b" is not. "%2e" is an
// encoded dot that a server may decode, and lower-casing covers "%2E" as well.
bool HasDotDotStep(const std::string& path) {
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string step = Lower(path.substr(begin, end - begin));
        if (step == ".." || step == "%2e%2e" || step == ".%2e" || step == "%2e.") {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

}  // namespace

std::string JoinServiceAddress(const std::string& base, const std::string& page) {
    if (page.find("http://") != std::string::npos || page.find("https://") != std::string::npos) {
        return page;
    }
    const size_t baseEnd = base.find_last_not_of('/');
    const size_t pageStart = page.find_first_not_of('/');
    const std::string trimmedBase =
        baseEnd == std::string::npos ? std::string() : base.substr(0, baseEnd + 1);
    return trimmedBase + "/" +
           (pageStart == std::string::npos ? std::string() : page.substr(pageStart));
}

bool IsServiceAddress(const std::string& address, const std::string& base) {
    WebAddress target;
    WebAddress service;
    if (!Split(address, target) || !Split(base, service)) {
        return false;
    }
    // The authority is compared as text, so "h:443" and "h" count as different even under https.
    if (target.scheme != service.scheme || target.authority != service.authority ||
        HasDotDotStep(target.path)) {
        return false;
    }
    // The closing slash keeps the match at a step boundary: for the base path "/up", "/up/x"
    // passes and "/upload" does not. The base path itself, without the slash, is matched
    // separately below. back() is valid because Split leaves no empty path.
    std::string prefix = service.path;
    if (prefix.back() != '/') {
        prefix += '/';
    }
    return target.path == service.path || target.path.compare(0, prefix.size(), prefix) == 0;
}
