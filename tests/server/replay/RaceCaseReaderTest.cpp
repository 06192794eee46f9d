// Race case files: a whole case read with its defaults, changes of each kind, and the faults a
// hand-written case can have, each refused with the JSON place of the fault.
#include "server/replay/RaceCaseReader.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A small lap race: two timelines, one section, two competitors, a green flag and three passings,
// one of them late.
const char* const kLapRace = R"({
  "format": "tramox-race-case/1",
  "name": "lap-race",
  "description": "Two karts, ten laps.",
  "date": "2026-05-09",
  "timeDecimals": 4,
  "track": {
    "id": "0x10",
    "length": 1.2,
    "photocellTimeoutMs": 500,
    "timelines": [
      {"id": 257, "name": "Finish", "flags": ["sendToFeed", "lapCounter"]},
      {"id": 2561, "name": "Split", "flags": 1, "order": 7, "distance": 600.5}
    ],
    "sections": [{"id": 1, "entry": 257, "exit": 2561, "flags": ["pitTime"], "stopTimeout": "30"}]
  },
  "run": {"flags": ["running", "startOnFlag"], "finishMethod": "laps", "raceDistance": 10,
          "minimumLapTime": "20.5", "pointsSchemes": {"": "<points/>"}},
  "competitors": [
    {"id": 1, "number": "7", "class": "Senior", "transponders": [1001, 1002],
     "selectedTransponder": 1, "drivers": ["Anna", "Ben"], "corrections": {"totalTime": "-5"}},
    {"id": 2, "number": "12", "startPosition": 9, "status": 6}
  ],
  "settings": {"set_dnf_on_stop": 1, "ClassifiedText": "Classified", "ratio": 0.5},
  "transponderUsage": 1,
  "passings": [
    {"kind": "flag", "time": "10:00:00", "flag": "green"},
    {"time": "10:01:00.1234", "timeline": 257, "transponder": 1002},
    {"id": 10, "time": "10:00:59.9", "arrival": "10:01:00.5", "timeline": 2561,
     "transponder": 1001, "competitor": null},
    {"time": 36062000000, "timeline": "0x101", "transponder": 1001}
  ],
  "changes": [
    {"at": "10:01:05", "passing": {"id": 10, "deleted": true}},
    {"at": "10:01:06", "competitor": {"id": 2, "status": 0}},
    {"at": "10:01:07", "run": {"flags": ["startOnFlag"]}},
    {"at": "10:01:08", "lapEdit": {"kind": "flag", "flag": "yellow", "time": "10:01:08"}},
    {"at": "10:01:09", "lapEdit": {"kind": "manual", "timeline": 257, "pit": true,
                                   "time": "10:01:09"}},
    {"at": "10:01:10", "recalculate": true},
    {"at": "10:01:11", "reload": true}
  ],
  "snapshots": ["10:01:00", 36070000000]
})";

// 10:00:00 as microseconds since midnight, the unit of times in a read case. Expected times are
// written as this plus an offset, so 10:01:00 is k10h + 60'000'000.
constexpr int64_t k10h = 36'000'000'000;

// A failed read is recorded together with the reader's message but does not stop the calling test,
// which then gets a default case. Callers therefore assert list sizes before they index.
RaceCase MustRead(const std::string& text) {
    RaceCase raceCase;
    std::string error;
    EXPECT_TRUE(CRaceCaseReader::Read(text, raceCase, error)) << error;
    return raceCase;
}

// Follows the case text from top to bottom. Values that the text gives are checked along with
// those it leaves out, so a changed default fails here as well as a misread key.
TEST(RaceCaseReaderTest, AWholeCaseReadsWithItsDefaults) {
    const RaceCase c = MustRead(kLapRace);
    EXPECT_EQ(c.name, "lap-race");
    EXPECT_EQ(c.description, "Two karts, ten laps.");
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 5);
    EXPECT_EQ(c.day, 9);
    EXPECT_EQ(c.timeDecimals, 4);

    // The id is written in the text as hexadecimal, "0x10", and must arrive as the number 16.
    EXPECT_EQ(c.track.id, 0x10u);
    EXPECT_DOUBLE_EQ(c.track.length, 1.2);
    EXPECT_EQ(c.track.photocellTimeoutMs, 500u);
    ASSERT_EQ(c.track.timelines.size(), 2u);
    // The two flag names combine into one value with two bits set. The second timeline gives its
    // flags as a plain number instead, which is the other accepted form.
    EXPECT_EQ(c.track.timelines[0].flags, 0x03);
    EXPECT_EQ(c.track.timelines[0].order, 0);
    EXPECT_EQ(c.track.timelines[1].order, 7);
    EXPECT_DOUBLE_EQ(c.track.timelines[1].distance, 600.5);
    ASSERT_EQ(c.track.sections.size(), 1u);
    EXPECT_EQ(c.track.sections[0].flags, 0x08);
    EXPECT_EQ(c.track.sections[0].exit, 2561u);
    // Written as the text "30", meaning seconds, and held in microseconds: 30 x 1,000,000.
    EXPECT_EQ(c.track.sections[0].stopTimeout, 30'000'000);

    // The text gives the run no id, name or type, so these three are defaults. The default id has
    // the 0x40000000 bit set, which the reader also demands of an id that is given.
    EXPECT_EQ(c.run.id, 0x40000001u);
    EXPECT_EQ(c.run.name, "Replay");
    EXPECT_EQ(c.run.type, 2);
    // "running" is 0x02 and "startOnFlag" is 0x20. The run change further down keeps only the
    // second name and so expects 0x20.
    EXPECT_EQ(c.run.flags, 0x22u);
    EXPECT_EQ(c.run.finishMethod, 2);
    EXPECT_EQ(c.run.raceDistance, 10);
    // Left out of the text, so it stays unset rather than becoming a race time of zero.
    EXPECT_FALSE(c.run.raceTime);
    // The fraction of a second is kept: "20.5" becomes 20,500,000 microseconds.
    EXPECT_EQ(c.run.minimumLapTime, 20'500'000);
    EXPECT_EQ(c.run.pointsSchemes.at(""), "<points/>");

    ASSERT_EQ(c.competitors.size(), 2u);
    EXPECT_EQ(c.competitors[0].className, "Senior");
    EXPECT_EQ(c.competitors[0].selectedTransponder, 1);
    EXPECT_EQ(c.competitors[0].drivers, (std::vector<std::string>{"Anna", "Ben"}));
    // The first competitor gives no start position and gets 1, while the 9 given for the second is
    // kept although it stands second in the list.
    EXPECT_EQ(c.competitors[0].startPosition, 1);
    // Corrections may be negative: "-5" seconds become -5,000,000 microseconds.
    EXPECT_EQ(c.competitors[0].corrections.totalTime, -5'000'000);
    EXPECT_EQ(c.competitors[1].startPosition, 9);
    EXPECT_EQ(c.competitors[1].status, 6);

    // Settings are held as text whatever their JSON type, so the number 1 becomes "1" and 0.5
    // becomes "0.5".
    EXPECT_EQ(c.settings.at("set_dnf_on_stop"), "1");
    EXPECT_EQ(c.settings.at("ClassifiedText"), "Classified");
    EXPECT_EQ(c.settings.at("ratio"), "0.5");
    EXPECT_EQ(c.transponderUsage, 1);
    EXPECT_FALSE(c.ruleTable);

    ASSERT_EQ(c.passings.size(), 4u);
    // Ids count on from the one before; arrivals never go back.
    EXPECT_EQ(c.passings[0].id, 1u);
    // The kind is named in the text. A passing without one, like the three after it, is a decoder
    // passing and must give its timeline, which a flag may leave out.
    EXPECT_EQ(c.passings[0].kind, RaceCasePassing::kFlag);
    EXPECT_EQ(c.passings[0].flag, 1);
    EXPECT_FALSE(c.passings[0].timeline);
    EXPECT_EQ(c.passings[1].id, 2u);
    // The time 10:01:00.1234 is 60.1234 seconds past ten, hence 60,123,400 microseconds.
    EXPECT_EQ(c.passings[1].time, k10h + 60'123'400);
    // With no arrival in the text, a passing arrives at its own time.
    EXPECT_EQ(c.passings[1].arrival, c.passings[1].time);
    // Unset here means that the key was absent. The next passing writes null instead, which sets
    // the outer optional and leaves the inner one empty, so the two can be told apart.
    EXPECT_FALSE(c.passings[1].competitor);
    EXPECT_EQ(c.passings[2].id, 10u);
    // This one is late: it crossed at 10:00:59.9, before the passing listed ahead of it, but
    // arrived at 10:01:00.5. The list is ordered by arrival and not by time.
    EXPECT_EQ(c.passings[2].arrival, k10h + 60'500'000);
    ASSERT_TRUE(c.passings[2].competitor);
    EXPECT_FALSE(*c.passings[2].competitor);
    // Counting goes on from the given id 10, not from the place in the list, so the fourth passing
    // gets 11.
    EXPECT_EQ(c.passings[3].id, 11u);
    // The text writes "0x101", the same timeline as 257.
    EXPECT_EQ(c.passings[3].timeline, 257u);
    // The time is given as a bare number, 36062000000, which is taken as microseconds since
    // midnight.
    EXPECT_EQ(c.passings[3].arrival, k10h + 62'000'000);

    ASSERT_EQ(c.changes.size(), 7u);
    using Kind = RaceCaseChange::Kind;
    EXPECT_EQ(c.changes[0].kind, Kind::Passing);
    // A change lists the keys it was given, so that a field set on purpose can be told from one
    // left at its default. They are expected in alphabetical order, although the text writes id
    // first.
    EXPECT_EQ(c.changes[0].keys, (std::vector<std::string>{"deleted", "id"}));
    EXPECT_TRUE(c.changes[0].passing.deleted);
    EXPECT_EQ(c.changes[1].kind, Kind::Competitor);
    EXPECT_EQ(c.changes[1].competitor.id, 2u);
    EXPECT_EQ(c.changes[2].kind, Kind::Run);
    // The names in the change make up the whole new flags value: "running" is not repeated there,
    // so its bit is gone.
    EXPECT_EQ(c.changes[2].run.flags, 0x20u);
    EXPECT_EQ(c.changes[3].kind, Kind::LapEdit);
    EXPECT_TRUE(c.changes[3].lapEdit.isFlag);
    // Flag names give the same numbers in a lap edit as in a passing: green is 1, yellow is 2.
    EXPECT_EQ(c.changes[3].lapEdit.flag, 2);
    EXPECT_FALSE(c.changes[4].lapEdit.isFlag);
    EXPECT_TRUE(c.changes[4].lapEdit.pit);
    EXPECT_EQ(c.changes[4].lapEdit.timeline, 257u);
    EXPECT_EQ(c.changes[5].kind, Kind::Recalculate);
    EXPECT_EQ(c.changes[6].kind, Kind::Reload);
    EXPECT_EQ(c.changes[6].at, k10h + 71'000'000);

    // The clock starts a second before the first arrival and ends ten after the last.
    EXPECT_EQ(c.clockStart, k10h - 1'000'000);
    // The last arrival is 10:01:02, so the clock ends at 10:01:12. That leaves room for the last
    // change at 10:01:11 and the last snapshot at 10:01:10.
    EXPECT_EQ(c.clockEnd, k10h + 72'000'000);
    // One snapshot is written as a time of day and the other as microseconds; both end up in the
    // same unit.
    EXPECT_EQ(c.snapshots, (std::vector<int64_t>{k10h + 60'000'000, k10h + 70'000'000}));
}

// With no passings there is no arrival to derive the clock from, so the start falls back to zero
// and the end is given outright: ten minutes are 600,000,000 microseconds. The date and the run
// flags are defaults too, and the flags default to running alone.
TEST(RaceCaseReaderTest, AnEmptyRaceStartsAtMidnight) {
    const RaceCase c = MustRead(R"({"format": "tramox-race-case/1", "name": "empty",
        "track": {"timelines": [{"id": 257}]}, "run": {}, "clock": {"end": "00:10:00"}})");
    EXPECT_EQ(c.clockStart, 0);
    EXPECT_EQ(c.clockEnd, 600'000'000);
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.run.flags, 0x2u);
}

// A valid case with one part replaced: the replacement text follows the key.
std::string With(const std::string& key, const std::string& value) {
    // The closing brace is left off so that one more key can be appended. The key must be one that
    // this text does not have yet, because a repeated key is refused as not being JSON and would
    // hide the fault under test.
    std::string text = R"({"format": "tramox-race-case/1", "name": "x",
        "track": {"timelines": [{"id": 257}, {"id": 2561}]},
        "run": {},
        "competitors": [{"id": 1, "transponders": [5]}],
        "passings": [{"time": "10:00:00", "timeline": 257, "transponder": 5},
                     {"time": "10:00:30", "timeline": 257, "transponder": 5}])";
    // An empty key gives the plain valid case, which the nesting entry below cuts open to add a
    // passing of its own.
    if (!key.empty()) {
        text += ", \"" + key + "\": " + value;
    }
    return text + "}";
}

// These faults concern the whole case, its clock and its changes; those in tracks, competitors and
// passings have a table of their own below.
TEST(RaceCaseReaderTest, FaultsAreRefusedWithTheirPlace) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The passings of With arrive at 10:00:00 and 10:00:30, so its clock runs from 09:59:59 to
    // 10:00:40. Changes at 10:00:10 therefore lie inside it and fail only for their own fault,
    // while 09:00:00 and 11:00:00 lie outside.
    const Case cases[] = {
        {"[1, 2", "not JSON: "},
        {R"({"format": "tramox-race-case/2", "name": "x"})",
         "format: \"tramox-race-case/1\" is required"},
        {R"({"format": "tramox-race-case/1", "track": {}, "run": {}})", "name: required"},
        {R"({"format": "tramox-race-case/1", "name": "x", "run": {}})", "track: required"},
        {R"({"format": "tramox-race-case/1", "name": "x", "name": "y"})", "not JSON: "},
        // Nesting past the parser's limit, at the top and inside a passing.
        {std::string(100, '[') + std::string(100, ']'), "not JSON: "},
        {With("", "").substr(0, With("", "").rfind(']')) + ", {\"time\": " +
             std::string(100, '[') + std::string(100, ']') + "}]}",
         "not JSON: "},
        {With("unknown", "1"), "unknown: unknown key"},
        {With("date", R"("2026-02-30")"), "date: a date \"YYYY-MM-DD\" is expected"},
        {With("timeDecimals", "2"), "timeDecimals: out of range (3 to 4)"},
        {With("transponderUsage", "3"), "transponderUsage: out of range (0 to 2)"},
        {With("ruleTable", "[1, 2]"), "ruleTable: 360 rule words are expected"},
        {With("settings", R"({"a": [1]})"), "settings.a: a number or a text is expected"},
        {With("snapshots", R"(["09:00:00"])"), "snapshots[0]: outside the clock's start and end"},
        {With("clock", R"({"start": "10:00:00", "end": "09:00:00"})"),
         "clock.end: earlier than the clock's start"},
        {With("changes", R"([{"at": "10:00:10"}])"), "changes[0]: no change given"},
        {With("changes", R"([{"at": "10:00:10", "recalculate": true, "reload": true}])"),
         "changes[0].reload: one kind of change only (this one also has \"recalculate\")"},
        {With("changes", R"([{"at": "10:00:10", "recalculate": false}])"),
         "changes[0].recalculate: true is expected"},
        {With("changes", R"([{"at": "11:00:00", "recalculate": true}])"),
         "changes[0].at: outside the clock's start and end"},
        {With("changes", R"([{"at": "10:00:10", "competitor": {"id": 4}}])"),
         "changes[0].competitor.id: unknown competitor"},
        {With("changes", R"([{"at": "10:00:10", "passing": {"deleted": true}}])"),
         "changes[0].passing.id: required"},
        {With("changes", R"([{"at": "10:00:10", "lapEdit": {"kind": "other"}}])"),
         "changes[0].lapEdit.kind: \"flag\" or \"manual\" is expected"},
        {With("changes", R"([{"at": "10:00:10", "lapEdit": {"kind": "flag", "time": "10:00:10"}}])"),
         "changes[0].lapEdit.flag: required"},
        {With("changes", R"([{"at": "10:00:10", "run": {"id": 5}}])"),
         "changes[0].run.id: a run id has 0x40000000 set"},
    };
    for (const Case& c : cases) {
        RaceCase raceCase;
        std::string error;
        EXPECT_FALSE(CRaceCaseReader::Read(c.text, raceCase, error)) << c.text;
        // Only the beginning is compared, because what follows "not JSON: " is the parser's own
        // wording. If the message is shorter than expected, substr returns all of it and the
        // comparison still fails cleanly.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    }
}

// Each entry supplies the track, competitors and passings of an otherwise minimal case, with the
// fault in one of them and the other parts valid or empty.
TEST(RaceCaseReaderTest, FaultsOfRecordsAreRefusedWithTheirPlace) {
    struct Case {
        const char* track;
        const char* competitors;
        const char* passings;
        std::string error;
    };
    // A valid track and competitor list for entries whose fault lies further on, so that the
    // reader gets as far as the part under test.
    const char* const kTrack = R"({"timelines": [{"id": 257}]})";
    const char* const kCompetitors = R"([{"id": 1, "transponders": [5]}])";
    // Places count from zero, so passings[1] is the second passing. Limits are tried from just
    // outside or beyond: the id 4294967296 is one more than 32 bits hold, and selectedTransponder
    // 1 fails with a single transponder, whose only index is 0. Ids are compared as numbers, which
    // makes "0x101" a duplicate of 257.
    const Case cases[] = {
        {R"({"timelines": []})", "[]", "[]", "track.timelines: at least one timeline is required"},
        {R"({})", "[]", "[]", "track.timelines: required"},
        {R"({"timelines": [{"id": 257}, {"id": "0x101"}]})", "[]", "[]",
         "track.timelines[1].id: duplicate id"},
        {R"({"timelines": [{"name": "x"}]})", "[]", "[]", "track.timelines[0].id: required"},
        {R"({"timelines": [{"id": 257, "flags": ["lapCounter", 4]}]})", "[]", "[]",
         "track.timelines[0].flags[1]: a flag name is expected (numbers and names do not mix)"},
        {R"({"timelines": [{"id": 257, "flags": ["lapcounter"]}]})", "[]", "[]",
         "track.timelines[0].flags[0]: unknown flag name"},
        {R"({"timelines": [{"id": 257}], "sections": [{"id": 255, "entry": 257, "exit": 257}]})",
         "[]", "[]", "track.sections[0].id: out of range (1 to 254)"},
        {R"({"timelines": [{"id": 257}], "sections": [{"id": 1, "entry": 257, "exit": 9}]})", "[]",
         "[]", "track.sections[0].exit: unknown timeline"},
        {kTrack, R"([{"id": 1}, {"id": 1}])", "[]", "competitors[1].id: duplicate id"},
        {kTrack, R"([{"number": "4"}])", "[]", "competitors[0].id: required"},
        {kTrack, R"([{"id": 1, "transponders": [5], "selectedTransponder": 1}])", "[]",
         "competitors[0].selectedTransponder: not an index into transponders"},
        {kTrack, R"([{"id": 1, "status": 8}])", "[]", "competitors[0].status: out of range (0 to 7)"},
        {kTrack, R"([{"id": 1, "nmber": "4"}])", "[]", "competitors[0].nmber: unknown key"},
        {kTrack, kCompetitors, R"([{"timeline": 257}])", "passings[0].time: required"},
        {kTrack, kCompetitors, R"([{"time": "10:00:00"}])",
         "passings[0].timeline: required for decoder passings"},
        {kTrack, kCompetitors, R"([{"time": "10:00:00", "timeline": 9}])",
         "passings[0].timeline: unknown timeline"},
        {kTrack, kCompetitors, R"([{"time": "25:00:00", "timeline": 257}])",
         "passings[0].time: not a time of day"},
        {kTrack, kCompetitors, R"([{"time": "2025-12-31T23:00:00", "timeline": 257}])",
         "passings[0].time: not within the case's days"},
        {kTrack, kCompetitors, R"([{"time": -1, "timeline": 257}])",
         "passings[0].time: not within the case's days"},
        {kTrack, kCompetitors, R"([{"time": "10:00:00", "timeline": 257, "competitor": 3}])",
         "passings[0].competitor: unknown competitor"},
        {kTrack, kCompetitors, R"([{"kind": "flag", "time": "10:00:00"}])",
         "passings[0].flag: required for flags"},
        {kTrack, kCompetitors, R"([{"kind": "flag", "time": "10:00:00", "flag": "blue"}])",
         "passings[0].flag: unknown name"},
        {kTrack, kCompetitors, R"([{"kind": "ghost", "time": "10:00:00"}])",
         "passings[0].kind: unknown name"},
        {kTrack, kCompetitors,
         R"([{"time": "10:00:05", "timeline": 257}, {"time": "10:00:01", "arrival": "10:00:04", "timeline": 257}])",
         "passings[1].arrival: earlier than the arrival of the passing before it"},
        {kTrack, kCompetitors,
         R"([{"id": 4, "time": "10:00:05", "timeline": 257}, {"id": 4, "time": "10:00:06", "timeline": 257}])",
         "passings[1].id: duplicate id"},
        // A repeat found among ids that first counted up, then fell back, then rose again.
        {kTrack, kCompetitors,
         R"([{"id": 2, "time": 1, "timeline": 257}, {"id": 7, "time": 2, "timeline": 257}, {"id": 5, "time": 3, "timeline": 257}, {"id": 6, "time": 4, "timeline": 257}, {"id": 7, "time": 5, "timeline": 257}])",
         "passings[4].id: duplicate id"},
        {kTrack, kCompetitors,
         R"([{"id": 9, "time": 1, "timeline": 257}, {"id": 3, "time": 2, "timeline": 257}, {"id": 3, "time": 3, "timeline": 257}])",
         "passings[2].id: duplicate id"},
        {kTrack, kCompetitors, R"([{"id": 4294967296, "time": 1, "timeline": 257}])",
         "passings[0].id: out of range (0 to 4294967295)"},
        {kTrack, kCompetitors, R"([{"time": 1, "timeline": -1}])",
         "passings[0].timeline: out of range (0 to 4294967295)"},
        {kTrack, kCompetitors, R"([{"time": 1, "timeline": 257, "deleted": 1}])",
         "passings[0].deleted: true or false is expected"},
        {kTrack, kCompetitors, R"([{"time": 1, "timeline": 257, "transponder": -5}])",
         "passings[0].transponder: out of range (0 to 4294967295)"},
        {kTrack, kCompetitors, R"([{"time": 1, "timeline": 257, "arrival": 2.5}])",
         "passings[0].arrival: not a time of day"},
        {kTrack, kCompetitors, R"([{"time": "10:00:05", "timeline": 257, "hits": 70000}])",
         "passings[0].hits: out of range (0 to 65535)"},
        {kTrack, kCompetitors, R"([{"time": "10:00:05", "timeline": 257, "transponder": "5"}])",
         "passings[0].transponder: a whole number is expected"},
    };
    for (const Case& c : cases) {
        // The parts are inserted as raw JSON, so an entry can hold any form of value, including a
        // wrong type.
        const std::string text = std::string(R"({"format": "tramox-race-case/1", "name": "x", "run": {}, "track": )") +
                                 c.track + ", \"competitors\": " + c.competitors +
                                 ", \"passings\": " + c.passings + "}";
        RaceCase raceCase;
        std::string error;
        EXPECT_FALSE(CRaceCaseReader::Read(text, raceCase, error)) << text;
        // The whole message is compared here, not just its beginning: place and wording are both
        // fixed.
        EXPECT_EQ(error, c.error) << text;
    }
}

// The same case with its passings under "pass\u0069ngs": the same key, written in a form that
// the reader takes with the whole text rather than one passing at a time.
std::string WithEscapedPassingsKey(std::string text) {
    // The pattern is eleven characters long with its quotes and colon, the same count that replace
    // takes out below.
    const size_t at = text.find("\"passings\":");
    // Only records a failure. If the key were not found, replace would throw std::out_of_range for
    // the position npos.
    EXPECT_NE(at, std::string::npos);
    text.replace(at, 11, "\"pass\\u0069ngs\":");
    return text;
}

// The changes and snapshots stand after the passings to show that reading goes on correctly behind
// the array. The array begins on a new row of text, so the longer escaped key does not move the
// columns of anything inside it.
std::string PassingsCase(const std::string& passings) {
    return R"({"format": "tramox-race-case/1", "name": "x",
  "track": {"timelines": [{"id": 257}, {"id": 2561, "flags": ["pitLane"]}]},
  "run": {}, "competitors": [{"id": 1, "transponders": [5, 6]}, {"id": 2}],
  "passings":
)" + passings + R"(,
  "changes": [{"at": "10:00:40", "passing": {"id": 3, "deleted": true}}],
  "snapshots": ["10:00:35"]
})";
}

// Reads one text by both routes and compares the results, then checks some values against the text
// itself, since two equal results could still both be wrong.
TEST(RaceCaseReaderTest, PassingsReadOneAtATimeAsWithTheWholeText) {
    // Every form a passing may take: texts with escapes, hexadecimal timeline ids, names, nulls,
    // whitespace between and inside, every key.
    const std::string text = PassingsCase(R"(  [ {"kind": "fl\u0061g", "time": "10:00:00",
      "flag": "green", "finish": 0, "id": 2} ,
    {"time":"10:00:30.25","timeline":257,"transponder":5,"hits":3,"strength":90,"noise":2},
	{"id": 7, "kind": "manual", "time": 36031000000, "arrival": "10:00:32", "competitor": null,
     "driver": 1, "calculatedBits": 4, "deleted": false, "invalid": true, "accepted": true,
     "timeCorrection": -20, "transponder": null},
    {"time": "10:00:33", "timeline": "0xA01", "transponder": 6, "competitor": 2}
  ])");
    const RaceCase parts = MustRead(text);
    const RaceCase whole = MustRead(WithEscapedPassingsKey(text));
    ASSERT_EQ(parts.passings.size(), 4u);
    // Both sizes must match before the loop indexes the two lists together.
    ASSERT_EQ(whole.passings.size(), parts.passings.size());
    for (size_t i = 0; i < parts.passings.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared field by field, so that a failure names the field, while the trace adds which
        // passing it was.
        const RaceCasePassing& a = parts.passings[i];
        const RaceCasePassing& b = whole.passings[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.arrival, b.arrival);
        EXPECT_EQ(a.timeline, b.timeline);
        EXPECT_EQ(a.transponder, b.transponder);
        EXPECT_EQ(a.competitor, b.competitor);
        EXPECT_EQ(a.driver, b.driver);
        EXPECT_EQ(a.calculatedBits, b.calculatedBits);
        EXPECT_EQ(a.deleted, b.deleted);
        EXPECT_EQ(a.invalid, b.invalid);
        EXPECT_EQ(a.accepted, b.accepted);
        EXPECT_EQ(a.timeCorrection, b.timeCorrection);
        EXPECT_EQ(a.hits, b.hits);
        EXPECT_EQ(a.strength, b.strength);
        EXPECT_EQ(a.noise, b.noise);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.finish, b.finish);
    }
    // What the passings say, read from them.
    EXPECT_EQ(parts.passings[0].id, 2u);
    EXPECT_EQ(parts.passings[0].kind, RaceCasePassing::kFlag);
    EXPECT_EQ(parts.passings[1].id, 3u);
    EXPECT_EQ(parts.passings[1].time, k10h + 30'250'000);
    // Given separately from the time, which is one second earlier at 10:00:31.
    EXPECT_EQ(parts.passings[2].arrival, k10h + 32'000'000);
    EXPECT_EQ(parts.passings[2].timeCorrection, -20);
    EXPECT_EQ(parts.passings[3].id, 8u);
    EXPECT_EQ(parts.passings[3].timeline, 0xA01u);
    // What follows the passings is read as well.
    ASSERT_EQ(parts.changes.size(), 1u);
    // The change refers to id 3, which no passing states: it is the one counted on from 2.
    EXPECT_EQ(parts.changes[0].passing.id, 3u);
    EXPECT_EQ(parts.snapshots, whole.snapshots);
    // The clock is derived from the arrivals, so it agrees only if both routes saw the same first
    // and last passing. Here it ends at 10:00:43, ten seconds after the last.
    EXPECT_EQ(parts.clockStart, whole.clockStart);
    EXPECT_EQ(parts.clockEnd, whole.clockEnd);
}

// Both routes must refuse each text with the same message. The messages are compared with each
// other and not with fixed words, so the parser's wording may change as long as it does so for
// both.
TEST(RaceCaseReaderTest, FaultsAmongThePassingsAreNamedAsInTheWholeText) {
    // Two valid passings. Placed ahead of a fault, they make the reader take at least one good
    // passing before it meets the bad part.
    const std::string p = R"({"id": 1, "time": "10:00:00", "timeline": 257, "transponder": 5})";
    const std::string q = R"({"id": 2, "time": "10:00:01", "timeline": 257, "transponder": 5})";
    const std::string faults[] = {
        "[" + p + ",\n" + q + ",\n]",                       // a comma before the end
        "[" + p + "\n" + q + "]",                            // no comma between two
        "[" + p + ",\n/* two */ " + q + "]",                 // a comment
        "[" + p + ",\n{\"time\": 1, \"time\": 2}]",          // a key twice
        "[" + p + ",\n{\"time\": \"10:00:00}]",              // a text without its end
        "[" + p + ",\n{\"time\": 1, \"timeline\": 257} x]",  // something after a passing
        "[" + p + ",\n5]",                                   // not an object
        "[" + p + ",\n{\"time\": \"10:00:01\", \"timeline\": 9}]",  // an unknown timeline
        "[" + p + ",\n" + p + "]",                           // a duplicate id
        "5",                                                 // not an array
    };
    for (const std::string& passings : faults) {
        const std::string text = PassingsCase(passings);
        RaceCase raceCase;
        std::string partsError;
        EXPECT_FALSE(CRaceCaseReader::Read(text, raceCase, partsError)) << text;
        std::string wholeError;
        // The same raceCase can be used again because a refused read does not alter it, which the
        // next test checks.
        EXPECT_FALSE(CRaceCaseReader::Read(WithEscapedPassingsKey(text), raceCase, wholeError));
        // Without this, two empty messages would count as equal.
        EXPECT_FALSE(partsError.empty());
        EXPECT_EQ(partsError, wholeError) << text;
    }
}

// The text names its case "x" and its fault sits in the snapshots, the last key, so a reader that
// filled the caller's case as it went would already have replaced the name.
TEST(RaceCaseReaderTest, ARefusedCaseLeavesTheCaseAsItWas) {
    RaceCase raceCase;
    raceCase.name = "before";
    std::string error;
    // 1e300 is a valid JSON number but far beyond 64 bits, so it must be refused as a time rather
    // than converted.
    EXPECT_FALSE(CRaceCaseReader::Read(With("snapshots", "[1e300]"), raceCase, error));
    EXPECT_EQ(raceCase.name, "before");
    EXPECT_EQ(error, "snapshots[0]: not a time of day");
}

TEST(RaceCaseReaderTest, FilesAreReadAndMissingOnesRefused) {
    TempDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.Path()) / "lap.case.json";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before ReadFile opens it.
    std::ofstream(path) << kLapRace;
    RaceCase raceCase;
    std::string error;
    ASSERT_TRUE(CRaceCaseReader::ReadFile(path, raceCase, error)) << error;
    EXPECT_EQ(raceCase.passings.size(), 4u);
    EXPECT_FALSE(CRaceCaseReader::ReadFile(path.string() + ".missing", raceCase, error));
    // The message has no JSON place in front, since there was no text to find one in.
    EXPECT_EQ(error, "cannot be opened");
}

}  // namespace
