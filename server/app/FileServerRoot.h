#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Where the file server may reach: the files below the data folder (folder number 1) and
// nothing else. A name is relative, with '\' or '/' between its parts; an absolute name, a ".."
// part, a path that leads out of the folder through a link, and the server's own top folders
// ("Config", "Log", "Data", "run") are refused.
class CFileServerRoot {
public:
    static constexpr uint32_t kServedFolder = 1;

    // root: the data folder.
    explicit CFileServerRoot(const std::filesystem::path& root);

    struct Resolved {
        bool allowed = false;
        std::filesystem::path path;  // the file in the folder, as named
        std::string text;            // the path as the answers quote it
        std::string refusal;         // why it is not allowed
        std::string relative;        // the name's parts joined by '/'
    };
    // The file that a request names; refused when the rules above say so.
    Resolved Resolve(uint32_t folder, const std::string& name) const;

    // Whether a path found below the root (a listing's entry) stays inside the root and outside
    // the server's own folders once its links are followed.
    bool IsServed(const std::filesystem::path& path) const;
    // Whether the first part of a relative name is one of the server's own folders.
    static bool IsReservedTopFolder(const std::string& part);

    const std::filesystem::path& GetRoot() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_canonicalRoot;
};
