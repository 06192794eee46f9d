/*
 * Decides whether a folder's data files can be read by a release of a given version, without
 * loading them. CheckAll looks at file kinds first, then at the first bytes of each known file,
 * then at the database, and stops at the first problem. The result code tells the sort of problem
 * and m_failure holds its text. The name table and the name filter also serve the restore code, so
 * changing them changes what a restore takes and sets aside.
 */
#include "server/data/DataFileList.h"

#include "server/data/DataFileOperations.h"
#include "server/data/DataVersion.h"
#include "server/data/SQLiteLayer.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreName = "Objects.data";

// Bytes 05 01 00 00 give 5 + 256 = 261, whatever the host's byte order. The casts come before the
// shifts so that a high top byte isn't shifted into the sign bit of an int.
uint32_t LittleEndian(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::string VersionText(uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", version);
    return text;
}

}  // namespace

CDataFileList::CDataFileList(uint32_t version, const std::string& folder)
    : CDataFileList(version, folder, CDataFileOperations::System()) {}

CDataFileList::CDataFileList(uint32_t version, const std::string& folder,
                             CDataFileOperations& operations)
    : m_version(version), m_folder(folder), m_files(Entries()), m_operations(operations) {
    // The emptiness test must come first, as back() is undefined on an empty string.
    if (m_folder.empty() || m_folder.back() != '/') {
        m_folder += '/';
    }
}

// Each pair is the older name, empty where there is none, and the current name. The order decides
// which of several bad files CheckAll reports.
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

// By default every version word up to the caller's version is accepted; the named files narrow
// that range or add a condition.
CDataFileList::VersionRule CDataFileList::RuleOf(const std::string& name, uint32_t version) {
    VersionRule rule{0, version, false};
    if (name == "Fields.data" || name == "FieldInfo.data") {
        rule.lowest = DataVersion::kFieldListOldest;
    } else if (name == "Passings.data") {
        // An older word is converted; a later one than the passing file's own is refused.
        rule.highest = std::min(version, DataVersion::kPassingFile);
    } else if (name == "Passings.dat") {
        // The older passing file must stay below the current format's word, so a Passings.dat
        // carrying that word itself counts as too new.
        rule.highest = std::min(version, DataVersion::kPassingFile - 1);
    } else if (name == "Runs.data" || name == "RunSetup.dat") {
        rule.refusesUnknownRuns = true;
    }
    return rule;
}

// Hands the given code back so that a caller can record the reason and return in one statement.
int CDataFileList::Fail(int result, const std::string& name, const std::string& why) {
    m_failure = name + ": " + why;
    return result;
}

int CDataFileList::CheckAll() {
    m_failure.clear();
    // Runs before any file is opened, because CheckFile's open would follow a link that CheckKinds
    // refuses.
    if (const int kinds = CheckKinds(); kinds != kUsable) {
        return kinds;
    }
    for (const auto& entry : m_files) {
        const int result = CheckFile(entry);
        if (result != kUsable) {
            return result;
        }
    }
    return CheckStore();
}

bool CDataFileList::Exists(const std::string& path) {
    struct stat info {};
    return m_operations.Stat(path, info) == 0;
}

// The current name wins, and the older file is examined only when the current one is absent. An
// entry with neither file is usable, since a folder need not hold every kind.
int CDataFileList::CheckFile(const std::pair<std::string, std::string>& entry) {
    std::string name;
    if (Exists(m_folder + entry.second)) {
        name = entry.second;
    } else if (!entry.first.empty() && Exists(m_folder + entry.first)) {
        name = entry.first;
    } else {
        return kUsable;
    }
    const int fd = m_operations.Open(m_folder + name, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(kUnreadable, name, std::strerror(errno));
    }
    // The version word and, for the run files, the record count.
    unsigned char head[8] = {};
    size_t have = 0;
    int error = 0;
    // A read may return fewer bytes than asked, so it repeats until eight bytes, the end of the
    // file or an error. A shorter file is not an error yet; have records how much of head is real.
    while (have < sizeof head) {
        const ssize_t got = m_operations.Read(fd, head + have, sizeof head - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        have += static_cast<size_t>(got);
    }
    m_operations.Close(fd);
    if (error != 0) {
        return Fail(kUnreadable, name, std::strerror(error));
    }
    // An empty file passes, unlike one of one to three bytes.
    if (have == 0) {
        return kUsable;
    }
    if (have < 4) {
        // Too short to hold a version word: no release writes such a file.
        return Fail(kUnreadable, name, "too short for a version word");
    }
    const uint32_t version = LittleEndian(head);
    const VersionRule rule = RuleOf(name, m_version);
    // Too new and too old give different codes, so a caller can tell a file from a later release
    // from an unknown one.
    if (version > rule.highest) {
        return Fail(kNewer, name,
                    "version " + VersionText(version) + " is newer than this release reads");
    }
    if (version < rule.lowest) {
        return Fail(kUnreadable, name, "version " + VersionText(version) + " is not known");
    }
    // The range includes its start but not its end. Within it only a count of zero passes: 02 00
    // 00 00 after the version word means two runs and is refused. The length test keeps the zeros
    // that head starts with from passing as a count.
    if (rule.refusesUnknownRuns && version >= DataVersion::kRunUnknownFrom &&
        version < DataVersion::kRunUnknownTo && (have < 8 || LittleEndian(head + 4) != 0)) {
        return Fail(kUnreadable, name,
                    "runs of version " + VersionText(version) + " have a layout that is not known");
    }
    return kUsable;
}

// Accepts "Runs.data" and "RunSetup.dat", but not "Objects.data-wal", whose ending differs, nor
// names starting with a dot.
bool CDataFileList::IsRestoreName(const std::string& name) {
    auto endsWith = [&name](std::string_view end) {
        return name.size() >= end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return !name.empty() && name.front() != '.' && (endsWith(".data") || endsWith(".dat"));
}

int CDataFileList::CheckKinds() {
    std::error_code error;
    fs::directory_iterator entries(m_folder, error);
    if (error) {
        return Fail(kUnreadable, m_folder, error.message());
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsRestoreName(name)) {
            continue;
        }
        // symlink_status describes the link itself, where status would describe the file behind it
        // and let the link through.
        const fs::file_status status = entry.symlink_status(error);
        if (error || status.type() != fs::file_type::regular) {
            return Fail(kUnreadable, name,
                        status.type() == fs::file_type::symlink ? "a link, not a file of the backup"
                                                                : "not a regular file");
        }
    }
    return kUsable;
}

// A folder without the store is usable; only a store that is present has to pass verification.
int CDataFileList::CheckStore() {
    const std::string path = m_folder + kStoreName;
    if (!Exists(path)) {
        return kUsable;
    }
    std::string why;
    if (!CSQLiteLayer::VerifyFile(path, why)) {
        return Fail(kUnreadable, kStoreName, "not a sound database (" + why + ")");
    }
    return kUsable;
}
