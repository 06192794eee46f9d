#pragma once

#include "core/kernel/K5Parser.h"
#include "core/model/ModifyPassing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

class CBasePassing;
class CK5Record;
class CRMComm;
class CRun;

// Reads the passings a decoder stored in files of K5 records (from its memory stick) and adds
// those of a chosen time window to one run, as if the run had been timed live: a green flag
// opens the window, the passings follow, an extra flag closes it, and the run ends stopped.
//
// The files are read on a worker thread. The busy flag, the progress and the stop flag are the
// only members both threads touch; everything else the worker fills is read by the wizard only
// after the busy flag has dropped, which publishes it (release and acquire). The importer stops
// and joins its worker before it goes, whichever thread's work is under way.
class CPassingImport : public CK5Parser {
public:
    // The size of the pieces a file is handed to the parser in.
    static constexpr size_t kPieceSize = 1024;
    // The decoder's reserved transponders (test and marker codes); no passing is made of them.
    static constexpr uint32_t kFirstReservedTransponder = 9990;
    static constexpr uint32_t kLastReservedTransponder = 9999;
    // The start/finish timeline the imported passings are put on.
    static constexpr uint32_t kStartFinishTimeline = 257;
    // The flag passings' type bits (a passing of type 4) and the flags' calculated bits.
    static constexpr uint8_t kFlagPassingBits = 0x10;
    static constexpr uint32_t kGreenFlag = 1;
    static constexpr uint32_t kExtraFlag = 24;
    // The record kind of a passing, and the field that names its decoder.
    static constexpr uint16_t kPassingRecord = 1;
    static constexpr uint8_t kDecoderIdField = 129;

    enum class AddResult {
        kAdded,
        // This run or another one is running: nothing was changed.
        kRunRunning,
        // The run's passings have not come from the server yet, so duplicates cannot be told.
        kRunPassingsPending,
        // The run or the server is gone.
        kNoRun,
    };

    CPassingImport();
    // Stops the worker and waits for it first, as a last resort: an owner stops it before it
    // destroys the importer, since the worker calls the parser's record operation until it has
    // stopped.
    ~CPassingImport() override;

    // The comm facade and the run that receives the passings; neither is owned. Asks the
    // server for the run's passings, against which AddToRun skips the passings already there.
    // The value is kept and not used.
    void Attach(CRMComm* comm, CRun* run, int32_t value);
    // One or more full paths joined by ";". Not while the worker runs.
    void SetFileList(const std::string& files) { m_fileList = files; }
    const std::string& GetFileList() const { return m_fileList; }

    // Starts the worker on the file list; busy from this call on until the worker is done.
    // Nothing when a worker was started before.
    void Start();
    // Asks the worker to stop after the piece it is parsing and waits for it. Any thread but
    // the worker's.
    void Stop();
    // The worker's body: reads every file of the list.
    void ReadFiles();

    // Any thread.
    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
    double GetProgress() const { return m_progress.load(std::memory_order_relaxed); }

    // What was read; only while the importer is not busy.
    const std::deque<CModifyPassing>& GetPassings() const { return m_passings; }
    // The files skipped (missing, unreadable or empty, or failed while read), in list order.
    const std::vector<std::string>& GetSkippedFiles() const { return m_skippedFiles; }
    // Passing records dropped because a field was shorter than its value.
    size_t GetDroppedRecords() const { return m_droppedRecords; }

    // Both ends belong to the window; microseconds of local time since 1970.
    void SetTimeWindow(int64_t from, int64_t to);
    int64_t GetWindowFrom() const { return m_from; }
    int64_t GetWindowTo() const { return m_to; }
    bool IsInTimeWindow(const CBasePassing& passing) const;

    // Adds the window's passings to the run in one batch (see the class comment); user interface
    // thread, once the importer is not busy. The counts are of this call.
    AddResult AddToRun();
    size_t GetAddedCount() const { return m_added; }
    size_t GetSkippedCount() const { return m_skipped; }

    // The local time of day of a UTC time in microseconds, with the zone's offset at that
    // instant (summer time included).
    static int64_t UtcToLocalUs(int64_t utcUs);

protected:
    void OnRecords(uint32_t context) override;
    // Makes a read passing of a passing record; none for a reserved transponder.
    void AddPassingRecord(uint32_t decoderId, CK5Record& record);
    // Whether Stop was asked for; the worker looks between the pieces it parses.
    bool IsStopRequested() const { return m_stop.load(std::memory_order_relaxed); }

private:
    // Reads one file whole and parses it; false when it is skipped.
    bool ReadFile(const std::string& path);

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0xFFFFFFFFu;
    int32_t m_value = 0;
    std::string m_fileList;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_progress{0.0};
    std::thread m_worker;
    // A deque: 100,000 passings grow it without ever holding two copies.
    std::deque<CModifyPassing> m_passings;
    std::vector<std::string> m_skippedFiles;
    size_t m_droppedRecords = 0;
    int64_t m_from = 0;
    int64_t m_to = 0;
    size_t m_added = 0;
    size_t m_skipped = 0;
};
