#pragma once

#include "server/replay/RaceCase.h"
#include "tests/integration/RaceSession.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A race case raced live on a race session: the server plays its passings from a whole second
// on, and the race console sets the race up, starts the run, gives the green flag at the lead
// and connects the appliance's loops, all before the race's first passing. The operator's flags
// are kept with the instants they were given, for the replay of the same race.
class LiveRace {
public:
    // Seconds of the case's clock before the first flag or passing: the server starts, and the
    // console sets the race up and connects the appliance, within them. A slow machine
    // stretches them with the time-outs.
    static double Lead();
    static int64_t NowUtc();

    explicit LiveRace(RaceSession& session) : m_session(session) {}

    // Done before each start of the server (the race's settings files, its environment).
    void BeforeServerStarts(std::function<void()> prepare) { m_prepare = std::move(prepare); }
    // Done once the server takes connections, before the console sets the race up (gtest
    // assertions).
    void AfterServerStarts(std::function<void()> started) { m_started = std::move(started); }

    // The run stays as set up, not started and without its green flag: the operator starts it.
    void LeaveTheStartToTheOperator() { m_operatorStarts = true; }

    // Sets the race up (gtest assertions). A machine too busy to do that within the lead gets
    // the race set up again on empty folders, its clock started later by as long as the tries
    // before took.
    void Begin(const RaceCaseText& race, const std::vector<RaceLoop>& loops);

    // A console command; the failure is the test's.
    std::optional<std::vector<std::string>> Tell(const std::string& command);
    // The operator's flag at the case's time `at` (seconds), kept for the replay.
    bool SendFlag(double at, uint32_t flag, uint32_t finish);
    static std::string FlagCommand(double at, uint32_t flag, uint32_t finish);
    // Sleeps until the case's clock shows the time (seconds after its start).
    void WaitForCaseTime(double seconds) const;

    // The race as the replay program plays it: the case the appliance played, with the run
    // started before its first passing, the photocell passings as the decoder manager reports
    // them (transponder 0) and the operator's flags at the instants they were given.
    RaceCase ReplayCase(const RaceCaseText& race) const;

    // The instant (universal time, microseconds) of the case's clock start.
    int64_t StartUtc() const { return m_startUtc; }
    // The server's id of the case's run.
    uint32_t RunId() const { return m_runId; }
    // Competitor number -> the server's competitor id.
    const std::map<std::string, uint32_t>& CompetitorIds() const { return m_competitorIds; }

private:
    void SetRaceUp(const RaceCaseText& race, const std::vector<RaceLoop>& loops, int64_t later);

    RaceSession& m_session;
    std::function<void()> m_prepare;
    std::function<void()> m_started;
    int64_t m_startUtc = 0;
    uint32_t m_runId = 0;
    std::map<std::string, uint32_t> m_competitorIds;
    std::vector<RaceCaseChange> m_operatorChanges;
    bool m_operatorStarts = false;
};
