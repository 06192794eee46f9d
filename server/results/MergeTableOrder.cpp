// The merge table's list steps: joining a competitor's rows, reducing its cells, ranking the rows
// and their gaps.
#include "server/results/MergeTable.h"

#include "server/results/MergeCellFields.h"

#include <algorithm>
#include <unordered_map>

using namespace MergeCellFields;

namespace {

using CellList = std::vector<CBaseMergeCell*>;

// The pointers still belong to the row. Sorting this separate list leaves the row's own cell order
// alone, which CountBack later reads from the back.
CellList CellsOf(CModifyMergeRow& row) {
    CellList cells;
    CObjectVector<CBaseMergeCell>& list = row.GetCells();
    cells.reserve(list.GetCount());
    for (size_t i = 0; i < list.GetCount(); ++i) {
        cells.push_back(list.GetAt(i));
    }
    return cells;
}

// The address check skips the assignment when the chosen cell is the total cell itself.
void CopyCell(CBaseMergeCell& target, const CBaseMergeCell& source) {
    if (&target != &source) {
        target = source;
    }
}

// Lap, number and speed describe one lap, so they are cleared together. Reductions whose total
// stands for no single lap call this so that no old second best decides a tie in CompareBestTime.
void ClearSecondBest(CBaseMergeCell& cell) {
    SetSecondBestLap(cell, kNoTime);
    SetSecondBestLapNumber(cell, 0);
    SetSecondBestSpeed(cell, 0.0);
}

// Cell orders of the reductions: true when a goes before b.
bool BestLapFirst(const CBaseMergeCell* a, const CBaseMergeCell* b, bool ascending) {
    if (BestLap(*a) != BestLap(*b)) {
        return ascending ? BestLap(*a) < BestLap(*b) : BestLap(*a) > BestLap(*b);
    }
    if (BestLapNumber(*a) != BestLapNumber(*b)) {
        return ascending ? BestLapNumber(*a) < BestLapNumber(*b)
                         : BestLapNumber(*a) > BestLapNumber(*b);
    }
    // Equal cells give false in both directions, as a sort predicate must. Only the ascending
    // order settles ties by competitor id; in the descending order stable_sort leaves equal cells
    // in row order.
    return ascending && CompetitorId(*a) < CompetitorId(*b);
}

// Ascending here means the usual race order, so more laps go first and then the shorter time. The
// reverse order looks at laps alone.
bool LapsFirst(const CBaseMergeCell* a, const CBaseMergeCell* b, bool ascending) {
    if (Laps(*a) != Laps(*b)) {
        return ascending ? Laps(*a) > Laps(*b) : Laps(*a) < Laps(*b);
    }
    if (!ascending) {
        return false;
    }
    if (ElapsedTime(*a) != ElapsedTime(*b)) {
        return ElapsedTime(*a) < ElapsedTime(*b);
    }
    return CompetitorId(*a) > CompetitorId(*b);
}

bool PointsFirst(const CBaseMergeCell* a, const CBaseMergeCell* b, bool ascending) {
    if (Points(*a) != Points(*b)) {
        return ascending ? Points(*a) < Points(*b) : Points(*a) > Points(*b);
    }
    return ascending && CompetitorId(*a) < CompetitorId(*b);
}

// The total cell is the cell with the smallest best lap (the first of equal ones); its second
// best lap is the fastest of every cell's second best lap and the other cells' best laps.
void ReduceBestTimeMin(CModifyMergeRow& row, const CellList& cells) {
    const CBaseMergeCell* best = cells.front();
    for (const CBaseMergeCell* cell : cells) {
        // The strict comparison keeps the earlier cell on a tie. It also relies on kNoTime
        // comparing above every real time, as does the search for the second best below.
        if (BestLap(*cell) < BestLap(*best)) {
            best = cell;
        }
    }
    int64_t second = kNoTime;
    uint16_t secondNumber = 0;
    double secondSpeed = 0.0;
    for (const CBaseMergeCell* cell : cells) {
        if (SecondBestLap(*cell) < second) {
            second = SecondBestLap(*cell);
            secondNumber = SecondBestLapNumber(*cell);
            secondSpeed = SecondBestSpeed(*cell);
        }
        // A beaten best lap can still be the competitor's second fastest. With cells of 60.0
        // (second 61.0) and 60.5 (second 62.0), the total gets best 60.0 and second best 60.5, not
        // 61.0.
        if (cell != best && BestLap(*cell) < second) {
            second = BestLap(*cell);
            secondNumber = BestLapNumber(*cell);
            secondSpeed = BestSpeed(*cell);
        }
    }
    CBaseMergeCell& total = row.GetMainCell();
    CopyCell(total, *best);
    // These three follow the copy because it brings along the chosen cell's own second best, which
    // may be slower than a lap from another source.
    SetSecondBestLap(total, second);
    SetSecondBestLapNumber(total, second == kNoTime ? 0 : secondNumber);
    SetSecondBestSpeed(total, second == kNoTime ? 0.0 : secondSpeed);
}

// Laps and elapsed time of the total cell as the sum of the first best x cells with a time.
void ReduceRaceSum(CModifyMergeRow& row, const CellList& cells, uint16_t bestX, bool keepBest) {
    CellList valid;
    for (CBaseMergeCell* cell : cells) {
        if (ElapsedTime(*cell) != kNoTime) {
            valid.push_back(cell);
        }
    }
    // With keepBest the cells with most laps come first, otherwise those with fewest. For best x 2
    // and cells of 10 laps in 600, 12 in 700 and 11 in 650, keepBest takes the last two: 23 laps
    // in 1350.
    std::stable_sort(valid.begin(), valid.end(), [keepBest](auto* a, auto* b) {
        return LapsFirst(a, b, keepBest);
    });
    const size_t n = std::min<size_t>(bestX, valid.size());
    uint32_t laps = 0;
    int64_t time = 0;
    for (size_t i = 0; i < n; ++i) {
        laps += Laps(*valid[i]);
        time += ElapsedTime(*valid[i]);
    }
    CBaseMergeCell& total = row.GetMainCell();
    SetLaps(total, static_cast<uint16_t>(laps));
    // A sum over no cells would be 0 and win every time comparison, so a row without a timed cell
    // gets kNoTime.
    SetElapsedTime(total, n > 0 ? time : kNoTime);
}

void ReduceBestTime(CModifyMergeRow& row, const CellList& cells, int32_t method, uint16_t bestX,
                    bool ascending) {
    CBaseMergeCell& total = row.GetMainCell();
    if (method == CMergeTable::kMethodMax) {
        const CBaseMergeCell* worst = cells.front();
        for (const CBaseMergeCell* cell : cells) {
            if (BestLap(*cell) > BestLap(*worst)) {
                worst = cell;
            }
        }
        CopyCell(total, *worst);
        ClearSecondBest(total);
        return;
    }
    // Minimum and any unknown method number end up here, so below this point only average and sum
    // remain.
    if (method != CMergeTable::kMethodAverage && method != CMergeTable::kMethodSum) {
        ReduceBestTimeMin(row, cells);
        return;
    }
    CellList valid;
    for (CBaseMergeCell* cell : cells) {
        if (BestLap(*cell) != kNoTime) {
            valid.push_back(cell);
        }
    }
    // Ascending puts the fastest laps first, so best x picks the fastest ones; descending picks
    // the slowest. Cells without a lap were left out above, so kNoTime never enters the sum.
    std::stable_sort(valid.begin(), valid.end(), [ascending](auto* a, auto* b) {
        return BestLapFirst(a, b, ascending);
    });
    const size_t n = std::min<size_t>(bestX, valid.size());
    int64_t sum = 0;
    double speeds = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += BestLap(*valid[i]);
        speeds += BestSpeed(*valid[i]);
    }
    // Without a single lap time there is no result: a time of 0 would rank first.
    if (method == CMergeTable::kMethodAverage) {
        // Only the laps taken are divided by, unlike the race average. Best x 2 of the laps 60000,
        // 61000 and 65000 gives 60500 when ascending; the integer division drops any fraction.
        SetBestLap(total, n > 0 ? sum / static_cast<int64_t>(n) : kNoTime);
        SetBestSpeed(total, n > 0 ? speeds / static_cast<double>(n) : 0.0);
    } else {
        SetBestLap(total, n > 0 ? sum : kNoTime);
        SetBestSpeed(total, 0.0);
    }
    // An average or a sum was not driven in any one lap, so the total names no lap number and
    // carries no second best.
    SetBestLapNumber(total, 0);
    ClearSecondBest(total);
}

void ReduceRace(CModifyMergeRow& row, const CellList& cells, int32_t method, uint16_t bestX,
                bool keepBest) {
    CBaseMergeCell& total = row.GetMainCell();
    if (method == CMergeTable::kMethodSum) {
        ReduceRaceSum(row, cells, bestX, keepBest);
        return;
    }
    // Minimum and maximum are treated alike: the cell with most laps wins, then the shorter time,
    // and the first of equal cells stays.
    if (method != CMergeTable::kMethodAverage) {
        const CBaseMergeCell* best = cells.front();
        for (const CBaseMergeCell* cell : cells) {
            if (Laps(*cell) > Laps(*best) ||
                (Laps(*cell) == Laps(*best) && ElapsedTime(*cell) < ElapsedTime(*best))) {
                best = cell;
            }
        }
        CopyCell(total, *best);
        return;
    }
    CellList valid;
    for (CBaseMergeCell* cell : cells) {
        if (ElapsedTime(*cell) != kNoTime) {
            valid.push_back(cell);
        }
    }
    // More laps first only when the best are not kept, as the console has always shown it.
    std::stable_sort(valid.begin(), valid.end(), [keepBest](auto* a, auto* b) {
        return LapsFirst(a, b, !keepBest);
    });
    const size_t taken = std::min<size_t>(bestX, valid.size());
    // The divisor counts every cell of the row up to best x, also those without a time.
    const size_t divisor = std::min<size_t>(bestX, cells.size());
    uint32_t laps = 0;
    int64_t time = 0;
    for (size_t i = 0; i < taken; ++i) {
        laps += Laps(*valid[i]);
        time += ElapsedTime(*valid[i]);
    }
    // The divisor cannot be 0, because ApplyMethod raises best x to at least 1 and passes on only
    // rows with two or more cells. With best x 3 and cells of 10 laps in 600, 8 in 500 and one
    // without a time, the total is 18 / 3 = 6 laps and 1100 / 3 = 366.
    SetLaps(total, static_cast<uint16_t>(laps / divisor));
    SetElapsedTime(total, taken > 0 ? time / static_cast<int64_t>(divisor) : kNoTime);
}

void ReducePoints(CModifyMergeRow& row, const CellList& cells, int32_t method, uint16_t bestX,
                  bool keepBest, bool ascending) {
    CBaseMergeCell& total = row.GetMainCell();
    // Maximum takes the cell with most points; minimum and any unknown method take the one with
    // fewest. The chosen cell supplies the total's points, while best lap, laps and time are
    // gathered over all cells of the row.
    if (method != CMergeTable::kMethodAverage && method != CMergeTable::kMethodSum &&
        method != CMergeTable::kMethodTeam) {
        const CBaseMergeCell* chosen = cells.front();
        for (const CBaseMergeCell* cell : cells) {
            if (method == CMergeTable::kMethodMax ? Points(*cell) > Points(*chosen)
                                                  : Points(*cell) < Points(*chosen)) {
                chosen = cell;
            }
        }
        int64_t best = kNoTime;
        uint32_t laps = 0;
        int64_t time = 0;
        bool timed = false;
        for (const CBaseMergeCell* cell : cells) {
            best = std::min(best, BestLap(*cell));
            laps += Laps(*cell);
            // A result without a time adds nothing to the total time.
            if (ElapsedTime(*cell) != kNoTime) {
                time += ElapsedTime(*cell);
                timed = true;
            }
        }
        CopyCell(total, *chosen);
        if (best != kNoTime) {
            SetBestLap(total, best);
        }
        // Set after the copy, which would otherwise replace these sums with the figures of the
        // chosen cell alone.
        SetLaps(total, static_cast<uint16_t>(laps));
        SetElapsedTime(total, timed ? time : kNoTime);
        return;
    }

    double points = 0.0;
    if (method == CMergeTable::kMethodAverage) {
        CellList taken;
        if (keepBest) {
            for (CBaseMergeCell* cell : cells) {
                if (Points(*cell) != 0.0) {
                    taken.push_back(cell);
                }
            }
        }
        std::stable_sort(taken.begin(), taken.end(), [](auto* a, auto* b) {
            return PointsFirst(a, b, false);
        });
        const size_t n = std::min<size_t>(bestX, taken.size());
        for (size_t i = 0; i < n; ++i) {
            points += Points(*taken[i]);
        }
        // Results with zero points are not among the taken cells but still count in the divisor.
        // With keepBest, best x 3 and points 10, 0 and 8, the average is 18 / 3 = 6, not 9.
        points /= static_cast<double>(std::min<size_t>(bestX, cells.size()));
    } else {
        CellList taken;
        for (CBaseMergeCell* cell : cells) {
            // When ascending, a zero is a score like any other and sorts to the front. In the
            // other direction zero cells are left out, so they neither use up a place within best
            // x nor get the mark below.
            if (ascending || (keepBest && Points(*cell) != 0.0)) {
                taken.push_back(cell);
            }
        }
        if (method == CMergeTable::kMethodSum) {
            std::stable_sort(taken.begin(), taken.end(), [ascending](auto* a, auto* b) {
                return PointsFirst(a, b, ascending);
            });
            for (size_t i = 0; i < taken.size(); ++i) {
                if (i < bestX) {
                    points += Points(*taken[i]);
                } else {
                    // Marks a result that was sorted past best x; its points stay in the cell.
                    // With best x 2 and points 25, 18 and 10 in descending order, the total is 43
                    // and the cell with 10 gets the mark.
                    taken[i]->SetText("X");
                }
            }
        } else {
            // Best x does not limit a team's points. The total is summed before the cells are
            // overwritten below, since afterwards each cell would hold a whole source's sum.
            for (const CBaseMergeCell* cell : taken) {
                points += Points(*cell);
            }
            // Every member's cell of one source shows what the team scored there.
            std::unordered_map<uint32_t, double> perSource;
            for (const CBaseMergeCell* cell : cells) {
                perSource[SourceId(*cell)] += Points(*cell);
            }
            // Writing needs a second pass, or sums already written would be added again. Two
            // members with 10 and 6 points in the same source both show 16 afterwards.
            for (CBaseMergeCell* cell : cells) {
                SetPoints(*cell, perSource[SourceId(*cell)]);
            }
        }
    }
    // The order matters: the first call copies a whole cell into the total, the second replaces
    // its laps and time with the sums, and the points go in last so that the copied cell's points
    // do not remain.
    ReduceBestTimeMin(row, cells);
    ReduceRaceSum(row, cells, bestX, keepBest);
    SetPoints(total, points);
}

// Row orders: negative when a ranks first.
int Sign(bool first) {
    // There is no answer for equal values, so callers test for inequality first. Otherwise two
    // equal rows would each rank before or after the other, and the sort needs a consistent order.
    return first ? -1 : 1;
}

int CompareBestTime(CModifyMergeRow& ra, CModifyMergeRow& rb, bool ascending) {
    const CBaseMergeCell& a = ra.GetMainCell();
    const CBaseMergeCell& b = rb.GetMainCell();
    if (BestLap(a) != BestLap(b)) {
        return Sign(ascending ? BestLap(a) < BestLap(b) : BestLap(a) > BestLap(b));
    }
    if (SecondBestLap(a) != SecondBestLap(b)) {
        return Sign(ascending ? SecondBestLap(a) < SecondBestLap(b)
                              : SecondBestLap(a) > SecondBestLap(b));
    }
    if (BestLapNumber(a) != BestLapNumber(b)) {
        return Sign(ascending ? BestLapNumber(a) < BestLapNumber(b)
                              : BestLapNumber(a) > BestLapNumber(b));
    }
    if (SecondBestLapNumber(a) != SecondBestLapNumber(b)) {
        return Sign(ascending ? SecondBestLapNumber(a) < SecondBestLapNumber(b)
                              : SecondBestLapNumber(a) > SecondBestLapNumber(b));
    }
    // The higher competitor id goes first, the opposite of BestLapFirst. When descending, 0 is
    // returned instead and the stable sort keeps the rows' previous order.
    if (ascending && CompetitorId(a) != CompetitorId(b)) {
        return Sign(CompetitorId(a) > CompetitorId(b));
    }
    return 0;
}

// Ascending is the normal race order, with more laps ahead. Time and id are compared only in that
// order; in the reverse one, rows with equal laps count as equal.
int CompareRace(CModifyMergeRow& ra, CModifyMergeRow& rb, bool ascending) {
    const CBaseMergeCell& a = ra.GetMainCell();
    const CBaseMergeCell& b = rb.GetMainCell();
    if (Laps(a) != Laps(b)) {
        return Sign(ascending ? Laps(a) > Laps(b) : Laps(a) < Laps(b));
    }
    if (!ascending) {
        return 0;
    }
    if (ElapsedTime(a) != ElapsedTime(b)) {
        return Sign(ElapsedTime(a) < ElapsedTime(b));
    }
    if (CompetitorId(a) != CompetitorId(b)) {
        return Sign(CompetitorId(a) > CompetitorId(b));
    }
    return 0;
}

// An id that is not in the list gets the index one past the end, so it sorts after every listed
// source, and two such ids count as equal.
size_t SourceIndex(const std::vector<uint32_t>& sourceIds, uint32_t id) {
    const auto it = std::find(sourceIds.begin(), sourceIds.end(), id);
    return static_cast<size_t>(it - sourceIds.begin());
}

// Equal totals: the later results decide, last source first, first by points, then by
// positions; at the first result of either row the definition's source order decides.
int CountBack(CModifyMergeRow& ra, CModifyMergeRow& rb, bool ascending,
              const std::vector<uint32_t>& sourceIds) {
    const CellList a = CellsOf(ra);
    const CellList b = CellsOf(rb);
    // The cells are paired from the back, so rows of different length line up on their latest
    // results. With three cells against two, the third meets the second, then the second meets the
    // first, and the remaining cell is not compared.
    const size_t pairs = std::min(a.size(), b.size());
    const auto atFirst = [&](size_t i) { return a.size() - i == 0 || b.size() - i == 0; };
    const auto bySource = [&](const CBaseMergeCell& x, const CBaseMergeCell& y, bool laterFirst) {
        const size_t ix = SourceIndex(sourceIds, SourceId(x));
        const size_t iy = SourceIndex(sourceIds, SourceId(y));
        if (ix == iy) {
            return 0;
        }
        return Sign(laterFirst ? ix > iy : ix < iy);
    };
    // The points pass is skipped when both totals are 0. When descending, totals of 43 made of 25
    // then 18 and of 18 then 25 are split at the last result, where 25 beats 18 and puts the
    // second row first.
    if (Points(ra.GetMainCell()) != 0.0 || Points(rb.GetMainCell()) != 0.0) {
        for (size_t i = 1; i <= pairs; ++i) {
            const CBaseMergeCell& x = *a[a.size() - i];
            const CBaseMergeCell& y = *b[b.size() - i];
            if (Points(x) != Points(y)) {
                return Sign(ascending ? Points(x) < Points(y) : Points(x) > Points(y));
            }
            if (atFirst(i) && SourceId(x) != SourceId(y)) {
                if (const int order = bySource(x, y, ascending); order != 0) {
                    return order;
                }
            }
        }
    }
    // Reached only when the points decided nothing. The lower position wins, and at the last pair
    // a differing source lets the later one in the definition go first, whatever the sort
    // direction.
    for (size_t i = 1; i <= pairs; ++i) {
        const CBaseMergeCell& x = *a[a.size() - i];
        const CBaseMergeCell& y = *b[b.size() - i];
        if (Position(x) != Position(y)) {
            return Sign(Position(x) < Position(y));
        }
        if (atFirst(i) && SourceId(x) != SourceId(y)) {
            if (const int order = bySource(x, y, true); order != 0) {
                return order;
            }
        }
    }
    // The last resort is laps, time and then competitor id, so only rows of the same competitor id
    // can still compare as equal.
    return CompareRace(ra, rb, true);
}

}  // namespace

bool CMergeTable::MergeDuplicates(const std::string& field, MergeRowList& rows) {
    // Without a field nobody is joined: the console writes none when the operator chose no
    // grouping, and joining every row into one would throw the results away.
    if (!CMergeDefinition::IsKnownField(field)) {
        return false;
    }
    // Maps a field value to the index of the first row that has it. That index and the two lists
    // below refer to the original positions, so no row may be erased before the loops are done.
    std::unordered_map<std::string, size_t> first;
    // Per surviving row: which of its cells came from an out result.
    std::vector<std::vector<bool>> outCells(rows.size());
    std::vector<bool> joined(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        CModifyMergeRow& row = *rows[i];
        const auto [it, isNew] = first.emplace(row.GetText(field), i);
        if (isNew) {
            outCells[i].assign(row.GetCells().GetCount(), IsOutStatus(row.GetStatus()));
            continue;
        }
        CModifyMergeRow& earlier = *rows[it->second];
        // Only the later row's total cell is carried over, added at the end of the surviving row.
        // This keeps the cells in the order of the incoming rows, on which CountBack depends.
        CopyCell(*earlier.AddCell(), row.GetMainCell());
        const bool out = IsOutStatus(row.GetStatus());
        outCells[it->second].push_back(out);
        if (!out) {
            // An out status is at least 4, so a lower classified status replaces it: a row with
            // status 4 joined by one with status 1 becomes 1. A later out result never worsens the
            // row.
            earlier.SetStatus(std::min(earlier.GetStatus(), row.GetStatus()));
        }
        joined[i] = true;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row that is still out after joining keeps its figures here; ResetOutRows is the step
        // that clears those.
        if (joined[i] || IsOutStatus(rows[i]->GetStatus())) {
            continue;
        }
        // Classified on the other results only: what an out result held does not count.
        CObjectVector<CBaseMergeCell>& cells = rows[i]->GetCells();
        for (size_t c = 0; c < cells.GetCount() && c < outCells[i].size(); ++c) {
            if (outCells[i][c]) {
                ResetFigures(*cells.GetAt(c));
            }
        }
    }
    size_t index = 0;
    // The counter is captured by reference, so copies of the predicate share it and it stays in
    // step with the original positions. The joined rows are destroyed here, after their cells were
    // copied.
    std::erase_if(rows, [&](const std::unique_ptr<CModifyMergeRow>&) { return joined[index++]; });
    return true;
}

void CMergeTable::ApplyMethod(uint8_t type, int32_t method, MergeRowList& rows, uint16_t bestX,
                              bool keepBest, bool ascending) {
    // A best x of 0 would take no cell and make the averages divide by zero.
    if (bestX == 0) {
        bestX = 1;
    }
    for (auto& row : rows) {
        const CellList cells = CellsOf(*row);
        // With one cell there is nothing to reduce and the total stays as it is. The reductions
        // rely on this check, as they read the first cell without testing for an empty list.
        if (cells.size() < 2) {
            continue;
        }
        switch (type) {
            case kTypeBestTime:
                ReduceBestTime(*row, cells, method, bestX, ascending);
                break;
            case kTypeRace:
                ReduceRace(*row, cells, method, bestX, keepBest);
                break;
            case kTypePoints:
                ReducePoints(*row, cells, method, bestX, keepBest, ascending);
                break;
            default:
                break;
        }
    }
}

void CMergeTable::SortRows(uint8_t type, bool ascending, MergeRowList& rows, int32_t tieSolver,
                           const std::vector<uint32_t>& sourceIds) {
    // Classified rows get -1 and so stand ahead of all out rows, which are grouped by rising
    // status number. For best time merges, status 5 is ranked among the classified rows.
    const auto outRank = [type](const CModifyMergeRow& row) -> int {
        const uint8_t status = row.GetStatus();
        const bool out = type == kTypeBestTime ? (status == 4 || status == 6 || status == 7)
                                               : IsOutStatus(status);
        return out ? status : -1;
    };
    const auto compare = [&](CModifyMergeRow& a, CModifyMergeRow& b) -> int {
        // When few points win, a missing result would be an advantage: two results with 3 points
        // would beat three with 6. The row with more cells therefore goes first, even before the
        // out status is looked at.
        if (type == kTypePoints && ascending && a.GetCells().GetCount() != b.GetCells().GetCount()) {
            return Sign(a.GetCells().GetCount() > b.GetCells().GetCount());
        }
        if (const int oa = outRank(a), ob = outRank(b); oa != ob) {
            return Sign(oa < ob);
        }
        switch (type) {
            case kTypeBestTime:
                return CompareBestTime(a, b, ascending);
            case kTypeRace:
                return CompareRace(a, b, ascending);
            case kTypePoints: {
                const double pa = Points(a.GetMainCell());
                const double pb = Points(b.GetMainCell());
                if (pa != pb) {
                    return Sign(ascending ? pa < pb : pa > pb);
                }
                // Both tie solvers use the ascending order even if the points are sorted
                // descending, so the faster lap or the better race wins the tie.
                if (tieSolver == 1) {
                    return CompareBestTime(a, b, true);
                }
                if (tieSolver == 2) {
                    return CompareRace(a, b, true);
                }
                return CountBack(a, b, ascending, sourceIds);
            }
            default:
                return 0;
        }
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
    // Each row gets its own number, even when two compare as equal; those keep their incoming
    // order.
    uint16_t position = 1;
    for (auto& row : rows) {
        SetRowPosition(*row, position++);
    }
}

void CMergeTable::ResetOutRows(MergeRowList& rows) {
    for (auto& row : rows) {
        if (!IsOutStatus(row->GetStatus())) {
            continue;
        }
        for (CBaseMergeCell* cell : CellsOf(*row)) {
            ResetFigures(*cell);
        }
        ResetFigures(row->GetMainCell());
    }
}

// Expects rows already in ranking order, since the first row is taken as the leader and the row
// before as the one ahead.
void CMergeTable::ComputeGaps(uint8_t type, MergeRowList& rows) {
    const auto gap = [type](CModifyMergeRow& row, CModifyMergeRow& other) -> int64_t {
        const CBaseMergeCell& a = row.GetMainCell();
        const CBaseMergeCell& b = other.GetMainCell();
        switch (type) {
            case kTypeBestTime:
                return BestLap(a) != kNoTime && BestLap(b) != kNoTime ? BestLap(a) - BestLap(b)
                                                                      : kNoTime;
            case kTypeRace: {
                if (ElapsedTime(a) == kNoTime) {
                    return kNoTime;
                }
                const int64_t laps = int64_t{Laps(b)} - int64_t{Laps(a)};
                if (laps != 0) {
                    // A gap in laps is stored as a multiple of 2^48, which sets it apart from time
                    // gaps smaller than that. Two laps behind gives 2 * 2^48, and the times are
                    // then not compared.
                    return laps * (int64_t{1} << 48);
                }
                return ElapsedTime(b) != kNoTime ? ElapsedTime(a) - ElapsedTime(b) : kNoTime;
            }
            case kTypePoints:
                // Taken the other way round from the times, so a row with 40 points behind a
                // leader with 43 has a gap of 3. A fraction is cut off: 2.5 becomes 2.
                return static_cast<int64_t>(Points(b) - Points(a));
            default:
                return kNoTime;
        }
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        CModifyMergeRow& row = *rows[i];
        if (i == 0) {
            const int64_t none = type == kTypePoints ? 0 : kNoTime;
            SetGapToFirst(row, none);
            SetGapToPrevious(row, none);
            continue;
        }
        SetGapToFirst(row, gap(row, *rows.front()));
        SetGapToPrevious(row, gap(row, *rows[i - 1]));
    }
}
