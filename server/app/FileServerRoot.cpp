/*
 * Turns a requested folder number and name into a path below the root, or into a refusal with its
 * reason. Resolve first checks the name as text, then has IsServed check the resulting path with
 * its links followed. The text check cannot see links, and the check on disk would not notice a
 * ".." that stays inside the root, so both are needed. Answers are built from m_root as given;
 * m_canonicalRoot serves only for comparing.
 */
#include "server/app/FileServerRoot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast is needed because tolower is undefined for most negative char values,
               // which bytes above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The path's parts below the base, or false when it does not lie below (or at) the base.
bool PartsBelow(const std::filesystem::path& base, const std::filesystem::path& path,
                std::vector<std::string>& parts) {
    // Compares whole parts, not characters: with the base /srv/data, the path /srv/database is
    // refused although its text begins the same.
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (b->empty()) {
            continue;  // the trailing separator of a folder
        }
        if (p == path.end() || *p != *b) {
            return false;
        }
    }
    // A path equal to the base leaves this empty, which IsServed accepts as the root itself.
    parts.clear();
    for (; p != path.end(); ++p) {
        if (!p->empty()) {
            parts.push_back(p->string());
        }
    }
    return true;
}

}  // namespace

CFileServerRoot::CFileServerRoot(const std::filesystem::path& root) : m_root(root) {
    std::error_code error;
    // Links in the root are resolved too, or the resolved paths in IsServed would not match it
    // when the root is reached through a link.
    m_canonicalRoot = std::filesystem::weakly_canonical(root, error);
    if (error) {
        m_canonicalRoot = root.lexically_normal();
    }
}

bool CFileServerRoot::IsReservedTopFolder(const std::string& part) {
    static constexpr std::array<std::string_view, 4> kReserved = {"Config", "Log", "Data", "run"};
    // Case is ignored, so "config" matches as well, but only whole names do: "Config2" is not
    // reserved.
    return std::any_of(kReserved.begin(), kReserved.end(), [&part](std::string_view reserved) {
        return EqualsIgnoringCase(part, reserved);
    });
}

bool CFileServerRoot::IsServed(const std::filesystem::path& path) const {
    std::error_code error;
    // Also takes a path whose last parts do not exist, so a missing file is not refused here. A
    // path that cannot be resolved is.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    std::vector<std::string> parts;
    if (!PartsBelow(m_canonicalRoot, resolved, parts)) {
        return false;
    }
    // The parts come from the resolved path, so a link named "x" that points to "Config" is caught
    // here.
    return parts.empty() || !IsReservedTopFolder(parts.front());
}

CFileServerRoot::Resolved CFileServerRoot::Resolve(uint32_t folder, const std::string& name) const {
    Resolved resolved;
    if (folder != kServedFolder) {
        resolved.refusal = "folder " + std::to_string(folder) + " is not served";
        return resolved;
    }
    std::string normal = name;
    // Done before the other checks, so that they have one separator to look for; otherwise "..\a"
    // could pass as a single part.
    std::replace(normal.begin(), normal.end(), '\\', '/');
    if (normal.find('\0') != std::string::npos) {
        resolved.refusal = "the name holds a zero byte";
        return resolved;
    }
    // Tested as text because a drive letter has no special meaning to paths outside Windows.
    // "C:a.txt" is caught too.
    const bool drive = normal.size() >= 2 && normal[1] == ':' &&
                       std::isalpha(static_cast<unsigned char>(normal[0]));
    if (!normal.empty() && (normal.front() == '/' || drive)) {
        resolved.refusal = "absolute names are not served";
        return resolved;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty and "." parts are dropped: "docs//./a.txt" gives "docs" and "a.txt". An empty name
    // gives no parts and so means the root itself.
    while (start <= normal.size()) {
        size_t end = normal.find('/', start);
        if (end == std::string::npos) {
            end = normal.size();
        }
        const std::string part = normal.substr(start, end - start);
        if (part == "..") {
            resolved.refusal = "'..' is not served";
            return resolved;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Checked after the "." parts are gone, so "./Config" is refused like "Config".
    if (!parts.empty() && IsReservedTopFolder(parts.front())) {
        resolved.refusal = "the server's own folder " + parts.front() + " is not served";
        return resolved;
    }
    for (const std::string& part : parts) {
        resolved.relative += (resolved.relative.empty() ? "" : "/") + part;
    }
    resolved.path = m_root / resolved.relative;
    resolved.text = (m_root / resolved.relative).string();
    // A link on the way may lead out of the folder or into the server's own folders.
    if (!IsServed(resolved.path)) {
        resolved.refusal = "the name leads out of the served folder";
        return resolved;
    }
    // Set last, so every earlier return leaves it false. A refusal by IsServed still has path and
    // text filled in.
    resolved.allowed = true;
    return resolved;
}
