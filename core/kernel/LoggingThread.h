#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/ZelMessageThread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class CKernelLogItem;
class CLogItem;
class CMessage;

// The logging service: writes the log items of every process into one text file per day in
// the data folder's "Log" folder, hands each written item back to the kernel for the modules,
// writes error reports beside the log and answers log requests. Only the server starts it; a
// service that is not started deletes what it is sent. Only its own thread touches the file.
//
// Each line is written through to the system at once, so a process that dies loses none; the
// file is synced to the disk at most once a second (at the first line written a second or more
// after the last sync) and when it is closed, so that a burst of lines costs one sync, not one
// each.
class CLoggingThread : public CZelMessageThread {
public:
    static constexpr uint16_t kMessageLogRequest = KernelMessageId::kLogRequest;
    static constexpr uint16_t kMessageLogItem = KernelMessageId::kLogItem;
    static constexpr uint16_t kMessageRelayToModules = KernelMessageId::kRelayToModules;
    static constexpr uint16_t kMessageRelayToProcesses = KernelMessageId::kRelayToProcesses;

    // kernel: receives the written items and the answers; it outlives the service. The log
    // folder is the process package's data folder followed by "Log/"; times and day changes come
    // from the process clock.
    explicit CLoggingThread(CZelMessageQueue& kernel);
    ~CLoggingThread() override;

    const std::string& GetLogFolder() const { return m_logFolder; }

protected:
    void OnThreadStart() override;
    void OnThreadEnd() override;
    void HandleMessage(std::unique_ptr<CMessage> message) override;

private:
    bool OpenLogFile();
    void CloseLogFile();
    // Writes the item's line, opening the file first when none is open and the next day's file
    // when the day has changed; whether the line was written.
    bool WriteItem(const CLogItem& item);
    bool WriteLine(const CLogItem& item);
    // Syncs the lines written since the last sync: when `due` is unset, only once a second has
    // passed since it. False when the sync failed.
    bool SyncLines(bool due);
    void WriteHeaderLine(const std::string& category, const std::string& value);
    void ForwardItem(CLogItem& item);
    void HandleLogItem(CMessage& message);
    void HandleLogRequest(CMessage& message);
    void HandleErrorReport(CMessage& message);
    // The first line of the file as an item; false when there is none or it can't be read.
    bool ReadFirstItem(CKernelLogItem& item);

    CZelMessageQueue& m_kernel;
    std::string m_logFolder;
    // The rest belongs to the service's thread.
    CFileHandle m_logFile;
    int32_t m_currentDay = 0;
    bool m_openFailureReported = false;
    bool m_writeFailureReported = false;
    bool m_unsynced = false;
    std::chrono::steady_clock::time_point m_lastSync;
};
