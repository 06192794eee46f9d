// The timing server's resident memory and threads while peers on the network misuse its
// connection port, beside the same server idle in the same run: peers that greet and then send
// frames claiming 200 MiB and the bytes to fill them, and peers that greet and then send one
// byte every few seconds, never a whole frame. The figures are taken while the peers are at it
// (the peak) and after they left, once the server settled. When TRAMOX_BASELINE_SERVER names
// another build's server program, each pattern runs against it too (the benchmark's baseline
// argument 1), in the same run.
#include "core/kernel/LinkFrame.h"
#include "core/kernel/Message.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LinkChurn.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = std::chrono::seconds(30);
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr uint32_t kClaimedBytes = 200u * 1024 * 1024;

// A server on a fresh data folder; the port it listens on, 0 when it did not start.
struct Server {
    TempDir data;
    HeldPort discovery{HeldPort::Kind::kSharedUdp};
    Subprocess process;
    uint16_t port = 0;

    explicit Server(const std::string& program)
        : process(program, {"--no-tray"},
                  {{"TRAMOX_DATA", data.Path().string()},
                   {"TRAMOX_CONNECTION_PORT", "0"},
                   {"TRAMOX_TIME_SERVICE_PORT", "0"},
                   {"TRAMOX_PRACTICE_FEED_PORT", "0"},
                   {"TRAMOX_DISCOVERY_PORT", std::to_string(discovery.Port())},
                   {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}}) {
        if (const auto ready = process.WaitForLine(Subprocess::Stream::kError, kReady, kWait)) {
            port = static_cast<uint16_t>(
                std::stoi(ready->substr(ready->find(kReady) + std::string(kReady).size())));
        }
    }
};

// Sends a frame header claiming kClaimedBytes and then the bytes, until the server takes them
// all or closes the link; whether it took them all.
bool SendHugeFrame(int fd) {
    CMessage message(0x0102, 4, 0, 0);
    std::vector<uint8_t> chunk(1024 * 1024);
    EncodeLinkFrameHeader(message, chunk.data());
    std::copy_n(reinterpret_cast<const uint8_t*>(&kClaimedBytes), sizeof kClaimedBytes,
                chunk.data() + kLinkFrameHeaderSize - sizeof kClaimedBytes);
    if (send(fd, chunk.data(), kLinkFrameHeaderSize, MSG_NOSIGNAL) < 0) {
        return false;
    }
    std::fill(chunk.begin(), chunk.end(), 0x5A);
    for (uint32_t sent = 0; sent < kClaimedBytes;) {
        const ssize_t done =
            send(fd, chunk.data(), std::min<size_t>(chunk.size(), kClaimedBytes - sent),
                 MSG_NOSIGNAL);
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The socket's send time-out: the server reads slowly, it has not closed.
            continue;
        }
        if (done <= 0) {
            return false;
        }
        sent += static_cast<uint32_t>(done);
    }
    return true;
}

// The server's resident memory and threads idle, at their peak while peers are at it, and
// after they left.
struct Figures {
    pid_t pid;
    long idleKb = StatusFigure(pid, "VmRSS");
    long idleThreads = StatusFigure(pid, "Threads");
    long peakKb = idleKb;
    long peakThreads = idleThreads;

    void Look() {
        peakKb = std::max(peakKb, StatusFigure(pid, "VmRSS"));
        peakThreads = std::max(peakThreads, StatusFigure(pid, "Threads"));
    }
    // Once the server settled after the peers left: its threads and descriptors stay the same,
    // and its memory has not gone down for a few seconds (it gives memory back a tick or two
    // after the links went).
    void Report(benchmark::State& state) const {
        Settled(pid);
        long lowest = StatusFigure(pid, "VmRSS");
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (auto quietSince = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - quietSince < 3s &&
             std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(100ms);
            const long now = StatusFigure(pid, "VmRSS");
            if (now < lowest) {
                lowest = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
        state.counters["idle_rss_mb"] = idleKb / 1024.0;
        state.counters["peak_rss_mb"] = peakKb / 1024.0;
        state.counters["after_rss_mb"] = StatusFigure(pid, "VmRSS") / 1024.0;
        state.counters["idle_threads"] = static_cast<double>(idleThreads);
        state.counters["peak_threads"] = static_cast<double>(peakThreads);
        state.counters["after_threads"] = static_cast<double>(StatusFigure(pid, "Threads"));
    }
};

// Runs the peers' misuse (given the server's port and its figures to look at) against a fresh
// server, with the figures reported, and stops the server in order.
void Misuse(benchmark::State& state, const std::function<void(uint16_t, Figures&)>& peers) {
    std::string program = TRAMOX_SERVER;
    if (state.range(1) != 0) {
        const char* baseline = std::getenv("TRAMOX_BASELINE_SERVER");
        if (baseline == nullptr || *baseline == '\0') {
            state.SkipWithError("TRAMOX_BASELINE_SERVER names no server program");
            return;
        }
        program = baseline;
    }
    Server server(program);
    if (server.port == 0 || !Settled(server.process.Pid())) {
        state.SkipWithError("the server did not start");
        return;
    }
    Figures figures{server.process.Pid()};
    peers(server.port, figures);
    figures.Report(state);
    server.process.Kill(SIGTERM);
    if (server.process.Wait(kWait) != 0) {
        state.SkipWithError("the server did not stop in order");
    }
}

// Peers: range(0), each greeting and then sending one 200 MiB frame.
void BM_ServerUnderHugeFrameClaims(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<int> taken{0};
        Misuse(state, [&](uint16_t port, Figures& figures) {
            std::atomic<bool> sending{true};
            std::vector<std::thread> senders;
            for (int i = 0; i < peers; ++i) {
                senders.emplace_back([&, i] {
                    CFileHandle link = GreetedConnection(port, 5000 + i, 5s);
                    if (link.IsValid() && SendHugeFrame(link.Get())) {
                        taken.fetch_add(1);
                    }
                });
            }
            std::thread watcher([&] {
                while (sending.load()) {
                    figures.Look();
                    std::this_thread::sleep_for(5ms);
                }
            });
            for (std::thread& sender : senders) {
                sender.join();
            }
            sending.store(false);
            watcher.join();
        });
        state.counters["frames_taken"] = taken.load();
    }
}
BENCHMARK(BM_ServerUnderHugeFrameClaims)
    ->ArgNames({"peers", "baseline"})
    ->Args({3, 0})
    ->Args({12, 0})
    ->Args({3, 1})
    ->Args({12, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Peers: range(0), each greeting and then sending one byte every 5 s until the server closes
// its link or 45 s passed.
void BM_ServerUnderByteDrips(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int open = peers;
        Misuse(state, [&](uint16_t port, Figures& figures) {
            std::vector<CFileHandle> links;
            for (int i = 0; i < peers; ++i) {
                links.push_back(GreetedConnection(port, 5000 + i, 5s));
            }
            const auto end = std::chrono::steady_clock::now() + 45s;
            while (open > 0 && std::chrono::steady_clock::now() < end) {
                open = 0;
                const uint8_t byte = 0;
                for (CFileHandle& link : links) {
                    if (link.IsValid() && send(link.Get(), &byte, 1, MSG_NOSIGNAL) == 1) {
                        ++open;
                    } else {
                        link.Reset();
                    }
                }
                for (int look = 0; look < 100; ++look) {
                    figures.Look();
                    std::this_thread::sleep_for(50ms);
                }
            }
        });
        state.counters["links_open_at_end"] = open;
    }
}
BENCHMARK(BM_ServerUnderByteDrips)
    ->ArgNames({"peers", "baseline"})
    ->Args({1500, 0})
    ->Args({1500, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
