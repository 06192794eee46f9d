#pragma once

#include <functional>
#include <string>
#include <vector>

class CDataFileOperations;

// The file work of backing up and restoring the data folder: copies that are written to a
// temporary name, synced and only then renamed into place, and a restore that stages every new
// file before it touches the data folder, moves the files it replaces into a time-stamped
// safety folder and puts everything back when any step fails. The data manager closes its
// store and passing file around a restore and reloads afterwards; this class only moves files.
//
// Used on the data manager's thread.
class CDataBackup {
public:
    // The outcome of a backup or restore: the errno of the first failure (0 when none) and the
    // file it concerned.
    struct Result {
        int error = 0;
        std::string file;
        bool Ok() const { return error == 0; }
    };

    // dataFolder and backupFolder end with '/'.
    CDataBackup(CDataFileOperations& operations, std::string dataFolder, std::string backupFolder);

    // The folder resolved (.. and links) when it lies inside the root (itself included) and
    // exists, else the empty text.
    static std::string ResolveInside(const std::string& folder, const std::string& root);

    // Whether both paths name the same folder, however they are spelt (links, "//", "..").
    static bool IsSameFolder(const std::string& one, const std::string& other);

    // The names of the data folder's "*.data" files (regular files, sorted).
    std::vector<std::string> DataFileNames() const;
    // The names a restore takes from the folder: its "*.dat" and "*.data" regular files (no
    // link), never a database's side files (journal, WAL, shared memory), sorted.
    static std::vector<std::string> RestoreFileNames(const std::string& folder);

    // Copies the file to target through "<target>.tmp": written whole, synced, renamed, and the
    // folder synced. 0 or the errno; nothing is left at the temporary name on failure.
    int CopyFile(const std::string& source, const std::string& target);
    // Syncs a file written by someone else (a database copy) and renames it over target.
    int SyncAndRename(const std::string& written, const std::string& target);

    // Backs the data folder's files up into the folder, every one or none reported done;
    // copyStore, when given, copies the key-value store "Objects.data" itself (to the path it
    // is given) instead of a plain copy.
    Result Backup(const std::string& folder,
                  const std::function<bool(const std::string&)>& copyStore);

    // Replaces the data folder's files by those of the folder (RestoreFileNames). The files it
    // replaces, the key-value store when the folder has none, and the current counterpart of
    // each older release's file move into a new "Backup/<yyyymmdd-hhmmss>/" folder (its path
    // goes to safetyFolder). On any failure every change is undone. With move set the source
    // files are deleted after success. A folder whose files together need more than the free
    // space of the data folder's file system is refused (ENOSPC) before anything is touched.
    Result Restore(const std::string& folder, bool move, std::string& safetyFolder);

    // The current name of the data that an older release kept under the name, or "".
    static std::string CurrentCounterpart(const std::string& olderName);

private:
    // Writes source into staged (created), synced; 0 or the errno.
    int WriteCopy(const std::string& source, const std::string& staged);
    int SyncFolder(const std::string& folder);
    bool Exists(const std::string& path);
    std::string MakeSafetyFolder();

    CDataFileOperations& m_operations;
    std::string m_dataFolder;
    std::string m_backupFolder;
};
