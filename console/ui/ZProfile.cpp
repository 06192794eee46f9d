/*
 * Keeps a profile of sections and entries in memory, answers reads from it, and records writes
 * both there and in a list of unsaved changes. A save takes a lock file, reads the file again,
 * lays the changes over it and writes the result, so values saved by other processes survive.
 * Saves come from Flush, the auto-save thread or the destructor. m_mutex guards the document and
 * the changes, and SaveLocked expects it to be held.
 */
#include "console/ui/ZProfile.h"

#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/XmlCodePoints.h"
#include "platform/process/LockFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Also bounds how long a save can keep m_mutex while waiting for the lock file, and with it the
// readers in this process.
constexpr auto kLockTimeout = std::chrono::seconds(5);
// Larger than any profile the console writes; a bigger file is not read into memory.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;
constexpr int kMaxSetAsideNames = 100;

// A plain pointer without ownership: whoever calls SetCurrent keeps the profile alive, and the
// destructor clears the pointer if it still names that profile.
std::atomic<ZProfile*> g_current{nullptr};

// Folds ASCII letters only, so "Main" and "MAIN" share a key. The line break between the names
// keeps "ab" with "c" apart from "a" with "bc".
std::string LowerKey(const std::string& section, const std::string& entry) {
    std::string key = section + '\n' + entry;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Missing and unreadable are kept apart because a missing file is simply a new profile, while an
// unreadable one must be moved away before a save replaces it.
enum class ReadResult { kRead, kMissing, kUnreadable };

// The file's text; kUnreadable when it exists but can't be read or isn't a profile's text.
ReadResult ReadDocument(const std::string& path, ZProfileDocument& document, std::string& why) {
    document = ZProfileDocument{};
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return ReadResult::kMissing;
    }
    if (!std::filesystem::is_regular_file(status)) {
        why = "not a file";
        return ReadResult::kUnreadable;
    }
    // The size is checked before the read, so an oversized file costs no memory.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileSize) {
        why = error ? error.message() : "larger than 16 MiB";
        return ReadResult::kUnreadable;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        why = std::strerror(errno);
        return ReadResult::kUnreadable;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        why = "a read failed";
        return ReadResult::kUnreadable;
    }
    if (!document.Parse(text)) {
        why = "not UTF-8 text";
        return ReadResult::kUnreadable;
    }
    return ReadResult::kRead;
}

}  // namespace

ZProfile::ZProfile(std::string path, std::string lockPath)
    : m_path(std::move(path)), m_lockPath(std::move(lockPath)) {}

// The saver thread must be stopped and joined before the members it uses go away. The Flush after
// it makes the last attempt to save what is still pending.
ZProfile::~ZProfile() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_saver.joinable()) {
        m_saver.join();
    }
    Flush();
    ZProfile* self = this;
    // Clears the current profile only if it is this one; another one set meanwhile stays.
    g_current.compare_exchange_strong(self, nullptr);
}

std::pair<std::string, std::string> ZProfile::PathsFor(const CPackage& package) {
    return {JoinPath(package.GetPath(1), "Config/" + package.GetShortName() + ".ini"),
            JoinPath(package.GetRunFolder(), "Zel_" + package.GetShortName() + "_PROFILE.lock")};
}

ZProfile* ZProfile::Current() {
    return g_current.load();
}

void ZProfile::SetCurrent(ZProfile* profile) {
    g_current.store(profile);
}

// A missing file counts as success and leaves an empty document.
bool ZProfile::Load() {
    const std::lock_guard lock(m_mutex);
    std::string why;
    if (ReadDocument(m_path, m_document, why) == ReadResult::kUnreadable) {
        DebugPrint("profile %s cannot be read (%s); it will be set aside at the next save\r\n",
                   m_path.c_str(), why.c_str());
        return false;
    }
    return true;
}

void ZProfile::LogBadEntry(const std::string& section, const std::string& entry, const char* why) {
    // insert reports whether the key is new, so a bad entry that is read repeatedly is logged
    // once. The caller holds m_mutex, which also guards this set.
    if (m_loggedEntries.insert(LowerKey(section, entry)).second) {
        DebugPrint("profile %s: entry \"%s\" of [%s] %s; its default is used\r\n", m_path.c_str(),
                   entry.c_str(), section.c_str(), why);
    }
}

std::string ZProfile::Lookup(const std::string& section, const std::string& entry,
                             bool& found) const {
    const auto value = m_document.Get(section, entry);
    // Tells an entry stored with an empty value from one that does not exist; both return an empty
    // string.
    found = value.has_value();
    return value.value_or(std::string());
}

int ZProfile::GetProfileInt(const std::string& section, const std::string& entry,
                            int defaultValue) {
    const std::lock_guard lock(m_mutex);
    bool found = false;
    const std::string value = Lookup(section, entry, found);
    if (!found) {
        return defaultValue;
    }
    int number = 0;
    if (!ParseInt(value, number)) {
        LogBadEntry(section, entry, "is no 32-bit number");
        return defaultValue;
    }
    return number;
}

// Accepts one whole decimal number with blanks around it: " 42 " gives 42, while "12x" and
// 2147483648 are refused.
bool ZProfile::ParseInt(const std::string& text, int& value) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return false;
    }
    const size_t end = text.find_last_not_of(" \t");
    const char* first = text.data() + start;
    const char* last = text.data() + end + 1;
    // from_chars takes no plus sign, so one is skipped here. In "+-5" it is left in place, which
    // makes the parse fail.
    if (*first == '+' && last - first > 1 && first[1] != '-') {
        ++first;
    }
    const auto [stop, error] = std::from_chars(first, last, value);
    return error == std::errc() && stop == last;
}

std::string ZProfile::GetProfileString(const std::string& section, const std::string& entry,
                                       const std::string& defaultValue) {
    const std::lock_guard lock(m_mutex);
    bool found = false;
    std::string value = Lookup(section, entry, found);
    // A stored empty string wins over the default.
    return found ? value : defaultValue;
}

bool ZProfile::GetProfileBinary(const std::string& section, const std::string& entry,
                                std::vector<uint8_t>& data) {
    data.clear();
    const std::lock_guard lock(m_mutex);
    bool found = false;
    const std::string value = Lookup(section, entry, found);
    if (!found) {
        return false;
    }
    // An entry with an empty value parses as zero bytes and returns true, unlike a missing entry.
    if (!ParseBinary(value, data)) {
        LogBadEntry(section, entry, "is no even run of hex digits");
        return false;
    }
    return true;
}

// Two digits make a byte, the high half first: "0AFF" gives 10 and 255. On failure data is left
// empty, not half filled.
bool ZProfile::ParseBinary(const std::string& text, std::vector<uint8_t>& data) {
    data.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    data.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            data.clear();
            return false;
        }
        data.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

// The inverse of ParseBinary: the byte 10 becomes "0A", with its leading zero, so the length stays
// even.
std::string ZProfile::FormatBinary(const std::vector<uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (const uint8_t byte : data) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The common end of the typed writers. True means the value was accepted into memory and queued
// for saving, not that it is on disk.
bool ZProfile::Write(const std::string& section, const std::string& entry, std::string value) {
    if (!ZProfileDocument::IsValidSectionName(section) ||
        !ZProfileDocument::IsValidEntryName(entry)) {
        DebugPrint("profile: the name \"%s\" of [%s] cannot be written\r\n", entry.c_str(),
                   section.c_str());
        return false;
    }
    // The reader refuses a file that is not UTF-8 text: one such value would cost every entry.
    if (!IsUtf8Text(value)) {
        DebugPrint("profile: the value of \"%s\" in [%s] is no UTF-8 text and is not written\r\n",
                   entry.c_str(), section.c_str());
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        // The document is updated at once so that reads see the value before it is saved.
        m_document.Set(section, entry, value);
        const std::string key = LowerKey(section, entry);
        // One change is kept per entry, holding its latest value, so writing the same entry
        // repeatedly does not lengthen the list.
        const auto found = std::find_if(m_changes.begin(), m_changes.end(),
                                        [&](const Change& change) { return change.key == key; });
        if (found != m_changes.end()) {
            found->value = std::move(value);  // the names keep the case first written
        } else {
            m_changes.push_back(Change{key, section, entry, std::move(value)});
        }
    }
    // Notified after the lock is released, so the woken saver does not have to wait for it.
    m_changed.notify_all();
    return true;
}

bool ZProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    return Write(section, entry, std::to_string(value));
}

bool ZProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                  const std::string& value) {
    // Refused here because Write itself checks names and UTF-8 but not line breaks.
    if (value.find_first_of("\r\n") != std::string::npos) {
        DebugPrint("profile: the value of \"%s\" in [%s] holds a line break and is not written\r\n",
                   entry.c_str(), section.c_str());
        return false;
    }
    return Write(section, entry, value);
}

bool ZProfile::WriteProfileBinary(const std::string& section, const std::string& entry,
                                  const std::vector<uint8_t>& data) {
    return Write(section, entry, FormatBinary(data));
}

bool ZProfile::HasUnsavedChanges() const {
    const std::lock_guard lock(m_mutex);
    return !m_changes.empty();
}

std::string ZProfile::GetSetAsidePath() const {
    const std::lock_guard lock(m_mutex);
    return m_setAsidePath;
}

bool ZProfile::Flush() {
    const std::lock_guard lock(m_mutex);
    // With nothing pending this succeeds without touching the file or its lock.
    return m_changes.empty() || SaveLocked();
}

// Moves the unreadable file out of the way under the first free name: ".bad", then ".bad-2", up to
// ".bad-100".
bool ZProfile::SetAside() {
    for (int number = 1; number <= kMaxSetAsideNames; ++number) {
        const std::string name = m_path + ".bad" + (number > 1 ? "-" + std::to_string(number) : "");
        const int result = MoveFileUtf8(m_path, name);
        if (result == 0) {
            m_setAsidePath = name;
            DebugPrint("profile %s could not be read and was moved to %s\r\n", m_path.c_str(),
                       name.c_str());
            return true;
        }
        // Only a name already taken is worth another try; a different error ends the search, and
        // the file stays where it is.
        if (result != EEXIST) {
            break;
        }
    }
    DebugPrint("profile %s could not be read nor set aside; it is not written\r\n", m_path.c_str());
    return false;
}

bool ZProfile::SaveLocked() {
    std::error_code error;
    const std::filesystem::path file(m_path);
    // Errors from creating the folders are not looked at here; a folder that is still missing
    // shows when the lock or the file is opened.
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::create_directories(std::filesystem::path(m_lockPath).parent_path(), error);
    // Lives until the function returns, so reading, merging and writing happen under one hold of
    // the lock and no other console that takes it can save in between.
    CLockFile lockFile;
    if (lockFile.Open(m_lockPath) != 0 ||
        !lockFile.Lock(CLockFile::Mode::kExclusive, kLockTimeout)) {
        TellSaveFailure(": the lock " + m_lockPath + " cannot be had; the changes stay unsaved");
        return false;
    }
    // What the other consoles saved since, with this process's changes over it.
    ZProfileDocument merged;
    std::string why;
    if (ReadDocument(m_path, merged, why) == ReadResult::kUnreadable) {
        // If the old file cannot be moved, nothing is written over it and the changes stay
        // pending.
        if (!SetAside()) {
            return false;
        }
        // The file gave nothing usable, so the save starts from what this process holds in memory.
        merged = m_document;
    }
    for (const Change& change : m_changes) {
        merged.Set(change.section, change.entry, change.value);
    }
    const std::string text = merged.Serialize();
    CAtomicFileWriter writer;
    if (!writer.Open(file) || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
        TellSaveFailure(std::string(" cannot be written: ") + std::strerror(errno));
        writer.Abandon();
        return false;
    }
    // Later reads now also see what other consoles saved. The changes are dropped only after
    // Commit succeeded; the failure paths above return with them intact for another attempt.
    m_document = std::move(merged);
    m_changes.clear();
    if (m_saveFailureTold) {
        m_saveFailureTold = false;
        DebugPrint("profile %s: saved again\r\n", m_path.c_str());
    }
    return true;
}

void ZProfile::TellSaveFailure(const std::string& what) {
    // The auto-save thread retries after each delay, so a lasting failure is logged once until a
    // save succeeds and resets the flag.
    if (!m_saveFailureTold) {
        m_saveFailureTold = true;
        DebugPrint("profile %s%s\r\n", m_path.c_str(), what.c_str());
    }
}

void ZProfile::StartAutoSave(std::chrono::milliseconds delay) {
    const std::lock_guard lock(m_mutex);
    // A second call does nothing: the running thread keeps its first delay.
    if (!m_saver.joinable()) {
        m_saver = std::thread([this, delay] { AutoSaveLoop(delay); });
    }
}

// Holds m_mutex except while waiting, when the condition variable releases it so that reads and
// writes can go on.
void ZProfile::AutoSaveLoop(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // The predicate is tested before sleeping, so changes queued before the thread started are
        // noticed.
        m_changed.wait(lock, [&] { return m_stop || !m_changes.empty(); });
        if (m_stop) {
            break;
        }
        // Changes that come in a burst are saved together.
        m_changed.wait_for(lock, delay, [&] { return m_stop; });
        // Tested again because a Flush may have saved the changes during the delay. After a
        // failure they are still pending and the wait at the top would return at once, so the
        // pause below prevents a busy loop.
        if (!m_changes.empty() && !SaveLocked()) {
            // Tried again after another delay, and at the end.
            m_changed.wait_for(lock, delay, [&] { return m_stop; });
        }
    }
}
