// A late passing's recalculation resumes from the point the recalculation before it saved,
// shortly before the newest passings, instead of starting from the first passing. Whatever the
// window, the result must be the one of a recalculation from the start: the whole result
// document (snapshots, laps, log, the engine's writes) is compared with a replay that never
// resumes, and the end with a full recalculation.
#include "server/replay/RaceCaseReader.h"
#include "server/replay/RaceReplay.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kNoResume = -1;

// A crossing of the generated race: seconds after 10:00:00, its timeline, its car, and how many
// seconds after its time it reaches the engine.
struct Crossing {
    double time;
    int timeline;
    int car;
    double late = 0;
};

struct LateCase {
    const char* name;
    // Which crossing of the generated race comes late: the car, its lap (from 0), the timeline.
    int car;
    int lap;
    int timeline;
    double late;
    // Flag records added to the stream: seconds after 10:00:00 and the JSON entry.
    std::vector<std::pair<double, std::string>> flags;
    // How many of the newest passings a recalculation takes after its saved point: enough for
    // the late passing's recalculation to resume.
    int64_t window;
};

constexpr int kLine = 257;
constexpr int kSplit = 2561;
constexpr int kPitIn = 1281;
constexpr int kPitOut = 1537;

// Three cars over twelve laps of about a minute on a line, a split and a pit lane (pit in and
// pit out, the pit-time section between them); car 1 stops in the pit on its sixth lap. Every
// case also has car 1's second line passing five seconds late (after the other two cars'), so
// that the case's own late passing finds a point of the race saved by that recalculation, and
// its eleventh line passing fifteen seconds late, which finds one saved after the case's own.
// (Only passings that make laps are found late; a late split is taken in the recalculation of
// the next late lap.)
std::string RaceText(const LateCase& c) {
    std::vector<Crossing> crossings;
    for (int car = 1; car <= 3; ++car) {
        const double pace = 60.0 + car;
        for (int lap = 0; lap < 12; ++lap) {
            const double line = 5.0 + car + lap * pace;
            crossings.push_back({line, kLine, car});
            crossings.push_back({line + pace / 2, kSplit, car});
            if (car == 1 && lap == 5) {
                crossings.push_back({line + pace * 0.75, kPitIn, car});
                crossings.push_back({line + pace * 0.9, kPitOut, car});
            }
        }
    }
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.time < b.time; });
    std::vector<int> seen(4, 0);
    for (Crossing& crossing : crossings) {
        if (crossing.timeline == kLine) {
            ++seen[static_cast<size_t>(crossing.car)];
        }
        const int lap = seen[static_cast<size_t>(crossing.car)] - 1;
        if (crossing.car == c.car && lap == c.lap && crossing.timeline == c.timeline) {
            crossing.late = c.late;
        }
        if (crossing.car == 1 && (lap == 1 || lap == 10) && crossing.timeline == kLine) {
            crossing.late = lap == 1 ? 5 : 15;
        }
    }
    std::ostringstream text;
    text << R"({"format": "tramox-race-case/1", "name": ")" << c.name << R"(",
  "track": {"length": 1000, "timelines": [
      {"id": 257, "flags": ["lapCounter"], "order": 0},
      {"id": 2561, "order": 1},
      {"id": 1281, "flags": ["pitLane", "pitIn", "pitStop"], "order": 2},
      {"id": 1537, "flags": ["pitLane", "pitOut"], "order": 3}],
    "sections": [{"id": 1, "entry": 257, "exit": 2561}, {"id": 2, "entry": 2561, "exit": 257},
                 {"id": 3, "entry": 1281, "exit": 1537, "flags": ["pitTime"]}]},
  "run": {"flags": ["running"]},
  "competitors": [{"id": 1, "number": "1", "transponders": [101]},
                  {"id": 2, "number": "2", "transponders": [102]},
                  {"id": 3, "number": "3", "transponders": [103]}],
  "passings": [{"kind": "flag", "time": )" << 36000 * kSecond << R"(, "flag": "green"})";
    // The stream in arrival order: each crossing arrives at its time plus its lateness, the
    // flag records at their time.
    std::vector<std::pair<int64_t, std::string>> entries;
    for (const auto& [seconds, flag] : c.flags) {
        entries.emplace_back(static_cast<int64_t>(seconds * kSecond), flag);
    }
    for (const Crossing& crossing : crossings) {
        const auto time = static_cast<int64_t>(crossing.time * kSecond);
        std::ostringstream entry;
        entry << "{\"time\": " << 36000 * kSecond + time << ", \"arrival\": "
              << 36000 * kSecond + static_cast<int64_t>((crossing.time + crossing.late) * kSecond)
              << ", \"timeline\": " << crossing.timeline
              << ", \"transponder\": " << 100 + crossing.car << "}";
        entries.emplace_back(static_cast<int64_t>((crossing.time + crossing.late) * kSecond),
                             entry.str());
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [arrival, entry] : entries) {
        text << ",\n    " << entry;
    }
    text << "]}\n";
    return text.str();
}

RaceCase Read(const std::string& text) {
    RaceCase raceCase;
    std::string error;
    EXPECT_TRUE(CRaceCaseReader::Read(text, raceCase, error)) << error;
    return raceCase;
}

CRaceReplay::Result Play(const RaceCase& raceCase, int64_t window) {
    CRaceReplay::Options options;
    options.checkRecalculation = true;
    options.resumePassings = window;
    return CRaceReplay::Run(raceCase, options);
}

// A flag record in the stream at seconds after 10:00:00, arriving then.
std::pair<double, std::string> Flag(double seconds, const char* flag, const char* finish = "normal") {
    std::ostringstream text;
    text << R"({"kind": "flag", "time": )"
         << 36000 * kSecond + static_cast<int64_t>(seconds * kSecond) << R"(, "flag": ")" << flag
         << R"(", "finish": ")" << finish << R"("})";
    return {seconds, text.str()};
}

class LatePassingResumeTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LatePassingResumeTest, ResumedRecalculationEqualsOneFromTheStart) {
    const LateCase& c = GetParam();
    const RaceCase raceCase = Read(RaceText(c));
    const CRaceReplay::Result full = Play(raceCase, kNoResume);
    EXPECT_EQ(full.resumedRecalculations, 0u);
    const CRaceReplay::Result resumed = Play(raceCase, c.window);
    EXPECT_GE(resumed.resumedRecalculations, 2u) << "the late passings did not resume";
    EXPECT_EQ(resumed.text, full.text);
    // A recalculation from the start at the end finds the result the passings made as they
    // came, whether their recalculations resumed or not.
    EXPECT_EQ(full.recalculationDifferences, std::vector<std::string>{});
    EXPECT_EQ(resumed.recalculationDifferences, std::vector<std::string>{});

}

// Car 2's line passing of its sixth lap 20 s late (the others' laps and its own split already
// in); car 3's very first passing 100 s late; a passing before a yellow flag that arrives after
// it; a passing 3 s before the finish flag that arrives after it; car 1's line passing before
// its pit stop that arrives while it is in the pit lane (after its pit-in passing); and a split
// passing (a section's exit and the next one's entry) late.
INSTANTIATE_TEST_SUITE_P(
    LateCases, LatePassingResumeTest,
    ::testing::Values(
        LateCase{"late-lap-in-the-middle", 2, 5, kLine, 20, {}, 12},
        LateCase{"late-first-passing", 3, 0, kLine, 100, {}, 40},
        LateCase{"late-before-a-flag", 2, 4, kLine, 20, {Flag(260, "yellow"), Flag(400, "green")},
                 12},
        LateCase{"late-before-the-finish", 1, 11, kLine, 20, {Flag(680, "green", "finish")}, 12},
        LateCase{"late-in-a-pit-stop", 1, 5, kLine, 50, {}, 20},
        LateCase{"late-on-a-section-timeline", 2, 7, kSplit, 25, {}, 12}),
    [](const ::testing::TestParamInfo<LateCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Every race case of the corpus, with saved points from just before the newest passing to
// sixty passings before it: the result document is the one of a replay that never resumes.
TEST(LatePassingResumeCorpusTest, EveryRaceCaseEndsTheSameAtAnyWindow) {
    std::vector<std::filesystem::path> files;
    for (const char* folder :
         {TestLocation("TRAMOX_RACE_CORPUS"), TestLocation("TRAMOX_REPLAY_CASES")}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().ends_with(".case.json")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    size_t resumed = 0;
    for (const auto& file : files) {
        RaceCase raceCase;
        std::string error;
        ASSERT_TRUE(CRaceCaseReader::ReadFile(file.string(), raceCase, error)) << error;
        std::vector<RaceCase> plays = {raceCase};
        if (CRaceReplay::TimeDependentStep(raceCase).empty()) {
            plays.push_back(CRaceReplay::Permuted(raceCase, 41));
        }
        for (const RaceCase& play : plays) {
            const std::string full = Play(play, kNoResume).text;
            for (const int64_t window : {0, 1, 2, 5, 20, 60}) {
                const CRaceReplay::Result result = Play(play, window);
                resumed += result.resumedRecalculations;
                EXPECT_EQ(result.text, full) << file.filename() << " resuming before the newest "
                                             << window << " passings";
            }
        }
    }
    EXPECT_GT(resumed, 0u);
}

}  // namespace
