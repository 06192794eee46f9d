/*
 * Keeps the server's passings in one file, a version word followed by fixed-size records, where a
 * passing's id is its record's position. Load opens the file, converts an older one or counts the
 * records; new passings then queue in m_waiting, and RetryWaiting gives them ids, appends them,
 * and only afterwards shows them to the active run and the clients. Reads go through
 * ForEachPassing and see just the first m_count records. The flags m_reopen, m_failing and
 * m_detached remember a file that could not be opened, a write failure already reported, and a
 * file that lost its name.
 */
#include "server/data/DMPassingList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Clock.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/UserNotices.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/model/RunPassingsForm.h"
#include "server/data/DMRun.h"
#include "server/data/DataFileOperations.h"
#include "server/data/DataManager.h"
#include "server/data/OlderForms.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Appending, converting and reading all compute offsets and buffer sizes with this, so it has to
// equal the bytes CDMPassing::Write appends for one passing.
constexpr uint32_t kRecordSize = CDMPassing::kRecordSize;
// Records read from the file at a time: a run's million passings are read in pieces of about
// a megabyte, into a buffer kept for the next read.
constexpr uint32_t kReadChunkRecords = 16384;

// A call can fail without setting errno; strerror(0) would then describe the failure as a success.
std::string ErrorText(int error) {
    return error != 0 ? std::strerror(error) : std::string("unknown cause");
}

// The version word packs major and minor into 8 bits each and the last part into 16: 0x04010002
// reads as "4.1.2".
std::string VersionText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", version >> 24, (version >> 16) & 0xFF,
                  version & 0xFFFF);
    return text;
}

// Reads size bytes at the offset whole; 0 or the errno (EIO when the file ends before).
int ReadAllAt(CDataFileOperations& files, int fd, uint8_t* data, size_t size, off_t offset);

std::string SpanText(int64_t difference) {
    char text[32];
    // Long differences are cut to the buffer; the log line only shows the size of the change.
    if (FormatTimeSpan(text, sizeof text, difference, 1, 3, false) == nullptr) {
        // The buffer is uninitialised until something is formatted into it, so a failed format has
        // to leave an empty string here.
        text[0] = '\0';
    }
    return text;
}

}  // namespace

CDMPassingList::CDMPassingList(CDataManager& owner) : m_owner(owner) {}

CDMPassingList::~CDMPassingList() {
    CloseFile();
}

void CDMPassingList::Log(const char* category, const std::string& text, uint8_t level) {
    m_owner.WriteLog(category, text, level, 0);
}

// ---------------------------------------------------------------------------------------------
// The file

bool CDMPassingList::Load() {
    // Reopen calls Load again, so the descriptor and count of an earlier open are dropped first.
    // Passings in m_waiting are not touched and survive a reload.
    CloseFile();
    CDataFolder& folder = m_owner.GetDataFolder();
    const std::string path = folder.PathOf(kFileName);
    const bool current = folder.Exists(path);
    // The older name alone means a file not converted yet, or a conversion interrupted between its
    // two renames; both are converted now. When both names exist, the current file is already
    // complete, because a conversion gives it that name only after writing it whole.
    if (folder.Exists(folder.PathOf(kOlderFileName))) {
        if (!current) {
            return ConvertFile(kOlderFileName);
        }
        std::string moved;
        const int error = folder.MoveToBackup(kOlderFileName, moved);
        Log("passingsconvert",
            error == 0 ? "The older passing file was moved unread to [ " + moved + " ]: " +
                             kFileName + " holds the current passings."
                       : "The older passing file could not be moved to the backup folder (" +
                             ErrorText(error) + "); it is left unread beside " + kFileName + ".",
            CDataManager::kLevelError);
    }
    m_owner.RemoveReadOnlyAttribute(path);
    uint32_t version = 0;
    if (!OpenFile(path, version)) {
        return false;
    }
    // This has to come before CountRecords, which would measure a newer file by this release's
    // record size and cut off what does not fit.
    if (version > kVersion) {
        Log("datamanager",
            "Passing data not loaded: " + std::string(CDataFolder::kNewer) + " (" +
                VersionText(version) + "). The file is kept; no passing is stored.",
            CDataManager::kLevelError);
        CloseFile();
        ReportUnstored(0, "the passing file is newer than this release");
        return false;
    }
    // ConvertFile opens the file by its path and renames it, so the descriptor opened here is
    // given up first.
    if (version < kVersion) {
        CloseFile();
        return ConvertFile(kFileName);
    }
    if (!CountRecords()) {
        CloseFile();
        return false;
    }
    // Cleared only once the file is open and counted; until then passings keep waiting for a later
    // attempt.
    m_reopen = false;
    return true;
}

bool CDMPassingList::Reopen() {
    if (!m_reopen) {
        return false;
    }
    // Only a file that can now be opened is loaded again: a failed attempt stays quiet.
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    // This open is only a probe and is closed at once. Load does the real work, including the
    // version check and the count that ids depend on.
    const int fd = files.Open(m_owner.GetDataFolder().PathOf(kFileName), O_RDWR | O_CREAT, 0644);
    if (fd < 0) {
        return false;
    }
    files.Close(fd);
    return Load();
}

// On success m_fd is open and version holds the file's version word; on failure m_fd is -1. Only a
// failed open or a failed first write sets m_reopen, which lets passings wait. After a failed stat
// or read StorePassings refuses them, unless m_reopen was already set.
bool CDMPassingList::OpenFile(const std::string& path, uint32_t& version) {
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    m_fd = files.Open(path, O_RDWR | O_CREAT, 0644);
    if (m_fd < 0) {
        const int error = errno;
        // With m_reopen already set this is a repeated attempt, and the operator has had this
        // report.
        if (!m_reopen) {
            m_owner.ReportDataFileError(path, kListName, false, error);
        }
        // Nothing is lost for a file the server may not open now: passings wait for it.
        m_reopen = true;
        ReportWriteFailure(error);
        return false;
    }
    struct stat info {};
    if (files.FileStat(m_fd, info) != 0) {
        const int error = errno;
        m_owner.ReportDataFileError(path, kListName, false, error);
        CloseFile();
        return false;
    }
    if (info.st_size < static_cast<off_t>(sizeof version)) {
        // A new file (or one whose version word never reached the disk) holds no passing yet.
        version = kVersion;
        uint8_t word[sizeof version];
        std::memcpy(word, &version, sizeof version);
        int error = WriteAll(word, sizeof word, 0);
        if (error == 0 && files.DataSync(m_fd) != 0) {
            error = errno;
        }
        // The file's name must outlive a power cut as surely as the passings written to it.
        if (error == 0) {
            error = m_owner.GetDataFolder().SyncFolderOf(path);
        }
        if (error != 0) {
            if (!m_reopen) {
                m_owner.ReportDataFileError(path, kListName, true, error);
            }
            CloseFile();
            m_reopen = true;
            ReportWriteFailure(error);
            return false;
        }
        Log("passingsconvert", "Passings.dat file converted from version: 4.0.0",
            CDataManager::kLevelInfo);
        return true;
    }
    uint8_t word[sizeof version];
    if (files.ReadAt(m_fd, word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
        const int error = errno;
        m_owner.ReportDataFileError(path, kListName, false, error);
        CloseFile();
        return false;
    }
    std::memcpy(&version, word, sizeof version);
    return true;
}

// Derives m_count from the file size, as no count is stored. A body of 150 bytes holds 150 / 60 =
// 2 whole records, and the remaining 30 bytes are cut off.
bool CDMPassingList::CountRecords() {
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    struct stat info {};
    if (files.FileStat(m_fd, info) != 0) {
        return false;
    }
    const off_t body = info.st_size - SeekRecord(0);
    const off_t whole = body / kRecordSize;
    m_count = static_cast<uint32_t>(std::min<off_t>(whole, kMaxCount));
    const off_t end = SeekRecord(m_count);
    if (info.st_size != end) {
        // The end of the last append never reached the disk whole: those bytes were never
        // reported to anyone, and a record made of them would be garbage.
        const bool cut = files.Truncate(m_fd, end) == 0;
        const int error = errno;
        Log("datamanager",
            "Passings.data ends in " + std::to_string(info.st_size - end) +
                " bytes of an unfinished record; " +
                (cut ? std::string("they were cut off.")
                     : "they could not be cut off (" + ErrorText(error) +
                           ") and will be overwritten."),
            CDataManager::kLevelError);
    }
    // A failed cut is no failure of the count: appends go to SeekRecord(m_count), not to the end
    // of the file, so leftover bytes cannot shift a later record.
    return true;
}

// Returns to the state of no file, and may be called repeatedly. The waiting passings and m_reopen
// stay, since they must outlast a failed open.
void CDMPassingList::CloseFile() {
    if (m_fd >= 0) {
        m_owner.GetDataFolder().Operations().Close(m_fd);
    }
    m_fd = -1;
    m_count = 0;
    m_detached = false;
}

int CDMPassingList::WriteAll(const void* data, size_t size, off_t offset) {
    return WriteAll(m_fd, data, size, offset);
}

// Returns 0 or an errno. A write may take only part of the data, so the loop goes on from where it
// stopped; after an error, the bytes already written stay in the file and the caller has to deal
// with them.
int CDMPassingList::WriteAll(int fd, const void* data, size_t size, off_t offset) {
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t done = files.WriteAt(fd, bytes, size, offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            // An error with errno 0 becomes EIO, as callers would take a returned 0 for success.
            return errno != 0 ? errno : EIO;
        }
        // A write that takes no bytes without an error would repeat forever; it is treated as a
        // full disk.
        if (done == 0) {
            return ENOSPC;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return 0;
}

// Stores the batch whole or not at all. The passings must already carry the ids from m_count on:
// with 100 records stored, a batch of 3 goes to positions 100 to 102 and the count becomes 103.
int CDMPassingList::AppendRecords(const std::vector<CDMPassing>& passings) {
    CVxBuffer block(static_cast<uint32_t>(passings.size()) * kRecordSize);
    for (const CDMPassing& passing : passings) {
        passing.Write(block);
    }
    // Checked before the file is touched, so a block that could not be built leaves nothing to
    // undo.
    if (block.Failed()) {
        return ENOMEM;
    }
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    int error = WriteAll(block.GetData(), block.GetLength(), SeekRecord(m_count));
    // Without m_syncOnStore the passings are only handed to the operating system, and a power cut
    // can still lose them although they were reported as stored.
    if (error == 0 && m_syncOnStore && files.DataSync(m_fd) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        // Whatever part of the batch reached the file is no record of the list: cut it off so
        // that a restart does not count passings nobody was told of.
        files.Truncate(m_fd, SeekRecord(m_count));
        return error;
    }
    // Moves only after the write and the sync succeeded. Readers compare against m_count, so none
    // of them can meet a record that is about to be cut off again.
    m_count += static_cast<uint32_t>(passings.size());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Files of older releases

namespace {

// Reads size bytes at the offset whole; 0 or the errno (EIO when the file ends before).
int ReadAllAt(CDataFileOperations& files, int fd, uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t done = files.ReadAt(fd, data, size, offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno != 0 ? errno : EIO;
        }
        // Callers ask only for bytes that the file's size or m_count says are there, so an early
        // end is an error and not a normal finish.
        if (done == 0) {
            return EIO;
        }
        data += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return 0;
}

}  // namespace

// Logs the exact cause and gives the operator the short form. The count passed on is 0 because
// this reports a state, not the loss of particular passings.
void CDMPassingList::ConversionFailed(const std::string& what, int error) {
    Log("passingsconvert",
        "The passing file of an older release is not converted: " + what + " (" + ErrorText(error) +
            "). The older file is kept as it was; no passing is stored.",
        CDataManager::kLevelError);
    ReportUnstored(0, "the passing file of an older release could not be converted");
}

// Streams the source piece by piece, so memory use is bounded by kConversionRecords and not by the
// file's size. The source is only read. dropped is set as soon as the size is known, converted
// only when every record was written.
int CDMPassingList::ConvertRecords(int source, int target, uint32_t version, uint64_t& converted,
                                   uint64_t& dropped) {
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    const OlderPassingLayout layout = GetOlderPassingLayout(version);
    struct stat info {};
    if (files.FileStat(source, info) != 0) {
        return errno != 0 ? errno : EIO;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // The sizes are unsigned: a file shorter than its header would otherwise wrap around to an
    // enormous body.
    const uint64_t body = size > layout.firstRecord ? size - layout.firstRecord : 0;
    const uint64_t count = body / layout.recordSize;
    dropped = body % layout.recordSize;
    // Ids are positions in the file, so more records than kMaxCount cannot be numbered. Nothing
    // has been written at this point.
    if (count > kMaxCount) {
        return EFBIG;
    }
    uint8_t word[sizeof kVersion];
    std::memcpy(word, &kVersion, sizeof word);
    // The version word may go in before the records because the target bears a temporary name
    // until ConvertFile has it complete.
    if (const int error = WriteAll(target, word, sizeof word, 0); error != 0) {
        return error;
    }
    // One passing serves the whole file: what a layout lacks stays as the record before had it.
    CDMPassing passing(0);
    passing.SetDriver(CBasePassing::kNoDriver);
    StoredReading reading;
    reading.version = version;
    // The largest time stands for "no previous passing yet", until the first passing that is not
    // of the kind 0x10 sets a real one.
    int64_t previous = std::numeric_limits<int64_t>::max();
    off_t in = layout.firstRecord;
    off_t out = SeekRecord(0);
    // The two pieces are made once: fresh pages for every piece cost more than the conversion.
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(count, kConversionRecords));
    // A source without records makes piece 0; the extra byte then still gives both buffers a
    // capacity of 1.
    CVxBuffer input(piece * layout.recordSize + 1);
    CVxBuffer output(piece * kRecordSize + 1);
    for (uint64_t done = 0; done < count;) {
        const auto records =
            static_cast<uint32_t>(std::min<uint64_t>(count - done, kConversionRecords));
        const uint32_t inBytes = records * layout.recordSize;
        // The size differs only for the first piece and for a shorter last one; the pieces between
        // reuse the buffer as it is.
        if (input.GetLength() != inBytes && !input.SetSize(inBytes)) {
            return ENOMEM;
        }
        if (const int error = ReadAllAt(files, source, input.GetData(), inBytes, in); error != 0) {
            return error;
        }
        input.Rewind();
        output.Rewind();
        for (uint32_t i = 0; i < records; ++i) {
            ReadOlderPassing(input, reading, layout, passing);
            // File order matters here: a hand-made passing is measured against previous, which
            // only TruncateTimes moves on, so two hand-made passings in a row are judged by the
            // same neighbour.
            if (layout.number >= 4) {
                if (passing.GetKind() == CDMPassing::kKindOther) {
                    passing.AdjustManualTime(previous);
                } else {
                    // For example, a time of 1234567 microseconds becomes 1234500, and -250
                    // becomes -200, as the cut goes toward zero.
                    passing.TruncateTimes(previous);
                }
            }
            passing.Write(output);
        }
        // The output piece is written over from its start: its cursor is where this one ends.
        const uint32_t outBytes = output.GetPosition();
        // Catches input that ran out, output that could not take a record, and a record form of
        // the wrong length. Any of these would shift all later records and with them their ids.
        if (input.Failed() || output.Failed() || outBytes != records * kRecordSize) {
            return ENOMEM;
        }
        if (const int error = WriteAll(target, output.GetData(), outBytes, out); error != 0) {
            return error;
        }
        in += inBytes;
        out += outBytes;
        done += records;
    }
    converted = count;
    return 0;
}

// Writes a complete new file under a temporary name, syncs it, and only then exchanges names, so a
// failure before that leaves the older file in place. Returns true with the new file open and
// counted, ready for appends.
bool CDMPassingList::ConvertFile(const char* sourceName) {
    CDataFolder& folder = m_owner.GetDataFolder();
    CDataFileOperations& files = folder.Operations();
    const std::string sourcePath = folder.PathOf(sourceName);
    const std::string newPath = folder.PathOf(kConvertedFileName);
    const std::string currentPath = folder.PathOf(kFileName);
    const std::string olderPath = folder.PathOf(kOlderFileName);
    // The source is either the file under the older name or a Passings.data of an older version.
    // Only the second has to free its name before the new file can take it.
    const bool fromCurrentName = sourcePath == currentPath;

    ScopedFd source(files, files.Open(sourcePath, O_RDONLY, 0));
    if (!source.IsValid()) {
        ConversionFailed("[ " + sourcePath + " ] cannot be opened", errno);
        return false;
    }
    // A file too short for a version word is one of the first releases without a record.
    uint32_t version = 0;
    uint8_t word[sizeof version];
    const ssize_t got = files.ReadAt(source.Get(), word, sizeof word, 0);
    if (got < 0) {
        ConversionFailed("[ " + sourcePath + " ] cannot be read", errno);
        return false;
    }
    if (got == static_cast<ssize_t>(sizeof word)) {
        std::memcpy(&version, word, sizeof version);
    }
    // Load has already checked the version of a file under the current name, but one under the
    // older name arrives here unchecked.
    if (version >= kVersion) {
        ConversionFailed("[ " + sourcePath + " ] has version " + VersionText(version) +
                             ", not one of an older release",
                         EINVAL);
        return false;
    }
    if (fromCurrentName && folder.Exists(olderPath)) {
        // The older name is where the current file steps aside; what lies there stays.
        ConversionFailed("[ " + olderPath + " ] is in the way", EEXIST);
        return false;
    }

    ScopedFd target(files, files.Open(newPath, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!target.IsValid()) {
        ConversionFailed("[ " + newPath + " ] cannot be made", errno);
        return false;
    }
    uint64_t converted = 0;
    uint64_t dropped = 0;
    int error = ConvertRecords(source.Get(), target.Get(), version, converted, dropped);
    // The data has to be on the disk before the rename; otherwise a power cut could leave the
    // current name on a file whose records never arrived.
    if (error == 0 && files.Sync(target.Get()) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    // Closing can report a late write error, so its result counts too, but an earlier error is the
    // more telling one and is kept. Both descriptors are closed before the files are renamed or
    // removed.
    const int closeError = target.Close();
    source.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        files.Unlink(newPath);
        ConversionFailed("[ " + newPath + " ] could not be written", error);
        return false;
    }

    // An older Passings.data steps aside under the older name, so that at every moment one of
    // the two names holds the passings and the next load finds them whatever happens.
    if (fromCurrentName && files.Rename(currentPath, olderPath) != 0) {
        error = errno;
        files.Unlink(newPath);
        ConversionFailed("[ " + currentPath + " ] could not be renamed", error);
        return false;
    }
    // If this second rename fails, the first is undone so that the passings are found under their
    // usual name. If even that fails, the next Load finds only the older name and converts again.
    if (files.Rename(newPath, currentPath) != 0) {
        error = errno;
        files.Unlink(newPath);
        if (fromCurrentName && files.Rename(olderPath, currentPath) != 0) {
            Log("passingsconvert",
                "The older passing file stays as [ " + olderPath + " ] (" + ErrorText(errno) +
                    "); it is converted at the next start.",
                CDataManager::kLevelError);
        }
        ConversionFailed("[ " + newPath + " ] could not take the name " + kFileName, error);
        return false;
    }
    // Comes before the older file leaves the folder, so that the new name is on the disk while the
    // older copy is still in its place.
    folder.SyncFolderOf(currentPath);
    Log("passingsconvert", "Passings.dat file converted from version: " + VersionText(version),
        CDataManager::kLevelInfo);
    if (dropped != 0) {
        Log("passingsconvert",
            "The older passing file ended in " + std::to_string(dropped) +
                " bytes of an unfinished record; they were not converted.",
            CDataManager::kLevelError);
    }
    // The older file is kept; where it cannot move, the next load finds it beside the new one
    // and moves it then.
    std::string moved;
    // By now the source has the older name in both cases, so one move serves both.
    if (const int moveError = folder.MoveToBackup(kOlderFileName, moved); moveError != 0) {
        Log("passingsconvert",
            "The older passing file [ " + olderPath +
                " ] could not be moved to the backup folder (" + ErrorText(moveError) +
                "); it is left beside " + kFileName + ".",
            CDataManager::kLevelError);
    } else {
        Log("passingsconvert",
            std::to_string(converted) +
                " passings were converted; the older passing file is kept as [ " + moved + " ].",
            CDataManager::kLevelInfo);
    }
    uint32_t opened = 0;
    // The converted file goes through the same open and count as any other, which takes m_count
    // from what is really in the file.
    if (!OpenFile(currentPath, opened) || !CountRecords()) {
        CloseFile();
        return false;
    }
    // A write failure reported earlier is over; left set, the flag would keep the next one from
    // being reported.
    m_failing = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Storing

bool CDMPassingList::StorePassings(const std::vector<CBasePassing>& passings) {
    // Passings are accepted when the file is open, or when it is expected to open later. True
    // means that everything waiting is stored, not only this batch; an empty batch just retries
    // what waits.
    if (!IsOpen() && !m_reopen) {
        ReportUnstored(passings.size(), "the passing file is not open");
        return false;
    }
    HoldPassings(passings);
    return RetryWaiting();
}

// Only queues; nothing is written before the next RetryWaiting. m_batchEnds keeps where each batch
// ends in m_waiting: batches of 3 and 2 passings give the ends 3 and 5.
void CDMPassingList::HoldPassings(const std::vector<CBasePassing>& passings) {
    if (!IsOpen() && !m_reopen) {
        ReportUnstored(passings.size(), "the passing file is not open");
        return;
    }
    if (passings.empty()) {
        return;
    }
    for (const CBasePassing& given : passings) {
        CDMPassing copy(given);
        // The record form leaves out the calculated bits, so what has to survive of them must move
        // into the passing bits before the write.
        copy.ApplyCalculatedBits();
        m_waiting.push_back(copy);
    }
    m_batchEnds.push_back(m_waiting.size());
    // The oldest passings give way. With the ends 3 and 5 and 4 passings dropped, the ends become
    // 0 and 1: the first batch is gone and the second keeps one passing.
    if (m_waiting.size() > kMaxWaiting) {
        const size_t dropped = m_waiting.size() - kMaxWaiting;
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<long>(dropped));
        for (size_t& end : m_batchEnds) {
            end = end > dropped ? end - dropped : 0;
        }
        DropEmptyBatches();
        ReportUnstored(dropped, "the passing file has not taken passings for too long");
    }
}

// An end equal to the one before it marks a batch that lost all its passings: 0, 1, 1, 4 becomes
// 1, 4. Without this the clients would get a message for each batch that no longer exists.
void CDMPassingList::DropEmptyBatches() {
    size_t previous = 0;
    std::erase_if(m_batchEnds, [&previous](size_t end) {
        const bool empty = end == previous;
        previous = end;
        return empty;
    });
}

void CDMPassingList::LimitWaiting() {
    // Cannot go below zero, because CountRecords caps m_count and this method keeps every append
    // within the room left.
    const size_t room = kMaxCount - m_count;
    if (room >= m_waiting.size()) {
        return;
    }
    // Past this the ids would reach the one that means "no passing".
    ReportUnstored(m_waiting.size() - room, "the passing file holds the most passings it can");
    // Here the newest passings go, unlike in HoldPassings, as the earlier ones still fit. With
    // room for 2, the ends 1, 3, 5 become 1, 2, 2 and then 1, 2.
    m_waiting.resize(room);
    for (size_t& end : m_batchEnds) {
        end = std::min(end, room);
    }
    DropEmptyBatches();
}

// Stores everything that waits in one append, then forwards it batch by batch. After a failure the
// queue stays as it is for the next call. The file's name is checked even when nothing waits, so a
// deleted file is also restored in quiet times.
bool CDMPassingList::RetryWaiting() {
    if (IsOpen() && !KeepFileAtPath()) {
        return false;
    }
    if (m_batchEnds.empty()) {
        return true;
    }
    if (!IsOpen() && !Reopen()) {
        return false;
    }
    LimitWaiting();
    // There were batches but no room for any of them; they are lost, so this is not a success.
    if (m_waiting.empty()) {
        return false;
    }
    // Ids are given only now, because reopening can change m_count and limiting can shorten the
    // queue. After a failed append the next attempt numbers the passings again, so no id is used
    // up.
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        m_waiting[i].SetId(m_count + static_cast<uint32_t>(i));
    }
    const int error = AppendRecords(m_waiting);
    if (error != 0) {
        ReportWriteFailure(error);
        return false;
    }
    WritingAgain();
    std::vector<CDMPassing> stored;
    // The queue is emptied before the run and the clients see the passings, so any passing held
    // during the forwarding starts a new queue and is not mixed with those already stored.
    stored.swap(m_waiting);
    std::vector<size_t> ends;
    ends.swap(m_batchEnds);
    size_t begin = 0;
    for (const size_t end : ends) {
        // Each batch is forwarded on its own, as it was handed in: the ends 3 and 5 give the
        // passings 0 to 2 and then 3 to 4.
        ForwardToActiveRun(std::span<CDMPassing>(stored).subspan(begin, end - begin));
        begin = end;
    }
    // A competitor the run added for a passing of an unknown transponder is stored with the
    // passing, not only at the run's next save.
    if (CDMRun* run = m_owner.GetActiveRun(); run != nullptr && run->IsChanged()) {
        m_owner.CommitStoredObjects();
    }
    return true;
}

void CDMPassingList::ForwardToActiveRun(std::span<CDMPassing> stored) {
    // Without an active run the passings stay in the file only.
    CDMRun* run = m_owner.GetActiveRun();
    if (run == nullptr) {
        return;
    }
    DMPassings taken;
    taken.runId = run->GetId();
    for (CDMPassing& passing : stored) {
        if (run->OnNewPassing(passing)) {
            // Copied after the run's call, so the clients get the passing as that call left it.
            taken.passings.push_back(passing);
        }
    }
    // Sent even when the run took none: the clients learn the passings were stored.
    CMessage message(DM_AddPassings, 0, 0, 0);
    taken.WriteTo(message);
    m_owner.SendToClients(message);
}

// Speaks only on the change from failing to working, so ordinary appends stay silent.
void CDMPassingList::WritingAgain() {
    if (!m_failing) {
        return;
    }
    m_failing = false;
    const std::string text = "Passings.data takes passings again; every waiting passing is stored.";
    Log("failwrite", text, CDataManager::kLevelError);
    CUserNotices::PostMessageBox(text, "Passings stored again", 0);
}

// True when the open file is the one found under its name. While a rewrite keeps failing,
// m_detached stays set: later calls then skip the check and the notice and go straight to another
// attempt.
bool CDMPassingList::KeepFileAtPath() {
    if (!m_detached && IsFileAtPath()) {
        return true;
    }
    if (!m_detached) {
        m_detached = true;
        const std::string text =
            "Passings.data was deleted or replaced while the server used it. It is written anew "
            "from the " + std::to_string(m_count) + " passings the server holds; new passings wait "
            "until it is.";
        Log("failwrite", text, CDataManager::kLevelError);
        CUserNotices::PostMessageBox(text, "Passing file replaced", 0);
    }
    const int error = RewriteFileAtPath();
    if (error != 0) {
        ReportWriteFailure(error);
        return false;
    }
    m_detached = false;
    Log("failwrite",
        "Passings.data was written anew; it holds all " + std::to_string(m_count) + " passings.",
        CDataManager::kLevelError);
    WritingAgain();
    return true;
}

// On Unix a deleted or replaced file stays usable through its open descriptor. Writes to it would
// succeed and still vanish when it is closed, so the name has to be checked separately.
bool CDMPassingList::IsFileAtPath() {
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    struct stat open {};
    if (files.FileStat(m_fd, open) != 0) {
        // Nothing to tell by; a write that fails shows a broken file.
        return true;
    }
    if (open.st_nlink == 0) {
        return false;
    }
    struct stat named {};
    if (files.Stat(m_owner.GetDataFolder().PathOf(kFileName), named) != 0) {
        // Only a missing name counts as gone. Any other error says nothing about the file, and a
        // rewrite is not started on such ground.
        return errno != ENOENT;
    }
    // Inode numbers are unique only within one device, so both values have to match.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Copies the records out of the open descriptor, which still reaches them without a name, into a
// temporary file that then takes the name. Until the final exchange m_fd remains the old file.
int CDMPassingList::RewriteFileAtPath() {
    CDataFolder& folder = m_owner.GetDataFolder();
    CDataFileOperations& files = folder.Operations();
    const std::string path = folder.PathOf(kFileName);
    const std::string temporary = folder.PathOf(kConvertedFileName);
    // Opened for reading too, because this descriptor becomes m_fd and serves all later reads.
    const int target = files.Open(temporary, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (target < 0) {
        return errno;
    }
    // The error is passed by value, so errno is read before the close and the unlink can change
    // it.
    const auto fail = [&](int error) {
        files.Close(target);
        files.Unlink(temporary);
        return error;
    };
    m_readBuffer.resize(static_cast<size_t>(kReadChunkRecords) * kRecordSize);
    // The version word and every whole record: what anyone was ever told of.
    const off_t end = SeekRecord(m_count);
    // Source and target use the same offset, so every record keeps its position and with it its
    // id. A piece is at most 16384 * 60 = 983040 bytes.
    for (off_t at = 0; at < end;) {
        const auto piece =
            static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(m_readBuffer.size())));
        int error = ReadAllAt(files, m_fd, m_readBuffer.data(), piece, at);
        if (error == 0) {
            error = WriteAll(target, m_readBuffer.data(), piece, at);
        }
        if (error != 0) {
            return fail(error);
        }
        at += static_cast<off_t>(piece);
    }
    if (files.DataSync(target) != 0) {
        return fail(errno);
    }
    struct stat named {};
    // A rename silently replaces what has the name, so anything found there is moved away first.
    if (files.Stat(path, named) == 0) {
        // Whatever took the name is not the server's passing file; it is kept, not overwritten.
        std::string aside;
        const int error = folder.SetAside(path, aside);
        if (error != 0) {
            return fail(error);
        }
        Log("failwrite", "The file that replaced Passings.data was set aside as [ " + aside + " ].",
            CDataManager::kLevelError);
    }
    if (files.Rename(temporary, path) != 0) {
        return fail(errno);
    }
    // The old descriptor was the only way to the passings until now; it is closed only once the
    // new file has the name.
    files.Close(m_fd);
    m_fd = target;
    return folder.SyncFolderOf(path);
}

// Tells of the first failure only. Each later batch would fail in the same way, so silence lasts
// until m_failing is cleared by a successful write or conversion.
void CDMPassingList::ReportWriteFailure(int error) {
    if (m_failing) {
        return;
    }
    m_failing = true;
    const std::string path = m_owner.GetDataFolder().PathOf(kFileName);
    Log("failwrite",
        "Failed to write [ " + path + " ] (" + ErrorText(error) + "). " +
            std::to_string(m_waiting.size()) +
            " passings are not stored yet; they are kept and written with the next passings.",
        CDataManager::kLevelError);
    CUserNotices::PostMessageBox("Passings cannot be written to " + path + " (" +
                                     ErrorText(error) + "). They are kept until the file takes them.",
                                 "Passings not stored", 0);
}

// With a count of 0 it announces that storing is off; otherwise it says how many passings are
// lost, as in "3 passings are lost: ...". The log gets every case, while the message box for
// losses is held back to one per interval.
void CDMPassingList::ReportUnstored(size_t passings, const char* why) {
    std::string text = "No passing is stored: " + std::string(why) + ".";
    if (passings != 0) {
        text = std::to_string(passings) + (passings == 1 ? " passing is" : " passings are") +
               " lost: " + why + ".";
    }
    Log("failwrite", text, CDataManager::kLevelError);
    if (passings == 0) {
        CUserNotices::PostMessageBox(text, "Passings not stored", 0);
        return;
    }
    // Lost passings need the operator every time; a stream of them tells once a minute.
    const int64_t now = CClock::Current().GetCounterTimeUs();
    // The optional is empty before the first loss, so that one is shown at once. The time moves on
    // only when a notice is shown; a steady stream of losses therefore still gives one per
    // interval.
    if (m_lossNoticeUs && now - *m_lossNoticeUs < kLossNoticeIntervalUs) {
        return;
    }
    m_lossNoticeUs = now;
    CUserNotices::PostMessageBox(text, "Passings lost", 0);
}

// ---------------------------------------------------------------------------------------------
// Messages

std::unique_ptr<CMessage> CDMPassingList::HandleMessage(CMessage& message) {
    // There is no direct reply: the outcome of both messages goes to the clients through
    // SendToClients, and other ids are ignored.
    switch (message.GetId()) {
        case DM_AddPassings:
            HandleAddPassings(message);
            break;
        case DM_ModifyPassings:
            ModifyPassings(message);
            break;
        default:
            break;
    }
    return nullptr;
}

void CDMPassingList::HandleAddPassings(CMessage& message) {
    DMPassings added;
    if (!added.ReadFrom(message)) {
        m_owner.RefuseMessage(message, "passing");
        return;
    }
    // The ids the console chose give way to the file's.
    StorePassings(added.passings);
}

void CDMPassingList::ModifyPassings(CMessage& message) {
    // A change written to a file that lost its name would be gone at the next start.
    if (!IsOpen() || !KeepFileAtPath()) {
        return;
    }
    // Each change is checked and written over its own record independently, so one that is skipped
    // does not stop the rest. The answer lists only those that reached the file.
    DMPassings changes;
    if (!changes.ReadFrom(message)) {
        m_owner.RefuseMessage(message, "passing modification");
        return;
    }
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    DMPassings answer;
    answer.runId = changes.runId;
    for (const CBasePassing& read : changes.passings) {
        CDMPassing change(read);
        const uint32_t id = change.GetId();
        CDMPassing old(id);
        if (id >= m_count || !ReadPassing(id, old)) {
            continue;
        }
        if (change.IsDecoderPassing()) {
            // What the decoder saw stays: only the passing's use may change.
            change.SetTransponderCode(old.GetTransponderCode());
        }
        int64_t rtcShift = 0;
        int64_t utcShift = 0;
        // A plain subtraction of two far-apart 64-bit times would overflow, which is undefined for
        // signed values; the checked form turns that into a refusal.
        if (__builtin_sub_overflow(change.GetRtcTime(), old.GetRtcTime(), &rtcShift) ||
            __builtin_sub_overflow(change.GetUtcTime(), old.GetUtcTime(), &utcShift)) {
            Log("passingmodify",
                "Passing " + std::to_string(id) +
                    " not modified: its new time lies out of range of the stored one",
                CDataManager::kLevelError);
            continue;
        }
        char line[256];
        // The text is built while old and new values are at hand but logged only after the write,
        // so the log names no change that failed. Longer text is cut to the buffer.
        std::snprintf(line, sizeof line,
                      "Passing %u modified [TX=%u]: b=0x%02x (0x%02x), cb=0x%02x (0x%02x), "
                      "dRTC=%s, dUTC=%s",
                      id, change.GetTransponder(), change.GetBits(), old.GetBits(),
                      change.GetCalculatedBits() & 0xFF, old.GetCalculatedBits() & 0xFF,
                      SpanText(rtcShift).c_str(), SpanText(utcShift).c_str());
        CVxBuffer record(kRecordSize);
        change.Write(record);
        const int error = WriteAll(record.GetData(), record.GetLength(), SeekRecord(id));
        if (error != 0) {
            ReportWriteFailure(error);
            continue;
        }
        Log("passingmodify", line, CDataManager::kLevelInfo);
        std::vector<CDMRun*> runs;
        m_owner.CollectRunsMatching(id, runs);
        // The clients hear of the passing as the run holds it: a manual passing the operator
        // gave a transponder reaches the result manager with its competitor, which it would
        // otherwise never get.
        CDMPassing reported = change;
        for (CDMRun* run : runs) {
            // When several runs hold the passing, the last one that returns it decides what the
            // clients hear; if none does, they get the change as written.
            if (const std::optional<CDMPassing> placed = run->OnPassingModified(change)) {
                reported = *placed;
            }
        }
        answer.passings.push_back(reported);
    }
    // One sync covers all the changes of the message, in place of one for each record.
    if (!answer.passings.empty() && m_syncOnStore && files.DataSync(m_fd) != 0) {
        // The changes are in the file but maybe not on the disk yet; they are reported as made.
        ReportWriteFailure(errno);
    }
    CMessage changed(DM_ModifyPassings, 0, 0, 0);
    answer.WriteTo(changed);
    // Goes out even with no passing in it, when every change was skipped.
    m_owner.SendToClients(changed);
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CDMPassingList::ResolveIdRange(uint32_t& first, uint32_t& last) const {
    // Fits the range to the stored ids and tells whether it had to change. With 100 passings, 90
    // to 200 becomes 90 to 99, and 150 to 200 becomes 99 to 99. For an empty file it returns false
    // and leaves the range as it was, so callers check m_count themselves.
    if (m_count == 0) {
        return false;
    }
    const uint32_t firstAsked = first;
    const uint32_t lastAsked = last;
    last = std::min(last, m_count - 1);
    first = std::min(first, last);
    return first != firstAsked || last != lastAsked;
}

// On failure the given passing keeps what it held.
bool CDMPassingList::ReadPassing(uint32_t id, CDMPassing& passing) {
    std::vector<CDMPassing> one;
    if (!ReadPassingRange(id, id, one) || one.empty()) {
        return false;
    }
    passing = one.front();
    return true;
}

// Adds to what the vector already holds. When the file gives out midway, the result is false but
// the passings read so far stay in it.
bool CDMPassingList::ReadPassingRange(uint32_t first, uint32_t last,
                                      std::vector<CDMPassing>& passings) {
    // The same conditions ForEachPassing checks, so that an invalid range cannot reserve a huge
    // amount of memory before it is refused.
    if (IsOpen() && first <= last && last < m_count) {
        passings.reserve(passings.size() + (size_t{last} - first + 1));
    }
    return ForEachPassing(first, last,
                          [&passings](const CDMPassing& passing) { passings.push_back(passing); });
}

// Calls take in id order. False means an invalid range, in which case nothing was taken, or a read
// that stopped early, in which case the whole records before that point were.
bool CDMPassingList::ForEachPassing(uint32_t first, uint32_t last,
                                    const std::function<void(const CDMPassing&)>& take) {
    if (!IsOpen() || first > last || last >= m_count) {
        return false;
    }
    CDataFileOperations& files = m_owner.GetDataFolder().Operations();
    // The kept buffer is taken for this read: one that `take` starts meanwhile reads into its own.
    std::vector<uint8_t> block = std::move(m_readBuffer);
    const uint64_t total = static_cast<uint64_t>(last) - first + 1;
    const size_t room =
        static_cast<size_t>(std::min<uint64_t>(total, kReadChunkRecords)) * kRecordSize;
    if (block.size() < room) {
        block.resize(room);
    }
    bool whole = true;
    uint64_t next = first;
    while (whole && next <= last) {
        // A range of 20000 passings is read as one piece of 16384 and one of 3616.
        const uint32_t records =
            static_cast<uint32_t>(std::min<uint64_t>(last - next + 1, kReadChunkRecords));
        const size_t bytes = size_t{records} * kRecordSize;
        size_t got = 0;
        // A read may return less than asked, so it is continued from got; an error or the end of
        // the file leaves got short, which ends the outer loop too.
        while (got < bytes) {
            const ssize_t done =
                files.ReadAt(m_fd, block.data() + got, bytes - got,
                             SeekRecord(static_cast<uint32_t>(next)) + static_cast<off_t>(got));
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                break;
            }
            got += static_cast<size_t>(done);
        }
        // Only whole records are taken: 150 bytes give two passings, and the 30 bytes left over
        // are ignored.
        for (size_t i = 0; i < got / kRecordSize; ++i) {
            // A fresh passing for each record, because reading leaves the time of day, the
            // competitor and the calculated bits alone; a reused one would carry them over from
            // the record before.
            CDMPassing passing(0);
            passing.ReadRecord(block.data() + i * kRecordSize);
            take(passing);
        }
        whole = got == bytes;
        next += records;
    }
    // A nested read may have left its own buffer in the member meanwhile; the larger of the two is
    // kept.
    if (block.capacity() > m_readBuffer.capacity()) {
        m_readBuffer = std::move(block);
    }
    return whole;
}

// Always gives an answer: an empty file yields one without passings, and after a failed read it
// holds those that could be read.
std::unique_ptr<CMessage> CDMPassingList::AnswerFileRange(CMessage& request, uint32_t first,
                                                          uint32_t last) {
    std::vector<CDMPassing> passings;
    if (m_count != 0) {
        ResolveIdRange(first, last);
        // Too long a range loses its beginning, so the newest passings are the ones sent. With a
        // limit of 1000, for example, 0 to 4999 would become 4000 to 4999.
        if (last - first >= kMaxAnswerPassings) {
            first = last - (kMaxAnswerPassings - 1);
        }
        if (!ReadPassingRange(first, last, passings)) {
            Log("datamanager",
                "Passings " + std::to_string(first) + " to " + std::to_string(last) +
                    " could not all be read from Passings.data; the answer holds the " +
                    std::to_string(passings.size()) + " that were.",
                CDataManager::kLevelError);
        }
    }
    for (CDMPassing& passing : passings) {
        // The file holds no calculated bits, so the passing bits have to take their place before
        // the clients see the passing.
        passing.ResetCalculatedBits();
    }
    auto answer = std::make_unique<CMessage>(DM_GetPassings, request);
    // A range of the file belongs to no run.
    CRunPassingsForm::Write(*answer, 0xFFFFFFFF, passings);
    return answer;
}
