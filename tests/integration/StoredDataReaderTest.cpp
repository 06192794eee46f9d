// The stored data reader against a server set up directly by the race console: what the race
// console stored (a track with its timelines and section, an event, a run with its finish rule,
// qualification and ignored timeline, competitors with their transponders and names, settings)
// reads back, after the server ended and started again, as the race console entered it.
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/StoredData.h"
#include "tests/integration/StoredDataReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The reader's lines, each taken or refused as it stands.
TEST(StoredDataTest, ReadsTheReadersLines) {
    // For a refused line the last four members stay empty and are not read, as the loop asks for a
    // value only when the line was taken.
    struct Case {
        const char* line;
        bool taken;
        const char* kind;
        const char* key;
        const char* field;
        const char* value;
    };
    // The strings are escaped twice, once for C++ and once for the reader: the source text a\\\\sb
    // is the line a\\sb, which must read back as a\sb. The doubled backslash is one unit, so the s
    // after it must not turn into a blank. A trailing blank after the field name gives an empty
    // value ("track 3 venue "), while the same line without that blank is refused, and so is an
    // empty key ("event  name x").
    const Case cases[] = {
        {"event 5 name Club race", true, "event", "5", "name", "Club race"},
        {"competitor 7/12 last-name O'Neil \\\"Jr\\\"", true, "competitor", "7/12", "last-name",
         "O'Neil \"Jr\""},
        {"run 9 texts first\\nsecond", true, "run", "9", "texts", "first\nsecond"},
        {"track 3 layout-file C:\\\\pictures\\\\track.jpg", true, "track", "3", "layout-file",
         "C:\\pictures\\track.jpg"},
        {"setting Key value ", true, "setting", "Key", "value", ""},
        // A key's blanks are escaped; a value's stay as they are.
        {"setting Lineup\\sMethod value 2 or 1", true, "setting", "Lineup Method", "value",
         "2 or 1"},
        {"field 3/0 name a\\\\sb", true, "field", "3/0", "name", "a\\sb"},
        {"track 3 venue ", true, "track", "3", "venue", ""},
        {"event 5 name", false, "", "", "", ""},
        {"event  name x", false, "", "", "", ""},
        {"", false, "", "", "", ""},
    };
    // Each line goes into a StoredData of its own, so a value found can only come from the line
    // under test.
    for (const Case& c : cases) {
        StoredData data;
        EXPECT_EQ(data.AddLine(c.line), c.taken) << c.line;
        if (c.taken) {
            EXPECT_EQ(data.Get(c.kind, c.key, c.field), std::string(c.value)) << c.line;
        }
    }
    // The three competitors tell a parent key from a mere prefix: "70/1" begins with a 7 but does
    // not belong to 7, so Keys must leave it out. KeysWhere looks across parents and finds number
    // 21 under both 7 and 70.
    StoredData data;
    ASSERT_TRUE(data.AddLine("competitor 7/12 number 21"));
    ASSERT_TRUE(data.AddLine("competitor 7/13 number 22"));
    ASSERT_TRUE(data.AddLine("competitor 70/1 number 21"));
    EXPECT_EQ(data.Keys("competitor", "7"), (std::vector<std::string>{"7/12", "7/13"}));
    EXPECT_EQ(data.KeysWhere("competitor", "number", "21"),
              (std::vector<std::string>{"7/12", "70/1"}));
    EXPECT_EQ(data.Count("competitor"), 3u);
    // A field that no line gave reads as no value at all, which is different from the empty text
    // of a line ending in a blank.
    EXPECT_EQ(data.Get("competitor", "7/12", "class"), std::nullopt);
    EXPECT_EQ(StoredData::Id("7/12"), "12");
}

// Members are built in the order they are declared and destroyed in reverse. The reader and the
// race are made from the session, so they must stay below it, and the folders and the port above
// them outlast them all.
class StoredDataReaderTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the transcripts of both the session and the reader
    // can still be fetched when a check has failed.
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts() << m_reader.Transcripts();
        }
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    TempDir m_readerData;
    // Session and reader are both given this one port number, so it has to be held before either
    // of them is constructed.
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    StoredDataReader m_reader{m_session, m_readerData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
};

TEST_F(StoredDataReaderTest, ReadsWhatTheRaceConsoleStoredAfterARestart) {
    // The track, the event and the run are all looked up below under the name "Race reader".
    RaceCaseText race("reader");
    // Words entered here come back as numbers: "lapCounter" as timeline flags 2, "stopSection" as
    // section flags 4, "qualifying" as run type 1 and "laps" as finish method 2. Changing a word
    // here means changing the number expected below.
    race.Track(R"({"length": 1234.5, "timelines": [
                    {"id": 257, "name": "Finish", "shortName": "F", "flags": ["lapCounter"],
                     "order": 0, "distance": 0},
                    {"id": 258, "name": "Split", "shortName": "S", "order": 1,
                     "distance": 350.25}],
                  "sections": [{"id": 1, "name": "First part", "entry": 257, "exit": 258,
                                "flags": ["stopSection"], "length": 350.25, "order": 0}]})")
        .Run(R"({"type": "qualifying", "flags": ["startOnFlag"], "finishMethod": "laps",
                 "raceDistance": 12, "qualificationType": 1, "qualificationValue": 2.5,
                 "ignoredTimelines": [258]})")
        .Settings(R"({"transponderusage": 0})")
        .Competitor(1, "21", 8001, "Open", "Ann", "O'Neil \"Jr\"")
        .Competitor(2, "22", 8002, "Open", "Bo", "Back\\slash")
        .Competitor(3, "23", 8003, "Junior");
    // A fatal assertion inside a helper only leaves that helper; the wrapper ends the test here
    // instead of reading back a race that did not begin.
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, 257}}));
    // Taken from the live race, this id is the key for the run after the restart, and the first
    // part of its competitors' keys.
    const std::string runId = std::to_string(m_race.RunId());

    std::string why;
    const std::optional<StoredData> stored = m_reader.RestartAndRead(why);
    // Stops before the empty optional would be dereferenced, and shows the reason the reader
    // filled in.
    ASSERT_TRUE(stored) << why;

    // The test gives the track no id, so it finds it by name; exactly one match is required before
    // the first is used as the key for everything below the track.
    const std::vector<std::string> tracks = stored->KeysWhere("track", "name", "Race reader");
    ASSERT_EQ(tracks.size(), 1u) << "tracks named \"Race reader\"";
    const std::string track = tracks[0];
    EXPECT_EQ(stored->Get("track", track, "length"), "1234.5");
    // A timeline's key is the track's key, a slash and the timeline's own id: with track 3, the
    // finish is "3/257".
    EXPECT_EQ(stored->Keys("timeline", track),
              (std::vector<std::string>{track + "/257", track + "/258"}));
    const struct {
        const char* id;
        const char* field;
        const char* value;
    } timelineFields[] = {{"257", "name", "Finish"},    {"257", "short-name", "F"},
                          {"257", "flags", "2"},        {"257", "order", "0"},
                          {"258", "name", "Split"},     {"258", "order", "1"},
                          {"258", "distance", "350.25"}};
    for (const auto& f : timelineFields) {
        EXPECT_EQ(stored->Get("timeline", track + "/" + f.id, f.field), f.value)
            << stored->Describe("timeline", track + "/" + f.id);
    }
    // The server gives a section its id.
    const std::vector<std::string> sections = stored->Keys("section", track);
    // The key is taken from the list rather than built from the id 1 entered above, which the
    // stored section need not carry.
    ASSERT_EQ(sections.size(), 1u);
    const std::string section = sections[0];
    EXPECT_EQ(stored->Get("section", section, "name"), "First part");
    EXPECT_EQ(stored->Get("section", section, "entry"), "257");
    EXPECT_EQ(stored->Get("section", section, "exit"), "258");
    EXPECT_EQ(stored->Get("section", section, "flags"), "4");
    EXPECT_EQ(stored->Get("section", section, "length"), "350.25");

    const std::vector<std::string> events = stored->KeysWhere("event", "name", "Race reader");
    ASSERT_EQ(events.size(), 1u);
    // The event must point to the track found by name, and the run further down to this event, so
    // the links between the records are checked as well as their fields.
    EXPECT_EQ(stored->Get("event", events[0], "track"), track);

    EXPECT_EQ(stored->Get("run", runId, "name"), "Race reader") << stored->Describe("run", runId);
    EXPECT_EQ(stored->Get("run", runId, "event"), events[0]);
    EXPECT_EQ(stored->Get("run", runId, "type"), "1");
    EXPECT_EQ(stored->Get("run", runId, "finish-method"), "2");
    EXPECT_EQ(stored->Get("run", runId, "race-distance"), "12");
    EXPECT_EQ(stored->Get("run", runId, "qualification-type"), "1");
    EXPECT_EQ(stored->Get("run", runId, "qualification-value"), "2.5");
    EXPECT_EQ(stored->Get("run", runId, "ignored-timelines"), "258");
    // The run started for the race: its flags hold the start on the flag too.
    const std::optional<std::string> flags = stored->Get("run", runId, "flags");
    ASSERT_TRUE(flags);
    // Only the one bit is tested, since other flags may be set beside it: 0x21 & 0x20 is 0x20 and
    // passes, where a comparison for equality would fail.
    EXPECT_NE(std::stoul(*flags) & 0x20u, 0u) << "run flags " << *flags;

    // Competitor 23 was entered without names. Its expected "" is a stored empty text; a missing
    // field would give no value and fail the comparison.
    const struct {
        const char* number;
        const char* transponders;
        const char* className;
        const char* first;
        const char* last;
    } competitors[] = {{"21", "8001", "Open", "Ann", "O'Neil \"Jr\""},
                       {"22", "8002", "Open", "Bo", "Back\\slash"},
                       {"23", "8003", "Junior", "", ""}};
    // The loop looks up just the competitors it expects, so this count is what catches one too
    // many.
    EXPECT_EQ(stored->Keys("competitor", runId).size(), std::size(competitors));
    for (const auto& c : competitors) {
        // The map goes from start number to competitor id. A number that is absent ends the test
        // with its name before the iterator is dereferenced.
        const auto id = m_race.CompetitorIds().find(c.number);
        ASSERT_NE(id, m_race.CompetitorIds().end()) << c.number;
        const std::string key = runId + "/" + std::to_string(id->second);
        EXPECT_EQ(stored->Get("competitor", key, "number"), c.number)
            << stored->Describe("competitor", key);
        EXPECT_EQ(stored->Get("competitor", key, "transponders"), c.transponders);
        EXPECT_EQ(stored->Get("competitor", key, "class"), c.className);
        EXPECT_EQ(stored->Get("competitor", key, "first-name"), c.first);
        EXPECT_EQ(stored->Get("competitor", key, "last-name"), c.last);
    }
    // The value 0 must come back as the text "0", so a setting dropped for being zero would fail
    // here.
    EXPECT_EQ(stored->Get("setting", "transponderusage", "value"), "0");
}

}  // namespace
