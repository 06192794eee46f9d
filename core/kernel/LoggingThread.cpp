/*
 * Handles log items, error reports and log requests one after another on the service's own thread.
 * Items and reports go through WriteItem, which opens the day's file when needed, and only a line
 * that was written is passed on by ForwardItem. Requests read the top of the same open file, so
 * its position is shared state and has to be back at the end before the next line is written.
 * Failures to open or write are shown to the user once, until a success resets the flag.
 */
#include "core/kernel/LoggingThread.h"

#include "core/foundation/Clock.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/UserNotices.h"
#include "core/foundation/UserNotifier.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/Message.h"

#include <sys/stat.h>

#include <charconv>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kMicrosPerDay = 86'400'000'000;
constexpr uint8_t kHeaderPriority = 200;
constexpr uint8_t kReportNoticePriority = 1;
constexpr int kRequestReadBytes = 4096;

int64_t ClockNowUs() {
    return CClock::Current().GetClockTimeUs();
}

// Days since the epoch, rounded down. Division truncates towards zero, so a negative remainder
// takes one more off: -1 microsecond is day -1, not day 0.
int32_t DayNumber(int64_t localTimeUs) {
    return static_cast<int32_t>(localTimeUs / kMicrosPerDay - (localTimeUs % kMicrosPerDay < 0));
}

// "%Y-%m-%d" of a local time (broken down without zone correction).
std::string FormatDate(int64_t localTimeUs) {
    const time_t seconds = static_cast<time_t>(localTimeUs / 1'000'000);
    tm broken{};
    gmtime_r(&seconds, &broken);
    char text[32];
    const size_t length = strftime(text, sizeof text, "%Y-%m-%d", &broken);
    return std::string(text, length);
}

void CreateFolder(const std::string& folder) {
    // One level; an existing folder or a failure shows when the file is opened.
    mkdir(folder.c_str(), 0755);
}

std::string ShortName() {
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetShortName() : std::string();
}

// Keeps empty columns, so n tabs give n + 1 entries: "a\t\tb" becomes "a", "" and "b", and an
// empty line gives one empty entry. ReadFirstItem relies on this for its column count.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> columns;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return columns;
        }
        start = tab + 1;
    }
}

// Succeeds only when the whole text is one number that fits the type: "12x", an empty text and an
// out-of-range value all fail. On failure value may already have been changed, as with the 12 of
// "12x".
template <typename Number>
bool ParseNumber(const std::string& text, Number& value, int base) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// "H:MM:SS.mmm" as microseconds.
bool ParseTimeOfDay(const std::string& text, int64_t& micros) {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t millis = 0;
    const size_t colon1 = text.find(':');
    // If the first colon is missing, npos + 1 wraps to 0 and the search merely starts over; the
    // npos tests below come before any substr that uses these positions.
    const size_t colon2 = text.find(':', colon1 + 1);
    const size_t point = text.find('.', colon2 + 1);
    if (colon1 == std::string::npos || colon2 == std::string::npos || point == std::string::npos ||
        !ParseNumber(text.substr(0, colon1), hours, 10) ||
        !ParseNumber(text.substr(colon1 + 1, colon2 - colon1 - 1), minutes, 10) ||
        !ParseNumber(text.substr(colon2 + 1, point - colon2 - 1), seconds, 10) ||
        !ParseNumber(text.substr(point + 1), millis, 10)) {
        return false;
    }
    // "1:02:03.004" is 3723 seconds and 4 milliseconds, so 3,723,004,000 microseconds.
    micros = ((hours * 60 + minutes) * 60 + seconds) * 1'000'000 + millis * 1000;
    return true;
}

int32_t ProcessKindOfColumn(const std::string& column) {
    if (column == "Console") {
        return 3;
    }
    // The space belongs to the text that CLogItem::FormatLine writes for this kind; any other
    // text, an empty column included, gives -1.
    if (column == "Server ") {
        return 0;
    }
    return -1;
}

}  // namespace

CLoggingThread::CLoggingThread(CZelMessageQueue& kernel) : m_kernel(kernel) {
    if (const CPackage* package = CPackage::Current()) {
        m_logFolder = JoinPath(package->GetPath(1), "Log/");
    }
    CreateFolder(m_logFolder);
}

CLoggingThread::~CLoggingThread() {
    // The thread has to end here, while the file members and the OnThreadEnd override still exist;
    // in the base class destructor both would be gone.
    Stop();
}

void CLoggingThread::OnThreadStart() {
    // A failure here does not end the service, because WriteItem tries the open again for each
    // item.
    if (OpenLogFile()) {
        DebugPrint("   - Logging service started.\r\n");
    } else {
        DebugPrint("Failed to open log (%s)!", m_logFolder.c_str());
    }
}

void CLoggingThread::OnThreadEnd() {
    // What was posted before the stop still gets into the file.
    while (std::unique_ptr<CMessage> message = GetMessage(false)) {
        HandleMessage(std::move(message));
    }
    DebugPrint("   - Logging service stopped.\r\n");
    // Closing comes after the queue is drained, since WriteItem would open the file again for an
    // item handled later.
    CloseLogFile();
}

// Owns the message for the length of the call: the handlers only borrow it, and it is deleted on
// return, also when its id is unknown.
void CLoggingThread::HandleMessage(std::unique_ptr<CMessage> message) {
    switch (message->GetId()) {
        case kMessageLogRequest:
            HandleLogRequest(*message);
            break;
        case kMessageLogItem:
            HandleLogItem(*message);
            break;
        case kErrorReportMessageId:
            HandleErrorReport(*message);
            break;
        default:
            break;
    }
}

bool CLoggingThread::OpenLogFile() {
    CloseLogFile();
    // The file name and m_currentDay come from this one reading, so they agree even if midnight
    // passes during the open.
    const int64_t now = ClockNowUs();
    const std::string name = m_logFolder + FormatDate(now) + ".log";
    CreateFolder(m_logFolder);
    if (OpenFileForWrite(m_logFile, name, false) != 0) {
        // Told once; every later item tries the open again.
        if (!m_openFailureReported) {
            m_openFailureReported = true;
            CUserNotices::PostMessageBox("Unable to open log file " + name, ShortName(),
                                         kMbIconError);
        }
        return false;
    }
    m_openFailureReported = false;
    m_currentDay = DayNumber(now);
    // New lines go after what the file already holds, so a restart on the same day adds another
    // header block further down.
    SeekFileEnd(m_logFile);

    const CPackage* package = CPackage::Current();
    if (package == nullptr) {
        return true;
    }
    const uint64_t mac = package->GetMacAddress();
    WriteHeaderLine("application", package->GetShortName());
    WriteHeaderLine("release", package->GetVersionText());
    WriteHeaderLine("version", FormatVersion(package->GetVersion(), package->GetBuildNumber()));
    WriteHeaderLine("ipaddress", package->GetIpAddressText());
    WriteHeaderLine("netmask", package->GetNetmaskText());
    // The address is handed over in two parts, its low 32 bits first and the bits above them
    // second.
    WriteHeaderLine("macaddress", FormatMacAddress(static_cast<uint32_t>(mac),
                                                   static_cast<uint32_t>(mac >> 32), false));
    WriteHeaderLine("applicationdir", package->GetPath(0));
    WriteHeaderLine("allusersdir", package->GetPath(1));
    WriteHeaderLine("userdir", package->GetPath(2));
    return true;
}

void CLoggingThread::CloseLogFile() {
    if (m_logFile.IsValid()) {
        // Lines still waiting for their sync are flushed before the handle goes, whatever time has
        // passed since the last one.
        SyncLines(true);
    }
    CloseFile(m_logFile);
}

bool CLoggingThread::SyncLines(bool due) {
    constexpr std::chrono::seconds kSyncInterval{1};
    const auto now = CClock::CounterNow();
    // If the last sync was at 0.0 s, lines written at 0.4 and 0.9 s only stay marked, and a line
    // at 1.2 s syncs all three. Having nothing to do counts as success.
    if (!m_unsynced || (!due && now - m_lastSync < kSyncInterval)) {
        return true;
    }
    m_unsynced = false;
    m_lastSync = now;
    return FlushFile(m_logFile) == 0;
}

// Goes straight to WriteLine: OpenLogFile is still running, and WriteItem could call it again.
void CLoggingThread::WriteHeaderLine(const std::string& category, const std::string& value) {
    WriteLine(CKernelLogItem(category, value, kHeaderPriority, 0));
}

bool CLoggingThread::WriteItem(const CLogItem& item) {
    // The first item, and the first item of a new day, opens that day's file and follows its
    // header block.
    if ((!m_logFile.IsValid() || DayNumber(ClockNowUs()) != m_currentDay) && !OpenLogFile()) {
        return false;
    }
    return WriteLine(item);
}

bool CLoggingThread::WriteLine(const CLogItem& item) {
    const std::string line = item.FormatLine();
    // A short write counts as a failure, just like an error.
    bool written = WriteFileData(m_logFile, line.data(), static_cast<int>(line.size())) ==
                   static_cast<int>(line.size());
    m_unsynced = m_unsynced || written;
    // SyncLines stands first so that it runs even when this write failed, and earlier lines still
    // get their sync. A failed sync makes the result false as well, which keeps the item from
    // being forwarded.
    written = SyncLines(false) && written;
    if (!written && !m_writeFailureReported) {
        m_writeFailureReported = true;
        CUserNotices::PostMessageBox("Unable to write log file " + m_logFolder, ShortName(),
                                     kMbIconError);
    }
    if (written) {
        m_writeFailureReported = false;
    }
    return written;
}

void CLoggingThread::ForwardItem(CLogItem& item) {
    const std::pair<uint16_t, int64_t> relays[] = {{kMessageRelayToModules, kMessageLogItem},
                                                   {kMessageRelayToProcesses, 0x3B}};
    for (const auto& [id, tag] : relays) {
        // PostMessage takes ownership, so each relay needs a message of its own with its own copy
        // of the item.
        auto relay = std::make_unique<CMessage>(id, 0, 0, 0);
        relay->SetRequestTag(tag);
        WriteVxObject(*relay, item);
        m_kernel.PostMessage(std::move(relay));
    }
}

void CLoggingThread::HandleLogItem(CMessage& message) {
    CKernelLogItem item;
    ReadVxObject(message, item);
    // Checked once after all reads; an item that was only partly filled is dropped before it
    // reaches the file or the relays.
    if (message.Failed()) {
        DebugPrint("Log item from module 0x%04X refused: it is cut short.\r\n",
                   static_cast<unsigned>(message.GetSourceModule()));
        return;
    }
    // The sender named by the message replaces the module id stored in the item, and does so
    // before the write, so that the line and the relays agree.
    item.SetModuleId(message.GetSourceModule());
    if (WriteItem(item)) {
        ForwardItem(item);
    }
}

// Parses the line back into the nine columns FormatLine wrote: time, host, process kind, user,
// category, text, priority, module id and hex user field. It moves the file position, which the
// caller must restore, and leaves item untouched on failure.
bool CLoggingThread::ReadFirstItem(CKernelLogItem& item) {
    if (!m_logFile.IsValid() || SeekFile(m_logFile, 0) != 0) {
        return false;
    }
    std::string start(kRequestReadBytes, '\0');
    // One read is enough: a line has at most 1023 bytes, so the end of the first one lies within
    // these 4096.
    const int count = ReadFileData(m_logFile, start.data(), kRequestReadBytes);
    start.resize(count > 0 ? static_cast<size_t>(count) : 0);
    const size_t end = start.find("\r\n");
    if (end == std::string::npos) {
        return false;
    }
    // The line end is left out, because ParseNumber would reject a last column that still carried
    // it.
    const std::vector<std::string> columns = SplitTabs(start.substr(0, end));
    int64_t timeOfDay = 0;
    uint32_t priority = 0;
    uint32_t moduleId = 0;
    uint32_t userField = 0;
    // The limits on priority and module id are tested before the casts below narrow them to 8 and
    // 16 bits.
    if (columns.size() != 9 || !ParseTimeOfDay(columns[0], timeOfDay) ||
        !ParseNumber(columns[6], priority, 10) || priority > 255 ||
        !ParseNumber(columns[7], moduleId, 10) || moduleId > 0xFFFF ||
        !ParseNumber(columns[8], userField, 16)) {
        return false;
    }
    // The line holds the time of day only; the file is that of the current day.
    CKernelLogItem read(columns[4], columns[5], static_cast<uint8_t>(priority), userField);
    // On day 2, a line of 1:00:00.000 gives 2 * 86,400,000,000 + 3,600,000,000 = 176,400,000,000.
    read.SetTime(static_cast<int64_t>(m_currentDay) * kMicrosPerDay + timeOfDay);
    read.SetModuleId(static_cast<uint16_t>(moduleId));
    // Puts in the process data of the line's writer, which need not be those of this process.
    read.SetProcess(ProcessKindOfColumn(columns[2]), columns[1], columns[3]);
    item = read;
    return true;
}

void CLoggingThread::HandleLogRequest(CMessage& message) {
    uint32_t wanted = 0;
    message.GetUInt32(wanted);
    // The number is only tested for zero; a zero or a truncated request gets no answer at all.
    if (wanted == 0 || message.Failed()) {
        return;
    }
    CKernelLogItem item;
    const bool found = ReadFirstItem(item);
    if (m_logFile.IsValid()) {
        // Without this the next log line would overwrite the file from where the read stopped.
        SeekFileEnd(m_logFile);
    }
    auto answer = std::make_unique<CMessage>(kMessageLogRequest, message);
    // The flag tells the receiver whether an item follows; with 0 the answer ends here.
    answer->PutUInt32(found ? 1 : 0);
    if (found) {
        WriteVxObject(*answer, item);
    }
    m_kernel.PostMessage(std::move(answer));
}

void CLoggingThread::HandleErrorReport(CMessage& message) {
    std::string texts[4];  // message, system, stack, registers
    for (std::string& text : texts) {
        message.GetString(text);
    }
    if (message.Failed()) {
        DebugPrint("Error report refused: it is cut short.\r\n");
        return;
    }
    char stamp[16];
    FormatReportStamp(stamp, ClockNowUs());
    char fileName[64];
    // The report takes the registers before the stack, whereas the message carries them the other
    // way round, hence index 3 before 2. fileName receives the name that the log line quotes.
    if (!WriteReportFile(m_logFolder.c_str(), stamp, texts[0], texts[1], texts[3], texts[2],
                         fileName, sizeof fileName)) {
        return;
    }
    CKernelLogItem item("exception",
                        std::string("Exception occurred (report stored [") + fileName + "])",
                        kReportNoticePriority, 0);
    if (WriteItem(item)) {
        ForwardItem(item);
    }
}
