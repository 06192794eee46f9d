/*
 * Copies the data folder's files into a backup folder and swaps a backup's files in again, with
 * errno values carrying failures up to a Result. Backup sends each name through CopyFile, or
 * through SyncAndRename when a callback has written the copy. Restore works through one fixed list
 * of names in numbered stages and records what it has done, so that its rollback can reverse
 * exactly that. Paths are built by joining folder and name directly, so folders given to Backup
 * and Restore must end with a slash.
 */
#include "server/data/DataBackup.h"

#include "server/data/DataFileList.h"
#include "server/data/DataFileOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreName = "Objects.data";
// Runs.data is staged as ".Runs.data.restore". Neither name filter, for backup or for restore,
// accepts such a name, so a leftover staged file is not taken for data.
constexpr const char* kStagedSuffix = ".restore";

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first because the unsigned subtraction would wrap around for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

CDataBackup::CDataBackup(CDataFileOperations& operations, std::string dataFolder,
                         std::string backupFolder)
    : m_operations(operations),
      m_dataFolder(std::move(dataFolder)),
      m_backupFolder(std::move(backupFolder)) {}

// Both paths are made canonical before they are compared, so links and ".." can't disguise where
// the folder lies. A folder that doesn't exist fails here as well.
std::string CDataBackup::ResolveInside(const std::string& folder, const std::string& root) {
    std::error_code error;
    const fs::path resolved = fs::canonical(fs::path(folder), error);
    if (error || !fs::is_directory(resolved, error)) {
        return {};
    }
    const fs::path base = fs::canonical(fs::path(root), error);
    if (error) {
        return {};
    }
    // Compares whole path components, not characters. For root /srv/data, the folder /srv/data2
    // differs at the third component and is refused, though its text begins with the root's.
    // Reaching the root's end means that all its components matched.
    const auto [baseEnd, inside] =
        std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd != base.end()) {
        return {};
    }
    std::string text = resolved.string();
    // Only the file system root already ends with a slash at this point.
    if (text.back() != '/') {
        text += '/';
    }
    return text;
}

std::vector<std::string> CDataBackup::DataFileNames() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_dataFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && EndsWith(name, ".data") && name.front() != '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CDataBackup::IsSameFolder(const std::string& one, const std::string& other) {
    std::error_code error;
    // Asks the file system whether both are the same object instead of comparing text, and gives
    // false when that can't be determined.
    return fs::equivalent(fs::path(one), fs::path(other), error) && !error;
}

std::vector<std::string> CDataBackup::RestoreFileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // A link is never followed: it could bring in a file from outside the data root.
        const std::string name = entry.path().filename().string();
        if (entry.symlink_status(error).type() == fs::file_type::regular &&
            CDataFileList::IsRestoreName(name)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "RunSetup.dat" gives "Runs.data", while "Runs.data" itself gives the empty text. Entries without
// an older name are skipped, or an empty argument would match the first of them.
std::string CDataBackup::CurrentCounterpart(const std::string& olderName) {
    for (const auto& [older, current] : CDataFileList::Entries()) {
        if (!older.empty() && older == olderName) {
            return current;
        }
    }
    return {};
}

bool CDataBackup::Exists(const std::string& path) {
    struct stat info {};
    return m_operations.Stat(path, info) == 0;
}

// Syncing a file doesn't make its name durable; the folder holding the renamed entry has to be
// synced too.
int CDataBackup::SyncFolder(const std::string& folder) {
    const int fd = m_operations.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    // errno is taken before Close, which may overwrite it.
    const int result = m_operations.Sync(fd) == 0 ? 0 : errno;
    m_operations.Close(fd);
    return result;
}

int CDataBackup::WriteCopy(const std::string& source, const std::string& staged) {
    // O_NOFOLLOW makes the open fail when the source itself is a symbolic link, even if it became
    // one after the names were listed.
    const int in = m_operations.Open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (in < 0) {
        return errno;
    }
    // O_TRUNC lets a leftover from an interrupted run be overwritten rather than block the copy.
    const int out = m_operations.Open(staged, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        m_operations.Close(in);
        return error;
    }
    int error = 0;
    std::vector<char> block(1 << 20);
    while (error == 0) {
        const ssize_t got = m_operations.Read(in, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        size_t done = 0;
        // A write may take only part of the block. If 1048576 bytes were read and 400000 written,
        // the next call starts at offset 400000 with 648576 left.
        while (done < static_cast<size_t>(got)) {
            const ssize_t put = m_operations.Write(out, block.data() + done, got - done);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                // A write of zero bytes sets no errno, so it becomes EIO; otherwise the loop could
                // spin forever.
                error = put < 0 ? errno : EIO;
                break;
            }
            done += static_cast<size_t>(put);
        }
    }
    if (error == 0 && m_operations.Sync(out) != 0) {
        error = errno;
    }
    // Close can be the first call to report a failed write, so its result counts, but it doesn't
    // replace an earlier error.
    if (m_operations.Close(out) != 0 && error == 0) {
        error = errno;
    }
    m_operations.Close(in);
    if (error != 0) {
        m_operations.Unlink(staged);
    }
    return error;
}

// The sync must come before the rename, or a crash could leave the target name on a file whose
// contents never reached the disk. A failure up to and including the rename removes the written
// file.
int CDataBackup::SyncAndRename(const std::string& written, const std::string& target) {
    const int fd = m_operations.Open(written, O_RDONLY | O_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (m_operations.Sync(fd) != 0) {
            error = errno;
        }
        m_operations.Close(fd);
    }
    if (error == 0 && m_operations.Rename(written, target) != 0) {
        error = errno;
    }
    if (error != 0) {
        m_operations.Unlink(written);
        return error;
    }
    return SyncFolder(fs::path(target).parent_path().string());
}

// The temporary file lies beside the target, so the rename stays within one file system and
// replaces the target in one step.
int CDataBackup::CopyFile(const std::string& source, const std::string& target) {
    const std::string temporary = target + ".tmp";
    if (const int error = WriteCopy(source, temporary); error != 0) {
        return error;
    }
    if (m_operations.Rename(temporary, target) != 0) {
        const int error = errno;
        m_operations.Unlink(temporary);
        return error;
    }
    return SyncFolder(fs::path(target).parent_path().string());
}

// Stops at the first failing file and names it in the result; copies finished before that stay in
// the folder.
CDataBackup::Result CDataBackup::Backup(const std::string& folder,
                                        const std::function<bool(const std::string&)>& copyStore) {
    Result result;
    for (const std::string& name : DataFileNames()) {
        const std::string target = folder + name;
        int error = 0;
        if (name == kStoreName && copyStore) {
            const std::string temporary = target + ".tmp";
            // The callback reports only true or false, so its failure is given as EIO.
            error = copyStore(temporary) ? SyncAndRename(temporary, target) : EIO;
        } else {
            error = CopyFile(m_dataFolder + name, target);
        }
        if (error != 0) {
            result.error = error;
            result.file = name;
            return result;
        }
    }
    return result;
}

std::string CDataBackup::MakeSafetyFolder() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::error_code error;
    fs::create_directories(m_backupFolder, error);
    std::string folder = m_backupFolder + stamp;
    // A second folder within the same second gets "-2" after the stamp, the next one "-3".
    for (int n = 2; fs::exists(folder, error); ++n) {
        folder = m_backupFolder + stamp + "-" + std::to_string(n);
    }
    // create_directory also returns false when the folder already exists, so a safety folder is
    // never shared with an earlier restore.
    if (!fs::create_directory(folder, error)) {
        return {};
    }
    return folder + "/";
}

// Until the safety folder is made, a failure needs only the staged files removed; from then on
// each failing step returns through rollback. This order keeps the old files in place until all
// new ones are complete on disk.
CDataBackup::Result CDataBackup::Restore(const std::string& folder, bool move,
                                         std::string& safetyFolder) {
    Result result;
    const std::vector<std::string> names = RestoreFileNames(folder);

    // 0. Room for every staged file, so that the restore never stops half-way for lack of it.
    uint64_t needed = 0;
    for (const std::string& name : names) {
        struct stat info {};
        if (m_operations.Stat(folder + name, info) != 0) {
            result.error = errno;
            result.file = name;
            return result;
        }
        needed += static_cast<uint64_t>(info.st_size);
    }
    uint64_t room = 0;
    if (m_operations.FreeSpace(m_dataFolder, room) != 0) {
        result.error = errno;
        result.file = m_dataFolder;
        return result;
    }
    // The staged copies exist alongside the files they will replace, so space held by the old
    // files can't be counted as available.
    if (needed > room) {
        result.error = ENOSPC;
        result.file = "the backup's " + std::to_string(needed) + " bytes (" + std::to_string(room) +
                      " free in " + m_dataFolder + ")";
        return result;
    }

    // 1. Every new file staged in the data folder and synced; the data folder untouched so far.
    std::vector<std::string> staged;
    for (const std::string& name : names) {
        // Staging inside the data folder turns the later placing into mere renames, with no data
        // left to copy.
        const std::string path = m_dataFolder + "." + name + kStagedSuffix;
        // WriteCopy removes its own partial file, so only the files staged before it need
        // deleting.
        if (const int error = WriteCopy(folder + name, path); error != 0) {
            for (const std::string& done : staged) {
                m_operations.Unlink(m_dataFolder + "." + done + kStagedSuffix);
            }
            result.error = error;
            result.file = name;
            return result;
        }
        staged.push_back(name);
    }

    // 2. What the restore replaces or would shadow.
    std::set<std::string> replaced(names.begin(), names.end());
    const std::set<std::string> incoming(names.begin(), names.end());
    if (incoming.count(kStoreName) == 0) {
        replaced.insert(kStoreName);  // the restored records start without stored containers
    }
    // A backup holding just RunSetup.dat sets aside RunSetup.dat, Objects.data and, through this
    // loop, Runs.data. Left in place, Runs.data would be preferred over the older file.
    for (const std::string& name : names) {
        const std::string current = CurrentCounterpart(name);
        if (!current.empty() && incoming.count(current) == 0) {
            replaced.insert(current);  // so that the older file is the one converted
        }
    }
    // A journal left beside the store would be played into the restored database.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        replaced.insert(std::string(kStoreName) + side);
    }

    safetyFolder = MakeSafetyFolder();
    std::vector<std::string> setAside;
    std::vector<std::string> placed;
    // Placed files are deleted first, since one without a predecessor would otherwise remain. Then
    // the old files return and the remaining staged ones go. The error comes in by value, so these
    // calls can't change it through errno.
    auto rollback = [&](int error, const std::string& file) {
        for (const std::string& name : placed) {
            m_operations.Unlink(m_dataFolder + name);
        }
        for (const std::string& name : setAside) {
            m_operations.Rename(safetyFolder + name, m_dataFolder + name);
        }
        for (const std::string& name : staged) {
            m_operations.Unlink(m_dataFolder + "." + name + kStagedSuffix);
        }
        SyncFolder(m_dataFolder);
        result.error = error;
        result.file = file;
        return result;
    };
    if (safetyFolder.empty()) {
        return rollback(errno != 0 ? errno : EIO, m_backupFolder);
    }

    // 3. The replaced files into the safety folder.
    for (const std::string& name : replaced) {
        if (!Exists(m_dataFolder + name)) {
            continue;
        }
        if (m_operations.Rename(m_dataFolder + name, safetyFolder + name) != 0) {
            return rollback(errno, name);
        }
        // Noted only after the rename succeeded, so rollback moves back just what was really
        // moved.
        setAside.push_back(name);
    }

    // 4. The staged files into place.
    for (const std::string& name : names) {
        if (m_operations.Rename(m_dataFolder + "." + name + kStagedSuffix, m_dataFolder + name) !=
            0) {
            return rollback(errno, name);
        }
        placed.push_back(name);
    }
    // The last step that can still be undone; after it the restore counts as done, and later
    // results are ignored.
    if (const int error = SyncFolder(m_dataFolder); error != 0) {
        return rollback(error, m_dataFolder);
    }
    SyncFolder(safetyFolder);

    // The sources are deleted only once the new names are synced, so a failed restore still has
    // its backup.
    if (move) {
        for (const std::string& name : names) {
            m_operations.Unlink(folder + name);
        }
    }
    return result;
}
