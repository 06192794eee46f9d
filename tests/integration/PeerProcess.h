#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A kernel peer program run by a test or a benchmark (a server or a console), with the lines it
// writes read as space-separated words.
class PeerProcess {
public:
    // The time-out of every wait for the process: 20 s, scaled by TRAMOX_TEST_TIME_SCALE.
    static std::chrono::milliseconds Wait();

    // program: the kernel peer program's path; kind: "server" or "console"; environment: the
    // TRAMOX_ variables of the process.
    PeerProcess(const std::string& program, const std::string& kind,
                const std::map<std::string, std::string>& environment);

    Subprocess& Process() { return m_process; }
    uint32_t Pid() const { return static_cast<uint32_t>(m_process.Pid()); }

    // Sends a command line; false when the process no longer reads them.
    bool Command(const std::string& line) { return m_process.WriteLine(line); }

    // The words of the first output line at or after `from` whose words begin with `prefix`
    // (all of them equal); nothing after the time-out.
    std::optional<std::vector<std::string>> Expect(const std::vector<std::string>& prefix,
                                                   size_t from = 0,
                                                   std::chrono::milliseconds timeout = Wait());
    using WordsMatch = std::function<bool(const std::vector<std::string>& words)>;
    std::optional<std::vector<std::string>> Expect(const WordsMatch& match, size_t from = 0,
                                                   std::chrono::milliseconds timeout = Wait());
    // The number of output lines so far: the `from` of an expectation of a later line.
    size_t Mark() const { return m_process.LineCount(Subprocess::Stream::kOutput); }
    // Waits for a line of the standard error that holds the text.
    bool ExpectError(const std::string& part, std::chrono::milliseconds timeout = Wait());

private:
    Subprocess m_process;
};

// The words of a line, split at spaces.
std::vector<std::string> SplitWords(const std::string& line);
