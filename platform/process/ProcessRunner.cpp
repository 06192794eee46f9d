/*
 * A run is a one-way state machine: Start moves the runner from idle to running or to not started,
 * and TakeStatus or a failed waitpid moves it from running to an ended state. m_pid holds a real
 * process id just while the state is running, which keeps the destructor, Poll and Wait from
 * touching another process. Poll and Wait handle waitpid's answer alike and differ in whether they
 * block.
 */
#include "platform/process/ProcessRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// posix_spawn's file actions and attributes, freed on every path out.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    // A copy would destroy the same file actions twice.
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

}  // namespace

CProcessRunner::~CProcessRunner() {
    // The id is checked as well, since kill with -1 would signal every process this user may
    // signal.
    if (m_state == State::kRunning && m_pid > 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

bool CProcessRunner::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workingDirectory) {
    if (m_state != State::kIdle) {
        m_error = "the runner has already started a program";
        return false;
    }
    // Set before the first check, so each failure below leaves this state and a second Start is
    // refused.
    m_state = State::kNotStarted;
    if (program.empty()) {
        m_error = "no program named";
        return false;
    }
    SpawnActions actions;
    int rc = posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
        rc = m_outputFile.empty()
                 ? posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0)
                 : posix_spawn_file_actions_addopen(actions.Get(), 1, m_outputFile.c_str(),
                                                    O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (rc == 0)
        rc = posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    // The output file is opened by an earlier action, so a relative path for it counts from this
    // process's directory, while a relative program path with a slash counts from the new one.
    if (rc == 0 && !workingDirectory.empty())
        rc = posix_spawn_file_actions_addchdir_np(actions.Get(), workingDirectory.c_str());
    // The child starts with the default signal handling and mask, whatever this process set.
    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(attributes.Get(), &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(attributes.Get(), &all);
    // Without these flags the mask and the default set above would be ignored.
    if (rc == 0)
        rc = posix_spawnattr_setflags(attributes.Get(),
                                      POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        m_error = std::strerror(rc);
        return false;
    }
    std::vector<char*> argv;
    // Room for the program name as argv[0] and the closing null: two arguments make four entries.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A name without a slash is looked up on PATH; a path is taken as it is.
    const bool search = program.find('/') == std::string::npos;
    pid_t pid = -1;
    rc = search ? posix_spawnp(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                               environ)
                : posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                              environ);
    if (rc != 0) {
        m_error = program + ": " + std::strerror(rc);
        return false;
    }
    m_pid = pid;
    m_state = State::kRunning;
    return true;
}

// Exit code 3 gives kExited with 3; death by signal 9 gives kSignalled with 9. The id is dropped
// then, because the system may reuse it once the child is collected.
void CProcessRunner::TakeStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        m_state = State::kExited;
        m_status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        m_state = State::kSignalled;
        m_status = WTERMSIG(waitStatus);
    } else {
        return;
    }
    m_pid = -1;
}

// With WNOHANG waitpid returns 0 while the child runs, so neither branch applies and the result is
// false.
bool CProcessRunner::Poll() {
    if (m_state != State::kRunning)
        return m_state != State::kIdle;
    int waitStatus = 0;
    const pid_t rc = waitpid(m_pid, &waitStatus, WNOHANG);
    if (rc == m_pid) {
        TakeStatus(waitStatus);
    } else if (rc < 0 && errno != EINTR) {
        // Someone else collected the child (a SIGCHLD handler set to ignore): its status is lost.
        m_error = std::strerror(errno);
        // 0 is no real signal, so kSignalled with Signal() at 0 marks this case.
        m_state = State::kSignalled;
        m_status = 0;
        m_pid = -1;
    }
    return m_state != State::kRunning;
}

void CProcessRunner::Wait() {
    while (m_state == State::kRunning) {
        int waitStatus = 0;
        const pid_t rc = waitpid(m_pid, &waitStatus, 0);
        if (rc == m_pid) {
            TakeStatus(waitStatus);
        } else if (rc < 0 && errno != EINTR) {
            m_error = std::strerror(errno);
            m_state = State::kSignalled;
            m_status = 0;
            m_pid = -1;
        }
    }
}
