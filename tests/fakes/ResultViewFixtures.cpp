/*
 * Builds the column blocks and row payloads of the result views that tests feed to a client. Each
 * view has a function for its columns and one for its rows, and the two are tied only by order:
 * the nth cell joined by Cat belongs to the nth column, and its kind must fit that column's type
 * number. The row functions turn plain structs into cells, wrap them with Row and pack them with
 * Update. The Fill functions go one step further and apply the result to a CVxView, columns before
 * rows. Nothing is kept between calls.
 */
#include "tests/fakes/ResultViewFixtures.h"

#include "core/comm/VxView.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <cstdio>

namespace resultviews {

using namespace ViewMessages;

// Both base arguments are null, so a new record starts without links; a test that needs the event
// or track calls Link afterwards. The remaining values go in through the run's own setters.
LinkedRun::LinkedRun(uint32_t id, const std::string& name, uint32_t flags, uint8_t type)
    : CRun(nullptr, nullptr) {
    SetId(id);
    SetRunName(name);
    SetFlags(flags);
    SetType(type);
}

// The first number of each column is its cell type. Paired with the cells in RunInfoRows, 0 goes
// with DWordCell, 1 with IntegerCell, 2 with DoubleCell, 3 with StringCell and 4 with TimeCell.
// The other views here use the same numbers, and add 6 for DiffCell and 9 for TransponderCell.
Bytes RunInfoColumns() {
    return ColumnBlock({}, {{4, "lgHeader_ElapsedTime", "Elapsed"},
                            {2, "lgHeader_TrackTemperature", "Track"},
                            {1, "lgHeader_LapsToGo", "Laps to go"},
                            {4, "lgHeader_TimeToGo", "Time to go"},
                            {4, "lgHeader_Best_Laptime", "Best"},
                            {3, "lgHeader_BestLapBy", "By"},
                            {0, "lgHeader_Flag", "Flag"},
                            {0, "lgHeader_FlagSpecial", "Special"},
                            {3, "lgHeader_NotQualifiedDescription", "Not qualified"},
                            {1, "lgHeader_Laps", "Laps"}});
}

// The struct has no id, so rows are numbered 1, 2, 3 in the order given. Two payloads built from
// lists of the same length therefore carry the same ids, whatever the rows hold.
Bytes RunInfoRows(const std::vector<RunInfoRow>& rows) {
    std::vector<Bytes> rowBytes;
    int32_t id = 1;
    for (const RunInfoRow& row : rows) {
        // The cells follow the columns, not the struct: laps to go comes before time to go here,
        // though the struct declares them the other way round. Only the best lap carries a text
        // beside its value. A time left at kNoTime is written as that largest 64-bit value, not
        // left out.
        rowBytes.push_back(
            Row(id++, 0,
                Cat({TimeCell(row.elapsedUs, ""), DoubleCell(row.trackTemperature, ""),
                     IntegerCell(row.lapsToGo), TimeCell(row.timeToGoUs, ""),
                     TimeCell(row.bestLapUs, row.bestLapText), StringCell(row.bestLapBy),
                     DWordCell(row.flag), DWordCell(row.flagSpecial), StringCell(row.notQualified),
                     IntegerCell(row.laps)})));
    }
    return Update({}, rowBytes);
}

void FillRunInfoView(CVxView& view, const std::vector<RunInfoRow>& rows) {
    // The columns go in first because the row cells have no names of their own and can only be
    // understood through them. With no rows, an update without rows is still applied.
    ApplyColumns(view, RunInfoColumns());
    ApplyFull(view, RunInfoRows(rows));
}

Bytes CombinedCompetitorColumns() {
    return ColumnBlock({}, {{3, "lgHeader_No", "No"},
                            {0, "lgHeader_Run_or_Group", "Run/Group"},
                            {0, "lgHeader_CompetitorID", "CompetitorID"}});
}

// The row id and the competitor id are separate values here, unlike in the results views, so a
// test can give one competitor two lines under different row ids.
Bytes CombinedCompetitorRows(const std::vector<CombinedCompetitorRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const CombinedCompetitorRow& row : rows) {
        rowBytes.push_back(
            Row(row.id, 0,
                Cat({StringCell(row.number), DWordCell(row.owner), DWordCell(row.competitorId)})));
    }
    return Update({}, rowBytes);
}

// The last lap is a text column here (type 3), while LapTimeResultColumns declares the same column
// name as a time (type 4). Rows of one layout must not be applied under the columns of the other.
Bytes ResultColumns() {
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {1, "lgHeader_Laps", "Laps"},
                            {3, "lgHeader_LastTm", "Last Tm"},
                            {6, "lgHeader_Diff", "Diff"},
                            {6, "lgHeader_Gap", "Gap"}});
}

Bytes ResultRows(const std::vector<ResultRow>& rows) {
    // The empty map gives each row the flag word 0.
    return ResultRows(rows, {});
}

Bytes ResultRows(const std::vector<ResultRow>& rows, const std::map<int32_t, int32_t>& flagsById) {
    std::vector<Bytes> rowBytes;
    for (const ResultRow& row : rows) {
        // Flags are looked up by row id, not by place in the list. With flagsById {{7, 1}} and
        // rows 7 and 8, row 7 gets 1 and row 8 gets 0. An entry whose id has no row has no effect.
        const auto flags = flagsById.find(row.id);
        // Difference and gap have the value 0 and only their texts vary, so a test can check what
        // is shown but can't tell rows apart by the numeric part.
        rowBytes.push_back(
            Row(row.id, flags != flagsById.end() ? flags->second : 0,
                Cat({IntegerCell(row.position), StringCell(row.number), StringCell(row.name),
                     IntegerCell(row.laps), StringCell(row.lastLap), DiffCell(0, row.diff),
                     DiffCell(0, row.gap)})));
    }
    return Update({}, rowBytes);
}

Bytes LapTimeResultColumns() {
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {1, "lgHeader_Laps", "Laps"},
                            {4, "lgHeader_BestTm", "Best Tm"},
                            {4, "lgHeader_LastTm", "Last Tm"}});
}

Bytes LapTimeResultRows(const std::vector<LapTimeResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const LapTimeResultRow& row : rows) {
        // Both lap times travel as numbers with an empty text, so the reader has to work from the
        // microseconds. A lap that was not set keeps kNoTime.
        rowBytes.push_back(Row(row.id, 0,
                               Cat({IntegerCell(row.position), StringCell(row.number),
                                    StringCell(row.name), IntegerCell(row.laps),
                                    TimeCell(row.bestLapUs, ""), TimeCell(row.lastLapUs, "")})));
    }
    return Update({}, rowBytes);
}

// The ten fixed columns come first, so section n is at index 9 + n counted from 0. The count
// passed here must be the one passed to LapTimesRows, or the rows won't have as many cells as
// there are columns.
Bytes LapTimesColumns(size_t sectionCount) {
    std::vector<Column> columns = {{0, "lgHeader_ResultID", "ResultID"},
                                   {3, "lgHeader_TimeOfDay", "Time of Day", 255, 80},
                                   {1, "lgHeader_LeadLap", "Lead Lap"},
                                   {1, "lgHeader_Lap", "Lap"},
                                   {3, "lgHeader_Laptime", "Lap Time", 255, 85},
                                   {3, "lgHeader_Speed", "Speed", 255, 70},
                                   {3, "lgHeader_Gap", "Gap", 255, 70},
                                   {1, "lgHeader_Hits", "Hits"},
                                   {1, "lgHeader_Strength", "Strength"},
                                   {1, "lgHeader_Noise", "Noise"}};
    // Counting starts at 1 because the number is part of the name: a count of 2 adds
    // "lgHeader_Sec_1" with caption "S1" and "lgHeader_Sec_2" with caption "S2", twelve columns in
    // all.
    for (size_t section = 1; section <= sectionCount; ++section) {
        columns.push_back(
            {3, "lgHeader_Sec_" + std::to_string(section), "S" + std::to_string(section), 255, 70});
    }
    return ColumnBlock({}, columns);
}

Bytes LapTimesRows(const std::vector<LapTimesRow>& rows, size_t sectionCount) {
    std::vector<Bytes> rowBytes;
    for (const LapTimesRow& row : rows) {
        // The competitor id fills the ResultID column, which ties a lap to its competitor, since
        // the row id belongs to the lap. The gap is left empty. Strength and noise are derived
        // from the hits by whole-number division to give each column its own value: 9 hits give 4
        // and 2, while 1 hit gives 0 for both.
        std::vector<Bytes> cells = {DWordCell(row.competitorId),
                                    StringCell(row.timeOfDay),
                                    IntegerCell(row.leadLap),
                                    IntegerCell(row.lap),
                                    StringCell(row.lapTime, row.lapTimeMark),
                                    StringCell(row.speed),
                                    StringCell(""),
                                    IntegerCell(row.hits),
                                    IntegerCell(row.hits / 2),
                                    IntegerCell(row.hits / 4)};
        // The loop runs over the columns, not over the lap's own sections, so that each row has
        // the same number of cells. With a count of 3 and sections {"20.1"}, the cells are "20.1",
        // "" and ""; sections beyond the count are dropped.
        for (size_t section = 0; section < sectionCount; ++section) {
            cells.push_back(StringCell(section < row.sections.size() ? row.sections[section] : ""));
        }
        rowBytes.push_back(Row(row.id, 0, Cat(cells)));
    }
    return Update({}, rowBytes);
}

Bytes AnnouncementColumns() {
    return ColumnBlock({}, {{4, "lgHeader_Time", "Time", 255, 70},
                            {3, "lgHeader_Type", "Type", 255, 190, 0},
                            {3, "lgHeader_Text", "Text", 255, 320, 0}});
}

Bytes AnnouncementRows(const std::vector<AnnouncementRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const AnnouncementRow& row : rows) {
        // The time goes out both as a number and as its text. The two are independent inputs and
        // nothing here checks that they agree.
        rowBytes.push_back(Row(
            row.id, 0,
            Cat({TimeCell(row.timeUs, row.timeText), StringCell(row.type), StringCell(row.text)})));
    }
    return Update({}, rowBytes);
}

Bytes CorrectionResultColumns() {
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {1, "lgHeader_Laps", "Laps"},
                            {4, "lgHeader_TotalTm", "Total Tm"},
                            {4, "lgHeader_BestTm", "Best Tm"}});
}

Bytes CorrectionResultRows(const std::vector<CorrectionResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const CorrectionResultRow& row : rows) {
        // As in LapTimeResultRows, the times are numbers without text. Total time comes before
        // best lap, as in the columns; both cells are of the same kind, so swapping them would not
        // show up as a type mismatch.
        rowBytes.push_back(Row(row.id, 0,
                               Cat({IntegerCell(row.position), StringCell(row.number),
                                    StringCell(row.name), IntegerCell(row.laps),
                                    TimeCell(row.totalTimeUs, ""), TimeCell(row.bestLapUs, "")})));
    }
    return Update({}, rowBytes);
}

Bytes TimingResultColumns() {
    // Shown until the operator chooses: as the server's results view shows them.
    constexpr uint8_t kHidden = 0;
    // A hidden column is still part of the layout, so TimingResultRows writes a cell for it in
    // each row. Five are hidden: position in class, marker, status, registration and transponders.
    // The position has type 0 here, not the 1 used in ResultColumns, and so needs a DWordCell.
    return ColumnBlock({}, {{0, "lgHeader_Pos", "Pos"},
                            {0, "lgHeader_PosInClass", "PIC", 255, 45, 1, kHidden},
                            {0, "lgHeader_Marker", "Marker", 255, 30, 1, kHidden},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {3, "lgHeader_Class", "Class", 255, 75},
                            {1, "lgHeader_Laps", "Laps"},
                            {4, "lgHeader_TotalTm", "Total Tm", 255, 75},
                            {6, "lgHeader_Diff", "Diff"},
                            {3, "lgHeader_Status", "Status", 255, 60, 0, kHidden},
                            {3, "lgHeader_Car_RegNumber", "Registration", 255, 60, 0, kHidden},
                            {9, "lgHeader_Car_Transponders", "Transponders", 255, 80, 1, kHidden}});
}

Bytes TimingResultRows(const std::vector<TimingResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const TimingResultRow& row : rows) {
        std::string codes;
        // The separator is added only once there is text before it, so codes 101 and 102 give
        // "101, 102", a single code stands alone and an empty list gives an empty text.
        for (const uint32_t code : row.transponders) {
            codes += (codes.empty() ? "" : ", ") + std::to_string(code);
        }
        // The casts fit the signed positions to the unsigned cells; a negative position would
        // wrap, -1 becoming 4294967295. The total time has the value 0, its text and state code
        // being what varies. The transponder cell gets both the list of codes and the joined text.
        rowBytes.push_back(
            Row(row.id, 0,
                Cat({DWordCell(static_cast<uint32_t>(row.position)),
                     DWordCell(static_cast<uint32_t>(row.positionInClass)), DWordCell(row.marker),
                     StringCell(row.number), StringCell(row.name), StringCell(row.className),
                     IntegerCell(row.laps), TimeCell(0, row.totalTime, row.totalTimeState),
                     DiffCell(0, row.diff), StringCell(row.status), StringCell(row.registration),
                     TransponderCell(row.transponders, codes)})));
    }
    return Update({}, rowBytes);
}

Bytes FinishResultColumns() {
    constexpr uint8_t kHidden = 0;
    return ColumnBlock(
        {}, {{0, "lgHeader_Pos", "Pos"},
             {3, "lgHeader_No", "No"},
             {3, "lgHeader_Name", "Name", 255, 120},
             {4, "lgHeader_TotalTm", "Total Tm", 255, 75},
             {0, "lgHeader_IsFinished", "Finished", 255, 60, 0, kHidden},
             {4, "lgHeader_Finish_Correction", "Finish Correction", 255, 60, 1, kHidden}});
}

Bytes FinishResultRows(const std::vector<FinishResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const FinishResultRow& row : rows) {
        // The total time is shown by its text over a value of 0, but the correction is a real
        // number with its plain decimal digits as text: 1500000 microseconds give "1500000". The
        // finished flag becomes 1 or 0, as its column is numeric.
        rowBytes.push_back(Row(
            row.id, 0,
            Cat({DWordCell(static_cast<uint32_t>(row.position)), StringCell(row.number),
                 StringCell(row.name), TimeCell(0, row.totalTime), DWordCell(row.finished ? 1 : 0),
                 TimeCell(row.correction, std::to_string(row.correction))})));
    }
    return Update({}, rowBytes);
}

Bytes UnrelatedColumns() {
    return ColumnBlock({}, {{9, "lgHeader_Car_Transponders", "Transponder"},
                            {1, "lgHeader_Passing_Count", "Passings"},
                            {3, "lgHeader_Timeline", "Timeline"}});
}

Bytes UnrelatedRows(const std::vector<UnrelatedRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const UnrelatedRow& row : rows) {
        // The view's cell type takes a list, so the one transponder is passed as a list of one,
        // with its decimal digits as the text.
        rowBytes.push_back(
            Row(row.id, 0,
                Cat({TransponderCell({row.transponder}, std::to_string(row.transponder)),
                     IntegerCell(row.passings), StringCell(row.timeline)})));
    }
    return Update({}, rowBytes);
}

Bytes TxTranslationColumns() {
    return ColumnBlock({}, {{3, "lgHeader_ShortNr", "Short No", 255, 60},
                            {0, "lgHeader_TransponderNr", "Transponder", 255, 110},
                            {3, "lgHeader_TransponderNrFormatted", "Transponder No.", 255, 110}});
}

Bytes TxTranslationRows(const std::vector<TxTranslationRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const TxTranslationRow& row : rows) {
        // The code serves twice: as the row id, where it needs the signed type, and as an unsigned
        // cell. Codes must differ within one list for the row ids to be distinct. The formatted
        // text comes from the test and isn't derived from the code.
        rowBytes.push_back(
            Row(static_cast<int32_t>(row.code), 0,
                Cat({StringCell(row.shortNumber), DWordCell(row.code), StringCell(row.codeText)})));
    }
    return Update({}, rowBytes);
}

Bytes ClassColumns() {
    return ColumnBlock(
        {}, {{3, "lgHeader_Class", "Class", 255, 150}, {1, "lgHeader_Count", "Count", 255, 50}});
}

Bytes ClassRows(const std::vector<ClassRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const ClassRow& row : rows) {
        // The count is taken as given; it isn't worked out from any competitor rows, so a test
        // using both views has to keep them consistent itself.
        rowBytes.push_back(Row(row.id, 0, Cat({StringCell(row.name), IntegerCell(row.count)})));
    }
    return Update({}, rowBytes);
}

Bytes CompetitorViewColumns() {
    return ColumnBlock({}, {{3, "lgHeader_No", "No"},
                            {3, "lgHeader_Class", "Class", 255, 75},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {9, "lgHeader_Car_Transponders", "Transponders", 255, 90},
                            {3, "lgHeader_Car_RegNumber", "Registration", 255, 75}});
}

Bytes CompetitorViewRows(const std::vector<CompetitorViewRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const CompetitorViewRow& row : rows) {
        // Transponder 0 stands for none: it gives an empty list and an empty text, not a list
        // holding 0 or the text "0". The cell itself is still written, which keeps the
        // registration in the fifth column.
        std::vector<Bytes> cells = {
            StringCell(row.number), StringCell(row.className), StringCell(row.name),
            TransponderCell(row.transponder != 0 ? std::vector<uint32_t>{row.transponder}
                                                 : std::vector<uint32_t>{},
                            row.transponder != 0 ? std::to_string(row.transponder) : ""),
            StringCell(row.registration)};
        rowBytes.push_back(Row(row.id, 0, Cat(cells)));
    }
    return Update({}, rowBytes);
}

Bytes MergeResultColumns() {
    // Setting the flags by name leaves the column's other settings at their defaults, where the
    // braced form would have to spell out each value before them. The column goes last, so its
    // cell is the last one in MergeResultRows.
    Column vx{3, "lgHeader_RunNameVx1", "R1. Vx"};
    vx.flags = 0;
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Name", "Name", 255, 120},
                            {3, "lgHeader_TotalPoints", "Total Points", 255, 90},
                            {3, "lgHeader_RunName1", "R1. Points", 255, 90},
                            vx});
}

Bytes MergeResultRows(const std::vector<MergeResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const MergeResultRow& row : rows) {
        char points[32];
        // "%g" drops trailing zeros and keeps six significant digits: 25.0 gives "25" and 12.5
        // gives "12.5", while 1234567 would turn into "1.23457e+06". The buffer has ample room for
        // the longest such text.
        std::snprintf(points, sizeof points, "%g", row.points);
        // The two names become one cell with a space between them, which stays even when one name
        // is empty. The first run's text is written twice, for the visible column and its hidden
        // companion. Status, class and registration have no column in this view and are not sent.
        rowBytes.push_back(
            Row(static_cast<int32_t>(row.id), 0,
                Cat({IntegerCell(row.position), StringCell(row.number),
                     StringCell(row.firstName + " " + row.lastName), StringCell(points),
                     StringCell(row.firstRun), StringCell(row.firstRun)})));
    }
    return Update({}, rowBytes);
}

Bytes ClassResultColumns() {
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {3, "lgHeader_No", "No"},
                            {3, "lgHeader_Class", "Class", 255, 75},
                            {3, "lgHeader_Points", "Points"}});
}

Bytes ClassResultRows(const std::vector<ClassResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const ClassResultRow& row : rows) {
        // The row value goes where most of the other builders pass 0. It is 1 unless the test says
        // otherwise, so rows count as classified by default and a test must set 0 to get one that
        // isn't.
        rowBytes.push_back(Row(
            row.id, row.rowValue,
            Cat({IntegerCell(row.position), StringCell(row.number), StringCell(row.className),
                 StringCell(row.points)})));
    }
    return Update({}, rowBytes);
}

Bytes GridResultColumns() {
    return ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                            {1, "lgHeader_PosInClass", "PIC"},
                            {3, "lgHeader_Class", "Class", 255, 75},
                            {4, "lgHeader_BestTm", "Best Tm"},
                            {4, "lgHeader_2nd_Best", "2nd Best"},
                            {4, "lgHeader_OverallBestTime", "Overall Best"}});
}

Bytes GridResultRows(const std::vector<GridResultRow>& rows) {
    std::vector<Bytes> rowBytes;
    for (const GridResultRow& row : rows) {
        // The best lap fills both the best and the overall best column, so these rows can't show a
        // case where the two differ. The class and second-best cells lie between them, which is
        // why the same cell appears twice.
        rowBytes.push_back(Row(row.id, row.rowValue,
                               Cat({IntegerCell(row.position), IntegerCell(row.positionInClass),
                                    StringCell(row.className), TimeCell(row.bestUs, row.bestText),
                                    TimeCell(row.secondBestUs, row.secondBestText),
                                    TimeCell(row.bestUs, row.bestText)})));
    }
    return Update({}, rowBytes);
}

// Columns and rows are built from the same timelineCount in one call, so their widths can't drift
// apart. Timeline cells start at index 4, after position, marker, number and name.
void FillSequencerView(CVxView& view, size_t timelineCount, const std::vector<SequencerRow>& rows) {
    std::vector<Column> columns = {{1, "lgHeader_Pos", "Pos"},
                                   {1, "lgHeader_Marker", ""},
                                   {3, "lgHeader_No", "No"},
                                   {3, "lgHeader_Name", "Name"}};
    for (size_t i = 0; i < timelineCount; ++i) {
        columns.push_back({1, "Timeline" + std::to_string(i), ""});
    }
    ApplyColumns(view, ColumnBlock({}, columns));
    std::vector<Bytes> rowBytes;
    for (const SequencerRow& row : rows) {
        std::vector<Bytes> cells = {IntegerCell(row.position), IntegerCell(row.marker),
                                    StringCell(row.number), StringCell(row.name)};
        // Short rows are filled up with 0 and extra values are ignored: with three timelines, {5}
        // becomes 5, 0, 0. A test therefore can't tell a missing value from a given 0.
        for (size_t i = 0; i < timelineCount; ++i) {
            cells.push_back(IntegerCell(i < row.timelines.size() ? row.timelines[i] : 0));
        }
        rowBytes.push_back(Row(row.id, 0, Cat(cells)));
    }
    ApplyFull(view, Update({}, rowBytes));
}

// A smaller layout than ResultColumns, for tests that care only about the gap text, which goes
// into the Diff column. Positions count up from 1 in list order whatever the ids are, and each
// name is "x": {{12, "1.5"}, {4, "2.0"}} puts row 12 at position 1 and row 4 at position 2.
void FillResultsView(CVxView& view, const std::vector<std::pair<int32_t, std::string>>& gaps) {
    ApplyColumns(view, ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"},
                                        {3, "lgHeader_Name", "Name"},
                                        {6, "lgHeader_Diff", "Diff"}}));
    std::vector<Bytes> rowBytes;
    int32_t position = 1;
    for (const auto& [id, gap] : gaps) {
        rowBytes.push_back(
            Row(id, 0, Cat({IntegerCell(position++), StringCell("x"), DiffCell(0, gap)})));
    }
    ApplyFull(view, Update({}, rowBytes));
}

}  // namespace resultviews
