#pragma once

#include "server/data/DMPassing.h"
#include "server/data/DataVersion.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CBasePassing;
class CDataManager;
class CMessage;

// Every passing the server ever accepted, for all runs together, in "Passings.data": a version
// word, then one 60-byte record per passing, the passing's id being its record index. Nothing
// is kept in memory but the open file and the number of whole records; runs refer to their
// passings by ranges of ids.
//
// A batch is written whole at its 64-bit offset with checked writes and, unless the server's
// "PassingFileSync" setting is 0, synced to the disk before anything reports it, so every
// passing a client has heard of survives a killed process or a power cut. The count moves only
// over records that were written: a batch that could not be written is kept and written again
// ahead of the next one (a full disk loses nothing once room is made), and its torn bytes are
// cut off. A file cut in the middle of a record is trimmed to whole records when loaded.
//
// Used only on the data manager's thread.
class CDMPassingList {
public:
    static constexpr uint32_t kVersion = DataVersion::kPassingFile;
    static constexpr const char* kFileName = "Passings.data";
    static constexpr const char* kOlderFileName = "Passings.dat";
    // An older release's file is converted into this one, which then takes the current name.
    static constexpr const char* kConvertedFileName = "Passings.new";
    // Records converted at a time: older files are read and the new one written in pieces.
    static constexpr uint32_t kConversionRecords = 16384;
    static constexpr const char* kListName = "Passings";
    static constexpr const char* kSyncSetting = "PassingFileSync";
    // The id 0xFFFFFFFF means "no passing" in ranges and requests: appending stops before it.
    static constexpr uint32_t kMaxCount = 0xFFFFFFFF;
    // A file answer carries at most the newest this many passings of the range asked for.
    static constexpr uint32_t kMaxAnswerPassings = 10000;
    // Passings waiting for the file to take them again; beyond this the oldest are given up
    // (and logged) so that a file that never recovers cannot use up the memory.
    static constexpr size_t kMaxWaiting = 200000;

    explicit CDMPassingList(CDataManager& owner);
    ~CDMPassingList();
    CDMPassingList(const CDMPassingList&) = delete;
    CDMPassingList& operator=(const CDMPassingList&) = delete;

    // Opens the file, making it in a data folder that has none. An older release's file (its
    // older name alone, or an older version word) is converted first; a newer one, or one whose
    // conversion failed, leaves the list without a file, logged at level 10. A file the system
    // does not let the server open (another user's, a read-only file system) is tried again on
    // every store and timer tick, and passings wait for it as for a full disk, with the operator
    // told. True when the list has its file.
    bool Load();
    // Closes the file (a restore replaces it); the count becomes 0.
    void CloseFile();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether the list has its file, trying once more to open one that could not be opened
    // before: the operator may have mended it since.
    bool OpenIfWaiting() { return IsOpen() || Reopen(); }
    // Whether passings wait for a file that could not be opened, to be opened again.
    bool IsWaitingForFile() const { return m_fd < 0 && m_reopen; }
    // Number of stored passings: the id the next one gets.
    uint32_t GetCount() const { return m_count; }
    // Passings of failed batches not written yet.
    size_t GetWaitingCount() const { return m_waiting.size(); }
    static constexpr uint32_t GetRecordSize() { return CDMPassing::kRecordSize; }
    // Whether a batch is synced to the disk before it is reported (the default).
    bool IsSyncOnStore() const { return m_syncOnStore; }
    void SetSyncOnStore(bool sync) { m_syncOnStore = sync; }

    // DM_AddPassings and DM_ModifyPassings; other ids are ignored. Nothing is answered.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message);
    // A console's passings: read whole first; a message that ends early stores nothing.
    void HandleAddPassings(CMessage& message);
    // Stores copies of the passings at the end of the file with the next ids, then offers them
    // to the active run and tells every client. False when they could not be written (they
    // wait for the next batch).
    bool StorePassings(const std::vector<CBasePassing>& passings);
    // Takes copies of the passings as a batch of their own that the next store writes together
    // with every batch held before it: one write and one sync for the group. Nothing is stored,
    // offered to a run or told to a client until then.
    void HoldPassings(const std::vector<CBasePassing>& passings);
    // Writes every waiting batch (held ones and those of failed writes) in one go, then offers
    // each batch to the active run and tells every client of it, batch by batch, as if each had
    // been stored on its own; true when none is waiting any more. First makes sure the open
    // file is still the one at its path (see KeepFileAtPath).
    bool RetryWaiting();
    // DM_ModifyPassings: stored passings changed in place (a decoder passing keeps its
    // transponder), then the changed ones to every client.
    void ModifyPassings(CMessage& message);

    // Clamps a request for ids first..last to the stored passings (last 0xFFFFFFFF: the newest;
    // first above last: last alone); whether either changed. False with nothing stored.
    bool ResolveIdRange(uint32_t& first, uint32_t& last) const;
    // Reads the passings first..last (both stored ids, first <= last) into passings, appended
    // in id order. False, with what was read kept, when the file failed part-way.
    bool ReadPassingRange(uint32_t first, uint32_t last, std::vector<CDMPassing>& passings);
    // The same, each passing handed to `take` as it is read: a run's million passings are never
    // held at once.
    bool ForEachPassing(uint32_t first, uint32_t last,
                        const std::function<void(const CDMPassing&)>& take);
    bool ReadPassing(uint32_t id, CDMPassing& passing);
    // The answer to DM_GetPassings for the whole file (run id -1): the newest at most 10,000
    // passings of the range asked for, their calculated bits being their passing bits.
    std::unique_ptr<CMessage> AnswerFileRange(CMessage& request, uint32_t first, uint32_t last);

    // Where record index's record begins.
    static off_t SeekRecord(uint32_t index) {
        return static_cast<off_t>(sizeof(uint32_t)) +
               static_cast<off_t>(index) * static_cast<off_t>(CDMPassing::kRecordSize);
    }

private:
    // Opens the data folder's file for reading and writing, making it when missing; the
    // version word is in version (kVersion for a new file). False when it cannot be used.
    bool OpenFile(const std::string& path, uint32_t& version);
    // A file that could not be opened: loaded again once the system lets it be opened; true
    // when the list has its file.
    bool Reopen();
    // A file deleted or replaced under the server is noticed: what the open file holds (every
    // passing ever reported) is written to a new file at the path, which the list then uses,
    // and a replacing file is set aside first. The operator is told. False while that cannot be
    // done: passings then wait, as for a full disk, and the open file is kept as the copy.
    bool KeepFileAtPath();
    // Whether the open file is the one the path names and still has a name.
    bool IsFileAtPath();
    // Writes the open file's whole records to a new file that takes the path; 0 or the errno.
    int RewriteFileAtPath();
    // Writing works again after failures: logged once.
    void WritingAgain();
    // Counts the whole records; a torn tail is cut off and logged.
    bool CountRecords();
    // Converts the data folder's file of that name, of an older release (the layout follows from
    // its version word), into Passings.data in the current layout and opens it. The records are
    // written to Passings.new, which is synced and renamed into place; an older Passings.data is
    // first renamed to the older name, and the older file then moves to the backup folder. Every
    // step is checked: a failure leaves the older file as it was (or takes it back), removes
    // Passings.new, is logged, and the list stays without a file.
    bool ConvertFile(const char* sourceName);
    // The records of the older file into the new one, piece by piece; 0 or the errno. dropped
    // is the count of bytes of an unfinished last record.
    int ConvertRecords(int source, int target, uint32_t version, uint64_t& converted,
                       uint64_t& dropped);
    void ConversionFailed(const std::string& what, int error);
    // Writes the records at the end of the file and syncs them; the count moves when all of
    // them are on the disk. Otherwise the torn bytes are cut off again and the error returned.
    int AppendRecords(const std::vector<CDMPassing>& passings);
    int WriteAll(const void* data, size_t size, off_t offset);
    int WriteAll(int fd, const void* data, size_t size, off_t offset);
    // Offers the stored passings to the active run and tells every client.
    void ForwardToActiveRun(std::span<CDMPassing> stored);
    // Gives up the oldest waiting passings past the limit and, when the file nears its last id,
    // the newest that would take it.
    void LimitWaiting();
    // Forgets batches left without passings by the limits: nobody is told of them.
    void DropEmptyBatches();
    // A write to the file failed: logged at level 10 and shown to the operator, once for each
    // run of failures; the log line again when the file takes passings once more.
    void ReportWriteFailure(int error);
    // Passings that cannot be stored: a log line at level 10 each time, and a notice to the
    // operator, at most one a minute while passings keep being lost.
    void ReportUnstored(size_t passings, const char* why);
    void Log(const char* category, const std::string& text, uint8_t level);

    CDataManager& m_owner;
    int m_fd = -1;
    uint32_t m_count = 0;
    bool m_syncOnStore = true;
    bool m_failing = false;  // the last write to the file failed
    bool m_reopen = false;   // the file could not be opened: passings wait for it
    bool m_detached = false;  // the open file lost its path: it is being written anew
    static constexpr int64_t kLossNoticeIntervalUs = 60'000'000;
    // When the operator was last told of lost passings (process clock).
    std::optional<int64_t> m_lossNoticeUs;
    // Passings not written yet, oldest first, and where each batch of them ends: a batch is told
    // to the clients in one message, as it came.
    std::vector<CDMPassing> m_waiting;
    std::vector<size_t> m_batchEnds;
    // The bytes of the last read of the file, kept for the next one: a fresh megabyte for every
    // read would be paged in again each time.
    std::vector<uint8_t> m_readBuffer;
};
