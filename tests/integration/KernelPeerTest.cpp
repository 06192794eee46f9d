// A server and a console process of the product on this machine: they find each other, connect,
// exchange module messages, follow each other's modules and shut down; a console hears of a
// server that died; a server whose connection port is taken ends instead of hanging.
#include "tests/integration/HeldPort.h"
#include "tests/integration/PeerProcess.h"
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

// Kept as text because they are compared with the words of the lines a peer prints.
constexpr const char* kProduct = "22";
constexpr const char* kServerKind = "0";
constexpr const char* kConsoleKind = "3";
constexpr const char* kModule = "0x0050";
constexpr const char* kText = "0x5001";
// The kit's own time-outs besides the processes' (PeerProcess::Wait), scaled alike: a link that
// receives nothing gives up after 30 silent seconds (counted in one-second ticks); a discovery
// query is asked again when no answer came within a round.
std::chrono::milliseconds SilenceLimit() {
    // Two seconds more than the 30 silent ones, for the ticks and the report, before the time
    // scale is applied.
    return ScaledTimeout(32s);
}
// Discover asks in up to four such rounds, so it gives up after about 20 seconds before scaling.
std::chrono::milliseconds DiscoveryRound() {
    return ScaledTimeout(5s);
}

// The two processes of a connection as each one sees the other.
struct Connection {
    std::string computer;
    std::string serverPid;
    std::string consolePid;
};

// Runs the peers of one test and drives them by text: a helper marks the peer's output, sends a
// command and then expects certain lines after the mark. All peers of a test share one data folder
// and one discovery port. Many helpers only record a failure and return, so a test checks
// HasFailure before it builds on their results.
class KernelPeerTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the peers and their transcripts are
    // still there to print.
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& peer : m_peers) {
                std::cerr << "--- kernel peer " << peer->Pid() << "\n"
                          << peer->Process().Transcript();
            }
        }
    }

    // With connection port 0 the server chooses a port itself and reports it, which StartServer
    // reads. The discovery address is the broadcast address of the loopback network, so queries
    // stay on this machine.
    std::map<std::string, std::string> Environment(uint16_t connectionPort = 0) const {
        return {{"TRAMOX_DATA", m_data.Path().string()},
                {"TRAMOX_CONNECTION_PORT", std::to_string(connectionPort)},
                {"TRAMOX_TIME_SERVICE_PORT", "0"},
                {"TRAMOX_DISCOVERY_PORT", std::to_string(m_discovery.Port())},
                {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    }

    // The reference stays valid when more peers are started: the vector may move its pointers, but
    // not the processes they point to.
    PeerProcess& Start(const std::string& kind, uint16_t connectionPort = 0) {
        m_peers.push_back(std::make_unique<PeerProcess>(TestLocation("KERNEL_PEER"), kind,
                                                        Environment(connectionPort)));
        return *m_peers.back();
    }

    // A server that has started its services and its module; its connection port.
    std::string StartServer(PeerProcess*& server) {
        // Set before the first check, so the caller has the process even when an empty port is
        // returned.
        server = &Start("server");
        const auto ready = server->Expect({"notify", "0"});
        // A line such as "notify 0 45123" has three words and gives the port "45123"; a reported
        // port 0 counts as a failure.
        if (!ready || ready->size() != 3 || (*ready)[2] == "0") {
            ADD_FAILURE() << "the server did not report its connection port";
            return {};
        }
        StartModule(*server);
        return (*ready)[2];
    }

    PeerProcess& StartConsole() {
        PeerProcess& console = Start("console");
        EXPECT_TRUE(console.Expect({"notify", "0"}));
        StartModule(console);
        return console;
    }

    static void StartModule(PeerProcess& peer) {
        // Marked before the command, so the answer is found however soon it comes. A failed ASSERT
        // here leaves only this function, and the caller goes on.
        const size_t from = peer.Mark();
        ASSERT_TRUE(peer.Command("start"));
        ASSERT_TRUE(peer.Expect({"module-start", kModule}, from));
    }

    // Connects the console to the server; both report the other and their module.
    static Connection Connect(PeerProcess& server, PeerProcess& console, const std::string& address,
                              const std::string& port) {
        // The computer is filled in from the console's report; if that report does not come, it
        // stays empty in the connection returned.
        Connection connection{{}, std::to_string(server.Pid()), std::to_string(console.Pid())};
        // Both marks are taken before the connect, since either side may report first.
        const size_t serverFrom = server.Mark();
        const size_t consoleFrom = console.Mark();
        EXPECT_TRUE(console.Command("connect " + address + " " + port));

        // The line found may be longer than the words asked for, so its length is checked before
        // words are read by position: 5 is the other side's computer and 7 its process id.
        const auto atConsole = console.Expect({"notify", "3", kProduct, kServerKind}, consoleFrom);
        if (!atConsole || atConsole->size() != 8) {
            ADD_FAILURE() << "the console did not report the server's connection";
            return connection;
        }
        EXPECT_EQ((*atConsole)[7], connection.serverPid);
        connection.computer = (*atConsole)[5];
        const auto atServer = server.Expect({"notify", "3", kProduct, kConsoleKind}, serverFrom);
        // Both processes run on this machine, so each must name the same computer. The size is
        // tested before the words are read.
        EXPECT_TRUE(atServer && atServer->size() == 8 && (*atServer)[7] == connection.consolePid &&
                    (*atServer)[5] == connection.computer)
            << "the server did not report the console's connection";

        // These searches start again from the marks before the connect, so the test does not
        // depend on the order in which a peer prints its connection and module lines.
        EXPECT_TRUE(console.Expect({"notify", "9", connection.computer, connection.serverPid},
                                   consoleFrom));
        EXPECT_TRUE(
            server.Expect({"notify", "9", connection.computer, connection.consolePid}, serverFrom));
        EXPECT_TRUE(console.Expect(
            {"module-info", kModule, connection.serverPid, connection.computer, "1"}, consoleFrom))
            << "the console's module did not learn of the server's module";
        EXPECT_TRUE(server.Expect(
            {"module-info", kModule, connection.consolePid, connection.computer, "1"}, serverFrom))
            << "the server's module did not learn of the console's module";
        return connection;
    }

    // The sender's module sends a text to the receiver's module.
    static void ExpectDelivery(PeerProcess& sender, PeerProcess& receiver,
                               const std::string& computer, const std::string& text) {
        const size_t from = receiver.Mark();
        ASSERT_TRUE(sender.Command("send " + std::string(kModule) + " " +
                                   std::to_string(receiver.Pid()) + " " + computer + " " + text));
        // For "hello server" sent by process 1234, the receiver must print "received 0x5001 hello
        // server from 1234".
        std::vector<std::string> expected{"received", kText};
        for (const std::string& word : SplitWords(text)) {
            expected.push_back(word);
        }
        expected.push_back("from");
        expected.push_back(std::to_string(sender.Pid()));
        EXPECT_TRUE(receiver.Expect(expected, from)) << "no delivery of \"" << text << "\"";
    }

    // The peer stops and restarts its modules; the watcher sees its module go and come back.
    static void ExpectModuleFollowed(PeerProcess& peer, PeerProcess& watcher,
                                     const std::string& computer) {
        const std::string pid = std::to_string(peer.Pid());
        size_t from = watcher.Mark();
        const size_t peerFrom = peer.Mark();
        ASSERT_TRUE(peer.Command("stop-modules"));
        EXPECT_TRUE(peer.Expect({"module-stop", kModule}, peerFrom));
        EXPECT_TRUE(watcher.Expect({"module-info", kModule, pid, computer, "0"}, from))
            << "the stop of the module of " << pid << " was not seen";
        // The mark moves on after the stop was seen, so only a later line can count as the new
        // start.
        from = watcher.Mark();
        ASSERT_TRUE(peer.Command("start"));
        EXPECT_TRUE(watcher.Expect({"module-info", kModule, pid, computer, "1"}, from))
            << "the new start of the module of " << pid << " was not seen";
    }

    // Asks for a shutdown that is not forced: every module stops, the kernel says so and the
    // process ends without error.
    static void ExpectCleanShutdown(PeerProcess& peer) {
        const size_t from = peer.Mark();
        ASSERT_TRUE(peer.Command("shutdown"));
        EXPECT_TRUE(peer.Expect({"module-stop", kModule}, from));
        EXPECT_TRUE(peer.Expect({"notify", "8"}, from));
        // Wait gives no value when the process is still running at the time-out, and that differs
        // from 0 too, so a hanging peer fails here.
        EXPECT_EQ(peer.Process().Wait(PeerProcess::Wait()), 0);
        EXPECT_TRUE(peer.ExpectError("   - All modules have stopped, shutting down."));
        EXPECT_TRUE(peer.ExpectError("   Stopping services..."));
    }

    // The console searches until discovery reports the server with that connection port; the
    // address it was found at.
    static std::string Discover(PeerProcess& console, const std::string& port) {
        // The port tells this test's server from any other server that might answer.
        const auto fromServer = [&port](const std::vector<std::string>& words) {
            return words.size() == 7 && words[0] == "notify" && words[1] == "1" &&
                   words[4] == port && words[5] == kServerKind && words[6] == kProduct;
        };
        // A query may pass before the server's answer can reach us; ask again now and then.
        for (int round = 0; round < 4; ++round) {
            // Each round looks only at lines printed after its own mark; an answer that came too
            // late for the last round is asked for again.
            const size_t from = console.Mark();
            EXPECT_TRUE(console.Command("search"));
            if (const auto found = console.Expect(fromServer, from, DiscoveryRound())) {
                return (*found)[3];
            }
        }
        ADD_FAILURE() << "discovery did not find the server on port " << port;
        return {};
    }

    TempDir m_data;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    // Declared last and so destroyed first: the peers go before the discovery port is released and
    // the data folder is removed.
    std::vector<std::unique_ptr<PeerProcess>> m_peers;
};

enum class FindBy { kDiscovery, kHost };

// Runs the same exchange once for each way of finding the server, by discovery or by a known
// address.
class KernelPeerPairTest : public KernelPeerTest, public ::testing::WithParamInterface<FindBy> {};

TEST_P(KernelPeerPairTest, ConnectExchangeAndShutDown) {
    ASSERT_NE(m_discovery.Port(), 0);
    PeerProcess* server = nullptr;
    const std::string port = StartServer(server);
    ASSERT_FALSE(port.empty());
    PeerProcess& console = StartConsole();
    // A failure inside the helpers does not end the test by itself, so it is stopped here before
    // the peers are used further.
    ASSERT_FALSE(HasFailure());

    const std::string address =
        GetParam() == FindBy::kDiscovery ? Discover(console, port) : std::string("127.0.0.1");
    ASSERT_FALSE(address.empty());
    const Connection connection = Connect(*server, console, address, port);
    ASSERT_FALSE(HasFailure());

    ExpectDelivery(console, *server, connection.computer, "hello server");
    ExpectDelivery(*server, console, connection.computer, "hello console");

    // Marked before the console shuts down, because the server may report the lost connection
    // while the test is still waiting for the console to exit.
    const size_t serverFrom = server->Mark();
    ExpectCleanShutdown(console);
    EXPECT_TRUE(server->Expect(
        [&](const std::vector<std::string>& words) {
            // Word 3 is the kind of the process that went and word 7 its id, so the end of another
            // connection would not match.
            return words.size() == 8 && words[0] == "notify" && words[1] == "5" &&
                   words[3] == kConsoleKind && words[7] == connection.consolePid;
        },
        serverFrom))
        << "the server did not report the end of the console's connection";
    EXPECT_TRUE(server->Expect(
        {"module-info", kModule, connection.consolePid, connection.computer, "0"}, serverFrom))
        << "the server's module still counts the console's module as running";
    // The server goes last, as it had to be running to report the console's end.
    ExpectCleanShutdown(*server);
}

INSTANTIATE_TEST_SUITE_P(FindServer, KernelPeerPairTest,
                         ::testing::Values(FindBy::kDiscovery, FindBy::kHost),
                         [](const ::testing::TestParamInfo<FindBy>& info) {
                             // The names become the end of the test's name, as in
                             // FindServer/KernelPeerPairTest.ConnectExchangeAndShutDown/ByDiscovery.
                             return info.param == FindBy::kDiscovery ? "ByDiscovery" : "ByHost";
                         });

TEST_F(KernelPeerTest, EachSeesTheOtherProcesssModuleStopAndStartAgain) {
    PeerProcess* server = nullptr;
    const std::string port = StartServer(server);
    ASSERT_FALSE(port.empty());
    PeerProcess& console = StartConsole();
    const Connection connection = Connect(*server, console, "127.0.0.1", port);
    ASSERT_FALSE(HasFailure());

    // Tried in both directions over the same connection, which must outlast the stop of the
    // modules on either side.
    ExpectModuleFollowed(*server, console, connection.computer);
    ExpectModuleFollowed(console, *server, connection.computer);
    // Both modules run again and still reach each other.
    ExpectDelivery(console, *server, connection.computer, "again");
    ExpectDelivery(*server, console, connection.computer, "again");
    ExpectCleanShutdown(console);
    ExpectCleanShutdown(*server);
}

TEST_F(KernelPeerTest, ConsoleHearsOfAKilledServerAndConnectsToTheNextOne) {
    PeerProcess* first = nullptr;
    const std::string firstPort = StartServer(first);
    ASSERT_FALSE(firstPort.empty());
    PeerProcess& console = StartConsole();
    const Connection connection = Connect(*first, console, "127.0.0.1", firstPort);
    ASSERT_FALSE(HasFailure());

    const size_t from = console.Mark();
    // SIGKILL cannot be caught, so the server gets no chance to say goodbye and the console has to
    // notice the loss itself.
    first->Process().Kill(SIGKILL);
    // The exit code of a process ended by a signal is 128 plus its number, here 128 + 9 = 137.
    ASSERT_EQ(first->Process().Wait(PeerProcess::Wait()), 128 + SIGKILL);
    // Waits for the whole silence limit, so the test also holds when the console learns of the
    // loss only from the missing traffic.
    const auto gone = console.Expect(
        [&](const std::vector<std::string>& words) {
            return words.size() == 8 && words[0] == "notify" && words[1] == "5" &&
                   words[7] == connection.serverPid;
        },
        from, SilenceLimit());
    ASSERT_TRUE(gone) << "the console did not report the end of the killed server's link";
    EXPECT_EQ((*gone)[2], kProduct);
    EXPECT_EQ((*gone)[3], kServerKind);
    // Searched from the mark before the kill, so this line may come before or after the notice
    // above.
    EXPECT_TRUE(console.Expect(
        {"module-info", kModule, connection.serverPid, connection.computer, "0"}, from))
        << "the console's module still counts the killed server's module as running";

    PeerProcess* second = nullptr;
    const std::string secondPort = StartServer(second);
    ASSERT_FALSE(secondPort.empty());
    // The same console process connects again, so it must have got over the lost link. The new
    // connection has its own process id and port.
    const Connection again = Connect(*second, console, "127.0.0.1", secondPort);
    ASSERT_FALSE(HasFailure());
    ExpectDelivery(console, *second, again.computer, "hello successor");
    ExpectCleanShutdown(console);
    ExpectCleanShutdown(*second);
}

TEST_F(KernelPeerTest, ServerWhoseConnectionPortIsTakenReportsItAndEnds) {
    const HeldPort taken(HeldPort::Kind::kListeningTcp);
    ASSERT_NE(taken.Port(), 0);
    // Start is used instead of StartServer, which would wait for a connection port this server
    // cannot report.
    PeerProcess& server = Start("server", taken.Port());

    const std::optional<int> exitCode = server.Process().Wait(PeerProcess::Wait());
    // Checked first, because the exit code may be read only when the process has ended.
    ASSERT_TRUE(exitCode) << "the server did not end";
    EXPECT_NE(*exitCode, 0);
    EXPECT_TRUE(server.ExpectError("Unable to start the internal services: port " +
                                   std::to_string(taken.Port()) + " is already in use."));
    EXPECT_TRUE(server.ExpectError("The program will shut down."));
    // Searched without a mark, so the whole output since the start counts, even though the process
    // has already ended.
    EXPECT_TRUE(server.Expect({"notify", "8"}));
    EXPECT_TRUE(server.Expect({"ended", "with", "failure"}));
}

}  // namespace
