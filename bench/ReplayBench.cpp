// Race replays through the result engine, JSON in and out.
// - BM_ReplayCorpus: every hand-worked race case of the corpus read, replayed and written, as
//   CTest runs them one after the other (the recalculation check included).
// - BM_ReplayDay: a generated 24-hour race of 60 cars on the line and three splits (200,000
//   passings), from the case's JSON text to the result's JSON text.
// - BM_ReplayDayProgram: the program tramox-replay on the same case as a file, its result written
//   to a file: the wall time, the program's peak resident memory ("peak_MB") and its processor
//   time ("cpu_s", user and system: steadier than the wall time on a busy machine); another
//   build's program when TRAMOX_REPLAY_PROGRAM names it (a baseline).
// Baseline: BM_ReadDayCase, reading the same case's JSON text alone.
#include "server/replay/RaceCaseReader.h"
#include "server/replay/RaceReplay.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
        text << ",\n    {\"time\": " << crossing.time << ", \"timeline\": " << 257 + crossing.timeline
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

void BM_ReplayDayProgram(benchmark::State& state) {
    char folder[] = "/tmp/tramox-replay-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path casePath = std::filesystem::path(folder) / "day.case.json";
    const std::filesystem::path outPath = std::filesystem::path(folder) / "day.result.json";
    std::ofstream(casePath, std::ios::binary) << DayCaseText();
    double peakMb = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const char* other = std::getenv("TRAMOX_REPLAY_PROGRAM");
        std::string program = other != nullptr ? other : TRAMOX_REPLAY;
        std::string input = casePath.string();
        std::string flag = "-o";
        std::string output = outPath.string();
        char* argv[] = {program.data(), input.data(), flag.data(), output.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("tramox-replay did not start");
            break;
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("tramox-replay failed");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["resultMB"] =
        std::filesystem::exists(outPath)
            ? static_cast<double>(std::filesystem::file_size(outPath)) / 1e6
            : 0.0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReplayDayProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
