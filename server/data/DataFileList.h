#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CDataFileOperations;

// The data files of one folder that the data manager keeps, each with the name under which
// older releases kept the same data, and the check whether every one of them can be used by
// this release: the file the load would read exists and opens, and its version word is one
// that the load of that file takes (each file has its own rule: the passing file keeps an older
// word than the lists, the field definitions refuse the first releases' words, runs of a layout
// that is not known are refused). The key-value store "Objects.data", when the folder has one,
// must be a sound database.
class CDataFileList {
public:
    // CheckFile's results.
    static constexpr int kUsable = 0;
    static constexpr int kUnreadable = 1;
    static constexpr int kNewer = 2;

    // The versions of a file that its load takes.
    struct VersionRule {
        uint32_t lowest = 0;
        uint32_t highest = 0;
        // Runs of the layout that is not known are refused when the file holds any.
        bool refusesUnknownRuns = false;
    };

    // The folder's files are read through the operations (the system's by default). version:
    // the data version of this release, the highest any list file may carry.
    CDataFileList(uint32_t version, const std::string& folder);
    CDataFileList(uint32_t version, const std::string& folder, CDataFileOperations& operations);

    // The kinds of the folder's entries, the entries in order, then the key-value store; the first
    // result that is not kUsable, or kUsable. GetFailure then names the file and why.
    int CheckAll();
    // The file the load reads: the current name's when it exists (an older file beside it is
    // moved away unread), else the older name's. kUsable when neither exists or the file is
    // empty, kUnreadable when it cannot be opened or read, holds fewer than four bytes, or
    // carries a word below its rule, kNewer when its word is above its rule.
    int CheckFile(const std::pair<std::string, std::string>& entry);
    // kUsable when the folder has no "Objects.data" or it is a sound database, else kUnreadable.
    int CheckStore();
    // kUsable when every entry that a restore would take from the folder is a regular file,
    // else kUnreadable: a link could bring in a file from anywhere, a folder or device no data.
    int CheckKinds();
    const std::string& GetFailure() const { return m_failure; }

    const std::vector<std::pair<std::string, std::string>>& GetFiles() const { return m_files; }
    const std::string& GetFolder() const { return m_folder; }

    // (older name, current name); an empty older name: the data never had another file.
    static const std::vector<std::pair<std::string, std::string>>& Entries();
    // Whether a restore takes the folder's entry of that name: "*.dat" and "*.data", never a
    // hidden one or a database's side file (journal, WAL, shared memory).
    static bool IsRestoreName(const std::string& name);
    // The rule of the file of that name (older or current) for a release of that data version.
    static VersionRule RuleOf(const std::string& name, uint32_t version);

private:
    bool Exists(const std::string& path);
    int Fail(int result, const std::string& name, const std::string& why);

    uint32_t m_version;
    std::string m_folder;  // ends with '/'
    std::vector<std::pair<std::string, std::string>> m_files;
    CDataFileOperations& m_operations;
    std::string m_failure;
};
