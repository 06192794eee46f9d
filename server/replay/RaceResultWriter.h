#pragma once

#include "server/replay/JsonTextWriter.h"
#include "server/replay/RaceReplayStore.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CResultTable;

// A line the engine logged during a replay, with the clock time it was logged at.
struct RaceReplayLogLine {
    int64_t at = 0;
    std::string category;
    std::string text;
};

// Writes the replay's result document: the format name, the case name and one snapshot of the
// run's results per instant asked for. A snapshot holds the run's figures, the classification in
// the run's order, every lap row, the transponders that belong to nobody, and what the engine
// logged and wrote back up to then. Every time is an integer in microseconds (a time of day
// counted from midnight of the case's day), null for no time; kinds, flags and finish kinds by
// the names a case uses. The same results give the same bytes.
class CRaceResultWriter {
public:
    // With a stream, the document goes there as it is written instead of being kept.
    explicit CRaceResultWriter(const std::string& caseName, std::ostream* stream = nullptr);

    void Snapshot(int64_t at, const CResultTable& table, const CRaceReplayStore& store,
                  const std::vector<RaceReplayLogLine>& log);
    // The figures a recalculation must not change: the classification and the lap rows.
    static void Figures(CJsonTextWriter& json, const CResultTable& table,
                        const CRaceReplayStore& store);

    // The whole document, or with a stream the rest of it written there and nothing given; the
    // writer is done with after it.
    std::string Finish();

private:
    static void Run(CJsonTextWriter& json, const CResultTable& table);
    static void Classification(CJsonTextWriter& json, const CResultTable& table,
                               const CRaceReplayStore& store);
    static void Laps(CJsonTextWriter& json, const CResultTable& table);
    static void Unrelated(CJsonTextWriter& json, const CResultTable& table);
    static void Commits(CJsonTextWriter& json, const CRaceReplayStore& store);

    CJsonTextWriter m_json;
    std::ostream* m_stream;
};
