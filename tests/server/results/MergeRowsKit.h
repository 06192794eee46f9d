#pragma once

// Merge rows for the merge calculation's tests: a competitor with one cell per source result.
#include "core/model/ModifyMergeRow.h"
#include "server/results/MergeCellFields.h"
#include "server/results/MergeRowList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace merge_kit {

using MergeCellFields::kNoTime;
constexpr int64_t kSecond = 1'000'000;

// One source result of a competitor.
struct Result {
    uint32_t source = 0x40000001;
    double points = 0.0;
    uint16_t laps = 0;
    int64_t elapsed = kNoTime;
    int64_t best = kNoTime;
    int64_t second = kNoTime;
    uint16_t position = 0xFFFF;
    uint16_t bestNumber = 0;
    uint16_t secondNumber = 0;
    double bestSpeed = 0.0;
    double secondSpeed = 0.0;
};

inline void Fill(CBaseMergeCell& cell, uint32_t competitor, const Result& r) {
    using namespace MergeCellFields;
    SetSourceId(cell, r.source);
    SetCompetitorId(cell, competitor);
    SetPosition(cell, r.position);
    SetBestLap(cell, r.best);
    SetBestLapNumber(cell, r.bestNumber);
    SetBestSpeed(cell, r.bestSpeed);
    SetSecondBestLap(cell, r.second);
    SetSecondBestLapNumber(cell, r.secondNumber);
    SetSecondBestSpeed(cell, r.secondSpeed);
    SetLaps(cell, r.laps);
    SetElapsedTime(cell, r.elapsed);
    SetPoints(cell, r.points);
}

// A row as a source collection makes it: its cells, the first copied into the total cell.
inline std::unique_ptr<CModifyMergeRow> Row(uint32_t competitor, std::initializer_list<Result> results,
                                            uint8_t status = 0, const std::string& registration = {}) {
    auto row = std::make_unique<CModifyMergeRow>();
    row->SetId(competitor);
    row->SetNumber(std::to_string(competitor));
    row->SetRegistration(registration.empty() ? std::to_string(competitor) : registration);
    row->SetStatus(status);
    for (const Result& r : results) {
        Fill(*row->AddCell(), competitor, r);
    }
    if (row->GetCells().GetCount() > 0) {
        row->GetMainCell() = *row->GetCells().GetAt(0);
    }
    if (results.size() > 0) {
        MergeCellFields::SetRowPosition(*row, results.begin()->position);
    }
    return row;
}

inline CBaseMergeCell& Cell(const MergeRowList& rows, size_t row, size_t cell) {
    return *rows[row]->GetCells().GetAt(cell);
}

inline CBaseMergeCell& Total(const MergeRowList& rows, size_t row) {
    return rows[row]->GetMainCell();
}

// The competitor ids of the rows, in list order.
inline std::vector<uint32_t> Order(const MergeRowList& rows) {
    std::vector<uint32_t> ids;
    for (const auto& row : rows) {
        ids.push_back(row->GetId());
    }
    return ids;
}

}  // namespace merge_kit
