/*
 * Runs CUDPServer against real UDP sockets on the loopback network, with a RecordingQueue in place
 * of the kernel that receives its reports. The services and raw sockets of a test share one port:
 * whichever is opened first picks it, the fixture keeps it in m_port, and later ones bind to the
 * same number. Datagrams go to the loopback broadcast address, so a service hears the other
 * sockets and itself. Records are built and parsed with RecordTool, which lets a test send
 * malformed answers as well as good ones. What a service finds comes back as a kernel-found
 * message, read through CKernelInfo.
 */
#include "core/kernel/UDPServer.h"

#include "core/kernel/Message.h"
#include "tests/core/kernel/RecordingQueue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// 127.255.255.255 in network byte order: the broadcast address of the loopback network, where
// every socket bound to the port hears a datagram.
constexpr uint32_t kLoopbackBroadcast = 0xFFFFFF7F;
constexpr uint32_t kLoopback = 0x0100007F;

// Gives a description whose fields are nearly all different from a default CKernelInfo, so that a
// field lost on the way shows up in a comparison.
CKernelInfo Describe(const char* host, uint64_t computerId, uint16_t port, uint32_t kind) {
    CKernelInfo info(0);
    info.m_hostName = host;
    info.m_address = 0x0302010A;  // 10.1.2.3; receivers take the datagram's sender instead
    info.m_netmask = 0x00FFFFFF;
    info.m_port = port;
    info.m_computerId = computerId;
    info.m_productNumber = 22;
    info.m_languageNumber = 9;
    info.m_kernelVersion = 0x04010000;
    info.m_productVersion = 0x05090000;
    info.m_processKind = kind;
    info.m_shortName = "TX";
    info.m_versionText = "5.9.0";
    return info;
}

// Reads from the message's current position, so a message that was read before has to be rewound
// first. A failed read is recorded as a test failure, but the info is still returned.
CKernelInfo ReadInfo(CMessage& message) {
    CKernelInfo info(0);
    info.Serialize(message, true);
    EXPECT_FALSE(message.Failed());
    return info;
}

// Builds and reads records for a test's raw socket.
class RecordTool : public CK5Parser {
public:
    // Completed records in the order they were parsed, owned by the tool until a test moves them
    // out.
    std::vector<std::unique_ptr<CK5Record>> records;

protected:
    // Takes records until GetRecord gives null, because one call may find several of them ready.
    void OnRecords(uint32_t) override {
        while (auto record = GetRecord()) {
            records.push_back(std::move(record));
        }
    }
};

// A raw UDP socket on the discovery port of the services under test.
class RawPeer {
public:
    // Port 0 picks a free port.
    explicit RawPeer(uint16_t port) {
        m_socket.Reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        // Has to be set before bind: it lets a service bind the same port while this socket holds
        // it. The last test leaves it out to make the bind fail.
        setsockopt(m_socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Without this option the system refuses a sendto to a broadcast address.
        setsockopt(m_socket.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The zeroed address means any local address, so the socket also gets datagrams sent to
        // the broadcast address.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        socklen_t length = sizeof local;
        EXPECT_EQ(bind(m_socket.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        // Reads the address back, because with port 0 the system chooses the number during bind.
        EXPECT_EQ(getsockname(m_socket.Get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
        m_port = ntohs(local.sin_port);
    }

    uint16_t GetPort() const { return m_port; }

    // The datagram goes to every socket on the port, this one included, so a later Receive may
    // meet the peer's own records.
    void Send(const Bytes& bytes) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = kLoopbackBroadcast;
        target.sin_port = htons(m_port);
        sendto(m_socket.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target);
    }

    // The next record received whose first field is empty (query) or not (answer).
    std::unique_ptr<CK5Record> Receive(bool answer) {
        // Gives up with null after ten seconds. The wait is cut into polls of 100 ms so that the
        // deadline is looked at even when nothing arrives, and a steady clock keeps it independent
        // of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{m_socket.Get(), POLLIN, 0};
            if (poll(&entry, 1, 100) != 1) {
                continue;
            }
            uint8_t datagram[2048];
            // A failed receive returns -1, which is turned into a length of 0 below so that it
            // can't become a huge size_t.
            const ssize_t received = recv(m_socket.Get(), datagram, sizeof datagram, 0);
            // A new parser for each datagram, so that an incomplete record in one can't run on
            // into the next.
            RecordTool tool;
            tool.ParseStream(datagram, static_cast<size_t>(std::max<ssize_t>(received, 0)), 0);
            for (auto& record : tool.records) {
                CK5Field* first = record->GetFirstField();
                // A record without fields is neither query nor answer and is passed over. The
                // first match is returned and the other records of that datagram are dropped.
                if (first != nullptr && (first->GetLength() > 0) == answer) {
                    return std::move(record);
                }
            }
        }
        return nullptr;
    }

private:
    uint16_t m_port = 0;
    CFileHandle m_socket;
};

// Holds the port that the sockets of one test share. GoogleTest makes a new fixture for each test,
// so a port is not carried over to the next.
class UDPServerTest : public ::testing::Test {
protected:
    DiscoverySettings Settings(uint16_t port) {
        DiscoverySettings settings;
        settings.port = port;
        settings.broadcastAddress = kLoopbackBroadcast;
        // The short tick keeps the tests quick, and the loopback broadcast address keeps their
        // datagrams on this machine.
        settings.tick = 20ms;
        return settings;
    }

    // Starts a service with the description on the shared port (the first one picks it).
    std::unique_ptr<CUDPServer> StartService(RecordingQueue& kernel, const CKernelInfo& self) {
        // The description is captured by value, because callers pass temporaries that are gone
        // before the service asks for it.
        auto service =
            std::make_unique<CUDPServer>(&kernel, Settings(m_port), [self] { return self; });
        std::string error;
        EXPECT_TRUE(service->Start(error)) << error;
        // With m_port at 0 the first service gets a free port. Storing it here makes the next call
        // bind the same one.
        m_port = service->GetPort();
        return service;
    }

    // Waits for the report of the kernel with that computer id; the reports before it are put
    // into `earlier` when given.
    static std::unique_ptr<CMessage> WaitForKernel(RecordingQueue& kernel, uint64_t computerId,
                                                   std::vector<CKernelInfo>* earlier = nullptr) {
        // Reports of other kernels are taken off the queue for good, kept only in `earlier`. The
        // loop ends with null once WaitFor gives no further report.
        while (std::unique_ptr<CMessage> report = kernel.WaitFor(CUDPServer::kKernelFoundId)) {
            CKernelInfo info(0);
            info.Serialize(*report, true);
            if (info.m_computerId == computerId) {
                // Reading the info moved the position, so the caller gets the message back at its
                // start.
                report->Rewind();
                return report;
            }
            if (earlier != nullptr) {
                earlier->push_back(info);
            }
        }
        return nullptr;
    }

    // Bytes of an answer record with the given fields.
    static Bytes AnswerBytes(const std::vector<std::pair<uint8_t, Bytes>>& fields) {
        // The data goes in as raw bytes without a check against the field type, which is how the
        // tests make fields that are too short or contradict themselves.
        RecordTool tool;
        CK5Record* record = tool.NewRecord(CUDPServer::kRecordType, 0);
        for (const auto& [type, data] : fields) {
            record->AddField(type)->PutRawVector(data);
        }
        return tool.TakeRecordBytes();
    }

    // 0 until a service or a raw peer has picked the port.
    uint16_t m_port = 0;
};

// The value's bytes, lowest first, whatever the byte order of the machine: Le<uint32_t>(51739),
// which is 0xCA1B, gives 1B CA 00 00.
template <typename T>
Bytes Le(T value) {
    Bytes bytes(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return bytes;
}

// Two services on one port find each other. The queues are declared before the services that hold
// pointers to them, so the services are destroyed first.
TEST_F(UDPServerTest, EveryKernelOnTheSegmentAnswersAndIsReportedWithItsSenderAddress) {
    RecordingQueue consoleKernel;
    RecordingQueue serverKernel;
    const CKernelInfo console = Describe("console-host", 1, 51741, 3);
    const CKernelInfo server = Describe("server-host", 2, 51738, 0);
    // The console's first query goes out once it runs, and the server is there to hear it.
    std::unique_ptr<CUDPServer> serverService = StartService(serverKernel, server);
    std::unique_ptr<CUDPServer> consoleService = StartService(consoleKernel, console);

    std::vector<CKernelInfo> before;
    std::unique_ptr<CMessage> report = WaitForKernel(consoleKernel, 2, &before);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->GetDestinationModule(), 0);
    const CKernelInfo found = ReadInfo(*report);
    // The key holds the computer id above the low 16 bits and the port in them: (2 << 16) | 51738
    // = 131072 + 51738 = 182810.
    EXPECT_EQ(found.m_key, static_cast<int64_t>((uint64_t{2} << 16) | 51738));
    EXPECT_EQ(found.m_hostName, "server-host");
    EXPECT_EQ(found.m_address, kLoopback);
    EXPECT_EQ(found.m_netmask, 0x00FFFFFFu);
    EXPECT_EQ(found.m_port, 51738);
    EXPECT_EQ(found.m_productNumber, 22);
    EXPECT_EQ(found.m_languageNumber, 9u);
    EXPECT_EQ(found.m_kernelVersion, 0x04010000u);
    EXPECT_EQ(found.m_productVersion, 0x05090000u);
    EXPECT_EQ(found.m_processKind, 0u);
    EXPECT_EQ(found.m_shortName, "TX");
    EXPECT_EQ(found.m_versionText, "5.9.0");
    EXPECT_EQ(found.m_missCount, 0);
    // Each service also hears itself.
    EXPECT_TRUE(!before.empty() || WaitForKernel(consoleKernel, 1));
}

// Sends a handmade query and checks which fields come back. The peer is opened first and passes
// its port to the fixture, so the service joins it there.
TEST_F(UDPServerTest, QueryIsAnsweredWithTheFieldsItHolds) {
    RecordingQueue kernel;
    RawPeer peer(0);
    m_port = peer.GetPort();
    std::unique_ptr<CUDPServer> service = StartService(kernel, Describe("host-a", 5, 51738, 0));
    RecordTool tool;
    CK5Record* query = tool.NewRecord(CUDPServer::kRecordType, 0);
    // The empty first field marks the record as a query, the same rule that Receive uses to tell
    // the two kinds apart.
    query->AddField(1);
    query->AddField(15)->PutInt64(77);
    query->AddField(16)->PutInt32(1);
    peer.Send(tool.TakeRecordBytes());

    std::unique_ptr<CK5Record> answer;
    // The service also answers its own queries, and the peer hears those answers too. Only the one
    // that carries stamp 77 belongs to this query. A null answer after the timeout ends the loop
    // as well.
    while ((answer = peer.Receive(true))) {
        int64_t stamp = 0;
        if (answer->GetField(15) && !answer->GetField(15)->GetInt64(stamp).Failed() &&
            stamp == 77) {
            break;
        }
    }
    ASSERT_TRUE(answer);
    std::vector<uint8_t> types;
    for (CK5Field* field = answer->GetFirstField(); field; field = answer->GetNextField()) {
        types.push_back(field->GetType());
    }
    // The answer repeats the stamp in field 15, fills in the host name in field 1 and leaves out
    // field 16.
    EXPECT_EQ(types, (std::vector<uint8_t>{1, 15}));
    std::string host;
    answer->GetField(1)->GetString(host);
    EXPECT_EQ(host, "host-a");
}

TEST_F(UDPServerTest, AnswersThatDoNotFitAreDropped) {
    RecordingQueue kernel;
    RawPeer peer(0);
    m_port = peer.GetPort();
    // The peer hears the service's first and only query.
    std::unique_ptr<CUDPServer> service = StartService(kernel, Describe("host-a", 5, 51738, 0));
    std::unique_ptr<CK5Record> query = peer.Receive(false);
    ASSERT_TRUE(query);
    int64_t stamp = 0;
    // Answers have to carry the stamp of the service's own query, so the peer reads it before it
    // makes any.
    ASSERT_FALSE(query->GetField(15)->GetInt64(stamp).Failed());

    // Makes a complete answer, from which the cases below each change one thing. Text is a
    // four-byte length followed by the characters, so "host" starts with 4, 0, 0, 0.
    auto answer = [&](uint64_t computerId, uint8_t product, int64_t withStamp) {
        return std::vector<std::pair<uint8_t, Bytes>>{
            {1, {4, 0, 0, 0, 'h', 'o', 's', 't'}},
            {2, Le<uint32_t>(0x0A0A0A0A)},
            {4, Le<uint32_t>(51739)},
            {5, Le<uint64_t>(computerId)},
            {6, {product}},
            {15, Le<int64_t>(withStamp)},
        };
    };
    auto shortComputerId = answer(10, 22, stamp);
    // Index 3 is field 5, the computer id, cut from eight bytes to four.
    shortComputerId[3].second.resize(4);
    auto textPastItsField = answer(11, 22, stamp);
    // The length announces nine characters, but one follows.
    textPastItsField[0].second = {9, 0, 0, 0, 'h'};
    Bytes oversized = AnswerBytes(answer(12, 22, stamp));
    // The zeros alone fill kMaxDatagram, so the good answer behind them lies past the limit.
    oversized.insert(oversized.begin(), CUDPServer::kMaxDatagram, 0x00);

    // Computer 8 has product number 0 and computer 9 a stamp that is off by one. The well-formed
    // answer of computer 7 goes last, so its report shows that the service still takes answers
    // after the others.
    peer.Send(AnswerBytes(answer(8, 0, stamp)));
    peer.Send(AnswerBytes(answer(9, 22, stamp + 1)));
    peer.Send(AnswerBytes(shortComputerId));
    peer.Send(AnswerBytes(textPastItsField));
    peer.Send(oversized);
    peer.Send(AnswerBytes(answer(7, 22, stamp)));

    std::unique_ptr<CMessage> report = WaitForKernel(kernel, 7);
    ASSERT_TRUE(report);
    const CKernelInfo found = ReadInfo(*report);
    EXPECT_EQ(found.m_address, kLoopback);
    EXPECT_EQ(found.m_port, 51739);
    EXPECT_EQ(found.m_hostName, "host");
    // Fields the answer left out keep their first values.
    EXPECT_EQ(found.m_processKind, 3u);
    // Reads on until 100 ms pass without a report. Whatever follows must be about the service
    // itself, computer 5.
    while (std::unique_ptr<CMessage> other = kernel.WaitFor(CUDPServer::kKernelFoundId, 100ms)) {
        EXPECT_EQ(ReadInfo(*other).m_computerId, 5u);
    }
}

// Counts the queries a stopped server leaves unanswered: misses one to three bring no report, the
// fourth and fifth bring one each with the count in it.
TEST_F(UDPServerTest, KernelThatStopsAnsweringIsReportedAgainFromTheFourthMissedQuery) {
    RecordingQueue consoleKernel;
    RecordingQueue serverKernel;
    std::unique_ptr<CUDPServer> serverService =
        StartService(serverKernel, Describe("server-host", 2, 51738, 0));
    // The server's own first query is answered before the console starts: two services that
    // query in the same microsecond send one stamp, each takes the other's answers too, and the
    // console would hold a second report of the server from before its stop.
    ASSERT_TRUE(WaitForKernel(serverKernel, 2));
    std::unique_ptr<CUDPServer> consoleService =
        StartService(consoleKernel, Describe("console-host", 1, 51741, 3));
    // Both answers to the console's first query, in either order.
    std::vector<CKernelInfo> before;
    ASSERT_TRUE(WaitForKernel(consoleKernel, 2, &before));
    // The console's own first report must be off the queue before the rounds start, or round one
    // would take it for its end.
    if (before.empty()) {
        ASSERT_TRUE(WaitForKernel(consoleKernel, 1));
    }
    serverService->Stop();

    for (int32_t missed = 1; missed <= 5; ++missed) {
        SCOPED_TRACE(missed);
        // One search per round, so the loop counter is also the number of queries missed since the
        // stop.
        consoleService->RequestSearch();
        // The service's answer to itself comes after the reports of the query.
        std::vector<CKernelInfo> reports;
        ASSERT_TRUE(WaitForKernel(consoleKernel, 1, &reports));
        for (const CKernelInfo& info : reports) {
            EXPECT_EQ(info.m_computerId, 2u);
            // Rounds four and five get here, with miss counts 4 and 5, and for both CheckCount has
            // to be false.
            EXPECT_EQ(info.m_missCount, missed);
            EXPECT_FALSE(info.CheckCount());
        }
        EXPECT_EQ(reports.size(), missed >= 4 ? 1u : 0u);
    }
}

// The holder doesn't set SO_REUSEADDR, so a second bind to its port is refused even if the service
// sets the option itself.
TEST_F(UDPServerTest, PortHeldByAnotherSocketFailsWithTheReason) {
    CFileHandle holder(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    ASSERT_EQ(bind(holder.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(getsockname(holder.Get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
    RecordingQueue kernel;
    CUDPServer service(&kernel, Settings(ntohs(local.sin_port)),
                       [] { return Describe("host", 1, 1, 3); });
    std::string error;
    EXPECT_FALSE(service.Start(error));
    // The expected text is built from EADDRINUSE, since the number behind that name differs
    // between systems.
    EXPECT_EQ(error, "Could not start the UDP Server: bind failed (err=" +
                         std::to_string(EADDRINUSE) + ")");
    EXPECT_FALSE(service.IsRunning());
}

}  // namespace
