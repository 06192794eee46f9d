/*
 * Tests a serial line with pseudo-terminals in place of real ports. The frame suite checks the
 * composed termios flags without opening a device; the other tests open the slave side by its path
 * and look at the result through the pseudo-terminal's own descriptor or its far end. Between them
 * they follow the life of a line: open with sole use, settings, writes with a deadline, drain,
 * interrupt, and a close that restores the terminal.
 */
#include "platform/serial/SerialLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Parity = CSerialLine::Parity;
using StopBits = CSerialLine::StopBits;
using StateResult = CSerialLine::StateResult;

// Write and Drain take a point in time, not a span, so the limit starts to run when this is
// called.
CSerialLine::Clock::time_point In(std::chrono::milliseconds span) {
    return CSerialLine::Clock::now() + span;
}

// Reads through the descriptor that the pseudo-terminal holds, so it works before the line is
// opened and after it is closed.
termios SettingsOf(const PseudoTerminal& pty) {
    termios state{};
    EXPECT_EQ(tcgetattr(pty.SlaveFd(), &state), 0);
    return state;
}

struct FrameCase {
    CSerialLine::LineSettings settings;
    speed_t speed;
    tcflag_t frame;  // the expected CSIZE, parity and stop bits
};

class SerialLineFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(SerialLineFrameTest, ComposesSpeedFrameAndRawOutput) {
    // The starting flags are chosen to be in the way. CS8 sets both size bits, so a 7-bit case
    // passes only if the old size is cleared first. Output translation must go, while CRTSCTS must
    // survive.
    termios state{};
    state.c_oflag = OPOST | ONLCR;
    state.c_cflag = CS8 | CRTSCTS;
    ASSERT_TRUE(CSerialLine::ComposeSettings(state, GetParam().settings));
    EXPECT_EQ(cfgetospeed(&state), GetParam().speed);
    EXPECT_EQ(cfgetispeed(&state), GetParam().speed);
    EXPECT_EQ(state.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), GetParam().frame);
    EXPECT_EQ(state.c_oflag & OPOST, 0u) << "bytes go out untranslated";
    EXPECT_NE(state.c_cflag & CLOCAL, 0u) << "modem status lines are ignored";
    EXPECT_NE(state.c_cflag & CRTSCTS, 0u) << "flow control is a step of its own";
}

// Mark and space parity both need CMSPAR; PARODD makes the difference, set for mark and clear for
// space. One and a half stop bits share the CSTOPB flag with two.
INSTANTIATE_TEST_SUITE_P(
    Frames, SerialLineFrameTest,
    testing::Values(
        FrameCase{{9600, 8, Parity::kNone, StopBits::kOne}, B9600, CS8},
        FrameCase{{19200, 7, Parity::kEven, StopBits::kOne}, B19200, CS7 | PARENB},
        FrameCase{{4800, 7, Parity::kOdd, StopBits::kTwo}, B4800, CS7 | PARENB | PARODD | CSTOPB},
        FrameCase{{1200, 7, Parity::kMark, StopBits::kOne}, B1200, CS7 | PARENB | PARODD | CMSPAR},
        FrameCase{{115200, 7, Parity::kSpace, StopBits::kOne}, B115200, CS7 | PARENB | CMSPAR},
        FrameCase{{2400, 5, Parity::kNone, StopBits::kOneAndHalf}, B2400, CS5 | CSTOPB},
        FrameCase{{38400, 6, Parity::kNone, StopBits::kOne}, B38400, CS6}));

TEST(SerialLineTest, TheLineTakesTheSettings) {
    PseudoTerminal pty;
    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    ASSERT_EQ(line.SetLineSettings({19200, 8, Parity::kNone, StopBits::kTwo}), StateResult::kOk);

    // A pseudo-terminal keeps the speed and stop bits; it always carries 8 bits without parity.
    const termios state = SettingsOf(pty);
    EXPECT_EQ(cfgetospeed(&state), B19200);
    EXPECT_NE(state.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(state.c_oflag & OPOST, 0u);
    EXPECT_EQ(state.c_lflag & (ICANON | ECHO), 0u);
}

// 12345 is not one of the termios speeds, and data bits end at 5 and 8, so 4 and 9 lie just
// outside. All three come back as a failed write of the settings.
TEST(SerialLineTest, SettingsTheLineCantTakeAreAWriteFailure) {
    PseudoTerminal pty;
    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    EXPECT_EQ(line.SetLineSettings({12345, 8, Parity::kNone, StopBits::kOne}),
              StateResult::kWriteFailed);
    EXPECT_EQ(line.SetLineSettings({9600, 9, Parity::kNone, StopBits::kOne}),
              StateResult::kWriteFailed);
    EXPECT_EQ(line.SetLineSettings({9600, 4, Parity::kNone, StopBits::kOne}),
              StateResult::kWriteFailed);
}

TEST(SerialLineTest, DisablesEveryFlowControl) {
    PseudoTerminal pty;
    termios state = SettingsOf(pty);
    // Flow control is switched on beforehand, so that the cleared flags at the end don't merely
    // reflect the terminal's defaults.
    state.c_cflag |= CRTSCTS;
    state.c_iflag |= IXON | IXOFF | IXANY;
    ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &state), 0);

    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    ASSERT_EQ(line.DisableFlowControl(), StateResult::kOk);
    state = SettingsOf(pty);
    EXPECT_EQ(state.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(state.c_iflag & (IXON | IXOFF | IXANY), 0u);
}

TEST(SerialLineTest, CloseGivesTheEarlierSettingsBack) {
    PseudoTerminal pty;
    const termios before = SettingsOf(pty);
    {
        // There is no call to Close: leaving the block destroys the line, and that alone must
        // restore the settings.
        CSerialLine line;
        ASSERT_EQ(line.Open(pty.SlavePath()), 0);
        ASSERT_EQ(line.SetLineSettings({300, 8, Parity::kNone, StopBits::kTwo}), StateResult::kOk);
    }
    const termios after = SettingsOf(pty);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(SerialLineTest, RecordsWrittenBackToBackAllArriveWhole) {
    PseudoTerminal pty;
    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    ASSERT_EQ(line.SetLineSettings({115200, 8, Parity::kNone, StopBits::kOne}), StateResult::kOk);

    // Nobody reads the far end meanwhile: draining must not discard what is still on its way.
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        // Records 0 to 9 have 110 bytes and records 10 to 19 have 111, which makes 2210 bytes in
        // all.
        const std::string record = "record " + std::to_string(i) + std::string(100, '.') + "\r\n";
        // Starts as true, so that false shows that Write set it.
        bool waited = true;
        ASSERT_EQ(line.Write(record, In(5s), &waited), record.size());
        EXPECT_FALSE(waited) << "the buffer has room for all twenty";
        EXPECT_TRUE(line.Drain(In(5s)));
        expected += record;
    }
    EXPECT_EQ(pty.ReadAtLeast(expected.size(), 5s), expected);
}

TEST(SerialLineTest, AStalledWriteEndsAtItsDeadline) {
    PseudoTerminal pty;
    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    ASSERT_EQ(line.SetLineSettings({9600, 8, Parity::kNone, StopBits::kOne}), StateResult::kOk);

    // The far end reads nothing, so the pseudo-terminal's buffer fills up and stays full.
    const std::string block(4 << 20, 'x');
    const auto start = CSerialLine::Clock::now();
    bool waited = false;
    // A write that runs out of time returns the number of bytes it got out, not an error. The
    // lower bound of 250 ms leaves some slack below the 300 ms deadline.
    const size_t written = line.Write(block, In(300ms), &waited);
    EXPECT_LT(written, block.size());
    EXPECT_GE(CSerialLine::Clock::now() - start, 250ms);
    EXPECT_TRUE(waited);
}

TEST(SerialLineTest, InterruptEndsAWriteInProgress) {
    PseudoTerminal pty;
    CSerialLine line;
    ASSERT_EQ(line.Open(pty.SlavePath()), 0);
    ASSERT_EQ(line.SetLineSettings({9600, 8, Parity::kNone, StopBits::kOne}), StateResult::kOk);

    const std::string block(4 << 20, 'x');
    size_t written = 0;
    // The 60 s deadline is far beyond the 5 s allowed below, so a quick return can only be the
    // work of Interrupt.
    std::thread writer([&] { written = line.Write(block, In(60s)); });
    // Gives the writer time to fill the buffer and start waiting.
    std::this_thread::sleep_for(100ms);
    const auto start = CSerialLine::Clock::now();
    line.Interrupt();
    // The count belongs to the writer thread until this join, so it must not be read earlier.
    writer.join();
    EXPECT_LT(written, block.size());
    EXPECT_LT(CSerialLine::Clock::now() - start, 5s);
    EXPECT_EQ(line.Write("more", In(60s)), 0u) << "the line stays interrupted";
}

TEST(SerialLineTest, ASecondOpenerIsRefusedWhileTheLineIsHeld) {
    PseudoTerminal pty;
    CSerialLine first;
    ASSERT_EQ(first.Open(pty.SlavePath()), 0);
    CSerialLine second;
    EXPECT_EQ(second.Open(pty.SlavePath()), EBUSY);
    // Closing the first line gives up its hold, and the second object can then open despite its
    // earlier refusal.
    first.Close();
    EXPECT_EQ(second.Open(pty.SlavePath()), 0);
}

TEST(SerialLineTest, OpenTellsWhyItFailed) {
    TempDir dir;
    const std::string file = (dir.Path() / "plain").string();
    // Makes an ordinary file, which opens but is no terminal; that is the ENOTTY case below.
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));

    CSerialLine line;
    EXPECT_EQ(line.Open((dir.Path() / "missing").string()), ENOENT);
    EXPECT_EQ(line.Open(file), ENOTTY);
    EXPECT_EQ(line.Open(""), ENOENT);
    // One object goes through all the failed opens, and none of them may leave it open.
    EXPECT_FALSE(line.IsOpen());
}

}  // namespace
