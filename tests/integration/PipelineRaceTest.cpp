// Races run end to end: the simulated appliance of a real timing server plays a race case's
// passings at their instants, the decoder manager reports them, the data manager stores them in
// the run, the result manager makes the laps, and a race console (real data store and clients
// on a kernel link) sets the race up, connects the appliance, gives the flags and follows the
// run's lap view. Laps take one to two seconds; the case's clock starts a few seconds after the
// test so that the race is set up before its first passing. Every lap row the console holds at
// the end is compared with the rows the race's rules give.
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseMergeCell.h"
#include "core/model/BaseRun.h"
#include "server/data/DMPassing.h"
#include "tests/integration/HeldPort.h"
#include "tests/integration/LiveRace.h"
#include "tests/integration/RaceSession.h"
#include "tests/integration/ReplayedRace.h"
#include "tests/integration/ResultsViewDifference.h"
#include "tests/integration/ViewRows.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestTimeScale.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Seconds of the case's clock before the first flag or passing.
const double kLead = LiveRace::Lead();
// Flag and finish kinds of the lap rows.
constexpr uint32_t kGreen = 1;
constexpr uint32_t kNormal = 0;
constexpr uint32_t kFinish = 2;
constexpr uint32_t kStop = 3;
constexpr uint32_t kKindDecoder = 0;
constexpr uint32_t kKindPhotocell = 1;
constexpr uint32_t kKindFlag = 4;
constexpr uint32_t kTimelineFinish = 257;
constexpr uint32_t kTimelinePitIn = 1281;
constexpr uint32_t kTimelinePitFinish = 1025;
constexpr uint32_t kTimelinePitOut = 1537;
// A merge cell's figure that holds no time.
constexpr int64_t kNoMergeTime = CBaseMergeCell::kNoTime;
// A lap row's mark of a passing in the pit lane.
constexpr uint32_t kPitMark = 0x800;

int64_t Us(double seconds) {
    return std::llround(seconds * 1e6);
}

// A row's field as a failure names it.
template <typename T>
std::string FieldText(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}
template <typename T>
std::string FieldText(const std::optional<T>& value) {
    return value ? FieldText(*value) : std::string("none");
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
    uint32_t timeline = kTimelineFinish;
    bool pit = false;
    std::optional<double> photocellTime;

    std::string Describe() const {
        std::string text =
            kind == kKindFlag
                ? "flag " + std::to_string(flag) + "/" + std::to_string(finish)
                : "transponder " + std::to_string(transponder) + " lap " + std::to_string(lap);
        text += " at " + std::to_string(time) + " s";
        if (lapTime) {
            text += ", lap time " + std::to_string(*lapTime) + " s";
        }
        if (elapsed) {
            text += ", elapsed " + std::to_string(*elapsed) + " s";
        }
        if (photocellTime) {
            text += ", photocell " + std::to_string(*photocellTime) + " s";
        }
        if (kind != kKindFlag) {
            text += ", timeline " + std::to_string(timeline) + (pit ? ", in the pit" : "");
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

// The crossings of the finish line of one car, seconds after the green flag at the lead.
void AddCrossings(RaceCaseText& race, uint32_t transponder, const std::vector<double>& times) {
    for (const double at : times) {
        race.Passing(kLead + at, transponder);
    }
}

// The rows of a race without a finish: every crossing a lap, timed from the green flag at the
// lead, in time order, after the green flag's row.
std::vector<ExpectedRow> PlainLaps(
    const std::vector<std::pair<uint32_t, std::vector<double>>>& cars) {
    std::vector<ExpectedRow> rows;
    for (const auto& [transponder, times] : cars) {
        for (size_t lap = 0; lap < times.size(); ++lap) {
            rows.push_back(
                Lap(transponder, kLead + times[lap], static_cast<uint32_t>(lap),
                    lap == 0 ? std::nullopt : std::optional<double>(times[lap] - times[lap - 1]),
                    times[lap]));
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ExpectedRow& a, const ExpectedRow& b) { return a.time < b.time; });
    rows.insert(rows.begin(), Flag(kLead, kGreen, kNormal));
    return rows;
}

// A transponder's crossing: its transponder and time on the case's clock.
using Crossing = std::pair<int64_t, int64_t>;

// The transponders' passings a case gives, in arrival order.
std::vector<Crossing> ArrivalOrder(
    const std::vector<std::pair<uint32_t, std::vector<double>>>& cars,
    const std::map<Crossing, double>& late = {}) {
    std::vector<std::pair<double, Crossing>> arrivals;
    for (const auto& [transponder, times] : cars) {
        for (const double at : times) {
            const Crossing crossing{transponder, RaceCaseText::Us(kLead + at)};
            const auto delay = late.find(crossing);
            arrivals.push_back({at + (delay != late.end() ? delay->second : 0), crossing});
        }
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Crossing> ordered;
    for (const auto& arrival : arrivals) {
        ordered.push_back(arrival.second);
    }
    return ordered;
}

class PipelineRaceTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << m_session.Transcripts();
        }
    }

    // A race of three cars whose server ends by the signal at a case time of 2.3 s and starts
    // again at 3.8 s; the console restores what the appliance held, and the race and the
    // passing file are checked against the race without the restart.
    // restoreAt: the race's time at which the held passings are restored; by default as soon
    // as the console has connected the appliance.
    void RestartMidRaceAndRestore(int signal, std::optional<double> restoreAt = std::nullopt) {
        const std::vector<std::pair<uint32_t, std::vector<double>>> cars = {
            {601, {0.5, 1.7, 2.9, 4.1, 5.3, 6.5, 7.7}},
            {602, {0.6, 1.9, 3.2, 4.5, 5.8, 7.1}},
            {603, {0.7, 2.1, 3.5, 4.9, 6.3, 7.7}}};
        RaceCaseText race("restart");
        race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
            .Run(R"({"flags": ["startOnFlag"]})")
            .Competitor(1, "61", 601)
            .Competitor(2, "62", 602)
            .Competitor(3, "63", 603);
        size_t passings = 0;
        for (const auto& [transponder, times] : cars) {
            AddCrossings(race, transponder, times);
            passings += times.size();
        }
        ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish}}));

        m_race.WaitForCaseTime(kLead + 2.3);
        ASSERT_EQ(m_session.StopServer(signal), signal == SIGKILL ? 128 + SIGKILL : 0)
            << "the server's exit status after signal " << signal;
        // The crossings of about a second and a half go by without a server.
        m_race.WaitForCaseTime(kLead + 3.8);
        std::string why;
        ASSERT_TRUE(m_session.StartServer(why)) << why;
        ASSERT_TRUE(m_session.StartConsole(why)) << why;
        ASSERT_TRUE(m_race.Tell("resume " + m_session.CaseFile() + " " +
                                std::to_string(m_race.StartUtc())));
        ASSERT_TRUE(m_race.Tell("appliance 1:257:0"));
        if (restoreAt) {
            m_race.WaitForCaseTime(kLead + *restoreAt);
        }
        const auto restored = m_race.Tell("restore");
        ASSERT_TRUE(restored);
        ASSERT_GE(restored->size(), 2u);
        EXPECT_NE((*restored)[1], "0") << "no held passing was restored";

        m_race.WaitForCaseTime(kLead + 7.7);
        const std::vector<ExpectedRow> expected = PlainLaps(cars);
        const std::vector<RaceRow> rows = RowsWhenAsExpected(expected);
        ExpectRows(rows, expected);
        // The replay of the same race without the restart.
        ExpectTheReplaysLaps(race, rows);

        // Every passing once in the file: the race's and the green flag, 60 bytes each after the
        // version word; the restored ones came after the live ones of the restart.
        ASSERT_EQ(m_session.StopServer(SIGTERM), 0);
        const auto size =
            std::filesystem::file_size(m_serverData.Path() / "Data" / "Passings.data");
        EXPECT_EQ(size, 4 + 60 * (passings + 1)) << "passings in the file after the race";
        std::vector<Crossing> file = FileCrossings();
        std::vector<Crossing> sent = ArrivalOrder(cars);
        std::sort(file.begin(), file.end());
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(file, sent) << "the file's transponder passings against the race's";
    }

    // The rows of the lap view once it holds `count` of them (the console says when), or as
    // they are after the time-out, for the comparison to name what is missing.
    std::vector<RaceRow> RowsWhenCount(size_t count) {
        const std::chrono::milliseconds timeout = RaceSession::Wait();
        std::string why;
        const bool complete =
            m_session.Tell("rows " + std::to_string(count), why, timeout).has_value();
        const auto dumped = m_session.Dump(why);
        EXPECT_TRUE(dumped) << why;
        if (!complete && dumped) {
            std::cerr << "the lap view holds " << dumped->size() << " rows, not " << count
                      << ", after " << timeout.count() << " ms\n";
        }
        return dumped.value_or(std::vector<RaceRow>{});
    }

    // What of the row is not as expected, field by field; empty when it is.
    static std::string Mismatch(const RaceRow& row, const ExpectedRow& want) {
        std::string text;
        const auto check = [&text](const char* field, const auto& arrived, const auto& expected) {
            if (arrived != expected) {
                text += (text.empty() ? "" : "; ") + std::string(field) + " " + FieldText(arrived) +
                        ", not " + FieldText(expected);
            }
        };
        check("kind", row.kind, want.kind);
        check("time", row.time, std::optional(RaceCaseText::Us(want.time)));
        check("flag", row.FlagKind(), want.flag);
        check("finish", row.FinishKind(), want.finish);
        if (want.kind == kKindFlag) {
            return text;
        }
        check("transponder", row.transponder, want.transponder);
        check("timeline", row.timeline, want.timeline);
        check("pit mark", (row.flags & kPitMark) != 0, want.pit);
        check("photocell time", row.photocellTime,
              want.photocellTime ? std::optional(RaceCaseText::Us(*want.photocellTime))
                                 : std::nullopt);
        if (want.kind != kKindDecoder) {
            return text;
        }
        check("lap", row.lap, want.lap);
        if (want.lapTime) {
            check("lap time", row.lapTime, std::optional(Us(*want.lapTime)));
        }
        if (want.elapsed) {
            check("elapsed", row.elapsed, std::optional(Us(*want.elapsed)));
        }
        return text;
    }

    static bool RowsAsExpected(const std::vector<RaceRow>& rows,
                               const std::vector<ExpectedRow>& expected) {
        if (rows.size() != expected.size()) {
            return false;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!Mismatch(rows[i], expected[i]).empty()) {
                return false;
            }
        }
        return true;
    }

    // The rows of the lap view once they are the expected ones, or as they are when no new lap
    // list has come for the wait. Passings that reach the server after later ones (restored
    // from the appliance after a restart, on a busy machine) count as they come, and the
    // recalculation that puts them in place follows a moment later with a new list (0x8003):
    // the count of rows is reached before that.
    std::vector<RaceRow> RowsWhenAsExpected(const std::vector<ExpectedRow>& expected) {
        std::string lastList;
        for (;;) {
            const size_t mark = m_session.Console().Mark();
            std::vector<RaceRow> rows = RowsWhenCount(expected.size());
            if (RowsAsExpected(rows, expected)) {
                return rows;
            }
            const auto list = m_session.Console().Expect(
                [&lastList](const std::vector<std::string>& words) {
                    return words.size() >= 3 && words[0] == "message" && words[1] == "0x8003" &&
                           words[words.size() - 2] == "at" && words.back() != lastList;
                },
                mark, RaceSession::Wait());
            if (!list) {
                return rows;
            }
            lastList = list->back();
        }
    }

    // Compares every row, in order, naming what was expected and what arrived.
    static void ExpectRows(const std::vector<RaceRow>& rows,
                           const std::vector<ExpectedRow>& expected) {
        ASSERT_EQ(rows.size(), expected.size()) << "lap rows at the console";
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(Mismatch(rows[i], expected[i]), "")
                << "row " << i << ": expected " << expected[i].Describe() << "; arrived "
                << rows[i].Describe();
        }
        // Every passing once: no row id twice.
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t j = i + 1; j < rows.size(); ++j) {
                EXPECT_NE(rows[i].id, rows[j].id) << "passing " << rows[i].id << " counted twice";
            }
        }
    }

    // Every passing of the server's passing file, in file order.
    std::vector<CDMPassing> FilePassings() const {
        std::ifstream file(m_serverData.Path() / "Data" / "Passings.data", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
        EXPECT_EQ((bytes.size() - 4) % CDMPassing::kRecordSize, 0u) << "a torn passing file";
        std::vector<CDMPassing> passings;
        for (size_t at = 4; at + CDMPassing::kRecordSize <= bytes.size();
             at += CDMPassing::kRecordSize) {
            CVxBuffer buffer(CDMPassing::kRecordSize);
            buffer.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data() + at),
                            CDMPassing::kRecordSize);
            buffer.Rewind();
            CDMPassing passing(0);
            EXPECT_TRUE(passing.Read(buffer));
            passings.push_back(passing);
        }
        return passings;
    }

    // A passing's time on the case's clock.
    int64_t CaseTime(const CDMPassing& passing) const {
        return passing.GetRtcTime() - m_race.StartUtc() + RaceCaseText::kClockStart;
    }

    // The transponders' passings of the server's passing file, in file order, on the case's
    // clock.
    std::vector<Crossing> FileCrossings() const {
        std::vector<Crossing> crossings;
        for (const CDMPassing& passing : FilePassings()) {
            if (passing.GetKind() == CDMPassing::kKindDecoder &&
                passing.GetTransponder() != CBasePassing::kNoTransponder) {
                crossings.emplace_back(passing.GetTransponder(), CaseTime(passing));
            }
        }
        return crossings;
    }

    // Every live passing once in the file, in the order it arrived.
    void ExpectFileInArrivalOrder(const std::vector<Crossing>& arrived) const {
        const std::vector<Crossing> file = FileCrossings();
        ASSERT_EQ(file.size(), arrived.size()) << "transponder passings in Passings.data";
        for (size_t i = 0; i < file.size(); ++i) {
            EXPECT_EQ(file[i], arrived[i])
                << "passing " << i << " of the file: expected transponder " << arrived[i].first
                << " at " << arrived[i].second << ", the file holds transponder " << file[i].first
                << " at " << file[i].second;
        }
    }

    // The console's lap rows equal the replay's laps of the same race: every lap row of the
    // replay has the console's row of the same passing (the same kind, transponder and time on
    // the case's clock) with the same figures, and the console has no other row. The flags the
    // engine wrote and the competitors' statuses arrived as the replay's commits say.
    void ExpectTheReplaysLaps(const RaceCaseText& race, const std::vector<RaceRow>& rows) {
        const RaceCase raceCase = m_race.ReplayCase(race);
        std::string why;
        const auto replayed = ReplayedRace::Play(raceCase, why);
        ASSERT_TRUE(replayed) << why;

        std::map<uint32_t, int32_t> competitorIds;
        std::map<uint32_t, uint8_t> statuses;
        for (const RaceCaseCompetitor& competitor : raceCase.competitors) {
            const auto id = m_race.CompetitorIds().find(competitor.number);
            ASSERT_NE(id, m_race.CompetitorIds().end())
                << "the server has no competitor numbered " << competitor.number;
            competitorIds[competitor.id] = static_cast<int32_t>(id->second);
            statuses[id->second] = competitor.status;
        }

        // The rows the view holds without a time (photocell passings paired with a
        // transponder's) arrived too.
        std::vector<RaceRow> received = rows;
        const auto held = m_session.Dump(why, true);
        ASSERT_TRUE(held) << why;
        received.insert(received.end(), held->begin(), held->end());

        // A passing is known by its kind, transponder and time; one without a time by its
        // photocell time.
        using Key = std::tuple<uint32_t, int64_t, bool, int64_t>;
        const auto key = [](uint32_t kind, int64_t transponder, std::optional<int64_t> time,
                            std::optional<int64_t> photocell) {
            return Key{kind, transponder, time.has_value(), time ? *time : photocell.value_or(-1)};
        };
        std::map<Key, const RaceRow*> arrived;
        for (const RaceRow& row : received) {
            EXPECT_TRUE(
                arrived.emplace(key(row.kind, row.transponder, row.time, row.photocellTime), &row)
                    .second)
                << "two rows of one passing at the console: " << row.Describe();
        }
        std::set<const RaceRow*> matched;
        for (const ReplayedRace::Lap& lap : replayed->laps) {
            const std::string what = "the replay's lap of passing " + std::to_string(lap.passing) +
                                     " (kind " + std::to_string(lap.kind) + ", transponder " +
                                     std::to_string(lap.transponder) + ", time " +
                                     std::to_string(lap.time.value_or(-1)) + ")";
            const auto found =
                arrived.find(key(lap.kind, lap.transponder, lap.time, lap.photocellTime));
            if (found == arrived.end()) {
                ADD_FAILURE() << what << " has no row at the console";
                continue;
            }
            const RaceRow& row = *found->second;
            matched.insert(&row);
            const std::string where = what + "; arrived " + row.Describe();
            const int32_t competitor = lap.competitor ? competitorIds[*lap.competitor] : -1;
            EXPECT_EQ(row.competitor, competitor) << "competitor of " << where;
            EXPECT_EQ(row.timeline, lap.timeline) << "timeline of " << where;
            EXPECT_EQ(row.lap, lap.lap) << "lap of " << where;
            EXPECT_EQ(row.leaderLaps, lap.leaderLaps) << "leader's laps of " << where;
            EXPECT_EQ(row.lapTime, lap.lapTime) << "lap time of " << where;
            EXPECT_EQ(row.elapsed, lap.elapsed) << "elapsed time of " << where;
            EXPECT_EQ(row.flags, lap.flags) << std::hex << "flag word of " << where;
            EXPECT_EQ(row.photocellTime, lap.photocellTime) << "photocell time of " << where;
        }
        for (const RaceRow& row : received) {
            EXPECT_TRUE(matched.count(&row) != 0)
                << "the console has a row the replay has not: " << row.Describe();
        }

        // The flags the engine wrote (the automatic finish flag, the operator's flags) are
        // stored by the server as written and are rows of the console at their times.
        static const std::vector<std::string> flagNames = {"warmup", "green", "yellow",
                                                           "notCountingYellow", "red"};
        static const std::vector<std::string> finishNames = {"normal", "white", "finish", "stop"};
        std::vector<std::pair<int64_t, uint32_t>> storedFlags;
        for (const CDMPassing& passing : FilePassings()) {
            if (passing.GetKind() == CDMPassing::kKindOther) {
                // A flag keeps its flag and finish kinds in its passing bits.
                storedFlags.emplace_back(CaseTime(passing), passing.GetPassingBits());
            }
        }
        std::vector<std::pair<int64_t, uint32_t>> writtenFlags;
        uint32_t runFlags = raceCase.run.flags;
        for (const ReplayedRace::Commit& commit : replayed->commits) {
            if (commit.kind == "competitor") {
                statuses[competitorIds[commit.id]] = static_cast<uint8_t>(commit.status);
            } else if (commit.kind == "run") {
                runFlags = commit.runFlags;
            }
            if (commit.kind != "passing" || commit.flag.empty()) {
                continue;
            }
            const auto flag = std::find(flagNames.begin(), flagNames.end(), commit.flag);
            const auto finish = std::find(finishNames.begin(), finishNames.end(), commit.finish);
            ASSERT_TRUE(flag != flagNames.end() && finish != finishNames.end())
                << "the replay wrote an unknown flag " << commit.flag << "/" << commit.finish;
            const auto finishKind = static_cast<uint32_t>(finish - finishNames.begin());
            writtenFlags.emplace_back(
                commit.time.value_or(-1),
                static_cast<uint32_t>(flag - flagNames.begin()) + 8 * finishKind);
            const bool shown = std::any_of(rows.begin(), rows.end(), [&](const RaceRow& row) {
                return row.kind == kKindFlag && row.time == commit.time &&
                       row.FinishKind() == finishKind;
            });
            EXPECT_TRUE(shown) << "the replay wrote the flag " << commit.flag << "/"
                               << commit.finish << " at " << commit.time.value_or(-1)
                               << "; no such row at the console";
        }
        std::sort(storedFlags.begin(), storedFlags.end());
        std::sort(writtenFlags.begin(), writtenFlags.end());
        EXPECT_EQ(storedFlags, writtenFlags)
            << "flags in the server's passing file (time, flag + 8 x finish) against the "
               "flags the replay wrote";
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const RaceRow& row) { return row.kind == kKindFlag; }),
                  static_cast<std::ptrdiff_t>(writtenFlags.size()))
            << "flag rows at the console against the flags the replay wrote";

        ExpectTheMergeRows(replayed->classification, competitorIds);
        ExpectTheResultsView(replayed->classification);

        // The run running or stopped (by a stop flag) and the competitors' statuses (not
        // finished after the stop) as the engine wrote them. The run's other flags are those
        // of the run record the console made, not the engine's.
        const auto answer = m_race.Tell("competitors");
        ASSERT_TRUE(answer);
        ASSERT_GE(answer->size(), 3u);
        EXPECT_EQ((std::stoul((*answer)[2]) & CBaseRun::kFlagStarted) != 0,
                  (runFlags & CBaseRun::kFlagStarted) != 0)
            << "the run running at the console (flags " << (*answer)[2]
            << ") against the replay's (flags " << runFlags << ")";
        for (size_t i = 3; i < answer->size(); ++i) {
            const std::string& pair = (*answer)[i];
            const size_t equals = pair.find('=');
            ASSERT_NE(equals, std::string::npos) << pair;
            const uint32_t id = static_cast<uint32_t>(std::stoul(pair.substr(0, equals)));
            const auto status = statuses.find(id);
            ASSERT_NE(status, statuses.end()) << "competitor " << id << " is not the race's";
            EXPECT_EQ(pair.substr(equals + 1), std::to_string(status->second))
                << "status of competitor " << id << " at the console against the replay's";
        }
    }

    // The run's results view, subscribed as a console does, holds the replay's classification.
    void ExpectTheResultsView(const std::vector<ReplayedRace::Classified>& classification) {
        const size_t mark = m_session.Console().Mark();
        ASSERT_TRUE(m_race.Tell("view lgView_Results UniqueID=" + std::to_string(m_race.RunId())));
        ViewRows view("lgView_Results");
        std::string difference;
        const bool agreed =
            AwaitResultsView(m_session.Console(), mark, classification, view, difference);
        EXPECT_TRUE(agreed) << "lgView_Results against the replay's classification:" << difference
                            << "\n"
                            << view.Describe();
        EXPECT_TRUE(m_race.Tell("unview lgView_Results"));
    }

    // The published rows of a race merge over the run, which the console asks to be calculated
    // and opens, equal the replay's classification: the same competitors in the same order,
    // with their positions, laps, total times and best laps.
    void ExpectTheMergeRows(const std::vector<ReplayedRace::Classified>& classification,
                            std::map<uint32_t, int32_t>& competitorIds) {
        const size_t mark = m_session.Console().Mark();
        const auto done = m_race.Tell("merge");
        ASSERT_TRUE(done);
        ASSERT_EQ(done->size(), 2u);
        const size_t count = std::stoul((*done)[1]);
        EXPECT_EQ(count, classification.size())
            << "rows of the race merge against the replay's classification";
        for (size_t i = 0; i < std::min(count, classification.size()); ++i) {
            const auto line = m_session.Console().Expect({"merge-row", std::to_string(i)}, mark);
            ASSERT_TRUE(line && line->size() == 7) << "merge row " << i << " does not read";
            const ReplayedRace::Classified& want = classification[i];
            const std::string where = "merge row " + std::to_string(i) + " (" + (*line)[2] + " " +
                                      (*line)[3] + " " + (*line)[4] + " " + (*line)[5] + " " +
                                      (*line)[6] + ") against the replay's competitor " +
                                      want.number;
            EXPECT_EQ((*line)[3], std::to_string(competitorIds[want.competitor]))
                << "competitor of " << where;
            EXPECT_EQ((*line)[2], std::to_string(want.position.value_or(0)))
                << "position of " << where;
            EXPECT_EQ((*line)[4], std::to_string(want.laps)) << "laps of " << where;
            EXPECT_EQ((*line)[5], std::to_string(want.totalTime.value_or(kNoMergeTime)))
                << "total time of " << where;
            EXPECT_EQ((*line)[6], std::to_string(want.bestLap.value_or(kNoMergeTime)))
                << "best lap of " << where;
        }
    }

    TempDir m_serverData;
    TempDir m_consoleData;
    HeldPort m_discovery{HeldPort::Kind::kSharedUdp};
    RaceSession m_session{m_serverData.Path(), m_consoleData.Path(), m_discovery.Port()};
    LiveRace m_race{m_session};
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
    const std::vector<std::pair<uint32_t, std::vector<double>>> cars = {
        {101, {0.5, 1.7, 2.8, 3.9, 5.2}},
        {102, {0.6, 1.9, 3.1, 4.3}},
        {103, {0.7, 2.1, 3.6, 5.0}},
        {104, {0.8, 2.5}}};
    for (const auto& [transponder, times] : cars) {
        AddCrossings(race, transponder, times);
    }
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish}}));

    m_race.WaitForCaseTime(g + 6.5);
    const size_t mark = m_session.Console().Mark();
    ASSERT_TRUE(m_race.SendFlag(g + 6.5, kGreen, kStop));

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
    const std::vector<RaceRow> rows = RowsWhenCount(expected.size());
    ExpectRows(rows, expected);

    // The retired car is not finished; the finishers are left as they were.
    const auto retired = m_session.Console().Expect(
        [](const std::vector<std::string>& words) {
            // "competitor <index> <number> status <status> ..." (more fields may follow)
            return words.size() >= 5 && words[0] == "competitor" && words[2] == "44" &&
                   words[3] == "status" && words[4] != "0";
        },
        mark, RaceSession::Wait());
    ASSERT_TRUE(retired) << "no status change of competitor 44 after the stop flag";
    EXPECT_EQ((*retired)[4], "2") << "competitor 44's status after the stop flag";
    ExpectFileInArrivalOrder(ArrivalOrder(cars));
    ExpectTheReplaysLaps(race, rows);

    // A start, a race and a stop leave the operator's log clean.
    EXPECT_EQ(m_session.StopServer(SIGTERM), 0);
    // Every module read what the others sent it: module 3 takes the data manager's report of
    // each change of its runs too.
    EXPECT_EQ(m_session.ServerLogLines("not implemented"), std::vector<std::string>{});
    // On its fresh data folder the data manager reports each list it finds without data.
    std::vector<std::string> errors = m_session.ServerLogLines("Error");
    std::erase_if(errors, [](const std::string& line) {
        return line.find("\tError loading ") != std::string::npos;
    });
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A race of four seconds started on the green flag. The leader (201) has done three laps when
// the time is up, so the target is lap 4: he finishes on it at 4.9 s, the finish flag 1 ms
// before; 203 and 202 finish on their next crossings, on their own lap counts, and later
// crossings count nothing.
TEST_F(PipelineRaceTest, TimedRaceFinishesOnTheLeadersLapAfterTheTime) {
    RaceCaseText race("timed-race");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"], "finishMethod": "time", "raceTime": "4"})")
        .Competitor(1, "21", 201)
        .Competitor(2, "22", 202)
        .Competitor(3, "23", 203);
    AddCrossings(race, 201, {0.5, 1.6, 2.7, 3.8, 4.9, 6.0});
    AddCrossings(race, 202, {0.6, 1.9, 3.2, 4.5, 5.8});
    AddCrossings(race, 203, {0.7, 2.2, 3.7, 5.2, 6.7});
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish}}));
    m_race.WaitForCaseTime(kLead + 6.7);

    const double g = kLead;
    const std::vector<ExpectedRow> expected = {
        Flag(g, kGreen, kNormal),
        Lap(201, g + 0.5, 0, std::nullopt, 0.5),
        Lap(202, g + 0.6, 0, std::nullopt, 0.6),
        Lap(203, g + 0.7, 0, std::nullopt, 0.7),
        Lap(201, g + 1.6, 1, 1.1, 1.6),
        Lap(202, g + 1.9, 1, 1.3, 1.9),
        Lap(203, g + 2.2, 1, 1.5, 2.2),
        Lap(201, g + 2.7, 2, 1.1, 2.7),
        Lap(202, g + 3.2, 2, 1.3, 3.2),
        Lap(203, g + 3.7, 2, 1.5, 3.7),
        Lap(201, g + 3.8, 3, 1.1, 3.8),
        Lap(202, g + 4.5, 3, 1.3, 4.5),
        Flag(g + 4.899, kGreen, kFinish),
        Lap(201, g + 4.9, 4, 1.1, 4.9, kFinish),
        Lap(203, g + 5.2, 3, 1.5, 5.2, kFinish),
        Lap(202, g + 5.8, 4, 1.3, 5.8, kFinish),
        Lap(201, g + 6.0, 4, 1.1, 4.9, kStop),
        Lap(203, g + 6.7, 3, 1.5, 5.2, kStop),
    };
    const std::vector<RaceRow> rows = RowsWhenCount(expected.size());
    ExpectRows(rows, expected);
    ExpectTheReplaysLaps(race, rows);
}

// Two passings reach the server late: 303's crossing of 2.0 s only at 4.0 s, after its next
// one, and its crossing of 4.6 s at 6.1 s, after the others' newer ones. Each is out of
// sequence and forces a recalculation that the console receives whole; the laps end in time
// order as if nothing had been late.
TEST_F(PipelineRaceTest, LatePassingsForceARecalculationThatPutsThemInPlace) {
    RaceCaseText race("late-passings");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        .Competitor(1, "31", 301)
        .Competitor(2, "32", 302)
        .Competitor(3, "33", 303);
    AddCrossings(race, 301, {0.5, 1.7, 2.9, 4.1, 5.3});
    AddCrossings(race, 302, {0.6, 1.9, 3.2, 4.5});
    race.Passing(kLead + 0.7, 303)
        .Passing(kLead + 2.0, 303, kTimelineFinish, 2.0)
        .Passing(kLead + 3.3, 303)
        .Passing(kLead + 4.6, 303, kTimelineFinish, 1.5);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish}}));

    // A recalculated lap list (0x8003) received after the late passing's arrival, other than
    // the one of the earlier late passing. The console's receipt times tell, not when this
    // thread looks: on a busy machine the list may be there before it does. A quarter second
    // of room for the server's clock against the console's, well after the arrivals before.
    const size_t mark = m_session.Console().Mark();
    std::string earlier;
    const auto recalculated = [&](double arrival) {
        const int64_t arrived = m_race.StartUtc() + Us(arrival - 0.25);
        const auto update = m_session.Console().Expect(
            [&](const std::vector<std::string>& words) {
                int64_t at = 0;
                return words.size() >= 3 && words[0] == "message" && words[1] == "0x8003" &&
                       words[words.size() - 2] == "at" && words.back() != earlier &&
                       std::from_chars(words.back().data(),
                                       words.back().data() + words.back().size(), at)
                               .ec == std::errc() &&
                       at >= arrived;
            },
            mark, RaceSession::Wait());
        EXPECT_TRUE(update) << "no recalculated lap list (0x8003) after the late passing of "
                            << arrival - kLead << " s";
        if (update) {
            earlier = update->back();
        }
    };
    recalculated(kLead + 4.0);
    recalculated(kLead + 6.1);

    const std::vector<std::pair<uint32_t, std::vector<double>>> cars = {
        {301, {0.5, 1.7, 2.9, 4.1, 5.3}}, {302, {0.6, 1.9, 3.2, 4.5}}, {303, {0.7, 2.0, 3.3, 4.6}}};
    const std::vector<RaceRow> rows = RowsWhenCount(14);
    ExpectRows(rows, PlainLaps(cars));
    // The file keeps the order of arrival, the late passings where they came.
    ExpectFileInArrivalOrder(ArrivalOrder(cars, {{{303, RaceCaseText::Us(kLead + 2.0)}, 2.0},
                                                 {{303, RaceCaseText::Us(kLead + 4.6)}, 1.5}}));
    ExpectTheReplaysLaps(race, rows);
}

// 401 drives through the pit lane on lap 2: pit entry, the pit lane's own finish line (a lap
// counter) and pit exit. The pit finish closes lap 2 with the pit mark; the entry and exit make
// no lap rows. 402 stays on the track.
TEST_F(PipelineRaceTest, PitLaneLapsCountAtThePitFinishWithThePitMark) {
    RaceCaseText race("pit-lane");
    race.Track(R"({"timelines": [
                     {"id": 257, "name": "Finish", "flags": ["lapCounter"], "order": 0},
                     {"id": 1281, "name": "Pit in", "flags": ["pitLane", "pitIn", "pitStop"],
                      "order": 1},
                     {"id": 1025, "name": "Pit finish", "flags": ["pitLane", "lapCounter"],
                      "order": 2},
                     {"id": 1537, "name": "Pit out", "flags": ["pitLane", "pitOut"], "order": 3}],
                   "sections": [{"id": 1, "name": "Pit", "entry": 1281, "exit": 1537,
                                 "flags": ["pitTime"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        .Competitor(1, "41", 401)
        .Competitor(2, "42", 402);
    AddCrossings(race, 401, {0.5, 1.7});
    race.Passing(kLead + 2.6, 401, kTimelinePitIn)
        .Passing(kLead + 2.8, 401, kTimelinePitFinish)
        .Passing(kLead + 3.1, 401, kTimelinePitOut);
    AddCrossings(race, 401, {4.0, 5.2});
    AddCrossings(race, 402, {0.6, 1.9, 3.25, 4.5, 5.8});
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish},
                                                {2, kTimelinePitIn},
                                                {3, kTimelinePitFinish},
                                                {4, kTimelinePitOut}}));
    m_race.WaitForCaseTime(kLead + 5.8);

    std::vector<ExpectedRow> expected =
        PlainLaps({{401, {0.5, 1.7, 2.8, 4.0, 5.2}}, {402, {0.6, 1.9, 3.25, 4.5, 5.8}}});
    for (ExpectedRow& row : expected) {
        if (row.transponder == 401 && row.lap == 2) {
            row.timeline = kTimelinePitFinish;
            row.pit = true;
        }
    }
    const std::vector<RaceRow> rows = RowsWhenCount(expected.size());
    ExpectRows(rows, expected);
    ExpectTheReplaysLaps(race, rows);
}

// A photocell beside the finish loop, wired to input 1 of the loop's decoder: within the
// separation (100 ms) it gives the transponder's lap its photocell time, before or after the
// transponder; alone it becomes a row of its own once it has left the pairing window. Lap
// times stay those of the transponders.
TEST_F(PipelineRaceTest, PhotocellPairsWithTheTransponderAndALoneOneStandsAlone) {
    RaceCaseText race("photocell");
    race.Track(R"({"photocellTimeoutMs": 1000, "photocellSeparationMs": 100,
                   "timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        .Competitor(1, "51", 501)
        .Competitor(2, "52", 502);
    AddCrossings(race, 501, {0.5, 1.75, 3.3});
    AddCrossings(race, 502, {0.6, 1.9, 3.4});
    race.Photocell(kLead + 1.7).Photocell(kLead + 1.95).Photocell(kLead + 3.0);
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish, 1}}));
    m_race.WaitForCaseTime(kLead + 3.4);

    std::vector<ExpectedRow> expected =
        PlainLaps({{501, {0.5, 1.75, 3.3}}, {502, {0.6, 1.9, 3.4}}});
    for (ExpectedRow& row : expected) {
        if (row.transponder == 501 && row.lap == 1) {
            row.photocellTime = kLead + 1.7;
        } else if (row.transponder == 502 && row.lap == 1) {
            row.photocellTime = kLead + 1.95;
        }
    }
    ExpectedRow lone;
    lone.kind = kKindPhotocell;
    // The decoder manager reports a photocell's passing with transponder 0.
    lone.transponder = 0;
    lone.time = kLead + 3.0;
    lone.photocellTime = kLead + 3.0;
    expected.insert(std::find_if(expected.begin(), expected.end(),
                                 [](const ExpectedRow& row) { return row.time > kLead + 3.0; }),
                    lone);
    const std::vector<RaceRow> rows = RowsWhenCount(expected.size());
    ExpectRows(rows, expected);
    ExpectTheReplaysLaps(race, rows);
}

// Two consoles subscribe the run's results view with equal parameters: the server makes one
// view, and both receive the same rows. Killed, one console leaves the view to the other, which
// follows the race to the replay's classification; when that one ends its subscription the
// server deletes the view and holds none.
TEST_F(PipelineRaceTest, TwoConsolesShareOneResultsViewThatEndsWithTheLastOfThem) {
    RaceCaseText race("shared-view");
    race.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        .Competitor(1, "81", 801)
        .Competitor(2, "82", 802)
        .Competitor(3, "83", 803);
    AddCrossings(race, 801, {0.5, 1.7, 2.9, 4.1, 5.3, 6.5});
    AddCrossings(race, 802, {0.6, 1.9, 3.2, 4.5, 5.8});
    AddCrossings(race, 803, {0.7, 2.1, 3.5, 4.9, 6.3});
    ASSERT_NO_FATAL_FAILURE(m_race.Begin(race, {{1, kTimelineFinish}}));
    std::string why;
    PeerProcess* watcher = m_session.StartWatchingConsole(why);
    ASSERT_NE(watcher, nullptr) << why;

    // The feeds of module 32 hold views of the run of their own, made as it starts, before the
    // consoles' view.
    const auto created = [&] { return m_session.ServerLogLines("Created view lgView_Results"); };
    ASSERT_TRUE(WaitUntil(
        [&] { return !m_session.ServerLogLines("Created view lgView_Announcements").empty(); },
        RaceSession::Wait()))
        << "the feeds made no views of the run";
    const size_t before = created().size();

    const std::string subscribe =
        "view lgView_Results UniqueID=" + std::to_string(m_race.RunId()) + ",ShowDNF=1";
    const size_t operatorMark = m_session.Console().Mark();
    const size_t watcherMark = watcher->Mark();
    ASSERT_TRUE(m_race.Tell(subscribe));
    ASSERT_TRUE(RaceSession::Tell(*watcher, subscribe, why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return created().size() > before; }, RaceSession::Wait()))
        << "no view created in the server's log";

    // Halfway through the race both hold the same rows. The tables are compared, not the
    // updates that built them: the console that subscribed first may have had a refresh of the
    // whole view (the start's recalculation) before the other subscribed.
    m_race.WaitForCaseTime(kLead + 3.3);
    const auto table = [](PeerProcess& console, size_t from) {
        ViewRows rows("lgView_Results");
        console.Expect(
            [&](const std::vector<std::string>& words) {
                rows.Take(words);
                return false;
            },
            from, std::chrono::milliseconds(0));
        return rows;
    };
    // Every car has crossed the line by then.
    const auto raced = [](const ViewRows& rows) {
        return rows.Rows().size() == 3 &&
               std::all_of(rows.Rows().begin(), rows.Rows().end(), [](const auto& row) {
                   return ViewRows::Value(row.second, "lgHeader_HasPassings") == "1";
               });
    };
    ViewRows operatorRows("lgView_Results");
    ViewRows watcherRows("lgView_Results");
    EXPECT_TRUE(WaitUntil(
        [&] {
            operatorRows = table(m_session.Console(), operatorMark);
            watcherRows = table(*watcher, watcherMark);
            return raced(operatorRows) && operatorRows.Rows() == watcherRows.Rows();
        },
        RaceSession::Wait()))
        << "the consoles' rows differ; the operator's " << operatorRows.Describe()
        << "\nthe watching one's " << watcherRows.Describe();
    const std::vector<std::string> made = created();
    ASSERT_EQ(made.size(), before + 1) << "views created for two equal subscriptions";
    // "Created view lgView_Results (<n> views held)"
    const std::string& line = made.back();
    const size_t count = line.find('(', line.find("Created view"));
    ASSERT_NE(count, std::string::npos) << line;
    const int held = std::stoi(line.substr(count + 1));

    const size_t killed = m_session.Console().Mark();
    // A crossing still to come updates the view the operator's console holds alone; on a slow
    // machine (a sanitizer's build) the race may be over by the time the rows agreed.
    const bool crossingsToCome = LiveRace::NowUtc() - m_race.StartUtc() < Us(kLead + 6.5);
    watcher->Process().Kill(SIGKILL);
    watcher->Process().Wait(RaceSession::Wait());

    // The operator's console follows the race to its end.
    const auto replayed = ReplayedRace::Play(m_race.ReplayCase(race), why);
    ASSERT_TRUE(replayed) << why;
    ViewRows view("lgView_Results");
    std::string difference;
    const bool agreed = AwaitResultsView(m_session.Console(), operatorMark,
                                         replayed->classification, view, difference);
    EXPECT_TRUE(agreed) << "lgView_Results against the replay's classification:" << difference
                        << "\n"
                        << view.Describe();
    if (crossingsToCome) {
        EXPECT_TRUE(m_session.Console().Expect({"view-row", "lgView_Results"}, killed,
                                               std::chrono::milliseconds(0)))
            << "no update after the watching console was killed";
    }
    EXPECT_EQ(m_session.ServerLogLines("Deleted view lgView_Results"), std::vector<std::string>{})
        << "the view went with one of its two consoles";

    ASSERT_TRUE(m_race.Tell("unview lgView_Results"));
    const std::string deleted =
        "Deleted view lgView_Results (" + std::to_string(held - 1) + " views held)";
    EXPECT_TRUE(
        WaitUntil([&] { return !m_session.ServerLogLines(deleted).empty(); }, RaceSession::Wait()))
        << "no \"" << deleted << "\" in the server's log after the last subscription ended";
}

// The server ends in the middle of the race (stopped, or killed) and starts again a moment
// later; the appliance keeps the passings of the time between. A console started again finds
// the run, connects the appliance and restores the held passings the run lacks: the laps are
// those of the same race without the restart, and the passing file holds every passing once.
TEST_F(PipelineRaceTest, PassingsOfARestartAreRestoredFromTheAppliance) {
    RestartMidRaceAndRestore(SIGTERM);
}

// Restored only after the live passings of the race's last laps came in, the held passings
// are older than laps already counted: the run recalculates and they take their places.
TEST_F(PipelineRaceTest, PassingsRestoredAfterLaterOnesTakeTheirPlaces) {
    RestartMidRaceAndRestore(SIGTERM, 7.5);
}

// Killed, the server saves nothing on its way out: what it needs to restore the held passings
// (the decoders on their timelines) must already be in its files.
TEST_F(PipelineRaceTest, PassingsHeldAcrossAKillAreRestoredFromTheAppliance) {
    RestartMidRaceAndRestore(SIGKILL);
}

}  // namespace
