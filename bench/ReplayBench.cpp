// Race replays through the result engine, JSON in and out.
// - BM_ReplayCorpus: every hand-worked race case of the corpus read, replayed and written, as
//   CTest runs them one after the other (the recalculation check included).
// - BM_ReplayDay: a generated 24-hour race of 60 cars on the line and three splits (200,000
//   passings), from the case's JSON text to the result's JSON text.
// - BM_ReplayDayProgram: the program tramox-replay on the same case as a file, its result written
//   to a file: the wall time, the program's peak resident memory ("peak_MB") and its processor
//   time ("cpu_s", user and system: steadier than the wall time on a busy machine); another
//   build's program when TRAMOX_REPLAY_PROGRAM names it (a baseline).
//   The peak is the program's own: its VmHWM read while it stops on its way out, before its
//   memory is released. What wait4 reports ("rusage_peak_MB") is not: a program started from
//   this process carries this process's peak across its exec, so that figure grows with
//   whatever the benchmarks before it held.
// - BM_ReplaySmallCaseProgram: the same program on the smallest case of the corpus, measured the
//   same way: the program's floor, beside which the day's peak is read.
// Baseline: BM_ReadDayCase, reading the same case's JSON text alone.
#include "server/replay/RaceCaseReader.h"
#include "server/replay/RaceReplay.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 60;
constexpr int kTimelines = 4;
constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kStart = 12 * 3600 * kSecond;
constexpr int64_t kDay = 24 * 3600 * kSecond;
constexpr int kPassings = 200'000;

std::vector<std::string> CorpusTexts() {
    std::vector<std::string> texts;
    const std::filesystem::path folder(TRAMOX_RACE_CORPUS);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 10 && name.ends_with(".case.json")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

// Sixty cars from noon to noon, each on its own steady pace around the line (257) and three
// splits, crossing every timeline in turn (the line on every fourth); passings in time order,
// as a decoder reports them.
std::string DayCaseText() {
    std::ostringstream text;
    text << R"({"format": "tramox-race-case/1", "name": "day", "date": "2026-06-13",
  "track": {"length": 4200, "timelines": [)";
    for (int t = 0; t < kTimelines; ++t) {
        text << (t ? ", " : "") << R"({"id": )" << 257 + t
             << (t == 0 ? R"(, "flags": ["lapCounter"]})" : "}");
    }
    text << R"(]},
  "run": {"flags": ["running"], "finishMethod": "time", "raceTime": "24:00:00"},
  "competitors": [)";
    for (int car = 0; car < kCars; ++car) {
        text << (car ? ", " : "") << R"({"id": )" << car + 1 << R"(, "number": ")" << car + 1
             << R"(", "transponders": [)" << 1000 + car << "]}";
    }
    text << R"(],
  "passings": [{"id": 1, "kind": "flag", "time": 43200000000, "flag": "green"})";
    // Each car's crossings: one timeline every quarter of its lap.
    struct Crossing {
        int64_t time;
        int car;
        int timeline;
    };
    std::vector<Crossing> crossings;
    const int perCar = (kPassings - 1) / kCars;
    for (int car = 0; car < kCars; ++car) {
        // A timeline every 25 s and a bit (a lap of about 100 s), slower for the higher numbers.
        const int64_t quarter = 25 * kSecond + car * 10'000;
        for (int i = 0; i < perCar; ++i) {
            const int64_t time = kStart + kSecond + car * 100'000 + i * quarter;
            if (time >= kStart + kDay) {
                break;
            }
            crossings.push_back({time, car, i % kTimelines});
        }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.time < b.time; });
    for (const Crossing& crossing : crossings) {
        text << ",\n    {\"time\": " << crossing.time
             << ", \"timeline\": " << 257 + crossing.timeline
             << ", \"transponder\": " << 1000 + crossing.car << "}";
    }
    text << "]}\n";
    return text.str();
}

void BM_ReplayCorpus(benchmark::State& state) {
    const std::vector<std::string> texts = CorpusTexts();
    CRaceReplay::Options options;
    options.checkRecalculation = true;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            RaceCase raceCase;
            std::string error;
            if (!CRaceCaseReader::Read(text, raceCase, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            bytes += CRaceReplay::Run(raceCase, options).text.size();
        }
    }
    state.counters["cases"] = static_cast<double>(texts.size());
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ReplayCorpus)->Unit(benchmark::kMillisecond);

void BM_ReplayDay(benchmark::State& state) {
    const std::string text = DayCaseText();
    size_t passings = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        RaceCase raceCase;
        std::string error;
        if (!CRaceCaseReader::Read(text, raceCase, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        passings = raceCase.passings.size();
        // As the program replays a case into its result file: no figures kept for comparing.
        CRaceReplay::Options options;
        options.keepFigures = false;
        bytes = CRaceReplay::Run(raceCase, options).text.size();
    }
    state.counters["passings"] = static_cast<double>(passings);
    state.counters["resultMB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReplayDay)->Unit(benchmark::kMillisecond)->Iterations(1);

// One run of a program to its end: wall seconds, the processor time, the peak resident memory
// of the program itself and the peak wait4 reports for it.
struct ProgramRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMb = 0;
    double rusagePeakMb = 0;
};

// The "VmHWM:" of a process, in MB; 0 when it cannot be read.
double PeakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

// Runs the program traced, so that it stops once on its way out with its memory still in place:
// its VmHWM is then the peak of its own address space since its exec, whatever this process
// held. Signals other than the tracer's own go on to the program unchanged.
ProgramRun RunTraced(std::vector<std::string> arguments) {
    ProgramRun run;
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        return run;
    }
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // The stop at the exec: from here on the program stops once more when it exits.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return run;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    struct rusage usage {};
    for (;;) {
        if (wait4(pid, &status, 0, &usage) != pid) {
            return run;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        int forward = 0;
        if (WIFSTOPPED(status)) {
            if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
                run.peakMb = PeakOf(pid);
            } else if (WSTOPSIG(status) != SIGTRAP) {
                forward = WSTOPSIG(status);
            }
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(forward)));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.rusagePeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peakMb > 0;
    return run;
}

// tramox-replay, or the program TRAMOX_REPLAY_PROGRAM names, on the case text given as a file.
void ReplayProgram(benchmark::State& state, const std::string& caseText) {
    char folder[] = "/tmp/tramox-replay-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path casePath = std::filesystem::path(folder) / "case.case.json";
    const std::filesystem::path outPath = std::filesystem::path(folder) / "case.result.json";
    std::ofstream(casePath, std::ios::binary) << caseText;
    const char* other = std::getenv("TRAMOX_REPLAY_PROGRAM");
    const std::string program = other != nullptr ? other : TRAMOX_REPLAY;
    ProgramRun last;
    for (auto _ : state) {
        last = RunTraced({program, casePath.string(), "-o", outPath.string()});
        if (!last.ok) {
            state.SkipWithError("tramox-replay failed, or its peak could not be read");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MB"] = last.peakMb;
    state.counters["rusage_peak_MB"] = last.rusagePeakMb;
    state.counters["cpu_s"] = last.cpuSeconds;
    state.counters["caseMB"] = static_cast<double>(caseText.size()) / 1e6;
    state.counters["resultMB"] =
        std::filesystem::exists(outPath)
            ? static_cast<double>(std::filesystem::file_size(outPath)) / 1e6
            : 0.0;
    std::filesystem::remove_all(folder);
}

void BM_ReplayDayProgram(benchmark::State& state) {
    ReplayProgram(state, DayCaseText());
}
BENCHMARK(BM_ReplayDayProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReplaySmallCaseProgram(benchmark::State& state) {
    const std::vector<std::string> texts = CorpusTexts();
    if (texts.empty()) {
        state.SkipWithError("no race case");
        return;
    }
    ReplayProgram(state, *std::min_element(texts.begin(), texts.end(),
                                           [](const std::string& a, const std::string& b) {
                                               return a.size() < b.size();
                                           }));
}
BENCHMARK(BM_ReplaySmallCaseProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadDayCase(benchmark::State& state) {
    const std::string text = DayCaseText();
    for (auto _ : state) {
        RaceCase raceCase;
        std::string error;
        benchmark::DoNotOptimize(CRaceCaseReader::Read(text, raceCase, error));
    }
}
BENCHMARK(BM_ReadDayCase)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
