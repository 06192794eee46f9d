/*
 * Starts a program with its three standard streams on pipes and lets a test write lines to it,
 * wait for lines from it and collect its exit code. A reader thread owns the read ends and splits
 * the bytes into lines, which it adds to one store per stream under m_mutex, signalling m_changed;
 * the waiting methods look only at those stores. The exit code is collected separately by Reap,
 * which the destructor and Wait share. The destructor ends a process still running and joins the
 * reader.
 */
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

extern char** environ;

namespace {

// The pause between two looks at the process in Wait, as waitpid has no time-out of its own.
constexpr std::chrono::milliseconds kReapInterval{10};

// A pipe whose ends are closed on exec, so that no other child started meanwhile keeps them.
bool MakePipe(CFileHandle& readEnd, CFileHandle& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

// A write to a process that has gone must fail with EPIPE instead of ending the test. Children
// get the default action back (posix_spawn below).
void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// Copies the current environment without the names to be overridden, then adds the overrides, so
// each of those appears once. With A=1 and B=2 inherited, an override of B with 3 gives A=1, B=3.
// An empty value sets the variable to empty and doesn't remove it.
std::vector<std::string> MergeEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (overrides.find(name) == overrides.end()) {
            merged.emplace_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        merged.push_back(name + "=" + value);
    }
    return merged;
}

// The null-terminated pointer array that posix_spawn takes. The pointers lead into the strings
// given, which must outlive the list and stay unchanged.
std::vector<char*> PointerList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace

// When a pipe or the start fails, no reader thread runs and the input is closed, so WriteLine
// returns false.
Subprocess::Subprocess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment)
    : m_program(program) {
    IgnoreBrokenPipes();
    CFileHandle inputRead, outputRead, outputWrite, errorRead, errorWrite;
    if (!MakePipe(inputRead, m_input) || !MakePipe(outputRead, outputWrite) ||
        !MakePipe(errorRead, errorWrite)) {
        m_input.Reset();
        return;
    }

    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = MergeEnvironment(environment);
    std::vector<char*> argv = PointerList(argumentTexts);
    std::vector<char*> envp = PointerList(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 don't carry the close-on-exec flag, so the child keeps these three
    // while the original pipe ends close in it.
    posix_spawn_file_actions_adddup2(&actions, inputRead.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorWrite.Get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE needs its default action back by
    // name. The signal mask is inherited as well, hence the empty one below.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // The program is taken as a path and not looked up in PATH. An error comes back as the result,
    // not in errno.
    const int result =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        m_input.Reset();
        return;
    }
    m_pid = pid;
    // The child's ends stay open only in the child, so that its exit ends our reads.
    outputWrite.Reset();
    errorWrite.Reset();
    // The thread takes over both read ends and closes each when its stream ends.
    m_reader =
        std::thread(&Subprocess::ReadOutput, this, std::move(outputRead), std::move(errorRead));
}

Subprocess::~Subprocess() {
    // Reaping is tried first, so that a process that has already ended isn't killed; after a kill,
    // the blocking call collects it and leaves no zombie.
    if (m_pid > 0 && !Reap(false)) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    m_input.Reset();
    if (m_reader.joinable()) {
        // Joined before the report is written, so that the error lines are complete.
        m_reader.join();
        KeepSanitizerReport();
    }
}

bool Subprocess::WriteLine(std::string_view line) {
    if (!m_input.IsValid()) {
        return false;
    }
    std::string text(line);
    text.push_back('\n');
    size_t written = 0;
    // A pipe may take only part of the text, so the loop goes on from the first byte not yet
    // written. If the process has gone, write fails with EPIPE and the result is false.
    while (written < text.size()) {
        const ssize_t n = write(m_input.Get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

void Subprocess::CloseInput() {
    m_input.Reset();
}

// Finds the first matching line at index `from` or later. Passing an earlier LineCount skips the
// lines that were there at that time. `match` runs with m_mutex held, so it must not call methods
// that lock it, such as LineCount or Transcript.
std::optional<std::string> Subprocess::WaitForLine(Stream stream, const LineMatch& match,
                                                   std::chrono::milliseconds timeout, size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const LineStore& store = Store(stream);
    std::unique_lock lock(m_mutex);
    // Kept across the waits, so each line is tested only once; lines are only ever appended.
    size_t next = from;
    for (;;) {
        for (; next < store.lines.size(); ++next) {
            if (match(store.lines[next])) {
                return store.lines[next];
            }
        }
        // Tested after the lines, because the last lines and the end mark can arrive together.
        if (store.ended) {
            return std::nullopt;
        }
        // Lines that came in just as the time ran out still get one pass before the call gives up.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
            next == store.lines.size()) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> Subprocess::WaitForLine(Stream stream, std::string_view part,
                                                   std::chrono::milliseconds timeout, size_t from) {
    return WaitForLine(
        stream, [part](const std::string& line) { return line.find(part) != std::string::npos; },
        timeout, from);
}

size_t Subprocess::LineCount(Stream stream) const {
    std::lock_guard lock(m_mutex);
    return Store(stream).lines.size();
}

// Lists the whole output first and the errors after it; the order in time between the two streams
// isn't kept.
std::string Subprocess::Transcript() const {
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const std::string& line : m_output.lines) {
        text += "out| " + line + "\n";
    }
    for (const std::string& line : m_error.lines) {
        text += "err| " + line + "\n";
    }
    return text;
}

void Subprocess::Kill(int signal) {
    // Once the process was reaped, the system may give its number to another one, so no signal is
    // sent any more.
    if (m_pid > 0 && !m_exitCode) {
        kill(m_pid, signal);
    }
}

// Gives nothing if the process still runs at the deadline, and leaves it running.
std::optional<int> Subprocess::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kReapInterval);
    }
    // The pipes end when the process and whatever it started with them have closed them.
    std::unique_lock lock(m_mutex);
    // Waits only for what is left of the same deadline. The exit code is returned even if a stream
    // is still open then, for instance because a grandchild holds it.
    m_changed.wait_until(lock, deadline, [this] { return m_output.ended && m_error.ended; });
    return m_exitCode;
}

// Returns true once there is nothing left to wait for, and false while the process runs. The code
// is kept in m_exitCode because the system hands out the status only once.
bool Subprocess::Reap(bool block) {
    if (m_exitCode) {
        return true;
    }
    int status = 0;
    pid_t result;
    do {
        result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result != m_pid) {
        // An error means nobody is left to wait for.
        if (result < 0) {
            m_exitCode = -1;
        }
        return result < 0;
    }
    // A death by signal is reported as shells do: SIGKILL, number 9, gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Copies all the error lines to a file in the folder named by the variable, if at least one holds
// the runtime error text. The program's file name and process number make up the name: tool with
// process 42 gives ubsan.tool.42.
void Subprocess::KeepSanitizerReport() const {
    const char* folder = std::getenv("TRAMOX_SANITIZER_REPORTS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    std::lock_guard lock(m_mutex);
    const bool reported =
        std::any_of(m_error.lines.begin(), m_error.lines.end(), [](const std::string& line) {
            return line.find(": runtime error: ") != std::string::npos;
        });
    if (!reported) {
        return;
    }
    const std::string name = std::filesystem::path(m_program).filename().string();
    std::ofstream file(std::filesystem::path(folder) /
                       ("ubsan." + name + "." + std::to_string(m_pid)));
    for (const std::string& line : m_error.lines) {
        file << line << '\n';
    }
}

void Subprocess::ReadOutput(CFileHandle output, CFileHandle error) {
    struct Source {
        CFileHandle& handle;
        LineStore& store;
    };
    // The order matches that of fds below, so one index serves both.
    Source sources[] = {{output, m_output}, {error, m_error}};
    std::vector<char> buffer(kReadSize);
    while (output.IsValid() || error.IsValid()) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i) {
            fds[i] = {sources[i].handle.Get(), POLLIN, 0};  // a negative fd is skipped
        }
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a closed pipe may report only a hang-up,
            // and the read then returns 0, which marks the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            const bool ended = n <= 0;
            TakeBytes(sources[i].store, std::string_view(buffer.data(), ended ? 0 : size_t(n)),
                      ended);
            if (ended) {
                sources[i].handle.Reset();
            }
        }
    }
    // A poll failure leaves a stream open; its waiters must not wait for it.
    TakeBytes(m_output, {}, true);
    // For a stream that has already ended, this changes nothing: no partial line is left and the
    // mark stays set.
    TakeBytes(m_error, {}, true);
}

// Adds the bytes to the partial line and moves each finished line to the store. "ab\r\ncd" stores
// "ab" and keeps "cd"; a later "\n" stores "cd". The partial buffer is used by the reader thread
// alone and needs no lock, unlike the lines and the end mark.
void Subprocess::TakeBytes(LineStore& store, std::string_view bytes, bool ended) {
    std::vector<std::string> complete;
    // Only the new bytes are searched for the end of a line: a long line comes in many reads,
    // and each would search it from its start again.
    size_t searched = store.partial.GetLength();
    if (!bytes.empty()) {
        store.partial.PutBytes(bytes.data(), bytes.size());
    }
    const auto* held = reinterpret_cast<const char*>(store.partial.GetData());
    const size_t count = store.partial.GetLength();
    size_t start = 0;
    while (searched < count) {
        const void* found = std::memchr(held + searched, '\n', count - searched);
        if (found == nullptr) {
            break;
        }
        const auto end = static_cast<size_t>(static_cast<const char*>(found) - held);
        size_t length = end - start;
        // The carriage return is looked up in the held bytes, so it is dropped even when it came
        // in an earlier read than its newline.
        if (length > 0 && held[end - 1] == '\r') {
            --length;
        }
        complete.emplace_back(held + start, length);
        start = searched = end + 1;
    }
    // A last line without a newline still counts when the stream ends.
    if (ended && start < count) {
        complete.emplace_back(held + start, count - start);
        start = count;
    }
    if (start > 0) {
        // The start of a line still coming moves to the front; the block stays.
        const std::string rest(held + start, count - start);
        store.partial.Clear();
        store.partial.PutBytes(rest.data(), rest.size());
    }
    {
        std::lock_guard lock(m_mutex);
        for (std::string& line : complete) {
            store.lines.push_back(std::move(line));
        }
        // The mark is set under the same lock as the lines, so a waiter that sees it has the last
        // lines too.
        store.ended = store.ended || ended;
    }
    m_changed.notify_all();
}
