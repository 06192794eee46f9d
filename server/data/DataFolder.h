#pragma once

#include <cstdint>
#include <set>
#include <string>

class CDataFileOperations;
class CDMList;
class CVxBuffer;
class CVxLogWriter;

// The data manager's data folder: where its files lie, how a list's file is read into the list
// and written from it, and what happens when that fails.
//
// Every file is written whole through a temporary file in the same folder that is synced and
// then renamed over the old one, so a crash, a full disk or a failed write leaves the previous
// file as it was. A file whose load was refused (unreadable, newer, damaged) is moved aside as
// "<name>.bad" (then ".bad-2" ...) before its list writes the file again. Failures are logged
// with what happened and never block: no question is asked of anyone. A file that cannot be
// saved is also shown to the operator, once while it keeps failing, and once more when it is
// saved again.
//
// Used only on the data manager's thread.
class CDataFolder {
public:
    // Why a load did not read the file; the texts are those the log lines carry.
    static constexpr const char* kNotFound = "Not found";
    static constexpr const char* kPermissions = "Permissions are wrong";
    static constexpr const char* kEmpty = "Length is zero";
    static constexpr const char* kNewer = "File is newer than current version";
    static constexpr const char* kDamaged = "File is damaged";

    // folder: the data folder, ending in '/'; its "Backup/" folder is the backup folder.
    CDataFolder(std::string folder, CDataFileOperations& operations, CVxLogWriter& log);

    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetBackupFolder() const { return m_backupFolder; }
    std::string PathOf(const std::string& name) const { return m_folder + name; }
    CDataFileOperations& Operations() { return m_operations; }

    // Makes the data and backup folders where they are missing; false when one cannot be made.
    bool CreateFolders();

    // Loads the list from its file: when only the file of older releases is there, from that one
    // (which then moves to the backup folder; when both are there, the older one moves there
    // unread). A missing file of a list that counts that as empty is created empty. Clears the
    // read-only attribute where the list asks for it, reads the whole file, checks the version word
    // and lets the list read its content; then the list completes its load. A refused file marks
    // the list (CDMList::HasRefusedFile) and leaves it unmodified. A failure is logged with the
    // list's text and the reason. True when the file was read.
    bool LoadList(CDMList& list);
    // Writes the list's file when it is modified (or always, with force): the version word and
    // the content. A file refused at load is set aside first; when it cannot be, nothing is
    // written. A failed write keeps the list modified (the next save tries again) and is
    // reported; a list with a backup name is then written to the backup folder, and the report
    // says so only when that worked. True when the data folder's file was written.
    bool SaveList(CDMList& list, bool force = false);

    // Reads the whole file into the buffer; 0 when read, else the errno (ENOENT when missing).
    int ReadWhole(const std::string& path, CVxBuffer& content);
    // Writes the whole file through a synced temporary file and a rename; 0 or the errno.
    int WriteWhole(const std::string& path, const CVxBuffer& content);
    // Syncs the folder that holds the path, so that a name created or renamed in it survives a
    // power cut; 0 or the errno.
    int SyncFolderOf(const std::string& path);
    // Creates the file empty when it is missing (nothing happens to an existing one) and syncs
    // its folder; 0 or the errno.
    int CreateEmpty(const std::string& path);
    // Moves the file aside under the first free name "<path>.bad", "<path>.bad-2" ...; 0 or the
    // errno. The new path goes to newPath.
    int SetAside(const std::string& path, std::string& newPath);
    bool Exists(const std::string& path);
    // Moves the data folder's file of that name into the backup folder under the first free
    // name "<name>", "<name>-2" ...; 0 or the errno. The new path goes to newPath.
    int MoveToBackup(const std::string& name, std::string& newPath);
    // Clears a read-only file's attribute (makes it writable by its owner) and logs it
    // ("readonlyremove"); nothing for a missing or writable file.
    void RemoveReadOnlyAttribute(const std::string& path);
    // The data file error report: a log line at level 10 saying what happened and why, never a
    // question. write: a save failed (savedToBackup: the data went to the backup folder
    // instead); else the file could not be opened for loading.
    void ReportDataFileError(const std::string& path, const std::string& listName, bool write,
                             int error, bool savedToBackup = false);

    // A save of the named file failed (what: the log line's text) or succeeded: the operator is
    // told when a file starts failing and when it is saved again, not at every retry.
    void SaveFailed(const std::string& name, const std::string& what);
    void SaveWorked(const std::string& name);

    // Moves an older release's file to the backup folder with a log line: read, or passed over
    // because the current file (or stored object) holds the data.
    void MoveOlderFile(const std::string& name, bool read);

private:

    std::string m_folder;
    std::string m_backupFolder;
    CDataFileOperations& m_operations;
    CVxLogWriter& m_log;
    // The files whose last save failed.
    std::set<std::string> m_failingSaves;
};
