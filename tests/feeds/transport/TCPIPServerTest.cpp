#include "feeds/transport/TCPIPServer.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/ManualClock.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "feeds/transport/ReadWatch.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

std::string Record(int number, size_t length = 40) {
    std::string record = "record " + std::to_string(number) + " ";
    record.resize(length - 2, '.');
    return record + "\r\n";
}

class TCPIPServerTest : public testing::Test {
protected:
    // Starts a server on a port of the system's choice and waits for its listen.
    std::unique_ptr<CTCPIPServer> StartServer(
        int maximumClients, int pauseStep = 0,
        size_t queueLimit = CTCPIPServer::kDefaultQueueLimitBytes) {
        auto server = std::make_unique<CTCPIPServer>(log, "[Test feed]", maximumClients, pauseStep,
                                                     queueLimit);
        server->Start(0);
        EXPECT_TRUE(WaitUntil([&] { return server->IsListening(); }));
        return server;
    }

    // Connects clients one after the other, each taken by the server before the next.
    std::vector<std::unique_ptr<LoopbackClient>> Connect(CTCPIPServer& server, size_t count) {
        std::vector<std::unique_ptr<LoopbackClient>> clients;
        for (size_t i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<LoopbackClient>(server.GetPort()));
            EXPECT_TRUE(clients.back()->IsConnected());
        }
        EXPECT_TRUE(WaitUntil([&] { return server.GetClientCount() == count; }));
        return clients;
    }

    RecordingLogWriter log;
};

TEST_F(TCPIPServerTest, LogsItsStartAndStop) {
    auto server = StartServer(10);
    const int port = server->GetPort();
    EXPECT_GT(port, 0);
    server->Stop();
    EXPECT_FALSE(server->IsListening());

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, "tcpserverstart");
    EXPECT_EQ(lines[0].text, "Starting TCP/IP server (port 0)");
    EXPECT_EQ(lines[0].level, 100);
    EXPECT_EQ(lines[1].category, "tcpserverstop");
    EXPECT_EQ(lines[1].text, "Stopping TCP/IP server (port " + std::to_string(port) + ")");
    EXPECT_EQ(lines[1].level, 100);
}

TEST_F(TCPIPServerTest, EveryClientReceivesEveryRecordInOrder) {
    auto server = StartServer(100);
    auto clients = Connect(*server, 40);

    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string record = Record(i, 20 + i % 200);
        server->SendToClients(record);
        expected += record;
    }
    for (auto& client : clients) {
        EXPECT_EQ(client->Read(expected.size()), expected);
    }
    const auto accepted = log.LinesStartingWith("Accepting connection (handle=0x");
    ASSERT_EQ(accepted.size(), 40u);
    EXPECT_EQ(accepted[0].category, "connectionaccept");
    EXPECT_NE(accepted[0].text.find(", IP=127.0.0.1) to [Test feed]"), std::string::npos);
}

TEST_F(TCPIPServerTest, TakesNoMoreClientsThanTheMaximum) {
    auto server = StartServer(3);
    auto clients = Connect(*server, 3);

    LoopbackClient refused(server->GetPort());
    ASSERT_TRUE(refused.IsConnected()) << "the connection is taken and closed at once";
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_EQ(server->GetClientCount(), 3u);
    EXPECT_EQ(log.LinesStartingWith("Accepting connection").size(), 3u);

    server->SendToClients("still served\r\n");
    for (auto& client : clients) {
        EXPECT_EQ(client->Read(14), "still served\r\n");
    }
}

TEST_F(TCPIPServerTest, AClientThatStopsReadingIsDroppedWhileTheOthersGoOn) {
    constexpr size_t kLimit = 256 * 1024;
    auto server = StartServer(10, 0, kLimit);
    auto readers = Connect(*server, 3);
    auto stalled = std::make_unique<LoopbackClient>(server->GetPort(), 4096);
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 4; }));

    // The readers take every record as it comes; the stalled client takes none, so once the
    // system's buffers are full its queue grows until it passes the limit.
    auto slowest = std::chrono::steady_clock::duration::zero();
    int number = 0;
    while (!log.WaitFor("Dropping client", 0ms) && number < 50000) {
        const std::string record = Record(number++, 1000);
        const auto start = std::chrono::steady_clock::now();
        server->SendToClients(record);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        for (auto& reader : readers) {
            ASSERT_EQ(reader->Read(record.size()), record) << "record " << number - 1;
        }
    }
    EXPECT_TRUE(stalled->WaitForClose()) << "the stalled client is dropped";
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 3; }));
    server->SendToClients(Record(number));
    for (auto& reader : readers) {
        EXPECT_EQ(reader->Read(40), Record(number));
    }
    const auto dropped = log.LinesStartingWith("Dropping client");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].category, "socket");
    // Queuing never waits for a socket; even a sanitizer build stays far below this.
    EXPECT_LT(slowest, 500ms);
}

struct ClientRecord {
    std::string host = "x";
    int32_t port = -1;
    uint32_t address = 0;
    uint32_t handle = 0;
    int32_t queued = -1;
    int32_t sent = -1;
    int32_t throughput = -1;
};

// The records WriteClients writes; empty when the buffer does not hold exactly them.
std::vector<ClientRecord> ReadClientRecords(CTCPIPServer& server) {
    CVxBuffer buffer(256);
    server.WriteClients(buffer);
    buffer.Rewind();
    int32_t count = 0;
    buffer.GetInt32(count);
    std::vector<ClientRecord> records(static_cast<size_t>(std::clamp(count, 0, 100)));
    for (ClientRecord& r : records) {
        buffer.GetString(r.host).GetInt32(r.port).GetUInt32(r.address).GetUInt32(r.handle);
        buffer.GetInt32(r.queued).GetInt32(r.sent).GetInt32(r.throughput);
    }
    if (buffer.Failed() || buffer.GetPosition() != buffer.GetLength()) {
        return {};
    }
    return records;
}

// The process clock moves by hand, one second before each record, as a feed's heartbeat comes.
// A beat ends once the server thread has taken the record for every held client.
//
// A peer's reading shows only in the far end of its receive window. While the peer's window
// closes, its system's book-keeping still moves that end a little, and when the acknowledgements
// carrying it come is up to the machine's load, not to the hand-moved clock. Once the window is
// closed, only the peer's reading could move the end. The records are large, so that the windows
// of clients that read nothing close after a few beats.
class IdleClientTest : public TCPIPServerTest {
protected:
    static constexpr int64_t kSecondUs = 1'000'000;
    static constexpr size_t kRecordBytes = 8192;

    void Beat(CTCPIPServer& server) {
        m_clock.Advance(kSecondUs);
        server.SendToClients(Record(m_number++, kRecordBytes));
        // The clients held from the start have been sent or hold every record.
        const int64_t published = static_cast<int64_t>(m_number) * kRecordBytes;
        const auto taken = [&] {
            int64_t most = 0;
            for (const ClientRecord& r : ReadClientRecords(server)) {
                most = std::max(most, static_cast<int64_t>(r.queued) + r.sent);
            }
            return most == published;
        };
        ASSERT_TRUE(WaitUntil(taken));
    }

    // Whether every held client passes the test, given the window figures of the server's own
    // socket and what the server has written to it.
    template <typename Test>
    static bool EveryWindow(CTCPIPServer& server, Test test) {
        const std::vector<ClientRecord> records = ReadClientRecords(server);
        return !records.empty() && std::all_of(records.begin(), records.end(), [&](const auto& r) {
            CReadWatch::Window window;
            return CReadWatch::ReadWindow(static_cast<int>(r.handle), window) &&
                   test(window, static_cast<uint64_t>(r.sent));
        });
    }
    static bool EveryWindowClosed(CTCPIPServer& server) {
        return EveryWindow(server,
                           [](const CReadWatch::Window& w, uint64_t) { return w.size == 0; });
    }
    // Written all that the window admits: only acknowledgements are missing for it to close.
    static bool EveryWindowFilled(CTCPIPServer& server) {
        return EveryWindow(server, [](const CReadWatch::Window& w, uint64_t written) {
            return written >= w.acknowledged + w.size;
        });
    }

    CManualClock m_clock{1'000'000'000'000};
    int m_number = 0;
};

TEST_F(IdleClientTest, ClientsThatReadNothingMakeRoomForAWaitingReaderWithinThirtySeconds) {
    auto server = StartServer(10);
    auto idle = Connect(*server, 10);

    // Full, and nobody has been sent anything it could leave unread: a newcomer is refused at
    // once, and the log names it.
    {
        LoopbackClient refused(server->GetPort());
        EXPECT_TRUE(refused.WaitForClose());
        EXPECT_TRUE(
            log.WaitFor("Refusing connection (IP=127.0.0.1) to [Test feed]: 10 clients held"));
        EXPECT_EQ(log.LinesStartingWith("Refusing connection")[0].category, "connectionrefuse");
    }

    // Until what the idle clients left unread closes their windows. Once the server has written
    // all that a window admits, the peers' acknowledgements close it (or offer a little more, so
    // that more is written); they come when the peers' systems send them, whatever the clock.
    // Then the server needs two looks: the first may still see the end's last step, the second
    // sees it stand with bytes owed, and from then on only reading could make a client count as
    // reading. A beat ends when the server has taken its record, and the server may look at the
    // clients of that pass only after the next beat has moved the clock: three beats give two
    // looks.
    while (!EveryWindowClosed(*server)) {
        ASSERT_LT(m_number, 100) << "windows still open";
        Beat(*server);
        if (EveryWindowFilled(*server)) {
            WaitUntil([&] { return EveryWindowClosed(*server) || !EveryWindowFilled(*server); });
        }
    }
    for (int i = 0; i < 3; ++i) {
        Beat(*server);
    }
    LoopbackClient reader(server->GetPort());
    const int64_t waitingSince = m_clock.GetCounterTimeUs();
    while (!log.WaitFor("Dropping client", 0ms) && m_number < 200) {
        Beat(*server);
    }
    // The beat in which the drop's line came may have ended just before it.
    EXPECT_LE(m_clock.GetCounterTimeUs() - waitingSince,
              (CBaseTCPIPServer::kIdleClientLimit.count() + 2) * kSecondUs);
    const auto dropped = log.LinesStartingWith("Dropping client");
    ASSERT_EQ(dropped.size(), 1u) << "one place made for one newcomer";
    EXPECT_NE(dropped[0].text.find("IP=127.0.0.1): it has read nothing for 30 s and a new client "
                                   "waits"),
              std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 10; }));

    // From then on the reader gets every record.
    const int first = m_number;
    for (int i = 0; i < 3; ++i) {
        Beat(*server);
    }
    std::string received = reader.Read(kRecordBytes);
    while (received != Record(first, kRecordBytes) && received.size() == kRecordBytes) {
        received = reader.Read(kRecordBytes);  // the record of the beat in which it was taken
    }
    EXPECT_EQ(received, Record(first, kRecordBytes));
    EXPECT_EQ(reader.Read(2 * kRecordBytes),
              Record(first + 1, kRecordBytes) + Record(first + 2, kRecordBytes));
}

TEST_F(IdleClientTest, ClientsThatReadKeepTheirPlaces) {
    auto server = StartServer(2);
    auto readers = Connect(*server, 2);
    for (int i = 0; i < 80; ++i) {
        Beat(*server);
        for (auto& reader : readers) {
            ASSERT_EQ(reader->Read(kRecordBytes), Record(m_number - 1, kRecordBytes));
        }
    }
    // The newcomer is refused when the server finds no client idle. On a busy machine the
    // acknowledgement that shows a reader's reading may come after the server's last look; then
    // the newcomer waits for that reader's time, and the next looks see it read.
    LoopbackClient refused(server->GetPort());
    const int64_t waitingSince = m_clock.GetCounterTimeUs();
    while (!log.WaitFor("Refusing connection (IP=127.0.0.1)", 0ms) && m_number < 200) {
        Beat(*server);
        for (auto& reader : readers) {
            ASSERT_EQ(reader->Read(kRecordBytes), Record(m_number - 1, kRecordBytes));
        }
    }
    EXPECT_TRUE(log.WaitFor("Refusing connection (IP=127.0.0.1)", 0ms));
    EXPECT_LE(m_clock.GetCounterTimeUs() - waitingSince,
              (CBaseTCPIPServer::kIdleClientLimit.count() + 2) * kSecondUs);
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(log.LinesStartingWith("Dropping client").empty());
    Beat(*server);
    for (auto& reader : readers) {
        EXPECT_EQ(reader->Read(kRecordBytes), Record(m_number - 1, kRecordBytes));
    }
}

TEST_F(TCPIPServerTest, RemovesAClientThatLeftAndTakesItAgainWhenItComesBack) {
    DebugCapture debug;
    auto server = StartServer(10);
    auto clients = Connect(*server, 2);
    clients[0]->Close();
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 1; }));
    EXPECT_TRUE(log.WaitFor("Closing and removing socket (handle=0x"));
    EXPECT_NE(debug.Text().find(" detected as disconnected\r\n"), std::string::npos);
    EXPECT_NE(debug.Text().find("Closing 1 socket(s)\r\n"), std::string::npos);

    LoopbackClient again(server->GetPort());
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 2; }));
    server->SendToClients(Record(1));
    EXPECT_EQ(again.Read(40), Record(1));
    EXPECT_EQ(clients[1]->Read(40), Record(1));
}

TEST_F(TCPIPServerTest, AClientThatSendsIsNeitherReadNorDroppedAndTheServerRests) {
    auto server = StartServer(10);
    auto clients = Connect(*server, 1);
    ASSERT_TRUE(clients[0]->Send(std::string(1000, 'x')));

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(300ms);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto cpuUs = [](const rusage& usage) {
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL +
               usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    };
    // A server that spun on the unread bytes would use the whole 300 ms.
    EXPECT_LT(cpuUs(after) - cpuUs(before), 100'000);

    EXPECT_EQ(server->GetClientCount(), 1u);
    server->SendToClients(Record(7));
    EXPECT_EQ(clients[0]->Read(40), Record(7));
}

TEST_F(TCPIPServerTest, ASecondServerOnAPortInUseFailsToListen) {
    auto first = StartServer(10);
    CTCPIPServer second(log, "[Second]", 10, 0);
    second.Start(first->GetPort());
    ASSERT_TRUE(log.WaitFor("Socket binding failed: "));
    EXPECT_FALSE(second.IsListening());
    const auto failed = log.LinesStartingWith("Socket binding failed: ");
    EXPECT_EQ(failed[0].category, "tcpserver");
    EXPECT_EQ(failed[0].level, 0);

    second.Stop();
    EXPECT_TRUE(log.LinesStartingWith("Stopping TCP/IP server").empty());
    EXPECT_TRUE(first->IsListening());
}

TEST_F(TCPIPServerTest, StartsAgainOnItsPortAfterAStop) {
    auto server = StartServer(10);
    const int port = server->GetPort();
    {
        auto clients = Connect(*server, 2);
        server->SendToClients(Record(1));
        EXPECT_EQ(clients[0]->Read(40), Record(1));
        server->Stop();
        EXPECT_EQ(server->GetClientCount(), 0u);
        EXPECT_TRUE(clients[0]->WaitForClose());
    }
    server->Start(port);
    ASSERT_TRUE(WaitUntil([&] { return server->IsListening(); }));
    auto clients = Connect(*server, 1);
    server->SendToClients(Record(2));
    EXPECT_EQ(clients[0]->Read(40), Record(2));
}

TEST_F(TCPIPServerTest, StopRightAfterStartEndsTheThread) {
    CTCPIPServer server(log, "[Test feed]", 10, 0);
    server.Start(0);
    server.Stop();
    EXPECT_FALSE(server.IsListening());
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(log.LinesStartingWith("Stopping TCP/IP server").size(), 1u);
}

TEST_F(TCPIPServerTest, PausesAcceptingAfterEachPauseStep) {
    auto server = StartServer(10, 2);
    auto clients = Connect(*server, 2);
    const auto start = std::chrono::steady_clock::now();
    LoopbackClient third(server->GetPort());
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 3; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);

    // The clients already held are served during the pause.
    LoopbackClient fourth(server->GetPort());
    LoopbackClient fifth(server->GetPort());
    ASSERT_TRUE(WaitUntil([&] { return server->GetClientCount() == 4; }, 5s));
    const auto paused = std::chrono::steady_clock::now();
    server->SendToClients(Record(3));
    EXPECT_EQ(clients[0]->Read(40, 500ms), Record(3));
    EXPECT_LT(std::chrono::steady_clock::now() - paused, 500ms);
}

TEST_F(TCPIPServerTest, ServesMoreClientsThanASelectSetHolds) {
    auto server = StartServer(2000);
    auto clients = Connect(*server, 1100);
    EXPECT_GT(clients.back()->Fd(), 1024);
    server->SendToClients(Record(42));
    for (auto& client : clients) {
        ASSERT_EQ(client->Read(40), Record(42));
    }
}

TEST_F(TCPIPServerTest, WritesTheClientRecords) {
    auto server = StartServer(10);
    auto clients = Connect(*server, 2);
    server->SendToClients(Record(5));
    for (auto& client : clients) {
        ASSERT_EQ(client->Read(40), Record(5));
    }

    // The bytes may arrive before the server thread has counted them: look a few times (each
    // look is a throughput sample; fewer than ten keep the ring's empty entry of time 0).
    std::vector<ClientRecord> records;
    for (int look = 0; look < 5; ++look) {
        records = ReadClientRecords(*server);
        ASSERT_EQ(records.size(), 2u);
        if (records[0].sent == 40 && records[1].sent == 40) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    for (const ClientRecord& record : records) {
        EXPECT_EQ(record.host, "");
        EXPECT_EQ(record.port, 0);
        EXPECT_EQ(record.address, 0x0100007Fu) << "127.0.0.1 in network byte order";
        EXPECT_GT(record.handle, 2u);
        EXPECT_EQ(record.queued, 0);
        EXPECT_EQ(record.sent, 40);
        EXPECT_EQ(record.throughput, 0) << "measured against time 0";
    }
    // Each new client asked for the records sent before it came, once.
    EXPECT_TRUE(server->TakeClientFlag());
    EXPECT_TRUE(server->TakeClientFlag());
    EXPECT_FALSE(server->TakeClientFlag());
}

}  // namespace
