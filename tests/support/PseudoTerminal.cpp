/*
 * Creates a pseudo-terminal pair, opens both ends and collects in strings what arrives on the
 * master. The three read methods differ in when they stop: after a quiet spell, at a minimum count
 * or after a single read. The slave descriptor held here stays open between uses by the code under
 * test, so the line doesn't hang up when that code closes its own.
 */
#include "tests/support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    m_masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps either open from
    // making the terminal the controlling one of the test process.
    if (m_masterFd < 0 || grantpt(m_masterFd) != 0 || unlockpt(m_masterFd) != 0) {
        throw std::runtime_error("cannot create a pseudo-terminal");
    }
    char name[128] = {};
    if (ptsname_r(m_masterFd, name, sizeof name) != 0) {
        throw std::runtime_error("cannot name the pseudo-terminal");
    }
    m_slavePath = name;
    m_slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveFd < 0) {
        throw std::runtime_error("cannot open the pseudo-terminal's slave");
    }
    // The master sees the bytes as written, without any translation on its own side.
    termios state{};
    tcgetattr(m_masterFd, &state);
    // Raw mode turns off echo and output processing, which could otherwise put a carriage return
    // before each newline.
    cfmakeraw(&state);
    tcsetattr(m_masterFd, TCSANOW, &state);
}

PseudoTerminal::~PseudoTerminal() {
    close(m_slaveFd);
    close(m_masterFd);
}

std::string PseudoTerminal::ReadUntilQuiet(std::chrono::milliseconds firstByte,
                                           std::chrono::milliseconds quiet) {
    std::string received;
    pollfd fd{m_masterFd, POLLIN, 0};
    int timeout = static_cast<int>(firstByte.count());
    // Each read starts the quiet time anew, so there is no limit on the whole. With 1000 ms for
    // the first byte and 200 ms of quiet, bytes at 900 ms and 1050 ms make the call return at
    // about 1250 ms.
    while (poll(&fd, 1, timeout) > 0 && (fd.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t n = read(m_masterFd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
        timeout = static_cast<int>(quiet.count());
    }
    return received;
}

std::string PseudoTerminal::ReadAtLeast(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    // May return more than `count`, as a read takes whatever is there up to the buffer's size:
    // with 10 asked for and 50 waiting, all 50 come back. On a time-out the result is shorter.
    while (received.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{m_masterFd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = read(m_masterFd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

std::string PseudoTerminal::ReadUpTo(size_t count, std::chrono::milliseconds timeout) {
    pollfd fd{m_masterFd, POLLIN, 0};
    // A count of zero returns at once, without waiting for the line.
    if (count == 0 || poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    // The string is made at full size for read to fill, then cut to what came, or to nothing on an
    // error.
    std::string received(count, '\0');
    const ssize_t n = read(m_masterFd, received.data(), count);
    received.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return received;
}
