// The real timing server as a process of its own: it starts on an empty data folder and keeps
// running, refuses a second server on its data folder, stops in order on SIGTERM, and a killed
// server leaves nothing that blocks the next start.
#include "tests/integration/HeldPort.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;

constexpr auto kWait = 20s;
constexpr const char* kStarted = "successfully started on";
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr const char* kAllStopped = "All modules have stopped, shutting down.";

class ServerProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& server : m_servers) {
                std::cerr << "--- tramox-server " << server->Pid() << "\n" << server->Transcript();
            }
        }
    }

    Subprocess& StartServer() {
        const std::map<std::string, std::string> environment = {
            {"TRAMOX_DATA", m_data.Path().string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
        m_servers.push_back(std::make_unique<Subprocess>(
            TRAMOX_SERVER, std::vector<std::string>{"--no-tray"}, environment));
        return *m_servers.back();
    }

    // A server whose kernel is ready and whose modules were asked to start.
    Subprocess& StartReadyServer() {
        Subprocess& server = StartServer();
        EXPECT_TRUE(server.WaitForLine(Stream::kError, kStarted, kWait));
        EXPECT_TRUE(server.WaitForLine(Stream::kError, kReady, kWait));
        return server;
    }

    TempDir m_data;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    std::vector<std::unique_ptr<Subprocess>> m_servers;
};

TEST_F(ServerProcessTest, StartsOnAnEmptyFolderKeepsRunningAndStopsInOrderOnSigterm) {
    Subprocess& server = StartReadyServer();
    EXPECT_TRUE(std::filesystem::exists(m_data.Path() / "run" / "Zel_Tramox_PROGRAM0.lock"));
    // Still running a while later: nothing asked it to end.
    EXPECT_FALSE(server.Wait(500ms).has_value());

    const size_t mark = server.LineCount(Stream::kError);
    server.Kill(SIGTERM);
    EXPECT_TRUE(server.WaitForLine(Stream::kError, "SIGTERM received", kWait, mark));
    EXPECT_TRUE(server.WaitForLine(Stream::kError, kAllStopped, kWait, mark));
    EXPECT_EQ(server.Wait(kWait), 0);
}

TEST_F(ServerProcessTest, SecondServerOnTheFolderExitsAndTheFirstKeepsRunning) {
    Subprocess& first = StartReadyServer();

    Subprocess& second = StartServer();
    EXPECT_EQ(second.Wait(kWait), 1);
    EXPECT_TRUE(second.WaitForLine(Stream::kError, "There's already a server running.", kWait));
    EXPECT_FALSE(second.WaitForLine(Stream::kError, kStarted, 0ms));

    EXPECT_FALSE(first.Wait(200ms).has_value());
    first.Kill(SIGINT);
    EXPECT_EQ(first.Wait(kWait), 0);
}

TEST_F(ServerProcessTest, KilledServerLeavesNoLockThatBlocksTheNextStart) {
    Subprocess& killed = StartReadyServer();
    killed.Kill(SIGKILL);
    EXPECT_EQ(killed.Wait(kWait), 128 + SIGKILL);

    Subprocess& next = StartReadyServer();
    EXPECT_FALSE(next.Wait(200ms).has_value());
    next.Kill(SIGTERM);
    EXPECT_EQ(next.Wait(kWait), 0);
}

TEST_F(ServerProcessTest, RepeatedSignalsEndInOneOrderlyShutdown) {
    Subprocess& server = StartReadyServer();
    server.Kill(SIGINT);
    server.Kill(SIGINT);
    EXPECT_EQ(server.Wait(kWait), 0);
    EXPECT_TRUE(server.WaitForLine(Stream::kError, kAllStopped, 0ms));
}

}  // namespace
