// Races run end to end through the output feeds: the simulated appliance of a real timing
// server plays a race case, the result manager makes the laps, and module 32 writes them as
// Sorvane scoreboard lines (a TCP port and a serial line) and Vandrel and KDS records (TCP
// ports, and a serial line with mark parity). The server is started as a user would: its
// feed settings written into its settings file, the serial lines at pty slaves. Clients that
// read only bytes follow every port; what they hold after the race is compared with the replay
// program's classification of the same race.
#include "tests/integration/FeedSettings.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/ReplayedRace.h"
#include "tests/integration/feedclients/FeedClient.h"
#include "tests/integration/feedclients/SorvaneLineReader.h"
#include "tests/integration/feedclients/VandrelFrameReader.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using SorvaneClient = FeedClient<SorvaneLineReader>;
using VandrelClient = FeedClient<VandrelFrameReader>;

constexpr uint32_t kTimelineFinish = 257;
constexpr uint32_t kTimelinePitIn = 1281;
constexpr uint32_t kTimelinePitFinish = 1025;
constexpr uint32_t kTimelinePitOut = 1537;
constexpr uint32_t kTimelineSplit = 2561;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;
constexpr uint32_t kNormal = 0;
// The race case runs this many times faster than written: its minute laps take three seconds.
constexpr double kCompression = 20.0;
// The server's feed clients at most; the next is refused.
constexpr size_t kClientLimit = 10;

// "HH:MM:SS.mmm" of a duration, the milliseconds cut.
std::string T3(int64_t us) {
    const int64_t ms = us / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64,
                  ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

// A multi-loop time: milliseconds in upper-case hexadecimal.
std::string HexTime(int64_t us) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(us / 1000));
    return text;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Seconds of a case's time of day "HH:MM:SS" after 10:00:00.
double CaseSeconds(const std::string& time) {
    int h = 0;
    int m = 0;
    int s = 0;
    std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s);
    return h * 3600 + m * 60 + s - 36000;
}

std::string JsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A race case of the result engine's cases, its decoder passings compressed in time and moved
// to after the lead; its green flag at 10:00:00 is the one the race console gives at the lead.
RaceCaseText CompressedCase(const std::string& name) {
    std::ifstream file(std::string(TestLocation("TRAMOX_RACE_CASES")) + "/" + name + ".case.json");
    Json::Value document;
    Json::CharReaderBuilder builder;
    std::string error;
    EXPECT_TRUE(Json::parseFromStream(builder, file, &document, &error)) << name << ": " << error;
    RaceCaseText race(name);
    race.Track(JsonText(document["track"]))
        .Run(JsonText(document["run"]))
        .Settings(JsonText(document["settings"]));
    for (const Json::Value& competitor : document["competitors"]) {
        race.Competitor(competitor["id"].asUInt(), competitor["number"].asString(),
                        competitor["transponders"][0].asUInt());
    }
    for (const Json::Value& passing : document["passings"]) {
        if (passing["kind"].asString() == "flag") {
            EXPECT_EQ(passing["time"].asString(), "10:00:00") << "a flag the test does not give";
            continue;
        }
        race.Passing(LiveRace::Lead() + CaseSeconds(passing["time"].asString()) / kCompression,
                     passing["transponder"].asUInt(), passing["timeline"].asUInt());
    }
    return race;
}

// The last record of each key, in key order.
template <typename Record, typename Key>
std::map<std::string, Record> LastOf(const std::vector<Record>& records, Key key) {
    std::map<std::string, Record> last;
    for (const Record& record : records) {
        if (const auto k = key(record)) {
            last[*k] = record;
        }
    }
    return last;
}

std::optional<std::string> SorvaneKey(const SorvaneLine& line, const std::string& tag,
                                      size_t field) {
    return line.tag == tag ? std::optional(line.Text(field)) : std::nullopt;
}

// The letter the feeds give the flag in force: a finish kind before the flag's colour.
char FlagLetter(const ReplayedRace::RunState& state) {
    static const std::map<std::string, char> finishes = {
        {"white", 'W'}, {"finish", 'K'}, {"stop", 'C'}};
    static const std::map<std::string, char> flags = {
        {"warmup", 'U'}, {"green", 'G'}, {"yellow", 'Y'}, {"notCountingYellow", 'Y'},
        {"red", 'R'}};
    const auto finish = finishes.find(state.finish);
    if (finish != finishes.end()) {
        return finish->second;
    }
    const auto flag = flags.find(state.flag);
    return flag != flags.end() ? flag->second : ' ';
}

// A heartbeat's flag and laps to go, as a feed writes them.
using Beat = std::pair<std::string, std::string>;

std::string Describe(const std::vector<Beat>& beats) {
    std::string text;
    for (const auto& [flag, laps] : beats) {
        text += " (" + flag + ", " + laps + ")";
    }
    return text.empty() ? " none" : text;
}

// The heartbeats the replay's snapshots call for from its first green flag on, one for each
// change, with how long each lasted (microseconds; the last to the end).
std::vector<std::pair<Beat, int64_t>> ExpectedBeats(
    const std::vector<ReplayedRace::RunState>& states,
    const std::function<Beat(const ReplayedRace::RunState&)>& beat) {
    std::vector<std::pair<Beat, int64_t>> beats;
    int64_t since = 0;
    for (const ReplayedRace::RunState& state : states) {
        if (beats.empty() && state.flag != "green") {
            continue;
        }
        const Beat now = beat(state);
        if (beats.empty() || beats.back().first != now) {
            if (!beats.empty()) {
                beats.back().second = state.at - since;
            }
            beats.push_back({now, 0});
            since = state.at;
        }
    }
    if (!beats.empty()) {
        beats.back().second = states.back().at - since;
    }
    return beats;
}

// The heartbeats of the multi-loop feeds that the scoreboard's $F lines call for, from the
// first green on, one for each change, with how long the lines showed it (microseconds, by
// their arrival; the last up to its last line). A heartbeat's flag letter stands for the $F
// line's flag text, and its laps to go are hexadecimal, 0 where the line has 9999.
std::vector<std::pair<Beat, int64_t>> MultiLoopBeatsOf(const std::vector<SorvaneLine>& lines) {
    static const std::map<std::string, std::string> letters = {
        {"Green ", "G"}, {"Yellow", "Y"}, {"Red   ", "R"}, {"Finish", "K"}};
    const auto us = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    };
    std::vector<std::pair<Beat, int64_t>> beats;
    std::chrono::steady_clock::time_point since;
    std::chrono::steady_clock::time_point last;
    for (const SorvaneLine& line : lines) {
        if (line.tag != "$F") {
            continue;
        }
        const auto letter = letters.find(line.Text(4));
        if (beats.empty() && (letter == letters.end() || letter->second != "G")) {
            continue;
        }
        const std::string& laps = line.Text(0);
        const Beat beat{letter != letters.end() ? letter->second : "?",
                        laps == "9999" ? "0"
                                       : Hex(static_cast<uint32_t>(
                                             std::strtoul(laps.c_str(), nullptr, 10)))};
        if (beats.empty() || beats.back().first != beat) {
            if (!beats.empty()) {
                beats.back().second = us(line.arrived - since);
            }
            beats.push_back({beat, 0});
            since = line.arrived;
        }
        last = line.arrived;
    }
    if (!beats.empty()) {
        beats.back().second = us(last - since);
    }
    return beats;
}

// Why the heartbeats that arrived, from the first green on, do not follow the replay's: one
// that the replay never showed at that point, or a state the replay held at least `held`
// that none carried. Empty when they follow it.
std::string BeatsDiffer(const std::vector<Beat>& arrived,
                        const std::vector<std::pair<Beat, int64_t>>& expected, int64_t held) {
    std::vector<Beat> distinct;
    for (const Beat& beat : arrived) {
        // "G" and "Green ": the green flag.
        if ((distinct.empty() && beat.first.rfind('G', 0) != 0) ||
            (!distinct.empty() && distinct.back() == beat)) {
            continue;
        }
        distinct.push_back(beat);
    }
    std::vector<bool> seen(expected.size(), false);
    size_t next = 0;
    for (const Beat& beat : distinct) {
        while (next < expected.size() && expected[next].first != beat) {
            ++next;
        }
        if (next == expected.size()) {
            break;
        }
        seen[next] = true;
    }
    std::vector<Beat> wanted;
    bool missing = next == expected.size();
    for (size_t i = 0; i < expected.size(); ++i) {
        wanted.push_back(expected[i].first);
        missing = missing || (!seen[i] && expected[i].second >= held);
    }
    return missing ? "expected, each held at least " + std::to_string(held / 1000) +
                         " ms at least once and nothing else, in order:" + Describe(wanted) +
                         "; arrived:" + Describe(distinct)
                   : std::string();
}

// The laps of competitors the replay completes by the case time: a $J each at a scoreboard.
size_t LapsUntil(const ReplayedRace& race, double at) {
    return static_cast<size_t>(
        std::count_if(race.laps.begin(), race.laps.end(), [&](const ReplayedRace::Lap& lap) {
            return lap.competitor && lap.kind == 0 && !lap.removed && lap.time &&
                   *lap.time <= RaceCaseText::Us(at);
        }));
}

// The lap records ($J) a scoreboard client holds, each as it reads.
std::vector<std::string> LapLines(const SorvaneClient& client) {
    std::vector<std::string> lines;
    for (const SorvaneLine& l : client.Records()) {
        if (l.tag == "$J") {
            lines.push_back(l.Describe());
        }
    }
    return lines;
}

class FeedRaceTest : public ::testing::Test {
protected:
    FeedRaceTest() {
        m_race.BeforeServerStarts([this] { WriteFeedSettings(); });
        m_race.AfterServerStarts([this] { ConnectClients(); });
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
        }
    }

    // The feeds' settings in the server's settings file, the serial lines at pty slaves.
    void WriteFeedSettings() {
        m_ports = FeedSettings();
        std::string why;
        ASSERT_TRUE(m_ports.Write(m_serverData.Path(), true, why)) << why;
        m_session.SetServerEnvironment("TRAMOX_COM1", m_scoreboardLine.SlavePath());
        m_session.SetServerEnvironment("TRAMOX_COM2", m_vandrelLine.SlavePath());
    }

    // A client of the port once the feed listens on it (module 32 starts after the kernel
    // says it is ready).
    template <typename Client, typename Reader>
    static std::unique_ptr<Client> Connect(int port, const Reader& reader, const char* feed) {
        std::unique_ptr<Client> client;
        const bool connected = WaitUntil(
            [&] {
                client = std::make_unique<Client>(port, reader);
                return !client->IsClosed();
            },
            RaceSession::Wait());
        EXPECT_TRUE(connected) << "the " << feed << " feed does not listen on port " << port;
        return client;
    }

    void ConnectClients() {
        m_scoreboard = Connect<SorvaneClient>(
            m_ports.ScoreboardPort(), SorvaneLineReader(FeedTextEncoding::kWindows1252), "scoreboard");
        m_vandrel = Connect<VandrelClient>(
            m_ports.VandrelPort(), VandrelFrameReader(VandrelFrameReader::Vandrel()), "Vandrel");
        m_kds = Connect<VandrelClient>(m_ports.KdsPort(), VandrelFrameReader(VandrelFrameReader::Kds()),
                                       "KDS");
        ASSERT_FALSE(HasFailure());
    }

    // A client that comes or goes makes the scoreboard feed empty its serial line's queue and
    // send the standings again; a lap record still waiting for the line then is not sent again.
    // So a client comes or goes only once the port has at least the laps given and the line has
    // written every lap the port has: the next lap is seconds of race away then, while on a busy
    // machine the line's writer may be a lap behind.
    void WaitForTheSerialLinesLaps(size_t laps, const char* before) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::string> port = LapLines(*m_scoreboard);
                return port.size() >= laps && LapLines(m_scoreboardSerial) == port;
            },
            RaceSession::Wait()))
            << "the serial line does not write the scoreboard port's laps (" << laps
            << " at least) before " << before << "\nthe port's " << m_scoreboard->Tail()
            << "\nthe serial line's " << m_scoreboardSerial.Tail();
    }

    // Waits until the lines hold the replay's classification: the last $G line of each
    // position names its competitor with its laps and total time.
    void ExpectStandings(const SorvaneClient& client, const std::string& port,
                         const std::vector<ReplayedRace::Classified>& expected) {
        std::string why;
        const bool held = client.WaitUntil(
            [&](const std::vector<SorvaneLine>& lines) {
                why.clear();
                const auto last =
                    LastOf(lines, [](const SorvaneLine& l) { return SorvaneKey(l, "$G", 0); });
                for (const ReplayedRace::Classified& row : expected) {
                    const std::string position = std::to_string(row.position.value_or(65535));
                    const std::string want = "$G," + position + ",\"" + row.number + "\"," +
                                             (row.laps == 0 ? "" : std::to_string(row.laps)) +
                                             ",\"" + T3(row.totalTime.value_or(0)) + "\"";
                    const auto found = last.find(position);
                    const std::string arrived =
                        found == last.end() ? "no $G line" : found->second.Describe();
                    if (arrived != want) {
                        why += "\n  position " + position + ": expected " + want +
                               ", the last arrived " + arrived;
                    }
                }
                return why.empty();
            },
            RaceSession::Wait());
        EXPECT_TRUE(held) << "the standings of the " << port << " against the replay's:" << why
                          << "\n" << client.Tail(40);
    }

    // The last C record of each competitor gives its position, laps, total time and best lap.
    void ExpectCompetitorRecords(const VandrelClient& client, const std::string& port,
                                 const std::vector<ReplayedRace::Classified>& expected) {
        std::string why;
        const bool held = client.WaitUntil(
            [&](const std::vector<VandrelFrame>& frames) {
                why.clear();
                const auto last = LastOf(frames, [](const VandrelFrame& f) {
                    return f.letter == 'C' ? std::optional(f.Field(1)) : std::nullopt;
                });
                for (const ReplayedRace::Classified& row : expected) {
                    const auto found = last.find(row.number);
                    if (found == last.end()) {
                        why += "\n  competitor " + row.number + ": no C record";
                        continue;
                    }
                    const VandrelFrame& c = found->second;
                    const uint32_t position =
                        static_cast<uint32_t>(std::stoul(c.Field(0), nullptr, 16)) & 0xFFFF;
                    const bool equal =
                        c.fields.size() >= 21 && position == row.position.value_or(0) &&
                        c.Field(3) == Hex(row.laps) &&
                        c.Field(4) == HexTime(row.totalTime.value_or(0)) &&
                        c.Field(7) == HexTime(row.bestLap.value_or(0)) &&
                        c.Field(14) == c.Field(7) && c.Field(13) == c.Field(0) &&
                        (c.id & 0xFFFF) == row.laps;
                    if (!equal) {
                        why += "\n  competitor " + row.number + ": expected position " +
                               std::to_string(row.position.value_or(0)) + ", laps " +
                               Hex(row.laps) + ", total " +
                               HexTime(row.totalTime.value_or(0)) + ", best " +
                               HexTime(row.bestLap.value_or(0)) + "; the last arrived " +
                               c.Describe();
                    }
                }
                return why.empty();
            },
            RaceSession::Wait());
        EXPECT_TRUE(held) << "the C records of the " << port << " against the replay's:" << why
                          << "\n" << client.Tail(40);
    }

    // Every $J is followed by its competitor's $G, $SR, $H and $SP lines, in that order, before
    // the competitor's next $J.
    static void ExpectLapBursts(const SorvaneClient& client) {
        const std::vector<SorvaneLine> lines = client.Records();
        const std::vector<std::string> burst = {"$G", "$SR", "$H", "$SP"};
        size_t checked = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].tag != "$J") {
                continue;
            }
            const std::string& number = lines[i].Text(0);
            std::vector<std::string> followed;
            for (size_t j = i + 1; j < lines.size(); ++j) {
                const SorvaneLine& line = lines[j];
                if (line.tag == "$J" && line.Text(0) == number) {
                    break;
                }
                if (std::find(burst.begin(), burst.end(), line.tag) != burst.end() &&
                    line.Text(1) == number &&
                    std::find(followed.begin(), followed.end(), line.tag) == followed.end()) {
                    followed.push_back(line.tag);
                }
            }
            EXPECT_EQ(followed, burst) << "the lines of competitor " << number << " after "
                                       << lines[i].Describe();
            ++checked;
        }
        EXPECT_GT(checked, 0u) << "no $J line at all\n" << client.Tail();
    }

    // The last $H and $SP of each competitor give its best lap and its number, the last $SR its
    // laps and last lap.
    static void ExpectBestAndLastLaps(const SorvaneClient& client,
                                      const std::vector<ReplayedRace::Classified>& expected) {
        const std::vector<SorvaneLine> lines = client.Records();
        const auto last = [&](const std::string& tag) {
            return LastOf(lines, [&](const SorvaneLine& l) { return SorvaneKey(l, tag, 1); });
        };
        const auto best = last("$H");
        const auto speed = last("$SP");
        const auto recent = last("$SR");
        for (const ReplayedRace::Classified& row : expected) {
            for (const auto* lines : {&best, &speed}) {
                const auto found = lines->find(row.number);
                ASSERT_NE(found, lines->end()) << "no best lap line of " << row.number;
                EXPECT_EQ(found->second.Text(2), std::to_string(row.bestLapNumber))
                    << "best lap number of " << row.number << ": " << found->second.Describe();
                EXPECT_EQ(found->second.Text(3), T3(row.bestLap.value_or(0)))
                    << "best lap of " << row.number << ": " << found->second.Describe();
            }
            const auto found = recent.find(row.number);
            ASSERT_NE(found, recent.end()) << "no $SR line of " << row.number;
            EXPECT_EQ(found->second.Text(2), std::to_string(row.laps))
                << "laps of " << row.number << ": " << found->second.Describe();
            EXPECT_EQ(found->second.Text(3), T3(row.lastLap.value_or(0)))
                << "last lap of " << row.number << ": " << found->second.Describe();
        }
    }

    // $B and $E name the run and the track, R and T on the serial line too, where they came
    // new at the attach; $A lists the competitors, and so do the E records.
    static void ExpectRaceNamed(const SorvaneClient& scoreboard, const VandrelClient& vandrel,
                                const VandrelClient& serial, const std::string& name,
                                const std::vector<ReplayedRace::Classified>& expected) {
        std::set<std::string> numbers;
        for (const ReplayedRace::Classified& row : expected) {
            numbers.insert(row.number);
        }
        std::set<std::string> listed;
        bool run = false;
        bool track = false;
        for (const SorvaneLine& line : scoreboard.Records()) {
            run = run || (line.tag == "$B" && line.Text(1) == name);
            track = track || (line.tag == "$E" && line.Text(0) == "TRACKNAME" &&
                              line.Text(1) == name);
            if (line.tag == "$A") {
                listed.insert(line.Text(0));
            }
        }
        EXPECT_TRUE(run) << "no $B naming the run " << name << "\n" << scoreboard.Tail();
        EXPECT_TRUE(track) << "no $E naming the track " << name << "\n" << scoreboard.Tail();
        EXPECT_EQ(listed, numbers) << "the competitors of the $A lines";

        // Both were there at the attach: R, T and V came new at the TCP port. The slower serial
        // line keeps only the latest record of each letter and item waiting, so there a repeat
        // of any of the three may have replaced the new one while the line was held up.
        for (const VandrelClient* client : {&vandrel, &serial}) {
            std::set<std::string> entries;
            std::set<std::string> heads;
            for (const VandrelFrame& frame : client->Records()) {
                if (frame.letter == 'E') {
                    entries.insert(frame.Field(0));
                }
                const bool named = (frame.letter == 'R' && frame.Field(3) == name) ||
                                   (frame.letter == 'T' && frame.Field(0) == name) ||
                                   frame.letter == 'V';
                if (named && (frame.flag == 'N' || client == &serial)) {
                    heads.insert(std::string(1, frame.letter));
                }
            }
            EXPECT_EQ(entries, numbers) << "the competitors of the E records";
            EXPECT_EQ(heads, (std::set<std::string>{"R", "T", "V"}))
                << "the run, track and version records naming " << name
                << ", new at the " << (client == &vandrel ? "TCP port" : "serial line") << "\n"
                << client->Tail(500);
        }
    }

    // The heartbeats count up by one, from 2 after each attach of a run (its version record
    // new). On a machine slow to start the race, run-less heartbeats with a count of their own
    // may come before the attach; the feed may also take the same run again when the server's
    // list of runs is reloaded. A restart anywhere else is a fault.
    static void ExpectHeartbeatsCounted(const VandrelClient& client) {
        std::optional<uint32_t> next;
        size_t count = 0;
        for (const VandrelFrame& frame : client.Records()) {
            if (frame.letter == 'V' && frame.flag == 'N') {
                next = 2;
            }
            if (frame.letter != 'H') {
                continue;
            }
            if (next) {
                EXPECT_EQ(frame.id, *next)
                    << "the heartbeat " << frame.Describe() << " after "
                    << (*next == 2 ? std::string("the run's attach") : Hex(*next - 1)) << "\n"
                    << client.Tail();
            }
            next = frame.id + 1;
            ++count;
        }
        EXPECT_GT(count, 1u) << "heartbeats\n" << client.Tail();
    }

    // Each competitor's class: its $A and $COMP lines give the number of a $C line that names
    // it, its E records name it.
    void ExpectClasses(const std::vector<ReplayedRace::Classified>& expected) const {
        const std::vector<SorvaneLine> lines = m_scoreboard->Records();
        const auto classes =
            LastOf(lines, [](const SorvaneLine& l) { return SorvaneKey(l, "$C", 0); });
        for (const auto& [tag, field] : {std::pair{"$A", 6}, std::pair{"$COMP", 2}}) {
            const auto last = LastOf(lines, [tag = std::string(tag)](const SorvaneLine& l) {
                return SorvaneKey(l, tag, 0);
            });
            for (const ReplayedRace::Classified& row : expected) {
                const auto line = last.find(row.number);
                ASSERT_NE(line, last.end()) << "no " << tag << " line of " << row.number << "\n"
                                            << m_scoreboard->Tail();
                const auto named = classes.find(line->second.Text(field));
                EXPECT_TRUE(named != classes.end() && named->second.Text(1) == row.className)
                    << "competitor " << row.number << " of class \"" << row.className
                    << "\": " << line->second.Describe() << ", and its class "
                    << (named == classes.end() ? "has no $C line" : named->second.Describe());
            }
        }
        for (const VandrelClient* client : {m_vandrel.get(), m_kds.get()}) {
            const auto entries = LastOf(client->Records(), [](const VandrelFrame& f) {
                return f.letter == 'E' ? std::optional(f.Field(0)) : std::nullopt;
            });
            for (const ReplayedRace::Classified& row : expected) {
                const auto entry = entries.find(row.number);
                ASSERT_NE(entry, entries.end()) << "no E record of " << row.number << "\n"
                                                << client->Tail();
                EXPECT_EQ(entry->second.Field(5), row.className)
                    << "the class of " << row.number << ": " << entry->second.Describe();
            }
        }
    }

    // A state of the race shorter than this (microseconds) may fall between two heartbeats.
    static constexpr int64_t kHeld = 2'000'000;

    // The scoreboard's and the multi-loop feeds' heartbeats follow the replay's flags and laps
    // to go: "$F" with the flag's text and the laps to go (9999 where none are left or none
    // apply), H with the flag's letter and the laps to go in hexadecimal (0 where none apply).
    void ExpectHeartbeatsFollowTheFlags(const std::vector<ReplayedRace::RunState>& states) const {
        const auto scoreboard = ExpectedBeats(states, [](const ReplayedRace::RunState& state) {
            static const std::map<char, std::string> texts = {
                {'G', "Green "}, {'Y', "Yellow"}, {'R', "Red   "}, {'K', "Finish"}};
            const auto text = texts.find(FlagLetter(state));
            return Beat{text != texts.end() ? text->second : "      ",
                        state.lapsToGo > 0 ? std::to_string(state.lapsToGo) : "9999"};
        });
        ASSERT_GT(scoreboard.size(), 1u) << "the replay shows no flag after the green";
        const auto fromHeartbeatLine = [](const SorvaneLine& line) {
            return line.tag == "$F" ? std::optional(Beat{line.Text(4), line.Text(0)})
                                    : std::nullopt;
        };
        const auto fromHeartbeatRecord = [](const VandrelFrame& frame) {
            return frame.letter == 'H' ? std::optional(Beat{frame.Field(0), frame.Field(3)})
                                       : std::nullopt;
        };
        ExpectBeats(*m_scoreboard, "the $F lines", "the replay's flags", fromHeartbeatLine,
                    scoreboard);
        // The multi-loop feeds take their heartbeat's state once a second from the run's
        // summary row that gives the $F lines as it changes. A server slowed by a busy machine
        // may hold a state much shorter than the race did (a flag applied a second late, the
        // next lap on time), so their heartbeats follow the states as long as the $F lines show
        // the server held them.
        std::vector<std::pair<Beat, int64_t>> held;
        EXPECT_TRUE(WaitUntil(
            [&] {
                held = MultiLoopBeatsOf(m_scoreboard->Records());
                return !held.empty() && held.back().second >= kHeld;
            },
            RaceSession::Wait()))
            << "the $F lines do not go on showing their last state\n" << m_scoreboard->Tail();
        ExpectBeats(*m_vandrel, "the H records of the Vandrel port", "the $F lines' flags",
                    fromHeartbeatRecord, held);
        ExpectBeats(*m_kds, "the H records of the KDS port", "the $F lines' flags",
                    fromHeartbeatRecord, held);
    }

    // Waits until the heartbeats of the client follow the expected ones.
    template <typename Client, typename ToBeat>
    static void ExpectBeats(const Client& client, const std::string& what,
                            const std::string& against, ToBeat toBeat,
                            const std::vector<std::pair<Beat, int64_t>>& expected) {
        std::string why;
        const bool followed = client.WaitUntil(
            [&](const auto& records) {
                std::vector<Beat> beats;
                for (const auto& record : records) {
                    if (const std::optional<Beat> beat = toBeat(record)) {
                        beats.push_back(*beat);
                    }
                }
                why = BeatsDiffer(beats, expected, kHeld);
                return why.empty();
            },
            RaceSession::Wait());
        EXPECT_TRUE(followed) << what << " against " << against << ": " << why << "\n"
                              << client.Tail();
    }

    // One section result a lap of each competitor, with its time (microseconds). The KDS
    // feed keys them by the competitor and the section alone: one key each, new once and
    // updated after, with the competitor's id beside the number.
    void ExpectSectionRecords(const std::map<std::string, std::vector<int64_t>>& times) const {
        for (const auto& [client, port] :
             {std::pair{m_vandrel.get(), "Vandrel"}, std::pair{m_kds.get(), "KDS"}}) {
            const bool kds = client == m_kds.get();
            std::string why;
            const bool held = client->WaitUntil(
                [&](const std::vector<VandrelFrame>& frames) {
                    why.clear();
                    std::set<uint32_t> sections;
                    for (const auto& [number, sectionTimes] : times) {
                        const uint32_t competitor = m_race.CompetitorIds().at(number);
                        std::set<std::string> wanted;
                        for (const int64_t time : sectionTimes) {
                            wanted.insert(HexTime(time));
                        }
                        std::set<std::string> arrived;
                        std::set<uint32_t> keys;
                        for (const VandrelFrame& f : frames) {
                            if (f.letter != 'S' || f.Field(0) != number) {
                                continue;
                            }
                            arrived.insert(f.Field(4));
                            if (kds && (keys.insert(f.id).second != (f.flag == 'N') ||
                                        f.id >> 16 != competitor ||
                                        f.Field(1) != Hex(competitor))) {
                                why += "\n  expected the key of competitor " + Hex(competitor) +
                                       (keys.size() == 1 ? "" : ", seen before,") +
                                       " and its id; arrived " + f.Describe();
                            }
                            sections.insert(f.id & 0xFFFF);
                        }
                        if (arrived != wanted) {
                            why += "\n  section times of " + number + ": expected " +
                                   Join(wanted) + ", arrived " + Join(arrived);
                        }
                    }
                    if (kds && sections.size() != 1) {
                        why += "\n  the section's part of the keys differs between competitors";
                    }
                    return why.empty();
                },
                RaceSession::Wait());
            EXPECT_TRUE(held) << "the S records of the " << port << " port:" << why << "\n"
                              << client->Tail();
        }
    }

    // One L record for each passing of a competitor at the timeline sent to the feeds, with
    // the timeline's short name and the time since the green flag (microseconds).
    void ExpectTimelineRecords(const std::string& shortName,
                               const std::map<std::string, std::vector<int64_t>>& elapsed) const {
        for (const auto& [client, port] :
             {std::pair{m_vandrel.get(), "Vandrel"}, std::pair{m_kds.get(), "KDS"}}) {
            std::string why;
            const bool held = client->WaitUntil(
                [&](const std::vector<VandrelFrame>& frames) {
                    why.clear();
                    for (const auto& [number, times] : elapsed) {
                        std::set<std::string> wanted;
                        for (const int64_t time : times) {
                            wanted.insert(shortName + " " + HexTime(time));
                        }
                        std::map<uint32_t, std::string> arrived;
                        for (const VandrelFrame& f : frames) {
                            if (f.letter == 'L' && f.Field(0) == number) {
                                arrived[f.id] = f.Field(2) + " " + f.Field(4);
                            }
                        }
                        std::set<std::string> passings;
                        for (const auto& [id, text] : arrived) {
                            passings.insert(text);
                        }
                        if (passings != wanted || arrived.size() != wanted.size()) {
                            why += "\n  " + number + ": expected " + Join(wanted) +
                                   ", arrived " + std::to_string(arrived.size()) +
                                   " passings " + Join(passings);
                        }
                    }
                    return why.empty();
                },
                RaceSession::Wait());
            EXPECT_TRUE(held) << "the L records of the " << port << " port:" << why << "\n"
                              << client->Tail();
        }
    }

    static std::string Join(const std::set<std::string>& texts) {
        std::string text;
        for (const std::string& part : texts) {
            text += (text.empty() ? "" : ", ") + part;
        }
        return "{" + text + "}";
    }

    // The scoreboard port holds ten clients and refuses the eleventh.
    void ExpectTheClientLimit() {
        std::vector<std::unique_ptr<SorvaneClient>> held;
        while (held.size() + 1 < kClientLimit) {
            held.push_back(std::make_unique<SorvaneClient>(
                m_ports.ScoreboardPort(), SorvaneLineReader(FeedTextEncoding::kWindows1252)));
            ASSERT_TRUE(held.back()->WaitFor([](const SorvaneLine&) { return true; }, 0,
                                             RaceSession::Wait()))
                << "client " << held.size() + 1 << " got nothing\n" << held.back()->Tail();
        }
        SorvaneClient refused(m_ports.ScoreboardPort(), SorvaneLineReader(FeedTextEncoding::kWindows1252));
        EXPECT_TRUE(refused.WaitForClose(RaceSession::Wait()))
            << "client " << kClientLimit + 1 << " was not refused\n" << refused.Tail();
        for (const auto& client : held) {
            EXPECT_FALSE(client->IsClosed()) << "a held client was closed";
        }
        EXPECT_FALSE(m_scoreboard->IsClosed()) << "the first client was closed";
    }

    // A second race set up and started while the first still runs: every feed moves to it, the
    // multi-loop feeds with its run, track and version records as new, the scoreboard with $I
    // and its run's name.
    void ExpectASecondRaceToMoveTheFeeds() {
        RaceCaseText second("second-race");
        second.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
            .Run(R"({"flags": ["startOnFlag"]})")
            .Competitor(1, "21", 201);
        const std::string file = (m_consoleData.Path() / "second.case.json").string();
        std::ofstream(file) << second.Json() << "\n";
        const std::string name = "Race second-race";
        const size_t scoreboardMark = m_scoreboard->Count();
        const size_t vandrelMark = m_vandrel->Count();
        const size_t kdsMark = m_kds->Count();
        ASSERT_TRUE(m_race.Tell("setup " + file + " " + std::to_string(LiveRace::NowUtc())));
        ASSERT_TRUE(m_race.Tell("start"));

        for (const auto& [client, mark, port] :
             {std::tuple{m_vandrel.get(), vandrelMark, "Vandrel"},
              std::tuple{m_kds.get(), kdsMark, "KDS"}}) {
            const auto newRecord = [&, client = client, mark = mark, port = port](
                                       char letter, size_t field, const std::string& text) {
                EXPECT_TRUE(client->WaitFor(
                    [&](const VandrelFrame& f) {
                        return f.letter == letter && f.flag == 'N' &&
                               (text.empty() || f.Field(field) == text);
                    },
                    mark, RaceSession::Wait()))
                    << "no new " << letter << " record " << text << " at the " << port
                    << " port after the second race started\n"
                    << client->Tail();
            };
            newRecord('R', 3, name);
            newRecord('T', 0, name);
            newRecord('V', 0, "");
        }
        for (const std::string tag : {"$I", "$B"}) {
            EXPECT_TRUE(m_scoreboard->WaitFor(
                [&](const SorvaneLine& l) {
                    return l.tag == tag && (tag == "$I" || l.Text(1) == name);
                },
                scoreboardMark, RaceSession::Wait()))
                << "no " << tag << " at the scoreboard port after the second race started\n"
                << m_scoreboard->Tail();
        }
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
    PseudoTerminal m_scoreboardLine;
    PseudoTerminal m_vandrelLine;
    // The serial lines are read from the server's start on.
    SorvaneClient m_scoreboardSerial{SorvaneClient::Descriptor{m_scoreboardLine.MasterFd()},
                                     SorvaneLineReader(FeedTextEncoding::kWindows1252)};
    VandrelClient m_vandrelSerial{VandrelClient::Descriptor{m_vandrelLine.MasterFd()},
                                  VandrelFrameReader(VandrelFrameReader::Vandrel())};
    FeedSettings m_ports;
    std::unique_ptr<SorvaneClient> m_scoreboard;
    std::unique_ptr<VandrelClient> m_vandrel;
    std::unique_ptr<VandrelClient> m_kds;
};

// Kart 1 drives through the pit lane on lap 2 and wins; kart 2 stays on the track. Every port
// ends with the replay's classification, the scoreboard's serial line as its TCP port, and the
// Vandrel serial line runs with mark parity.
TEST_F(FeedRaceTest, EveryPortEndsWithTheReplaysClassification) {
    const RaceCaseText race = CompressedCase("pit-lane-best-in-pit-on");
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish},
                                                {2, kTimelinePitIn},
                                                {3, kTimelinePitFinish},
                                                {4, kTimelinePitOut}}));

    std::string why;
    const auto replayed = ReplayedRace::Play(m_race.ReplayCase(race), why);
    ASSERT_TRUE(replayed) << why;
    ASSERT_EQ(replayed->classification.size(), 2u);

    // Halfway, between the karts' second and third laps, once the laps so far are on the port
    // and the serial line, a new scoreboard client gets everything again, and so do the others.
    const double halfway = LiveRace::Lead() + 150 / kCompression;
    m_race.WaitForCaseTime(halfway);
    WaitForTheSerialLinesLaps(LapsUntil(*replayed, halfway), "a client connects in the race");
    const size_t before = m_scoreboard->Count();
    {
        SorvaneClient late(m_ports.ScoreboardPort(), SorvaneLineReader(FeedTextEncoding::kWindows1252));
        const auto first = late.WaitFor([](const SorvaneLine&) { return true; }, 0,
                                        RaceSession::Wait());
        ASSERT_TRUE(first) << "nothing at a client connected in the race\n" << late.Tail();
        for (const std::string tag : {"$B", "$A", "$E", "$G"}) {
            EXPECT_TRUE(late.WaitFor([&](const SorvaneLine& l) { return l.tag == tag; }, 0,
                                     RaceSession::Wait()))
                << "no " << tag << " resent to the client connected in the race\n"
                << late.Tail();
            EXPECT_TRUE(m_scoreboard->WaitFor([&](const SorvaneLine& l) { return l.tag == tag; },
                                              before, RaceSession::Wait()))
                << "no " << tag << " resent to the client there before\n"
                << m_scoreboard->Tail();
        }
        WaitForTheSerialLinesLaps(0, "the client connected in the race leaves");
    }

    m_race.WaitForCaseTime(race.LastArrival());
    ExpectStandings(*m_scoreboard, "scoreboard port", replayed->classification);
    ExpectStandings(m_scoreboardSerial, "scoreboard's serial line", replayed->classification);
    ExpectCompetitorRecords(*m_vandrel, "Vandrel port", replayed->classification);
    ExpectCompetitorRecords(*m_kds, "KDS port", replayed->classification);
    ExpectCompetitorRecords(m_vandrelSerial, "Vandrel serial line", replayed->classification);

    // Mark parity; a pseudo-terminal's driver takes the parity's kind but clears its enable
    // bit (and keeps 8 data bits), so only the kind reads back.
    termios line{};
    ASSERT_EQ(tcgetattr(m_vandrelLine.SlaveFd(), &line), 0);
    EXPECT_EQ(line.c_cflag & (CMSPAR | PARODD), static_cast<tcflag_t>(CMSPAR | PARODD))
        << "the Vandrel line's parity flags " << std::hex << line.c_cflag;

    // Every lap's $J on the serial line as on the TCP port.
    EXPECT_EQ(LapLines(m_scoreboardSerial), LapLines(*m_scoreboard))
        << "the $J lines of the serial line against the TCP port's";

    // The heartbeats carry the green flag.
    EXPECT_TRUE(m_scoreboard->WaitFor(
        [](const SorvaneLine& l) { return l.tag == "$F" && l.Text(4) == "Green "; }, 0,
        RaceSession::Wait()))
        << "no $F with the green flag\n" << m_scoreboard->Tail();
    EXPECT_TRUE(m_vandrel->WaitFor(
        [](const VandrelFrame& f) { return f.letter == 'H' && f.Field(0) == "G"; }, 0,
        RaceSession::Wait()))
        << "no H with the green flag\n" << m_vandrel->Tail();
    ExpectLapBursts(*m_scoreboard);
    ExpectBestAndLastLaps(*m_scoreboard, replayed->classification);
    ExpectRaceNamed(*m_scoreboard, *m_vandrel, m_vandrelSerial,
                    "Race " + std::string("pit-lane-best-in-pit-on"), replayed->classification);
    ExpectClasses(replayed->classification);
    ExpectHeartbeatsCounted(*m_vandrel);
    ExpectHeartbeatsCounted(*m_kds);
    ExpectTheClientLimit();
    ExpectASecondRaceToMoveTheFeeds();

    EXPECT_EQ(m_scoreboard->Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_scoreboardSerial.Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_vandrel->Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_vandrelSerial.Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_kds->Faults(), std::vector<std::string>{});
}

// Two classes race four laps started on the green flag, the operator shows yellow over the
// leader's third lap, and the leader's fourth crossing finishes the race. A split timeline
// and the section up to it go to the feeds.
TEST_F(FeedRaceTest, ClassesSectionsAndFlagsReachEveryFeed) {
    RaceCaseText race("classes-yellow-finish");
    race.Track(R"({"timelines": [
                     {"id": 257, "name": "Finish", "shortName": "SF", "flags": ["lapCounter"]},
                     {"id": 2561, "name": "Split", "shortName": "I1", "flags": ["sendToFeed"]}],
                   "sections": [{"id": 1, "name": "Sector 1", "entry": 257, "exit": 2561,
                                 "flags": 1}]})")
        .Run(R"({"flags": ["startOnFlag"], "finishMethod": "laps", "raceDistance": 4})");
    // Number, class, transponder, first crossing, lap time, time to the split on lap 0.
    struct Car {
        std::string number;
        std::string className;
        uint32_t transponder;
        double first;
        double lap;
        double split;
    };
    const std::vector<Car> cars = {{"7", "Senior", 101, 0.5, 5.0, 1.2},
                                   {"12", "Senior", 102, 0.8, 5.1, 1.3},
                                   {"33", "Jünior", 103, 1.1, 5.2, 1.4},
                                   {"44", "Jünior", 104, 1.4, 5.3, 1.5}};
    constexpr int kLaps = 4;
    const double g = LiveRace::Lead();
    std::map<std::string, std::vector<int64_t>> sectionTimes;
    std::map<std::string, std::vector<int64_t>> splitElapsed;
    uint32_t id = 1;
    for (const Car& car : cars) {
        race.Competitor(id++, car.number, car.transponder, car.className);
        for (int lap = 0; lap <= kLaps; ++lap) {
            const double crossing = g + car.first + car.lap * lap;
            race.Passing(crossing, car.transponder, kTimelineFinish);
            if (lap < kLaps) {
                const double split = crossing + car.split + 0.1 * lap;
                race.Passing(split, car.transponder, kTimelineSplit);
                sectionTimes[car.number].push_back(RaceCaseText::Us(split) -
                                                   RaceCaseText::Us(crossing));
                splitElapsed[car.number].push_back(RaceCaseText::Us(split) -
                                                   RaceCaseText::Us(g));
            }
        }
    }
    // The run's state through the race, for the heartbeats.
    for (double at = g; at < race.LastArrival() + 4.9; at += 0.25) {
        race.Snapshot(at);
    }
    ASSERT_NO_FATAL_FAILURE(
        m_race.Begin(race, {{1, kTimelineFinish}, {2, kTimelineSplit}}));

    // Yellow from the leader's second lap into his third.
    const double yellow = g + 8.0;
    const double green = g + 13.0;
    m_race.WaitForCaseTime(yellow);
    ASSERT_TRUE(m_race.SendFlag(yellow, kYellow, kNormal));
    m_race.WaitForCaseTime(green);
    ASSERT_TRUE(m_race.SendFlag(green, kGreen, kNormal));
    m_race.WaitForCaseTime(race.LastArrival());

    std::string why;
    const auto replayed = ReplayedRace::Play(m_race.ReplayCase(race), why);
    ASSERT_TRUE(replayed) << why;
    ASSERT_EQ(replayed->classification.size(), cars.size());

    ExpectStandings(*m_scoreboard, "scoreboard port", replayed->classification);
    ExpectStandings(m_scoreboardSerial, "scoreboard's serial line", replayed->classification);
    ExpectCompetitorRecords(*m_vandrel, "Vandrel port", replayed->classification);
    ExpectCompetitorRecords(*m_kds, "KDS port", replayed->classification);
    ExpectCompetitorRecords(m_vandrelSerial, "Vandrel serial line", replayed->classification);
    ExpectBestAndLastLaps(*m_scoreboard, replayed->classification);
    ExpectLapBursts(*m_scoreboard);
    ExpectRaceNamed(*m_scoreboard, *m_vandrel, m_vandrelSerial, "Race classes-yellow-finish",
                    replayed->classification);
    ExpectClasses(replayed->classification);
    ExpectHeartbeatsFollowTheFlags(replayed->states);
    ExpectHeartbeatsCounted(*m_vandrel);
    ExpectHeartbeatsCounted(*m_kds);
    ExpectSectionRecords(sectionTimes);
    ExpectTimelineRecords("I1", splitElapsed);

    EXPECT_EQ(m_scoreboard->Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_scoreboardSerial.Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_vandrel->Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_vandrelSerial.Faults(), std::vector<std::string>{});
    EXPECT_EQ(m_kds->Faults(), std::vector<std::string>{});
}

}  // namespace
