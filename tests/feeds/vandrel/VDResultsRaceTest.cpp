// The result and entry records of a real race: the server's result and competitor views on a
// result table fed by the replay's data manager stand-in, mirrored by a feed host's
// result-manager client, read by a multi-loop client on the stream's TCP port.
#include "feeds/vandrel/VDResults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"
#include "feeds/stream/FeedText.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/feeds/vandrel/VandrelRace.h"

namespace {

using namespace racerun;
using Fields = std::vector<std::string>;

const std::string kBar = "\xA6";

// The feed host's data: the case's run, a race.
void LoadRun(ViewLoopback::Client& client, const RaceCase& raceCase) {
    ServerForms::FullDataSet set;
    set.events = {{0x80000001, "Club race"}};
    set.runs = {{raceCase.run.id, raceCase.run.flags}};
    CMessage message(DM_ConnectAck, client.GetModule(), client.GetProcess(), client.GetComputer());
    message.SetSource(ViewLoopback::kServerModule, ViewLoopback::kServerProcess,
                      ViewLoopback::kServerComputer);
    set.WriteTo(message);
    message.Rewind();
    client.Comm().HandleMessage(message);
    CRun* run = client.Comm().FindRun(raceCase.run.id);
    ASSERT_NE(run, nullptr);
    run->SetType(raceCase.run.type);
}

// Kart 2 starts from the pit lane and wins in 3:04; kart 1 stops in the pit once, untimed, and
// finishes second in 3:05 with the best lap of 1:00.
TEST(VDResultsRaceTest, EachCompetitorsLastResultRecordIsItsClassification) {
    VandrelRace feed("pit-stop-untimed");
    RaceRun& race = feed.Race();
    LoadRun(feed.FeedHost(), race.Case());
    ASSERT_TRUE(feed.Listen());

    CVDResults results(feed.FeedHost().Comm(), feed.Stream());
    results.AttachRun(race.Case().run.id);
    race.Settle();
    std::map<std::string, Fields> lastResult;  // by row id
    std::map<std::string, Fields> entries;     // by row id
    const auto collect = [&] {
        for (const std::string& line : feed.Client().Lines()) {
            const Fields fields = SplitFields(line, kBar);
            if (fields[0] == "$C") {
                lastResult[fields[6]] = fields;
            } else if (fields[0] == "$E") {
                entries[fields[5]] = fields;
            }
        }
    };
    for (int64_t at = At(10, 0, 0); at <= At(10, 3, 30); at += kSecond) {
        race.PlayUntil(at);
        results.OnTick(200);
        collect();
    }

    struct Expected {
        const char* rowId;
        const char* number;
        uint32_t position;
        const char* laps;
        int64_t total;
        int64_t best;
        const char* pitStops;
    };
    const Expected expected[] = {
        {"2", "2", 1, "3", 184 * kSecond, 61 * kSecond, "0"},
        {"1", "1", 2, "3", 185 * kSecond, 60 * kSecond, "1"},
    };
    ASSERT_EQ(lastResult.size(), 2u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.number);
        ASSERT_EQ(lastResult.count(e.rowId), 1u);
        const Fields& c = lastResult[e.rowId];
        ASSERT_EQ(c.size(), 25u) << "frame, 21 fields, no driver";
        EXPECT_EQ(std::stoul(c[4], nullptr, 16) & 0xFFFF, e.position);
        EXPECT_EQ(c[5], e.number);
        EXPECT_EQ(c[7], e.laps);
        EXPECT_EQ(c[2], FormatHex(static_cast<int32_t>((std::stoul(e.rowId, nullptr, 16) << 16) |
                                                       std::stoul(e.laps, nullptr, 16))));
        EXPECT_EQ(c[8], FormatHexTime(e.total, true));
        EXPECT_EQ(c[11], FormatHexTime(e.best, true));
        EXPECT_EQ(c[18], c[11]);
        EXPECT_EQ(c[17], c[4]);
        EXPECT_EQ(c[21], e.pitStops);
    }
    // The leader's difference and gap are unset: "0" and "0".
    EXPECT_EQ(Fields(lastResult["2"].begin() + 13, lastResult["2"].begin() + 17),
              (Fields{"0", "0", "0", "0"}));
    EXPECT_EQ(lastResult["1"][13], FormatHexTime(kSecond, true));

    // One entry per competitor, the row id twice.
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& [rowId, e] : entries) {
        EXPECT_EQ(e[2], rowId);
        EXPECT_EQ(e[4], rowId) << "the number";
        EXPECT_EQ(e[e.size() - 2], rowId);
    }
}

}  // namespace
