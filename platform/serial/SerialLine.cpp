/*
 * Drives a terminal device in non-blocking mode, so that waiting for room happens in poll, where a
 * deadline or Interrupt can end it. Open locks the device and saves its settings, the setters
 * read, change and write them back, and Close restores the saved ones if anything was changed or
 * written. Interrupt reaches the writer in two ways: the atomic flag is read between steps, and
 * the eventfd wakes a poll. The eventfd is not read back, so it stays signalled until Close; the
 * next Open makes a new one and clears the flag.
 */
#include "platform/serial/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>

namespace {

struct SpeedEntry {
    uint32_t rate;
    speed_t speed;
};

// The speed constants are codes, not rates, so a table is needed. Only exact rates match: 9600
// gives B9600, 14400 gives nothing.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedOf(uint32_t rate) {
    const auto* found =
        std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                     [rate](const SpeedEntry& entry) { return entry.rate == rate; });
    if (found == std::end(kSpeeds)) {
        return std::nullopt;
    }
    return found->speed;
}

std::optional<tcflag_t> SizeOf(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

// CMSPAR turns odd parity into a bit fixed at 1 (mark) and even parity into one fixed at 0
// (space).
tcflag_t ParityFlags(CSerialLine::Parity parity) {
    switch (parity) {
        case CSerialLine::Parity::kNone:
            return 0;
        case CSerialLine::Parity::kEven:
            return PARENB;
        case CSerialLine::Parity::kOdd:
            return PARENB | PARODD;
        case CSerialLine::Parity::kMark:
            return PARENB | PARODD | CMSPAR;
        case CSerialLine::Parity::kSpace:
            return PARENB | CMSPAR;
    }
    return 0;
}

int ReadSettings(int fd, termios& settings) {
    return tcgetattr(fd, &settings);
}

// Milliseconds from now to the deadline for poll, rounded up; 0 once it has passed.
int MillisecondsUntil(CSerialLine::Clock::time_point deadline) {
    const auto left = deadline - CSerialLine::Clock::now();
    if (left <= CSerialLine::Clock::duration::zero()) {
        return 0;
    }
    // Rounding down would turn the last 0.4 ms into 0 and make poll return before the deadline;
    // rounded up, it waits 1 ms.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 60'000));
}

}  // namespace

CSerialLine::~CSerialLine() {
    Close();
}

int CSerialLine::Open(const std::string& device) {
    Close();
    if (device.empty()) {
        return ENOENT;
    }
    // O_NONBLOCK keeps open from waiting for a carrier and makes write report a full buffer as
    // EAGAIN; O_NOCTTY keeps the line from becoming this process's controlling terminal.
    const int fd = open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    // The lock comes before the settings are read, so that those saved are not ones a cooperating
    // holder has set for its own use.
    if (!isatty(fd)) {
        error = ENOTTY;
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (ReadSettings(fd, m_saved) != 0) {
        error = errno;
    }
    const int wakeFd = error == 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (error == 0 && wakeFd < 0) {
        error = errno;
    }
    if (error != 0) {
        close(fd);
        return error;
    }
    // Other users' opens are refused while we hold it (the superuser's are not; the lock
    // above covers cooperating programs).
    ioctl(fd, TIOCEXCL);
    m_fd = fd;
    m_wakeFd = wakeFd;
    m_changed = false;
    m_interrupted.store(false);
    return 0;
}

void CSerialLine::Close() {
    if (m_fd < 0) {
        return;
    }
    if (m_changed) {
        // Whatever still waits would hold close() until it has left the line.
        tcflush(m_fd, TCOFLUSH);
        tcsetattr(m_fd, TCSANOW, &m_saved);
    }
    ioctl(m_fd, TIOCNXCL);
    close(m_fd);
    close(m_wakeFd);
    m_fd = -1;
    m_wakeFd = -1;
}

// Fails before touching the state. For 7 data bits, even parity and two stop bits the control
// flags gain CS7, PARENB and CSTOPB.
bool CSerialLine::ComposeSettings(termios& state, const LineSettings& settings) {
    const std::optional<speed_t> speed = SpeedOf(settings.baudRate);
    const std::optional<tcflag_t> size = SizeOf(settings.dataBits);
    if (!speed || !size) {
        return false;
    }
    cfmakeraw(&state);
    // The character size is a field of several bits and must be cleared before a new value is
    // or-ed in; cfmakeraw leaves it at CS8.
    state.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    state.c_cflag |= *size | ParityFlags(settings.parity) | CLOCAL | CREAD;
    if (settings.stopBits != StopBits::kOne) {
        state.c_cflag |= CSTOPB;
    }
    cfsetispeed(&state, *speed);
    cfsetospeed(&state, *speed);
    return true;
}

CSerialLine::StateResult CSerialLine::SetLineSettings(const LineSettings& settings) {
    termios state{};
    if (ReadSettings(m_fd, state) != 0) {
        return StateResult::kReadFailed;
    }
    if (!ComposeSettings(state, settings)) {
        errno = EINVAL;
        return StateResult::kWriteFailed;
    }
    // Set before the call, which may apply part of the settings even when this method then reports
    // a failure.
    m_changed = true;
    if (tcsetattr(m_fd, TCSANOW, &state) != 0) {
        return StateResult::kWriteFailed;
    }
    // tcsetattr succeeds when any part was taken; a speed the driver refused is a failure.
    // (The frame is the driver's to adjust: a pseudo-terminal, for one, keeps 8 bits.)
    termios applied{};
    if (ReadSettings(m_fd, applied) != 0) {
        return StateResult::kWriteFailed;
    }
    if (cfgetospeed(&applied) != cfgetospeed(&state)) {
        errno = EINVAL;
        return StateResult::kWriteFailed;
    }
    return StateResult::kOk;
}

CSerialLine::StateResult CSerialLine::DisableFlowControl() {
    termios state{};
    if (ReadSettings(m_fd, state) != 0) {
        return StateResult::kReadFailed;
    }
    state.c_cflag &= ~CRTSCTS;
    state.c_iflag &= ~(IXON | IXOFF | IXANY);
    m_changed = true;
    if (tcsetattr(m_fd, TCSANOW, &state) != 0) {
        return StateResult::kWriteFailed;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    // ENOTTY and EINVAL are taken to mean that the device has no such lines.
    if (ioctl(m_fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        return StateResult::kWriteFailed;
    }
    return StateResult::kOk;
}

bool CSerialLine::DiscardOutput() {
    return tcflush(m_fd, TCOFLUSH) == 0;
}

CSerialLine::WaitResult CSerialLine::Wait(short events, Clock::time_point deadline) {
    // The line is left out when no events are asked for, since poll reports a hang-up or error
    // unasked and would cut the pause short.
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_fd, events, 0}};
    const nfds_t count = events != 0 ? 2 : 1;
    for (;;) {
        const int ready = poll(fds, count, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return WaitResult::kFailed;
        }
        if (ready == 0) {
            return WaitResult::kTimedOut;
        }
        // Checked first, so an interrupt wins over a line that is ready too.
        if (fds[0].revents != 0) {
            return WaitResult::kInterrupted;
        }
        return (fds[1].revents & POLLOUT) != 0 ? WaitResult::kReady : WaitResult::kFailed;
    }
}

// Repeats write from the first unsent byte: if 64 of 100 bytes are taken, the next call offers the
// 36 from offset 64. The deadline counts only when the buffer is full; while the driver takes
// bytes it is not looked at.
size_t CSerialLine::Write(std::string_view data, Clock::time_point deadline, bool* waitedForRoom) {
    m_changed = true;
    if (waitedForRoom != nullptr) {
        *waitedForRoom = false;
    }
    size_t written = 0;
    while (written < data.size() && !m_interrupted.load()) {
        const ssize_t result = write(m_fd, data.data() + written, data.size() - written);
        if (result > 0) {
            written += static_cast<size_t>(result);
            continue;
        }
        if (result == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            break;
        }
        if (waitedForRoom != nullptr) {
            *waitedForRoom = true;
        }
        if (Wait(POLLOUT, deadline) != WaitResult::kReady) {
            break;
        }
    }
    return written;
}

// Looks at the queue about every 20 ms: with 50 ms left and bytes still queued, it pauses 20, 20
// and 10 ms, then discards the rest. An empty queue goes to tcdrain even past the deadline.
bool CSerialLine::Drain(Clock::time_point deadline) {
    constexpr auto kStep = std::chrono::milliseconds(20);
    for (;;) {
        if (m_interrupted.load()) {
            DiscardOutput();
            return false;
        }
        int waiting = 0;
        if (ioctl(m_fd, TIOCOUTQ, &waiting) != 0 || waiting <= 0) {
            // The driver's buffer is empty (or it can't tell): tcdrain only waits for the
            // last characters in the transmitter now.
            return tcdrain(m_fd) == 0;
        }
        // The queue is watched in steps rather than waited for with tcdrain alone, which
        // could not be interrupted when the port closes.
        const Clock::time_point now = Clock::now();
        if (now >= deadline || Wait(0, std::min(deadline, now + kStep)) != WaitResult::kTimedOut) {
            DiscardOutput();
            return false;
        }
    }
}

void CSerialLine::Interrupt() {
    // The flag comes first, so a writer woken by the eventfd finds it set. A signal sent just
    // before poll begins is not lost, because the counter stays above zero.
    m_interrupted.store(true);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeFd, &one, sizeof one);
    }
}
