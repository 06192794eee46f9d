// The tramox-replay program: its refusals with the file and the JSON place, its exit codes, the
// output file written whole or not at all, and the comparison with an expected file.
#include "server/replay/ReplayProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Calls the replay program's Run in-process, with string streams in place of standard output and
// error, and gathers its status and both texts into one value. Tests that need their own input or
// output files write them into a temporary folder, while the others name stored cases through
// Case. Each test then checks the status together with the streams and, where it matters, what is
// on disk. No state is shared between tests, so they can run in any order.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunProgram(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = replayprogram::Run(arguments, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

std::string Case(const std::string& name) {
    return std::string(TestLocation("TRAMOX_REPLAY_CASES")) + "/" + name + ".case.json";
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// program opens the file. Opening it this way also truncates, so a second Write to the same path
// replaces the first text.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, just as an empty one does, so check the program's
// status before comparing the text.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ReplayProgramTest, ARefusedCaseNamesTheFileAndThePlaceAndLeavesNoOutput) {
    TempDir folder;
    const std::filesystem::path output = folder.Path() / "out.json";
    struct Refusal {
        const char* what;
        const char* text;
        const char* place;
    };
    // Places count from zero: in the third case the second passing's arrival, 10:00:02, lies
    // before the first passing's time, 10:00:05, so the place is passings[1].arrival. Broken JSON
    // has no place to name, hence the empty string.
    const Refusal refusals[] = {
        {"unknown key", R"({"format": "tramox-race-case/1", "name": "x",
            "track": {"timelines": [{"id": 257}]}, "run": {}, "colour": 1})", "colour"},
        {"bad time", R"({"format": "tramox-race-case/1", "name": "x",
            "track": {"timelines": [{"id": 257}]}, "run": {},
            "passings": [{"time": "25:00", "timeline": 257}]})", "passings[0].time"},
        {"arrival going backwards", R"({"format": "tramox-race-case/1", "name": "x",
            "track": {"timelines": [{"id": 257}]}, "run": {},
            "passings": [{"time": "10:00:05", "timeline": 257},
                         {"time": "10:00:01", "arrival": "10:00:02", "timeline": 257}]})",
         "passings[1].arrival"},
        {"not JSON", "{\"format\": ", ""},
    };
    for (const Refusal& refusal : refusals) {
        // The name is the same in every round, so each case overwrites the last one; the count of
        // one entry after the loop relies on this.
        const std::filesystem::path path = folder.Path() / "bad.case.json";
        Write(path, refusal.text);
        const Outcome outcome = RunProgram({path.string(), "-o", output.string()});
        EXPECT_EQ(outcome.status, replayprogram::kRefused) << refusal.what;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the path, a colon and a space, then the place. With an empty place only the path part is
        // checked.
        EXPECT_EQ(outcome.err.rfind(path.string() + ": " + refusal.place, 0), 0u)
            << refusal.what << ": " << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << refusal.what;
        EXPECT_TRUE(outcome.out.empty());
    }
    // Counting the entries finds a leftover under any name, which the check on the output path
    // alone would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);  // the case only, no temporary left
}

TEST(ReplayProgramTest, AMissingCaseFileIsRefused) {
    const Outcome outcome = RunProgram({"/nonexistent/none.case.json"});
    EXPECT_EQ(outcome.status, replayprogram::kRefused);
    EXPECT_NE(outcome.err.find("/nonexistent/none.case.json"), std::string::npos);
}

TEST(ReplayProgramTest, AWrongCommandLineIsStatusTwo) {
    // Apart from the empty line, each begins with a stored case, so the refusal comes from what
    // follows it. An output path in a folder that does not exist belongs here too, and not with
    // the refused files.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {Case("three-kart-sprint"), "--fast"},
        {Case("three-kart-sprint"), "--speed", "-1"},
        {Case("three-kart-sprint"), "--speed", "quick"},
        {Case("three-kart-sprint"), "--permute"},
        {Case("three-kart-sprint"), "--permute", "x1"},
        {Case("three-kart-sprint"), Case("retired-leader")},
        {Case("three-kart-sprint"), "-o", "/nonexistent/folder/out.json"},
    };
    for (const auto& line : lines) {
        const Outcome outcome = RunProgram(line);
        // The first line is empty, and back() on an empty vector is undefined, so the message
        // needs the guard.
        EXPECT_EQ(outcome.status, replayprogram::kBadCommandLine)
            << (line.empty() ? "" : line.back());
        EXPECT_FALSE(outcome.err.empty());
    }
}

TEST(ReplayProgramTest, HelpDescribesTheOptionsAndTheFormat) {
    const Outcome outcome = RunProgram({"--help"});
    EXPECT_EQ(outcome.status, replayprogram::kDone);
    for (const char* part : {"--expect", "--speed", "--check-recalculation", "--permute",
                             "tramox-race-case/1", "tramox-race-result/1", "Exit status"}) {
        EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
    }
}

TEST(ReplayProgramTest, TheOutputFileHoldsWhatStandardOutputGets) {
    TempDir folder;
    const std::filesystem::path output = folder.Path() / "sprint.result.json";
    const Outcome toFile = RunProgram({Case("three-kart-sprint"), "-o", output.string()});
    // Stops the test here on failure, since the comparison below would otherwise read a file that
    // may not exist.
    ASSERT_EQ(toFile.status, replayprogram::kDone) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    // Speed 0 is given only in this run, so the equality below also requires that it leaves the
    // result unchanged, byte for byte.
    const Outcome toOut = RunProgram({Case("three-kart-sprint"), "--speed", "0"});
    ASSERT_EQ(toOut.status, replayprogram::kDone);
    EXPECT_EQ(Read(output), toOut.out);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sprint.result.json.part"));
}

TEST(ReplayProgramTest, DifferencesFromTheExpectedFileAreStatusThreeWithTheirPlaces) {
    TempDir folder;
    const std::filesystem::path expected = folder.Path() / "wrong.expected.json";
    // Only the first row gives a value, competitor 2 where the replay has 1, which leads to the
    // place and the two numbers in the message.
    Write(expected, R"({"snapshots": [{"classification": [{"competitor": 2}, {}, {}]}]})");
    const Outcome outcome =
        RunProgram({Case("three-kart-sprint"), "--expect", expected.string()});
    EXPECT_EQ(outcome.status, replayprogram::kDifferent);
    EXPECT_NE(outcome.err.find("snapshots[0].classification[0].competitor: expected 2, got 1"),
              std::string::npos)
        << outcome.err;
    // The result is written all the same.
    EXPECT_NE(outcome.out.find("\"three-kart-sprint\""), std::string::npos);

    Write(expected, "[not json");
    // An expected file that cannot be parsed is a refusal, kept apart from the status for a real
    // difference.
    EXPECT_EQ(RunProgram({Case("three-kart-sprint"), "--expect", expected.string()}).status,
              replayprogram::kRefused);
}

TEST(ReplayProgramTest, PermutingACaseWithOperatorChangesIsNotComparedAndSaysSo) {
    const Outcome outcome = RunProgram({Case("retired-leader"), "--permute", "3"});
    // Skipping the comparison is reported on the error stream but still ends as done.
    EXPECT_EQ(outcome.status, replayprogram::kDone);
    EXPECT_NE(outcome.err.find("not compared"), std::string::npos);
    const Outcome sprint = RunProgram({Case("three-kart-sprint"), "--permute", "3",
                                       "--check-recalculation"});
    EXPECT_EQ(sprint.status, replayprogram::kDone) << sprint.err;
    // An empty error stream also rules out the "not compared" note, which the case above does get.
    EXPECT_TRUE(sprint.err.empty()) << sprint.err;
}

}  // namespace
