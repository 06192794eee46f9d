/*
 * Walks a folder with readdir and reports the entries whose names match. Open is the only way to
 * get a search, so the folder is open for the object's whole life and the destructor can close it
 * unconditionally. Entries come in the order the system gives them, unsorted.
 */
#include "core/foundation/FileSearch.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>

CFileSearch::CFileSearch(DIR* folder, std::string pattern)
    : m_folder(folder), m_pattern(std::move(pattern)) {}

CFileSearch::~CFileSearch() {
    closedir(m_folder);
}

std::unique_ptr<CFileSearch> CFileSearch::Open(const std::string& folder,
                                               const std::string& pattern) {
    DIR* handle = opendir(folder.empty() ? "." : folder.c_str());
    if (handle == nullptr) {
        return nullptr;
    }
    // fnmatch takes the dot literally, so "*.*" would miss a name such as "README".
    return std::unique_ptr<CFileSearch>(new CFileSearch(handle, pattern == "*.*" ? "*" : pattern));
}

bool CFileSearch::Next(FindFileData& data) {
    while (const dirent* entry = readdir(m_folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (fnmatch(m_pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0) {
            continue;
        }
        struct stat info {};
        // Links are followed, so a link to a folder is reported as a folder, and the size is the
        // target's.
        if (fstatat(dirfd(m_folder), entry->d_name, &info, 0) != 0) {
            continue;  // removed since the folder was read, or a broken link
        }
        data.name = entry->d_name;
        data.isFolder = S_ISDIR(info.st_mode);
        data.size = static_cast<uint64_t>(info.st_size);
        return true;
    }
    return false;
}
