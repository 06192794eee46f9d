#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// Runs one program as a child process and tells how it ended. The program is started from an
// argument vector, never through a shell, so no path or name can add arguments or commands. Its
// standard input and error are /dev/null; its standard output too, unless a file is named for it.
// Poll() asks without blocking, so a window's timer can watch a long run and stay live.
// Not for use from several threads at once.
class CProcessRunner {
public:
    enum class State { kIdle, kRunning, kExited, kSignalled, kNotStarted };

    CProcessRunner() = default;
    // A child still running is ended (SIGKILL) and collected, so none is left behind.
    ~CProcessRunner();
    CProcessRunner(const CProcessRunner&) = delete;
    CProcessRunner& operator=(const CProcessRunner&) = delete;

    // Where the child's standard output goes (created or truncated); empty for /dev/null.
    void SetOutputFile(const std::string& path) { m_outputFile = path; }

    // Starts `program` (a path, or a name looked up on PATH) with `arguments` (argv[1] on) in
    // `workingDirectory` (empty: this process's). False, with the reason in Error(), when the
    // program could not be started; State() is then kNotStarted. Only one run per object.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingDirectory = {});

    // Collects the child's end when it has come, without blocking. True once it has ended (or
    // never started).
    bool Poll();
    // Blocks until the child has ended.
    void Wait();

    State GetState() const { return m_state; }
    // The exit status once kExited, else -1.
    int ExitCode() const { return m_state == State::kExited ? m_status : -1; }
    // The signal that ended the child once kSignalled, else 0.
    int Signal() const { return m_state == State::kSignalled ? m_status : 0; }
    const std::string& Error() const { return m_error; }

private:
    void TakeStatus(int waitStatus);

    std::string m_outputFile;
    std::string m_error;
    pid_t m_pid = -1;
    State m_state = State::kIdle;
    int m_status = 0;
};
