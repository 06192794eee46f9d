#pragma once

#include "core/model/Run.h"
#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

class CBaseEvent;
class CBaseTrack;
class CVxView;

// Views and records as the console's windows get them from the server and the store: the
// columns and rows as the server writes them, and handed to a view as its client reads them.
namespace resultviews {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// A run record of the store with its event and track linked, as the store links them.
class LinkedRun : public CRun {
public:
    LinkedRun(uint32_t id, const std::string& name, uint32_t flags, uint8_t type = 2);
    void Link(CBaseEvent* event, CBaseTrack* track) {
        m_event = event;
        m_track = track;
    }
};

// One row of the run information view.
struct RunInfoRow {
    int64_t elapsedUs = kNoTime;
    double trackTemperature = 255.0;
    int64_t timeToGoUs = kNoTime;
    int32_t lapsToGo = -1;
    uint32_t flag = 0;
    uint32_t flagSpecial = 0;
    int64_t bestLapUs = kNoTime;
    std::string bestLapText;
    std::string bestLapBy;
    std::string notQualified;
    int32_t laps = 0;  // the leader's laps
};
// The run information view's column block, and the payload of all its rows.
Bytes RunInfoColumns();
Bytes RunInfoRows(const std::vector<RunInfoRow>& rows);
// The run information view's columns, then its rows (none: the columns alone).
void FillRunInfoView(CVxView& view, const std::vector<RunInfoRow>& rows);

// One line of a run's combined competitors view: a competitor of the run or of its event,
// by number, with the run or event that holds it.
struct CombinedCompetitorRow {
    int32_t id;
    std::string number;
    uint32_t owner;
    uint32_t competitorId;
};
// The combined competitors view's column block (number, run or group, competitor id), and the
// payload of all its rows.
Bytes CombinedCompetitorColumns();
Bytes CombinedCompetitorRows(const std::vector<CombinedCompetitorRow>& rows);

// One competitor's line of a run's results view, the row id being the competitor id.
struct ResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string name;
    int32_t laps;
    std::string lastLap;
    std::string diff;
    std::string gap;
};
// The results view's column block (position, number, name, laps, last lap, difference, gap), and
// the payload of all its rows.
Bytes ResultColumns();
Bytes ResultRows(const std::vector<ResultRow>& rows);
// The same rows with the server's row flag word of the ids given (1 marks a qualified
// competitor); the others have 0.
Bytes ResultRows(const std::vector<ResultRow>& rows, const std::map<int32_t, int32_t>& flagsById);

// One competitor's line of a run's results view as the correction editor reads it: position,
// laps, total time and best lap (the row id being the competitor id).
struct CorrectionResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string name;
    int32_t laps;
    int64_t totalTimeUs = kNoTime;
    int64_t bestLapUs = kNoTime;
};
// That view's column block (position, number, name, laps, total time, best lap), and the payload
// of its rows.
Bytes CorrectionResultColumns();
Bytes CorrectionResultRows(const std::vector<CorrectionResultRow>& rows);

// One lap of a run's lap-time view ("lgView_LapTimes"): the competitor whose lap it is (the
// row's first cell), the lap's times and counts as texts, the mark code of its lap time cell and
// the section times.
struct LapTimesRow {
    int32_t id;
    uint32_t competitorId;
    std::string timeOfDay;
    int32_t leadLap;
    int32_t lap;
    std::string lapTime;
    std::string speed;
    std::vector<std::string> sections = {};
    uint8_t lapTimeMark = 0;
    int32_t hits = 0;
};
// That view's column block (result id, time of day, lead lap, lap, lap time, speed, gap, hits,
// strength, noise, then "lgHeader_Sec_<n>" for each section from 1), and the payload of its
// rows.
Bytes LapTimesColumns(size_t sectionCount);
Bytes LapTimesRows(const std::vector<LapTimesRow>& rows, size_t sectionCount);

// One line of a run's or merge's announcements view, the row id being the announcement's key.
struct AnnouncementRow {
    int32_t id;
    int64_t timeUs;
    std::string timeText;
    std::string type;
    std::string text;
};
// That view's column block (time, type, text), and the payload of its rows.
Bytes AnnouncementColumns();
Bytes AnnouncementRows(const std::vector<AnnouncementRow>& rows);

// One competitor's line of a qualifying's results view with its lap times as times (the row id
// being the competitor id).
struct LapTimeResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string name;
    int32_t laps;
    int64_t bestLapUs = kNoTime;
    int64_t lastLapUs = kNoTime;
};
// That view's column block (position, number, name, laps, best lap, last lap), and the payload
// of its rows.
Bytes LapTimeResultColumns();
Bytes LapTimeResultRows(const std::vector<LapTimeResultRow>& rows);

// One competitor's line of the timing window's results view, with what its cells are coloured
// and marked by: the class and the position in it, the marker image, the state code of the total
// time, the registration (empty: never registered), the transponders and the status text.
struct TimingResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string name;
    std::string className;
    int32_t positionInClass;
    int32_t laps;
    std::string totalTime;
    std::string diff;
    std::string registration;
    uint32_t marker = 0;
    uint8_t totalTimeState = 0;
    std::vector<uint32_t> transponders = {};
    std::string status = {};
};
// That view's column block (position, position in class, marker, number, name, class, laps,
// total time, difference, status, registration, transponders), and the payload of its rows.
Bytes TimingResultColumns();
Bytes TimingResultRows(const std::vector<TimingResultRow>& rows);

// One competitor's line of the results view as the finish photos list reads it: position,
// number, name, total time, whether the competitor finished and the finish correction in
// microseconds.
struct FinishResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string name;
    std::string totalTime;
    bool finished;
    int64_t correction = 0;
};
// That view's column block (position, number, name, total time, finished, finish correction; the
// last two hidden), and the payload of its rows.
Bytes FinishResultColumns();
Bytes FinishResultRows(const std::vector<FinishResultRow>& rows);

// One transponder of a run's unrelated transponders view: its number and how often it passed.
struct UnrelatedRow {
    int32_t id;
    uint32_t transponder;
    int32_t passings;
    std::string timeline = {};
};
// That view's column block (transponders, passing count, timeline), and the payload of its rows.
Bytes UnrelatedColumns();
Bytes UnrelatedRows(const std::vector<UnrelatedRow>& rows);

// One class of a record's competitors as "lgView_CompetitorClass" shows it.
struct ClassRow {
    int32_t id;
    std::string name;
    int32_t count;
};
Bytes ClassColumns();
Bytes ClassRows(const std::vector<ClassRow>& rows);

// One competitor of a run, an event or the database as "lgView_Competitors" shows it.
struct CompetitorViewRow {
    int32_t id;
    std::string number;
    std::string className;
    std::string name;
    uint32_t transponder;
    std::string registration;
};
Bytes CompetitorViewColumns();
Bytes CompetitorViewRows(const std::vector<CompetitorViewRow>& rows);

// One row of a merge as the store holds it and its merged result view shows it; the row id is
// the merge row's key.
struct MergeResultRow {
    uint32_t id;
    uint16_t position;
    std::string number;
    std::string firstName;
    std::string lastName;
    double points = 0.0;
    std::string firstRun;  // the cell of the first run taken in
    uint8_t status = 0;
    std::string className = {};
    std::string registration = {};
};
// The merged result view's column block (position, number, name, total points, the first run's
// column and its hidden second form), and the payload of the rows in the order given.
Bytes MergeResultColumns();
Bytes MergeResultRows(const std::vector<MergeResultRow>& rows);

// One line of a run's or merge's results with the competitor's class, the row id being the
// competitor id or merge row key; the row value is what the server marks a classified row with
// (0: not classified).
struct ClassResultRow {
    int32_t id;
    int32_t position;
    std::string number;
    std::string className;
    int32_t rowValue = 1;
    // The points cell's text, as the server formats the points.
    std::string points = {};
};
// That view's column block (position, number, class, points), and the payload of its rows.
Bytes ClassResultColumns();
Bytes ClassResultRows(const std::vector<ClassResultRow>& rows);

// One line of a run's or merge's results as the starting grid reads them, the row id being the
// competitor id or merge row key: both positions, the class, the best and second-best lap and the
// merge's overall best (times with their texts), and the row value (0: not classified).
struct GridResultRow {
    int32_t id;
    int32_t position;
    int32_t positionInClass;
    std::string className;
    int64_t bestUs = kNoTime;
    std::string bestText = {};
    int64_t secondBestUs = kNoTime;
    std::string secondBestText = {};
    int32_t rowValue = 1;
};
// That view's column block (position, position in class, class, best, second best, overall best)
// and the payload of its rows in the order given.
Bytes GridResultColumns();
Bytes GridResultRows(const std::vector<GridResultRow>& rows);

// A transponder translation as "lgView_TxTranslations" shows it, the row id being the code.
struct TxTranslationRow {
    uint32_t code;
    std::string shortNumber;
    std::string codeText;
};
// The translations view's column block (short number, code, formatted code) and its rows.
Bytes TxTranslationColumns();
Bytes TxTranslationRows(const std::vector<TxTranslationRow>& rows);

// A competitor line of the sequencer view: a cell per timeline order number 0 .. count - 1.
struct SequencerRow {
    int32_t id;
    int32_t position;
    int32_t marker;
    std::string number;
    std::string name;
    std::vector<int32_t> timelines;
};
// The sequencer view with the columns "Timeline0" .. "Timeline<count - 1>" after the fixed ones.
void FillSequencerView(CVxView& view, size_t timelineCount, const std::vector<SequencerRow>& rows);
// The results view with position, name and gap, one row per (id, gap text).
void FillResultsView(CVxView& view, const std::vector<std::pair<int32_t, std::string>>& gaps);

}  // namespace resultviews
