#include "tests/integration/feedclients/FeedClient.h"
#include "tests/integration/feedclients/FeedConnection.h"
#include "tests/integration/feedclients/SorvaneLineReader.h"
#include "tests/integration/feedclients/VandrelFrameReader.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::chrono::milliseconds kWait = ScaledTimeout(10s);

bool WriteAll(int fd, const std::string& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Records written to a pty's slave in pieces, one cut inside a record, arrive whole at the
// client of its master; a record that does not read is kept as a fault between them.
TEST(FeedClientTest, ReadsRecordsFromThePtyMaster) {
    PseudoTerminal terminal;
    using Client = FeedClient<VandrelFrameReader>;
    Client client(Client::Descriptor{terminal.MasterFd()},
                  VandrelFrameReader(VandrelFrameReader::Vandrel()));
    ASSERT_TRUE(WriteAll(terminal.SlaveFd(),
                         "$H\xA6N\xA6"
                         "2\xA6\xA6G\xA6"
                         "1\r\n$H\xA6N\xA6"));
    ASSERT_TRUE(WriteAll(terminal.SlaveFd(),
                         "3\xA6\xA6Y\xA6"
                         "2\r\n$H\xA6N\xA6"
                         "03\xA6\xA6\r\n"));
    ASSERT_TRUE(WriteAll(terminal.SlaveFd(),
                         "$H\xA6N\xA6"
                         "4\xA6\xA6R\xA6"
                         "3\r\n"));
    const auto last =
        client.WaitFor([](const VandrelFrame& frame) { return frame.id == 4; }, 0, kWait);
    ASSERT_TRUE(last) << client.Tail();
    EXPECT_EQ(last->fields, (std::vector<std::string>{"R", "3"}));
    const std::vector<VandrelFrame> frames = client.Records();
    ASSERT_EQ(frames.size(), 3u) << client.Tail();
    EXPECT_EQ(frames[1].fields, (std::vector<std::string>{"Y", "2"}));
    ASSERT_EQ(client.Faults().size(), 1u) << client.Tail();
    EXPECT_NE(client.Faults()[0].find("leading zeros"), std::string::npos) << client.Tail();
}

// A feed's TCP port: the client connects, reads the lines as they come and sees the close.
TEST(FeedClientTest, ReadsLinesFromATcpPortUntilItCloses) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    using Client = FeedClient<SorvaneLineReader>;
    Client client(ntohs(address.sin_port), SorvaneLineReader(FeedTextEncoding::kWindows1252));
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(WriteAll(peer, "$I,\"10:00:00\",\"15 Dec 26\"\r\n$B,5,\"R\xE9"));
    ASSERT_TRUE(WriteAll(peer, "gional, Heat 1\"\r\n"));
    const auto run =
        client.WaitFor([](const SorvaneLine& line) { return line.tag == "$B"; }, 0, kWait);
    ASSERT_TRUE(run) << client.Tail();
    EXPECT_EQ(run->Text(1), "R\xC3\xA9gional, Heat 1");
    EXPECT_FALSE(client.IsClosed());
    close(peer);
    close(listener);
    EXPECT_TRUE(client.WaitForClose(kWait));
    EXPECT_EQ(client.Count(), 2u) << client.Tail();
}

// Nothing listens: the client is closed at once and its waits end without a record.
TEST(FeedClientTest, AClientOfAClosedPortIsClosed) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    FeedClient<SorvaneLineReader> client(ntohs(address.sin_port),
                                         SorvaneLineReader(FeedTextEncoding::kWindows1252));
    EXPECT_TRUE(client.IsClosed());
    EXPECT_FALSE(client.WaitFor([](const SorvaneLine&) { return true; }, 0, kWait));
}

// Bytes that reached the socket while the reader was still busy with the ones before carry the
// instant they arrived, not the later instant the reader got to them, and the wait is counted as
// the reader's own delay: a busy client does not lengthen what it measures of the feed.
TEST(FeedConnectionTest, BytesThatWaitedForTheReaderCarryTheirArrivalInstant) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    LoopbackClient socketEnd(ntohs(address.sin_port));
    ASSERT_TRUE(socketEnd.IsConnected());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Clock::time_point>> chunks;
    bool hold = false;
    {
        FeedConnection connection(
            socketEnd.Fd(),
            [&](std::string_view bytes, Clock::time_point at) {
                std::unique_lock lock(mutex);
                chunks.emplace_back(std::string(bytes), at);
                changed.notify_all();
                changed.wait(lock, [&] { return !hold; });
            },
            [] {});
        const auto taken = [&](size_t count) {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, kWait, [&] { return chunks.size() >= count; });
        };
        // The system may turn receive time stamps on a little after they were asked for: a
        // byte at a time until one carries its stamp.
        ASSERT_TRUE(WaitUntil(
            [&] {
                size_t count = 0;
                {
                    std::lock_guard lock(mutex);
                    count = chunks.size();
                }
                return WriteAll(peer, ".") && taken(count + 1) && !connection.ReadDelays().empty();
            },
            kWait));
        {
            std::lock_guard lock(mutex);
            hold = true;
        }
        size_t first = 0;
        {
            std::lock_guard lock(mutex);
            first = chunks.size();
        }
        ASSERT_TRUE(WriteAll(peer, "first"));
        ASSERT_TRUE(taken(first + 1));
        // The reader is held in its sink: these bytes wait in the socket.
        ASSERT_TRUE(WriteAll(peer, "second"));
        const Clock::time_point written = Clock::now();
        const size_t delaysBefore = connection.ReadDelays().size();
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        changed.notify_all();
        ASSERT_TRUE(taken(first + 2));
        std::lock_guard lock(mutex);
        EXPECT_EQ(chunks[first + 1].first, "second");
        EXPECT_LE(chunks[first + 1].second, written);
        const std::vector<int64_t> delays = connection.ReadDelays();
        ASSERT_EQ(delays.size(), delaysBefore + 1);
        EXPECT_GE(delays.back(), 0);
    }
    close(peer);
    close(listener);
}

}  // namespace
