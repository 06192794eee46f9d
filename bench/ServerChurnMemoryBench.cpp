// The timing server's resident memory before and after a storm of console connections that
// come and go (connect, handshake, close; 50 clients at once), on a fresh server with the
// simulated appliance. "Before" is taken after a first hundred connections, once the server's
// threads and sockets have settled, so that what the server sets up once is in it; "after" once
// they have settled again after the storm. A closed connection must give its memory back: after
// stays within 10 % of before, however many connections came and went. The server is this
// build's; when TRAMOX_BASELINE_SERVER names another build's server program, the same storms run
// against it too, in the same run, as the baseline.
#include "tests/integration/HeldPort.h"
#include "tests/integration/LinkChurn.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(30);
constexpr const char* kReady = "The kernel is ready; connections on port ";
constexpr int kChurnClients = 50;

// Connections: range(0).
void Run(benchmark::State& state, const std::string& program) {
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TempDir data;
        HeldPort discovery(HeldPort::Kind::kSharedUdp);
        Subprocess server(program, {"--no-tray"},
                          {{"TRAMOX_DATA", data.Path().string()},
                           {"TRAMOX_CONNECTION_PORT", "0"},
                           {"TRAMOX_TIME_SERVICE_PORT", "0"},
                           {"TRAMOX_PRACTICE_FEED_PORT", "0"},
                           {"TRAMOX_DISCOVERY_PORT", std::to_string(discovery.Port())},
                           {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}});
        const auto ready = server.WaitForLine(Subprocess::Stream::kError, kReady, kWait);
        if (!ready) {
            state.SkipWithError("the server did not start");
            return;
        }
        const auto port = static_cast<uint16_t>(
            std::stoi(ready->substr(ready->find(kReady) + std::string(kReady).size())));
        const pid_t pid = server.Pid();

        LinkChurn(port, 10, 100).Join();
        if (!Settled(pid)) {
            state.SkipWithError("the server did not settle before the storm");
            return;
        }
        const long before = StatusFigure(pid, "VmRSS");

        const Clock::time_point started = Clock::now();
        LinkChurn churn(port, kChurnClients, connections);
        churn.Join();
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (!Settled(pid)) {
            state.SkipWithError("the server did not settle after the storm");
            return;
        }
        const long after = StatusFigure(pid, "VmRSS");
        state.SetIterationTime(seconds);

        state.counters["rss_before_mb"] = before / 1024.0;
        state.counters["rss_after_mb"] = after / 1024.0;
        state.counters["growth_pct"] = 100.0 * static_cast<double>(after - before) / before;
        state.counters["conn_per_s"] = churn.Made() / seconds;
        server.Kill(SIGTERM);
        if (server.Wait(kWait) != 0) {
            state.SkipWithError("the server did not stop in order");
            return;
        }
    }
}
void BM_ServerMemoryAfterConnectionStorm(benchmark::State& state) {
    Run(state, TRAMOX_SERVER);
}

void BM_ServerMemoryAfterConnectionStormBaseline(benchmark::State& state) {
    const char* baseline = std::getenv("TRAMOX_BASELINE_SERVER");
    if (baseline == nullptr || *baseline == '\0') {
        state.SkipWithError("TRAMOX_BASELINE_SERVER names no server program");
        return;
    }
    Run(state, baseline);
}

void Storms(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("connections")
        ->Arg(2000)
        ->Arg(7000)
        ->Arg(21000)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
}
BENCHMARK(BM_ServerMemoryAfterConnectionStorm)->Apply(Storms);
BENCHMARK(BM_ServerMemoryAfterConnectionStormBaseline)->Apply(Storms);

}  // namespace
