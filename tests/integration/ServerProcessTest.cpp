// The real timing server as a process of its own: it starts on an empty data folder and keeps
// running, refuses a second server on its data folder, stops in order on SIGTERM, and a killed
// server leaves nothing that blocks the next start.
#include "tests/integration/HeldPort.h"
#include "tests/integration/PeerProcess.h"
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
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Stream = Subprocess::Stream;

const auto kWait = ScaledTimeout(20s);
constexpr const char* kStarted = "successfully started on";
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr const char* kAllStopped = "All modules have stopped, shutting down.";
// A listing of the whole served folder with request number 7 (number, folder 1, empty path);
// on a fresh data folder the answer lists the sample Tracks folder first (index 0, no parent,
// the name "Tracks") and its three files, 4 entries: the server's own folders are left out.
constexpr const char* kListRequest = "070000000100000000000000";
constexpr const char* kListAnswer = "070000000400000000000000ffffffff06000000547261636b73";
// The decoder manager's greeting: client kind 0, protocol word 0x01000005; the answer starts
// with the value 0 before the host name.
constexpr const char* kGreeting = "0000000005000001";
constexpr const char* kGreetingAnswerStart = "00000000";

// A text of a module message in hex: its length as 32 bits, then its bytes.
std::string HexText(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    const auto size = static_cast<uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8) {
        const auto byte = static_cast<uint8_t>(size >> shift);
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    for (const unsigned char c : text) {
        hex += {kDigits[c >> 4], kDigits[c & 15]};
    }
    return hex;
}

// The words of the first line from the peer that reports a message with the id from the
// process whose payload starts with the hex text.
PeerProcess::WordsMatch Answer(const std::string& id, const std::string& process,
                               const std::string& payloadStart) {
    return [=](const std::vector<std::string>& words) {
        return words.size() >= 4 && words[0] == "unexpected" && words[1] == id &&
               words[3] == process &&
               (words.size() == 5 ? words[4] : std::string()).rfind(payloadStart, 0) == 0;
    };
}

class ServerProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& server : m_servers) {
                std::cerr << "--- tramox-server " << server->Pid() << "\n" << server->Transcript();
            }
            if (m_console) {
                std::cerr << "--- console " << m_console->Pid() << "\n"
                          << m_console->Process().Transcript();
            }
        }
    }

    std::map<std::string, std::string> Environment() const {
        return {{"TRAMOX_DATA", m_data.Path().string()},
                {"TRAMOX_CONNECTION_PORT", "0"},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_PRACTICE_FEED_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    Subprocess& StartServer() {
        m_servers.push_back(std::make_unique<Subprocess>(
            TestLocation("TRAMOX_SERVER"), std::vector<std::string>{"--no-tray"}, Environment()));
        return *m_servers.back();
    }

    // A server whose kernel is ready and whose modules were asked to start; its connection port.
    Subprocess& StartReadyServer(std::string* port = nullptr) {
        Subprocess& server = StartServer();
        EXPECT_TRUE(server.WaitForLine(Stream::kError, kStarted, kWait));
        const auto ready = server.WaitForLine(Stream::kError, kReady, kWait);
        EXPECT_TRUE(ready);
        if (ready && port != nullptr) {
            *port = ready->substr(ready->find(kReady) + std::string(kReady).size());
            port->pop_back();  // the full stop
        }
        return server;
    }

    // A console of the kernel peer program connected to the server; the server's process and
    // computer as the console addresses them.
    PeerProcess& ConnectConsole(const std::string& port, std::string& process,
                                std::string& computer) {
        m_console =
            std::make_unique<PeerProcess>(TestLocation("KERNEL_PEER"), "console", Environment());
        PeerProcess& console = *m_console;
        EXPECT_TRUE(console.Expect({"notify", "0"}));
        const size_t from = console.Mark();
        EXPECT_TRUE(console.Command("start"));
        EXPECT_TRUE(console.Expect({"module-start"}, from));
        EXPECT_TRUE(console.Command("connect 127.0.0.1 " + port));
        const auto ready = console.Expect({"notify", "9"}, from);
        EXPECT_TRUE(ready && ready->size() == 4);
        if (ready && ready->size() == 4) {
            computer = (*ready)[2];
            process = (*ready)[3];
        }
        // The server's modules are known to the console once they have started.
        EXPECT_TRUE(console.Expect({"module-info", "0x0003", process, computer, "1"}, from));
        return console;
    }

    // The console asks a module of the server and waits for the answer.
    static bool Ask(PeerProcess& console, const std::string& module, const std::string& process,
                    const std::string& computer, const std::string& payload,
                    const std::string& answerStart) {
        const size_t from = console.Mark();
        EXPECT_TRUE(console.Command("request " + module + " " + process + " " + computer +
                                    " 0x0010 " + payload));
        return console.Expect(Answer("0x0010", process, answerStart), from).has_value();
    }

    // The simulated appliance of the data folder: one device on loop 1 and two transponders
    // lapping it every few tenths of a second; loop 1 is configured as decoder 1 of timeline 260.
    void WriteLappingAppliance() {
        {
            std::ofstream scenario(m_data.Path() / "laps.json");
            scenario << R"({"devices": [{"id": 5001, "loop": 1, "ip": "127.0.0.1"}],
                        "loops": [{"id": 1, "name": "Finish"}],
                        "laps": {"seed": 7, "loop": 1, "transponders": [101, 102],
                                 "minLapSeconds": 0.2, "maxLapSeconds": 0.4, "laps": 10000}})";
        }
        std::filesystem::create_directories(m_data.Path() / "Config");
        std::ofstream settings(m_data.Path() / "Config" / "Module0003.xml");
        settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><KTX>"
                    "<Simulator><Scenario>laps.json</Scenario></Simulator>"
                    "<Decoders><Count>1</Count><Decoder0><DecoderID>1</DecoderID>"
                    "<TimelineID>260</TimelineID><Photocell1Input>0</Photocell1Input>"
                    "<Photocell2Input>0</Photocell2Input><StartPulseInput>0</StartPulseInput>"
                    "</Decoder0></Decoders></KTX></settings>\n";
    }

    // Connects the appliance with its default login, no master claim, no changes allowed.
    static void ConnectAppliance(PeerProcess& console, const std::string& process,
                                 const std::string& computer) {
        const std::string login = HexText("localhost") + HexText("127.0.0.1") +
                                  HexText("tramox") + HexText("quarp") + "ff" + "00000000";
        EXPECT_TRUE(
            console.Command("request 3 " + process + " " + computer + " 0x0126 " + login));
    }

    TempDir m_data;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    std::vector<std::unique_ptr<Subprocess>> m_servers;
    std::unique_ptr<PeerProcess> m_console;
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

TEST_F(ServerProcessTest, ConsoleIsGreetedByTheFileServerAndTheDecoderManager) {
    std::string port;
    Subprocess& server = StartReadyServer(&port);
    ASSERT_FALSE(port.empty());
    std::string process;
    std::string computer;
    PeerProcess& console = ConnectConsole(port, process, computer);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(process, std::to_string(server.Pid()));

    EXPECT_TRUE(Ask(console, "1", process, computer, kListRequest, kListAnswer))
        << "the file server did not answer the listing";
    EXPECT_TRUE(Ask(console, "3", process, computer, kGreeting, kGreetingAnswerStart))
        << "the decoder manager did not answer the greeting";

    // A second server on the folder goes; the first keeps its console.
    Subprocess& second = StartServer();
    EXPECT_EQ(second.Wait(kWait), 1);
    EXPECT_TRUE(Ask(console, "1", process, computer, kListRequest, kListAnswer))
        << "the first server lost its console to the second";

    const size_t mark = console.Mark();
    server.Kill(SIGTERM);
    EXPECT_EQ(server.Wait(kWait), 0);
    EXPECT_TRUE(console.Expect({"notify", "5"}, mark)) << "the console did not see the server go";
}

TEST_F(ServerProcessTest, DecoderManagerDeliversPassingsOfTheSimulatedApplianceToItsConsole) {
    WriteLappingAppliance();
    std::string port;
    Subprocess& server = StartReadyServer(&port);
    ASSERT_FALSE(port.empty());
    std::string process;
    std::string computer;
    PeerProcess& console = ConnectConsole(port, process, computer);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Ask(console, "3", process, computer, kGreeting, kGreetingAnswerStart));

    const size_t from = console.Mark();
    ConnectAppliance(console, process, computer);

    // The state tells the consoles who is connected, with an empty text for the password.
    const std::string state = HexText("localhost") + HexText("127.0.0.1") + HexText("tramox") +
                              HexText("") + "01000000";
    EXPECT_TRUE(console.Expect(Answer("0x0120", process, state), from))
        << "no connected appliance state";
    // The loop's decoder appears, and the passings of the live laps arrive one by one.
    EXPECT_TRUE(console.Expect(Answer("0x0041", process, ""), from)) << "no decoder";
    EXPECT_TRUE(console.Expect(Answer("0x0050", process, "ffffffff01000000"), from))
        << "no live passing";

    // Asked, the module lists the loop's decoder (key 1) and the port of its address (id 0, a
    // network port, open).
    size_t asked = console.Mark();
    EXPECT_TRUE(console.Command("request 3 " + process + " " + computer + " 0x0040"));
    EXPECT_TRUE(console.Expect(Answer("0x0040", process, "0100000001000000"), asked))
        << "no decoder list";
    asked = console.Mark();
    EXPECT_TRUE(console.Command("request 3 " + process + " " + computer + " 0x0020"));
    EXPECT_TRUE(console.Expect(Answer("0x0020", process, "01000000000000000101000000"), asked))
        << "no port list";

    const size_t mark = console.Mark();
    server.Kill(SIGTERM);
    EXPECT_EQ(server.Wait(kWait), 0);
    EXPECT_TRUE(console.Expect({"notify", "5"}, mark));
}

// A passing file the server may not open (here a folder in its place, as another user's file
// would be): the passings wait for it, with the operator told, and are all written once it can
// be opened; none is reported lost.
TEST_F(ServerProcessTest, PassingsWaitForAPassingFileThatCannotBeOpened) {
    WriteLappingAppliance();
    const std::filesystem::path file = m_data.Path() / "Data" / "Passings.data";
    std::filesystem::create_directories(file);
    std::string port;
    Subprocess& server = StartReadyServer(&port);
    ASSERT_FALSE(port.empty());
    std::string process;
    std::string computer;
    PeerProcess& console = ConnectConsole(port, process, computer);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Ask(console, "3", process, computer, kGreeting, kGreetingAnswerStart));
    const size_t from = console.Mark();
    ConnectAppliance(console, process, computer);

    // The data manager hears every live passing the console hears.
    constexpr size_t kSeen = 20;
    size_t seen = 0;
    const auto live = Answer("0x0050", process, "ffffffff01000000");
    EXPECT_TRUE(console.Expect(
        [&](const std::vector<std::string>& words) { return live(words) && ++seen >= kSeen; },
        from))
        << "live passings";

    std::filesystem::remove(file);
    const auto stored = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        return !error && size >= 4 + 60 * kSeen;
    };
    for (const auto deadline = std::chrono::steady_clock::now() + kWait;
         !stored() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(stored()) << "the passings held for the file were not written";

    server.Kill(SIGTERM);
    EXPECT_EQ(server.Wait(kWait), 0);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(m_data.Path() / "Log")) {
        std::ifstream in(entry.path());
        log.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(log.find("Failed to write"), std::string::npos) << "the failure was not logged";
    EXPECT_EQ(log.find("passing is lost"), std::string::npos) << "a passing was reported lost";
    EXPECT_EQ(log.find("passings are lost"), std::string::npos) << "passings were reported lost";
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
