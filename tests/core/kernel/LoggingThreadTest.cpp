/*
 * Runs the logging service against a settable clock and the test environment's data folder, then
 * reads back the files it wrote. Tests post items (0x3A), log requests (0x39) and error reports;
 * for each written item the service sends two relays to m_kernel. Because the service works on its
 * own thread, a test must wait for relays, for an answer or for Stop before it looks at results.
 * Each start on a usable file writes nine header lines, so the first posted item is line index 9.
 */
#include "core/kernel/LoggingThread.h"

#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/core/kernel/CountedMessage.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kDay = 86'400 * kSecond;
constexpr int64_t kOctober24 = 19'289 * kDay;  // 2022-10-24, local midnight
// 9 h 5 min 3 s is 32,703 s; with the 120,000 microseconds added, lines show 9:05:03.120.
constexpr int64_t kMorning = kOctober24 + (9 * 3600 + 5 * 60 + 3) * kSecond + 120'000;

// Splits at CRLF only. A tail without a line end is not returned, but it fails the test, because
// start then stops short of the text's size.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// Index 0 is the time, 4 the category, 5 the text and 6 the priority. An empty column in the
// middle stays as an empty string, so the later indexes hold.
std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    std::stringstream in(line);
    for (std::string column; std::getline(in, column, '\t');) {
        columns.push_back(column);
    }
    return columns;
}

class LoggingThreadTest : public ::testing::Test {
protected:
    LoggingThreadTest() {
        m_environment.Clock().Set(kMorning);
        m_logging = std::make_unique<CLoggingThread>(m_kernel);
    }
    ~LoggingThreadTest() override { m_logging.reset(); }

    std::filesystem::path LogFolder() const { return m_environment.Data().Path() / "Log"; }
    std::filesystem::path LogFile(const char* date) const {
        return LogFolder() / (std::string(date) + ".log");
    }

    // A log item as module `source` of a console on host H sends it.
    void PostItem(uint16_t source, const std::string& text, uint16_t namedModule = 0) {
        CLogItem item("socket", text, 100, 0x1F4);
        item.SetProcess(3, "H", "U");
        item.SetModuleId(namedModule);
        // The time is taken when the item is posted, so a test has to move the clock before this
        // call.
        item.SetTime(m_environment.Clock().GetClockTimeUs());
        auto message = std::make_unique<CMessage>(0x3A, 0, 0, 0);
        // The source module is set apart from the module id inside the item, so a test can see
        // which of the two reaches the file.
        message->SetSource(source, 4321, 0);
        WriteVxObject(*message, item);
        m_logging->PostMessage(std::move(message));
    }

    // Waits for the two relays of one written item and checks them.
    void ExpectRelays(const std::string& text) {
        for (const auto& [id, tag] : {std::pair<uint16_t, int64_t>{0x101D, 0x3A}, {0x101E, 0x3B}}) {
            // Waits for the service thread, which makes this helper a synchronisation point: once
            // both relays are here, the item has been handled.
            std::unique_ptr<CMessage> relay = m_kernel.GetMessage(true);
            // A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_TRUE(relay);
            EXPECT_EQ(relay->GetId(), id);
            EXPECT_EQ(relay->GetRequestTag(), tag);
            EXPECT_EQ(relay->GetDestinationModule(), 0);
            uint32_t reserved = 1;
            relay->GetUInt32(reserved);
            EXPECT_EQ(reserved, 0u);
            // The item's own reading takes the reserved word again, so go back to the start.
            relay->SetPosition(0);
            CKernelLogItem item;
            ReadVxObject(*relay, item);
            EXPECT_FALSE(relay->Failed());
            EXPECT_EQ(item.GetText(), text);
        }
    }

    // Sends a log request and returns the answer; the service has handled everything posted
    // before it when it arrives.
    std::unique_ptr<CMessage> Request(uint32_t word) {
        // Takes the next message in m_kernel as the answer, so relays of earlier items must be
        // collected first. Do not pass 0: such a request gets no answer and the wait would not
        // end.
        auto request = std::make_unique<CMessage>(0x39, 0, 0, 0);
        request->SetSource(0x0105, 4321, 77);
        request->SetRequestTag(0x99);
        request->PutUInt32(word);
        m_logging->PostMessage(std::move(request));
        return m_kernel.GetMessage(true);
    }

    // Order matters: members are destroyed in reverse, so the service goes before the queue and
    // the environment it works with.
    CKernelTestEnvironment m_environment;
    CZelMessageQueue m_kernel;
    std::unique_ptr<CLoggingThread> m_logging;
};

TEST_F(LoggingThreadTest, NewFileStartsWithTheHeaderBlock) {
    m_logging->Start();
    PostItem(0x0105, "Connection opened", 7);
    ExpectRelays("Connection opened");
    m_logging->Stop();

    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    ASSERT_EQ(lines.size(), 10u);
    const CPackage& package = m_environment.Package();
    // The values come from the same package object the service reports on. The MAC address is
    // passed as its low 32 bits, then the rest shifted down by 32.
    const std::vector<std::pair<std::string, std::string>> header = {
        {"application", "Tramox"},
        {"release", "5.9"},
        {"version", FormatVersion(0x05090000, 0x1234)},
        {"ipaddress", package.GetIpAddressText()},
        {"netmask", package.GetNetmaskText()},
        {"macaddress",
         FormatMacAddress(static_cast<uint32_t>(package.GetMacAddress()),
                          static_cast<uint32_t>(package.GetMacAddress() >> 32), false)},
        {"applicationdir", package.GetPath(0)},
        {"allusersdir", package.GetPath(1)},
        {"userdir", package.GetPath(2)},
    };
    // Header lines carry the process's own host and user with priority 200, module 0 and user
    // field 0, unlike the posted item with H and U.
    for (size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(lines[i], "9:05:03.120\t" + package.GetHostName() + "\tConsole\t" +
                                package.GetUserName() + "\t" + header[i].first + "\t" +
                                header[i].second + "\t200\t0\t0");
    }
    // The module is the message's source (0x0105), whatever the item says.
    EXPECT_EQ(lines[9], "9:05:03.120\tH\tConsole\tU\tsocket\tConnection opened\t100\t261\t1F4");
    // Nothing is left after the item's two relays, so the header lines were not relayed.
    EXPECT_FALSE(m_kernel.GetMessage(false));
}

TEST_F(LoggingThreadTest, FirstItemAfterMidnightOpensTheNextDaysFile) {
    // 100,000 microseconds before midnight, that is 23:59:59.900.
    m_environment.Clock().Set(kOctober24 + kDay - 100'000);
    m_logging->Start();
    PostItem(1, "last of the day");
    ExpectRelays("last of the day");
    // The relays above show that the first item is done. Moving the clock earlier could let the
    // service handle that item on the new day.
    m_environment.Clock().Set(kOctober24 + kDay + 100'000);
    PostItem(1, "first of the day");
    ExpectRelays("first of the day");
    m_logging->Stop();

    const std::vector<std::string> before = ReadLines(LogFile("2022-10-24"));
    const std::vector<std::string> after = ReadLines(LogFile("2022-10-25"));
    ASSERT_EQ(before.size(), 10u);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(Columns(before[9])[5], "last of the day");
    EXPECT_EQ(Columns(after[0])[4], "application");
    // The new file's header has the new time, and the hour is written without a leading zero.
    EXPECT_EQ(Columns(after[0])[0], "0:00:00.100");
    EXPECT_EQ(Columns(after[9])[5], "first of the day");
}

TEST_F(LoggingThreadTest, SecondStartOnOneDayAppendsASecondHeaderBlock) {
    m_logging->Start();
    PostItem(1, "first run");
    m_logging->Stop();
    m_logging->Start();
    PostItem(1, "second run");
    m_logging->Stop();

    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    // Two runs of nine header lines and one item: the second block begins at index 10 and its item
    // is at 19.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(Columns(lines[0])[4], "application");
    EXPECT_EQ(Columns(lines[9])[5], "first run");
    EXPECT_EQ(Columns(lines[10])[4], "application");
    EXPECT_EQ(Columns(lines[19])[5], "second run");
}

TEST_F(LoggingThreadTest, ItemsPostedBeforeTheStopAreWritten) {
    m_logging->Start();
    for (int i = 0; i < 50; ++i) {
        PostItem(1, "item " + std::to_string(i));
    }
    // Stop follows the posts with no wait for relays, so it has to work off the queue before the
    // thread ends.
    m_logging->Stop();
    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    // 9 header lines + 50 items; index 9 + i also checks that they kept their order.
    ASSERT_EQ(lines.size(), 59u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Columns(lines[9 + i])[5], "item " + std::to_string(i));
    }
}

TEST_F(LoggingThreadTest, FailedOpenIsToldOnceAndRetriedWithTheNextItem) {
    // Created before the service starts, so that its messages are captured from the beginning.
    DebugCapture debug;
    // A folder where the day's file belongs makes the open fail.
    std::filesystem::create_directories(LogFile("2022-10-24"));
    m_logging->Start();
    PostItem(1, "lost");
    PostItem(1, "lost too");
    // Serves as a barrier: both items have been handled when the answer arrives, and it comes
    // first in m_kernel because neither item was relayed.
    std::unique_ptr<CMessage> answer = Request(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetId(), 0x39);
    // Starts at 5 so that the 0 checked below has to come from the answer.
    uint32_t count = 5;
    answer->GetUInt32(count);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(m_kernel.GetMessage(false));  // nothing was relayed

    std::filesystem::remove(LogFile("2022-10-24"));
    // The service is still running, so this item alone makes it try the file again.
    PostItem(1, "kept");
    ExpectRelays("kept");
    m_logging->Stop();

    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    // Nine header lines and "kept": items that met the failed open are not held back and written
    // later.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(Columns(lines[9])[5], "kept");
    int told = 0;
    for (const std::string& line : debug.Lines()) {
        told += line.find("Unable to open log file") != std::string::npos ? 1 : 0;
    }
    // Two items met the blocked file, yet the message appears once.
    EXPECT_EQ(told, 1);
}

TEST_F(LoggingThreadTest, LogRequestAnswersWithTheFirstLine) {
    m_logging->Start();
    PostItem(1, "before");
    ExpectRelays("before");

    std::unique_ptr<CMessage> answer = Request(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetId(), 0x39);
    EXPECT_EQ(answer->GetDestinationModule(), 0x0105);
    EXPECT_EQ(answer->GetDestinationProcess(), 4321u);
    EXPECT_EQ(answer->GetDestinationComputer(), 77u);
    EXPECT_EQ(answer->GetRequestTag(), 0x99);
    uint32_t count = 0;
    answer->GetUInt32(count);
    // A single item follows the count, and it is the first header line of the file rather than the
    // item just posted.
    ASSERT_EQ(count, 1u);
    CKernelLogItem first;
    ReadVxObject(*answer, first);
    EXPECT_FALSE(answer->Failed());
    EXPECT_EQ(first.GetCategory(), "application");
    EXPECT_EQ(first.GetText(), "Tramox");
    EXPECT_EQ(first.GetPriority(), 200);
    // "Console" in the line comes back as kind 3, and the time comes back with its date although
    // the line holds only 9:05:03.120.
    EXPECT_EQ(first.GetProcessKind(), 3);
    EXPECT_EQ(first.GetTime(), kMorning);

    // A request with the word 0 has no answer, and lines still go to the end of the file.
    auto silent = std::make_unique<CMessage>(0x39, 0, 0, 0);
    silent->PutUInt32(0);
    m_logging->PostMessage(std::move(silent));
    PostItem(1, "after");
    // Messages are handled in order, so an answer to the silent request would arrive here ahead of
    // the first relay and fail its id check.
    ExpectRelays("after");
    m_logging->Stop();
    EXPECT_FALSE(m_kernel.GetMessage(false));
    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    // Nine header lines, "before" and "after": reading the first line for the request did not
    // overwrite anything.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(Columns(lines[10])[5], "after");
}

TEST_F(LoggingThreadTest, ShortItemIsRefusedWithoutALine) {
    m_logging->Start();
    auto message = std::make_unique<CMessage>(0x3A, 0, 0, 0);
    // The length word announces 1000 bytes but none follow, so reading the item fails.
    message->PutUInt32(0).PutUInt16(1).PutInt64(kMorning).PutUInt32(1000);  // text runs past
    m_logging->PostMessage(std::move(message));
    m_logging->Stop();
    // The file is still opened and gets its header block; the refused item adds neither a line nor
    // a relay.
    EXPECT_EQ(ReadLines(LogFile("2022-10-24")).size(), 9u);
    EXPECT_FALSE(m_kernel.GetMessage(false));
}

TEST_F(LoggingThreadTest, ErrorReportsGetFilesOfTheirOwnAndALogLine) {
    m_logging->Start();
    // The clock stands still, so both reports want the same name, and the second gets "-2" instead
    // of replacing the first.
    for (int i = 0; i < 2; ++i) {
        auto report = std::make_unique<CMessage>(kErrorReportMessageId, 0, 0, 0);
        report->PutString("<message>m</message>\r\n")
            .PutString("<system/>\r\n")
            .PutString("<stack/>\r\n")
            .PutString("<registers/>\r\n");
        m_logging->PostMessage(std::move(report));
    }
    m_logging->Stop();

    EXPECT_TRUE(std::filesystem::exists(LogFolder() / "error-20221024-090503.xml"));
    EXPECT_TRUE(std::filesystem::exists(LogFolder() / "error-20221024-090503-2.xml"));
    const std::vector<std::string> lines = ReadLines(LogFile("2022-10-24"));
    // Nine header lines and one "exception" line for each report, naming the file it went to.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(Columns(lines[9])[4], "exception");
    EXPECT_EQ(Columns(lines[9])[5],
              "Exception occurred (report stored [error-20221024-090503.xml])");
    EXPECT_EQ(Columns(lines[9])[6], "1");
    EXPECT_EQ(Columns(lines[10])[5],
              "Exception occurred (report stored [error-20221024-090503-2.xml])");
}

TEST_F(LoggingThreadTest, ServiceThatIsNotStartedDeletesItsItems) {
    // Compared with the count before the post rather than with 0, so other live messages do not
    // matter.
    const int before = CCountedMessage::Alive();
    m_logging->PostMessage(std::make_unique<CCountedMessage>(0x3A));
    // No thread is running and nothing waits here, so the message must already be gone when
    // PostMessage returns.
    EXPECT_EQ(CCountedMessage::Alive(), before);
    EXPECT_FALSE(std::filesystem::exists(LogFile("2022-10-24")));
}

}  // namespace
