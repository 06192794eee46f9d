/*
 * Turns the state of a result table and a replay store into one JSON document. The constructor
 * opens the document and its snapshots array, each Snapshot call appends an element, and Finish
 * closes both, so the calls must come in that order. The section methods are static and write to
 * the writer they are given, which lets Figures produce the classification and laps apart from the
 * document. Small helpers turn markers for missing values into null and numeric kinds into names.
 */
#include "server/replay/RaceResultWriter.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

#include <array>

namespace {

constexpr int64_t kNoTime = CResultTable::kNoTime;

// The marker has to be caught here, or it would appear in the document as a real number of
// microseconds.
void Time(CJsonTextWriter& json, const char* key, int64_t value) {
    json.Key(key);
    if (value == kNoTime) {
        json.Null();
    } else {
        json.Int(value);
    }
}

void Int(CJsonTextWriter& json, const char* key, int64_t value) {
    json.Key(key);
    json.Int(value);
}

// A name of the table, or the number where the table has none.
template <size_t N>
void Name(CJsonTextWriter& json, const char* key, const std::array<const char*, N>& names,
          uint32_t value) {
    // The size test comes first so that an unknown value never indexes past the table. With
    // kKinds, 1 gives "photocell1", while 5 (an empty slot) and 9 (past the end) are written as
    // the numbers 5 and 9.
    json.Key(key);
    if (value < N && names[value] != nullptr) {
        json.String(names[value]);
    } else {
        json.Int(value);
    }
}

// The index is the passing kind, so the order is fixed; the empty slot at 5 keeps "camera" at 6.
constexpr std::array<const char*, 8> kKinds = {"decoder", "photocell1", "photocell2", "manual",
                                               "flag",    nullptr,      "camera",     nullptr};
// Indexed by flag kind. A commit's flag is cut from three bits, so 5 to 7 can occur there and come
// out as numbers.
constexpr std::array<const char*, 5> kFlags = {"warmup", "green", "yellow", "notCountingYellow",
                                               "red"};
// Indexed by finish kind; the four names cover every value of the two bits a commit holds it in.
constexpr std::array<const char*, 4> kFinishes = {"normal", "white", "finish", "stop"};

bool IsRace(const CResultTable& table) {
    return table.GetType() == CBaseRun::kTypeRace;
}

// A difference as the engine holds it: the lap count above bit 48 and the time part below.
void Gap(CJsonTextWriter& json, const char* key, int64_t difference) {
    // The marker is tested before the split, since cutting it into a lap part and a time part
    // would give meaningless figures. Two laps and 1.5 seconds, held as (2 << 48) | 1500000, are
    // written as laps 2 and time 1500000.
    json.Key(key);
    json.BeginObject();
    if (difference == kNoTime) {
        Int(json, "laps", 0);
        json.Key("time");
        json.Null();
    } else {
        Int(json, "laps", CResultTable::LapPart(difference));
        Int(json, "time", difference & CResultTable::kTimePartMask);
    }
    json.EndObject();
}

}  // namespace

// Leaves the object and the snapshots array open for the Snapshot calls that follow. The stream is
// not owned and must outlive the call to Finish.
CRaceResultWriter::CRaceResultWriter(const std::string& caseName, std::ostream* stream)
    : m_stream(stream) {
    m_json.StreamTo(stream);
    m_json.BeginObject();
    m_json.Key("format");
    m_json.String("tramox-race-result/1");
    m_json.Key("case");
    m_json.String(caseName);
    m_json.Key("snapshots");
    m_json.BeginArray();
}

// Closes the array and the object the constructor opened, so it may be called only once and after
// the last Snapshot.
std::string CRaceResultWriter::Finish() {
    m_json.EndArray();
    m_json.EndObject();
    std::string text = m_json.TakeText();
    text += '\n';
    if (m_stream != nullptr) {
        m_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
        // The stream belongs to the caller and may stay open, so the end of the document is pushed
        // out now.
        m_stream->flush();
        return {};
    }
    return text;
}

// Adds one element to the open array, in the order of the calls. Neither the log nor the store's
// commits are cleared here, so entries still held by them are written again in the next snapshot.
void CRaceResultWriter::Snapshot(int64_t at, const CResultTable& table,
                                 const CRaceReplayStore& store,
                                 const std::vector<RaceReplayLogLine>& log) {
    m_json.BeginObject();
    Int(m_json, "at", at);
    m_json.Key("run");
    Run(m_json, table);
    Classification(m_json, table, store);
    Laps(m_json, table);
    Unrelated(m_json, table);
    m_json.Key("log");
    m_json.BeginArray();
    for (const RaceReplayLogLine& line : log) {
        m_json.BeginObject();
        Int(m_json, "at", line.at);
        m_json.Key("category");
        m_json.String(line.category);
        m_json.Key("text");
        m_json.String(line.text);
        m_json.EndObject();
    }
    m_json.EndArray();
    Commits(m_json, store);
    m_json.EndObject();
}

// Wraps the two sections in an object of their own because each writes a key and needs an open
// object around it. Sharing them with Snapshot keeps both layouts the same.
void CRaceResultWriter::Figures(CJsonTextWriter& json, const CResultTable& table,
                                const CRaceReplayStore& store) {
    json.BeginObject();
    Classification(json, table, store);
    Laps(json, table);
    json.EndObject();
}

void CRaceResultWriter::Run(CJsonTextWriter& json, const CResultTable& table) {
    json.BeginObject();
    json.Key("running");
    json.Bool(table.HasFlag(CBaseRun::kFlagStarted));
    // Read once and handed to GetTimeToGo below, so that both figures rest on the same elapsed
    // time.
    const int64_t elapsed = table.GetElapsedTime();
    Time(json, "elapsed", elapsed);
    Int(json, "lapsToGo", table.GetLapsToGo());
    Time(json, "timeToGo", table.GetTimeToGo(elapsed));
    Int(json, "leaderLaps", table.GetLeaderLaps());
    json.Key("currentFlag");
    json.BeginObject();
    const CLapRow* flag = table.GetCurrentFlagRow();
    // Without a current flag row both kinds fall back to 0, which gives "warmup" and "normal".
    Name(json, "flag", kFlags, flag != nullptr ? flag->GetFlagKind() : 0);
    Name(json, "finish", kFinishes, flag != nullptr ? flag->GetFinishKind() : 0);
    json.EndObject();
    Int(json, "flagCount", static_cast<int64_t>(table.GetFlagRows().size()));
    Int(json, "greenLaps", table.GetFlagLaps(CLapRow::kGreen));
    Int(json, "yellowLaps", table.GetFlagLaps(CLapRow::kYellow));
    Int(json, "yellowCount", table.GetFlagCount(CLapRow::kYellow));
    Time(json, "greenTime", table.GetFlagDuration(CLapRow::kGreen));
    Time(json, "yellowTime", table.GetFlagDuration(CLapRow::kYellow));
    Time(json, "redTime", table.GetFlagDuration(CLapRow::kRed));
    json.Key("classificationText");
    json.String(table.GetClassificationText());
    Time(json, "classificationThreshold", table.GetClassificationThreshold());
    json.EndObject();
}

void CRaceResultWriter::Classification(CJsonTextWriter& json, const CResultTable& table,
                                       const CRaceReplayStore& store) {
    // A race is ranked by the overall order, every other run type by best lap. The chosen kind
    // must be used for the rows, the positions and the gaps alike, or a position from one ranking
    // would stand beside a gap from another.
    const bool race = IsRace(table);
    const int kind = race ? CResultRow::kOverall : CResultRow::kOverallBestLap;
    const int classKind = race ? CResultRow::kClass : CResultRow::kClassBestLap;
    json.Key("classification");
    json.BeginArray();
    // When the table has no row list for this kind, the member is still written, as an empty
    // array.
    if (const CResultTable::RowList* rows = table.GetResultRows(kind)) {
        for (const CResultRow* row : *rows) {
            const CBaseCompetitor* competitor = row->GetCompetitor();
            // The store is searched by id for its own competitor, which is used only for the
            // points; the other fields come from the table's.
            const CBaseCompetitor* stored =
                competitor != nullptr ? store.GetCompetitor(competitor->GetId()) : nullptr;
            json.BeginObject();
            const uint16_t position = row->GetPosition(kind);
            json.Key("position");
            // kNoPosition is a marker and not a rank, so it must not be written as a number.
            position == CResultRow::kNoPosition ? json.Null() : json.Int(position);
            Int(json, "competitor", row->GetCompetitorId());
            json.Key("number");
            // A row can lack its competitor: it then keeps its id from the row and gets empty
            // texts and status 0.
            json.String(competitor != nullptr ? competitor->GetNumber() : "");
            json.Key("class");
            json.String(competitor != nullptr ? competitor->GetClass() : "");
            Int(json, "status", competitor != nullptr ? competitor->GetStatus() : 0);
            json.Key("classified");
            json.Bool(row->IsClassified());
            json.Key("finished");
            json.Bool(row->IsFinished());
            Int(json, "laps", row->GetLaps());
            Time(json, "totalTime", row->GetElapsedTime());
            Time(json, "bestLap", row->GetBestLap());
            Int(json, "bestLapNumber", row->GetBestLapNumber());
            Time(json, "secondBestLap", row->GetSecondBestLap());
            Time(json, "lastLap", row->GetLastLap());
            Int(json, "lapsLed", row->GetLapsLed());
            Gap(json, "gapToLeader", row->GetDifferenceToLeader(kind));
            Gap(json, "gapToPrevious", row->GetDifferenceToAhead(kind));
            // Taken from the class ranking on the same basis as the overall one, best lap or race
            // order.
            const uint16_t inClass = row->GetPosition(classKind);
            json.Key("positionInClass");
            inClass == CResultRow::kNoPosition ? json.Null() : json.Int(inClass);
            Int(json, "pitStops", row->GetPitStops());
            json.Key("pitTimes");
            json.BeginArray();
            for (const auto& stop : row->GetPitStopList()) {
                // A stop without a pit time result becomes null instead of being left out, so the
                // array has one entry per stop in the list and the index still tells which stop it
                // was.
                const int64_t time = stop->GetPitTimeResult() != nullptr ? stop->GetPitTime() : kNoTime;
                time == kNoTime ? json.Null() : json.Int(time);
            }
            json.EndArray();
            json.Key("points");
            // The store's points go first, then the table's competitor, then 0 when neither is
            // there.
            json.Number(stored != nullptr ? stored->GetPoints()
                                          : competitor != nullptr ? competitor->GetPoints() : 0);
            json.EndObject();
        }
    }
    json.EndArray();
}

void CRaceResultWriter::Laps(CJsonTextWriter& json, const CResultTable& table) {
    json.Key("laps");
    json.BeginArray();
    // A lap row takes some 550 bytes of text: room for them all at once.
    constexpr size_t kLapRowBytes = 600;
    // For 1,000 lap rows this asks for 600,000 bytes; the request is repeated for each snapshot,
    // as all lap rows are written each time.
    json.Reserve(table.GetLapRows().size() * kLapRowBytes);
    for (const CLapRow* lap : table.GetLapRows()) {
        json.BeginObject();
        Int(json, "passing", lap->GetPassingId());
        json.Key("competitor");
        // The result row decides, not the id: a lap that belongs to no row has null here.
        lap->GetResultRow() != nullptr ? json.Int(lap->GetCompetitorId()) : json.Null();
        json.Key("transponder");
        lap->GetTransponder() == CBasePassing::kNoTransponder ? json.Null()
                                                              : json.Int(lap->GetTransponder());
        Int(json, "timeline", lap->GetTimelineId());
        Name(json, "kind", kKinds, lap->GetPassingKind());
        Time(json, "time", lap->GetPassingTime());
        Int(json, "lap", lap->GetLapNumber());
        Int(json, "leaderLaps", lap->GetLeaderLaps());
        Time(json, "lapTime", lap->GetLapTime());
        Time(json, "elapsed", lap->GetElapsedTime());
        Name(json, "flag", kFlags, lap->GetFlagKind());
        Name(json, "finish", kFinishes, lap->GetFinishKind());
        Int(json, "flags", lap->GetFlags());
        Int(json, "rule", lap->GetRuleWord());
        json.Key("removed");
        json.Bool(lap->IsRemoved());
        json.Key("invalid");
        // The same bit is also inside "flags" above; it is repeated so that a case can check it by
        // name.
        json.Bool((lap->GetFlags() & CLapRow::kFlagInvalid) != 0);
        Time(json, "photocellTime", lap->GetPhotocellTime());
        Int(json, "secondTransponder", lap->GetSecondTransponder());
        json.EndObject();
    }
    json.EndArray();
}

void CRaceResultWriter::Unrelated(CJsonTextWriter& json, const CResultTable& table) {
    json.Key("unrelated");
    json.BeginArray();
    // The map's key is not written; the transponder number comes from the entry itself.
    for (const auto& [number, unrelated] : table.GetUnrelatedTransponders()) {
        json.BeginObject();
        Int(json, "transponder", unrelated->transponder);
        Int(json, "passings", unrelated->passingCount);
        Time(json, "lastTime", unrelated->lastPassingTime);
        Int(json, "timeline", unrelated->lastTimelineId);
        json.EndObject();
    }
    json.EndArray();
}

void CRaceResultWriter::Commits(CJsonTextWriter& json, const CRaceReplayStore& store) {
    json.Key("commits");
    json.BeginArray();
    for (const RaceReplayCommit& commit : store.GetCommits()) {
        json.BeginObject();
        Int(json, "at", commit.at);
        json.Key("kind");
        // The "kind" key is still waiting for its value, so each case has to write its name before
        // any other member.
        switch (commit.kind) {
            case RaceReplayCommit::Kind::Passing: {
                const CDMPassing& passing = commit.passing;
                json.String("passing");
                Int(json, "id", passing.GetId());
                // The two low bits are dropped to get the table index: a kind of 12 gives 3,
                // "manual". The test for a flag below compares the unshifted kind.
                Name(json, "passingKind", kKinds, passing.GetKind() >> 2);
                Time(json, "time", passing.GetTimeOfDay());
                Int(json, "timeline", passing.GetTimelineId());
                json.Key("competitor");
                passing.GetCompetitorId() == CBasePassing::kNoCompetitor
                    ? json.Null()
                    : json.Int(passing.GetCompetitorId());
                const bool flag = passing.GetKind() == CDMPassing::kKindOther;
                // For a flag the low three bits hold the flag kind and the next two the finish
                // kind. With bits 10, 10 & 7 is 2, "yellow", and (10 >> 3) & 3 is 1, "white".
                const uint32_t bits = passing.GetCalculatedBits();
                if (flag) {
                    Name(json, "flag", kFlags, bits & 0x7);
                    Name(json, "finish", kFinishes, (bits >> 3) & 0x3);
                } else {
                    // Other passings get both members as null, so the bits are not read as a flag
                    // and every passing commit has the same keys.
                    json.Key("flag");
                    json.Null();
                    json.Key("finish");
                    json.Null();
                }
                break;
            }
            case RaceReplayCommit::Kind::Competitor:
                json.String("competitor");
                Int(json, "id", commit.competitorId);
                Int(json, "status", commit.status);
                json.Key("points");
                json.Number(commit.points);
                break;
            case RaceReplayCommit::Kind::Run:
                json.String("run");
                json.Key("running");
                // Tests the same bit as "running" in the run section, but on the flags stored with
                // the commit and not on the table's present state.
                json.Bool((commit.runFlags & CBaseRun::kFlagStarted) != 0);
                Int(json, "flags", commit.runFlags);
                break;
        }
        json.EndObject();
    }
    json.EndArray();
}
