#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoopbackReaders.h"
#include "tests/support/LoopbackAddress.h"
#include "core/kernel/SocketFunctions.h"
#include "core/kernel/VxLogWriter.h"
#include "feeds/transport/TCPIPServer.h"

namespace {

constexpr int kClients = 2000;
constexpr size_t kRecordBytes = 200;
constexpr int kRecordsPerRound = 500;
constexpr int kRounds = 30;

class CDiscardingLogWriter : public CVxLogWriter {
public:
    void WriteLog(const std::string&, const std::string&, uint8_t, uint32_t) override {}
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
    CLoopbackReaders readers(sockets);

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
