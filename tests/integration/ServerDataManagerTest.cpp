// The real timing server and a console process holding a data store: the store greets the
// server's data manager, loads the full data set with the default settings and changes a
// setting, which comes back to it; the server stops in order and starts again, and a new store
// finds the setting kept.
#include "tests/integration/HeldPort.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;

// The limit applies to each wait separately, not to the test as a whole.
const auto kWait = ScaledTimeout(30s);
constexpr const char* kReady = "The kernel is ready; connections on port ";

class ServerDataManagerTest : public ::testing::Test {
protected:
    // The transcripts of all processes, servers and stores alike, go to the error output only when
    // an expectation failed.
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& process : m_processes) {
                std::cerr << "--- process " << process->Pid() << "\n" << process->Transcript();
            }
        }
    }

    // Servers and stores get the same variables and differ only in the data folder. Port 0 leaves
    // the choice to the system, which is why the server's port has to be read from its output.
    std::map<std::string, std::string> Environment(const TempDir& data) const {
        return {{"TRAMOX_DATA", data.Path().string()},
                {"TRAMOX_CONNECTION_PORT", "0"},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_PRACTICE_FEED_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    // A ready server; its connection port goes to port.
    Subprocess& StartServer(std::string& port) {
        // Every server gets the same data folder, which is what lets a later one find what an
        // earlier one stored.
        m_processes.push_back(std::make_unique<Subprocess>(TestLocation("TRAMOX_SERVER"),
                                                           std::vector<std::string>{"--no-tray"},
                                                           Environment(m_serverData)));
        Subprocess& server = *m_processes.back();
        const auto line = server.WaitForLine(Stream::kError, kReady, kWait);
        EXPECT_TRUE(line.has_value());
        if (line) {
            // Keeps only the digits that follow the ready text: "port 40123." gives "40123".
            const std::string rest = line->substr(line->find(kReady) + std::string(kReady).size());
            port = rest.substr(0, rest.find_first_not_of("0123456789"));
        }
        return server;
    }

    Subprocess& StartStore(const std::string& port, const std::vector<std::string>& setting) {
        std::vector<std::string> arguments = {port};
        arguments.insert(arguments.end(), setting.begin(), setting.end());
        m_processes.push_back(std::make_unique<Subprocess>(TestLocation("STORE_PEER"), arguments,
                                                           Environment(m_consoleData)));
        // The reference stays valid when more processes are added, because the vector moves the
        // pointers and not the processes.
        return *m_processes.back();
    }

    // Returns only after the process has ended or the wait has run out, so the next server does
    // not start beside one that is still stopping.
    static void Stop(Subprocess& server) {
        server.Kill(SIGTERM);
        EXPECT_EQ(server.Wait(kWait), 0);
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    // Declared last and so destroyed first, before the folders and the held port that the
    // processes use.
    std::vector<std::unique_ptr<Subprocess>> m_processes;
};

TEST_F(ServerDataManagerTest, ASettingChangedByAStoreSurvivesTheServersRestart) {
    std::string port;
    Subprocess& server = StartServer(port);
    ASSERT_FALSE(port.empty());

    // 5 differs from the default of 8, so a 5 seen later can only stem from this change.
    Subprocess& first = StartStore(port, {"hit_low", "5"});
    EXPECT_TRUE(first.WaitForLine(Stream::kOutput, "connected ", kWait));
    // The full data set carries the server's default settings.
    EXPECT_TRUE(first.WaitForLine(Stream::kOutput, "setting hit_low 8", kWait));
    EXPECT_TRUE(first.WaitForLine(Stream::kOutput, "setting strenght_critical 30", kWait));
    EXPECT_TRUE(first.WaitForLine(Stream::kOutput, "echo hit_low 5", kWait));
    EXPECT_EQ(first.Wait(kWait), 0);

    Stop(server);

    // The port is read again because the new server may have been given another one.
    Subprocess& restarted = StartServer(port);
    ASSERT_FALSE(port.empty());
    // Without a setting the store only lists what it loaded, so the 5 it prints comes from the
    // restarted server's data set.
    Subprocess& second = StartStore(port, {});
    EXPECT_TRUE(second.WaitForLine(Stream::kOutput, "setting hit_low 5", kWait));
    EXPECT_TRUE(second.WaitForLine(Stream::kOutput, "done", kWait));
    EXPECT_EQ(second.Wait(kWait), 0);
    Stop(restarted);
}

}  // namespace
