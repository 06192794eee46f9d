// The result manager's recalculation of every run (0x8028), which the console asks for when the
// operator closes a track's setup dialog, on the timing server as a process, measured from
// outside it. The data folder holds a finished race of 20 competitors and 4,000 passings (200
// laps each) and, for BM_RecalculateAll/50, 49 further runs of its event that no client has
// open; BM_RecalculateAll/1 is the race alone, the peer in the same run. A race console follows
// the race's lap view, as the operator's console follows the current run. Each iteration asks
// for the recalculation from the race console and ends when the recalculated lap list (0x8003)
// of the race arrives there: from the request's sending to that arrival, both on the console's
// clock. The result manager only schedules each run's recalculation; a run that a client
// watches recalculates on the second tick of the manager's 200 ms timer, one nobody watches when
// it is next opened: so the figure is the timer's wait and the watched race's recalculation, and
// the further runs should add nothing. "server_cpu_ms" is the processor time the server spent
// meanwhile. Each figure is the median over the iterations, one server for the ten of them.
#include "bench/DataManagerRun.h"
#include "bench/ResumedRaceCase.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/ProcessFigures.h"
#include "tests/integration/RaceSession.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCompetitors = 20;
constexpr uint32_t kPassings = 4'000;
constexpr const char* kCaseName = "Recalculated";
// 2026-06-13 10:00 UTC, a crossing every 3 s: each competitor laps in a minute.
constexpr int64_t kFirstPassingUs = 1'781'344'800'000'000;
constexpr int64_t kSpacingUs = 3'000'000;

// Writes the data folder of the race and `runs - 1` further runs into `folder`; false when the
// passing file does not hold every passing.
bool WriteFolder(const std::filesystem::path& folder, uint32_t runs) {
    CKernelTestEnvironment environment;
    {
        DataManagerRun run(std::string("Race ") + kCaseName, kCompetitors);
        if (!run.Store(kPassings, kFirstPassingUs, kSpacingUs)) {
            return false;
        }
        run.StopRun();
        run.AddRuns(runs - 1);
    }  // the data manager writes its lists as it goes
    std::filesystem::create_directories(folder);
    std::filesystem::copy(environment.Data().Path(), folder,
                          std::filesystem::copy_options::recursive);
    return true;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_RecalculateAll(benchmark::State& state) {
    const auto runs = static_cast<uint32_t>(state.range(0));
    TempDir stored;
    TempDir serverData;
    TempDir consoleData;
    if (!WriteFolder(stored.Path() / "data", runs)) {
        state.SkipWithError("the data manager did not store the race's passings");
        return;
    }
    std::filesystem::copy(stored.Path() / "data", serverData.Path(),
                          std::filesystem::copy_options::recursive);
    const std::string caseFile = WriteResumedRaceCase(consoleData.Path(), kCaseName, "recalculated.case.json");
    HeldPort discovery(HeldPort::Kind::kSharedUdp);
    RaceSession session(serverData.Path(), consoleData.Path(), discovery.Port());
    std::string why;
    if (!session.StartServer(why) || !session.StartConsole(why) ||
        !session.Tell("resume " + caseFile + " " + std::to_string(kFirstPassingUs), why) ||
        !session.Tell("rows " + std::to_string(kPassings), why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const pid_t pid = session.Server().Pid();
    std::vector<double> cpu;
    for (auto _ : state) {
        const size_t from = session.Console().Mark();
        const double cpuBefore = CpuSeconds(pid);
        const auto asked = session.Tell("recalculate", why);
        // "message 0x8003 run <run> rows <ids...> at <receipt>": the recalculated lap list.
        const auto list = session.Console().Expect(
            [](const std::vector<std::string>& words) {
                return words.size() > 4 && words[0] == "message" && words[1] == "0x8003";
            },
            from, RaceSession::Wait());
        if (!asked || !list) {
            state.SkipWithError(asked ? "no recalculated lap list arrived" : why.c_str());
            return;
        }
        cpu.push_back((CpuSeconds(pid) - cpuBefore) * 1000.0);
        const double ms =
            static_cast<double>(std::stoll(list->back()) - std::stoll(asked->back())) / 1000.0;
        state.SetIterationTime(ms / 1000.0);
    }
    session.StopServer(SIGTERM);
    state.counters["server_cpu_ms"] = Median(cpu);
}
BENCHMARK(BM_RecalculateAll)
    ->Arg(1)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
