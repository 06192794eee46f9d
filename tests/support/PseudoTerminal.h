#pragma once

#include <chrono>
#include <string>

// A pseudo-terminal pair standing in for a serial line: the code under test opens the slave
// device by its path, the test reads what arrives on the master. The test also holds a slave
// descriptor of its own, through which it reads the line settings the code applied.
class PseudoTerminal {
public:
    // Throws std::runtime_error when the pair can't be created.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int SlaveFd() const { return m_slaveFd; }
    // The master side, for a reader of its own.
    int MasterFd() const { return m_masterFd; }

    // Everything that arrives within the time-out after the last byte, waiting at most
    // `firstByte` for the first one.
    std::string ReadUntilQuiet(std::chrono::milliseconds firstByte,
                               std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
    // Reads until at least `count` bytes have arrived or the time-out passes.
    std::string ReadAtLeast(size_t count, std::chrono::milliseconds timeout);
    // At most `count` bytes: what one read gives once something arrived within the time-out.
    std::string ReadUpTo(size_t count, std::chrono::milliseconds timeout);

private:
    int m_masterFd = -1;
    int m_slaveFd = -1;
    std::string m_slavePath;
};
