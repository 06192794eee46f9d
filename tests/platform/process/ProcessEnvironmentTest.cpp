/*
 * Checks what a process can learn about itself and its machine: program path, process id, clocks,
 * time zone, machine id, home folder and login name. Tests that change an environment variable do
 * so in a child process, so that the others keep the real environment.
 */
#include "platform/process/ProcessEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/ChildProcess.h"

namespace {

TEST(ProcessEnvironmentTest, ExecutablePathNamesThisProgram) {
    // This is the file name of the test program, so the check fails if the program is renamed.
    EXPECT_EQ(std::filesystem::path(GetExecutablePath()).filename(), "platform_process_tests");
}

TEST(ProcessEnvironmentTest, ProcessIdAndClocks) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<uint32_t>(getpid()));
    const int64_t first = GetMonotonicTimeUs();
    // Equality is allowed, since both readings may fall in the same microsecond.
    EXPECT_GE(GetMonotonicTimeUs(), first);
    // time() drops the fraction of a second, so the two clocks may differ by almost 1 s even when
    // right; the tolerance is 2 s.
    EXPECT_NEAR(static_cast<double>(GetUniversalTimeUs()), static_cast<double>(time(nullptr)) * 1e6,
                2e6);
}

struct ZoneCase {
    const char* tz;
    // Universal time minus local time in microseconds. One hour ahead gives -3600 s, or
    // -3'600'000'000; 5:30 behind gives 19800 s, or 19'800'000'000.
    int64_t bias;
};

class TimeZoneBiasTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimeZoneBiasTest, IsUniversalMinusLocal) {
    // In a child, so that the zone of the test process stays as it was.
    const ZoneCase c = GetParam();
    EXPECT_EQ(RunInChildProcess([&] {
                  setenv("TZ", c.tz, 1);
                  return GetCurrentTimeZoneBiasUs() == c.bias ? 0 : 1;
              }),
              0);
}

// POSIX zone texts count west of Greenwich as positive: "UTC-1" is one hour ahead.
INSTANTIATE_TEST_SUITE_P(Zones, TimeZoneBiasTest,
                         ::testing::Values(ZoneCase{"UTC0", 0}, ZoneCase{"UTC-1", -3'600'000'000},
                                           ZoneCase{"UTC+5:30", 19'800'000'000}));

TEST(ProcessEnvironmentTest, MachineIdMatchesTheSystemFile) {
    std::array<uint8_t, 16> id{};
    std::ifstream file("/etc/machine-id");
    std::string text;
    if (!std::getline(file, text) || text.size() < 32) {
        GTEST_SKIP() << "this machine has no /etc/machine-id";
    }
    ASSERT_TRUE(ReadMachineId(id));
    // Two hex digits make one byte, so byte 0 comes from characters 0 and 1, and byte 15 from
    // characters 30 and 31.
    EXPECT_EQ(id[0], std::stoi(text.substr(0, 2), nullptr, 16));
    EXPECT_EQ(id[15], std::stoi(text.substr(30, 2), nullptr, 16));
}

TEST(ProcessEnvironmentTest, HomeFolderFollowsTheEnvironment) {
    EXPECT_EQ(RunInChildProcess([] {
                  setenv("HOME", "/somewhere/else", 1);
                  return GetHomeFolder() == "/somewhere/else" ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(GetLoginName().empty());
}

}  // namespace
