#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>

// One entry found by a folder search.
struct FindFileData {
    std::string name;  // the entry's name within the folder
    bool isFolder = false;
    uint64_t size = 0;
};

// A search of one folder for the entries whose names match a pattern of "*" and "?" (letter case
// ignored, as the names of files written for other systems may differ in case; "*.*" matches
// every name). The entries "." and ".." are never reported.
class CFileSearch {
public:
    ~CFileSearch();
    CFileSearch(const CFileSearch&) = delete;
    CFileSearch& operator=(const CFileSearch&) = delete;

    // Opens the folder; nullptr when it can't be read.
    static std::unique_ptr<CFileSearch> Open(const std::string& folder, const std::string& pattern);

    // The next matching entry; false at the end.
    bool Next(FindFileData& data);

private:
    CFileSearch(DIR* folder, std::string pattern);

    DIR* m_folder;
    std::string m_pattern;
};
