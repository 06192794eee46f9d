#pragma once

#include "core/foundation/FileHandle.h"
#include "core/foundation/VxBuffer.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A program run by a test as a process of its own: its standard input is a pipe the test writes
// lines to, its standard output and error are read into lines on a reader thread, and the test
// waits for lines and for the end of the process with time-outs. The process inherits the
// test's environment with the given variables replaced or added. A process still running when
// the object goes away is killed (SIGKILL) and reaped.
//
// The sanitizer runs name a folder for reports in TRAMOX_SANITIZER_REPORTS. When the process
// wrote an undefined-behaviour report, its standard error goes there as
// ubsan.<program>.<pid> when the object goes away: that runtime keeps its reports on standard
// error, which reaches no one unless the test fails, and the run fails on any file there.
//
// Threads: the object belongs to the test's thread; only the reader thread runs beside it.
class Subprocess {
public:
    enum class Stream { kOutput, kError };
    using LineMatch = std::function<bool(const std::string& line)>;

    // Starts the program (a path, not searched in PATH); Started() tells whether it runs.
    Subprocess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Writes the line and a line feed to the process's standard input; false when it cannot
    // (the input is closed or the process has closed its end).
    bool WriteLine(std::string_view line);
    // Closes the standard input: the process reads its end.
    void CloseInput();

    // The first line of the stream at or after index `from` that matches, waiting up to the
    // time-out for it; nothing when the time-out passes or the stream ends without one.
    std::optional<std::string> WaitForLine(Stream stream, const LineMatch& match,
                                           std::chrono::milliseconds timeout, size_t from = 0);
    std::optional<std::string> WaitForLine(Stream stream, std::string_view part,
                                           std::chrono::milliseconds timeout, size_t from = 0);
    // How many lines the stream has given so far: the `from` of a wait for a later line.
    size_t LineCount(Stream stream) const;
    // Every line of both streams so far, each marked with its stream, for failure messages.
    std::string Transcript() const;

    // Sends the signal while the process has not been reaped.
    void Kill(int signal);
    // Waits up to the time-out for the process to end and reaps it: its exit code, or 128 plus
    // the number of the signal that ended it. Nothing when it still runs after the time-out.
    // Its output is read to the end before the code is given (within the same time-out): the
    // last bytes a process writes are still in the pipe when it exits, and a test that reads
    // the lines right after the wait must find them, however late the reader thread runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    // Bytes of one read of the output: a pipe's whole buffer.
    static constexpr uint32_t kReadSize = 64 * 1024;

    struct LineStore {
        std::vector<std::string> lines;  // guarded by m_mutex
        // Reader thread only. A line of megabytes (a long run's row ids) grows in one block
        // whose pages move as it grows, and in huge pages, rather than being copied and faulted
        // in afresh page by page at every doubling while its writer waits on the pipe.
        CVxBuffer partial{kReadSize};
        bool ended = false;  // guarded by m_mutex
    };

    void ReadOutput(CFileHandle output, CFileHandle error);
    // Splits the bytes read into lines; at the end of the stream a last partial line is kept.
    void TakeBytes(LineStore& store, std::string_view bytes, bool ended);
    LineStore& Store(Stream stream) { return stream == Stream::kOutput ? m_output : m_error; }
    const LineStore& Store(Stream stream) const {
        return stream == Stream::kOutput ? m_output : m_error;
    }
    // True when the process was reaped now or before.
    bool Reap(bool block);
    // After the reader has ended: the standard error into the report folder, when it holds an
    // undefined-behaviour report and the run names a folder.
    void KeepSanitizerReport() const;

    std::string m_program;
    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
    CFileHandle m_input;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    LineStore m_output;
    LineStore m_error;
    std::thread m_reader;
};
