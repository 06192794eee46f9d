#include "server/data/DataFileList.h"

#include "server/data/DataFileOperations.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

CDataFileList::CDataFileList(uint32_t version, const std::string& folder)
    : CDataFileList(version, folder, CDataFileOperations::System()) {}

CDataFileList::CDataFileList(uint32_t version, const std::string& folder,
                             CDataFileOperations& operations)
    : m_version(version), m_folder(folder), m_files(Entries()), m_operations(operations) {
    if (m_folder.empty() || m_folder.back() != '/') {
        m_folder += '/';
    }
}

const std::vector<std::pair<std::string, std::string>>& CDataFileList::Entries() {
    static const std::vector<std::pair<std::string, std::string>> kEntries = {
        {"Fields.data", "FieldInfo.data"},
        {"", "Tracks.data"},
        {"EventSetup.dat", "Events.data"},
        {"RunSetup.dat", "Runs.data"},
        {"", "Merges.data"},
        {"TxTranslationSetup.dat", "TxTranslations.data"},
        {"", "Championships.data"},
        {"", "Settings.data"},
        {"Passings.dat", "Passings.data"},
    };
    return kEntries;
}

int CDataFileList::CheckAll() {
    for (const auto& entry : m_files) {
        const int result = CheckFile(entry);
        if (result != kUsable) {
            return result;
        }
    }
    return kUsable;
}

bool CDataFileList::Exists(const std::string& path) {
    struct stat info {};
    return m_operations.Stat(path, info) == 0;
}

int CDataFileList::CheckFile(const std::pair<std::string, std::string>& entry) {
    std::string path;
    if (!entry.first.empty() && Exists(m_folder + entry.first)) {
        path = m_folder + entry.first;
    } else if (Exists(m_folder + entry.second)) {
        path = m_folder + entry.second;
    } else {
        return kUsable;
    }
    const int fd = m_operations.Open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return kUnreadable;
    }
    unsigned char word[4] = {};
    size_t have = 0;
    bool failed = false;
    while (have < sizeof word) {
        const ssize_t got = m_operations.Read(fd, word + have, sizeof word - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) {
            break;
        }
        have += static_cast<size_t>(got);
    }
    m_operations.Close(fd);
    if (failed) {
        return kUnreadable;
    }
    if (have == 0) {
        return kUsable;
    }
    if (have < sizeof word) {
        // Too short to hold a version word: no release writes such a file.
        return kUnreadable;
    }
    const uint32_t version = static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
                             (static_cast<uint32_t>(word[2]) << 16) |
                             (static_cast<uint32_t>(word[3]) << 24);
    return version > m_version ? kNewer : kUsable;
}
