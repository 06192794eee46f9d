#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;

const auto kWait = ScaledTimeout(10s);

TEST(SubprocessTest, SeparatesOutputAndErrorIntoLinesAndGivesTheExitCode) {
    Subprocess process("/bin/sh",
                       {"-c", "printf 'one\\r\\ntwo\\n'; echo warn >&2; printf 'last'; exit 3"});
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(process.Wait(kWait), 3);
    EXPECT_EQ(process.WaitForLine(Stream::kOutput, "last", kWait), "last");
    EXPECT_EQ(process.LineCount(Stream::kOutput), 3u);
    EXPECT_EQ(process.WaitForLine(Stream::kOutput, "one", kWait), "one");
    EXPECT_EQ(process.WaitForLine(Stream::kError, "warn", kWait), "warn");
    EXPECT_FALSE(process.WaitForLine(Stream::kError, "one", kWait))
        << "lines of standard output must not appear on standard error";
}

// Lines far longer than a read (a race console names a long run's million rows in one) come
// whole and in order, beside short ones in the same read, with or without a carriage return.
TEST(SubprocessTest, LinesOfAnyLengthComeWholeAndInOrder) {
    struct Line {
        char letter;
        size_t length;
        const char* end;
    };
    const std::vector<Line> lines = {
        {'a', 5, "\\n"},      {'b', 300000, "\\r\\n"}, {'c', 1, "\\n"},
        {'d', 65536, "\\n"},  {'e', 65535, "\\n"},    {'f', 200000, "\\n"},
        {'g', 3, ""},  // the last one, without a line feed
    };
    std::string script;
    for (const Line& line : lines) {
        script += "head -c " + std::to_string(line.length) + " /dev/zero | tr '\\0' '" +
                  line.letter + "'; printf '" + line.end + "'; ";
    }
    Subprocess process("/bin/sh", {"-c", script});
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(process.Wait(kWait), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string expected(lines[i].length, lines[i].letter);
        EXPECT_EQ(process.WaitForLine(
                      Stream::kOutput, [](const std::string&) { return true; }, kWait, i),
                  expected)
            << "line " << i;
    }
    EXPECT_EQ(process.LineCount(Stream::kOutput), lines.size());
}

// The lines a test reads right after the wait are all there: the output ends only when every
// process holding the pipes has closed them. Here the shell has gone before the process it left
// behind writes the last line.
TEST(SubprocessTest, TheOutputIsWholeOnceTheWaitGivesTheExitCode) {
    Subprocess process("/bin/sh",
                       {"-c", "echo first; (sleep 0.3; printf 'late'; echo warn >&2) &"});
    ASSERT_TRUE(process.Started());
    EXPECT_EQ(process.Wait(kWait), 0);
    EXPECT_EQ(process.Transcript(), "out| first\nout| late\nerr| warn\n");
    EXPECT_EQ(process.LineCount(Stream::kOutput), 2u);
}

TEST(SubprocessTest, PassesTheEnvironmentAndTheInputLines) {
    Subprocess process("/bin/sh",
                       {"-c", "echo \"$PEER_NAME\"; while read line; do echo \"got $line\"; done"},
                       {{"PEER_NAME", "peer one"}});
    ASSERT_TRUE(process.Started());
    EXPECT_TRUE(process.WaitForLine(Stream::kOutput, "peer one", kWait));
    ASSERT_TRUE(process.WriteLine("first"));
    ASSERT_TRUE(process.WriteLine("second"));
    EXPECT_TRUE(process.WaitForLine(Stream::kOutput, "got second", kWait));
    process.CloseInput();
    EXPECT_EQ(process.Wait(kWait), 0);
    EXPECT_FALSE(process.WriteLine("after the end"));
}

TEST(SubprocessTest, LaterWaitsStartWhereTheTestSaysAndEndWithTheStream) {
    Subprocess process("/bin/sh", {"-c", "echo tick; echo tick; echo tock"});
    ASSERT_TRUE(process.WaitForLine(Stream::kOutput, "tock", kWait));
    EXPECT_TRUE(process.WaitForLine(Stream::kOutput, "tick", kWait, 1));
    EXPECT_FALSE(process.WaitForLine(Stream::kOutput, "tick", kWait, 2));
}

TEST(SubprocessTest, KillEndsTheProcessWithTheSignal) {
    Subprocess process("/bin/sh", {"-c", "echo ready; exec sleep 600"});
    ASSERT_TRUE(process.WaitForLine(Stream::kOutput, "ready", kWait));
    EXPECT_FALSE(process.Wait(0ms));
    process.Kill(SIGKILL);
    EXPECT_EQ(process.Wait(kWait), 128 + SIGKILL);
}

TEST(SubprocessTest, AProgramThatCannotRunIsNotStarted) {
    Subprocess process("/nonexistent/program", {});
    EXPECT_FALSE(process.Started());
    EXPECT_FALSE(process.WriteLine("nobody reads this"));
    EXPECT_FALSE(process.Wait(0ms));
}

// The report folder of a sanitizer run, named for one test and given back as it was after.
class ScopedReportFolder {
public:
    explicit ScopedReportFolder(const std::filesystem::path& folder) {
        if (const char* before = std::getenv(kVariable)) {
            m_before = before;
        }
        setenv(kVariable, folder.c_str(), 1);
    }
    ~ScopedReportFolder() {
        if (m_before) {
            setenv(kVariable, m_before->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
    }
    ScopedReportFolder(const ScopedReportFolder&) = delete;
    ScopedReportFolder& operator=(const ScopedReportFolder&) = delete;

private:
    static constexpr const char* kVariable = "TRAMOX_SANITIZER_REPORTS";
    std::optional<std::string> m_before;
};

// An undefined-behaviour report on a process's standard error reaches the run's report folder
// with the rest of that stream, where the run fails on it; other errors leave nothing there.
TEST(SubprocessTest, AnUndefinedBehaviourReportGoesToTheRunsReportFolder) {
    struct Case {
        const char* script;
        std::optional<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"echo start; echo 'a.cpp:3:9: runtime error: signed integer overflow' >&2; "
         "echo '    #0 in main a.cpp:3' >&2",
         "a.cpp:3:9: runtime error: signed integer overflow\n    #0 in main a.cpp:3\n"},
        {"echo 'no runtime error here: a plain warning' >&2", std::nullopt},
        {"echo 'a.cpp:3:9: runtime error: on standard output'", std::nullopt},
    };
    TempDir reports;
    const ScopedReportFolder folder(reports.Path());
    for (const Case& c : cases) {
        pid_t pid = 0;
        {
            Subprocess process("/bin/sh", {"-c", c.script});
            ASSERT_TRUE(process.Started());
            EXPECT_EQ(process.Wait(kWait), 0);
            pid = process.Pid();
        }
        const std::filesystem::path file = reports.Path() / ("ubsan.sh." + std::to_string(pid));
        ASSERT_EQ(std::filesystem::exists(file), c.kept.has_value()) << c.script;
        if (c.kept) {
            EXPECT_EQ(ReadFile(file), *c.kept);
        }
    }
}

}  // namespace
