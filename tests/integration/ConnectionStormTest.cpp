// The real timing server under connection storms: clients that connect, exchange the kernel
// link handshake and leave in a loop, and sockets that connect and never say a word. Neither may
// keep a console from being greeted, keep threads, sockets or memory of connections long gone,
// or hold up the server's shutdown.
#include "core/foundation/FileHandle.h"
#include "core/kernel/SocketFunctions.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LinkChurn.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Stream = Subprocess::Stream;

const auto kWait = ScaledTimeout(30s);
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network byte order

class ConnectionStormTest : public ::testing::Test {
protected:
    void SetUp() override { RaiseOpenFileLimit(); }

    void TearDown() override {
        if (HasFailure() && m_server) {
            std::cerr << "--- tramox-server " << m_server->Pid() << "\n" << m_server->Transcript();
        }
    }

    // Starts the server and reads its connection port.
    bool StartServer() {
        const std::map<std::string, std::string> environment = {
            {"TRAMOX_DATA", m_data.Path().string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_PRACTICE_FEED_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
        m_server = std::make_unique<Subprocess>(TestLocation("TRAMOX_SERVER"),
                                                std::vector<std::string>{"--no-tray"}, environment);
        const auto ready = m_server->WaitForLine(Stream::kError, kReady, kWait);
        if (!ready) {
            return false;
        }
        m_port = static_cast<uint16_t>(
            std::stoi(ready->substr(ready->find(kReady) + std::string(kReady).size())));
        return GreetedConnection(m_port, 1, kWait).IsValid();
    }

    TempDir m_data;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    std::unique_ptr<Subprocess> m_server;
    uint16_t m_port = 0;
};

TEST_F(ConnectionStormTest, ChurnLeavesNoThreadsSocketsOrMemoryBehind) {
    ASSERT_TRUE(StartServer());
    const pid_t pid = m_server->Pid();
    // A few connections first, so that what the server sets up once is there before it is
    // measured, and the server left to settle: the same figures for a number of looks.
    LinkChurn(m_port, 10, 100).Join();
    ASSERT_TRUE(Settled(pid));
    const long threadsBefore = StatusFigure(pid, "Threads");
    const long socketsBefore = OpenDescriptors(pid);
    const long memoryBefore = StatusFigure(pid, "VmRSS");
    ASSERT_GT(threadsBefore, 0);
    ASSERT_GT(memoryBefore, 0);

    constexpr int kConnections = 2000;
    LinkChurn churn(m_port, 50, kConnections);
    churn.Join();
    EXPECT_GE(churn.Made(), kConnections);

    // A closed connection gives back its threads and its socket; the margins leave room for
    // the server's own comings and goings, not for a thread or socket per connection.
    EXPECT_TRUE(WaitUntil([&] { return StatusFigure(pid, "Threads") <= threadsBefore + 4; }, 30s))
        << "threads before " << threadsBefore << ", now " << StatusFigure(pid, "Threads");
    EXPECT_TRUE(WaitUntil([&] { return OpenDescriptors(pid) <= socketsBefore + 8; }, 30s))
        << "descriptors before " << socketsBefore << ", now " << OpenDescriptors(pid);
    // Memory the churn used may stay in the allocator's free lists, but not memory by the
    // connection: 2,000 connections at a few kB each would pass this. Under the address
    // sanitizer freed blocks wait in its quarantine, so there resident memory says nothing
    // about what the server keeps and only threads and sockets are compared.
#ifndef __SANITIZE_ADDRESS__
    const long memoryAfter = StatusFigure(pid, "VmRSS");
    EXPECT_LT(memoryAfter, memoryBefore + 64 * 1024)
        << "resident kB before " << memoryBefore << ", after " << memoryAfter;
#endif

    // The log is not flooded: the lines about one peer's connections are kept to a rate.
    const size_t lines = m_server->LineCount(Stream::kError);
    EXPECT_LT(lines, static_cast<size_t>(kConnections)) << "lines on the server's stderr";

    EXPECT_TRUE(GreetedConnection(m_port, 2, kWait).IsValid()) << "a console after the churn";
}

TEST_F(ConnectionStormTest, SilentSocketsNeverKeepAConsoleWaiting) {
    ASSERT_TRUE(StartServer());
    // All at once, as a flood would come: nobody waits for their connections to be taken.
    constexpr int kSilent = 500;
    std::vector<CFileHandle> silent;
    const sockaddr_in server = LoopbackAddress(m_port);
    for (int i = 0; i < kSilent; ++i) {
        silent.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ASSERT_TRUE(silent.back().IsValid()) << "silent socket " << i;
        connect(silent.back().Get(), reinterpret_cast<const sockaddr*>(&server), sizeof server);
    }
    // Each console is greeted while the silent ones are still there; with a handshake waiting
    // for every silent socket's time-out in turn (2 s each, 1,000 s in all), the wait would far
    // outlast the kit's. How soon a console is greeted is measured in the pipeline benchmark.
    for (uint32_t console = 0; console < 5; ++console) {
        EXPECT_TRUE(GreetedConnection(m_port, 100 + console, kWait).IsValid())
            << "console " << console;
    }
}

TEST_F(ConnectionStormTest, SigtermEndsTheServerDuringAStorm) {
    ASSERT_TRUE(StartServer());
    LinkChurn churn(m_port, 50);
    std::vector<CFileHandle> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(ConnectToPort(m_port, kWait));
    }
    EXPECT_TRUE(WaitUntil([&] { return churn.Made() >= 500; }, 30s))
        << "the storm reached the server";
    m_server->Kill(SIGTERM);
    EXPECT_EQ(m_server->Wait(kWait), 0);
}

}  // namespace
