// A passing at the simulated appliance to its lap row (RM_LapRowAdded) at a race console over
// loopback, through the real timing server: decoder manager, data manager (the passing file
// written, synced or not), result manager. 100 competitors lap live for ten seconds; each
// iteration is a whole race on a fresh data folder. The latency of a row is its receipt at the
// console less the instant the passing happened (the appliance reports it then), both on this
// machine's clock. Reported: p50, p99 and the worst, and the rows per second the console
// received; and the first hop alone (link_): the same passing reported to the console by the
// decoder manager, before the data and result managers. Beside it, the same race with one competitor (the road's cost without the load),
// and the field lapping five times as fast (what the road sustains). With churning clients, the
// 100-car race runs while 50 clients connect, exchange the link handshake and close in a loop:
// the connections they made a second and the longest wait of a console greeted meanwhile.
#include "bench/ConsoleLapRows.h"
#include "bench/Percentile.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LinkChurn.h"
#include "tests/integration/RaceSession.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kLead = 8.0;
constexpr double kRaceSeconds = 10.0;

int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Competitor i laps in one to nearly two lap units, the field spread over the first half second.
RaceCaseText Race(int competitors, int lapUnitMs, int* passings) {
    RaceCaseText race("pipeline-bench");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})");
    *passings = 0;
    for (int i = 0; i < competitors; ++i) {
        const auto transponder = static_cast<uint32_t>(1000 + i);
        race.Competitor(static_cast<uint32_t>(i + 1), std::to_string(i + 1), transponder);
        const int lapMs = lapUnitMs + (i % 50) * lapUnitMs / 50;
        for (int atMs = 500 + i * 5; atMs < kRaceSeconds * 1000; atMs += lapMs) {
            race.Passing(kLead + atMs / 1000.0, transponder);
            ++*passings;
        }
    }
    return race;
}

// The connection port the server reported, 0 when it did not.
uint16_t ServerPort(Subprocess& server) {
    constexpr const char* kReady = "The kernel is ready; connections on port ";
    const auto line = server.WaitForLine(Subprocess::Stream::kError, kReady, RaceSession::Wait());
    return line ? static_cast<uint16_t>(
                      std::stoi(line->substr(line->find(kReady) + std::string(kReady).size())))
                : 0;
}

// Args: competitors, the passing file's sync setting (1 the default, 0 off), the lap unit in
// milliseconds (1000: laps of one to two seconds), clients churning connections (0: none).
void BM_PassingToLapRowAtConsole(benchmark::State& state) {
    const int competitors = static_cast<int>(state.range(0));
    const int sync = static_cast<int>(state.range(1));
    const int lapUnitMs = static_cast<int>(state.range(2));
    const int churnClients = static_cast<int>(state.range(3));
    double connectionsPerSecond = 0;
    int64_t longestGreetingUs = 0;
    std::vector<int64_t> latencies;
    // The first hop alone: the appliance's passing at the console from the decoder manager.
    std::vector<int64_t> linkLatencies;
    double rowsPerSecond = 0;
    for (auto _ : state) {
        TempDir serverData;
        TempDir consoleData;
        HeldPort discovery(HeldPort::Kind::kSharedUdp);
        RaceSession session(serverData.Path(), consoleData.Path(), discovery.Port());
        int passings = 0;
        const RaceCaseText race = Race(competitors, lapUnitMs, &passings);
        const int64_t startUtc = (NowUtc() / 1'000'000 + 1) * 1'000'000;
        session.WriteScenario(race.Json(), startUtc, {{1, 257}});
        session.WritePassingFileSync(sync);
        std::string why;
        const bool ready =
            session.StartServer(why) && session.StartConsole(why) &&
            session.Tell("setup " + session.CaseFile() + " " + std::to_string(startUtc), why) &&
            session.Tell("start", why) &&
            session.Tell("flag " + std::to_string(RaceCaseText::Us(kLead)) + " 1 0", why) &&
            session.Tell("appliance 1:257:0", why);
        if (!ready || NowUtc() >= startUtc + static_cast<int64_t>(kLead * 1e6)) {
            state.SkipWithError(ready ? "the race was not set up before its start" : why.c_str());
            return;
        }
        const int64_t end = startUtc + static_cast<int64_t>((kLead + kRaceSeconds + 1) * 1e6);
        const int64_t raceStart = startUtc + static_cast<int64_t>(kLead * 1e6);
        const uint16_t port = churnClients > 0 ? ServerPort(session.Server()) : 0;
        while (port != 0 && NowUtc() < raceStart) {
            std::this_thread::sleep_for(std::chrono::microseconds(raceStart - NowUtc()));
        }
        const int64_t churnStart = NowUtc();
        std::unique_ptr<LinkChurn> churn;
        if (port != 0) {
            churn = std::make_unique<LinkChurn>(port, churnClients);
        }
        uint32_t console = 1;
        while (NowUtc() < end) {
            if (!churn) {
                std::this_thread::sleep_for(std::chrono::microseconds(end - NowUtc()));
                continue;
            }
            // A console now and then, greeted beside the churn.
            const int64_t asked = NowUtc();
            const bool greeted =
                GreetedConnection(port, console++, std::chrono::seconds(10)).IsValid();
            longestGreetingUs =
                std::max(longestGreetingUs, greeted ? NowUtc() - asked : int64_t{10'000'000});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (churn) {
            churn->Stop();
            connectionsPerSecond = churn->Made() / ((NowUtc() - churnStart) / 1e6);
            churn.reset();
        }
        const ConsoleLapRows received =
            ConsoleLapRows::Read(session.Console().Process().Transcript(), startUtc);
        const size_t rows = received.rowLatencies.size();
        latencies.insert(latencies.end(), received.rowLatencies.begin(),
                         received.rowLatencies.end());
        linkLatencies.insert(linkLatencies.end(), received.linkLatencies.begin(),
                             received.linkLatencies.end());
        session.StopServer(SIGTERM);
        if (rows + rows / 100 < static_cast<size_t>(passings)) {
            state.SkipWithError("the console did not receive a row of every passing");
            return;
        }
        rowsPerSecond = received.last > received.first
                            ? rows / ((received.last - received.first) / 1e6)
                            : 0;
        state.SetIterationTime(kRaceSeconds);
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back() / 1000.0;
    state.counters["rows"] = static_cast<double>(latencies.size());
    std::sort(linkLatencies.begin(), linkLatencies.end());
    state.counters["link_p50_ms"] = Percentile(linkLatencies, 0.50);
    state.counters["link_p99_ms"] = Percentile(linkLatencies, 0.99);
    state.counters["rows_per_s"] = rowsPerSecond;
    if (churnClients > 0) {
        state.counters["churn_conn_per_s"] = connectionsPerSecond;
        state.counters["greet_max_ms"] = longestGreetingUs / 1000.0;
    }
}
BENCHMARK(BM_PassingToLapRowAtConsole)
    ->ArgNames({"competitors", "sync", "lapUnitMs", "churn"})
    ->Args({1, 0, 1000, 0})
    ->Args({100, 0, 1000, 0})
    ->Args({100, 1, 1000, 0})
    // The same field five times as fast: what the road sustains.
    ->Args({100, 0, 200, 0})
    ->Args({100, 1, 200, 0})
    // The race beside clients that connect, exchange handshakes and leave in a loop.
    ->Args({100, 1, 1000, 50})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
