/*
 * Plays a race case on a live server against one fixed instant, m_startUtc. SetRaceUp picks that
 * instant, writes the scenario and starts server and console. Begin checks afterwards that the
 * lead was kept and otherwise repeats the set-up with a later start. SendFlag both gives a flag
 * and records it, and ReplayCase adds the recorded flags to the case read from the same text.
 * Begin comes first, as SendFlag and WaitForCaseTime count from the instant it leaves.
 */
#include "tests/integration/LiveRace.h"

#include "core/model/BaseRun.h"
#include "server/replay/RaceCaseReader.h"
#include "tests/support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Tries at setting a race up within its lead before the test gives up.
constexpr int kSetUpTries = 3;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kNormal = 0;
constexpr uint32_t kKindPhotocell = 1;

int64_t Us(double seconds) {
    return std::llround(seconds * 1e6);
}

}  // namespace

double LiveRace::Lead() {
    return 8.0 * TestTimeScale();
}

int64_t LiveRace::NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void LiveRace::Begin(const RaceCaseText& race, const std::vector<RaceLoop>& loops) {
    int64_t later = 0;
    for (int tried = 1;; ++tried) {
        const int64_t began = NowUtc();
        // A fatal assertion leaves only the function it stands in, so the macro is needed here to
        // stop Begin as well.
        ASSERT_NO_FATAL_FAILURE(SetRaceUp(race, loops, later));
        if (NowUtc() < m_startUtc + Us(Lead())) {
            return;
        }
        ASSERT_LT(tried, kSetUpTries)
            << "setting the race up took longer than its " << Lead()
            << " s before the start and the time added, " << kSetUpTries << " times";
        // The time lost adds up: after two tries of 10 s each the third start lies about 20 s
        // further off.
        later += NowUtc() - began;
        m_session.Clear();
        m_competitorIds.clear();
        // The abandoned try has recorded its own green flag, which the replay would otherwise play
        // twice.
        m_operatorChanges.clear();
    }
}

// The race of the case, played from the next whole second `later` microseconds from now.
void LiveRace::SetRaceUp(const RaceCaseText& race, const std::vector<RaceLoop>& loops,
                         int64_t later) {
    // The division drops the fraction and the added second keeps the start strictly ahead:
    // 5'300'000 and 5'000'000 both give 6'000'000.
    m_startUtc = ((NowUtc() + later) / 1'000'000 + 1) * 1'000'000;
    m_session.WriteScenario(race.Json(), m_startUtc, loops);
    if (m_prepare) {
        m_prepare();
    }
    std::string why;
    ASSERT_TRUE(m_session.StartServer(why)) << why;
    if (m_started) {
        ASSERT_NO_FATAL_FAILURE(m_started());
    }
    ASSERT_TRUE(m_session.StartConsole(why)) << why;
    const auto setup = Tell("setup " + m_session.CaseFile() + " " + std::to_string(m_startUtc));
    ASSERT_TRUE(setup);
    // "setup-done run <id> competitors <number>=<id> ..."
    ASSERT_GE(setup->size(), 3u);
    m_runId = static_cast<uint32_t>(std::stoul((*setup)[2], nullptr, 0));
    // The pairs begin at the fifth word; "12=7" stores id 7 under the number "12".
    for (size_t i = 4; i < setup->size(); ++i) {
        const std::string& pair = (*setup)[i];
        const size_t equals = pair.find('=');
        ASSERT_NE(equals, std::string::npos) << pair;
        m_competitorIds[pair.substr(0, equals)] =
            static_cast<uint32_t>(std::stoul(pair.substr(equals + 1)));
    }
    if (!m_operatorStarts) {
        ASSERT_TRUE(Tell("start"));
        ASSERT_TRUE(SendFlag(Lead(), kGreen, kNormal));
    }
    std::string mapping = "appliance";
    for (const RaceLoop& loop : loops) {
        mapping += " " + std::to_string(loop.loop) + ":" + std::to_string(loop.timeline) + ":" +
                   std::to_string(loop.photocellInput);
    }
    ASSERT_TRUE(Tell(mapping));
}

std::optional<std::vector<std::string>> LiveRace::Tell(const std::string& command) {
    std::string why;
    auto answer = m_session.Tell(command, why);
    // An expectation, since a function that returns a value can't use ASSERT; callers have to look
    // at the optional.
    EXPECT_TRUE(answer) << why;
    return answer;
}

std::string LiveRace::FlagCommand(double at, uint32_t flag, uint32_t finish) {
    return "flag " + std::to_string(RaceCaseText::Us(at)) + " " + std::to_string(flag) + " " +
           std::to_string(finish);
}

bool LiveRace::SendFlag(double at, uint32_t flag, uint32_t finish) {
    RaceCaseChange change;
    // The instant of sending, not the flag's own time. Before the start the difference is
    // negative, so a flag sent 2 s early is kept at kClockStart.
    change.at =
        std::max(RaceCaseText::kClockStart, NowUtc() - m_startUtc + RaceCaseText::kClockStart);
    change.kind = RaceCaseChange::Kind::LapEdit;
    change.lapEdit.isFlag = true;
    change.lapEdit.flag = static_cast<uint8_t>(flag);
    change.lapEdit.finish = static_cast<uint8_t>(finish);
    change.lapEdit.time = RaceCaseText::Us(at);
    m_operatorChanges.push_back(change);
    return Tell(FlagCommand(at, flag, finish)).has_value();
}

void LiveRace::WaitForCaseTime(double seconds) const {
    const int64_t until = m_startUtc + Us(seconds);
    // A time already past returns at once; the clock is read again after each sleep because it may
    // have been adjusted meanwhile.
    while (NowUtc() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(until - NowUtc()));
    }
}

RaceCase LiveRace::ReplayCase(const RaceCaseText& race) const {
    RaceCase raceCase;
    std::string why;
    EXPECT_TRUE(CRaceCaseReader::Read(race.Json(), raceCase, why)) << why;
    raceCase.run.flags |= CBaseRun::kFlagStarted;
    std::vector<RaceCasePassing> passings = raceCase.passings.ToVector();
    for (RaceCasePassing& passing : passings) {
        if (passing.kind == kKindPhotocell && !passing.transponder) {
            passing.transponder = 0;
        }
    }
    raceCase.passings = passings;
    for (const RaceCaseChange& change : m_operatorChanges) {
        raceCase.changes.push_back(change);
        // Leaves the replay at least 5 s after a flag: one at 100 s moves an end of 102 s to 105
        // s.
        raceCase.clockEnd = std::max(raceCase.clockEnd, change.at + Us(5));
    }
    return raceCase;
}
