#pragma once

#include "core/model/BaseMergeCell.h"
#include "core/model/BaseMergeRow.h"

#include <cstdint>

// What a merge row's and a merge cell's fields mean to the merge calculation. The record model names them by
// kind only (time A, count A ...); the calculation reads and writes them through these names.
namespace MergeCellFields {

constexpr int64_t kNoTime = CBaseMergeCell::kNoTime;

inline uint32_t SourceId(const CBaseMergeCell& c) { return c.GetRunId(); }
inline uint32_t CompetitorId(const CBaseMergeCell& c) { return c.GetSecondId(); }
inline uint16_t Position(const CBaseMergeCell& c) { return static_cast<uint16_t>(c.GetRank()); }
inline int64_t BestLap(const CBaseMergeCell& c) { return c.GetTimeA(); }
inline uint16_t BestLapNumber(const CBaseMergeCell& c) { return static_cast<uint16_t>(c.GetCountA()); }
inline double BestSpeed(const CBaseMergeCell& c) { return c.GetValueA(); }
inline int64_t SecondBestLap(const CBaseMergeCell& c) { return c.GetTimeB(); }
inline uint16_t SecondBestLapNumber(const CBaseMergeCell& c) { return static_cast<uint16_t>(c.GetCountB()); }
inline double SecondBestSpeed(const CBaseMergeCell& c) { return c.GetValueB(); }
inline uint16_t Laps(const CBaseMergeCell& c) { return static_cast<uint16_t>(c.GetCountC()); }
inline int64_t ElapsedTime(const CBaseMergeCell& c) { return c.GetTimeC(); }
inline double Points(const CBaseMergeCell& c) { return c.GetValueC(); }
inline double Extra(const CBaseMergeCell& c) { return c.GetValueD(); }

inline void SetSourceId(CBaseMergeCell& c, uint32_t v) { c.SetRunId(v); }
inline void SetCompetitorId(CBaseMergeCell& c, uint32_t v) { c.SetSecondId(v); }
inline void SetPosition(CBaseMergeCell& c, uint16_t v) { c.SetRank(static_cast<int16_t>(v)); }
inline void SetBestLap(CBaseMergeCell& c, int64_t v) { c.SetTimeA(v); }
inline void SetBestLapNumber(CBaseMergeCell& c, uint16_t v) { c.SetCountA(static_cast<int16_t>(v)); }
inline void SetBestSpeed(CBaseMergeCell& c, double v) { c.SetValueA(v); }
inline void SetSecondBestLap(CBaseMergeCell& c, int64_t v) { c.SetTimeB(v); }
inline void SetSecondBestLapNumber(CBaseMergeCell& c, uint16_t v) { c.SetCountB(static_cast<int16_t>(v)); }
inline void SetSecondBestSpeed(CBaseMergeCell& c, double v) { c.SetValueB(v); }
inline void SetLaps(CBaseMergeCell& c, uint16_t v) { c.SetCountC(static_cast<int16_t>(v)); }
inline void SetElapsedTime(CBaseMergeCell& c, int64_t v) { c.SetTimeC(v); }
inline void SetPoints(CBaseMergeCell& c, double v) { c.SetValueC(v); }
inline void SetExtra(CBaseMergeCell& c, double v) { c.SetValueD(v); }

// The figures an out result (DNF, DQ, DNS) must not count with: no times, no laps, no speeds.
// Points, position, source, competitor and text stay.
inline void ResetFigures(CBaseMergeCell& c) {
    SetBestLap(c, kNoTime);
    SetSecondBestLap(c, kNoTime);
    SetElapsedTime(c, kNoTime);
    SetBestLapNumber(c, 0);
    SetSecondBestLapNumber(c, 0);
    SetLaps(c, 0);
    SetBestSpeed(c, 0.0);
    SetSecondBestSpeed(c, 0.0);
}

// A merge row: its place, whether it qualified, and its gaps (time A to the first row, time B
// to the row above).
inline uint16_t RowPosition(const CBaseMergeRow& r) { return static_cast<uint16_t>(r.GetPosition()); }
inline void SetRowPosition(CBaseMergeRow& r, uint16_t v) { r.SetPosition(static_cast<int16_t>(v)); }
inline bool IsQualified(const CBaseMergeRow& r) { return r.GetState() == 1; }
inline void SetQualified(CBaseMergeRow& r, bool on) { r.SetState(on ? 1 : 0); }
inline int64_t GapToFirst(const CBaseMergeRow& r) { return r.GetTimeA(); }
inline int64_t GapToPrevious(const CBaseMergeRow& r) { return r.GetTimeB(); }
inline void SetGapToFirst(CBaseMergeRow& r, int64_t v) { r.SetTimeA(v); }
inline void SetGapToPrevious(CBaseMergeRow& r, int64_t v) { r.SetTimeB(v); }

}  // namespace MergeCellFields
