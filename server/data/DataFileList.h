#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CDataFileOperations;

// The data files of one folder that the data manager keeps, each with the name under which
// older releases kept the same data, and the check whether every one of them can be used by
// this release: it exists and opens, and its version word is not above the running version.
// Only the first four bytes of each file are read.
class CDataFileList {
public:
    // CheckFile's results.
    static constexpr int kUsable = 0;
    static constexpr int kUnreadable = 1;
    static constexpr int kNewer = 2;

    // The folder's files are read through the operations (the system's by default).
    CDataFileList(uint32_t version, const std::string& folder);
    CDataFileList(uint32_t version, const std::string& folder, CDataFileOperations& operations);

    // The entries in order; the first result that is not kUsable, or kUsable.
    int CheckAll();
    // The older name's file when there is one, else the current name's; kUsable when neither
    // exists or the file is empty, kUnreadable when it cannot be opened or read or holds fewer
    // than four bytes, kNewer when its version word is above the list's version.
    int CheckFile(const std::pair<std::string, std::string>& entry);

    const std::vector<std::pair<std::string, std::string>>& GetFiles() const { return m_files; }
    const std::string& GetFolder() const { return m_folder; }

    // (older name, current name); an empty older name: the data never had another file.
    static const std::vector<std::pair<std::string, std::string>>& Entries();

private:
    bool Exists(const std::string& path);

    uint32_t m_version;
    std::string m_folder;  // ends with '/'
    std::vector<std::pair<std::string, std::string>> m_files;
    CDataFileOperations& m_operations;
};
