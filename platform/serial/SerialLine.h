#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One serial line opened for writing. It owns the device's descriptor and the line settings the
// device had before it was opened: both are given back when the line closes. The line is taken
// exclusively (an advisory lock on the device, and exclusive mode for other users' opens), so a
// second opener, in this process or another, is refused with EBUSY.
//
// The owner's thread opens, configures and closes the line; one writer thread may write and
// drain in between. Interrupt may be called from any thread while the line is open.
class CSerialLine {
public:
    enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
    enum class StopBits { kOne, kOneAndHalf, kTwo };
    struct LineSettings {
        uint32_t baudRate = 9600;
        int dataBits = 8;
        Parity parity = Parity::kNone;
        StopBits stopBits = StopBits::kOne;
    };
    // Which step of reading and writing back the line settings failed (errno tells why).
    enum class StateResult { kOk, kReadFailed, kWriteFailed };
    using Clock = std::chrono::steady_clock;

    CSerialLine() = default;
    ~CSerialLine();
    CSerialLine(const CSerialLine&) = delete;
    CSerialLine& operator=(const CSerialLine&) = delete;

    // Opens the device for writing. Returns 0, or the system's error: ENOENT, ENXIO, ENODEV or
    // EIO when there is no such line, EBUSY when someone else holds it, EACCES when this user
    // may not use it, ENOTTY when the device is no terminal line.
    int Open(const std::string& device);
    // Discards what has not left the line yet, gives the line its earlier settings back and
    // closes it. Nothing when it is closed.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Raw 8-bit output with the given speed, character size, parity and stop bits, the receiver
    // on and the modem status lines ignored. One and a half stop bits are the two-stop-bit
    // setting, which a UART sends as one and a half with five data bits. A speed or character
    // size the system does not offer, or a speed the driver refuses, is a write failure (EINVAL).
    StateResult SetLineSettings(const LineSettings& settings);
    // No hardware or software flow control in either direction; DTR and RTS lowered (a line
    // without modem control lines has nothing to lower).
    StateResult DisableFlowControl();
    // The settings SetLineSettings asks for, composed into the state read from the line; false
    // when the speed or character size is not one the system offers.
    static bool ComposeSettings(termios& state, const LineSettings& settings);
    // Drops what is waiting in the driver's output buffer.
    bool DiscardOutput();

    // Writes the bytes and returns how many were written: all of them, or fewer when a write
    // fails, writes nothing, the deadline passes or the line is interrupted. When waitedForRoom
    // is given, it tells whether the driver's buffer was full at some point, so that the write
    // waited for the line to take bytes.
    size_t Write(std::string_view data, Clock::time_point deadline, bool* waitedForRoom = nullptr);
    // Waits until everything written has left the line. When the deadline passes or the line is
    // interrupted first, the rest is discarded and the result is false.
    bool Drain(Clock::time_point deadline);
    // Makes a Write or Drain in progress, and every later one, return at once, until the line
    // is closed. Any thread.
    void Interrupt();

private:
    enum class WaitResult { kReady, kInterrupted, kTimedOut, kFailed };
    // Waits until the line is ready for the events, or with no events only for the interrupt
    // or the deadline.
    WaitResult Wait(short events, Clock::time_point deadline);

    int m_fd = -1;
    int m_wakeFd = -1;  // an eventfd that Interrupt signals to a waiting writer
    std::atomic<bool> m_interrupted{false};
    termios m_saved{};       // the settings found at open
    bool m_changed = false;  // settings were set or bytes written since the open
};
