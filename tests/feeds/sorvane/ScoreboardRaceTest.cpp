// The scoreboard feed on a real race: the result engine replays a race case, the server's views
// reach the feed host's result-manager client through the loopback, and the feed writes its
// records to boards on its TCP port and to a serial line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/BaseRun.h"
#include "feeds/sorvane/OutputStreamSorvane.h"
#include "feeds/sorvane/ScoreboardFeed.h"
#include "tests/fakes/ResultManagerScript.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/sorvane/ScoreboardClient.h"
#include "tests/server/views/RaceRun.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/WaitUntil.h"

using namespace FeedMessageIds;
using namespace racerun;

namespace {

using Lines = std::vector<std::string>;

constexpr int kComPort = 9;
constexpr uint32_t kHoldFlag = 0x4000;
constexpr int64_t kStepUs = 200'000;

size_t CountStarting(const Lines& lines, const std::string& start) {
    size_t count = 0;
    for (const std::string& line : lines) {
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

// The last line that starts so; empty when none does.
std::string LastStarting(const Lines& lines, const std::string& start) {
    std::string last;
    for (const std::string& line : lines) {
        if (line.rfind(start, 0) == 0) {
            last = line;
        }
    }
    return last;
}

// The last $G line of each position.
std::map<std::string, std::string> LastStandings(const Lines& lines) {
    std::map<std::string, std::string> standings;
    for (const std::string& line : lines) {
        if (line.rfind("$G,", 0) == 0) {
            standings[line.substr(3, line.find(',', 3) - 3)] = line;
        }
    }
    return standings;
}

// The competitor records by number, and the class of each class number, as a board keeps them:
// a full resend tells the classes after the competitors that name them, so the board looks the
// names up once it has read everything.
struct Competitors {
    std::map<std::string, std::string> byNumber;
    std::map<std::string, std::string> classes;
    // A competitor record names a class number the board has not been told of.
    bool unknownClass = false;
};

Competitors ReadCompetitors(const Lines& lines) {
    Competitors read;
    std::map<std::string, std::string> competitorClass;
    for (const std::string& line : lines) {
        if (line.rfind("$C,", 0) == 0) {
            const size_t comma = line.find(',', 3);
            read.classes[line.substr(3, comma - 3)] = line.substr(comma + 1);
        } else if (line.rfind("$A,", 0) == 0) {
            const std::string number = line.substr(3, line.find(',', 3) - 3);
            read.byNumber[number] = line.substr(0, line.rfind(',') + 1);
            competitorClass[number] = line.substr(line.rfind(',') + 1);
        }
    }
    for (auto& [number, record] : read.byNumber) {
        const auto named = read.classes.find(competitorClass[number]);
        read.unknownClass = read.unknownClass || named == read.classes.end();
        record += named == read.classes.end() ? std::string() : named->second;
    }
    return read;
}

class ScoreboardRaceTest : public testing::Test {
protected:
    ScoreboardRaceTest() : m_race(NamedCase(), {}) {
        setenv(("TRAMOX_COM" + std::to_string(kComPort)).c_str(), m_line.SlavePath().c_str(), 1);
    }
    ~ScoreboardRaceTest() override {
        m_boards.clear();
        m_feed.reset();
        unsetenv(("TRAMOX_COM" + std::to_string(kComPort)).c_str());
    }

    // Three karts of a three-lap race finishing on laps, with the names and classes the
    // boards show.
    static RaceCase NamedCase() {
        RaceCase raceCase = ReadCase("lap-race-auto-finish");
        const char* names[][3] = {
            {"Anna", "Berg", "Pro"}, {"Ben", "Cole", "Am"}, {"Cleo", "Dahl", "Pro"}};
        for (size_t i = 0; i < raceCase.competitors.size() && i < 3; ++i) {
            raceCase.competitors[i].firstName = names[i][0];
            raceCase.competitors[i].lastName = names[i][1];
            raceCase.competitors[i].className = names[i][2];
        }
        return raceCase;
    }

    void SetUp() override {
        // The feed host's client also knows the run record, as module 32's does.
        m_runRecords.Connect({{RunId(), CBaseRun::kFlagStarted}});
        m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"},
                            {"DataFeed/Sorvane/TCPIPPort", "0"},
                            {"DataFeed/Sorvane/ComPort", std::to_string(kComPort)}});
        m_feed.reset(
            static_cast<CScoreboardFeed*>(CreateScoreboardFeed(m_host, m_client.Comm()).release()));
        ASSERT_TRUE(WaitUntil([&] { return Stream().IsListening(); }));
        AddBoard();
        m_feed->OpenRun(m_client.Comm().FindRun(RunId()));
        ASSERT_NE(m_feed->GetRun(), nullptr);
        m_race.Settle();
    }

    uint32_t RunId() const { return m_race.Case().run.id; }
    COutputStreamSorvane& Stream() { return *m_feed->GetSorvaneStream(); }
    ScoreboardClient& AddBoard() {
        m_boards.push_back(std::make_unique<ScoreboardClient>(Stream()));
        return *m_boards.back();
    }
    ScoreboardClient& Board() { return *m_boards.front(); }

    // The race goes on to the time, the feed stepping every 200 ms as its host does.
    void PlayUntil(int64_t end) {
        for (int64_t now = m_race.Clock().GetClockTimeUs(); now < end;) {
            now = std::min(now + kStepUs, end);
            m_race.PlayUntil(now);
            m_feed->OnTimer(200);
        }
    }

    // The run's flag word changes and the host tells the feed.
    void RunFlags(uint32_t flags) {
        m_runRecords.ModifyRun(RunId(), flags);
        CMessage hold(FEED_ScoreboardRunFlags, 32, 0, 0);
        m_feed->HandleMessage(FEED_ScoreboardRunFlags, hold);
    }

    // A console's settings: the feed's own as they are, with the feed's part given.
    void SetFeedSettings(uint8_t legacyMode, uint8_t autoRefreshMode, uint32_t interval) {
        CMessage request(FEED_ScoreboardSettings, 32, 0, 0);
        std::unique_ptr<CMessage> reply = m_feed->HandleMessage(FEED_ScoreboardSettings, request);
        ASSERT_NE(reply, nullptr);
        reply->Rewind();
        FeedCommonSettings common;
        SorvaneStreamSettings stream;
        ASSERT_TRUE(common.ReadFrom(*reply) && stream.ReadFrom(*reply));
        CMessage message(FEED_ScoreboardSetSettings, 32, 0, 0);
        common.WriteTo(message);
        stream.WriteTo(message);
        ScoreboardFeedSettings feed;
        feed.legacyMode = legacyMode;
        feed.autoRefreshMode = autoRefreshMode;
        feed.autoRefreshInterval = interval;
        feed.WriteTo(message);
        message.Rewind();
        m_feed->HandleMessage(FEED_ScoreboardSetSettings, message);
    }

    // What the serial line carried, once it holds all the parts.
    std::string SerialLineUntil(const std::vector<std::string>& parts) {
        const auto holdsAll = [&] {
            for (const std::string& part : parts) {
                if (m_serial.find(part) == std::string::npos) {
                    return false;
                }
            }
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!holdsAll() && std::chrono::steady_clock::now() < deadline) {
            m_serial += m_line.ReadAtLeast(1, std::chrono::seconds(1));
        }
        return m_serial;
    }

    PseudoTerminal m_line;
    RaceRun m_race;
    ViewLoopback::Client& m_client = m_race.Loopback().AddClient();
    ResultManagerScript m_runRecords{ViewLoopback::kServerComputer, [this](CMessage& message) {
                                         message.SetSource(ViewLoopback::kServerModule,
                                                           ViewLoopback::kServerProcess,
                                                           ViewLoopback::kServerComputer);
                                         m_client.Comm().HandleMessage(message);
                                     }};
    FeedHostModule m_host;
    std::unique_ptr<CScoreboardFeed> m_feed;
    std::vector<std::unique_ptr<ScoreboardClient>> m_boards;
    std::string m_serial;
};

TEST_F(ScoreboardRaceTest, TheBoardsFollowTheRaceToItsClassification) {
    const Lines opening = Board().Lines();
    ASSERT_FALSE(opening.empty());
    EXPECT_EQ(opening.front().rfind("$I,", 0), 0u) << "the time and date open the run";

    PlayUntil(m_race.Case().clockEnd);
    const Lines race = Board().Lines();

    // The case's classification: 7, 12 and 33 after three laps in 3:03, 3:09 and 3:20.
    const std::map<std::string, std::string> expected = {{"1", "$G,1,\"7\",3,\"00:03:03.000\""},
                                                         {"2", "$G,2,\"12\",3,\"00:03:09.000\""},
                                                         {"3", "$G,3,\"33\",3,\"00:03:20.000\""}};
    EXPECT_EQ(LastStandings(race), expected);

    // The case's competitors, each naming a class the board was told of.
    const Competitors competitors = ReadCompetitors(race);
    EXPECT_FALSE(competitors.unknownClass);
    EXPECT_EQ(competitors.byNumber,
              (std::map<std::string, std::string>{
                  {"\"7\"", "$A,\"7\",\"7\",101,\"Anna\",\"Berg\",\"\",\"Pro\""},
                  {"\"12\"", "$A,\"12\",\"12\",102,\"Ben\",\"Cole\",\"\",\"Am\""},
                  {"\"33\"", "$A,\"33\",\"33\",103,\"Cleo\",\"Dahl\",\"\",\"Pro\""}}));
    EXPECT_EQ(competitors.classes.size(), 2u) << "one number per class";

    // A second board connecting now gets everything at the feed's next step.
    ScoreboardClient& late = AddBoard();
    m_feed->OnTimer(200);
    const Lines resend = late.Lines();
    EXPECT_EQ(LastStandings(resend), expected);
    EXPECT_EQ(ReadCompetitors(resend).byNumber, competitors.byNumber);
    EXPECT_EQ(CountStarting(resend, "$B,"), 1u);
    EXPECT_EQ(CountStarting(resend, "$E,"), 2u);
    // The first board gets the resend too, once.
    EXPECT_EQ(LastStandings(Board().Lines()), expected);

    // The serial line carried the same standings.
    std::vector<std::string> parts;
    for (const auto& [position, line] : expected) {
        parts.push_back(line + "\r\n");
    }
    const std::string serial = SerialLineUntil(parts);
    for (const std::string& part : parts) {
        EXPECT_NE(serial.find(part), std::string::npos) << part;
    }
}

TEST_F(ScoreboardRaceTest, AHeldBoardGetsOnlyHeartbeatsAndCatchesUpWhenTheHoldEnds) {
    PlayUntil(At(10, 1, 50));
    Board().Lines();

    RunFlags(CBaseRun::kFlagStarted | kHoldFlag);
    // Everyone completes lap 2 during the hold.
    PlayUntil(At(10, 2, 20));
    const Lines held = Board().Lines();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(CountStarting(held, "$F,"), held.size()) << "only heartbeats while held";

    RunFlags(CBaseRun::kFlagStarted);
    const Lines after = Board().Lines();
    const std::map<std::string, std::string> standings = LastStandings(after);
    ASSERT_EQ(standings.size(), 3u);
    EXPECT_EQ(standings.at("1").rfind("$G,1,\"7\",2,", 0), 0u) << standings.at("1");
    EXPECT_EQ(standings.at("2").rfind("$G,2,\"12\",2,", 0), 0u) << standings.at("2");
    EXPECT_EQ(standings.at("3").rfind("$G,3,\"33\",2,", 0), 0u) << standings.at("3");
    EXPECT_EQ(ReadCompetitors(after).byNumber.size(), 3u);
}

TEST_F(ScoreboardRaceTest, LegacyModeShowsTheFinishAsGreenAndTheRefreshKeepsToTheClock) {
    // The finish flag is out; the leader's extra lap at 10:04:05 is still to come.
    PlayUntil(At(10, 3, 30));
    const Lines finish = Board().Lines();
    EXPECT_EQ(LastStarting(finish, "$F,"),
              "$F,9999,\"00:00:00\",\"10:03:20\",\"00:03:20\",\"Finish\"");

    SetFeedSettings(1, 0, 5);
    const Lines legacy = Board().Lines();
    ASSERT_FALSE(legacy.empty());
    EXPECT_EQ(legacy.front().rfind("$I,", 0), 0u) << "the time and date first";
    EXPECT_EQ(LastStandings(legacy).size(), 3u) << "everything again";
    EXPECT_FALSE(ReadCompetitors(legacy).unknownClass);
    EXPECT_EQ(ReadCompetitors(legacy).byNumber.size(), 3u);
    PlayUntil(At(10, 4, 10));
    const Lines extraLap = Board().Lines();
    // The heartbeat of the extra lap, as legacy boards read it.
    EXPECT_EQ(extraLap, Lines{"$F,0,\"00:00:00\",\"10:04:05\",\"00:04:05\",\"Green \""});

    // The automatic refresh every 5 s of the clock, the first at once (none was for long); a
    // board connecting in between gets its resend without moving the refresh.
    SetFeedSettings(1, 1, 5);
    Board().Lines();
    const int64_t start = m_race.Clock().GetClockTimeUs();
    std::vector<int64_t> resends;
    for (int64_t step = 1; step <= 51; ++step) {
        if (step == 15) {
            AddBoard();
        }
        PlayUntil(start + step * kStepUs);
        if (CountStarting(Board().Lines(), "$B,") != 0) {
            resends.push_back(step * kStepUs / 1000);
        }
    }
    EXPECT_EQ(resends, (std::vector<int64_t>{200, 3000, 5200, 10200}));
}

}  // namespace
