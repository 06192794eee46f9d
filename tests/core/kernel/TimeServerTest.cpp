/*
 * Checks CTimeServer over loopback TCP from both ends: as a server whose raw reply bytes ReadAll
 * collects, and as a client whose QueryTime and SyncWithServer talk to a real CTimeServer or to a
 * FakePeer that answers as the test scripts it. The fixture makes one hand-moved CZoneClock the
 * current clock, so client and server in a test share the same time and a measured round trip is
 * as long as the test makes it. A server that is meant to start gets port 0 and is asked for its
 * real port after Start. Two failure tests also compare the number of open descriptors before and
 * after.
 */
#include "core/kernel/TimeServer.h"

#include "core/foundation/Clock.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/SystemFunctions.h"
#include "tests/core/kernel/LinkTestSupport.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clock with a time-zone bias, moved by hand.
class CZoneClock : public CClock {
public:
    int64_t GetClockTimeUs() override { return m_clock.load(); }
    int64_t GetCounterTimeUs() override { return m_counter.load(); }
    int64_t GetTimeZoneBiasUs() override { return m_bias.load(); }

    // Atomic because other threads use the clock while a test runs; one FakePeer script moves
    // m_counter from its own thread.
    std::atomic<int64_t> m_clock{0};
    std::atomic<int64_t> m_counter{0};
    std::atomic<int64_t> m_bias{0};
};

// Everything a connection to the port sends until it closes.
std::vector<uint8_t> ReadAll(uint16_t port) {
    CFileHandle connection(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in target = LoopbackAddress(port);
    std::vector<uint8_t> bytes;
    // A refused connection gives an empty result, which is how a test sees that nobody listens any
    // more.
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        return bytes;
    }
    // Five seconds without data end the read, so a server that never closes fails the comparison
    // instead of hanging the test.
    timeval timeout{5, 0};
    setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    uint8_t buffer[64];
    for (;;) {
        const ssize_t got = recv(connection.Get(), buffer, sizeof buffer, 0);
        // Zero is the peer's orderly close, a negative value an error or the time-out; in each
        // case the bytes gathered so far are returned.
        if (got <= 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

// The directory iterator's own descriptor is counted too. It is there in every call, so two counts
// can still be compared for equality.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A peer that accepts one connection and does with it what the test says.
class FakePeer {
public:
    explicit FakePeer(std::function<void(int)> serve) : m_listen(ListenOnLoopback(m_port)) {
        m_thread = std::thread([this, serve] {
            // The handle owns the connection and closes it when serve returns, so a script ends
            // its answer simply by returning and must not close the descriptor itself.
            CFileHandle connection(accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.IsValid()) {
                serve(connection.Get());
            }
        });
    }
    ~FakePeer() {
        // Wakes the thread if it still waits in accept4 because no client came; without this the
        // join would never return. It does not interrupt a running serve, which has to end by
        // itself.
        shutdown(m_listen.Get(), SHUT_RDWR);
        m_thread.join();
    }
    uint16_t Port() const { return m_port; }

private:
    // Must stay declared before m_listen: ListenOnLoopback writes the chosen port here while
    // m_listen is initialised, and a later initialiser would set it back to 0.
    uint16_t m_port = 0;
    CFileHandle m_listen;
    std::thread m_thread;
};

class TimeServerTest : public ::testing::Test {
protected:
    TimeServerTest() { CClock::SetCurrent(&m_clock); }
    // Runs before the members are destroyed, so the current clock never points to a dead m_clock.
    ~TimeServerTest() override { CClock::SetCurrent(nullptr); }

    CKernelTestEnvironment m_environment;
    CZoneClock m_clock;
    DebugCapture m_debug;
};

TEST_F(TimeServerTest, ReplyIsTheClockInThreeForms) {
    m_clock.m_clock = 1'700'000'000'500'000;
    m_clock.m_bias = -3'600'000'000;
    CTimeServer server(0);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const uint16_t port = server.GetPort();
    ASSERT_NE(port, 0);
    // The seconds are big-endian: 2,208,988,800 + 1,700,000,000 = 3,908,988,800 = 0xE8FE6F80, with
    // the exact half second rounded down and the bias left out. Clock and bias follow as
    // little-endian 64-bit microseconds, which makes 4 + 8 + 8 = 20 bytes.
    EXPECT_EQ(ReadAll(port),
              (std::vector<uint8_t>{0xE8, 0xFE, 0x6F, 0x80,                             // seconds
                                    0x20, 0xE1, 0x25, 0x18, 0x24, 0x0A, 0x06, 0x00,     // clock
                                    0x00, 0x5C, 0x6C, 0x29, 0xFF, 0xFF, 0xFF, 0xFF}));  // bias
    // One microsecond past the half second rounds up, so the last byte goes from 0x80 to 0x81.
    m_clock.m_clock = 1'700'000'000'500'001;
    const std::vector<uint8_t> next = ReadAll(port);
    // Stops the test on a short reply, since begin() + 4 below would then run past the end.
    ASSERT_EQ(next.size(), CTimeServer::kReplySize);
    EXPECT_EQ(std::vector<uint8_t>(next.begin(), next.begin() + 4),
              (std::vector<uint8_t>{0xE8, 0xFE, 0x6F, 0x81}));

    server.Stop();
    const std::vector<std::string> debug = m_debug.Lines();
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[0], "   - Time-synchronization service started on port " +
                            std::to_string(port) + " (RFC 868).\r\n");
    EXPECT_EQ(debug[1], "   - Time-synchronization service stopped.\r\n");
}

// A clock in microseconds since 1970 and the 32-bit count of seconds since 1900 expected for it.
struct SecondsCase {
    int64_t clockUs;
    uint32_t seconds;
};

class Rfc868SecondsTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(Rfc868SecondsTest, RoundsHalfDownFrom1900) {
    EXPECT_EQ(CTimeServer::Rfc868Seconds(GetParam().clockUs), GetParam().seconds);
}

// The first three cases lie on, just above and just below a half second. Clock 0 yields the bare
// distance from 1900 to 1970, and 2,085,978,496 + 2,208,988,800 is exactly 2^32, which leaves 0.
INSTANTIATE_TEST_SUITE_P(Clocks, Rfc868SecondsTest,
                         ::testing::Values(SecondsCase{1'700'000'000'500'000, 3'908'988'800u},
                                           SecondsCase{1'700'000'000'500'001, 3'908'988'801u},
                                           SecondsCase{1'700'000'000'499'999, 3'908'988'800u},
                                           SecondsCase{0, 2'208'988'800u},
                                           // 2036: the 32-bit count starts over.
                                           SecondsCase{2'085'978'496'000'000, 0u}));

TEST_F(TimeServerTest, QueryReadsTheServersClockAndBias) {
    m_clock.m_clock = 1'700'000'000'123'456;
    m_clock.m_bias = -7'200'000'000;
    CTimeServer server(0);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CTimeServer client(server.GetPort());
    int64_t clockUs = 0;
    int64_t biasUs = 0;
    // Starts at a value that cannot be the result, so the 0 expected below proves that QueryTime
    // wrote it. It is 0 because nothing moves the counter during the query.
    uint32_t roundTripMs = 99;
    ASSERT_TRUE(client.QueryTime(kLoopback, clockUs, biasUs, roundTripMs));
    EXPECT_EQ(clockUs, 1'700'000'000'123'456);
    EXPECT_EQ(biasUs, -7'200'000'000);
    EXPECT_EQ(roundTripMs, 0u);
}

// The answer is taken to have left the server half way through the round trip.
TEST_F(TimeServerTest, ClockIsAdvancedByHalfTheRoundTrip) {
    FakePeer peer([this](int connection) {
        // Moved before the reply is sent, so the 40 ms have passed by the time the client holds
        // the answer. Half of them, 20,000 µs, is added to the 5,000,000 sent, giving 5,020,000.
        m_clock.m_counter += 40'000;
        uint8_t reply[CTimeServer::kReplySize] = {};
        const int64_t clock = 5'000'000;
        const int64_t bias = 60'000'000;
        // The clock sits at offset 4, after the seconds, and the bias at offset 12. The seconds
        // stay 0, and the query still succeeds.
        std::memcpy(reply + 4, &clock, sizeof clock);
        std::memcpy(reply + 12, &bias, sizeof bias);
        send(connection, reply, sizeof reply, MSG_NOSIGNAL);
    });
    CTimeServer client(peer.Port());
    int64_t clockUs = 0;
    int64_t biasUs = 0;
    uint32_t roundTripMs = 0;
    ASSERT_TRUE(client.QueryTime(kLoopback, clockUs, biasUs, roundTripMs));
    EXPECT_EQ(roundTripMs, 40u);
    EXPECT_EQ(clockUs, 5'020'000);
    EXPECT_EQ(biasUs, 60'000'000);
}

TEST_F(TimeServerTest, SilentServerCostsOnlyTheTimeOut) {
    const size_t descriptors = OpenDescriptors();
    {
        // Declared before the peer so that it outlives the thread that polls it.
        std::atomic<bool> answered{false};
        FakePeer peer([&answered](int) {
            while (!answered.load()) {
                std::this_thread::sleep_for(1ms);
            }
        });
        CTimeServer client(peer.Port());
        client.SetQueryTimeout(200ms);
        const auto started = std::chrono::steady_clock::now();
        int64_t clockUs = 0;
        int64_t biasUs = 0;
        uint32_t roundTripMs = 0;
        // Has to be an EXPECT: an ASSERT would return before answered is set, and the peer's
        // destructor would wait forever for its thread.
        EXPECT_FALSE(client.QueryTime(kLoopback, clockUs, biasUs, roundTripMs));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
        answered = true;
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(TimeServerTest, ShortAnswerIsNoAnswer) {
    FakePeer peer([](int connection) {
        // Half of the 20-byte reply, after which the peer closes. The sevens below show that a
        // failed query leaves the caller's clock and bias as they were.
        const uint8_t part[10] = {};
        send(connection, part, sizeof part, MSG_NOSIGNAL);
    });
    CTimeServer client(peer.Port());
    int64_t clockUs = 7;
    int64_t biasUs = 7;
    uint32_t roundTripMs = 0;
    EXPECT_FALSE(client.QueryTime(kLoopback, clockUs, biasUs, roundTripMs));
    EXPECT_EQ(clockUs, 7);
    EXPECT_EQ(biasUs, 7);
}

TEST_F(TimeServerTest, RefusedConnectionLeavesNoSocketBehind) {
    uint16_t port = 0;
    ListenOnLoopback(port);  // closed again at once: nothing listens on the port
    CTimeServer client(port);
    const size_t descriptors = OpenDescriptors();
    int64_t clockUs = 0;
    int64_t biasUs = 0;
    uint32_t roundTripMs = 0;
    EXPECT_FALSE(client.QueryTime(kLoopback, clockUs, biasUs, roundTripMs));
    // A return value of 0 means that no synchronisation took place.
    EXPECT_EQ(client.SyncWithServer(kLoopback), 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(TimeServerTest, PortInUseIsReported) {
    uint16_t port = 0;
    // Kept in a variable so that the port stays occupied while the server tries to bind it; error
    // 98 is EADDRINUSE on Linux.
    CFileHandle taken = ListenOnLoopback(port);
    CTimeServer server(port);
    std::string error;
    EXPECT_FALSE(server.Start(error));
    EXPECT_EQ(error, "Could not start the Time Server on port " + std::to_string(port) +
                         ": bind failed, error 98");
    EXPECT_EQ(server.GetPort(), 0);
    // Stopping a server that never started is allowed and logs nothing.
    server.Stop();
    EXPECT_TRUE(m_debug.Lines().empty());
}

TEST_F(TimeServerTest, StoppedServiceAnswersNoMore) {
    CTimeServer server(0);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const uint16_t port = server.GetPort();
    server.Stop();
    // A second Stop must do no harm.
    server.Stop();
    EXPECT_TRUE(ReadAll(port).empty());
}

TEST_F(TimeServerTest, SynchronisationSetsTheSharedClockToTheServersTime) {
    ASSERT_TRUE(m_environment.Package().Init());
    m_clock.m_clock = 1'700'000'000'000'000;
    m_clock.m_bias = -3'600'000'000;
    CTimeServer server(0);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    CTimeServer client(server.GetPort());

    const uint32_t seconds = client.SyncWithServer(kLoopback);
    const int64_t counter = m_environment.Package().GetCounterTimeUs();
    // Universal time of the server: its clock plus its bias.
    EXPECT_EQ(seconds, 1'699'996'400u);
    // The shared clock is kept as an offset to the counter, so the two are added to get the time.
    // The second of tolerance leaves room for time passing between the readings.
    const int64_t offset = m_environment.Package().GetSharedClockUs(false);
    EXPECT_NEAR(static_cast<double>(offset + counter), 1'699'996'400'000'000.0, 1'000'000.0);
    EXPECT_EQ(m_environment.Package().GetTimeZoneBiasUs(), -3'600'000'000);
    // The package now shows the server's local clock.
    EXPECT_NEAR(static_cast<double>(m_environment.Package().GetClockTimeUs()),
                1'700'000'000'000'000.0, 1'000'000.0);
}

}  // namespace
