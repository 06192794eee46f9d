/*
 * Tests the running of a child program from start to end: how its end is reported, what it
 * receives as arguments, working folder and standard streams, and what happens when it can't
 * start. A runner goes from not started to running, then to exited or signalled, and takes one run
 * only. Poll asks without blocking and Wait blocks; the exit code is -1 until there is a real one.
 * Children that must show what they received write it to an output file, which the test reads
 * back.
 */
#include "platform/process/ProcessRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using State = CProcessRunner::State;

// A file that doesn't exist reads as empty text, which lets a test poll for output that is still
// to come.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last two fields exclude each other: a normal exit has signal 0, and a child ended by a
// signal has exit code -1.
struct EndCase {
    const char* script;
    State state;
    int exitCode;
    int signal;
};

class ProcessRunnerEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProcessRunnerEndTest, ReportsHowTheChildEnded) {
    const EndCase& c = GetParam();
    CProcessRunner runner;
    ASSERT_TRUE(runner.Start("sh", {"-c", c.script})) << runner.Error();
    // Poll turns true once the run is over, and only then are the state, exit code and signal
    // final.
    ASSERT_TRUE(WaitUntil([&] { return runner.Poll(); }));
    EXPECT_EQ(runner.GetState(), c.state);
    EXPECT_EQ(runner.ExitCode(), c.exitCode);
    EXPECT_EQ(runner.Signal(), c.signal);
}

// In the kill cases $$ is the shell's own process id, so the signal ends the very child that the
// runner started.
INSTANTIATE_TEST_SUITE_P(Statuses, ProcessRunnerEndTest,
                         ::testing::Values(EndCase{"exit 0", State::kExited, 0, 0},
                                           EndCase{"exit 1", State::kExited, 1, 0},
                                           EndCase{"exit 2", State::kExited, 2, 0},
                                           EndCase{"exit 8", State::kExited, 8, 0},
                                           EndCase{"kill -TERM $$", State::kSignalled, -1, SIGTERM},
                                           EndCase{"kill -KILL $$", State::kSignalled, -1,
                                                   SIGKILL}));

// A failed start leaves an error text and the state kNotStarted. Poll still answers true, so a
// loop that waits for the end doesn't hang.
TEST(ProcessRunnerTest, MissingProgramIsNotStarted) {
    const std::vector<std::string> programs = {"tramox-no-such-program",
                                               "/nonexistent/folder/tramox-program", ""};
    for (const std::string& program : programs) {
        CProcessRunner runner;
        EXPECT_FALSE(runner.Start(program, {"a"})) << program;
        EXPECT_EQ(runner.GetState(), State::kNotStarted) << program;
        EXPECT_FALSE(runner.Error().empty()) << program;
        EXPECT_TRUE(runner.Poll());
        EXPECT_EQ(runner.ExitCode(), -1);
    }
}

TEST(ProcessRunnerTest, ProgramThatIsNoExecutableIsNotStarted) {
    TempDir dir;
    const auto path = dir.Path() / "plain";
    // The file is created without execute permission, so it exists but can't be run.
    std::ofstream(path) << "not a program\n";
    CProcessRunner runner;
    EXPECT_FALSE(runner.Start(path.string(), {}));
    EXPECT_EQ(runner.GetState(), State::kNotStarted);
}

// Arguments reach the program byte for byte, however a shell would have read them.
TEST(ProcessRunnerTest, ArgumentsPassUnchangedInTheWorkingFolder) {
    TempDir dir;
    const std::vector<std::string> arguments = {
        "with blank", "\"quoted\"", "-leading", "'single'", "$HOME;rm -rf x", "", "a\\b"};
    // With sh -c, the first word after the script becomes $0. The extra "sh" fills that place, so
    // "$@" holds exactly the tested arguments. The brackets make blanks and empty arguments
    // visible in the output.
    std::vector<std::string> all = {"-c", "pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done",
                                    "sh"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    CProcessRunner runner;
    runner.SetOutputFile((dir.Path() / "out.txt").string());
    ASSERT_TRUE(runner.Start("/bin/sh", all, dir.Path().string())) << runner.Error();
    runner.Wait();
    ASSERT_EQ(runner.ExitCode(), 0);
    // The first output line comes from pwd and is compared with the folder's path after its
    // symbolic links are resolved.
    std::string expected = std::filesystem::canonical(dir.Path()).string() + "\n";
    for (const std::string& a : arguments)
        expected += "[" + a + "]\n";
    EXPECT_EQ(ReadFile(dir.Path() / "out.txt"), expected);
}

TEST(ProcessRunnerTest, StandardStreamsAreDevNull) {
    TempDir dir;
    CProcessRunner runner;
    runner.SetOutputFile((dir.Path() / "out.txt").string());
    // cat returns at once because /dev/null is at its end; an inherited input could keep it
    // waiting. readlink then prints its own standard input and, through $$, the shell's standard
    // error.
    ASSERT_TRUE(runner.Start("sh", {"-c", "cat; readlink /proc/self/fd/0 /proc/$$/fd/2"}));
    runner.Wait();
    EXPECT_EQ(runner.ExitCode(), 0);
    EXPECT_EQ(ReadFile(dir.Path() / "out.txt"), "/dev/null\n/dev/null\n");
}

TEST(ProcessRunnerTest, PollDoesNotBlockWhileTheChildRuns) {
    TempDir dir;
    const auto flag = dir.Path() / "go";
    CProcessRunner runner;
    // The child can't end before the flag file appears, so the first Poll is sure to meet a
    // running child. The flag's path reaches the script as $1.
    ASSERT_TRUE(runner.Start(
        "sh", {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 3", "sh", flag.string()}));
    EXPECT_FALSE(runner.Poll());
    EXPECT_EQ(runner.GetState(), State::kRunning);
    EXPECT_EQ(runner.ExitCode(), -1);
    std::ofstream(flag) << "1";
    ASSERT_TRUE(WaitUntil([&] { return runner.Poll(); }));
    EXPECT_EQ(runner.ExitCode(), 3);
    EXPECT_TRUE(runner.Poll());
}

TEST(ProcessRunnerTest, OneRunPerRunner) {
    CProcessRunner runner;
    ASSERT_TRUE(runner.Start("true", {}));
    runner.Wait();
    // The refused second start leaves the result of the first run in place.
    EXPECT_FALSE(runner.Start("true", {}));
    EXPECT_EQ(runner.ExitCode(), 0);
}

TEST(ProcessRunnerTest, ARunningChildIsEndedWithTheRunner) {
    // Declared outside the block because it is used after the runner is destroyed. Signal 0 then
    // sends nothing and only asks whether the process exists.
    pid_t pid = -1;
    TempDir dir;
    {
        CProcessRunner runner;
        runner.SetOutputFile((dir.Path() / "pid").string());
        // exec keeps the shell's process id, so the number written by echo is also that of the
        // sleep.
        ASSERT_TRUE(runner.Start("sh", {"-c", "echo $$; exec sleep 60"}));
        // Start may return before the shell has written its id, and stoi would throw on an empty
        // text.
        ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir.Path() / "pid").empty(); }));
        pid = std::stoi(ReadFile(dir.Path() / "pid"));
    }
    // Collected: no such process any more, not even a zombie.
    EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
