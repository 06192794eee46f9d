#pragma once

#include "core/kernel/KernelMessageIds.h"

#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class CReportText;
class CZelMessageQueue;

// Error reports: an XML file in the log folder that tells what went wrong, where, and in what
// state the machine and the thread's stack were. A C++ exception that escapes a guarded step is
// reported with WriteErrorReport (the logging service writes the file); a fatal signal is
// reported by the handler of FatalSignals.h, which writes the file itself. Every function here
// except WriteErrorReport and SetErrorReportSetup is async-signal-safe.

constexpr uint16_t kErrorReportMessageId = KernelMessageId::kErrorReport;
// The code under which exceptions thrown by the program's own code are reported.
constexpr uint32_t kCppExceptionCode = 0xE06D7363;

// Capacities of the four texts; the stack text holds the whole dump and every frame.
constexpr size_t kReportMessageCapacity = 4096;
constexpr size_t kReportSystemCapacity = 8192;
constexpr size_t kReportRegistersCapacity = 4096;
constexpr size_t kReportStackCapacity = 192 * 1024;

// Who and where, kept in fixed storage so that a signal handler can read it. Set once at
// start-up, before other threads run. Texts that do not fit are left empty.
struct ErrorReportSetup {
    std::string shortName;  // the product's short name, first word of the report
    std::string userName;
    std::string logFolder;  // ends in '/'; fatal reports are written here
};
void SetErrorReportSetup(const ErrorReportSetup& setup);
const char* ErrorReportLogFolder();

// Reports the exception (may be null) that escaped a guarded step: builds the four texts on the
// calling thread and posts them as message 0x3C to the queue; without a queue they are dropped.
// Returns 1: the guard goes on with its next step.
int WriteErrorReport(const std::exception_ptr& error, CZelMessageQueue* queue);

// "an Access Violation" and so on; "an Unknown exception type" for codes not in the table.
const char* DescribeExceptionCode(uint32_t code);

// The four elements of a report. The detail (the exception's own text) follows the
// description of the code in parentheses when it is not empty.
void AppendMessageText(CReportText& text, uint32_t code, std::string_view detail,
                       const ucontext_t& context);
void AppendSystemText(CReportText& text);
// demangle: write C++ function names readable (allocates, so never from a signal handler).
void AppendStackText(CReportText& text, const ucontext_t& context, bool demangle);
void AppendRegistersText(CReportText& text, const ucontext_t& context);

// Hexadecimal dump of the 32-bit words from 'from' up to 'limit' (excluded), at most 3072
// words; stops early at memory that cannot be read.
void AppendStackDump(CReportText& text, uintptr_t from, uintptr_t limit);

// The machine's local time in microseconds since 1970 (local wall clock seen as universal
// time), with the time-zone bias taken at start-up.
int64_t CurrentLocalTimeUs();

// "%Y%m%d-%H%M%S" of a local time in microseconds.
void FormatReportStamp(char (&stamp)[16], int64_t localTimeUs);

// Creates "error-<stamp>.xml" in the folder, or "error-<stamp>-2.xml" and so on when a report
// of the same second exists, and writes the report into it in file order. The file's name
// (without the folder) goes to fileName. False when no file could be created or written.
bool WriteReportFile(const char* folder, const char* stamp, std::string_view message,
                     std::string_view system, std::string_view registers, std::string_view stack,
                     char* fileName, size_t fileNameCapacity);
