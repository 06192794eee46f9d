/*
 * Fills the row of one competitor in a practice merge. The merged cell gives the best and second
 * best times, and the source cells are then searched for the run in which each was set.
 */
#include "server/views/PracticeMergeRow.h"

#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "server/results/MergeCellFields.h"

namespace Fields = MergeCellFields;

CPracticeMergeRow::~CPracticeMergeRow() = default;

void CPracticeMergeRow::FillCells(CBaseDataCommInterface* data) {
    PutLeadingCells(data);
    CBaseMergeRow& row = GetMergeRow();
    const CBaseMergeCell& merged = row.GetMainCell();
    const int64_t best = Fields::BestLap(merged);
    const int64_t second = Fields::SecondBestLap(merged);
    PutTimeCell(best);
    PutStringCell(FirstSourceName(
        data, [best](const CBaseMergeCell& cell) { return Fields::BestLap(cell) == best; }, "-"));
    PutDiffCell(Fields::GapToFirst(row));
    PutDiffCell(Fields::GapToPrevious(row));
    PutTimeCell(second);
    PutStringCell(FirstSourceName(
        data,
        [second](const CBaseMergeCell& cell) {
            // The overall second best may be a source's best or its second best: with 60 and 61 in
            // one run it is that run's second best, but with 60 and 61 in two runs it is the other
            // run's best.
            return Fields::BestLap(cell) == second || Fields::SecondBestLap(cell) == second;
        },
        ""));
    // All best times come first, then all second bests: for runs A and B the order is A best, B
    // best, A second, B second.
    for (const bool secondBest : {false, true}) {
        for (const uint32_t source : GetMerge().GetRunIds()) {
            const CBaseMergeCell* cell = FindSourceCell(source);
            PutStringCell(cell == nullptr ? std::string()
                                          : CompactTime(secondBest ? Fields::SecondBestLap(*cell)
                                                                   : Fields::BestLap(*cell)));
        }
    }
}
