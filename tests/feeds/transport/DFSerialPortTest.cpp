/*
 * Tests the serial port writer against a pseudo-terminal that stands in for COM5. Records are
 * queued under a key, and a writer in the background sends them, lowest key first, at the speed of
 * the line. The tests read the far end to see what was sent, and poll the throughput payload to
 * learn what still waits. They cover the order and replacing of records, the pacing, closing in
 * the middle of a record, the throughput figures and the log lines for failures.
 */
#include "feeds/transport/DFSerialPort.h"

#include <stdlib.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/foundation/VxBuffer.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// Has to match the number in the TRAMOX_COM5 variable that the fixture sets.
constexpr uint8_t kPort = 5;

// The fields start at -1, a value these tests do not expect, so a field that was not read stands
// out.
struct Throughput {
    int32_t port = -1;
    int32_t queued = -1;
    int32_t sent = -1;
    int32_t bitsPerSecond = -1;
};

// Reads the four numbers back in the order they are written, 16 bytes in all. A call is not a mere
// look: it also adds a sample to the ring from which the bit rate is measured, which matters to
// the test that counts samples.
Throughput ReadThroughput(CDFSerialPort& port) {
    CVxBuffer buffer(64);
    port.WriteThroughput(buffer);
    buffer.Rewind();
    Throughput result;
    buffer.GetInt32(result.port).GetInt32(result.queued).GetInt32(result.sent);
    buffer.GetInt32(result.bitsPerSecond);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetLength(), 16u);
    return result;
}

// COM5 is a pseudo-terminal whose far end the test reads. The environment's clock is the
// process's clock before the port's writer starts and until it has stopped.
class DFSerialPortTest : public testing::Test {
protected:
    void SetUp() override { setenv("TRAMOX_COM5", pty.SlavePath().c_str(), 1); }
    void TearDown() override { unsetenv("TRAMOX_COM5"); }

    // Uses 8 data bits and stop bit index 0, which is one stop bit. At 9600 baud a character then
    // takes 10 bits, so the line carries 960 characters a second.
    bool OpenPort(int parityIndex = 0) { return port.Open(kPort, 9600, parityIndex, 8, 0); }

    // Keeps the writer busy with a record larger than the pseudo-terminal holds, until the test
    // reads it; records queued meanwhile wait in the queue.
    std::string BlockWriter() {
        std::string blocker(256 * 1024, '#');
        port.Queue(0, blocker);
        // Nothing queued means that the writer has taken the record and is busy with it. Records
        // queued before that moment could be sent ahead of the situation the test wants.
        EXPECT_TRUE(WaitUntil([&] { return ReadThroughput(port).queued == 0; }));
        return blocker;
    }

    // The order matters: the port is destroyed first, while the log it writes to and the
    // environment's clock still exist.
    CKernelTestEnvironment environment;
    PseudoTerminal pty;
    RecordingLogWriter log;
    CDFSerialPort port{log, "[Scoreboard]"};
};

TEST_F(DFSerialPortTest, OpensThePortWithItsSettingsAndLogs) {
    ASSERT_TRUE(port.Open(kPort, 19200, 0, 8, 2));
    EXPECT_TRUE(port.IsOpen());
    termios state{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &state), 0);
    EXPECT_EQ(cfgetospeed(&state), B19200);
    // Stop bit index 2 is two stop bits. The checks after it make sure that neither hardware nor
    // software flow control is on, as either could hold back the output.
    EXPECT_NE(state.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(state.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(state.c_iflag & (IXON | IXOFF), 0u);

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, "openport");
    EXPECT_EQ(lines[0].text, "[Scoreboard] Opening COM5, 19200 baud.");
    EXPECT_EQ(lines[0].level, 100);
    EXPECT_EQ(lines[1].category, "closeport");
    EXPECT_EQ(lines[1].text, "[Scoreboard] Closing COM5.");
}

TEST_F(DFSerialPortTest, TranslatesTheParityIndex) {
    // A pseudo-terminal always carries 8 bits without parity but keeps the odd and mark/space
    // bits, which tell the indexes apart.
    const std::array<tcflag_t, 5> expected = {0, 0, PARODD, PARODD | CMSPAR, CMSPAR};
    for (int index = 0; index < 5; ++index) {
        ASSERT_TRUE(OpenPort(index));
        termios state{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &state), 0);
        EXPECT_EQ(state.c_cflag & (PARODD | CMSPAR), expected[index]) << "index " << index;
        port.Close();
    }
}

TEST_F(DFSerialPortTest, SendsWaitingRecordsInKeyOrder) {
    ASSERT_TRUE(OpenPort());
    const std::string blocker = BlockWriter();
    // Queued as 5, 1, 3 and expected as 1, 3, 5: the key decides, not the time of queueing. The
    // blocker comes first because it is already being written.
    port.SendIfOpen(5, "five\r\n");
    port.SendIfOpen(1, "one\r\n");
    port.SendIfOpen(3, "three\r\n");
    const std::string expected = blocker + "one\r\nthree\r\nfive\r\n";
    EXPECT_EQ(pty.ReadAtLeast(expected.size(), 10s), expected);
    EXPECT_TRUE(WaitUntil([&] { return ReadThroughput(port).sent == int32_t(expected.size()); }));
}

TEST_F(DFSerialPortTest, ARecordReplacedBeforeItWasSentIsNeverSent) {
    ASSERT_TRUE(OpenPort());
    const std::string blocker = BlockWriter();
    port.Queue(7, "a");
    // The queue is measured in bytes, not records. Replacing "a" by "bb" under the same key gives
    // 2, not 3.
    EXPECT_EQ(ReadThroughput(port).queued, 1);
    port.Queue(7, "bb");
    EXPECT_EQ(ReadThroughput(port).queued, 2);
    port.Queue(8, "end");

    const std::string expected = blocker + "bbend";
    EXPECT_EQ(pty.ReadAtLeast(expected.size(), 10s), expected);
    // Waits for silence, so that a replaced record arriving late would be noticed.
    EXPECT_EQ(pty.ReadUntilQuiet(200ms), "") << "nothing more follows";
}

TEST_F(DFSerialPortTest, RecordsQueuedBackToBackArriveWhole) {
    // A fast line: the writer keeps the line's pace, and at 9600 baud the thirty records would
    // take six seconds.
    ASSERT_TRUE(port.Open(kPort, 115200, 0, 8, 0));
    // Nobody reads the far end while they are written; each arrives whole and in key order.
    std::string expected;
    // The records have 208 or 209 characters, 6261 together, which take a little over half a
    // second at 115200 baud.
    for (uint32_t key = 1; key <= 30; ++key) {
        const std::string record = "line " + std::to_string(key) + std::string(200, '=') + "\r\n";
        port.SendIfOpen(key, record);
        expected += record;
    }
    EXPECT_TRUE(WaitUntil([&] { return ReadThroughput(port).queued == 0; }));
    EXPECT_EQ(pty.ReadAtLeast(expected.size(), 10s), expected);
}

TEST(DFSerialPortCharacterTest, ACharacterTakesItsBitsAtTheLineSpeed) {
    using Parity = CSerialLine::Parity;
    using StopBits = CSerialLine::StopBits;
    struct Case {
        CSerialLine::LineSettings settings;
        int64_t nanoseconds;
    };
    // A character is a start bit, the data bits, a parity bit if there is one, and the stop bits.
    // 10 bits at 9600 baud are 1'041'666.6 ns, cut to whole nanoseconds. One and a half stop bits
    // apply to 5 data bits; with 8 they count as two. A baud rate of 0 gives 0 and is not divided
    // by.
    const Case cases[] = {
        {{9600, 8, Parity::kNone, StopBits::kOne}, 1'041'666},         // 10 bits
        {{19200, 7, Parity::kEven, StopBits::kTwo}, 572'916},          // 11 bits
        {{4800, 5, Parity::kNone, StopBits::kOneAndHalf}, 1'562'500},  // 7.5 bits
        {{4800, 8, Parity::kOdd, StopBits::kOneAndHalf}, 2'500'000},   // two stop bits: 12
        {{115200, 8, Parity::kMark, StopBits::kOne}, 95'486},          // 11 bits
        {{0, 8, Parity::kNone, StopBits::kOne}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDFSerialPort::CharacterTime(c.settings).count(), c.nanoseconds)
            << c.settings.baudRate << " baud, " << c.settings.dataBits << " data bits";
    }
}

// A pseudo-terminal takes some 20 KB at once and says at once that they left, which a
// 9600-baud line needs 20 s to send. The writer keeps the line's pace, so a heartbeat queued
// behind a burst still overtakes what the line has not sent.
TEST_F(DFSerialPortTest, AHeartbeatOvertakesWhatAFastDriverWouldHoldForTheLine) {
    ASSERT_TRUE(OpenPort());
    constexpr uint32_t kBurst = 40;  // four seconds of line at 9600 baud
    const auto start = std::chrono::steady_clock::now();
    std::string burst;
    for (uint32_t key = 100; key < 100 + kBurst; ++key) {
        std::string record = "C " + std::to_string(key) + " ";
        // Fills the record up to 94 characters plus CR and LF, so all have 96 and a position can
        // be turned into a record number.
        record += std::string(94 - record.size(), '.') + "\r\n";
        port.SendIfOpen(key, record);
        burst += record;
    }
    // Waits for the first record, so that the heartbeat is queued when the burst is already on its
    // way.
    std::string received = pty.ReadAtLeast(96, 10s);
    ASSERT_GE(received.size(), 96u);
    const std::string heartbeat = "H 1\r\n";
    // Key 1 is below the burst's keys, which start at 100, so it is the next record to go.
    port.SendIfOpen(1, heartbeat);
    received += pty.ReadAtLeast(burst.size() + heartbeat.size() - received.size(), 30s);
    ASSERT_EQ(received.size(), burst.size() + heartbeat.size());
    // The last record left no sooner than the line could have sent the others: 39 records of
    // 96 characters of 10 bits.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3900ms);

    const size_t at = received.find(heartbeat);
    ASSERT_NE(at, std::string::npos);
    // A multiple of 96 means that the heartbeat did not split a record.
    EXPECT_EQ(at % 96, 0u) << "between two records";
    const size_t after = (received.size() - at - heartbeat.size()) / 96;
    // At least 20 of the 40 records have to follow. If the writer handed over the burst as fast as
    // the terminal takes it, the heartbeat would come last.
    EXPECT_GE(after, kBurst / 2) << "records of the burst sent after the heartbeat";
    received.erase(at, heartbeat.size());
    EXPECT_EQ(received, burst) << "the burst whole and in key order";
}

TEST_F(DFSerialPortTest, ClosesPromptlyWhileTheLineStillSendsARecord) {
    ASSERT_TRUE(OpenPort());
    const std::string record(9600, '=');  // ten seconds of line
    port.SendIfOpen(1, record);
    port.SendIfOpen(2, "next");
    // The far end has all 9600 characters long before a real line would have sent them, so the
    // writer is now waiting for the line's time to pass. Closing has to cut that wait short.
    ASSERT_EQ(pty.ReadAtLeast(record.size(), 10s).size(), record.size());
    const auto start = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(pty.ReadUntilQuiet(200ms), "") << "the next record never went";
}

TEST_F(DFSerialPortTest, IgnoresEmptyRecordsAndRecordsForAClosedPort) {
    port.SendIfOpen(1, "not open");
    EXPECT_EQ(ReadThroughput(port).queued, 0);

    ASSERT_TRUE(OpenPort());
    // An empty record is dropped even when the port is open.
    port.Queue(1, "");
    EXPECT_EQ(ReadThroughput(port).queued, 0);
    EXPECT_EQ(pty.ReadUntilQuiet(200ms), "");
}

TEST_F(DFSerialPortTest, ClosingAClosedPortLogsNothing) {
    port.Close();
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DFSerialPortTest, ClosesPromptlyWhileARecordIsStuckOnTheLine) {
    ASSERT_TRUE(OpenPort());
    // Nobody reads the blocker, so the writer is stuck in the middle of it, and closing must not
    // wait for the far end.
    BlockWriter();
    port.Queue(1, "waiting");
    const auto start = std::chrono::steady_clock::now();
    port.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // What still waited is thrown away and does not remain for the next opening.
    EXPECT_EQ(ReadThroughput(port).queued, 0);
}

TEST_F(DFSerialPortTest, OpensAgainWhileOpen) {
    ASSERT_TRUE(OpenPort());
    // Opening an open port takes the new settings without a Close before it, and the writer goes
    // on working.
    ASSERT_TRUE(port.Open(kPort, 4800, 0, 8, 0));
    port.SendIfOpen(1, "again\r\n");
    EXPECT_EQ(pty.ReadAtLeast(7, 10s), "again\r\n");
}

TEST_F(DFSerialPortTest, WritesItsThroughput) {
    EXPECT_EQ(ReadThroughput(port).port, 0) << "closed";
    ASSERT_TRUE(OpenPort());
    port.SendIfOpen(1, "0123456789");
    ASSERT_EQ(pty.ReadAtLeast(10, 10s), "0123456789");
    // The bytes can reach the far end before the writer has counted them, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return ReadThroughput(port).sent == 10; }));
    const Throughput throughput = ReadThroughput(port);
    EXPECT_EQ(throughput.port, kPort);
    EXPECT_EQ(throughput.queued, 0);
    EXPECT_EQ(throughput.sent, 10);
}

TEST_F(DFSerialPortTest, MeasuresTheThroughputOverTheLastTenSamples) {
    CManualClock& clock = environment.Clock();
    constexpr int64_t kStart = 1'700'000'000'000'000;
    // The clock is set before the port opens, so that the writer does not see it jump.
    clock.Set(kStart);
    ASSERT_TRUE(OpenPort());
    port.SendIfOpen(1, std::string(900, 'x'));
    ASSERT_EQ(pty.ReadAtLeast(900, 10s).size(), 900u);
    // The sample that first shows the bytes as sent holds them.
    ASSERT_TRUE(WaitUntil([&] { return ReadThroughput(port).sent == 900; }));
    Throughput throughput;
    // Nine more samples, one second apart, fill the ring of ten together with the one that holds
    // the bytes. The ten span nine seconds: 900 * 8 / 9 = 800 bits per second, counted with 8 bits
    // a byte and not the 10 on the line.
    for (int second = 1; second <= 9; ++second) {
        clock.Set(kStart + second * 1'000'000LL);
        throughput = ReadThroughput(port);
    }
    EXPECT_EQ(throughput.bitsPerSecond, 900 * 8 / 9);
    // The eleventh sample pushes out the oldest, and the 900 bytes go with it.
    clock.Set(kStart + 10'000'000);
    EXPECT_EQ(ReadThroughput(port).bitsPerSecond, 0) << "the sample with the bytes left the ring";
}

TEST_F(DFSerialPortTest, FailsWithALogLineWhenThePortCantBeOpened) {
    TempDir dir;
    // A name inside a fresh temporary directory, so that no such device exists.
    const std::string missing = (dir.Path() / "ttyMissing").string();
    setenv("TRAMOX_COM5", missing.c_str(), 1);
    EXPECT_FALSE(OpenPort());
    EXPECT_FALSE(port.IsOpen());
    // A port that failed to open drops records, as one that was not opened does.
    port.SendIfOpen(1, "dropped");
    EXPECT_EQ(ReadThroughput(port).queued, 0);

    const auto errors = log.LinesStartingWith("[Scoreboard] Error: ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].category, "porterror");
    EXPECT_EQ(errors[0].text, "[Scoreboard] Error: " + missing + " - Cannot open port.");
}

TEST_F(DFSerialPortTest, RefusesSettingsOutsideTheTables) {
    // Each call has one value out of range: parity index 5 where 4 is the last, stop bit index 3
    // where 2 is the last, and 9 data bits. Each one returns false and adds one error line.
    EXPECT_FALSE(port.Open(kPort, 9600, 5, 8, 0));
    EXPECT_FALSE(port.Open(kPort, 9600, 0, 8, 3));
    EXPECT_FALSE(port.Open(kPort, 9600, 0, 9, 0));
    EXPECT_FALSE(port.IsOpen());
    const auto errors = log.LinesStartingWith("[Scoreboard] Error: ");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].text, "[Scoreboard] Error: " + pty.SlavePath() + " - SetCommState()");
}

}  // namespace
