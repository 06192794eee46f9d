/*
 * Turns the first row of a run information view into the prompt shown near a run's end, and the
 * operator's buttons into committed changes of that run. SetRun opens the view; its column reports
 * store where the columns are, and its row reports run Update, which pairs the run with the first
 * row, has Decide pick the prompt and calls the listener. The buttons look up the run again and
 * write through the comm without touching the prompt, which changes only at the next Update or
 * ClearRun.
 */
#include "console/timing/AutoFinishModel.h"

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::string Seconds(int64_t time) {
    char buffer[40] = {};
    FormatTimeSpan(buffer, sizeof buffer, time, 1, 0, false);
    return buffer;
}

// Padded to two characters, so 1 gives " 1" and the counter keeps its width.
std::string Laps(int32_t laps) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%2d", laps);
    return buffer;
}

}  // namespace

// Caption and line are plain pointers, so they are compared by content; == would compare
// addresses.
bool AutoFinishModel::Prompt::operator==(const Prompt& other) const {
    return kind == other.kind && std::strcmp(caption, other.caption) == 0 &&
           std::strcmp(line, other.line) == 0 && counter == other.counter;
}

// The order must match the fields of RunFacts: type and method are both uint8_t, so swapping them
// would still compile.
AutoFinishModel::RunFacts AutoFinishModel::FactsOf(const CRun& run) {
    return {run.GetFlags(), run.GetType(), run.GetFinishMethod(), run.GetRaceDistance()};
}

bool AutoFinishModel::Follows(const CRun& run) {
    // Only the single-car flag keeps a run out; other high flag bits (a run copied from its
    // group, for one) say nothing about how it finishes.
    return (run.GetFlags() & kSingleCarFlag) == 0;
}

AutoFinishModel::Prompt AutoFinishModel::Decide(const RunFacts& run, const InfoRow* row) {
    Prompt prompt;
    // A run that is not timed has nothing left to finish: a prompt still up would offer to
    // change a run that is over.
    if (row == nullptr || (run.flags & kRunRunning) == 0 ||
        run.method == CBaseRun::kFinishIndividualOnLaps ||
        run.method == CBaseRun::kFinishIndividualOnTime) {
        return prompt;
    }
    const int64_t time = row->timeToGoUs;
    // Both bounds are strict: 29,999,999 gives a prompt, 30,000,000 and 0 do not. An unknown time
    // is kNoTime, the largest value, and fails the upper bound without a test of its own.
    if (time > 0 && time < kPromptTimeUs && run.method != CBaseRun::kFinishTimeAndLaps) {
        prompt.kind = Kind::kTime;
        prompt.caption = "lgLabel_Time_Remaining";
        prompt.line = "lgLabel_Prepare_for_Finish_on_Time";
        prompt.counter = Seconds(time);
    }
    // The finish method may veto the lap prompt: a run finishing on time shows it only when it is
    // a race, one finishing on time or laps only when the time to go is known.
    bool lapsAllowed = true;
    if (run.method == CBaseRun::kFinishTime) {
        lapsAllowed = run.type == CBaseRun::kTypeRace;
    } else if (run.method == CBaseRun::kFinishTimeOrLaps) {
        lapsAllowed = time != kNoTime;
    }
    // Runs after the time test and overwrites each field it set, which is how the laps win. With
    // 12,000,000 us and 2 laps to go in a timed race, kTime is set first and then replaced by
    // kLaps with " 2".
    if ((row->lapsToGo == 1 || row->lapsToGo == 2) && lapsAllowed) {
        prompt.kind = Kind::kLaps;
        prompt.caption = "lgLabel_Laps_Remaining";
        prompt.line = "lgLabel_Prepare_for_Finish_on_Laps";
        prompt.counter = Laps(row->lapsToGo);
    }
    return prompt;
}

std::optional<uint16_t> AutoFinishModel::Plus(const RunFacts& run, const InfoRow* row) {
    if (run.lapCount == kNoLapCount) {
        // Without a count the laps start from those the leader drove, two more to finish.
        if ((run.flags & kRunRunning) == 0 || row == nullptr || row->laps < 0) {
            return std::nullopt;
        }
        // Widened to 64 bits so that adding 2 cannot overflow. 12 laps give 14; 70,000 laps are
        // held at 65,534, so the cast cannot produce kNoLapCount.
        return static_cast<uint16_t>(std::clamp<int64_t>(int64_t{row->laps} + 2, 1, kMostLaps));
    }
    // One more than kMostLaps would be 0xFFFF, which means no count at all.
    if (run.lapCount >= kMostLaps) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(run.lapCount + 1);
}

std::optional<uint16_t> AutoFinishModel::Minus(const RunFacts& run) {
    // Below 1 the count would wrap to "none", which would switch auto finish off unasked.
    if (run.lapCount == kNoLapCount || run.lapCount <= 1) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(run.lapCount - 1);
}

AutoFinishModel::AutoFinishModel(CRMComm* comm) : m_comm(comm) {}

AutoFinishModel::~AutoFinishModel() {
    // Dropped first because ClearRun calls the listener, whose owner may itself be going away.
    m_listener = nullptr;
    ClearRun();
}

// A refused run returns before ClearRun, so the run followed until then stays followed. Only the
// id is kept, and the run is looked up again at each use.
bool AutoFinishModel::SetRun(CRun* run) {
    if (run == nullptr || !Follows(*run)) {
        return false;
    }
    ClearRun();
    m_runId = run->GetId();
    if (m_comm != nullptr) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", m_runId);
        // Kept before attaching: a view with columns reports them at once.
        m_view = m_comm->GetView(kRunInfoView, false, parameters, 0);
        AttachView(m_view);
    }
    // Settles the prompt and tells the listener even if attaching reported no rows.
    Update();
    return true;
}

void AutoFinishModel::ClearRun() {
    if (m_view != nullptr) {
        DetachView(m_view);
        m_view = nullptr;
    }
    m_timeToGoColumn = m_lapsToGoColumn = m_lapsColumn = -1;
    // Read before the reset, so the listener hears only of a real change; clearing twice tells it
    // once.
    const bool had = m_runId != 0 || m_prompt.kind != Kind::kNone;
    m_runId = 0;
    m_prompt = Prompt();
    if (had && m_listener) {
        m_listener();
    }
}

CRun* AutoFinishModel::FindRun() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

// A column not found leaves its index at -1. Where GetCell gives no cell, the field keeps its
// default (kNoTime or -1), which Decide and Plus treat as not known.
std::optional<AutoFinishModel::InfoRow> AutoFinishModel::FirstRow() const {
    const CVxViewRow* first = m_view != nullptr ? m_view->GetVisibleRow(0) : nullptr;
    if (first == nullptr) {
        return std::nullopt;
    }
    InfoRow row;
    if (const CVxViewCell* cell = first->GetCell(m_timeToGoColumn)) {
        row.timeToGoUs = cell->GetInt64();
    }
    if (const CVxViewCell* cell = first->GetCell(m_lapsToGoColumn)) {
        row.lapsToGo = cell->GetInteger();
    }
    if (const CVxViewCell* cell = first->GetCell(m_lapsColumn)) {
        row.laps = cell->GetInteger();
    }
    return row;
}

void AutoFinishModel::Update() {
    const CRun* run = FindRun();
    const std::optional<InfoRow> row = FirstRow();
    m_prompt = run != nullptr ? Decide(FactsOf(*run), row ? &*row : nullptr) : Prompt();
    // Called even when the prompt came out the same; a listener interested only in changes has to
    // compare prompts itself.
    if (m_listener) {
        m_listener();
    }
}

bool AutoFinishModel::SetLapCount(uint16_t count) {
    CModifyRun* run = m_comm != nullptr && m_runId != 0 ? m_comm->ModifyRun(m_runId) : nullptr;
    if (run == nullptr) {
        return false;
    }
    run->SetRaceDistance(count);
    return m_comm->CommitChanges(0, 0);
}

bool AutoFinishModel::AddLap() {
    const CRun* run = FindRun();
    if (run == nullptr) {
        return false;
    }
    const std::optional<InfoRow> row = FirstRow();
    const std::optional<uint16_t> count = Plus(FactsOf(*run), row ? &*row : nullptr);
    // Without a new count the right side is not evaluated, so nothing is modified or committed.
    return count && SetLapCount(*count);
}

bool AutoFinishModel::RemoveLap() {
    const CRun* run = FindRun();
    if (run == nullptr) {
        return false;
    }
    const std::optional<uint16_t> count = Minus(FactsOf(*run));
    return count && SetLapCount(*count);
}

bool AutoFinishModel::SwitchOff() {
    CModifyRun* run = m_comm != nullptr && m_runId != 0 ? m_comm->ModifyRun(m_runId) : nullptr;
    if (run == nullptr) {
        return false;
    }
    // All three settings go out in one commit. With the lap count back at kNoLapCount, a later
    // plus starts from the laps driven instead of the old count.
    run->SetFinishMethod(CBaseRun::kFinishNone);
    run->SetRaceTime(CBaseRun::kNoTime);
    run->SetRaceDistance(kNoLapCount);
    return m_comm->CommitChanges(0, 0);
}

void AutoFinishModel::OnViewColumnsChanged(CVxView* view) {
    if (view != m_view) {
        return;
    }
    // Looked up again at each column report, since FirstRow reads the cells by these indexes.
    m_timeToGoColumn = view->FindColumnIndex("lgHeader_TimeToGo");
    m_lapsToGoColumn = view->FindColumnIndex("lgHeader_LapsToGo");
    m_lapsColumn = view->FindColumnIndex("lgHeader_Laps");
}

void AutoFinishModel::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view == m_view) {
        Update();
    }
}

void AutoFinishModel::OnViewDestroyed(CVxView* view) {
    if (view == m_view) {
        // Forgotten without DetachView, so that a later ClearRun does not touch a view that is
        // gone. The run id stays, and the buttons can still find the run.
        m_view = nullptr;
        m_timeToGoColumn = m_lapsToGoColumn = m_lapsColumn = -1;
    }
}
