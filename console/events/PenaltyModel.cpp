/*
 * Feeds a result correction editor from a queue of competitors and turns what was typed back into
 * stored corrections. Load takes the cells ReadRow found in the results view, works out the
 * uncorrected values for the head of the queue and keeps them in m_shown. Save measures the typed
 * values against that same m_shown, so it needs a Load with a row for the current head first. Next
 * and Clear reset m_shown along with the queue, which blocks a Save until the next Load.
 */
#include "console/events/PenaltyModel.h"

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

void PenaltyModel::AddCompetitorId(uint32_t id) {
    if (std::find(m_queue.begin(), m_queue.end(), id) == m_queue.end()) {
        m_queue.push_back(id);
    }
}

PenaltyModel::Columns PenaltyModel::FindColumns(const CVxView& view) {
    Columns columns;
    columns.totalTime = view.FindColumnIndex("lgHeader_TotalTm");
    columns.laps = view.FindColumnIndex("lgHeader_Laps");
    columns.bestLap = view.FindColumnIndex("lgHeader_BestTm");
    columns.position = view.FindColumnIndex("lgHeader_Pos");
    return columns;
}

bool PenaltyModel::ReadRow(const CVxView& view, const Columns& columns, uint32_t competitorId,
                           ResultRow& row) {
    const CVxViewRow* found = view.FindRow(static_cast<int32_t>(competitorId));
    if (found == nullptr) {
        return false;
    }
    // Reset only once a row is found, so a false return leaves the caller's row untouched, and a
    // missing cell falls back to its none value instead of an earlier competitor's.
    row = ResultRow();
    if (const CVxViewCell* cell = found->GetCell(columns.totalTime)) {
        row.totalTime = cell->GetInt64();
    }
    if (const CVxViewCell* cell = found->GetCell(columns.laps)) {
        row.laps = cell->GetInteger();
    }
    if (const CVxViewCell* cell = found->GetCell(columns.bestLap)) {
        row.bestLap = cell->GetInt64();
    }
    if (const CVxViewCell* cell = found->GetCell(columns.position)) {
        row.position = cell->GetInteger();
    }
    return true;
}

const PenaltyModel::Shown& PenaltyModel::Load(const ResultRow* row) {
    // Cleared first, so each early return below hands back a state with loaded false, which Save
    // refuses.
    m_shown = Shown();
    if (m_queue.empty()) {
        return m_shown;
    }
    m_shown.competitorId = m_queue.front();
    const CBaseCompetitor* competitor = m_comm.FindCompetitor(m_runId, m_queue.front());
    const CRun* run = m_comm.FindRun(m_runId);
    if (competitor == nullptr || run == nullptr) {
        return m_shown;
    }
    m_shown.number = competitor->GetNumber();
    m_shown.name = competitor->GetDriverDisplayName(CBaseCompetitor::kEntryName);
    if (row == nullptr) {
        return m_shown;
    }
    m_shown.loaded = true;
    m_shown.totalTime =
        PenaltyRules::LoadTime(row->totalTime, competitor->GetCorrectionTotalTime());
    m_shown.laps = PenaltyRules::LoadLaps(row->laps, competitor->GetCorrectionLaps());
    m_shown.bestLap = PenaltyRules::LoadTime(row->bestLap, competitor->GetCorrectionBestLapTime());
    // Points come from the competitor record, while times and laps come from the view's row with
    // the correction already in them.
    m_shown.points =
        PenaltyRules::LoadPoints(competitor->GetPoints(), competitor->GetCorrectionPoints());
    m_shown.positionEnabled = PenaltyRules::PositionCorrectable(run->GetFlags());
    m_shown.positionChecked = m_shown.positionEnabled && competitor->GetCorrectionPosition() != 0;
    m_shown.position = row->position < 0 ? 0 : row->position;
    m_shown.comment = competitor->GetComment();
    return m_shown;
}

PenaltyModel::Saved PenaltyModel::Save(const Typed& typed) {
    if (m_queue.empty()) {
        return Saved::kEmptyQueue;
    }
    const uint32_t id = m_queue.front();
    if (m_comm.FindCompetitor(m_runId, id) == nullptr) {
        return Saved::kGone;
    }
    // Only what was loaded for this very competitor is saved.
    if (!m_shown.loaded || m_shown.competitorId != id) {
        return Saved::kNoRow;
    }
    // Both stored time corrections are copied before ModifyCompetitor runs, since SaveTime must
    // hand them back unchanged for a disabled field.
    const CBaseCompetitor* held = m_comm.FindCompetitor(m_runId, id);
    const int64_t heldTotal = held->GetCorrectionTotalTime();
    const int64_t heldBest = held->GetCorrectionBestLapTime();
    CModifyCompetitor* modified = m_comm.ModifyCompetitor(m_runId, id);
    if (modified == nullptr) {
        return Saved::kGone;
    }
    modified->SetComment(typed.comment);
    modified->SetCorrectionTotalTime(
        PenaltyRules::SaveTime(m_shown.totalTime, typed.totalTime, heldTotal));
    // With 10 current laps, a typed 12 stores 2; an empty text reads as 0 and stores -10.
    modified->SetCorrectionLaps(
        PenaltyRules::SaveLaps(m_shown.laps.current, ReadInteger(typed.laps)));
    modified->SetCorrectionBestLapTime(
        PenaltyRules::SaveTime(m_shown.bestLap, typed.bestLap, heldBest));
    // Unticking the box stores 0 and so removes an earlier position correction.
    const bool position = m_shown.positionEnabled && typed.positionChecked;
    // Clamped as 64 bits before narrowing, so 40000 becomes 32767 rather than wrapping.
    modified->SetCorrectionPosition(
        static_cast<int16_t>(position ? std::clamp<int64_t>(ReadInteger(typed.position), 0,
                                                            std::numeric_limits<int16_t>::max())
                                      : 0));
    // Differences inside 0.0001 become exactly 0, because PenaltyRules::HasCorrections compares
    // points with 0.0 and would count a rounding remainder as a correction.
    double points = ReadDecimal(typed.points) - m_shown.points.current;
    if (points > -0.0001 && points < 0.0001) {
        points = 0.0;
    }
    modified->SetCorrectionPoints(points);
    m_comm.CommitChanges(0, 0);
    return Saved::kSaved;
}

void PenaltyModel::Next() {
    if (!m_queue.empty()) {
        m_queue.erase(m_queue.begin());
    }
    m_shown = Shown();
}

void PenaltyModel::Clear() {
    m_queue.clear();
    m_shown = Shown();
}

int64_t PenaltyModel::ReadInteger(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

double PenaltyModel::ReadDecimal(const std::string& text) {
    // strtod also accepts inf and nan and returns infinity on overflow; these read as 0 so that
    // they cannot spread into the stored points.
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}
