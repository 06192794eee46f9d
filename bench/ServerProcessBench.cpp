// The timing server as a process: from its start to the file server's first answer to a
// console, and from SIGTERM to its exit. Beside it, the same for the kernel peer program's
// server (the kernel alone, no server modules). Each iteration runs a fresh process on its own
// data folder; the console is the kernel peer program.
#include "tests/integration/PeerProcess.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(20);
constexpr const char* kReady = "The kernel is ready; connections on port ";

std::map<std::string, std::string> Environment(const TempDir& data) {
    return {{"TRAMOX_DATA", data.Path().string()},
            {"TRAMOX_CONNECTION_PORT", "0"},
            {"TRAMOX_TIME_SERVICE_PORT", "0"},
            {"TRAMOX_DISCOVERY_PORT", "0"},
            {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Start to the first listing answered by module 1, then SIGTERM to exit.
void BM_ServerStartToListingAndStop(benchmark::State& state) {
    for (auto _ : state) {
        TempDir data;
        PeerProcess console(KERNEL_PEER, "console", Environment(data));
        if (!console.Expect({"notify", "0"}) || !console.Command("start") ||
            !console.Expect({"module-start"})) {
            state.SkipWithError("the console did not start");
            return;
        }
        const Clock::time_point started = Clock::now();
        Subprocess server(TRAMOX_SERVER, {"--no-tray"}, Environment(data));
        const auto ready = server.WaitForLine(Subprocess::Stream::kError, kReady, kWait);
        if (!ready) {
            state.SkipWithError("the server did not start");
            return;
        }
        std::string port = ready->substr(ready->find(kReady) + std::string(kReady).size());
        port.pop_back();
        size_t from = console.Mark();
        console.Command("connect 127.0.0.1 " + port);
        const auto linked = console.Expect({"notify", "9"}, from);
        const std::string pid = std::to_string(server.Pid());
        if (!linked || linked->size() != 4 ||
            !console.Expect({"module-info", "0x0001", pid, (*linked)[2], "1"}, from)) {
            state.SkipWithError("the console did not reach the file server");
            return;
        }
        from = console.Mark();
        console.Command("request 1 " + pid + " " + (*linked)[2] +
                        " 0x0010 070000000100000000000000");
        if (!console.Expect({"unexpected", "0x0010", "from", pid}, from)) {
            state.SkipWithError("the file server did not answer");
            return;
        }
        const Clock::time_point answered = Clock::now();
        server.Kill(SIGTERM);
        const auto code = server.Wait(kWait);
        const Clock::time_point ended = Clock::now();
        if (code != 0) {
            state.SkipWithError("the server did not stop in order");
            return;
        }
        state.SetIterationTime(Seconds(answered - started));
        state.counters["sigterm_to_exit_s"] =
            benchmark::Counter(Seconds(ended - answered), benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_ServerStartToListingAndStop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Baseline: the kernel alone, start to its ready line, then a shutdown request to exit.
void BM_KernelPeerStartAndStop(benchmark::State& state) {
    for (auto _ : state) {
        TempDir data;
        const Clock::time_point started = Clock::now();
        PeerProcess server(KERNEL_PEER, "server", Environment(data));
        if (!server.Expect({"notify", "0"})) {
            state.SkipWithError("the kernel peer did not start");
            return;
        }
        const Clock::time_point ready = Clock::now();
        server.Command("shutdown");
        const auto code = server.Process().Wait(kWait);
        const Clock::time_point ended = Clock::now();
        if (code != 0) {
            state.SkipWithError("the kernel peer did not stop");
            return;
        }
        state.SetIterationTime(Seconds(ready - started));
        state.counters["shutdown_to_exit_s"] =
            benchmark::Counter(Seconds(ended - ready), benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_KernelPeerStartAndStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
