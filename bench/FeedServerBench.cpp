#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel/SocketFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "feeds/transport/TCPIPServer.h"

namespace {

constexpr int kClients = 2000;
constexpr int kReaderThreads = 4;
constexpr size_t kRecordBytes = 200;
constexpr int kRecordsPerRound = 500;
constexpr int kRounds = 30;

class CDiscardingLogWriter : public CVxLogWriter {
public:
    void WriteLog(const std::string&, const std::string&, uint8_t, uint32_t) override {}
};

int ConnectLoopback(int port, int receiveBuffer) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The app clients: a few threads that read every client's stream and count the bytes.
class CReaders {
public:
    explicit CReaders(const std::vector<int>& sockets) {
        const size_t perThread = (sockets.size() + kReaderThreads - 1) / kReaderThreads;
        for (size_t first = 0; first < sockets.size(); first += perThread) {
            const std::vector<int> mine(sockets.begin() + static_cast<ptrdiff_t>(first),
                                        sockets.begin() + static_cast<ptrdiff_t>(std::min(
                                                              sockets.size(), first + perThread)));
            m_threads.emplace_back([this, mine] { Read(mine); });
        }
    }
    ~CReaders() {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    int64_t Received() const { return m_received.load(); }

private:
    void Read(const std::vector<int>& sockets) {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        for (const int fd : sockets) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        }
        std::vector<epoll_event> events(256);
        std::vector<char> buffer(256 * 1024);
        while (!m_stop.load()) {
            const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 50);
            for (int i = 0; i < ready; ++i) {
                const ssize_t n =
                    recv(events[i].data.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0) {
                    m_received += n;
                } else if (n == 0) {
                    epoll_ctl(epoll, EPOLL_CTL_DEL, events[i].data.fd, nullptr);
                }
            }
        }
        close(epoll);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_received{0};
    std::vector<std::thread> m_threads;
};

// 2,000 app clients each receive a stream of 200-byte records; range(0) more clients have stopped
// reading, with a per-client cap of range(1) bytes. With range(2) set, the stalled clients must
// pass the cap and be dropped during the run: the variant fails when one of them is still held,
// so its figures always include the drops. A round publishes 500 records and waits until every
// reading client has all of them; every variant runs the same rounds, 3 MB a client, far beyond a
// stalled client's socket buffers and the cap. Counters: the
// aggregate delivery rate (bytes_per_second), the rate one thread publishes at (records per
// second of time spent in SendToClients), and the median, 99th percentile and longest time one
// SendToClients call took (publish_p50_us ...): the publishing thread never waits for a socket,
// the stalled ones included.
void BM_FeedServerToTwoThousandClients(benchmark::State& state) {
    const auto stalledCount = static_cast<int>(state.range(0));
    const auto queueLimit = static_cast<size_t>(state.range(1));
    const bool stalledMustPassCap = state.range(2) != 0;
    const uint64_t fileLimit = RaiseOpenFileLimit();
    if (fileLimit < 2 * kClients + 64) {
        state.SkipWithError("the open-file limit is too low for 2,000 clients");
        return;
    }
    CDiscardingLogWriter log;
    CTCPIPServer server(log, "[Bench]", kClients + stalledCount, 0, queueLimit);
    server.Start(0);
    while (!server.IsListening()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<int> sockets;
    for (int i = 0; i < kClients; ++i) {
        sockets.push_back(ConnectLoopback(server.GetPort(), 0));
    }
    std::vector<int> stalled;
    for (int i = 0; i < stalledCount; ++i) {
        stalled.push_back(ConnectLoopback(server.GetPort(), 4096));
    }
    while (server.GetClientCount() < static_cast<size_t>(kClients + stalledCount)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CReaders readers(sockets);

    const std::string record(kRecordBytes - 2, 'R');
    int64_t expected = 0;
    std::vector<std::chrono::steady_clock::duration> publishTimes;
    for (auto _ : state) {
        for (int i = 0; i < kRecordsPerRound; ++i) {
            const auto start = std::chrono::steady_clock::now();
            server.SendToClients(record + "\r\n");
            publishTimes.push_back(std::chrono::steady_clock::now() - start);
        }
        expected += int64_t{kRecordsPerRound} * int64_t{kRecordBytes} * kClients;
        while (readers.Received() < expected) {
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(expected);
    std::sort(publishTimes.begin(), publishTimes.end());
    const auto microseconds = [&](double quantile) {
        const auto index =
            static_cast<size_t>(quantile * static_cast<double>(publishTimes.size() - 1));
        return static_cast<double>(publishTimes[index].count()) / 1000.0;
    };
    if (!publishTimes.empty()) {
        std::chrono::duration<double> publishing{0};
        for (const auto& time : publishTimes) {
            publishing += time;
        }
        state.counters["published_per_second"] =
            static_cast<double>(publishTimes.size()) / publishing.count();
        state.counters["publish_p50_us"] = microseconds(0.5);
        state.counters["publish_p99_us"] = microseconds(0.99);
        state.counters["publish_max_us"] = microseconds(1.0);
    }
    const size_t held = server.GetClientCount();
    state.counters["clients_held"] = static_cast<double>(held);
    server.Stop();
    for (const int fd : sockets) {
        close(fd);
    }
    for (const int fd : stalled) {
        close(fd);
    }
    if (stalledMustPassCap && held != static_cast<size_t>(kClients)) {
        state.SkipWithError("a stalled client was still held: it never passed the cap");
    }
}
BENCHMARK(BM_FeedServerToTwoThousandClients)
    ->Args({1, int64_t{CTCPIPServer::kDefaultQueueLimitBytes}, 0})
    ->Args({0, 256 << 10, 0})
    ->Args({20, 256 << 10, 1})
    ->Iterations(kRounds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
