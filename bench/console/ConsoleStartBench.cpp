// The console program's start, offscreen, against a running server: from the process start to
// the kernel's connection request, and to the main frame shown after the connection is ready
// (its first paint handed to its window, logged by the frame itself; the line the console
// writes as it chooses its function comes before the frame is even shown); beside it the start
// of an empty Qt Widgets program (its application made).
#include "tests/support/FreePort.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using Stream = Subprocess::Stream;
constexpr auto kWait = std::chrono::seconds(30);

// One server for the whole run, on a data folder of its own.
struct Server {
    TempDir data;
    int port = FreeLoopbackPort();
    std::map<std::string, std::string> environment{
        {"TRAMOX_DATA", data.Path().string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TRAMOX_SERVER_PORT", std::to_string(port)},
        {"TRAMOX_CONNECTION_PORT", std::to_string(port)},
        {"TRAMOX_TIME_SERVICE_PORT", "0"},
        {"TRAMOX_DISCOVERY_PORT", std::to_string(FreeLoopbackPort())},
        {"TRAMOX_DISCOVERY_ADDRESS", "127.255.255.255"}};
    std::unique_ptr<Subprocess> process;

    bool Start() {
        process = std::make_unique<Subprocess>(TRAMOX_SERVER, std::vector<std::string>{"--no-tray"},
                                               environment);
        return process
            ->WaitForLine(Stream::kError, "The kernel is ready; connections on port", kWait)
            .has_value();
    }
};

Server& TheServer() {
    static Server server;
    return server;
}

// Runs one console to the line and stops it; the seconds from its start to the line.
double ConsoleSecondsTo(const char* line, benchmark::State& state) {
    Server& server = TheServer();
    const auto start = Clock::now();
    Subprocess console(TRAMOX_CONSOLE, {"127.0.0.1", "announcer"}, server.environment);
    const bool seen = console.WaitForLine(Stream::kError, line, kWait).has_value();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!seen) {
        state.SkipWithError("the console did not get there");
    }
    console.Kill(SIGTERM);
    console.Wait(kWait);
    return seconds;
}

void BM_ConsoleStartToConnectionRequest(benchmark::State& state) {
    if (!TheServer().process && !TheServer().Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(ConsoleSecondsTo("Connecting to the server on port", state));
    }
}
BENCHMARK(BM_ConsoleStartToConnectionRequest)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConsoleStartToMainFrameShown(benchmark::State& state) {
    if (!TheServer().process && !TheServer().Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(ConsoleSecondsTo("The main frame is shown.", state));
    }
}
BENCHMARK(BM_ConsoleStartToMainFrameShown)->UseManualTime()->Unit(benchmark::kMillisecond);

// The line written as the console chooses its function, just before it shows the frame: what
// the frame's figure used to stop at, for comparison.
void BM_ConsoleStartToFunctionChosen(benchmark::State& state) {
    if (!TheServer().process && !TheServer().Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(ConsoleSecondsTo("started.", state));
    }
}
BENCHMARK(BM_ConsoleStartToFunctionChosen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmptyQtApplicationStart(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        Subprocess probe(QT_START_PROBE, {}, {{"QT_QPA_PLATFORM", "offscreen"}});
        if (!probe.WaitForLine(Stream::kError, "application ready", kWait)) {
            state.SkipWithError("the empty program did not start");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        probe.Wait(kWait);
    }
}
BENCHMARK(BM_EmptyQtApplicationStart)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
