/*
 * Builds an XML error report from four parts (message, system, registers, stack) and hands it on
 * by one of two paths. WriteErrorReport builds the parts in heap strings and posts them to a
 * queue; WriteReportFile takes finished parts and writes them to a new file. The Append functions
 * only add to the CReportText they are given, so the caller decides where the text lives. They
 * share g_setup, whose names, time bias and processor count are worked out beforehand, so that
 * building a report only has to read them.
 */
#include "core/kernel/ErrorReport.h"

#include "core/foundation/FileFunctions.h"
#include "core/kernel/CallStack.h"
#include "core/kernel/MachineContext.h"
#include "core/kernel/Message.h"
#include "core/kernel/ReportText.h"
#include "core/kernel/ZelMessageQueue.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The time arithmetic is in signed 64-bit microseconds, so that times before 1970 keep their sign.
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr size_t kMaxDumpWords = 3072;
constexpr uint64_t kMebibyte = 1'048'576;
// Function names are cut to keep each frame line within 1024 bytes.
constexpr size_t kMaxFunctionNameBytes = 960;
// Reports of one second beyond this many are dropped.
constexpr int kMaxReportsPerSecond = 100;

// UTC minus local time, hence the minus sign. For a zone one hour ahead of UTC tm_gmtoff is 3600
// and the result -3,600,000,000; CurrentLocalTimeUs subtracts that and so adds the hour.
int64_t LocalTimeBiasUs() {
    time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return -static_cast<int64_t>(local.tm_gmtoff) * kMicrosPerSecond;
}

// Fixed arrays rather than strings, so reading the setup needs no allocation. An empty userName is
// reported as "Unknown".
struct SetupStore {
    char shortName[128] = {};
    char userName[256] = {};
    char logFolder[PATH_MAX] = {};
    int64_t biasUs = 0;
    long processors = 0;
};

SetupStore MakeDefaultStore() {
    SetupStore store;
    store.biasUs = LocalTimeBiasUs();
    store.processors = sysconf(_SC_NPROCESSORS_ONLN);
    return store;
}

// Bias and processor count are filled in at program start, so they are usable even if
// SetErrorReportSetup is never called.
SetupStore g_setup = MakeDefaultStore();

// A copy that does not fit leaves the target empty.
template <size_t N>
void CopyBounded(char (&target)[N], const std::string& source) {
    // Equality is refused too, because the terminator needs a place: shortName[128] takes at most
    // 127 characters. Cutting instead could turn the log folder into the path of a different one.
    if (source.size() >= N) {
        target[0] = '\0';
        return;
    }
    source.copy(target, source.size());
    target[source.size()] = '\0';
}

struct CodeDescription {
    uint32_t code;
    const char* text;
};

// The texts carry their article because AppendMessageText puts them straight after "caused".
constexpr CodeDescription kDescriptions[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {kCppExceptionCode, "a C++ Exception"},
};

// Reads as much of [from, from + bytes) as is mapped, page by page, without faulting on what
// is not. Returns the number of bytes read; 0 also when the memory cannot be read at all.
size_t ReadOwnMemory(unsigned char* to, uintptr_t from, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(getpagesize());
    constexpr int kMaxPieces = 8;
    iovec local{to, bytes};
    iovec remote[kMaxPieces];
    int pieces = 0;
    uintptr_t at = from;
    const uintptr_t end = from + bytes;
    // The system call does not split a piece when it transfers only part of a request, so one
    // piece for the whole range could be lost to a single unmapped page. Pieces that end at page
    // borders keep everything before that page.
    while (at < end && pieces < kMaxPieces) {
        // The next page border above the address: with 4096-byte pages 0x1F80 gives 0x2000, a
        // first piece of 0x80 bytes.
        uintptr_t next = (at / page + 1) * page;
        if (next > end) {
            next = end;
        }
        // The system call copies from the address and reports what is not mapped; it is never
        // dereferenced here.
        remote[pieces++] =
            iovec{reinterpret_cast<void*>(at), next - at};  // NOLINT(performance-no-int-to-ptr)
        at = next;
    }
    // When the pieces run out before the end, the local length must shrink to what they cover. A
    // full stack dump of 12,288 bytes touches at most four 4096-byte pages, so eight pieces are
    // enough for it.
    local.iov_len = at - from;
    const ssize_t read = process_vm_readv(getpid(), &local, 1, remote, pieces, 0);
    // A failed call returns -1, which must not reach the unsigned result.
    return read > 0 ? static_cast<size_t>(read) : 0;
}

void AppendDumpLine(CReportText& text, uintptr_t address, const unsigned char* bytes,
                    size_t words) {
    text.Append("0x").AppendHex(address, 8, true);
    for (size_t i = 0; i < words; ++i) {
        const unsigned char* w = bytes + 4 * i;
        // The lowest byte comes first in memory: 78 56 34 12 becomes the word 0x12345678.
        // Assembling it from bytes also avoids any alignment requirement on the buffer.
        const uint32_t word = static_cast<uint32_t>(w[0]) | static_cast<uint32_t>(w[1]) << 8 |
                              static_cast<uint32_t>(w[2]) << 16 | static_cast<uint32_t>(w[3]) << 24;
        text.AppendHex(word, 8, false).AppendChar(' ');
    }
    // Nine blanks stand for the eight digits and the space of an absent word, so the character
    // column of a short last line stays aligned.
    for (size_t i = words; i < 4; ++i) {
        text.Append("         ");
    }
    // The dump sits in a CDATA section, which "]]>" would end: such a '>' is shown as '.'.
    char previous[2] = {0, 0};
    for (size_t i = 0; i < 4 * words; ++i) {
        // Only printable ASCII is shown as it is; control bytes would not be allowed in XML, not
        // even inside CDATA.
        char c = bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
        if (c == '>' && previous[0] == ']' && previous[1] == ']') {
            c = '.';
        }
        // These are the last two characters as shown, not as read. They start empty on every line,
        // since the line break and the next address already separate the lines.
        previous[0] = previous[1];
        previous[1] = c;
        text.AppendChar(c);
    }
    text.Append("\r\n");
}

// "H:MM:SS.mmm" of the time of day, with leading zero hours and minutes left out.
void AppendTimeOfDay(CReportText& text, int64_t localTimeUs) {
    // The remainder takes the sign of the dividend, so a time before 1970 needs a day added: one
    // second before midnight of that date gives -1,000,000 and then 86,399,000,000, which is
    // 23:59:59.
    int64_t ofDay = localTimeUs % kMicrosPerDay;
    if (ofDay < 0) {
        ofDay += kMicrosPerDay;
    }
    const uint64_t seconds = static_cast<uint64_t>(ofDay / kMicrosPerSecond);
    const uint64_t hours = seconds / 3600;
    const uint64_t minutes = seconds / 60 % 60;
    // The leading part is not padded, the parts after it are: 3723.004 seconds gives
    // "1:02:03.004", 300 seconds "5:00.000" and 7 seconds "7.000".
    if (hours != 0) {
        text.AppendUnsigned(hours).AppendChar(':').AppendUnsigned(minutes, 2).AppendChar(':');
        text.AppendUnsigned(seconds % 60, 2);
    } else if (minutes != 0) {
        text.AppendUnsigned(minutes).AppendChar(':').AppendUnsigned(seconds % 60, 2);
    } else {
        text.AppendUnsigned(seconds % 60);
    }
    text.AppendChar('.').AppendUnsigned(static_cast<uint64_t>(ofDay % kMicrosPerSecond) / 1000, 3);
}

// Sizes are in mebibytes, rounded up: 0 stays 0, 1 byte gives 1 and 1,048,577 bytes give 2. The
// name goes in unescaped, so it must be a valid element name.
void AppendSize(CReportText& text, std::string_view name, uint64_t bytes) {
    text.Append("<").Append(name).Append(">");
    text.AppendUnsigned((bytes + kMebibyte - 1) / kMebibyte);
    text.Append("</").Append(name).Append(">\r\n");
}

// Virtual memory in use by the process, from the first field of /proc/self/statm (pages).
uint64_t ProcessVirtualBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    // Only the first number is needed, and it fits well within 64 bytes even if the rest of the
    // line is cut off.
    char buffer[64];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    close(fd);
    uint64_t pages = 0;
    // A failed read gives -1 and skips the loop, so the result is 0, as it is when the file cannot
    // be opened.
    for (ssize_t i = 0; i < count && buffer[i] >= '0' && buffer[i] <= '9'; ++i) {
        pages = pages * 10 + static_cast<uint64_t>(buffer[i] - '0');
    }
    return pages * static_cast<uint64_t>(getpagesize());
}

bool WriteAll(int fd, std::string_view data) {
    return WriteAllBytes(fd, data.data(), data.size());
}

// Fills a text of the given capacity on the heap: for reports built outside signal handlers.
template <typename Fill>
std::string BuildText(size_t capacity, Fill fill) {
    std::string result(capacity, '\0');
    CReportText text(result.data(), result.size());
    fill(text);
    // Drops the zero bytes the fill did not use, so the capacity does not show in the result.
    result.resize(text.Size());
    return result;
}

// The text of the exception, when it is one of the standard ones.
std::string DetailOf(const std::exception_ptr& error) {
    // Rethrowing a null pointer is not allowed, so this test has to come first.
    if (!error) {
        return {};
    }
    try {
        // Rethrowing is the way to reach the object behind the pointer. The text is copied into
        // the returned string while the handler still holds the exception.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

// May be called again to replace all values, including a time bias that has changed since. No lock
// protects g_setup, so call it when no report is being built.
void SetErrorReportSetup(const ErrorReportSetup& setup) {
    CopyBounded(g_setup.shortName, setup.shortName);
    CopyBounded(g_setup.userName, setup.userName);
    CopyBounded(g_setup.logFolder, setup.logFolder);
    g_setup.biasUs = LocalTimeBiasUs();
    g_setup.processors = sysconf(_SC_NPROCESSORS_ONLN);
}

const char* ErrorReportLogFolder() {
    return g_setup.logFolder;
}

// The result is a string literal for known and unknown codes alike, so it is never null and needs
// no freeing.
const char* DescribeExceptionCode(uint32_t code) {
    for (const CodeDescription& d : kDescriptions) {
        if (d.code == code) {
            return d.text;
        }
    }
    return "an Unknown exception type";
}

void AppendMessageText(CReportText& text, uint32_t code, std::string_view detail,
                       const ucontext_t& context) {
    text.Append("<message>\r\n").AppendEscaped(g_setup.shortName).Append(" caused ");
    text.Append(DescribeExceptionCode(code));
    // Without a detail the parentheses are left out too. The detail is escaped and bounded,
    // because exception texts can hold markup characters and be of any length.
    if (!detail.empty()) {
        text.Append(" (").AppendEscaped(detail, 512).Append(")");
    }
    text.Append(" (0x").AppendHex(code, 8, false).Append(") in module  at ");
    text.AppendHex(ContextCodeSegment(context), 4, false).AppendChar(':');
    text.AppendHex(ContextInstructionPointer(context), 8, false).Append(".</message>\r\n");
}

void AppendSystemText(CReportText& text) {
    text.Append("<system>\r\n<time>");
    AppendTimeOfDay(text, CurrentLocalTimeUs());
    text.Append("</time>\r\n<modulename>");
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently. A result that fills the whole
    // array may have been cut, so it counts as unknown.
    if (length > 0 && static_cast<size_t>(length) < sizeof path) {
        text.AppendEscaped(std::string_view(path, static_cast<size_t>(length)));
    } else {
        text.Append("Unknown");
    }
    text.Append("</modulename>\r\n<username>");
    if (g_setup.userName[0] != '\0') {
        text.AppendEscaped(g_setup.userName);
    } else {
        text.Append("Unknown");
    }
    text.Append("</username>\r\n<processor>\r\n<count>").AppendSigned(g_setup.processors);
    text.Append("</count>\r\n<type>").AppendSigned(ProcessorTypeNumber());
    text.Append("</type>\r\n</processor>\r\n<memory>\r\n");

    struct sysinfo info {};
    sysinfo(&info);
    // The memory fields are counts of mem_unit bytes. If the call fails, the zeroed structure
    // gives unit 1 and sizes of 0.
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const uint64_t physical = info.totalram * unit;
    const uint64_t physicalFree = (info.freeram + info.bufferram) * unit;
    // Buffers count as free here. With 8 GiB in total and 2 GiB free the result is 75; the test
    // for zero avoids a division by zero after a failed sysinfo.
    const uint64_t inUse = physical != 0 ? (physical - physicalFree) * 100 / physical : 0;
    const uint64_t virtualTotal = UserAddressSpaceBytes();
    const uint64_t virtualUsed = ProcessVirtualBytes();
    text.Append("<inuse>").AppendUnsigned(inUse).Append("%</inuse>\r\n");
    AppendSize(text, "physical", physical);
    AppendSize(text, "physicalfree", physicalFree);
    AppendSize(text, "pagingfile", info.totalswap * unit);
    AppendSize(text, "pagingfilefree", info.freeswap * unit);
    AppendSize(text, "totalvirtual", virtualTotal);
    // The comparison keeps the unsigned difference from wrapping to a huge number.
    AppendSize(text, "totalvirtualfree",
               virtualUsed < virtualTotal ? virtualTotal - virtualUsed : 0);
    text.Append("</memory>\r\n</system>\r\n");
}

void AppendStackDump(CReportText& text, uintptr_t from, uintptr_t limit) {
    // This takes 12,288 bytes of the running thread's own stack, which a caller on a small stack
    // has to allow for.
    unsigned char bytes[kMaxDumpWords * 4];
    size_t wanted = limit > from ? limit - from : 0;
    if (wanted > sizeof bytes) {
        wanted = sizeof bytes;
    }
    // Only whole words are dumped: a range of 10 bytes is cut to 8. A limit at or below the start
    // gives an empty dump without the error line below.
    wanted -= wanted % 4;
    const size_t got = wanted == 0 ? 0 : ReadOwnMemory(bytes, from, wanted);
    const size_t words = got / 4;
    for (size_t i = 0; i < words; i += 4) {
        // Six words make one line of four and one of two.
        const size_t inLine = words - i < 4 ? words - i : 4;
        AppendDumpLine(text, from + 4 * i, bytes + 4 * i, inLine);
    }
    text.Append("\r\n");
    if (got == 0 && wanted != 0) {
        text.Append("Exception encountered during stack dump.\r\n");
    }
}

// Pass demangle as false where the heap must not be used, as in a signal handler: __cxa_demangle
// allocates its result. The raw names are then written instead.
void AppendStackText(CReportText& text, const ucontext_t& context, bool demangle) {
    const uintptr_t stackPointer = ContextStackPointer(context);
    text.Append("<stack>\r\n<dump>\r\n<![CDATA[\r\n");
    // The limit is simply the largest dump, not the real end of the stack; ReadOwnMemory stops
    // where the mapped memory ends.
    AppendStackDump(text, stackPointer, stackPointer + kMaxDumpWords * 4);
    text.Append("]]>\r\n</dump>\r\n<frames>\r\n");
    const dbg::call_stack frames(context, 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const dbg::call_frame& frame = frames[i];
        text.Append("<frame addr=\"0x").AppendHex(frame.addr, 8, true).Append("\" func=\"");
        if (frame.function == nullptr) {
            text.Append("[unknown function]");
        } else if (demangle) {
            int status = 0;
            // The demangled name comes from malloc, so it must be released with free, not delete.
            std::unique_ptr<char, decltype(&std::free)> readable(
                abi::__cxa_demangle(frame.function, nullptr, nullptr, &status), &std::free);
            // Names that are not mangled, such as main, give a nonzero status and are written as
            // they are.
            text.AppendEscaped(status == 0 && readable ? readable.get() : frame.function,
                               kMaxFunctionNameBytes);
        } else {
            text.AppendEscaped(frame.function, kMaxFunctionNameBytes);
        }
        text.Append("\"/>\r\n");
    }
    text.Append("</frames>\r\n</stack>\r\n");
}

void AppendRegistersText(CReportText& text, const ucontext_t& context) {
    text.Append("<registers>\r\n");
    AppendContextRegisters(text, context);
    text.Append("</registers>\r\n");
}

// Applies the stored bias instead of asking for the local time, because localtime_r is not among
// the functions allowed in a signal handler, while clock_gettime is.
int64_t CurrentLocalTimeUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / 1000 -
           g_setup.biasUs;
}

void FormatReportStamp(char (&stamp)[16], int64_t localTimeUs) {
    int64_t days = localTimeUs / kMicrosPerDay;
    int64_t ofDay = localTimeUs % kMicrosPerDay;
    // Rounds down to the day before: -1 microsecond becomes day -1 with 86,399,999,999
    // microseconds, which is 23:59:59 on 31 December 1969.
    if (ofDay < 0) {
        ofDay += kMicrosPerDay;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    // An era is 400 years, or 146,097 days, after which the calendar repeats. The subtraction
    // makes the division round down for negative z. Day 0 gives z = 719,468, era 4 and day of era
    // 135,080.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 135,080 that is (135,080 - 92 + 3 - 0) /
    // 365 = 369.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Years are counted from 1 March here, so a leap day falls at the end and shifts no later
    // month. The example gives day 306.
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March on repeat in groups of five with 153 days. Day 306 gives mp 10, which
    // becomes day 1 of month 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the year that began the March before, hence the 1: 369 + 1600
    // + 1 = 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const uint64_t seconds = static_cast<uint64_t>(ofDay / kMicrosPerSecond);

    // Eight date digits, the dash and six time digits fill 15 of the 16 characters and leave one
    // for the terminator; time 0 gives "19700101-000000".
    CReportText text(stamp, sizeof stamp);
    text.AppendUnsigned(static_cast<uint64_t>(year), 4)
        .AppendUnsigned(static_cast<uint64_t>(month), 2);
    text.AppendUnsigned(static_cast<uint64_t>(day), 2).AppendChar('-');
    text.AppendUnsigned(seconds / 3600, 2).AppendUnsigned(seconds / 60 % 60, 2);
    text.AppendUnsigned(seconds % 60, 2);
}

bool WriteReportFile(const char* folder, const char* stamp, std::string_view message,
                     std::string_view system, std::string_view registers, std::string_view stack,
                     char* fileName, size_t fileNameCapacity) {
    int fd = -1;
    // The first name has no number and the next ends in "-2". The caller's fileName is rewritten
    // on each pass and holds the last name tried, even when the result is false.
    for (int n = 1; n <= kMaxReportsPerSecond && fd < 0; ++n) {
        CReportText name(fileName, fileNameCapacity);
        name.Append("error-").Append(stamp);
        if (n > 1) {
            name.AppendChar('-').AppendUnsigned(static_cast<uint64_t>(n));
        }
        name.Append(".xml");
        char path[PATH_MAX];
        CReportText fullPath(path, sizeof path);
        // Nothing is put between folder and name, so the folder must end in a slash. An empty
        // folder means the current directory.
        fullPath.Append(folder).Append(name.View());
        if (name.Truncated() || fullPath.Truncated()) {
            return false;
        }
        // O_EXCL makes testing and creating one step, so two reports of the same second, even from
        // different processes, cannot get the same file.
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name already taken is worth another number; a missing folder or denied access
        // would fail the same way each time.
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    // The first failed write skips the rest. The file is not removed then, so a false result can
    // leave an incomplete report behind.
    const bool written =
        WriteAll(fd, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<errorreport>\r\n") &&
        WriteAll(fd, message) && WriteAll(fd, system) && WriteAll(fd, registers) &&
        WriteAll(fd, stack) && WriteAll(fd, "</errorreport>\r\n");
    // Closed before the result is combined, so the descriptor is released after a failed write
    // too. close can itself report a write error that was delayed.
    const bool closed = close(fd) == 0;
    return written && closed;
}

int WriteErrorReport(const std::exception_ptr& error, CZelMessageQueue* queue) {
    try {
        const std::string detail = DetailOf(error);
        // The context is taken here, so the stack and registers describe this call and its
        // callers, not the place of the throw.
        ucontext_t context{};
        getcontext(&context);
        const std::string message = BuildText(kReportMessageCapacity, [&](CReportText& text) {
            AppendMessageText(text, kCppExceptionCode, detail, context);
        });
        const std::string system =
            BuildText(kReportSystemCapacity, [](CReportText& text) { AppendSystemText(text); });
        const std::string stack = BuildText(
            kReportStackCapacity, [&](CReportText& text) { AppendStackText(text, context, true); });
        const std::string registers = BuildText(kReportRegistersCapacity, [&](CReportText& text) {
            AppendRegistersText(text, context);
        });
        if (queue != nullptr) {
            auto report = std::make_unique<CMessage>(kErrorReportMessageId, 0, 0, 0);
            // The reader must take the strings in this order. It differs from the file, where the
            // registers come before the stack.
            report->PutString(message).PutString(system).PutString(stack).PutString(registers);
            queue->PostMessage(std::move(report));
        }
    } catch (...) {
        // Out of memory while reporting: the report is lost, the guarded loop goes on.
    }
    // The result is 1 in every case, also without a queue or when the report was lost, so it does
    // not tell whether anything was posted.
    return 1;
}
