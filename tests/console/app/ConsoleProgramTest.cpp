// The console program as a process of its own, offscreen: without a display, with an unknown
// console function, with no server behind the port, connected to a real server and stopped by
// SIGTERM, and starting the local server when none runs, once.
#include "tests/support/FreePort.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;
namespace fs = std::filesystem;

// The limit for a single wait, 30 seconds before scaling. A wait that succeeds returns earlier, so
// a generous value costs time in failing tests alone.
const auto kWait = ScaledTimeout(30s);

// A file that cannot be opened gives an empty text, so a search in it fails with the test's own
// message.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process that has the file open, or 0.
pid_t HolderOf(const fs::path& file) {
    // Processes can end during the scan, and those of other users may not let their descriptors be
    // read. With the error code, opening such a directory gives an empty range and a failed link
    // an empty path, not an exception.
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Process directories have names made of digits alone; others such as "self" are passed
        // over.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            // The link holds the absolute path the kernel knows, and the comparison is of the
            // path's text. A file named through a symbolic link would not be found.
            if (fs::read_symlink(fd.path(), error) == file) {
                return static_cast<pid_t>(std::stoi(name));
            }
        }
    }
    return 0;
}

class ConsoleProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& process : m_processes) {
                std::cerr << "--- process " << process->Pid() << "\n" << process->Transcript();
            }
        }
        // A server the console started runs in a session of its own: stopped by its lock.
        if (const pid_t server = HolderOf(LockPath())) {
            ::kill(server, SIGKILL);
        }
    }

    // Servers and consoles of one test get the same data folder and ports, which is how they find
    // each other, while other tests have their own. The discovery address is the loopback
    // network's broadcast address, so nothing leaves the computer.
    std::map<std::string, std::string> Environment() const {
        return {{"TRAMOX_DATA", m_data.Path().string()},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"TRAMOX_SERVER_PORT", std::to_string(m_port)},
                {"TRAMOX_CONNECTION_PORT", std::to_string(m_port)},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_PRACTICE_FEED_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discoveryPort)},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    Subprocess& Start(const std::string& program, const std::vector<std::string>& arguments,
                      std::map<std::string, std::string> environment) {
        // Held by pointer, so the reference returned stays valid when a later start makes the
        // vector grow.
        m_processes.push_back(std::make_unique<Subprocess>(program, arguments, environment));
        return *m_processes.back();
    }
    Subprocess& StartConsole(const std::vector<std::string>& arguments) {
        return Start(TestLocation("TRAMOX_CONSOLE"), arguments, Environment());
    }

    // The running server keeps this file open, which lets HolderOf find it even when the test did
    // not start it itself.
    fs::path LockPath() const { return m_data.Path() / "run" / "Zel_Tramox_PROGRAM0.lock"; }

    TempDir m_data;
    int m_port = FreeLoopbackPort();
    int m_discoveryPort = FreeLoopbackPort();
    std::vector<std::unique_ptr<Subprocess>> m_processes;
};

TEST_F(ConsoleProgramTest, WithoutADisplayItSaysSoAndEndsWithStatus2) {
    auto environment = Environment();
    // Replaces the fixture's "offscreen" platform along with the display settings, as the console
    // would otherwise run without a screen.
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["QT_QPA_PLATFORM"] = "";
    Subprocess& console =
        Start(TestLocation("TRAMOX_CONSOLE"), {"127.0.0.1", "announcer"}, environment);
    EXPECT_TRUE(console.WaitForLine(Stream::kError, "needs a graphical display", kWait));
    // Status 2 sets this case apart from the other failed starts below, which end with 1.
    EXPECT_EQ(console.Wait(kWait), 2);
}

TEST_F(ConsoleProgramTest, AnUnknownConsoleFunctionIsReportedAndEndsStartUp) {
    Subprocess& console = StartConsole({"127.0.0.1", "ab"});
    ASSERT_TRUE(console.WaitForLine(Stream::kError, "\"ab\" names no console function", kWait));
    // The operator closes the message.
    console.Kill(SIGTERM);
    EXPECT_EQ(console.Wait(kWait), 1);
}

TEST_F(ConsoleProgramTest, NoServerOnTheOwnComputerEndsWithoutAMessage) {
    // Nothing was started on the port, and no signal is sent: the console has to end by itself. A
    // message waiting for the operator would use up the time limit.
    Subprocess& console = StartConsole({"127.0.0.1", "announcer"});
    EXPECT_EQ(console.Wait(kWait), 1);
}

TEST_F(ConsoleProgramTest, ConnectedThenStoppedBySigtermSavesItsPlace) {
    Subprocess& server = Start(TestLocation("TRAMOX_SERVER"), {"--no-tray"}, Environment());
    // The console must not start before the server accepts connections, or it would end with
    // status 1 as in the test above.
    ASSERT_TRUE(server.WaitForLine(Stream::kError, "The kernel is ready; connections on port",
                                   kWait));
    Subprocess& console = StartConsole({"127.0.0.1", "announcer"});
    ASSERT_TRUE(console.WaitForLine(Stream::kError, "started.", kWait));
    console.Kill(SIGTERM);
    EXPECT_EQ(console.Wait(kWait), 0);
    // Read after the console has ended, when its profile is completely written.
    const std::string profile = ReadText(m_data.Path() / "Config" / "Tramox.ini");
    EXPECT_NE(profile.find("[Frame]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Status="), std::string::npos) << profile;
    server.Kill(SIGTERM);
    EXPECT_EQ(server.Wait(kWait), 0);
}

TEST_F(ConsoleProgramTest, TheLocalServerIsStartedOnceAndNotASecondTime) {
    // Without arguments the console starts a server itself, unlike the call with an address above.
    Subprocess& first = StartConsole({});
    ASSERT_TRUE(first.WaitForLine(Stream::kError, "The local server was started.", kWait));
    EXPECT_NE(HolderOf(LockPath()), 0);
    // Uses the same data folder as the first console, whose server still runs and holds the lock.
    Subprocess& second = StartConsole({});
    EXPECT_TRUE(second.WaitForLine(Stream::kError, "A server runs on this data folder already.",
                                   kWait));
    // Both consoles end normally. The server they leave behind is no child of the test and is
    // ended in TearDown.
    for (Subprocess* console : {&first, &second}) {
        console->Kill(SIGTERM);
        EXPECT_EQ(console->Wait(kWait), 0);
    }
}

}  // namespace
