// Races run end to end: the simulated appliance of a real timing server plays a race case's
// passings at their instants, the decoder manager reports them, the data manager stores them in
// the run, the result manager makes the laps, and a race console (real data store and clients
// on a kernel link) sets the race up, connects the appliance, gives the flags and follows the
// run's lap view. Laps take one to two seconds; the case's clock starts a few seconds after the
// test so that the race is set up before its first passing. Every lap row the console holds at
// the end is compared with the rows the race's rules give.
#include "tests/integration/HeldPort.h"
#include "tests/integration/RaceSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Seconds of the case's clock before the first flag or passing: the server starts, and the
// console sets the race up and connects the appliance, within them.
constexpr double kLead = 8.0;
// Flag and finish kinds of the lap rows.
constexpr uint32_t kGreen = 1;
constexpr uint32_t kNormal = 0;
constexpr uint32_t kFinish = 2;
constexpr uint32_t kStop = 3;
constexpr uint32_t kKindDecoder = 0;
constexpr uint32_t kKindPhotocell = 1;
constexpr uint32_t kKindFlag = 4;
constexpr uint32_t kTimelineFinish = 257;

int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t Us(double seconds) {
    return std::llround(seconds * 1e6);
}

// A lap row the race's rules give; times in seconds after the case's clock start.
struct ExpectedRow {
    uint32_t kind = kKindDecoder;
    int64_t transponder = -1;
    double time = 0;
    uint32_t lap = 0;
    std::optional<double> lapTime;
    std::optional<double> elapsed;
    uint32_t flag = kGreen;
    uint32_t finish = kNormal;

    std::string Describe() const {
        std::string text = kind == kKindFlag ? "flag " + std::to_string(flag) + "/" +
                                                   std::to_string(finish)
                                             : "transponder " + std::to_string(transponder) +
                                                   " lap " + std::to_string(lap);
        text += " at " + std::to_string(time) + " s";
        if (lapTime) {
            text += ", lap time " + std::to_string(*lapTime) + " s";
        }
        if (elapsed) {
            text += ", elapsed " + std::to_string(*elapsed) + " s";
        }
        return text;
    }
};

ExpectedRow Flag(double time, uint32_t flag, uint32_t finish) {
    ExpectedRow row;
    row.kind = kKindFlag;
    row.time = time;
    row.flag = flag;
    row.finish = finish;
    return row;
}

ExpectedRow Lap(uint32_t transponder, double time, uint32_t lap, std::optional<double> lapTime,
                double elapsed, uint32_t finish = kNormal) {
    ExpectedRow row;
    row.transponder = transponder;
    row.time = time;
    row.lap = lap;
    row.lapTime = lapTime;
    row.elapsed = elapsed;
    row.finish = finish;
    return row;
}

class PipelineRaceTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
        }
    }

    // The server plays the race from the next whole second on; the console sets it up, starts
    // the run, gives the green flag at the lead and connects the appliance's loops.
    void Begin(const RaceCaseText& race, const std::vector<RaceLoop>& loops) {
        m_startUtc = (NowUtc() / 1'000'000 + 1) * 1'000'000;
        m_session.WriteScenario(race.Json(), m_startUtc, loops);
        std::string why;
        ASSERT_TRUE(m_session.StartServer(why)) << why;
        ASSERT_TRUE(m_session.StartConsole(why)) << why;
        ASSERT_TRUE(Tell("setup " + m_session.CaseFile() + " " + std::to_string(m_startUtc)));
        ASSERT_TRUE(Tell("start"));
        ASSERT_TRUE(Tell(FlagCommand(kLead, kGreen, kNormal)));
        std::string mapping = "appliance";
        for (const RaceLoop& loop : loops) {
            mapping += " " + std::to_string(loop.loop) + ":" + std::to_string(loop.timeline) +
                       ":" + std::to_string(loop.photocellInput);
        }
        ASSERT_TRUE(Tell(mapping));
        ASSERT_LT(NowUtc(), m_startUtc + Us(kLead))
            << "setting the race up took longer than the " << kLead << " s before its start";
    }

    std::optional<std::vector<std::string>> Tell(const std::string& command) {
        std::string why;
        auto answer = m_session.Tell(command, why);
        EXPECT_TRUE(answer) << why;
        return answer;
    }

    static std::string FlagCommand(double at, uint32_t flag, uint32_t finish) {
        return "flag " + std::to_string(RaceCaseText::Us(at)) + " " + std::to_string(flag) + " " +
               std::to_string(finish);
    }

    // Sleeps until the case's clock shows the time (seconds after its start).
    void WaitForCaseTime(double seconds) const {
        const int64_t until = m_startUtc + Us(seconds);
        while (NowUtc() < until) {
            std::this_thread::sleep_for(std::chrono::microseconds(until - NowUtc()));
        }
    }

    // The rows of the lap view once it holds `count` of them (asked every half second until the
    // time-out); the last dump otherwise.
    std::vector<RaceRow> RowsWhenCount(size_t count, std::chrono::seconds timeout = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<RaceRow> rows;
        for (;;) {
            std::string why;
            const auto dumped = m_session.Dump(why);
            EXPECT_TRUE(dumped) << why;
            if (!dumped) {
                return rows;
            }
            rows = *dumped;
            if (rows.size() >= count || std::chrono::steady_clock::now() > deadline) {
                return rows;
            }
            std::this_thread::sleep_for(500ms);
        }
    }

    // Compares every row, in order, naming what was expected and what arrived.
    static void ExpectRows(const std::vector<RaceRow>& rows,
                           const std::vector<ExpectedRow>& expected) {
        ASSERT_EQ(rows.size(), expected.size()) << "lap rows at the console";
        for (size_t i = 0; i < rows.size(); ++i) {
            const RaceRow& row = rows[i];
            const ExpectedRow& want = expected[i];
            const std::string where = "row " + std::to_string(i) + ": expected " +
                                      want.Describe() + "; arrived " + row.Describe();
            EXPECT_EQ(row.kind, want.kind) << where;
            EXPECT_EQ(row.time, RaceCaseText::Us(want.time)) << where;
            EXPECT_EQ(row.FlagKind(), want.flag) << where;
            EXPECT_EQ(row.FinishKind(), want.finish) << where;
            if (want.kind == kKindFlag) {
                continue;
            }
            EXPECT_EQ(row.transponder, want.transponder) << where;
            EXPECT_EQ(row.lap, want.lap) << where;
            if (want.lapTime) {
                EXPECT_EQ(row.lapTime, Us(*want.lapTime)) << where;
            }
            if (want.elapsed) {
                EXPECT_EQ(row.elapsed, Us(*want.elapsed)) << where;
            }
        }
        // Every passing once: no row id twice.
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t j = i + 1; j < rows.size(); ++j) {
                EXPECT_NE(rows[i].id, rows[j].id) << "passing " << rows[i].id << " counted twice";
            }
        }
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    int64_t m_startUtc = 0;
};

// Three laps started on the green flag. The leader (101) completes lap 3 at 11.9 s: the engine
// adds the finish flag 1 ms before that crossing, out of sequence, and the recalculation makes
// the crossing his finishing lap; 102 and 103 finish on their next crossing, the leader's later
// crossing counts nothing. 104 retires after lap 1 and is marked not finished when the operator
// gives the stop flag.
TEST_F(PipelineRaceTest, LapRaceFinishesAutomaticallyAndTheStopFlagMarksTheRetiredCar) {
    RaceCaseText race("lap-race");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"], "finishMethod": "laps", "raceDistance": 3})")
        .Settings(R"({"set_dnf_on_stop": 1})")
        .Competitor(1, "7", 101)
        .Competitor(2, "12", 102)
        .Competitor(3, "33", 103)
        .Competitor(4, "44", 104);
    const double g = kLead;
    for (const auto& [transponder, times] : std::vector<std::pair<uint32_t, std::vector<double>>>{
             {101, {0.5, 1.7, 2.8, 3.9, 5.2}},
             {102, {0.6, 1.9, 3.1, 4.3}},
             {103, {0.7, 2.1, 3.6, 5.0}},
             {104, {0.8, 2.5}}}) {
        for (const double at : times) {
            race.Passing(g + at, transponder);
        }
    }
    ASSERT_NO_FATAL_FAILURE(Begin(race, {{1, kTimelineFinish}}));

    WaitForCaseTime(g + 6.5);
    const size_t mark = m_session.Console().Mark();
    ASSERT_TRUE(Tell(FlagCommand(g + 6.5, kGreen, kStop)));

    const std::vector<ExpectedRow> expected = {
        Flag(g, kGreen, kNormal),
        Lap(101, g + 0.5, 0, std::nullopt, 0.5),
        Lap(102, g + 0.6, 0, std::nullopt, 0.6),
        Lap(103, g + 0.7, 0, std::nullopt, 0.7),
        Lap(104, g + 0.8, 0, std::nullopt, 0.8),
        Lap(101, g + 1.7, 1, 1.2, 1.7),
        Lap(102, g + 1.9, 1, 1.3, 1.9),
        Lap(103, g + 2.1, 1, 1.4, 2.1),
        Lap(104, g + 2.5, 1, 1.7, 2.5),
        Lap(101, g + 2.8, 2, 1.1, 2.8),
        Lap(102, g + 3.1, 2, 1.2, 3.1),
        Lap(103, g + 3.6, 2, 1.5, 3.6),
        Flag(g + 3.899, kGreen, kFinish),
        Lap(101, g + 3.9, 3, 1.1, 3.9, kFinish),
        Lap(102, g + 4.3, 3, 1.2, 4.3, kFinish),
        Lap(103, g + 5.0, 3, 1.4, 5.0, kFinish),
        Lap(101, g + 5.2, 3, 1.3, 3.9, kStop),
        Flag(g + 6.5, kGreen, kStop),
    };
    ExpectRows(RowsWhenCount(expected.size()), expected);

    // The retired car is not finished; the finishers are left as they were.
    const auto retired = m_session.Console().Expect(
        [](const std::vector<std::string>& words) {
            return words.size() == 5 && words[0] == "competitor" && words[2] == "44" &&
                   words[3] == "status" && words[4] != "0";
        },
        mark, 15s);
    ASSERT_TRUE(retired) << "no status change of competitor 44 after the stop flag";
    EXPECT_EQ((*retired)[4], "2") << "competitor 44's status after the stop flag";
}

}  // namespace
