/*
 * Ranks the rows of a run and works out the gaps between neighbours. Five kinds of list hold
 * borrowed pointers to the rows: race, best lap and corrected race over the whole run, and race
 * and best lap per class. When a row's figures change, RepositionAfterLap moves it up in each
 * list, then the leaders are settled and the differences rewritten downwards from the changed
 * place. Rows touched on the way are collected once each in the changed and new-gap lists, except
 * during a recalculation. Classification, correction positions and points read the finished
 * orders, so they belong after the ranking.
 */
#include "server/results/ResultTable.h"

#include "core/foundation/Languages.h"
#include "core/foundation/SafeFormat.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/ModifyCompetitor.h"
#include "server/results/LapRow.h"
#include "server/results/PassingQueue.h"
#include "server/results/PointsSchemeLite.h"
#include "server/results/RecordClients.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTableCheckpoint.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <span>

namespace {

// One switch for the whole process, not per run. Best-lap comparisons copy it when they read a
// row's figures, so a change affects later comparisons only: lists already in order stay as they
// are until a row moves or the lists are rebuilt.
std::atomic<bool> g_bestSkipSecondTime{false};

constexpr uint8_t kCompetitorDeleted = 0x01;
// The row's table marks.
constexpr uint8_t kInChangedRows = 0x01;
// The two marks are separate bits of one byte, so a row can sit in both lists at once and leave
// one without losing its mark for the other.
constexpr uint8_t kInRowsWithNewGaps = 0x02;

// Adds the row to the rows with that table mark unless it carries the mark already.
inline void Mark(CResultTable::RowList& rows, CResultRow* row, uint8_t mark) {
    if ((row->GetTableMarks() & mark) == 0) {
        // The bit and the list entry must go together. The bit stands in for a search of the list,
        // so a row whose bit is set without an entry would never be added.
        row->SetTableMarks(row->GetTableMarks() | mark);
        rows.push_back(row);
    }
}

// Marking for the moves and walks, inline: a far move marks hundreds of rows, most of them again
// and again. Nothing is marked while the table recalculates.
auto Marker(CResultTable::RowList& rows, const uint32_t& recalculating, uint8_t mark) {
    // The recalculation counter is captured by reference and read at each call, as is the list, so
    // the returned function must not outlive the table it was made for.
    return [&rows, &recalculating, mark](CResultRow* row) {
        if ((row->GetTableMarks() & mark) == 0 && recalculating == 0) {
            Mark(rows, row, mark);
        }
    };
}

// Each row's bit is cleared before the list is emptied. Emptying the list alone would leave the
// bits set, and Mark would then skip those rows from then on. The other mark in the byte is kept.
void Unmark(CResultTable::RowList& rows, uint8_t mark) {
    for (CResultRow* row : rows) {
        row->SetTableMarks(row->GetTableMarks() & ~mark);
    }
    rows.clear();
}

bool IsDeleted(const CBaseCompetitor* competitor) {
    return competitor != nullptr && (competitor->GetHidden() & kCompetitorDeleted) != 0;
}

uint8_t StatusOf(const CResultRow& row) {
    return row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetStatus() : 0;
}

uint16_t StartPositionOf(const CResultRow& row) {
    return row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetStartPosition() : 0;
}

const std::string& ClassOf(const CResultRow& row) {
    // The function returns a reference, so a row without a competitor needs a string that outlives
    // the call; a local one would dangle.
    static const std::string kNone;
    return row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetClass() : kNone;
}

// Compares instead of subtracting, because the unset time is so large a value that a difference
// could overflow. A negative result puts the first argument ahead, the convention of all
// comparisons here.
int Order(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Statuses that rank after every other row: 4 to 7, or (in the best-lap order) 4, 6 and 7.
int CompareOutStatus(uint8_t a, uint8_t b, bool bestLap) {
    const auto out = [bestLap](uint8_t status) {
        // Status 5 is the one that differs between the orders: in the race order it goes below the
        // ranked rows, in the best-lap order it competes with its lap times like any other.
        return status >= 4 && status <= 7 && !(bestLap && status == 5);
    };
    const bool outA = out(a);
    const bool outB = out(b);
    if (outA != outB) {
        return outA ? 1 : -1;
    }
    // Two rows that are both out are ordered by status number, so 4 comes before 6. With equal
    // statuses the result is 0 and the caller goes on to laps and times, which keeps the rows that
    // are out in a sensible order among themselves.
    return outA ? Order(a, b) : 0;
}

// Start position, then id; equal ids keep the first argument first.
int CompareStartAndId(uint16_t startA, int32_t idA, const CResultRow& b) {
    if (const int c = Order(startA, StartPositionOf(b))) {
        return c;
    }
    // Never returns 0, so rows with different ids always have a definite order and a sort gives
    // the same result whatever order the rows came in.
    return idA <= b.GetCompetitorId() ? -1 : 1;
}

// The figures of the row a comparison puts first or last, read once: a row that a lap moves up
// is compared with every row it passes, and only the rows passed are read at each step. What
// only a tie asks for is read from the row when the tie comes.
struct RaceFigures {
    uint8_t status;
    uint32_t laps;
    int64_t elapsed;
    uint16_t startPosition;
    int32_t id;

    static RaceFigures Of(const CResultRow& row) {
        return {StatusOf(row), row.GetLaps(), row.GetElapsedTime(), StartPositionOf(row),
                row.GetCompetitorId()};
    }
    int Compare(const CResultRow& b) const {
        if (const int c = CompareOutStatus(status, StatusOf(b), false)) {
            return c;
        }
        // The arguments are swapped because more laps is better, while less time is better in the
        // next step. A row with 10 laps in 600 s is therefore ahead of one with 9 laps in 500 s;
        // elapsed time decides only between equal laps.
        if (const int c = Order(b.GetLaps(), laps)) {
            return c;
        }
        if (const int c = Order(elapsed, b.GetElapsedTime())) {
            return c;
        }
        return CompareStartAndId(startPosition, id, b);
    }
};

int ParsedNumber(const CResultRow& row) {
    // Compares start numbers by value and not as text, so 9 comes before 10.
    return row.GetCompetitor() != nullptr ? ParseInt(row.GetCompetitor()->GetNumber()) : 0;
}

struct BestLapFigures {
    // Kept for the ties, which read the remaining figures from the row itself. The row must
    // therefore stay alive and unchanged for as long as these figures are in use.
    const CResultRow* row;
    uint8_t status;
    bool skipSecondTime;
    int64_t bestLap;
    int64_t secondBestLap;

    static BestLapFigures Of(const CResultRow& row) {
        return {&row, StatusOf(row), g_bestSkipSecondTime.load(std::memory_order_relaxed),
                row.GetBestLap(), row.GetSecondBestLap()};
    }
    int Compare(const CResultRow& b) const {
        if (const int c = CompareOutStatus(status, StatusOf(b), true)) {
            return c;
        }
        // No time is the largest value, so it sorts last by itself.
        if (const int c = Order(bestLap, b.GetBestLap())) {
            return c;
        }
        // Uses the copy taken with the figures, so one move up the list applies the same rule to
        // every row it meets even if the setting changes meanwhile.
        if (!skipSecondTime) {
            if (const int c = Order(secondBestLap, b.GetSecondBestLap())) {
                return c;
            }
        }
        const CResultRow& a = *row;
        if (const int c = Order(a.GetBestLapTimeOfDay(), b.GetBestLapTimeOfDay())) {
            return c;
        }
        if (const int c = Order(a.GetPitOutTime(), b.GetPitOutTime())) {
            return c;
        }
        if (const int c = Order(b.GetLaps(), a.GetLaps())) {
            return c;
        }
        if (const int c = Order(a.GetElapsedTime(), b.GetElapsedTime())) {
            return c;
        }
        if (const int c = Order(ParsedNumber(a), ParsedNumber(b))) {
            return c;
        }
        return CompareStartAndId(StartPositionOf(a), a.GetCompetitorId(), b);
    }
};

struct CorrectedRaceFigures {
    uint8_t status;
    int64_t laps;
    int64_t total;
    uint16_t startPosition;
    int32_t id;

    static int64_t Laps(const CResultRow& row) {
        const int64_t correction =
            row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetCorrectionLaps() : 0;
        // The correction is taken off the row's laps in signed 64-bit arithmetic, because the
        // result may fall below zero: no laps with a correction of 2 gives -2, where unsigned laps
        // would wrap to a huge number and put the row first. With 10 laps, a correction of 2
        // counts as 8 and one of -1 as 11.
        return static_cast<int64_t>(row.GetLaps()) - correction;
    }
    static int64_t Total(const CResultRow& row) {
        const int64_t correction =
            row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetCorrectionTotalTime() : 0;
        return ResultTimes::Difference(row.GetElapsedTime(), correction);
    }
    static CorrectedRaceFigures Of(const CResultRow& row) {
        return {StatusOf(row), Laps(row), Total(row), StartPositionOf(row),
                row.GetCompetitorId()};
    }
    int Compare(const CResultRow& b) const {
        if (const int c = CompareOutStatus(status, StatusOf(b), false)) {
            return c;
        }
        if (const int c = Order(Laps(b), laps)) {
            return c;
        }
        if (const int c = Order(total, Total(b))) {
            return c;
        }
        return CompareStartAndId(startPosition, id, b);
    }
};

// No difference between rows of these statuses.
bool HasNoDifference(uint8_t status) {
    // This is not the same set as the statuses ranked last. Status 6 ranks last in both orders yet
    // still gets differences, while status 5 gets none even in the best-lap order, where its times
    // rank it.
    return status == 4 || status == 5 || status == 7;
}

}  // namespace

CResultTable::CResultTable(CBaseModule* module, CBaseDataCommInterface* data)
    : CRMRun(module, data), m_module(module), m_data(data) {
    // A table without a module has no subscriber lists. SendToSubscribers and Log check for that
    // and do nothing, so the ranking works without either.
    if (module != nullptr) {
        m_lapSubscribers = std::make_unique<CRecordClients>(module);
        m_passingSubscribers = std::make_unique<CRecordClients>(module);
    }
}

CResultTable::~CResultTable() {
    // The rows point into the run's passings, which the run's destructor deletes after this.
    ClearResults();
}

bool CResultTable::GetBestSkipSecondTime() {
    return g_bestSkipSecondTime.load(std::memory_order_relaxed);
}

void CResultTable::SetBestSkipSecondTime(bool skip) {
    g_bestSkipSecondTime.store(skip, std::memory_order_relaxed);
}

void CResultTable::ScheduleRecalculation() {
    // Nothing is recalculated during this call. It arms the countdown and clears the resumable
    // mark, so both must be set again together if the request is ever taken back.
    m_forcedRecalculationCountdown = 2;
    m_resumable = false;
}


// ---------------------------------------------------------------------------------------------
// Rows

CResultRow* CResultTable::CreateRow(const CBaseCompetitor* competitor) {
    if (competitor == nullptr) {
        return nullptr;
    }
    // Indexing the map makes an empty slot for a new id. A filled slot is returned as it is, so
    // calling this twice for one competitor gives the same row and adds nothing to the lists.
    auto& slot = m_resultRows[competitor->GetId()];
    if (slot != nullptr) {
        return slot.get();
    }
    slot = std::make_unique<CResultRow>(this, competitor, GetRuleTable(), this);
    CResultRow* row = slot.get();
    m_rowIndex.Set(competitor->GetId(), row);
    // A deleted competitor still gets a row that FindRow can return, but no place in the lists.
    // Its class lists stay null, which is why RepositionAfterLap tests them before use.
    if (!IsDeleted(competitor)) {
        AddRowToLists(row);
        MarkChanged(row);
    }
    return row;
}

std::unique_ptr<CResultRow> CResultTable::RemoveRow(const CBaseCompetitor* competitor) {
    if (competitor == nullptr) {
        return nullptr;
    }
    const auto it = m_resultRows.find(competitor->GetId());
    if (it == m_resultRows.end()) {
        return nullptr;
    }
    // Ownership passes to the caller, who may destroy the row. Every borrowed pointer to it
    // therefore has to leave the table below: the orders, the class lists, the marked lists, the
    // leader history and both leaders.
    std::unique_ptr<CResultRow> row = std::move(it->second);
    m_resultRows.erase(it);
    m_rowIndex.Erase(competitor->GetId(), row.get());
    const auto erase = [&row](RowList* list) {
        if (list != nullptr) {
            list->erase(std::remove(list->begin(), list->end(), row.get()), list->end());
        }
    };
    erase(&m_raceOrder);
    erase(&m_bestLapOrder);
    erase(&m_correctedRaceOrder);
    // Removing a row shifts those behind it, so their places in the corrected order are written
    // again. Positions in the other orders are not renumbered here; MoveUp checks a stored
    // position against the list before it relies on it.
    NumberCorrectedRaceOrder();
    erase(row->GetClassRaceRows());
    erase(row->GetClassBestLapRows());
    row->SetClassRows(nullptr, nullptr);
    const auto eraseFrom = [&row](RowList& rows) {
        rows.erase(std::remove(rows.begin(), rows.end(), row.get()), rows.end());
    };
    eraseFrom(m_rowsWithNewGaps);
    eraseFrom(m_changedRows);
    // The row has just left both marked lists, so its marks must go too; otherwise Mark would take
    // it as still listed if the row were used again.
    row->SetTableMarks(0);
    for (CNewLeader& entry : m_leaderHistory) {
        if (entry.row == row.get()) {
            // The history entry stays, with its laps and times, and only loses its row. Whoever
            // reads the history must expect a null row.
            entry.row = nullptr;
        }
    }
    if (m_leader == row.get()) {
        // Left empty until the next UpdateLeaders, which takes the first row of the race order
        // once that row qualifies.
        m_leader = nullptr;
    }
    if (m_recordedLeader == row.get()) {
        m_recordedLeader = nullptr;
    }
    return row;
}

CResultRow* CResultTable::FindRow(uint32_t competitorId) const {
    return m_rowIndex.Find(competitorId);
}

void CResultTable::MarkChanged(CResultRow* row) {
    if (m_recalculating == 0) {
        Mark(m_changedRows, row, kInChangedRows);
    }
}

void CResultTable::MarkNewGaps(CResultRow* row) {
    if (m_recalculating == 0) {
        Mark(m_rowsWithNewGaps, row, kInRowsWithNewGaps);
    }
}

void CResultTable::ClearChangedRows() {
    Unmark(m_changedRows, kInChangedRows);
}

void CResultTable::ClearRowsWithNewGaps() {
    Unmark(m_rowsWithNewGaps, kInRowsWithNewGaps);
}

// ---------------------------------------------------------------------------------------------
// Lists

const CResultTable::RowList* CResultTable::GetResultRows(int kind) const {
    if (kind == CResultRow::kOverall) {
        return &m_raceOrder;
    }
    if (kind == CResultRow::kOverallBestLap) {
        return &m_bestLapOrder;
    }
    // Class kinds have no single list, so they give null here and in GetRowAtPosition.
    // GetClassRows, which also takes a class name, is the way to those.
    return nullptr;
}

CResultRow* CResultTable::GetRowAtPosition(int kind, int position) const {
    const RowList* list = GetResultRows(kind);
    if (list == nullptr || position < 1 || static_cast<size_t>(position) > list->size()) {
        return nullptr;
    }
    // Positions count from 1 and the list from 0, so position 1 is the first entry; 0, negative
    // and too large positions were turned away above.
    return (*list)[static_cast<size_t>(position - 1)];
}

const CResultTable::ClassMap& CResultTable::GetClassMap(int kind) const {
    return kind == CResultRow::kClass ? m_classRaceLists : m_classBestLapLists;
}

const CResultTable::RowList* CResultTable::GetClassRows(int kind,
                                                       const std::string& className) const {
    const ClassMap& map = GetClassMap(kind);
    const auto it = map.find(className);
    return it != map.end() ? it->second.get() : nullptr;
}

CResultTable::RowList* CResultTable::ClassList(ClassMap& map, const std::string& className) {
    auto& slot = map[className];
    if (slot == nullptr) {
        // Each class list is allocated on its own, because the rows keep pointers to it. Those
        // pointers hold until RebuildLists clears the maps.
        slot = std::make_unique<RowList>();
    }
    return slot.get();
}

void CResultTable::AddRowToLists(CResultRow* row) {
    const std::string& className = ClassOf(*row);
    if (m_classNumbers.find(className) == m_classNumbers.end()) {
        // The next free number is the count so far: 0 for the first class, 1 for the second.
        // Rebuilding the lists does not clear the numbers, so a class keeps its number for as long
        // as this map keeps its entry.
        const auto number = static_cast<uint16_t>(m_classNumbers.size());
        m_classNumbers.emplace(className, number);
    }
    RowList* classRace = ClassList(m_classRaceLists, className);
    RowList* classBest = ClassList(m_classBestLapLists, className);
    m_raceOrder.push_back(row);
    m_bestLapOrder.push_back(row);
    m_correctedRaceOrder.push_back(row);
    row->SetCorrectedPlace(static_cast<uint32_t>(m_correctedRaceOrder.size() - 1));
    classRace->push_back(row);
    classBest->push_back(row);
    row->SetClassRows(classRace, classBest);
    // The row has been appended, so the list size is its position counted from 1. It is the last
    // place whatever the row's figures are; the right place comes from a later move up or from the
    // sort in RebuildLists.
    row->SetPosition(CResultRow::kOverall, static_cast<uint16_t>(m_raceOrder.size()), false, false);
    row->SetPosition(CResultRow::kOverallBestLap, static_cast<uint16_t>(m_bestLapOrder.size()),
                     false, false);
    row->SetPosition(CResultRow::kClass, static_cast<uint16_t>(classRace->size()), false, false);
    row->SetPosition(CResultRow::kClassBestLap, static_cast<uint16_t>(classBest->size()), false,
                     false);
}

void CResultTable::Number(const RowList& list, int kind) {
    for (size_t i = 0; i < list.size(); ++i) {
        // With marking off, SetPosition changes neither the position stored at the last lap nor
        // the gained and lost markers. Renumbering a list therefore does not look like an
        // overtaking.
        list[i]->SetPosition(kind, static_cast<uint16_t>(i + 1), false, false);
    }
}

void CResultTable::NumberCorrectedRaceOrder() {
    for (size_t i = 0; i < m_correctedRaceOrder.size(); ++i) {
        m_correctedRaceOrder[i]->SetCorrectedPlace(static_cast<uint32_t>(i));
    }
}

// Rebuilds all orders from the rows' present figures with a full sort, unlike a lap, which can
// only move one row upwards. Leaders and differences are not touched, so they need UpdateLeaders
// and UpdateAllGaps afterwards. Places given by ApplyCorrectionPositions are lost and must be
// applied again.
void CResultTable::RebuildLists() {
    m_raceOrder.clear();
    m_bestLapOrder.clear();
    m_correctedRaceOrder.clear();
    // This destroys the class lists while rows still point to them. The loop below has to reach
    // each row, listed or deleted, to replace those pointers.
    m_classRaceLists.clear();
    m_classBestLapLists.clear();
    for (const auto& [id, row] : m_resultRows) {
        if (!IsDeleted(row->GetCompetitor())) {
            AddRowToLists(row.get());
        } else {
            // A deleted competitor's row joins no list, and its old class pointers refer to lists
            // that were just destroyed.
            row->SetClassRows(nullptr, nullptr);
        }
    }
    const auto sortBy = [](RowList& list, Comparison comparison) {
        std::stable_sort(list.begin(), list.end(), [comparison](CResultRow* a, CResultRow* b) {
            return comparison(*a, *b) < 0;
        });
    };
    sortBy(m_bestLapOrder, &CompareBestLapOrder);
    Number(m_bestLapOrder, CResultRow::kOverallBestLap);
    sortBy(m_raceOrder, &CompareRaceOrder);
    sortBy(m_correctedRaceOrder, &CompareCorrectedRaceOrder);
    NumberCorrectedRaceOrder();
    Number(m_raceOrder, CResultRow::kOverall);
    for (auto& [name, list] : m_classBestLapLists) {
        sortBy(*list, &CompareBestLapOrder);
        Number(*list, CResultRow::kClassBestLap);
    }
    for (auto& [name, list] : m_classRaceLists) {
        sortBy(*list, &CompareRaceOrder);
        Number(*list, CResultRow::kClass);
    }
}

// ---------------------------------------------------------------------------------------------
// Comparisons and differences

int CResultTable::CompareRaceOrder(const CResultRow& a, const CResultRow& b) {
    return RaceFigures::Of(a).Compare(b);
}

int CResultTable::CompareBestLapOrder(const CResultRow& a, const CResultRow& b) {
    return BestLapFigures::Of(a).Compare(b);
}

int CResultTable::CompareCorrectedRaceOrder(const CResultRow& a, const CResultRow& b) {
    return CorrectedRaceFigures::Of(a).Compare(b);
}

namespace {

// What a list's differences are worked out from: the figures of one row that its difference to
// the row ahead depends on (its key), read once per row as a walk goes down the list, and the
// difference between two keys.
struct RaceGap {
    struct Key {
        bool none;  // the row gives or takes no difference
        uint32_t laps;
        int64_t elapsed;
    };
    static Key Of(const CResultRow& row) {
        return {HasNoDifference(StatusOf(row)) || row.GetElapsedTime() == CResultTable::kNoTime,
                row.GetLaps(), row.GetElapsedTime()};
    }
    static int64_t Between(const Key& ahead, const Key& behind) {
        if (ahead.none || behind.none) {
            return CResultTable::kNoTime;
        }
        // A lead of whole laps is told in laps alone, with the count in the upper part of the
        // value and no time. A row with 12 laps ahead of one with 10 gives a lap part of 2 and a
        // time part of 0.
        const int64_t laps = static_cast<int64_t>(ahead.laps) - static_cast<int64_t>(behind.laps);
        if (laps > 0) {
            return static_cast<int64_t>(static_cast<uint64_t>(laps & 0xFFFF)
                                        << CResultTable::kLapShift);
        }
        if (laps < 0) {
            // The row behind has more laps: the order is not a race order, so there is no
            // difference to tell (a negative count would spill into the sign of the value).
            return CResultTable::kNoTime;
        }
        // Both rows have the same laps, so the difference is time only: 605 s behind 600 s gives 5
        // s, with a lap part of 0.
        return ResultTimes::Difference(behind.elapsed, ahead.elapsed);
    }
};

struct BestLapGap {
    struct Key {
        bool none;
        int64_t bestLap;
    };
    static Key Of(const CResultRow& row) {
        return {HasNoDifference(StatusOf(row)) || row.GetBestLap() == CResultTable::kNoTime,
                row.GetBestLap()};
    }
    static int64_t Between(const Key& ahead, const Key& behind) {
        if (ahead.none || behind.none) {
            return CResultTable::kNoTime;
        }
        // A difference between best laps is a plain time, however many laps the two rows have
        // driven.
        return ResultTimes::Difference(behind.bestLap, ahead.bestLap);
    }
};

// Any other difference function: the row is its own key.
struct FunctionGap {
    using Key = const CResultRow*;
    Key Of(const CResultRow& row) const { return &row; }
    int64_t Between(Key ahead, Key behind) const { return difference(*ahead, *behind); }
    CResultTable::DifferenceFunction difference;
};

constexpr size_t kNotWalked = static_cast<size_t>(-1);

// The differences down a list from `start`, with the difference and the marking of rows with new
// gaps known to the compiler: a row that goes to the top rewrites hundreds of rows in four
// lists. `walkedFrom` is where an earlier walk in the same order began: from there down this
// walk finds the differences that walk wrote, so a row one lap ahead keeps no earlier time to
// the row behind.
template <typename Gap, typename Mark>
void WalkGaps(size_t start, const CResultTable::RowList& list, int kind, const Gap& gap,
              Mark markNewGaps, size_t walkedFrom = kNotWalked) {
    constexpr int64_t kNone = CResultTable::kNoTime;
    if (list.empty()) {
        return;
    }
    // The list's bounds in locals: the rows' byte-sized fields that the walk writes could stand
    // for any memory as far as the compiler knows, so members would be read again at every row.
    CResultRow* const* const rows = list.data();
    const size_t size = list.size();
    // The walk reads the starting row's difference to the leader but never writes it, and all sums
    // below build on it. A row at the top must therefore have its differences ahead and to the
    // leader set to 0 before the walk. In a list of one row the loop does not run and nothing is
    // written.
    size_t i = std::min(start, size - 1);
    CResultRow* r = rows[i];
    auto rKey = gap.Of(*r);
    for (++i; i < size; ++i) {
        CResultRow* s = rows[i];
        const auto sKey = gap.Of(*s);
        const int64_t d = gap.Between(rKey, sKey);
        if (d == kNone) {
            // Without a difference the chain to the leader is broken here: the row restarts at 0,
            // and rows below add to that. The row above is told that nobody follows it, though the
            // list does go on.
            s->SetDifferenceToAhead(kind, 0);
            s->SetDifferenceToLeader(kind, 0);
            r->SetDifferenceToBehind(kind, CResultRow::kNoRowBehind);
        } else {
            // The previous difference must be read before it is overwritten in the next line.
            // Below the start of an earlier walk the stored value would already be the new one, so
            // the new one is used directly and that walk need not be run.
            const int64_t old = i > walkedFrom ? d : s->GetDifferenceToAhead(kind);
            s->SetDifferenceToAhead(kind, d);
            if (CResultTable::LapPart(d) == 1) {
                // One lap to the row behind: keep the time the row behind had to this one
                // while it was still on the same lap.
                if (old != 0 && CResultTable::LapPart(old) != 1) {
                    // For example, the row behind was 80 s away on the same lap and this row then
                    // completes another lap. The new difference is one lap, but this row goes on
                    // showing 80 s to the row behind it.
                    r->SetDifferenceToBehind(kind, old);
                }
            } else {
                r->SetDifferenceToBehind(kind, d);
            }
            markNewGaps(r);
            const int64_t leader = r->GetDifferenceToLeader(kind);
            if (CResultTable::LapPart(d) == 0) {
                // On equal laps the times add up. If the row ahead is 1 lap and 3 s behind the
                // leader and this row is 2 s behind it, this row is 1 lap and 5 s behind the
                // leader.
                s->SetDifferenceToLeader(kind, leader == kNone ? kNone : leader + d);
            } else {
                // Across a lap boundary only the lap counts are added and the time comes from the
                // new difference alone. A row 2 laps behind one that is 1 lap and 3 s down is 3
                // laps down, without the 3 s. The mask keeps the sum within the lap part.
                const uint64_t laps =
                    (static_cast<uint64_t>(CResultTable::LapPart(leader)) +
                     CResultTable::LapPart(d)) &
                    0xFFFF;
                s->SetDifferenceToLeader(
                    kind, static_cast<int64_t>((laps << CResultTable::kLapShift) |
                                               (static_cast<uint64_t>(d) &
                                                CResultTable::kTimePartMask)));
            }
        }
        s->SetDifferenceToBehind(kind, CResultRow::kNoRowBehind);
        markNewGaps(s);
        r = s;
        rKey = sKey;
    }
}

// The rows a walk from `start` marks as having new gaps, in the order it marks them, without
// working out the differences below its first pair.
template <typename Gap, typename Mark>
void MarkWalk(size_t start, const CResultTable::RowList& list, const Gap& gap, Mark markNewGaps) {
    if (list.size() < 2) {
        return;
    }
    size_t i = std::min(start, list.size() - 1);
    // WalkGaps marks its starting row only when there is a difference to the next row, and marks
    // each row below in any case. This has to mirror that, order included, so a change to the
    // marking in one needs the same change in the other.
    if (i + 1 < list.size() &&
        gap.Between(gap.Of(*list[i]), gap.Of(*list[i + 1])) != CResultTable::kNoTime) {
        markNewGaps(list[i]);
    }
    for (++i; i < list.size(); ++i) {
        markNewGaps(list[i]);
    }
}

}  // namespace

int64_t CResultTable::RaceDifference(const CResultRow& ahead, const CResultRow& behind) {
    return RaceGap::Between(RaceGap::Of(ahead), RaceGap::Of(behind));
}

int64_t CResultTable::BestLapDifference(const CResultRow& ahead, const CResultRow& behind) {
    return BestLapGap::Between(BestLapGap::Of(ahead), BestLapGap::Of(behind));
}

void CResultTable::UpdateGaps(size_t start, const RowList& list, int kind,
                              DifferenceFunction difference) {
    const auto mark = Marker(m_rowsWithNewGaps, m_recalculating, kInRowsWithNewGaps);
    // The two known functions are recognised by address and replaced by walks that read each row's
    // figures once. They must give the same values as the functions; another function is called
    // through its pointer for each pair.
    if (difference == &RaceDifference) {
        WalkGaps(start, list, kind, RaceGap{}, mark);
    } else if (difference == &BestLapDifference) {
        WalkGaps(start, list, kind, BestLapGap{}, mark);
    } else {
        WalkGaps(start, list, kind, FunctionGap{difference}, mark);
    }
}

// Walks each list from its first row. The first row's own differences are taken as they stand, so
// UpdateLeaders comes before this where a new leader is being settled.
void CResultTable::UpdateAllGaps() {
    UpdateGaps(0, m_raceOrder, CResultRow::kOverall, &RaceDifference);
    UpdateGaps(0, m_bestLapOrder, CResultRow::kOverallBestLap, &BestLapDifference);
    for (const auto& [name, list] : m_classRaceLists) {
        UpdateGaps(0, *list, CResultRow::kClass, &RaceDifference);
    }
    for (const auto& [name, list] : m_classBestLapLists) {
        UpdateGaps(0, *list, CResultRow::kClassBestLap, &BestLapDifference);
    }
}

// ---------------------------------------------------------------------------------------------
// Moving rows

namespace {

// Moves the row up its list while `ahead` (the comparison with the row's figures read once)
// puts it ahead of the row above, renumbering the rows it passes; the comparison is known to
// the compiler, as a row that goes to the top is compared with every row of the list. (A binary
// search would find the same place only in a list that is in order above the row, and a row
// whose corrected time grows at its first crossing stays where it was.)
template <typename Ahead, typename Changed>
size_t MoveUp(CResultRow* row, CResultTable::RowList& list, int kind, bool mark, Ahead ahead,
              Changed markChanged) {
    // The row itself counts as changed even if it keeps its place, since its figures are what led
    // to the move.
    markChanged(row);
    if (list.size() == 1) {
        row->SetPosition(kind, 1, mark, false);
        return 0;
    }
    const uint16_t position = row->GetPosition(kind);
    // Turns a position counted from 1 into an index. An unset position or 0 starts at index 0
    // merely as a guess, which the next test confirms or replaces by a search.
    size_t c = position == CResultRow::kNoPosition || position == 0 ? 0 : position - 1u;
    if (c >= list.size() || list[c] != row) {
        // The stored position does not name the row's place: look it up.
        const auto it = std::find(list.begin(), list.end(), row);
        if (it == list.end()) {
            return 0;
        }
        c = static_cast<size_t>(it - list.begin());
    }
    // The list's rows through a local: see WalkGaps.
    CResultRow** const rows = list.data();
    while (c > 0 && ahead(*rows[c - 1])) {
        // The row being moved is held outside the list while those it passes slide down one place,
        // so its old slot may be overwritten. It is written back once, after the loop.
        CResultRow* pushed = rows[c - 1];
        rows[c] = pushed;
        // The row counts as overtaken, so SetPosition compares with the position it had a moment
        // ago and leaves the position at its last lap alone. A row pushed from 5 to 6 gets the
        // lost marker, unless it is in the pit, finished or without a current lap.
        pushed->SetPosition(kind, static_cast<uint16_t>(c + 1), mark, true);
        markChanged(pushed);
        --c;
    }
    rows[c] = row;
    // The moving row is judged against its position at its own last lap, not against the place it
    // started this move from. If it was 5th then, was pushed to 6th since and now regains 5th, its
    // marker says same, not gained.
    row->SetPosition(kind, static_cast<uint16_t>(c + 1), mark, false);
    // Returns where the walk of differences has to start: one row above the new place, because
    // that row has a new neighbour behind it. Index 3 gives 2. Both index 0 and index 1 give 0, so
    // a result of 0 does not by itself mean that the row is first.
    return c > 0 ? c - 1 : 0;
}

}  // namespace

size_t CResultTable::RepositionRow(CResultRow* row, RowList& list, int kind, bool mark,
                                   Comparison comparison) {
    const auto changed = Marker(m_changedRows, m_recalculating, kInChangedRows);
    if (comparison == &CompareRaceOrder) {
        // The figures are read here, before any row moves, so the lap must already be entered in
        // the row. Nothing in the move changes them.
        const RaceFigures figures = RaceFigures::Of(*row);
        return MoveUp(
            row, list, kind, mark,
            [&figures](const CResultRow& b) { return figures.Compare(b) < 0; }, changed);
    }
    if (comparison == &CompareBestLapOrder) {
        const BestLapFigures figures = BestLapFigures::Of(*row);
        return MoveUp(
            row, list, kind, mark,
            [&figures](const CResultRow& b) { return figures.Compare(b) < 0; }, changed);
    }
    return MoveUp(
        row, list, kind, mark,
        [row, comparison](const CResultRow& b) { return comparison(*row, b) < 0; }, changed);
}

bool CResultTable::IsRace() const {
    return GetType() == kTypeRace;
}

void CResultTable::RepositionAfterLap(CResultRow* row) {
    // Outside a race the overall race order is still kept, but without gained and lost markers.
    // The other lists set markers in every type of run.
    const bool race = IsRace();
    // During a recalculation the lists are put in order at each lap, while the walks over the
    // differences are left out unless the race gets a new leader.
    const bool live = m_recalculating == 0;
    RowList* const classRace = row->GetClassRaceRows();
    RowList* const classBest = row->GetClassBestLapRows();
    // Moving the row touches positions and markers only, so all four lists are put in order
    // before their differences are worked out.
    const size_t raceIndex =
        RepositionRow(row, m_raceOrder, CResultRow::kOverall, race, &CompareRaceOrder);
    const size_t classRaceIndex =
        classRace != nullptr
            ? RepositionRow(row, *classRace, CResultRow::kClass, true, &CompareRaceOrder)
            : 0;
    const size_t bestIndex = RepositionRow(row, m_bestLapOrder, CResultRow::kOverallBestLap,
                                           true, &CompareBestLapOrder);
    const size_t classBestIndex =
        classBest != nullptr ? RepositionRow(row, *classBest, CResultRow::kClassBestLap, true,
                                             &CompareBestLapOrder)
                             : 0;
    // A row's corrected figures can get worse (its first crossing adds to a time that was its
    // correction alone), so this list is not always in order above the row: the row passes
    // the rows above one by one and stops at the first it does not beat.
    size_t c = row->GetCorrectedPlace();
    if (c >= m_correctedRaceOrder.size() || m_correctedRaceOrder[c] != row) {
        // A row outside the list (a deleted competitor's) has no place in it.
        const auto it = std::find(m_correctedRaceOrder.begin(), m_correctedRaceOrder.end(), row);
        // A row that is not found gives the list size as its place, which the next test uses to
        // leave this order alone.
        c = static_cast<size_t>(it - m_correctedRaceOrder.begin());
    }
    if (c < m_correctedRaceOrder.size()) {
        const CorrectedRaceFigures figures = CorrectedRaceFigures::Of(*row);
        CResultRow** const rows = m_correctedRaceOrder.data();
        for (; c > 0 && figures.Compare(*rows[c - 1]) < 0; --c) {
            rows[c] = rows[c - 1];
            rows[c]->SetCorrectedPlace(static_cast<uint32_t>(c));
        }
        rows[c] = row;
        row->SetCorrectedPlace(static_cast<uint32_t>(c));
    }
    // Taken before UpdateLeaders runs, which may replace it. The test for a new leader needs the
    // state from before the update: the row must be the one the race order now names as leader and
    // not the one last recorded from the corrected order. A row that leads already passes the
    // first part too.
    CResultRow* const recordedBefore = m_recordedLeader;
    // A lap that makes the row the race's new leader has every list's differences worked out
    // again from the top, after the differences below the row's new places. The two walks over
    // the row's own lists are done as one.
    const bool newLeader = race && row == NextRaceLeader() && row != recordedBefore;
    const auto mark = Marker(m_rowsWithNewGaps, m_recalculating, kInRowsWithNewGaps);
    if (live && newLeader) {
        // Stands in for the walks from the row's new places, which the full walks further down
        // would overwrite. Only their marking is done, in the same list order, so that the rows
        // with new gaps are collected in the order separate walks would give.
        MarkWalk(raceIndex, m_raceOrder, RaceGap{}, mark);
        if (classRace != nullptr) {
            MarkWalk(classRaceIndex, *classRace, RaceGap{}, mark);
        }
        MarkWalk(bestIndex, m_bestLapOrder, BestLapGap{}, mark);
        if (classBest != nullptr) {
            MarkWalk(classBestIndex, *classBest, BestLapGap{}, mark);
        }
        // UpdateLeaders clears the first rows of the two overall orders but not those of the class
        // lists, so that is done here. If the row is second, the walk from the top writes its
        // differences again.
        if (classRace != nullptr && classRaceIndex == 0) {
            row->SetDifferenceToAhead(CResultRow::kClass, 0);
            row->SetDifferenceToLeader(CResultRow::kClass, 0);
        }
        if (classBest != nullptr && classBestIndex == 0) {
            row->SetDifferenceToAhead(CResultRow::kClassBestLap, 0);
            row->SetDifferenceToLeader(CResultRow::kClassBestLap, 0);
        }
        // Has to come before the walks: it sets the first rows' differences to 0, and the
        // differences to the leader are summed from there.
        UpdateLeaders();
        // The bound is at least 1 so that the top pair still reads its stored difference, from
        // which the leader may keep the time to the row behind. With index 0 or 1 the new values
        // are used from row 2 on, with index 4 from row 5 on.
        const auto walkedFrom = [](size_t index) { return std::max<size_t>(index, 1); };
        WalkGaps(0, m_raceOrder, CResultRow::kOverall, RaceGap{}, mark, walkedFrom(raceIndex));
        WalkGaps(0, m_bestLapOrder, CResultRow::kOverallBestLap, BestLapGap{}, mark,
                 walkedFrom(bestIndex));
        for (const auto& [name, list] : m_classRaceLists) {
            // Only the row's own class had an earlier walk to account for. For the other classes
            // the bound is the largest index there is, so each row's stored difference is read.
            WalkGaps(0, *list, CResultRow::kClass, RaceGap{}, mark,
                     list.get() == classRace ? walkedFrom(classRaceIndex) : kNotWalked);
        }
        for (const auto& [name, list] : m_classBestLapLists) {
            WalkGaps(0, *list, CResultRow::kClassBestLap, BestLapGap{}, mark,
                     list.get() == classBest ? walkedFrom(classBestIndex) : kNotWalked);
        }
        UpdateLappedMarkers();
        return;
    }
    if (live) {
        // A row that a lap takes to the top of the race or best-lap order has nobody ahead
        // there: the differences it had below its old first row must not reach the rows below.
        const auto clearIfFirst = [row](int kind, const RowList& list) {
            if (!list.empty() && list.front() == row) {
                row->SetDifferenceToAhead(kind, 0);
                row->SetDifferenceToLeader(kind, 0);
            }
        };
        clearIfFirst(CResultRow::kOverall, m_raceOrder);
        WalkGaps(raceIndex, m_raceOrder, CResultRow::kOverall, RaceGap{}, mark);
        if (classRace != nullptr) {
            // An index of 0 means first or second in the class. The first row needs the zeros as
            // the base of the sums; for the second they are replaced during the walk.
            if (classRaceIndex == 0) {
                row->SetDifferenceToAhead(CResultRow::kClass, 0);
                row->SetDifferenceToLeader(CResultRow::kClass, 0);
            }
            WalkGaps(classRaceIndex, *classRace, CResultRow::kClass, RaceGap{}, mark);
        }
        clearIfFirst(CResultRow::kOverallBestLap, m_bestLapOrder);
        WalkGaps(bestIndex, m_bestLapOrder, CResultRow::kOverallBestLap, BestLapGap{}, mark);
        if (classBest != nullptr) {
            if (classBestIndex == 0) {
                row->SetDifferenceToAhead(CResultRow::kClassBestLap, 0);
                row->SetDifferenceToLeader(CResultRow::kClassBestLap, 0);
            }
            WalkGaps(classBestIndex, *classBest, CResultRow::kClassBestLap, BestLapGap{}, mark);
        }
    }
    // Also runs during a recalculation, so the leader and the leader history are built up lap by
    // lap there as well.
    UpdateLeaders();
    if (race && row == m_leader) {
        // Reached with a new leader only during a recalculation, as the live case has returned
        // above. The walks then write the differences but mark no row.
        if (newLeader) {
            UpdateAllGaps();
        }
        UpdateLappedMarkers();
    }
}

CResultRow* CResultTable::NextRaceLeader() const {
    if (!m_raceOrder.empty() && m_raceOrder.front() != m_leader &&
        QualifiesAsLeader(*m_raceOrder.front())) {
        return m_raceOrder.front();
    }
    // The present leader stays when the first row does not qualify yet, even if the leader itself
    // is no longer first. Before anyone qualifies this is null.
    return m_leader;
}

bool CResultTable::QualifiesAsLeader(const CResultRow& row) {
    // Being first in the order is not enough: before the first laps the order follows start
    // positions, and nobody should be recorded as leader for that.
    return row.GetLastTimedPassing() != kNoTime && row.GetLaps() >= 1;
}

void CResultTable::UpdateLeaders() {
    if (!m_raceOrder.empty()) {
        m_raceOrder.front()->SetDifferenceToAhead(CResultRow::kOverall, 0);
        m_raceOrder.front()->SetDifferenceToLeader(CResultRow::kOverall, 0);
    }
    if (!m_bestLapOrder.empty()) {
        m_bestLapOrder.front()->SetDifferenceToAhead(CResultRow::kOverallBestLap, 0);
        m_bestLapOrder.front()->SetDifferenceToLeader(CResultRow::kOverallBestLap, 0);
    }
    m_leader = NextRaceLeader();
    if (!m_correctedRaceOrder.empty() && m_correctedRaceOrder.front() != m_recordedLeader &&
        QualifiesAsLeader(*m_correctedRaceOrder.front())) {
        CResultRow* leader = m_correctedRaceOrder.front();
        // An entry is added when the first row of the corrected order changes, not at each lap it
        // leads. If A leads, then B, then A again, there are three entries. Each copies the laps
        // and times of that moment, as the row's own figures go on changing.
        m_leaderHistory.push_back(
            {leader, leader->GetLaps(), leader->GetElapsedTime(), leader->GetLastTimedPassing()});
        m_recordedLeader = leader;
    }
}

void CResultTable::UpdateLappedMarkers() {
    // In locals, as the markers written are bytes (see WalkGaps).
    CResultRow* const* const rows = m_raceOrder.data();
    const size_t size = m_raceOrder.size();
    const auto leaderLaps = static_cast<int64_t>(m_leaderLaps);
    // Starts at the second row, because the first is the one the others are measured against.
    for (size_t i = 1; i < size; ++i) {
        CResultRow* row = rows[i];
        // The pit and finish states live in the same markers that SetAllMarkers overwrites.
        // Without this test a lapped car in the pit or at the finish would lose that state, and
        // IsInPit and IsFinished would answer wrongly.
        if (row->IsInPit(true)) {
            continue;
        }
        // Counts the leader's laps since this row last passed, not the laps between the two in the
        // ranking. With the leader at 20, a row last seen at 18 gets the two-laps marker, one seen
        // at 17 the laps-down marker, and one seen at 19 only has its marker set as expired.
        const int64_t down = leaderLaps - static_cast<int64_t>(row->GetLeaderLaps());
        if (down <= 1) {
            row->SetMarkerExpired();
        } else if (down == 2) {
            row->SetAllMarkers(CResultRow::kMarkerTwoLapsDown);
        } else {
            row->SetAllMarkers(CResultRow::kMarkerLapsDown);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Classification and correction positions

namespace {

std::string Format(std::string_view format, std::initializer_list<CFormatArg> args) {
    return SafeFormat(format, std::span<const CFormatArg>(args.begin(), args.size()));
}

std::string TimeText(int64_t time, unsigned decimals) {
    std::array<char, 64> buffer{};
    const char* text = FormatTimeSpan(buffer.data(), buffer.size(), time, 1,
                                      std::min(decimals, 4u), false);
    return text != nullptr ? std::string(text) : std::string();
}

// T from a reference best lap and a percentage: (lap / 100) x percent, truncated.
int64_t PercentOfLap(int64_t lap, double percent) {
    // The division by 100 is done in whole microseconds before the percentage is applied, which
    // drops the remainder. A lap of 90,000,050 at 107 percent gives 900,000 x 107 = 96,300,000.
    return static_cast<int64_t>(static_cast<double>(lap / 100) * percent);
}

}  // namespace

void CResultTable::Classify() {
    const bool race = IsRace();
    const RowList& list = race ? m_raceOrder : m_bestLapOrder;
    if (list.empty()) {
        return;
    }
    const int kind = race ? CResultRow::kOverall : CResultRow::kOverallBestLap;
    m_notClassifiedLabel = CLanguages::CurrentText(
        m_classifiedTextSetting.empty() ? std::string("lgLabel_NotClassified")
                                        : m_classifiedTextSetting);
    // One number whose meaning depends on the type chosen below: a position, a percentage, a time,
    // a number of laps, or a count and a percentage packed together.
    const double v = GetQualificationValue();
    const std::string value = FormatDoubleShort(v);
    const std::string laps = CLanguages::CurrentText("lgHeader_Laps");
    const CResultRow& first = *list.front();
    const auto byBestLap = [&list](int64_t limit) {
        for (CResultRow* row : list) {
            // The limit itself still qualifies. A row without a best lap is never classified by a
            // time rule, however high the limit.
            row->SetClassified(row->GetBestLap() != kNoTime && row->GetBestLap() <= limit);
        }
    };
    const auto byLaps = [&list](int64_t minimum) {
        for (CResultRow* row : list) {
            row->SetClassified(static_cast<int64_t>(row->GetLaps()) >= minimum);
        }
    };
    std::string text;
    switch (GetQualificationType()) {
    case kQualificationMaxPosition: {
        const auto limit = static_cast<uint16_t>(static_cast<int64_t>(v));
        for (CResultRow* row : list) {
            // The limit is the first position that is no longer classified, which is also what the
            // text announces: a value of 21 classifies positions 1 to 20.
            row->SetClassified(row->GetPosition(kind) < limit);
        }
        text = Format("%s %d", {CLanguages::CurrentText("lgLabel_From_Pos"),
                                    CFormatArg(static_cast<int32_t>(limit))});
        break;
    }
    case kQualificationMaxBestLapTime: {
        // If the first row has no best lap the limit becomes 0, rather than a percentage of the
        // unset time, which would let in any lap time.
        const int64_t best = first.GetBestLap() != kNoTime ? first.GetBestLap() : 0;
        m_classificationThreshold = PercentOfLap(best, v);
        byBestLap(m_classificationThreshold);
        text = Format("%s%% = %s",
                          {value, TimeText(m_classificationThreshold, m_timeDecimals)});
        break;
    }
    case kQualificationMaxAverageBestLapTime: {
        // The value packs two numbers: thousands give how many top rows to average, the rest is
        // the percentage. 3107 means the top 3 at 107 percent; best laps of 60, 61 and 62 s
        // average 61 s and give a limit of 65.27 s.
        const auto top = static_cast<int64_t>(v / 1000);
        const int64_t percent = static_cast<int64_t>(v) % 1000;
        int64_t j = std::max<int64_t>(std::min<int64_t>(top, static_cast<int64_t>(list.size())), 1);
        int64_t sum = 0;
        for (int64_t i = 0; i < j && static_cast<size_t>(i) < list.size(); ++i) {
            const int64_t best = list[static_cast<size_t>(i)]->GetBestLap();
            if (best == kNoTime) {
                --j;
            } else {
                sum += best;
            }
        }
        // The count can reach 0 when the only row considered has no best lap. The sum is then 0 as
        // well, and using it directly avoids a division by zero.
        const int64_t average = j >= 1 ? sum / j : sum;
        m_classificationThreshold = (average / 100) * percent;
        byBestLap(m_classificationThreshold);
        text = Format("%s%% %s %d = %s",
                          {FormatInt64(percent), CLanguages::CurrentText("lgLabel_Top_X"),
                           CFormatArg(static_cast<int32_t>(j)), TimeText(m_classificationThreshold, m_timeDecimals)});
        break;
    }
    case kQualificationMinLapTime:
        m_classificationThreshold = static_cast<int64_t>(v);
        byBestLap(m_classificationThreshold);
        text = TimeText(m_classificationThreshold, m_timeDecimals);
        break;
    case kQualificationMinLeaderLapsUp: {
        auto minimum =
            static_cast<int64_t>(std::ceil(static_cast<double>(first.GetLaps()) / 100.0 * v));
        // Rounding up may land on the leader's own laps, which would leave out everyone a lap
        // down. With 5 laps and 90 percent, 4.5 becomes 5 and is lowered to 4. With 10 laps and 75
        // percent, 7.5 becomes 8 and stays.
        if (minimum > 0 && minimum == static_cast<int64_t>(first.GetLaps())) {
            --minimum;
        }
        byLaps(minimum);
        text = Format("%s%% = %d %s", {value, CFormatArg(static_cast<int32_t>(minimum)), laps});
        break;
    }
    case kQualificationMinLeaderLapsDown: {
        // The conversion truncates, so this variant rounds down: 75 percent of 10 laps asks for 7,
        // where the variant above asks for 8.
        const auto minimum =
            static_cast<int64_t>(static_cast<double>(first.GetLaps()) / 100.0 * v);
        byLaps(minimum);
        text = Format("%s%% = %d %s", {value, CFormatArg(static_cast<int32_t>(minimum)), laps});
        break;
    }
    case kQualificationMinLaps: {
        const auto minimum = static_cast<int64_t>(v);
        byLaps(minimum);
        text = Format("%d %s", {CFormatArg(static_cast<int32_t>(minimum)), laps});
        break;
    }
    case kQualificationDiffLeaderLaps: {
        // Computed with a sign, so that a value larger than the leader's laps gives a negative
        // minimum and classifies by laps everyone in the list. A leader with 20 laps and a value
        // of 3 gives 17.
        const int64_t minimum = static_cast<int64_t>(first.GetLaps()) - static_cast<int64_t>(v);
        byLaps(minimum);
        text = Format("%d %s", {CFormatArg(static_cast<int32_t>(minimum)), laps});
        break;
    }
    default:
        for (CResultRow* row : list) {
            row->SetClassified(true);
        }
        break;
    }
    // Rows out of the ranking at the bottom are never classified, whatever the rule said.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // Relies on the order having gathered these rows at the end and stops at the first other
        // status. In the best-lap order a row of status 5 ranked among the others by its times is
        // not reached and keeps what the rule decided.
        const uint8_t status = StatusOf(**it);
        if (status < 4 || status > 7) {
            break;
        }
        (*it)->SetClassified(false);
    }
    m_classificationText = text;
}

void CResultTable::ApplyCorrectionPositions() {
    std::vector<const CBaseCompetitor*> all;
    if (CCompetitorContainer* competitors = GetCompetitors()) {
        auto& map = competitors->GetCompetitors();
        for (const CBaseCompetitor* competitor = map.GetFirst(); competitor != nullptr;
             competitor = map.GetNext()) {
            all.push_back(competitor);
        }
    }
    ApplyCorrectionPositions(all);
}

void CResultTable::ApplyCorrectionPositions(const std::vector<const CBaseCompetitor*>& competitors) {
    const uint32_t flags = GetFlags();
    // Places are corrected by hand only once the run is stopped and no longer marked as started;
    // while it runs, laps decide the order.
    if ((flags & kFlagStarted) != 0 || (flags & kFlagStopped) == 0) {
        return;
    }
    const bool race = IsRace();
    RowList& list = race ? m_raceOrder : m_bestLapOrder;
    const int kind = race ? CResultRow::kOverall : CResultRow::kOverallBestLap;
    std::vector<std::pair<int16_t, CResultRow*>> taken;
    for (const CBaseCompetitor* competitor : competitors) {
        if (competitor == nullptr || IsDeleted(competitor) ||
            competitor->GetCorrectionPosition() <= 0) {
            continue;
        }
        CResultRow* row = FindRow(competitor->GetId());
        if (row == nullptr) {
            // A competitor whose row is missing is skipped; the others are still placed.
            continue;
        }
        const auto it = std::find(list.begin(), list.end(), row);
        if (it != list.end()) {
            // All corrected rows are taken out before one is put back, so the remaining rows close
            // up and each insertion below works on a list without the other corrected rows still
            // waiting in their old places.
            list.erase(it);
            taken.emplace_back(competitor->GetCorrectionPosition(), row);
        }
    }
    // Insertion goes from the front to the back, so that a later one does not shift an earlier
    // one. From A B C D E with D to 1 and A to 3, the rest is B C E, then D B C E, then D B A C E.
    // For one position given twice, the row with the higher id is inserted last and ends up in
    // front.
    std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return a.second->GetCompetitorId() < b.second->GetCompetitorId();
    });
    for (const auto& [position, row] : taken) {
        const auto index = static_cast<size_t>(position - 1);
        if (index >= list.size()) {
            // A position beyond the end means last place: position 50 in a list of 10 simply
            // appends the row.
            list.push_back(row);
        } else {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), row);
        }
    }
    // The overall positions must be written before the class lists are sorted, since that sort
    // reads them.
    Number(list, kind);
    ClassMap& classes = race ? m_classRaceLists : m_classBestLapLists;
    const int classKind = race ? CResultRow::kClass : CResultRow::kClassBestLap;
    for (auto& [name, rows] : classes) {
        // Sorting by overall position carries the corrected places into the classes, so two rows
        // of one class never stand in a different order there than in the overall list.
        std::stable_sort(rows->begin(), rows->end(), [kind](CResultRow* a, CResultRow* b) {
            return a->GetPosition(kind) < b->GetPosition(kind);
        });
        Number(*rows, classKind);
    }
}

// ---------------------------------------------------------------------------------------------
// Points

void CResultTable::LoadPointsSchemes() {
    m_pointsSchemes.clear();
    for (const auto& [name, bytes] : GetDataBlocks()) {
        auto scheme = std::make_unique<CPointsSchemeLite>();
        // The added carriage return gives the last line an end even when the stored text stops
        // without one.
        const std::string text = std::string(bytes.begin(), bytes.end()) + "\r";
        for (const std::string& skipped : scheme->Read(text)) {
            Log("points", 10, skipped);
        }
        // A text that is no scheme leaves an empty table and no name.
        if (scheme->GetPointsTable().empty() && scheme->GetName().empty()) {
            continue;
        }
        // Stored under the name of the data block, not the scheme's own name, because
        // PointsToAward reads the class names from this key.
        m_pointsSchemes[name] = std::move(scheme);
    }
}

std::vector<CResultTable::PointsAward> CResultTable::PointsToAward() const {
    std::vector<PointsAward> awards;
    // Points are worked out only while the run is marked as started. An empty result makes
    // AwardPoints return without committing anything.
    if ((GetFlags() & kFlagStarted) == 0 || m_pointsSchemes.empty()) {
        return awards;
    }
    const RowList& list = IsRace() ? m_raceOrder : m_bestLapOrder;
    for (const auto& [name, scheme] : m_pointsSchemes) {
        std::vector<std::string> classes;
        size_t from = 0;
        // Splits the name at its tabs into the classes the scheme is for. A name without a tab is
        // one class; the last part, which has no tab after it, ends the loop.
        while (true) {
            const size_t tab = name.find('\t', from);
            classes.push_back(name.substr(from, tab == std::string::npos ? tab : tab - from));
            if (tab == std::string::npos) {
                break;
            }
            from = tab + 1;
        }
        const auto matches = [&classes](const CResultRow* row) {
            return std::find(classes.begin(), classes.end(), ClassOf(*row)) != classes.end();
        };
        const auto counted =
            static_cast<int32_t>(std::count_if(list.begin(), list.end(), matches));
        // Places are counted anew for each scheme, over all its classes together. If a scheme
        // covers two classes and their rows stand 1st, 4th and 6th overall, they score as places
        // 1, 2 and 3.
        int32_t place = 1;
        for (const CResultRow* row : list) {
            if (!matches(row) || row->GetCompetitor() == nullptr) {
                continue;
            }
            const CBaseCompetitor* competitor = row->GetCompetitor();
            const double points =
                scheme->GetPoints(place, competitor->GetStatus(), counted, row->IsClassified());
            // Counted before the comparison, so a competitor whose points are already right still
            // takes up its place and those behind it score correctly.
            ++place;
            // The stored points are compared, not points plus correction: the correction is
            // shown beside them, and comparing the sum would write the same points again at
            // every award.
            if (competitor->GetPoints() != points) {
                awards.push_back({competitor, points});
            }
        }
    }
    return awards;
}

void CResultTable::AwardPoints() {
    // The awards are collected completely before any competitor is changed, so the calculation
    // does not run over data it is altering. All changes then go out in one commit.
    const std::vector<PointsAward> awards = PointsToAward();
    if (awards.empty()) {
        return;
    }
    for (const PointsAward& award : awards) {
        if (CModifyCompetitor* change = ModifyCompetitor(award.competitor->GetId())) {
            change->SetPoints(award.points);
        }
    }
    CommitCompetitors(0);
}

// ---------------------------------------------------------------------------------------------
// The run as the rows read it

uint32_t CResultTable::GetRunFlags() const { return GetFlags(); }

// The base class is named explicitly because this method has the same name; a plain call would
// call itself without end. The same holds for the forwarding methods below that name it.
uint8_t CResultTable::GetFinishMethod() const { return CRMRun::GetFinishMethod(); }

uint16_t CResultTable::GetRaceDistance() const { return CRMRun::GetRaceDistance(); }

int64_t CResultTable::GetRaceTime() const { return CRMRun::GetRaceTime(); }

int64_t CResultTable::GetMinimumLapTime() const { return CRMRun::GetMinimumLapTime(); }

int64_t CResultTable::GetTransponderUsageMode() const { return m_transponderUsageMode; }

double CResultTable::GetTrackLength() const {
    // A run may have no track. The track queries then answer with a neutral value: a length or
    // count of 0, an order of 255, or null for a section or timeline.
    return GetTrack() != nullptr ? GetTrack()->GetLength() : 0.0;
}

size_t CResultTable::GetTimelineCount() const {
    return GetTrack() != nullptr ? GetTrack()->GetTimelines().GetCount() : 0;
}

size_t CResultTable::GetLapSectionCount() const {
    return GetTrack() != nullptr ? GetTrack()->GetTrackSections().GetCount() : 0;
}

size_t CResultTable::GetPitSectionCount() const {
    return GetTrack() != nullptr ? GetTrack()->GetPitSections().GetCount() : 0;
}

uint32_t CResultTable::GetRunId() const { return GetId(); }

uint32_t CResultTable::GetEventId() const { return CRMRun::GetEventId(); }

size_t CResultTable::GetPitTimelineCount() const {
    size_t count = 0;
    if (CBaseTrack* track = GetTrack()) {
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
            if (timeline != nullptr && (timeline->GetFlags() & CBaseTimeline::kPitLane) != 0) {
                ++count;
            }
        }
    }
    return count;
}

uint8_t CResultTable::GetFirstPitOrder() const {
    // Doubles as the answer for a track without pit timelines and as the start of the search for a
    // minimum, as no order in a byte is larger.
    uint8_t first = 255;
    if (CBaseTrack* track = GetTrack()) {
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
            if (timeline != nullptr && (timeline->GetFlags() & CBaseTimeline::kPitLane) != 0) {
                first = std::min(first, timeline->GetOrder());
            }
        }
    }
    return first;
}

uint8_t CResultTable::GetFirstTrackOrderAfterPit() const {
    if (CBaseTrack* track = GetTrack()) {
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
            if (timeline != nullptr &&
                (timeline->GetFlags() & CBaseTimeline::kFirstAfterPitOut) != 0) {
                // The first timeline with the flag wins, in the order the track lists them, so at
                // most one is expected to carry it.
                return timeline->GetOrder();
            }
        }
    }
    return 255;
}

size_t CResultTable::GetSectionCount() const {
    return GetTrack() != nullptr ? GetTrack()->GetSections().GetCount() : 0;
}

const CBaseSection* CResultTable::GetSectionAt(size_t index) const {
    return GetTrack() != nullptr ? GetTrack()->GetSections().GetAt(index) : nullptr;
}

const CBaseTimeline* CResultTable::FindTrackTimeline(uint32_t id) const {
    if (CBaseTrack* track = GetTrack()) {
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* timeline = track->GetTimelines().GetAt(i);
            if (timeline != nullptr && timeline->GetId() == id) {
                return timeline;
            }
        }
    }
    return nullptr;
}

bool CResultTable::CountsSectionTimesUnderRed() const {
    // Only the value 1 turns this on; without a data interface it is off.
    return m_data != nullptr && m_data->GetSettingInt64("sections_times_under_red_flag") == 1;
}

void CResultTable::SendToSubscribers(uint16_t messageId, const CVxBuffer& payload) {
    // Tested before the message is built, so a run nobody listens to does not copy the payload at
    // each lap.
    if (m_lapSubscribers == nullptr || !m_lapSubscribers->HasClients()) {
        return;
    }
    CMessage message(messageId, 0, 0, ComputerId{});
    message.PutBytes(payload.GetData(), payload.GetLength());
    m_lapSubscribers->SendToClients(message);
}

void CResultTable::Log(const std::string& category, int level, const std::string& line) {
    if (m_module != nullptr) {
        // The level is narrowed to a byte, so callers should stay within 0 to 255. Without a
        // module the line is dropped.
        m_module->WriteLog(category, line, static_cast<uint8_t>(level), 0);
    }
}
