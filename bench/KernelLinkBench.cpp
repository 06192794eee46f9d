#include "core/foundation/FileHandle.h"
#include "core/kernel/LinkSettings.h"
#include "core/kernel/Message.h"
#include "core/kernel/SocketPair.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/support/LoopbackAddress.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x0100007F;

// Two connected TCP sockets over the loopback interface.
std::pair<CFileHandle, CFileHandle> LoopbackSockets() {
    CFileHandle listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    CFileHandle client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Get(), 1) != 0 ||
        getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("no loopback connection");
    }
    CFileHandle server(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    return {std::move(client), std::move(server)};
}

// Two kernel links joined over the loopback interface, each handing what it receives to a
// plain queue that the benchmark drains.
class LoopbackLinks {
public:
    LoopbackLinks() {
        auto [client, server] = LoopbackSockets();
        LinkSettings settings;
        settings.own.processId = 1;
        PeerDescription peer;
        peer.address = kLoopback;
        peer.kernel = &m_kernelA;
        m_a = std::make_unique<CSocketPair>(peer, settings);
        peer.kernel = &m_kernelB;
        m_b = std::make_unique<CSocketPair>(peer, settings);
        m_a->Attach(std::move(client));
        m_b->Attach(std::move(server));
        // The notifications of the attach.
        Drain(m_kernelA, 1);
        Drain(m_kernelB, 1);
    }

    static void Drain(CZelMessageQueue& queue, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(queue.GetMessage(true));
        }
    }

    CSocketPair& A() { return *m_a; }
    CSocketPair& B() { return *m_b; }
    CZelMessageQueue& KernelA() { return m_kernelA; }
    CZelMessageQueue& KernelB() { return m_kernelB; }

private:
    CZelMessageQueue m_kernelA;
    CZelMessageQueue m_kernelB;
    std::unique_ptr<CSocketPair> m_a;
    std::unique_ptr<CSocketPair> m_b;
};

std::unique_ptr<CMessage> MessageWithPayload(const std::vector<uint8_t>& payload) {
    auto message = std::make_unique<CMessage>(0x0500, 5, 0, 0);
    message->SetSize(static_cast<uint32_t>(payload.size()));
    message->PutRawVector(payload);
    return message;
}

// Processor time of every thread of the process.
std::chrono::nanoseconds ProcessCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Messages of the given payload size from one link to the other, in rounds. The messages of a
// round are made before its clock starts: the benchmark measures the link, not the allocator.
// Besides the rate, the processor time all threads together spent per message while the clock
// ran: on a busy machine the rate follows what the other programs leave, the time per message
// much less.
void SendOneWay(benchmark::State& state, size_t payloadSize, int64_t perRound) {
    LoopbackLinks links;
    const std::vector<uint8_t> payload(payloadSize, 0x5A);
    std::vector<std::unique_ptr<CMessage>> round(static_cast<size_t>(perRound));
    std::chrono::nanoseconds cpu{0};
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& message : round) {
            message = MessageWithPayload(payload);
        }
        const std::chrono::nanoseconds roundStart = ProcessCpuTime();
        state.ResumeTiming();
        for (auto& message : round) {
            links.A().PostMessage(std::move(message));
        }
        LoopbackLinks::Drain(links.KernelB(), perRound);
        cpu += ProcessCpuTime() - roundStart;
    }
    state.SetItemsProcessed(state.iterations() * perRound);
    state.SetBytesProcessed(state.iterations() * perRound * static_cast<int64_t>(payloadSize));
    if (state.iterations() > 0) {
        state.counters["cpu_ns_per_message"] = static_cast<double>(cpu.count()) /
                                               static_cast<double>(state.iterations() * perRound);
    }
}

void BM_SmallMessagesOneWay(benchmark::State& state) {
    SendOneWay(state, 64, 20'000);
}
BENCHMARK(BM_SmallMessagesOneWay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargeMessagesOneWay(benchmark::State& state) {
    SendOneWay(state, 1024 * 1024, 64);
}
BENCHMARK(BM_LargeMessagesOneWay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick of the large messages: the same bytes (a frame header and a megabyte each) over a
// bare TCP connection, written from one buffer by a thread and read into another by this one.
void BM_LargeFramesBareTcpOneWay(benchmark::State& state) {
    constexpr size_t kFrame = 63 + 1024 * 1024;
    constexpr int64_t kPerRound = 64;
    auto sockets = LoopbackSockets();
    auto& writer = sockets.first;
    auto& reader = sockets.second;
    const std::vector<uint8_t> out(kFrame, 0x5A);
    std::vector<uint8_t> in(kFrame);
    std::atomic<int64_t> roundsToWrite{0};
    std::atomic<bool> done{false};
    std::thread writing([&] {
        while (!done.load()) {
            if (roundsToWrite.load() == 0) {
                std::this_thread::yield();
                continue;
            }
            roundsToWrite.fetch_sub(1);
            for (int64_t i = 0; i < kPerRound; ++i) {
                for (size_t sent = 0; sent < kFrame;) {
                    const ssize_t n = send(writer.Get(), out.data() + sent, kFrame - sent, 0);
                    if (n <= 0) {
                        return;
                    }
                    sent += static_cast<size_t>(n);
                }
            }
        }
    });
    for (auto _ : state) {
        roundsToWrite.fetch_add(1);
        for (int64_t i = 0; i < kPerRound; ++i) {
            for (size_t received = 0; received < kFrame;) {
                const ssize_t n = recv(reader.Get(), in.data() + received, kFrame - received, 0);
                if (n <= 0) {
                    state.SkipWithError("the connection broke");
                    break;
                }
                received += static_cast<size_t>(n);
            }
        }
    }
    done.store(true);
    shutdown(writer.Get(), SHUT_RDWR);
    writing.join();
    state.SetItemsProcessed(state.iterations() * kPerRound);
    state.SetBytesProcessed(state.iterations() * kPerRound * 1024 * 1024);
}
BENCHMARK(BM_LargeFramesBareTcpOneWay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small message to the other side and straight back; the median and 99th percentile of the
// round trips are reported as counters.
void BM_RoundTrip(benchmark::State& state) {
    LoopbackLinks links;
    const std::vector<uint8_t> payload(64, 0x5A);
    std::vector<double> roundTripsUs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        links.A().PostMessage(MessageWithPayload(payload));
        std::unique_ptr<CMessage> ping = links.KernelB().GetMessage(true);
        links.B().PostMessage(std::move(ping));
        benchmark::DoNotOptimize(links.KernelA().GetMessage(true));
        roundTripsUs.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(roundTripsUs.begin(), roundTripsUs.end());
    if (!roundTripsUs.empty()) {
        state.counters["median_us"] = roundTripsUs[roundTripsUs.size() / 2];
        state.counters["p99_us"] = roundTripsUs[roundTripsUs.size() * 99 / 100];
    }
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
