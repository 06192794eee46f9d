/*
 * Plays a race case through the replay and turns the JSON text it returns into plain values for
 * comparison. Every snapshot contributes one state, while laps, commits and classification come
 * from the last snapshot alone. Text that does not read, or a lap kind with an unknown name, ends
 * the work with a reason and no race, so a caller does not get a part-filled one.
 */
#include "tests/integration/ReplayedRace.h"

#include "server/replay/RaceReplay.h"

#include <json/json.h>

#include <array>
#include <memory>

namespace {

// The position in the table is the kind's number, "manual" being 3 and "camera" 6, so entries must
// keep their places.
constexpr std::array<const char*, 8> kKinds = {"decoder", "photocell1", "photocell2", "manual",
                                               "flag",    "",           "camera",     ""};

// Keeps "no time" apart from time zero: null, which is also what a missing member reads as, gives
// nothing, while 0 gives 0.
std::optional<int64_t> Time(const Json::Value& value) {
    if (!value.isIntegral()) {
        return std::nullopt;
    }
    return value.asInt64();
}

}  // namespace

std::optional<uint32_t> ReplayedRace::KindNumber(const std::string& name) {
    for (uint32_t kind = 0; kind < kKinds.size(); ++kind) {
        // An empty name is refused before the comparison, so it matches no entry of the table.
        if (!name.empty() && name == kKinds[kind]) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<ReplayedRace> ReplayedRace::Play(const RaceCase& raceCase, std::string& why) {
    const CRaceReplay::Result result = CRaceReplay::Run(raceCase, {});
    Json::Value document;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    // The check for an empty array also protects the index below, where an unsigned size of 0
    // minus 1 would wrap around. When the text parses but has no snapshots, the reason may end
    // without a parser message.
    if (!reader->parse(result.text.data(), result.text.data() + result.text.size(), &document,
                       &error) ||
        !document["snapshots"].isArray() || document["snapshots"].empty()) {
        why = "the replay's output does not read: " + error;
        return std::nullopt;
    }
    // A reference into the document, which therefore has to stay unchanged until the loops below
    // are done.
    const Json::Value& last = document["snapshots"][document["snapshots"].size() - 1];

    ReplayedRace race;
    for (const Json::Value& snapshot : document["snapshots"]) {
        const Json::Value& run = snapshot["run"];
        // The values are matched to the state's members by position, so their order must follow
        // its declaration.
        race.states.push_back({snapshot["at"].asInt64(), run["lapsToGo"].asInt(),
                               run["currentFlag"]["flag"].asString(),
                               run["currentFlag"]["finish"].asString()});
    }
    for (const Json::Value& entry : last["laps"]) {
        Lap lap;
        lap.passing = entry["passing"].asUInt();
        if (!entry["competitor"].isNull()) {
            lap.competitor = entry["competitor"].asUInt();
        }
        // No transponder is -1, as in RaceRow, so that 0 remains an ordinary value.
        lap.transponder = entry["transponder"].isNull() ? -1 : entry["transponder"].asInt64();
        lap.timeline = entry["timeline"].asUInt();
        // The kind may come as a name or as a number: "photocell2" is looked up and gives 2, while
        // a number is taken as it is, without a check against the table.
        const auto kind = entry["kind"].isString() ? KindNumber(entry["kind"].asString())
                                                   : std::optional(entry["kind"].asUInt());
        if (!kind) {
            why = "lap of passing " + std::to_string(lap.passing) + " has an unknown kind";
            return std::nullopt;
        }
        lap.kind = *kind;
        lap.time = Time(entry["time"]);
        lap.lap = entry["lap"].asUInt();
        lap.leaderLaps = entry["leaderLaps"].asUInt();
        lap.lapTime = Time(entry["lapTime"]);
        lap.elapsed = Time(entry["elapsed"]);
        lap.flags = entry["flags"].asUInt();
        lap.removed = entry["removed"].asBool();
        lap.photocellTime = Time(entry["photocellTime"]);
        race.laps.push_back(lap);
    }
    for (const Json::Value& entry : last["commits"]) {
        Commit commit;
        commit.at = entry["at"].asInt64();
        commit.kind = entry["kind"].asString();
        // Fields a commit does not carry become 0 or an empty text, so an absent id and an id of 0
        // look the same afterwards.
        commit.id = entry.isMember("id") ? entry["id"].asUInt() : 0;
        commit.time = Time(entry["time"]);
        commit.flag = entry["flag"].isString() ? entry["flag"].asString() : "";
        commit.finish = entry["finish"].isString() ? entry["finish"].asString() : "";
        commit.status = entry.isMember("status") ? entry["status"].asUInt() : 0;
        commit.runFlags = entry.isMember("flags") ? entry["flags"].asUInt() : 0;
        race.commits.push_back(commit);
    }
    for (const Json::Value& entry : last["classification"]) {
        Classified row;
        // A null position leaves the row's default in place, and the rows keep the order of the
        // replay's output.
        if (!entry["position"].isNull()) {
            row.position = entry["position"].asUInt();
        }
        row.competitor = entry["competitor"].asUInt();
        row.number = entry["number"].asString();
        row.className = entry["class"].asString();
        row.laps = entry["laps"].asUInt();
        row.totalTime = Time(entry["totalTime"]);
        row.bestLap = Time(entry["bestLap"]);
        row.bestLapNumber = entry["bestLapNumber"].asUInt();
        row.lastLap = Time(entry["lastLap"]);
        row.status = entry["status"].asUInt();
        race.classification.push_back(row);
    }
    return race;
}
