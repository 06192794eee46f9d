/*
 * Checks crash reports from the smallest text helper up to a process that really dies. The first
 * tests fill a fixed buffer through CReportText and check the message, stack dump and registers in
 * it; later ones write report files and read them back as XML. A thrown exception travels as a
 * message through a CZelMessageQueue before its texts reach a file, while fatal signals are raised
 * in a spawned helper, whose exit status and single report file are then examined.
 * SetErrorReportSetup takes no object, so tests that depend on its names set them first.
 */
#include "core/kernel/ErrorReport.h"

#include "core/kernel/FatalSignals.h"
#include "core/kernel/Message.h"
#include "core/kernel/ReportText.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/core/kernel/XmlCheck.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Searching with rfind from position 0 tests the start of the name alone. The files come in the
// directory iterator's order, which is unspecified.
std::vector<std::filesystem::path> ReportFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("error-", 0) == 0) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Registers not set here stay zero. The low 16 bits of REG_CSGSFS hold the code segment, so 0x33
// shows up as 0033 in the message.
ucontext_t ContextAt(uint64_t instruction, uint64_t stack) {
    ucontext_t context{};
    context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(instruction);
    context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(stack);
    context.uc_mcontext.gregs[REG_CSGSFS] = 0x33;
    return context;
}

// tm counts years from 1900 and months from 0, so 1 March 2000 becomes tm_year 100 and tm_mon 2.
// timegm applies no time zone, so the result is the same on every machine.
int64_t LocalMicros(int year, int month, int day, int hour, int minute, int second) {
    tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    return static_cast<int64_t>(timegm(&broken)) * 1'000'000;
}

// --- texts -----------------------------------------------------------------------------------

TEST(ReportTextTest, FormatsNumbersAndEscapesTexts) {
    char buffer[128];
    CReportText text(buffer, sizeof buffer);
    text.AppendHex(0xc0000005, 8, false).AppendChar(' ').AppendHex(0x33, 4, true);
    text.AppendChar(' ').AppendUnsigned(7, 2).AppendChar(' ').AppendSigned(-12);
    text.AppendChar(' ').AppendEscaped("a<b>&\"c'");
    EXPECT_EQ(text.View(), "c0000005 0033 07 -12 a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_FALSE(text.Truncated());
}

TEST(ReportTextTest, CutsWithoutSplittingAnEntityOrPassingTheBuffer) {
    char buffer[8];
    CReportText text(buffer, sizeof buffer);
    // The 4 limits the escaped output, not the input: "ab" takes two characters and the entity for
    // & would need five more, so the text ends before it. The "cd" is left out too, though it
    // would fit.
    text.AppendEscaped("ab&cd", 4);
    EXPECT_EQ(text.View(), "ab");
    EXPECT_TRUE(text.Truncated());
    text.Append("0123456789");
    // Cut text can still be added to. Seven characters and the terminator fill the buffer, so five
    // digits fit after "ab".
    EXPECT_EQ(text.View(), "ab01234");
    EXPECT_EQ(buffer[7], '\0');
}

TEST(ErrorReportTest, DescribesExceptionCodes) {
    EXPECT_STREQ(DescribeExceptionCode(0xC0000005), "an Access Violation");
    EXPECT_STREQ(DescribeExceptionCode(0xC00000FD), "a Stack Overflow");
    EXPECT_STREQ(DescribeExceptionCode(0x40010005), "a Control-C");
    EXPECT_STREQ(DescribeExceptionCode(kCppExceptionCode), "a C++ Exception");
    EXPECT_STREQ(DescribeExceptionCode(0x12345678), "an Unknown exception type");
}

TEST(ErrorReportTest, MessageSentenceNamesProductFaultAndPosition) {
    SetErrorReportSetup({"Tramox", "", ""});
    char buffer[1024];
    CReportText text(buffer, sizeof buffer);
    AppendMessageText(text, 0xC0000005, {}, ContextAt(0x40abcd, 0));
    EXPECT_EQ(text.View(),
              "<message>\r\nTramox caused an Access Violation (0xc0000005) in module  at "
              "0033:0040abcd.</message>\r\n");
}

TEST(ErrorReportTest, StackDumpOfSixWordsIsTwoLines) {
    // Four words go on a line, so six need a second one, 16 bytes further on. In little-endian
    // memory 0x41424344 lies as 44 43 42 41 and reads DCBA; 0x00414243 reads CBA and a dot for its
    // zero byte.
    const uint32_t words[6] = {0x41424344, 1, 2, 3, 0x00414243, 0xFFFFFFFF};
    const uintptr_t from = reinterpret_cast<uintptr_t>(words);
    char buffer[1024];
    CReportText text(buffer, sizeof buffer);
    AppendStackDump(text, from, from + sizeof words);

    char address[32];
    std::snprintf(address, sizeof address, "0x%08llX", static_cast<unsigned long long>(from));
    char second[32];
    std::snprintf(second, sizeof second, "0x%08llX", static_cast<unsigned long long>(from + 16));
    // The first word follows the address directly. The 18 spaces stand for the two words missing
    // from the second line, eight digits and a space each, so that the character column lines up.
    const std::string expected =
        std::string(address) + "41424344 00000001 00000002 00000003 DCBA............\r\n" + second +
        "00414243 ffffffff " + std::string(18, ' ') + "CBA.....\r\n\r\n";
    EXPECT_EQ(text.View(), expected);
}

TEST(ErrorReportTest, StackDumpNeverClosesItsCdataSection) {
    // "]]>" among the stack's bytes would end the CDATA section the dump sits in.
    const char bytes[8] = {']', ']', '>', 'x', 'a', 'b', 'c', 'd'};
    const uintptr_t from = reinterpret_cast<uintptr_t>(bytes);
    char buffer[256];
    CReportText text(buffer, sizeof buffer);
    AppendStackDump(text, from, from + sizeof bytes);
    EXPECT_EQ(text.View().find("]]>"), std::string_view::npos);
    EXPECT_NE(text.View().find("]].xabcd"), std::string_view::npos);
}

TEST(ErrorReportTest, UnreadableStackEndsTheDumpWithItsNotice) {
    char buffer[256];
    CReportText text(buffer, sizeof buffer);
    // Addresses 16 to 80 lie in the lowest page, which a Linux process normally has not mapped.
    // The failed read must leave only the notice, with no half-finished line before it.
    AppendStackDump(text, 16, 16 + 64);
    EXPECT_EQ(text.View(), "\r\nException encountered during stack dump.\r\n");
}

TEST(ErrorReportTest, RegistersKeepTheElementSchemeWithSixtyFourBitNames) {
    ucontext_t context = ContextAt(0x401000, 0x7ffd0000);
    context.uc_mcontext.gregs[REG_RAX] = 0x1234;
    char buffer[2048];
    CReportText text(buffer, sizeof buffer);
    AppendRegistersText(text, context);
    XmlElement root;
    std::string error;
    ASSERT_TRUE(ParseXml(text.View(), root, error)) << error;
    EXPECT_EQ(root.name, "registers");
    const std::vector<std::string> expected = {
        "RDI", "RSI",   "RAX", "RBX", "RCX", "RDX", "RIP", "RBP", "SegCs", "EFlags",
        "RSP", "SegSs", "R8",  "R9",  "R10", "R11", "R12", "R13", "R14",   "R15"};
    // The names are compared in order, so moving a register breaks this test. RIP and RAX are
    // padded to 16 digits, SegCs to 4.
    EXPECT_EQ(root.ChildNames(), expected);
    EXPECT_EQ(root.Child("RIP")->attributes.at("value"), "0x0000000000401000");
    EXPECT_EQ(root.Child("RAX")->attributes.at("value"), "0x0000000000001234");
    EXPECT_EQ(root.Child("SegCs")->attributes.at("value"), "0x0033");
}

struct StampCase {
    int year, month, day, hour, minute, second;
    const char* expected;
};

class ReportStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(ReportStampTest, IsFourteenDigitsJoinedByAHyphen) {
    const StampCase& c = GetParam();
    char stamp[16];
    // The added 999'999 microseconds reach the end of the second, so a stamp that rounded instead
    // of cutting off would be one second late.
    FormatReportStamp(stamp,
                      LocalMicros(c.year, c.month, c.day, c.hour, c.minute, c.second) + 999'999);
    EXPECT_STREQ(stamp, c.expected);
}

// The dates sit where calendar arithmetic tends to slip: the epoch, a leap day, the day after
// February in the leap year 2000, and the last day of 2100, which is divisible by 4 but no leap
// year.
INSTANTIATE_TEST_SUITE_P(Dates, ReportStampTest,
                         ::testing::Values(StampCase{2022, 10, 24, 9, 5, 3, "20221024-090503"},
                                           StampCase{1970, 1, 1, 0, 0, 0, "19700101-000000"},
                                           StampCase{2024, 2, 29, 23, 59, 59, "20240229-235959"},
                                           StampCase{2000, 3, 1, 12, 0, 0, "20000301-120000"},
                                           StampCase{2100, 12, 31, 1, 2, 3, "21001231-010203"}));

TEST(ErrorReportTest, ReportsOfOneSecondGetDistinctFiles) {
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    char first[64];
    char second[64];
    ASSERT_TRUE(WriteReportFile(folder.c_str(), "20221024-090503", "<message>m</message>\r\n",
                                "<system/>\r\n", "<registers/>\r\n", "<stack/>\r\n", first,
                                sizeof first));
    // The same stamp again: the first file's name is taken, so this report gets "-2" before the
    // extension and the first one is left as it was.
    ASSERT_TRUE(WriteReportFile(folder.c_str(), "20221024-090503", "<message>n</message>\r\n",
                                "<system/>\r\n", "<registers/>\r\n", "<stack/>\r\n", second,
                                sizeof second));
    EXPECT_STREQ(first, "error-20221024-090503.xml");
    EXPECT_STREQ(second, "error-20221024-090503-2.xml");
    // Registers come before the stack in the file.
    EXPECT_EQ(ReadFile(dir.Path() / first),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<errorreport>\r\n"
              "<message>m</message>\r\n<system/>\r\n<registers/>\r\n<stack/>\r\n"
              "</errorreport>\r\n");
    // The XML declaration has 39 characters and the root tag 13, each followed by a CRLF: 39 + 2 +
    // 13 + 2 = 56.
    EXPECT_EQ(ReadFile(dir.Path() / second).find("<message>n</message>"), 56u);
}

TEST(ErrorReportTest, ReportFileInMissingFolderFails) {
    char name[64];
    EXPECT_FALSE(WriteReportFile("/nonexistent-folder-for-reports/", "20221024-090503", "", "", "",
                                 "", name, sizeof name));
}

// The report of a thrown exception, as the logging service would write it, is one well-formed
// document with the elements in file order and every text escaped.
TEST(ErrorReportTest, ReportOfAThrownExceptionIsWellFormed) {
    SetErrorReportSetup({"Tramox <&>", "timer \"one\" & two", ""});
    CZelMessageQueue queue;
    // Reported from inside a template (std::function), whose name holds '<'.
    std::function<void()> report = [&] {
        WriteErrorReport(std::make_exception_ptr(std::runtime_error("bad <lap>")), &queue);
    };
    report();
    std::unique_ptr<CMessage> message = queue.GetMessage(false);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetId(), kErrorReportMessageId);
    // The message holds its strings in the order message, system, stack, registers, and they have
    // to be read in that order.
    std::string texts[4];
    for (std::string& t : texts) {
        message->GetString(t);
    }
    ASSERT_FALSE(message->Failed());

    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    char name[64];
    // The indexes run 3, then 2, because WriteReportFile takes the registers before the stack
    // while the message holds the stack first.
    ASSERT_TRUE(WriteReportFile(folder.c_str(), "20221024-090503", texts[0], texts[1], texts[3],
                                texts[2], name, sizeof name));
    XmlElement root;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(dir.Path() / name), root, error)) << error;
    EXPECT_EQ(root.name, "errorreport");
    EXPECT_EQ(root.ChildNames(),
              (std::vector<std::string>{"message", "system", "registers", "stack"}));
    // Only the start is compared, since the address after "at" can change from run to run. Parsing
    // has already turned the entities back into characters.
    EXPECT_EQ(
        root.Child("message")->text.rfind(
            "\r\nTramox <&> caused a C++ Exception (bad <lap>) (0xe06d7363) in module  at ", 0),
        0u)
        << root.Child("message")->text;

    const XmlElement& system = *root.Child("system");
    EXPECT_EQ(system.ChildNames(),
              (std::vector<std::string>{"time", "modulename", "username", "processor", "memory"}));
    EXPECT_EQ(system.Child("username")->text, "timer \"one\" & two");
    EXPECT_NE(system.Child("modulename")->text.find("kernel_tests"), std::string::npos);
    EXPECT_EQ(system.Child("processor")->ChildNames(), (std::vector<std::string>{"count", "type"}));
    EXPECT_EQ(system.Child("memory")->ChildNames(),
              (std::vector<std::string>{"inuse", "physical", "physicalfree", "pagingfile",
                                        "pagingfilefree", "totalvirtual", "totalvirtualfree"}));

    const XmlElement& stack = *root.Child("stack");
    EXPECT_EQ(stack.ChildNames(), (std::vector<std::string>{"dump", "frames"}));
    EXPECT_NE(stack.Child("dump")->text.find("0x"), std::string::npos);
    const XmlElement& frames = *stack.Child("frames");
    ASSERT_FALSE(frames.children.empty());
    bool templateFrame = false;
    for (const XmlElement& frame : frames.children) {
        EXPECT_EQ(frame.name, "frame");
        EXPECT_EQ(frame.attributes.at("addr").rfind("0x", 0), 0u);
        // XML does not allow a raw < in an attribute, so finding one after parsing shows that the
        // function name was escaped in the file.
        templateFrame = templateFrame || frame.attributes.at("func").find('<') != std::string::npos;
    }
    EXPECT_TRUE(templateFrame);
}

struct SignalCodeCase {
    int signal;
    int code;
    uintptr_t faultAddress;
    uint32_t expected;
};

class SignalCodeTest : public ::testing::TestWithParam<SignalCodeCase> {};

TEST_P(SignalCodeTest, MapsToTheReportedExceptionCode) {
    const SignalCodeCase& c = GetParam();
    // The stack overflow case faults at 0x7fff000ffff8, 8 bytes below the fixed address given
    // here; the other SIGSEGV case faults at 0 and counts as an access violation.
    EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.code, c.faultAddress, 0x7fff00100000), c.expected);
}

// The signal alone does not settle the code: SIGFPE gives 0xC0000094 for an integer division by
// zero but 0xC000008E for a floating-point one, and SIGILL differs between a bad operand and a
// privileged opcode.
INSTANTIATE_TEST_SUITE_P(Signals, SignalCodeTest,
                         ::testing::Values(SignalCodeCase{SIGSEGV, SEGV_MAPERR, 0, 0xC0000005},
                                           SignalCodeCase{SIGSEGV, SEGV_ACCERR, 0x7fff000ffff8,
                                                          0xC00000FD},
                                           SignalCodeCase{SIGFPE, FPE_INTDIV, 0, 0xC0000094},
                                           SignalCodeCase{SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
                                           SignalCodeCase{SIGILL, ILL_ILLOPN, 0, 0xC000001D},
                                           SignalCodeCase{SIGILL, ILL_PRVOPC, 0, 0xC0000096},
                                           SignalCodeCase{SIGBUS, BUS_ADRALN, 0, 0x80000002},
                                           SignalCodeCase{SIGTRAP, 0, 0, 0x80000003},
                                           SignalCodeCase{SIGABRT, SI_TKILL, 0, 0x40000015}));

// --- fatal signals in a child process ----------------------------------------------------------

struct CrashCase {
    const char* kind;
    int signal;
    // Includes the article, because the sentence is compared from its start up to the opening
    // bracket of the code.
    const char* description;
};

class FatalSignalReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(FatalSignalReportTest, WritesTheReportAndEndsTheProcess) {
    const CrashCase& c = GetParam();
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    std::vector<std::string> args = {TestLocation("KERNEL_CRASH_HELPER"), folder, c.kind};
    std::vector<char*> argv;
    for (std::string& a : args) {
        // argv points into the strings, so it is filled only once args is complete; adding a
        // string later could move them.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, TestLocation("KERNEL_CRASH_HELPER"), nullptr, nullptr,
                          argv.data(), environ),
              0);
    int status = 0;
    // Blocks until the helper is gone. For thread-stack this relies on the signal ending the whole
    // process, since the helper's main thread pauses in an endless loop.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The helper's own exits (2 for wrong arguments, 3 for an unknown kind, 4 for handlers not
    // installed) fail here. The raw wait status is printed, so exit code 2 shows as 512.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const std::vector<std::filesystem::path> files = ReportFiles(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // The stamp depends on when the crash happened, so only the length is checked: 25 characters,
    // which also rules out a "-2" suffix.
    EXPECT_EQ(name.size(), std::string("error-20221024-090503.xml").size()) << name;
    XmlElement root;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(files[0]), root, error)) << error;
    EXPECT_EQ(root.ChildNames(),
              (std::vector<std::string>{"message", "system", "registers", "stack"}));
    const std::string& sentence = root.Child("message")->text;
    EXPECT_EQ(sentence.rfind(std::string("\r\nTramox caused ") + c.description + " (0x", 0), 0u)
        << sentence;
    EXPECT_EQ(root.Child("system")->Child("username")->text, "timer <&> \"one\"");
    EXPECT_EQ(root.Child("registers")->children.size(), 20u);
    EXPECT_FALSE(root.Child("stack")->Child("dump")->text.empty());
}

// SIGABRT maps to 0x40000015 in the table above, which is described as an unknown type. Segv and
// both stack cases end in SIGSEGV, so only the wording shows that an overflow is told apart from a
// bad pointer, on the main thread and on a second one.
INSTANTIATE_TEST_SUITE_P(Crashes, FatalSignalReportTest,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "an Access Violation"},
                                           CrashCase{"abort", SIGABRT, "an Unknown exception type"},
                                           CrashCase{"fpe", SIGFPE, "an Integer Divide by Zero"},
                                           CrashCase{"stack", SIGSEGV, "a Stack Overflow"},
                                           CrashCase{"thread-stack", SIGSEGV, "a Stack Overflow"}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                             std::string name = info.param.kind;
                             for (char& ch : name) {
                                 // Test names in gtest may hold only letters, digits and
                                 // underscores, so thread-stack becomes thread_stack.
                                 if (ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
