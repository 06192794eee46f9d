/*
 * Carries each list between memory and its file in the data folder. LoadList chooses the current
 * or the older file, reads it whole, checks its version word and hands the rest to the list;
 * SaveList builds the same layout in memory and writes it through a temporary file. A refusal at
 * load is remembered on the list itself, and the next save acts on it by moving the refused file
 * away first. The set of failing files is the one thing kept here between calls, and it decides
 * when the operator is told. The folders have to exist before a first save, so CreateFolders comes
 * first.
 */
#include "server/data/DataFolder.h"

#include "core/comm/Datablock.h"
#include "core/foundation/UserNotices.h"
#include "core/kernel/VxLogWriter.h"
#include "server/data/DMList.h"
#include "server/data/DataFileOperations.h"
#include "server/data/DataVersion.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr uint8_t kLevelInfo = 100;
constexpr uint8_t kLevelError = 10;
// The longest file the frame reads into memory; a data file of the folder stays far below.
constexpr uint64_t kMaxFileBytes = 1ULL << 30;

// Keeps the slash, so the result is never an empty path: "/a/b.dat" gives "/a/", "/b.dat" gives
// "/", and a bare "b.dat" gives ".".
std::string ParentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

CDataFolder::CDataFolder(std::string folder, CDataFileOperations& operations, CVxLogWriter& log)
    : m_folder(std::move(folder)), m_operations(operations), m_log(log) {
    // The paths are built by plain appending, so the slash must be there. An empty folder stays
    // empty, and its files then lie relative to the working directory.
    if (!m_folder.empty() && m_folder.back() != '/') {
        m_folder += '/';
    }
    m_backupFolder = m_folder + "Backup/";
}

bool CDataFolder::CreateFolders() {
    bool made = true;
    for (const std::string* folder : {&m_folder, &m_backupFolder}) {
        // The search starts at index 1 to pass over a leading slash: "/a/Data/" makes "/a", then
        // "/a/Data". The last level is made only because both folder names end in a slash.
        std::string path;
        // Each level in turn, so a fresh data root gets the whole chain.
        for (size_t slash = folder->find('/', 1); slash != std::string::npos;
             slash = folder->find('/', slash + 1)) {
            path = folder->substr(0, slash);
            // A level that already exists is the normal case. After a real failure the loop goes
            // on, and the result tells of it at the end.
            if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
                made = false;
            }
        }
    }
    return made;
}

int CDataFolder::ReadWhole(const std::string& path, CVxBuffer& content) {
    ScopedFd file(m_operations, m_operations.Open(path, O_RDONLY, 0));
    if (!file.IsValid()) {
        return errno;
    }
    struct stat info {};
    if (m_operations.Stat(path, info) != 0) {
        return errno;
    }
    // The limit also keeps the narrowing below exact, since 1 << 30 fits into 32 bits. The size
    // found here fixes how much is read; bytes appended meanwhile are left out.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
        return EFBIG;
    }
    const auto size = static_cast<uint32_t>(info.st_size);
    content.Rewind();
    if (!content.SetSize(size)) {
        return ENOMEM;
    }
    uint32_t done = 0;
    while (done < size) {
        const ssize_t got = m_operations.Read(file.Get(), content.GetData() + done, size - done);
        // A signal interrupted the read before it delivered anything; the same range is asked for
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            // The file shrank while it was read: keep what is there.
            content.SetSize(done);
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    content.Rewind();
    return 0;
}

// The order is write, sync, close, rename. An error in any of these steps removes the temporary
// file and leaves the file at the path as it was, since only the rename touches that name.
int CDataFolder::WriteWhole(const std::string& path, const CVxBuffer& content) {
    const std::string temporary = path + ".new";
    mode_t mode = 0644;
    struct stat info {};
    if (m_operations.Stat(path, info) == 0) {
        // The rename puts a new file in place of the old one, so the old permission bits are asked
        // for again, with the owner's write bit added: 0444 becomes 0644. The mask drops the file
        // type bits.
        mode = (info.st_mode & 07777) | S_IWUSR;
    }
    ScopedFd file(m_operations, m_operations.Open(temporary, O_WRONLY | O_CREAT | O_TRUNC, mode));
    if (!file.IsValid()) {
        return errno;
    }
    int error = 0;
    const uint8_t* data = content.GetData();
    size_t left = content.GetLength();
    while (left > 0 && error == 0) {
        const ssize_t written = m_operations.Write(file.Get(), data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing while bytes are left counts as an I/O error; otherwise the
        // loop would never end.
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data must be on the disk before the new name is, or a power cut could leave the path
    // naming an incomplete file.
    if (error == 0 && m_operations.Sync(file.Get()) != 0) {
        error = errno;
    }
    // Closed by hand rather than by the destructor, because a close can still report a failed
    // write. An earlier error wins over this one.
    const int closeError = file.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0 && m_operations.Rename(temporary, path) != 0) {
        error = errno;
    }
    if (error != 0) {
        m_operations.Unlink(temporary);
        return error;
    }
    // The rename itself reaches the disk with the folder.
    SyncFolderOf(path);
    // The result of the folder's sync is not passed on: the new file already stands under its
    // name.
    return 0;
}

int CDataFolder::SyncFolderOf(const std::string& path) {
    ScopedFd folder(m_operations, m_operations.Open(ParentFolder(path), O_RDONLY | O_DIRECTORY, 0));
    if (!folder.IsValid()) {
        return errno;
    }
    // The errno is taken before the descriptor goes out of scope, so closing the folder cannot
    // replace it.
    return m_operations.Sync(folder.Get()) == 0 ? 0 : errno;
}

// Exclusive creation makes the test for an existing file and its creation one step, so a file that
// appears in between is not emptied. An existing file counts as success.
int CDataFolder::CreateEmpty(const std::string& path) {
    ScopedFd file(m_operations,
                  m_operations.Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.IsValid()) {
        return errno == EEXIST ? 0 : errno;
    }
    if (const int closed = file.Close(); closed != 0) {
        return closed;
    }
    return SyncFolderOf(path);
}

// Tries "x.dat.bad", then "x.dat.bad-2" up to "x.dat.bad-999", and returns EEXIST when all are
// taken. A path that does not exist comes back as ENOENT from the rename, which SaveList takes as
// nothing left to keep.
int CDataFolder::SetAside(const std::string& path, std::string& newPath) {
    struct stat info {};
    for (int number = 1; number < 1000; ++number) {
        newPath = path + ".bad" + (number == 1 ? std::string() : "-" + std::to_string(number));
        // Only ENOENT proves a name free. After any other failure of the lookup a file may be
        // there, and the rename would replace it.
        if (m_operations.Stat(newPath, info) != 0 && errno == ENOENT) {
            if (m_operations.Rename(path, newPath) != 0) {
                return errno;
            }
            SyncFolderOf(path);
            return 0;
        }
    }
    return EEXIST;
}

void CDataFolder::RemoveReadOnlyAttribute(const std::string& path) {
    struct stat info {};
    if (m_operations.Stat(path, info) != 0 || (info.st_mode & S_IWUSR) != 0) {
        return;
    }
    if (m_operations.Chmod(path, (info.st_mode & 07777) | S_IWUSR) == 0) {
        m_log.WriteLog("readonlyremove", "Read-only attribute on [ " + path + " ] removed.",
                       kLevelInfo, 0);
    }
}

// A failed load is only logged. A failed write also goes to SaveFailed, which decides whether the
// operator sees it; an error of 0 is reported as an unknown cause.
void CDataFolder::ReportDataFileError(const std::string& path, const std::string& listName,
                                      bool write, int error, bool savedToBackup) {
    const std::string cause = error != 0 ? std::strerror(error) : std::string("unknown cause");
    if (!write) {
        m_log.WriteLog("failopen",
                       "Failed to open [ " + path + " ] (" + cause + "). " + listName +
                           " data is not loaded and the file is kept.",
                       kLevelError, 0);
    } else {
        const std::string text =
            "Failed to write [ " + path + " ] (" + cause + "). " + listName +
            (savedToBackup ? " data is saved in the backup directory; the server will retry."
                           : " data is not saved; the server will retry.");
        m_log.WriteLog("failwrite", text, kLevelError, 0);
        SaveFailed(path, text);
    }
}

void CDataFolder::SaveFailed(const std::string& name, const std::string& what) {
    // The insertion succeeds only for a name not yet in the set, so a file that fails ten saves in
    // a row is shown once.
    if (m_failingSaves.insert(name).second) {
        CUserNotices::PostMessageBox(what, "Data not saved", 0);
    }
}

void CDataFolder::SaveWorked(const std::string& name) {
    // Nothing was erased, so the file was not failing and an ordinary save passes without a
    // message.
    if (m_failingSaves.erase(name) == 0) {
        return;
    }
    const std::string text = "[ " + name + " ] is saved again.";
    m_log.WriteLog("failwrite", text, kLevelError, 0);
    CUserNotices::PostMessageBox(text, "Data saved again", 0);
}

// Any failed lookup counts as absent. A caller that must tell a free name from an unreadable one
// looks at errno right after, as MoveToBackup does.
bool CDataFolder::Exists(const std::string& path) {
    struct stat info {};
    return m_operations.Stat(path, info) == 0;
}

int CDataFolder::MoveToBackup(const std::string& name, std::string& newPath) {
    const std::string path = PathOf(name);
    for (int number = 1; number < 1000; ++number) {
        // The number follows the whole name, extension included: "x.dat", then "x.dat-2". Copies
        // kept earlier are therefore not overwritten.
        newPath = m_backupFolder + name + (number == 1 ? std::string() : "-" + std::to_string(number));
        if (!Exists(newPath) && errno == ENOENT) {
            if (m_operations.Rename(path, newPath) != 0) {
                return errno;
            }
            // Both folders hold a name that changed.
            SyncFolderOf(path);
            SyncFolderOf(newPath);
            return 0;
        }
    }
    return EEXIST;
}

// A failed move is only logged and does not change the outcome of the load. The older file is then
// found again by the next load.
void CDataFolder::MoveOlderFile(const std::string& name, bool read) {
    std::string moved;
    const int error = MoveToBackup(name, moved);
    const std::string path = PathOf(name);
    if (error != 0) {
        m_log.WriteLog("failwrite",
                       "The older data file [ " + path + " ] could not be moved to the backup "
                           "folder (" + std::strerror(error) + "); it stays where it is.",
                       kLevelError, 0);
    } else if (read) {
        m_log.WriteLog("datamanager",
                       "The older data file [ " + path + " ] has been read and is kept as [ " +
                           moved + " ].",
                       kLevelInfo, 0);
    } else {
        m_log.WriteLog("datamanager",
                       "The older data file [ " + path + " ] is not read: the current file holds "
                           "the data. It is kept as [ " + moved + " ].",
                       kLevelInfo, 0);
    }
}

bool CDataFolder::LoadList(CDMList& list) {
    const CDMList::FileForm& form = list.GetFileForm();
    std::string path = PathOf(form.fileName);
    bool older = false;
    // With both files present the current one is read; with only the older one, path is switched
    // to it. With neither, path stays on the current name and the read below ends in ENOENT.
    if (form.olderName != nullptr && Exists(PathOf(form.olderName))) {
        if (Exists(path)) {
            // A stray file of an older release never replaces the current data.
            MoveOlderFile(form.olderName, false);
        } else {
            path = PathOf(form.olderName);
            older = true;
        }
    }
    if (form.clearsReadOnly) {
        RemoveReadOnlyAttribute(path);
    }
    CDatablock block(CDatablock::kStep);
    std::string reason;
    bool refused = false;
    bool read = false;
    uint32_t version = 0;
    const int error = ReadWhole(path, block);
    if (error == ENOENT) {
        reason = form.missingIsEmpty ? kEmpty : kNotFound;
        if (form.missingIsEmpty && !older) {
            // The empty file belongs to the data set: a backup of the folder then holds it, and
            // a restore from that backup empties the list instead of keeping later records.
            if (const int created = CreateEmpty(path); created != 0) {
                ReportDataFileError(path, form.reportName, true, created);
            }
        }
    } else if (error != 0) {
        ReportDataFileError(path, form.reportName, false, error);
        reason = kPermissions;
        refused = true;
    } else if (block.GetLength() == 0) {
        reason = kEmpty;
    } else {
        // The first four bytes are the version word, so a file of one to three bytes fails here as
        // damaged. A word equal to this release's version is accepted.
        block.GetUInt32(version);
        if (block.Failed()) {
            reason = kDamaged;
            refused = true;
        } else if (version > kDataVersion) {
            reason = kNewer;
            refused = true;
        } else if (!list.ReadContent(block, version, reason)) {
            refused = true;
        } else {
            read = true;
        }
    }
    // Missing and empty files are logged here too, although they are not refused and may be quite
    // normal on a fresh folder.
    if (!read) {
        m_log.WriteLog("datamanager", std::string(form.loadFailureText) + reason, kLevelInfo, 0);
    }
    // An older file that failed stays in place for another try; it is not the current file,
    // which the list may write.
    list.SetRefusedFile(refused && !older);
    // Called after a failed load as well. It comes before the modified flag is set below, so that
    // whatever completing the load does to the flag, the choice made here is the last.
    list.CompleteLoad(read);
    if (refused) {
        // The refused file must survive: nothing is written over it until the list changes.
        list.SetModified(false);
    }
    if (read && older) {
        list.OlderFileRead(version);
        MoveOlderFile(form.olderName, true);
        // The data now lives only in memory until the current file is written.
        list.SetModified(true);
    }
    return read;
}

// True also means that nothing had to be written. After a failure the list keeps its modified
// flag, which is what brings the next save back to it.
bool CDataFolder::SaveList(CDMList& list, bool force) {
    if (!force && !list.IsModified()) {
        return true;
    }
    const CDMList::FileForm& form = list.GetFileForm();
    const std::string path = PathOf(form.fileName);
    if (list.HasRefusedFile()) {
        std::string aside;
        const int error = SetAside(path, aside);
        if (error == 0) {
            m_log.WriteLog("datamanager",
                           "The refused file [ " + path + " ] is kept as [ " + aside + " ].",
                           kLevelError, 0);
        } else if (error != ENOENT) {
            // ENOENT is let through, because a refused file that is gone needs no keeping. For
            // other errors the mark stays on the list, so the next save tries the move again
            // before it writes.
            m_log.WriteLog("failwrite",
                           "The refused file [ " + path + " ] could not be set aside (" +
                               std::strerror(error) + "). " + form.reportName +
                               " data is not saved; the server will retry.",
                           kLevelError, 0);
            return false;
        }
        list.SetRefusedFile(false);
    }
    // The content is built completely in memory first. If the buffer fails, it is reported as
    // ENOMEM and no file is touched.
    CDatablock block(CDatablock::kStep);
    block.PutUInt32(kDataVersion);
    list.WriteContent(block);
    const int error = block.Failed() ? ENOMEM : WriteWhole(path, block);
    if (error == 0) {
        list.SetModified(false);
        SaveWorked(path);
        return true;
    }
    // The backup copy does not count as a save: the result stays false and the list stays
    // modified. A buffer that failed is not written there either, since it may be incomplete.
    const bool savedToBackup = form.backupName != nullptr && !block.Failed() &&
                               WriteWhole(m_backupFolder + form.backupName, block) == 0;
    ReportDataFileError(path, form.reportName, true, error, savedToBackup);
    return false;
}
