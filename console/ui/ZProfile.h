#pragma once

#include "console/ui/ZProfileDocument.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CPackage;

// The console's profile: the INI file "Config/<short product name>.ini" in the data folder,
// where windows keep their places and lists their column sets. It is read once; lookups answer
// from memory. Writes change the memory at once and reach the file at the next save: under the
// lock file the file is read again, this process's changed entries are applied to it, and it is
// written whole through a temporary file. So consoles sharing a data folder keep each other's
// entries, and a crash never leaves half a file. A file that cannot be read is set aside
// (".bad" appended) before the next save writes a new one.
//
// Values: integers as signed 32-bit decimals, strings on one line, binary values as upper-case
// hexadecimal, two digits a byte. A value that does not read as its kind gives the caller's
// default (binary: missing), and the bad entry is logged once.
//
// Threads: any thread; one mutex guards the state. With StartAutoSave a thread of the profile
// saves within the delay after each change; the destructor saves what is left.
class ZProfile {
public:
    ZProfile(std::string path, std::string lockPath);
    ~ZProfile();
    ZProfile(const ZProfile&) = delete;
    ZProfile& operator=(const ZProfile&) = delete;

    // The file and lock file of the package's data folder.
    static std::pair<std::string, std::string> PathsFor(const CPackage& package);

    // The process's profile (null before one is installed).
    static ZProfile* Current();
    static void SetCurrent(ZProfile* profile);

    // Reads the file. A missing file is an empty profile; false when it exists but cannot be
    // read (logged; it will be set aside at the next save).
    bool Load();

    int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = {});
    // False, with data empty, when the entry is missing or malformed.
    bool GetProfileBinary(const std::string& section, const std::string& entry,
                          std::vector<uint8_t>& data);

    // Each refuses (false, logged) a name the file cannot hold and a value that is no UTF-8 text
    // (a zero byte, bytes that are no UTF-8); a string also a value holding CR or LF.
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value);
    bool WriteProfileBinary(const std::string& section, const std::string& entry,
                            const std::vector<uint8_t>& data);

    // Saves the changes not yet saved; true when there were none or they were saved.
    bool Flush();
    // Saves on a thread of the profile within `delay` of each change.
    void StartAutoSave(std::chrono::milliseconds delay = std::chrono::seconds(1));

    bool HasUnsavedChanges() const;

    // The value forms of the file: false when the text is not one.
    static bool ParseInt(const std::string& text, int& value);
    static bool ParseBinary(const std::string& text, std::vector<uint8_t>& data);
    static std::string FormatBinary(const std::vector<uint8_t>& data);
    // The name the unreadable file was moved to at the last save, or empty.
    std::string GetSetAsidePath() const;

private:
    struct Change {
        std::string key;  // the names in lower case
        std::string section;
        std::string entry;
        std::string value;
    };

    std::string Lookup(const std::string& section, const std::string& entry, bool& found) const;
    bool Write(const std::string& section, const std::string& entry, std::string value);
    void LogBadEntry(const std::string& section, const std::string& entry, const char* why);
    bool SaveLocked();  // m_mutex held
    // A failed save is told once, not at every retry; a save that works again says so.
    // `what` follows the profile's path in the line.
    void TellSaveFailure(const std::string& what);  // m_mutex held
    bool SetAside();
    void AutoSaveLoop(std::chrono::milliseconds delay);

    const std::string m_path;
    const std::string m_lockPath;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    ZProfileDocument m_document;  // guarded by m_mutex
    // In the order first written, so the file lists new entries as this process wrote them.
    std::vector<Change> m_changes;          // guarded by m_mutex
    std::set<std::string> m_loggedEntries;  // guarded by m_mutex
    std::string m_setAsidePath;             // guarded by m_mutex
    bool m_stop = false;                    // guarded by m_mutex
    bool m_saveFailureTold = false;         // guarded by m_mutex
    std::thread m_saver;
};
