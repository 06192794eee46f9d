// A console opens a run of 1,000,000 passings on the timing server, measured from outside the
// server process. The data folder holds one practice run of 1,000 competitors whose million
// passings (a lap a minute each, 06:00 to 22:40) were stored through the data manager's own
// writer in this program, stopped after the last: a finished practice that only the console
// opens (the output feeds follow a running run, and would open it at the server's start). It
// is written once and copied for every iteration (TRAMOX_BENCH_RUN_FOLDER keeps it between
// runs).
// - startup: from the server's start until a race console has its data set; the server's
//   resident memory ("startup_rss_MB") and its peak ("startup_hwm_MB") then.
// - rows (the iteration's time): the race console opens the run as an operator's console does
//   (its competitors and lap view) until its lap view holds the run's million rows;
//   "received_ms" until the server's lap rows arrived at the console (before the console read
//   them; the first piece's, where the list comes in pieces), "server_cpu_s" the processor time the
//   server spent meanwhile and "server_faults_k" the thousands of pages it faulted in (where a
//   first touch of a page is dear, they are most of its time), "rss_MB" and "hwm_MB" the server's
//   resident memory and its peak once the rows are complete; "console_ms" from the lap rows'
//   arrival at the console until its lap view held them all, "console_cpu_s" and "console_faults_k"
//   the console's processor time and pages faulted in over the whole opening (receiving the rows
//   included), and "console_hwm_MB" the console's peak resident memory then.
// Each figure is the median over the iterations. BM_ServerRunOpeningBaseline runs the same
// against the server program TRAMOX_BASELINE_SERVER names (another build), in the same run,
// and the race console program TRAMOX_BASELINE_CONSOLE names, where it names one.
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
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPassings = 1'000'000;
constexpr uint32_t kCompetitors = 1'000;
constexpr const char* kCaseName = "Opening";
// 2026-06-13 06:00 UTC, a passing every 60 ms: each competitor laps in a minute.
constexpr int64_t kFirstPassingUs = 1'781'330'400'000'000;
constexpr int64_t kSpacingUs = 60'000;
constexpr auto kRowsWait = std::chrono::minutes(2);

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes the run's data folder into `folder` through the data manager; false when the passing
// file does not hold every passing.
bool WriteRunFolder(const std::filesystem::path& folder) {
    CKernelTestEnvironment environment;
    {
        DataManagerRun run(std::string("Race ") + kCaseName, kCompetitors);
        if (!run.Store(kPassings, kFirstPassingUs, kSpacingUs)) {
            return false;
        }
        run.StopRun();
    }  // the data manager writes its lists as it goes
    std::filesystem::create_directories(folder);
    std::filesystem::copy(environment.Data().Path(), folder,
                          std::filesystem::copy_options::recursive);
    return true;
}

// The data folder of the run, written on first use and kept for the program's life; where
// TRAMOX_BENCH_RUN_FOLDER names a folder, kept there for later runs too (remove it when the
// stored forms change). The race console finds the run by the name a race case of kCaseName
// gives it. Empty when it could not be written.
std::filesystem::path StoredRunFolder() {
    static const TempDir temporary;
    static const std::filesystem::path folder = [] {
        const char* kept = std::getenv("TRAMOX_BENCH_RUN_FOLDER");
        const std::filesystem::path path = kept != nullptr && *kept != '\0'
                                               ? std::filesystem::path(kept)
                                               : temporary.Path() / "run";
        if (std::filesystem::exists(path / "Data")) {
            return path;
        }
        std::filesystem::remove_all(path);
        return WriteRunFolder(path) ? path : std::filesystem::path();
    }();
    return folder;
}

double MegaBytes(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Run(benchmark::State& state, const std::string& server, const std::string& console) {
    const std::filesystem::path stored = StoredRunFolder();
    if (stored.empty()) {
        state.SkipWithError("the data manager did not store the run's passings");
        return;
    }
    std::vector<double> startup, startupRss, startupHwm, received, cpu, faults, rss, hwm;
    std::vector<double> consoleSide, consoleCpu, consoleFaults, consoleHwm;
    for (auto _ : state) {
        TempDir serverData;
        TempDir consoleData;
        std::filesystem::copy(stored, serverData.Path(), std::filesystem::copy_options::recursive);
        const std::string caseFile =
            WriteResumedRaceCase(consoleData.Path(), kCaseName, "opening.case.json");
        HeldPort discovery(HeldPort::Kind::kSharedUdp);
        RaceSession session(serverData.Path(), consoleData.Path(), discovery.Port());
        session.SetServerProgram(server);
        if (!console.empty()) {
            session.SetConsoleProgram(console);
        }
        std::string why;
        const Clock::time_point started = Clock::now();
        if (!session.StartServer(why) || !session.StartConsole(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        const Clock::time_point ready = Clock::now();
        const pid_t pid = session.Server().Pid();
        startup.push_back(Seconds(ready - started) * 1000.0);
        startupRss.push_back(MegaBytes(StatusFigure(pid, "VmRSS")));
        startupHwm.push_back(MegaBytes(StatusFigure(pid, "VmHWM")));

        const double cpuBefore = CpuSeconds(pid);
        const long faultsBefore = MinorFaults(pid);
        const auto consolePid = static_cast<pid_t>(session.Console().Pid());
        const double consoleCpuBefore = CpuSeconds(consolePid);
        const long consoleFaultsBefore = MinorFaults(consolePid);
        const int64_t askedUtc = NowUtc();
        const Clock::time_point asked = Clock::now();
        const size_t from = session.Console().Mark();
        const auto rows =
            session.Tell("resume " + caseFile + " " + std::to_string(askedUtc), why, kRowsWait) &&
            session.Tell("rows " + std::to_string(kPassings), why, kRowsWait);
        const Clock::time_point complete = Clock::now();
        const int64_t completeUtc = NowUtc();
        if (!rows) {
            state.SkipWithError(why.c_str());
            return;
        }
        cpu.push_back(CpuSeconds(pid) - cpuBefore);
        faults.push_back(static_cast<double>(MinorFaults(pid) - faultsBefore) / 1000.0);
        rss.push_back(MegaBytes(StatusFigure(pid, "VmRSS")));
        hwm.push_back(MegaBytes(StatusFigure(pid, "VmHWM")));
        consoleCpu.push_back(CpuSeconds(consolePid) - consoleCpuBefore);
        consoleFaults.push_back(static_cast<double>(MinorFaults(consolePid) - consoleFaultsBefore) /
                                1000.0);
        consoleHwm.push_back(MegaBytes(StatusFigure(consolePid, "VmHWM")));
        // "message 0x8000 run <run> rows <ids...> at <receipt>": the whole lap list, or its
        // first piece (0x8008).
        const auto list = session.Console().Expect(
            [](const std::vector<std::string>& words) {
                return words.size() > 4 && words[0] == "message" &&
                       (words[1] == "0x8000" || words[1] == "0x8008");
            },
            from, RaceSession::Wait());
        const int64_t receivedUtc = list ? std::stoll(list->back()) : askedUtc;
        received.push_back(list ? (receivedUtc - askedUtc) / 1000.0 : 0.0);
        consoleSide.push_back(list ? (completeUtc - receivedUtc) / 1000.0 : 0.0);
        session.StopServer(SIGTERM);
        state.SetIterationTime(Seconds(complete - asked));
    }
    state.counters["startup_ms"] = Median(startup);
    state.counters["startup_rss_MB"] = Median(startupRss);
    state.counters["startup_hwm_MB"] = Median(startupHwm);
    state.counters["received_ms"] = Median(received);
    state.counters["server_cpu_s"] = Median(cpu);
    state.counters["server_faults_k"] = Median(faults);
    state.counters["rss_MB"] = Median(rss);
    state.counters["hwm_MB"] = Median(hwm);
    state.counters["console_ms"] = Median(consoleSide);
    state.counters["console_cpu_s"] = Median(consoleCpu);
    state.counters["console_faults_k"] = Median(consoleFaults);
    state.counters["console_hwm_MB"] = Median(consoleHwm);
}

void BM_ServerRunOpening(benchmark::State& state) {
    Run(state, TRAMOX_SERVER, "");
}
BENCHMARK(BM_ServerRunOpening)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerRunOpeningBaseline(benchmark::State& state) {
    const char* baseline = std::getenv("TRAMOX_BASELINE_SERVER");
    if (baseline == nullptr || *baseline == '\0') {
        state.SkipWithError("TRAMOX_BASELINE_SERVER names no server program");
        return;
    }
    const char* console = std::getenv("TRAMOX_BASELINE_CONSOLE");
    Run(state, baseline, console != nullptr ? console : "");
}
BENCHMARK(BM_ServerRunOpeningBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
