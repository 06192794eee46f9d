/*
 * Builds a race of evenly spaced line crossings and turns a client's view into text that can be
 * compared. A stored case supplies the base; its passings, changes and clock are replaced and two
 * competitors added. Tests and the built case share one formula for crossing times.
 */
#include "tests/server/views/LineRace.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "tests/server/views/RaceRun.h"

#include <sstream>

namespace line_race {

int64_t CrossingTime(int crossing) {
    return racerun::At(10, 0, 5) + crossing * kCrossingGap;
}

// Arrival equals the passing's time, so none of these passings comes in late.
RaceCasePassing Passing(uint32_t id, int64_t time, uint32_t transponder, uint32_t timeline) {
    RaceCasePassing passing;
    passing.id = id;
    passing.time = time;
    passing.arrival = time;
    passing.timeline = timeline;
    passing.transponder = transponder;
    return passing;
}

RaceCase MakeCase(int crossings) {
    RaceCase raceCase = racerun::ReadCase("pit-lane-best-in-pit-on");
    raceCase.competitors[0].className = "A";
    raceCase.competitors[1].className = "A";
    RaceCaseCompetitor third;
    third.id = 3;
    third.number = "3";
    third.className = "B";
    third.transponders = {103};
    raceCase.competitors.push_back(third);
    // Copied from the third, so also in class B; no crossing uses transponder 104, so this
    // competitor never passes the line.
    RaceCaseCompetitor hidden = third;
    hidden.id = 4;
    hidden.number = "4";
    hidden.transponders = {104};
    raceCase.competitors.push_back(hidden);

    raceCase.passings.clear();
    RaceCasePassing green;
    green.id = 1;
    green.kind = RaceCasePassing::kFlag;
    green.flag = 1;
    green.time = racerun::At(10, 0, 0);
    green.arrival = green.time;
    raceCase.passings.push_back(green);
    for (int crossing = 0; crossing < crossings; ++crossing) {
        // Id 1 belongs to the flag and transponders take turns: crossing 4 gets id 6 and
        // transponder 102.
        raceCase.passings.push_back(Passing(static_cast<uint32_t>(crossing + 2),
                                            CrossingTime(crossing),
                                            101 + static_cast<uint32_t>(crossing % 3)));
    }
    raceCase.changes.clear();
    raceCase.clockStart = racerun::At(9, 59, 59);
    // One gap past the last crossing, plus ten seconds.
    raceCase.clockEnd = CrossingTime(crossings) + 10 * racerun::kSecond;
    return raceCase;
}

// Keyed by row id, so a different row order goes unnoticed and a repeated id keeps only its last
// row.
std::map<int32_t, std::string> Snapshot(const CVxView& view) {
    std::map<int32_t, std::string> rows;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        std::ostringstream text;
        text << "tag " << row->GetTag() << " group " << row->GetGroup() << ":";
        for (size_t index = 0; index < row->GetCellCount(); ++index) {
            const CVxViewCell* cell = row->GetCell(static_cast<int32_t>(index));
            text << " [" << cell->GetInt64() << "/" << cell->GetDWord() << "/" << cell->GetInteger()
                 << "/" << cell->GetDouble() << " s" << cell->GetStyle() << " '" << cell->GetText()
                 << "']";
        }
        rows[row->GetId()] = text.str();
    }
    return rows;
}

}  // namespace line_race
