// Comparing a replay's result with a hand-written expected file: only what the file gives is
// checked, arrays must have the result's length, and times may be written as texts.
#include "server/replay/RaceResultComparer.h"

#include "server/replay/RaceCaseValues.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Uses the JSON library directly instead of the comparer's own Parse, so the comparison tests do
// not depend on the function checked further down. The builder hands over ownership of the reader,
// which the unique_ptr frees.
Json::Value Parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// A result of one snapshot with one row and one lap.
const char* const kResult = R"({
  "format": "tramox-race-result/1", "case": "lap",
  "snapshots": [{
    "at": 36070000000,
    "run": {"running": true, "elapsed": 70000000, "lapsToGo": -1, "classificationText": ""},
    "classification": [{"position": 1, "competitor": 7, "bestLap": 62345000, "lastLap": null,
                        "gapToLeader": {"laps": 0, "time": 0}, "pitTimes": [30000000, null],
                        "points": 12.5, "classified": true}],
    "laps": [{"passing": 3, "time": 36060123400, "lapTime": 60123400, "removed": false}]
  }]
})";

// Compares an expected text with kResult, expected side first. The day given to the comparer is
// the one that dated texts count from, so "2026-05-09T10:01:10" means the same as "10:01:10"
// below.
std::vector<std::string> Differences(const std::string& expected) {
    const CRaceResultComparer comparer(*racecase::DaysOfDate(2026, 5, 9));
    return comparer.Compare(Parse(expected), Parse(kResult));
}

// An expected file nested beyond any result is refused, not the end of the program.
TEST(RaceResultComparerTest, ADeeplyNestedExpectedFileIsRefused) {
    Json::Value value;
    std::string error;
    // JsonCpp throws when the nesting passes its reader's stack limit. Parse has to turn 1500 open
    // brackets into a false return with an error text, and must still read a valid text into the
    // same variables afterwards.
    EXPECT_FALSE(CRaceResultComparer::Parse("{\"snapshots\": " + std::string(1500, '['), value,
                                            error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(CRaceResultComparer::Parse(kResult, value, error)) << error;
}

// Each case pairs an expected file with the differences it must produce, in order; an empty list
// means that it matches. A difference names the path of the value, then what was expected and what
// was found.
TEST(RaceResultComparerTest, OnlyWhatTheExpectedFileGivesIsChecked) {
    struct Case {
        const char* expected;
        std::vector<std::string> differences;
    };
    // The place of a text decides how it is read. Under "at", "10:01:10" is a time of day, 36070
    // s, and matches; under "elapsed" it is a duration of the same 36070 s and differs from the 70
    // s found. "1:10" is a good duration but no time of day, which gets its own message. Numbers
    // compare by value, so 1.0 equals 1, but 1 does not equal true. A null matches only where null
    // is expected, and a member the result lacks is reported as "nothing".
    const Case cases[] = {
        {R"({})", {}},
        {R"({"case": "lap"})", {}},
        {R"({"snapshots": [{"run": {"running": true}}]})", {}},
        // Times as texts: a time of day under "at" and "time", a duration elsewhere.
        {R"({"snapshots": [{"at": "10:01:10", "run": {"elapsed": "1:10"},
             "classification": [{"bestLap": "1:02.345", "pitTimes": ["30", null],
                                 "gapToLeader": {"time": 0}}],
             "laps": [{"time": "10:01:00.1234", "lapTime": "1:00.1234"}]}]})",
         {}},
        {R"({"snapshots": [{"at": "2026-05-09T10:01:10"}]})", {}},
        // A gap's time is the time part of a difference: a duration.
        {R"({"snapshots": [{"classification": [{"gapToLeader": {"time": "0.0"}}]}]})", {}},
        {R"({"snapshots": [{"classification": [{"gapToLeader": {"time": "2"}}]}]})",
         {"snapshots[0].classification[0].gapToLeader.time: expected \"2\", got 0"}},
        {R"({"snapshots": [{"classification": [{"points": 12.5, "position": 1.0}]}]})", {}},
        {R"({"case": "other"})", {"case: expected \"other\", got \"lap\""}},
        {R"({"snapshots": [{"at": "10:01:11"}]})",
         {"snapshots[0].at: expected \"10:01:11\", got 36070000000"}},
        {R"({"snapshots": [{"run": {"elapsed": "10:01:10"}}]})",
         {"snapshots[0].run.elapsed: expected \"10:01:10\", got 70000000"}},
        {R"({"snapshots": [{"at": "1:10"}]})",
         {"snapshots[0].at: expected \"1:10\" is not a time of day, got 36070000000"}},
        {R"({"snapshots": [{"classification": [{"lastLap": "1:00"}]}]})",
         {"snapshots[0].classification[0].lastLap: expected \"1:00\", got null"}},
        {R"({"snapshots": [{"classification": [{"pitTimes": ["30"]}]}]})",
         {"snapshots[0].classification[0].pitTimes: expected 1 elements, got 2"}},
        {R"({"snapshots": [{"classification": [{"classified": 1, "points": 12}]}]})",
         {"snapshots[0].classification[0].classified: expected 1, got true",
          "snapshots[0].classification[0].points: expected 12, got 12.5"}},
        {R"({"snapshots": [{"laps": [{"flag": "green"}]}]})",
         {"snapshots[0].laps[0].flag: expected \"green\", got nothing"}},
        {R"({"snapshots": {"at": 1}})", {"snapshots: expected {\"at\":1}, got [" }},
        {R"([])", {"top level: expected [], got {"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = Differences(c.expected);
        // The counts must agree before the loop, which uses one index for both lists and would
        // otherwise read past the end of the shorter one.
        ASSERT_EQ(found.size(), c.differences.size()) << c.expected;
        for (size_t i = 0; i < found.size(); ++i) {
            // Only the beginning of a message is compared, over the length of the listed text.
            // This lets a case stop at "got [" or "got {" instead of spelling out the whole array
            // or object from the result.
            EXPECT_EQ(found[i].substr(0, c.differences[i].size()), c.differences[i])
                << c.expected;
        }
    }
}

}  // namespace
