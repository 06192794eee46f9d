/*
 * Turns a list of command line arguments into one replay of a race case, writes the result
 * document and answers with an exit status. Run drives it all in a fixed order: parse the
 * arguments, read the inputs, open the output, play the case, commit the output and then compare.
 * Helpers that fail put their message into a string which Run prints to the error stream with the
 * name of the program or file in front. The document itself goes to the output stream or, through
 * a PartFile, to a file.
 */
#include "server/replay/ReplayProgram.h"

#include "server/replay/RaceCaseReader.h"
#include "server/replay/RaceCaseValues.h"
#include "server/replay/RaceReplay.h"
#include "server/replay/RaceResultComparer.h"

#include <json/json.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

namespace replayprogram {

namespace {

// What the arguments ask for, with the values that hold when an option is absent. An empty path
// stands for "not given", so an empty text after -o or --expect has the same effect as leaving the
// option out.
struct CommandLine {
    std::string casePath;
    std::string outputPath;
    std::string expectPath;
    double speed = 0;
    bool checkRecalculation = false;
    // Optional rather than 0 by default, because 0 is a seed that can be asked for: --permute 0
    // still requests the second replay.
    std::optional<uint64_t> permuteSeed;
    bool help = false;
};

// The arguments, or a message saying what is wrong with them.
std::optional<CommandLine> Parse(const std::vector<std::string>& arguments, std::string& error) {
    // Options may stand before or after the case, and an option given twice keeps its last value.
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the argument after the option as its value and moves the loop index past it, so
        // that the loop does not read it again as an option or a case. The value is taken whatever
        // it looks like: "-o --speed" makes "--speed" the output path.
        const auto value = [&](std::string& target) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            target = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after the help option, so an unknown option behind it is still an
            // error; the missing case alone is forgiven at the end.
            line.help = true;
        } else if (argument == "-o") {
            if (!value(line.outputPath)) {
                return std::nullopt;
            }
        } else if (argument == "--expect") {
            if (!value(line.expectPath)) {
                return std::nullopt;
            }
        } else if (argument == "--check-recalculation") {
            line.checkRecalculation = true;
        } else if (argument == "--speed") {
            if (!value(text)) {
                return std::nullopt;
            }
            double speed = -1;
            // from_chars does not depend on the locale, so "0.5" reads the same everywhere; it
            // skips no leading space and takes no plus sign.
            const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), speed);
            // The whole text has to be the number: with "2x" the parse stops at the x, and end
            // differs from the end of the text. Writing !(speed >= 0) instead of speed < 0 also
            // turns away NaN, which from_chars reads and which compares false with everything. The
            // upper bound turns away infinity.
            if (code != std::errc() || end != text.data() + text.size() || !(speed >= 0) ||
                speed > 1e9) {
                error = "--speed: not a speed: " + text;
                return std::nullopt;
            }
            line.speed = speed;
        } else if (argument == "--permute") {
            if (!value(text)) {
                return std::nullopt;
            }
            uint64_t seed = 0;
            const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), seed);
            // For an unsigned number from_chars accepts no minus sign, so "-1" is refused rather
            // than wrapped round, and a value beyond 64 bits comes back as an error code.
            if (code != std::errc() || end != text.data() + text.size()) {
                error = "--permute: not a seed: " + text;
                return std::nullopt;
            }
            line.permuteSeed = seed;
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            // A lone dash does not come here: it falls through to the branches below and is taken
            // as the case path as it stands.
            error = "unknown option " + argument;
            return std::nullopt;
        } else if (line.casePath.empty()) {
            line.casePath = argument;
        } else {
            error = "one case at a time: " + argument;
            return std::nullopt;
        }
    }
    // Checked after the loop, because the case may be the last argument.
    if (!line.help && line.casePath.empty()) {
        error = "no case file given";
        return std::nullopt;
    }
    return line;
}

// Binary mode keeps the bytes as they are stored, without translating line ends. An empty file
// counts as read and gives an empty text: inserting no characters sets the fail bit of content,
// which is not looked at.
bool ReadText(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return !file.bad();
}

// The result written beside the target and renamed over it, so that no half-written result is
// ever left: the file to write (Stream) and, once the document is written, Commit. A file not
// committed is removed.
class PartFile {
public:
    // The temporary name is the whole target path with an ending added, so "out.json" is written
    // as "out.json.part" in the same directory and the rename stays within it. A leftover file of
    // that name is truncated. A failed open is not reported here; the caller learns of it from
    // Stream.
    explicit PartFile(const std::string& path) : m_target(path), m_temporary(path) {
        m_temporary += ".part";
        m_file.open(m_temporary, std::ios::binary | std::ios::trunc);
    }
    // The file is closed before it is removed, since some platforms refuse to delete an open file.
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    ~PartFile() {
        if (!m_committed) {
            m_file.close();
            std::error_code ignored;
            std::filesystem::remove(m_temporary, ignored);
        }
    }
    // One object answers for the temporary file; a second one would remove or rename it under the
    // first.
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Null when the file cannot be written.
    std::ostream* Stream() { return m_file ? &m_file : nullptr; }
    // Flushing comes first, because buffered bytes can still fail to reach the file, for example
    // on a full disk; the stream state then also shows a write that failed earlier. The target is
    // touched after that check, so a failed write leaves an existing target as it was. On failure
    // m_committed stays false and the destructor clears up.
    bool Commit(std::string& error) {
        m_file.flush();
        if (!m_file) {
            error = "cannot write " + m_temporary.string();
            return false;
        }
        // Closed before the rename, because some platforms do not rename an open file.
        m_file.close();
        std::error_code code;
        std::filesystem::rename(m_temporary, m_target, code);
        if (code) {
            error = "cannot write " + m_target.string() + ": " + code.message();
            return false;
        }
        // The temporary name is gone from here on, so the destructor has nothing left to remove.
        m_committed = true;
        return true;
    }
    std::string Name() const { return m_temporary.string(); }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::ofstream m_file;
    bool m_committed = false;
};

// Puts the source in front of each line, so that differences from an expected file, the
// recalculation and the permuted replay can be told apart. An empty list prints nothing.
void Report(std::ostream& err, const std::string& what, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        err << what << ": " << line << "\n";
    }
}

}  // namespace

// A raw string literal, so quotes and line breaks are printed as they stand. The options and exit
// statuses it names have to be kept in step with Parse and the constants in the header.
std::string HelpText() {
    return R"(Usage: tramox-replay CASE.json [-o OUT.json] [--expect EXPECTED.json]
                     [--speed X] [--check-recalculation] [--permute SEED]

Plays one run written down as a race case through the timing server's result engine, under a
clock the case scripts, and writes the run's results as JSON (to standard output without -o).
The same case always gives the same bytes: at any speed, on any machine, in any time zone.

Options
  -o OUT.json             write the result there (through a temporary file, renamed when whole)
  --expect EXPECTED.json  compare the result with a file of expected values; each difference
                          is printed as its JSON place with the expected and the actual value
  --speed X               0 (the default) plays as fast as it can; X > 0 keeps X times real time
  --check-recalculation   once the end is written, recalculate the run from scratch and compare
                          the classification and lap rows with what the passings built one by one
  --permute SEED          hand every passing to the engine at the last arrival time, shuffled by
                          the seed, and compare the final classification and laps with the
                          ordered replay; a case with steps that hang on the clock (operator
                          changes, a finish on the race time, the automatic finish of a lap
                          race, photocell or camera passings while pairing is on) is not
                          compared, and the program says so
  -h, --help              this text

Exit status: 0 done and equal where asked, 1 the case (or the expected file) was refused,
2 the command line is wrong or the output cannot be written, 3 a comparison found differences.
A refused case is named with the JSON place of its fault, e.g. "passings[3].time: not a time of
day", and leaves no output file behind.

The case file
  A JSON object with "format": "tramox-race-case/1" and a "name". Keys the program does not know
  are refused rather than ignored, so that a misspelt key cannot pass unnoticed.
  Times of day count from midnight of "date" (YYYY-MM-DD): microseconds as an integer, or
  "HH:MM:SS.ffffff" text; "YYYY-MM-DDTHH:MM:SS" reaches another day. Durations are microseconds,
  "M:SS.fff", "H:MM:SS" or "S.fff" text, or null. Ids may be hexadecimal text ("0x40000001").
  Flag words take a number or a list of flag names.

  track        id, length, miles, photocellTimeoutMs, photocellSeparationMs, the timelines
               (id, name, shortName, flags: sendToFeed lapCounter pitLane pitIn pitOut
               firstAfterPitExit pitStop, order, distance) and the sections (id, name, entry and
               exit timeline, flags: stopSection pitTime, length, stopTimeout, order)
  run          id, name, type (practice, qualifying, race), flags (running correctionPositions
               countFirstPassing startOnFlag staggeredStart noAutoFinish timeUnderRed lapsUnderRed
               lapTimeFromGreen deleteDuringRed allSectionTimes), finishMethod (none time laps
               timeAndLaps timeOrLaps individualLaps individualTime), raceDistance, raceTime,
               minimumLapTime, qualificationType and qualificationValue, ignoredTimelines and the
               pointsSchemes (class list -> scheme XML)
  competitors  id, number, class, names, registration, transponders (kind in the top three
               bits), selectedTransponder, drivers, status, startPosition, deleted, points and
               corrections (totalTime, bestLap, laps, position, points)
  settings     the server's stored settings by name; transponderUsage the usage mode;
               ruleTable all 360 words of a lap rule table instead of the built-in one;
               timeDecimals 3 or 4
  passings     in the order the engine receives them: id, kind (decoder photocell1 photocell2
               manual flag camera), time, arrival (never before the previous one), timeline,
               transponder, and where the case decides it rather than the placement: competitor,
               driver, calculatedBits; deleted, invalid, accepted, timeCorrection, hits,
               strength, noise; a flag has flag (warmup green yellow notCountingYellow red) and
               finish (normal white finish stop)
  changes      {"at": time, and one of passing, competitor, run (the keys given change the
               record), lapEdit (an operator's flag or manual row), recalculate, reload}
  clock        start (default 1 s before the first arrival) and end (default 10 s after the
               last arrival)
  snapshots    further times of day at which the result is written

How a case is played
  Passings that arrive before the clock start are the run's stored passings when its table is
  activated at the start. Every passing is placed first as the server's data manager places it:
  photocell, camera and manual passings onto the start/finish (or pit) line, calculated bits
  from the timeline, the competitor by transponder, the driver by the transponder's kind or
  place, spare transponders dropped under manual usage; a flag keeps the timeline the case gives.
  The clock then ticks every 200 ms from the start and also stops at every arrival, change and
  snapshot time. At each instant: the changes, the arriving passings, the engine's writes so far
  (new passings get the next free id), then the tick and its writes, then the snapshots.

The result
  {"format": "tramox-race-result/1", "case": ..., "snapshots": [...]}, one snapshot per
  snapshots time and one at the end, each with "at", "run" (running, elapsed, lapsToGo,
  timeToGo, leaderLaps, currentFlag, flagCount, greenLaps, yellowLaps, yellowCount, greenTime,
  yellowTime, redTime, classificationText, classificationThreshold), "classification" (the rows
  in race order, or best-lap order outside a race), "laps" (every lap row in processing order,
  flag rows too), "unrelated" (transponders of nobody), "log" (what the engine logged so far)
  and "commits" (what it wrote back so far: passings, competitors, the run). Times are integer
  microseconds or null; gaps are {laps, time} as the engine holds them.

An expected file has the result's shape and only the values it checks: objects compare the keys
they give, arrays element by element and must be as long as the result's. Times may be written
in any form a case accepts; "time", "at" and "photocellTime" hold times of day, other time keys
durations.
)";
}

// A step that fails returns at once with its status, while differences are gathered, so every
// comparison asked for is made before kDifferent is returned. An output that cannot be opened or
// committed shares the status of a bad command line.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<CommandLine> line = Parse(arguments, error);
    if (!line) {
        err << "tramox-replay: " << error << "\n(tramox-replay --help shows the usage)\n";
        return kBadCommandLine;
    }
    // Help wins over all other options and is answered before the case is looked at, so it works
    // with a case path that does not exist.
    if (line->help) {
        out << HelpText();
        return kDone;
    }

    RaceCase raceCase;
    if (!CRaceCaseReader::ReadFile(line->casePath, raceCase, error)) {
        err << line->casePath << ": " << error << "\n";
        return kRefused;
    }
    // Read and parsed before the replay, so that a broken expected file is reported without
    // waiting for the run, and before the output is opened, so that a refusal leaves no file
    // behind.
    Json::Value expected;
    if (!line->expectPath.empty()) {
        std::string text;
        if (!ReadText(line->expectPath, text)) {
            err << line->expectPath << ": cannot be read\n";
            return kRefused;
        }
        if (!CRaceResultComparer::Parse(text, expected, error)) {
            err << line->expectPath << ": not JSON: " << error << "\n";
            return kRefused;
        }
    }

    CRaceReplay::Options options;
    options.speed = line->speed;
    options.checkRecalculation = line->checkRecalculation;
    // Asked before the first replay, because the answer decides whether that replay has to keep
    // its figures. Without --permute the text stays empty and neither branch of the permute part
    // below is taken.
    const std::string timeDependent =
        line->permuteSeed ? CRaceReplay::TimeDependentStep(raceCase) : std::string();
    // The figures serve only the comparison with a permuted replay.
    options.keepFigures = line->permuteSeed && timeDependent.empty();
    // The document goes out as it is written; a comparison with an expected file reads it
    // whole, so then it is kept until written.
    const bool keepText = !line->expectPath.empty();
    // Null means that the result goes to the output stream. The pointer lives until Run returns,
    // so the stream that document refers to stays valid, and a return before a successful Commit
    // removes the part file.
    std::unique_ptr<PartFile> file;
    if (!line->outputPath.empty()) {
        file = std::make_unique<PartFile>(line->outputPath);
        if (file->Stream() == nullptr) {
            err << "tramox-replay: cannot write " << file->Name() << "\n";
            return kBadCommandLine;
        }
    }
    std::ostream& document = file != nullptr ? *file->Stream() : out;
    // One of two places writes the document: the replay itself through options.output, or the line
    // after the replay, which writes result.text when an expected file is to be compared.
    if (!keepText) {
        options.output = &document;
    }
    const CRaceReplay::Result result = CRaceReplay::Run(raceCase, options);
    if (keepText) {
        document << result.text;
    }
    // Committed before the comparisons, so that a run with differences still leaves its result to
    // look at.
    if (file != nullptr && !file->Commit(error)) {
        err << "tramox-replay: " << error << "\n";
        return kBadCommandLine;
    }
    // Flushed before the first difference is reported, so that the document comes first when both
    // streams end on one terminal.
    out.flush();

    bool different = false;
    // The comparer is made with the day count of the case's date, since times of day in a case
    // count from that date's midnight. A date without a day count falls back to 0.
    const int64_t days =
        racecase::DaysOfDate(raceCase.year, raceCase.month, raceCase.day).value_or(0);
    const CRaceResultComparer comparer(days);
    if (!line->expectPath.empty()) {
        Json::Value actual;
        CRaceResultComparer::Parse(result.text, actual, error);
        // The expected values go first: the comparer checks the keys that this side gives.
        const std::vector<std::string> differences = comparer.Compare(expected, actual);
        Report(err, line->expectPath, differences);
        different = different || !differences.empty();
    }
    // The check itself was part of the replay; what is left to do here is to report its findings
    // and count them.
    if (!result.recalculationDifferences.empty()) {
        Report(err, "recalculation", result.recalculationDifferences);
        different = true;
    }
    // A case that cannot be compared is no difference: the message is printed and the status stays
    // as the comparisons above left it.
    if (!timeDependent.empty()) {
        err << "permute: not compared, the case has time-dependent steps (" << timeDependent
            << ")\n";
    } else if (line->permuteSeed) {
        // The second replay reuses the options of the first, keepFigures included, so both have
        // figures to compare. It need not keep real time, and the recalculation has been checked
        // already if that was asked for.
        options.permuteSeed = line->permuteSeed;
        options.checkRecalculation = false;
        options.speed = 0;
        const CRaceReplay::Result permuted = CRaceReplay::Run(raceCase, options);
        // Equal texts settle the matter without parsing; the documents are built only to name the
        // places that differ.
        if (permuted.figures != result.figures) {
            Json::Value ordered;
            Json::Value shuffled;
            CRaceResultComparer::Parse(result.figures, ordered, error);
            CRaceResultComparer::Parse(permuted.figures, shuffled, error);
            std::vector<std::string> differences = comparer.Compare(ordered, shuffled);
            // The texts can differ where the comparer finds nothing, for example in a key that
            // only the shuffled figures have. A line is added then, so that the status for
            // differences does not come without a reason in print.
            if (differences.empty()) {
                differences.push_back("the final results differ");
            }
            Report(err, "permute " + std::to_string(*line->permuteSeed), differences);
            different = true;
        }
    }
    return different ? kDifferent : kDone;
}

}  // namespace replayprogram
