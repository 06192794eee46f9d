// The replay of race cases through the result engine: the same bytes whatever the speed and the
// time zone, the engine's own writes stored as the data manager stores them, the shuffled
// delivery of the permuted check.
#include "server/replay/RaceCaseReader.h"
#include "server/replay/RaceReplay.h"
#include "server/replay/RaceResultComparer.h"
#include "tests/fakes/ScopedTimeZone.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads a case written inside a test. A helper that returns a value can only use EXPECT, since
// ASSERT needs a void function, so after a failed read the test goes on with whatever the reader
// left in the case.
RaceCase ReadCase(const std::string& text) {
    RaceCase raceCase;
    std::string error;
    EXPECT_TRUE(CRaceCaseReader::Read(text, raceCase, error)) << error;
    return raceCase;
}

// Reads a case by its bare name; the directory comes from TestLocation and the ".case.json" ending
// is added here.
RaceCase OwnCase(const std::string& name) {
    RaceCase raceCase;
    std::string error;
    EXPECT_TRUE(CRaceCaseReader::ReadFile(
        std::string(TestLocation("TRAMOX_REPLAY_CASES")) + "/" + name + ".case.json", raceCase,
        error))
        << error;
    return raceCase;
}

// Goes through the comparer's own parser, so a replay's text must also be readable by the code
// that compares results.
Json::Value Parsed(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(CRaceResultComparer::Parse(text, value, error)) << error;
    return value;
}

// A race over one lap: the leader's crossing ends it, and the engine adds the finish flag itself.
const char* const kOneLapRace = R"({
  "format": "tramox-race-case/1", "name": "one-lap",
  "track": {"timelines": [{"id": 257, "flags": ["lapCounter"]}]},
  "run": {"flags": ["running"], "finishMethod": "laps", "raceDistance": 1},
  "competitors": [{"id": 1, "number": "1", "transponders": [101]},
                  {"id": 2, "number": "2", "transponders": [102]}],
  "passings": [
    {"id": 1, "kind": "flag", "time": "10:00:00", "flag": "green"},
    {"id": 2, "time": "10:00:05", "timeline": 257, "transponder": 101},
    {"id": 3, "time": "10:00:06", "timeline": 257, "transponder": 102},
    {"id": 4, "time": "10:01:05", "timeline": 257, "transponder": 101},
    {"id": 5, "time": "10:01:09", "timeline": 257, "transponder": 102}
  ]
})";

// One run with default options sets the reference text, and each later run changes the zone, or
// the zone and the speed, and must reproduce it byte for byte. The parsed checks at the end make
// sure that the equal texts hold a real result with one snapshot.
TEST(RaceReplayTest, TheSameCaseGivesTheSameBytesAtAnySpeedAndInAnyZone) {
    const RaceCase raceCase = OwnCase("three-kart-sprint");
    const std::string first = CRaceReplay::Run(raceCase, {}).text;
    EXPECT_EQ(CRaceReplay::Run(raceCase, {}).text, first);
    {
        // The zone object lives until the end of its block, so the replay has to run inside the
        // braces.
        ScopedTimeZone zone("America/New_York");
        EXPECT_EQ(CRaceReplay::Run(raceCase, {}).text, first);
    }
    {
        // This zone is half an hour off the whole hours, which a shift by full hours alone would
        // not show.
        ScopedTimeZone zone("Asia/Kolkata");
        CRaceReplay::Options paced;
        // A little over two minutes of race in a few tenths of a second.
        paced.speed = 500;
        EXPECT_EQ(CRaceReplay::Run(raceCase, paced).text, first);
    }
    const Json::Value result = Parsed(first);
    EXPECT_EQ(result["format"].asString(), "tramox-race-result/1");
    EXPECT_EQ(result["case"].asString(), "three-kart-sprint");
    ASSERT_EQ(result["snapshots"].size(), 1u);
}

// With a distance of one lap, the crossing at 10:00:05 starts the leader's lap and the one at
// 10:01:05 completes it. The case uses the ids 1 to 5, so the flag that the engine writes has to
// get 6.
TEST(RaceReplayTest, TheEnginesFinishFlagIsStoredWithTheNextFreeId) {
    const CRaceReplay::Result result = CRaceReplay::Run(ReadCase(kOneLapRace), {});
    // The snapshot is a copy because the parsed document is a temporary that ends with this
    // statement. The references taken below point into this copy.
    const Json::Value snapshot = Parsed(result.text)["snapshots"][0];
    const Json::Value& commits = snapshot["commits"];
    ASSERT_EQ(commits.size(), 1u) << result.text;
    EXPECT_EQ(commits[0]["kind"].asString(), "passing");
    EXPECT_EQ(commits[0]["id"].asInt(), 6);
    EXPECT_EQ(commits[0]["passingKind"].asString(), "flag");
    EXPECT_EQ(commits[0]["finish"].asString(), "finish");
    // A millisecond before the leader's finishing crossing.
    EXPECT_EQ(commits[0]["time"].asInt64(), (10 * 3600 + 65) * 1'000'000LL - 1000);
    // Written back in the instant of that crossing, which completed the distance.
    EXPECT_EQ(commits[0]["at"].asInt64(), (10 * 3600 + 65) * 1'000'000LL);
    // The flag came back to the engine as a row of its own.
    bool flagRow = false;
    // Looks for a lap row that has both the new id and the kind "flag"; its position among the
    // rows is left open.
    for (const Json::Value& lap : snapshot["laps"]) {
        flagRow = flagRow || (lap["passing"].asInt() == 6 && lap["kind"].asString() == "flag");
    }
    EXPECT_TRUE(flagRow);
    bool logged = false;
    for (const Json::Value& line : snapshot["log"]) {
        logged = logged || line["category"].asString() == "addflagauto";
    }
    EXPECT_TRUE(logged);
    // The runner-up finishes on its next crossing.
    const Json::Value& rows = snapshot["classification"];
    // The runner-up's crossing at 10:01:09 comes four seconds after the leader's, and both rows
    // must be finished by the snapshot.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]["finished"].asBool());
    EXPECT_TRUE(rows[1]["finished"].asBool());
}

TEST(RaceReplayTest, ARecalculationAtTheEndChangesNothingOfAnOrderedRace) {
    CRaceReplay::Options options;
    options.checkRecalculation = true;
    const CRaceReplay::Result result = CRaceReplay::Run(OwnCase("three-kart-sprint"), options);
    EXPECT_TRUE(result.recalculationDifferences.empty());
    // An empty list of differences would also come from comparing nothing, so the figures must be
    // shown to hold a classification.
    EXPECT_NE(result.figures.find("\"classification\""), std::string::npos);
}

// The ordered run's figures are the reference for three shuffles. Only the figures are compared
// here, not the whole result text as in the test of speeds and zones.
TEST(RaceReplayTest, APermutedDeliveryEndsLikeTheOrderedOne) {
    const RaceCase raceCase = OwnCase("three-kart-sprint");
    const std::string ordered = CRaceReplay::Run(raceCase, {}).figures;
    for (uint64_t seed : {1u, 7u, 41u}) {
        CRaceReplay::Options options;
        options.permuteSeed = seed;
        EXPECT_EQ(CRaceReplay::Run(raceCase, options).figures, ordered) << "seed " << seed;
    }
}

// Checks the shuffle itself, without a replay: nothing is lost or doubled, the same seed gives the
// same order, and the order really changes.
TEST(RaceReplayTest, PermutingKeepsEveryPassingOnceAtTheLastArrival) {
    const RaceCase raceCase = OwnCase("three-kart-sprint");
    const RaceCase permuted = CRaceReplay::Permuted(raceCase, 41);
    ASSERT_EQ(permuted.passings.size(), raceCase.passings.size());
    std::set<uint32_t> ids;
    for (const RaceCasePassing& passing : permuted.passings) {
        ids.insert(passing.id);
        // All passings share the arrival of the last one listed, so their order in the list is
        // what differs between seeds.
        EXPECT_EQ(passing.arrival, raceCase.passings.back().arrival);
    }
    // A set drops repeated ids, so together with the equal list sizes asserted above, this count
    // proves that no passing appears twice.
    EXPECT_EQ(ids.size(), raceCase.passings.size());
    std::vector<uint32_t> order;
    std::vector<uint32_t> again;
    for (const RaceCasePassing& passing : permuted.passings) {
        order.push_back(passing.id);
    }
    // The loop may walk a member of the returned temporary, because binding the range to that
    // member keeps the whole case alive until the loop ends.
    for (const RaceCasePassing& passing : CRaceReplay::Permuted(raceCase, 41).passings) {
        again.push_back(passing.id);
    }
    EXPECT_EQ(order, again);
    // Two equal orders could also come from a list left as it was; ids out of ascending order rule
    // that out for a case listed by id.
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
}

TEST(RaceReplayTest, ACaseRuleTableReplacesTheBuiltInOne) {
    // A table of zeros lets no lap count and no clock start.
    RaceCase raceCase = OwnCase("three-kart-sprint");
    raceCase.ruleTable = std::vector<uint16_t>(360, 0);
    const Json::Value snapshot = Parsed(CRaceReplay::Run(raceCase, {}).text)["snapshots"][0];
    // The competitors keep their rows even though none of their laps count, so three rows with
    // zero laps are expected, not an empty classification.
    ASSERT_EQ(snapshot["classification"].size(), 3u);
    for (const Json::Value& row : snapshot["classification"]) {
        EXPECT_EQ(row["laps"].asInt(), 0);
    }
    EXPECT_EQ(snapshot["run"]["leaderLaps"].asInt(), 0);
}

// The answer is a text naming the step that depends on time, or an empty text when there is none.
// The changed cases start from a fresh sprint case, which gives the empty answer, so the changed
// field alone explains the name.
TEST(RaceReplayTest, TimeDependentStepsAreNamed) {
    EXPECT_EQ(CRaceReplay::TimeDependentStep(OwnCase("three-kart-sprint")), "");
    EXPECT_EQ(CRaceReplay::TimeDependentStep(OwnCase("retired-leader")), "operator changes");
    RaceCase timed = OwnCase("three-kart-sprint");
    timed.run.finishMethod = 1;
    EXPECT_EQ(CRaceReplay::TimeDependentStep(timed), "a finish on the race time");
    RaceCase laps = OwnCase("three-kart-sprint");
    laps.run.finishMethod = 2;
    EXPECT_EQ(CRaceReplay::TimeDependentStep(laps), "an automatic finish on the leader's laps");
    // The finish method stays 2; setting this bit in the run's flags is enough to make the answer
    // empty again.
    laps.run.flags |= 0x80;
    EXPECT_EQ(CRaceReplay::TimeDependentStep(laps), "");
}

TEST(RaceReplayTest, PassingsBeforeTheClockStartAreTheStoredOnes) {
    // Everything arrived before the table was activated: it reads them all at once.
    RaceCase raceCase = OwnCase("three-kart-sprint");
    // One past the arrival of the last passing listed, so that passing too lies strictly before
    // the clock start.
    raceCase.clockStart = raceCase.passings.back().arrival + 1;
    const CRaceReplay::Result stored = CRaceReplay::Run(raceCase, {});
    EXPECT_EQ(stored.figures, CRaceReplay::Run(OwnCase("three-kart-sprint"), {}).figures);
}

}  // namespace
