// The result table's flags, race clock and automatic finish.
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Clock.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BasePassing.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyRun.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

#include <algorithm>

namespace {

constexpr int64_t kNoTime = CLapRow::kNoTime;
// The flag and finish kinds of a lap row's flag word, as the lap rules get them.
constexpr uint32_t kFlagWordMask = 0x00FF0000;
// A flag record's calculated bits: the flag kind plus eight times the finish kind.
constexpr uint32_t kCalculatedFlagMask = 0x3F;
// The passing type sits above the two low bits of the record's bits, so the shift leaves the
// deleted and invalid bits clear.
constexpr uint8_t kFlagRecordBits = CBasePassing::kTypeOther << 2;
// Competitor statuses a stopped race gives the competitors still out.
constexpr uint8_t kStatusDidNotFinish = 2;
constexpr uint8_t kStatusDidNotFinishAtBottom = 4;

// Flag times and the race clock are compared with this one reading of the current clock, in
// microseconds.
int64_t Now() {
    return CClock::Current().GetClockTimeUs();
}

bool IsSet(int64_t time) {
    return time != kNoTime;
}

uint32_t FlagKindOf(uint32_t flags) {
    return (flags & CLapRow::kFlagKindMask) >> CLapRow::kFlagKindShift;
}

uint32_t FinishKindOf(uint32_t flags) {
    return (flags & CLapRow::kFinishKindMask) >> CLapRow::kFinishKindShift;
}

// A setting that is absent counts as off, the same as one stored as zero.
bool IsSettingOn(int64_t value) {
    return value != CBaseDataCommInterface::kNoSetting && value != 0;
}

}  // namespace

// ProcessPassing calls this for a flag passing and puts the returned row into the lap list. The
// row is handed the flag and clock rows still in force, so it has to be initialised before the
// code below moves either of them.
CLapRow* CResultTable::AddFlagRow(const CBasePassing& passing) {
    auto owned = std::make_unique<CLapRow>(nullptr, -1, this, GetRuleTable());
    owned->InitFromFlagPassing(passing, m_currentFlagRow, m_clockRow);
    CLapRow* row = owned.get();
    // This list owns the rows. The current, latest, clock, start and finish pointers and
    // m_flagRows refer into it until ResetFlags empties it.
    m_allFlagRows.push_back(std::move(owned));
    const uint32_t finishKind = row->GetFinishKind();
    if (finishKind == CLapRow::kFinished) {
        // Also a finish flag the operator deleted: it is not added again by the table.
        m_finishFlagSeen = true;
        // The finish flag that AddFinishFlag asked for has now arrived, or another one has. From
        // here m_finishFlagSeen alone keeps a second automatic finish away.
        m_automaticFinishPending = false;
    }
    // A deleted flag still gets its row in the lap list, but it must not touch the clock, the flag
    // times or the flag in force.
    if ((passing.GetBits() & CBasePassing::kDeleted) != 0) {
        return row;
    }
    m_flagRows.push_back(row);
    const int64_t now = Now();
    const int64_t time = row->GetPassingTime();
    // A flag may carry a time that is still ahead. It is stored now, and AdvanceCurrentFlag brings
    // it into force once its time is reached.
    const bool hasCome = time <= now;

    // Once the clock runs, a flag that has come becomes the row the clock counts on from. Before
    // that, a flag can start the clock only in a run set to start on a flag, and only if the row
    // has the elapsed rule.
    if (m_clockRow != nullptr) {
        if (hasCome) {
            m_clockRow = row;
        }
    } else if ((GetRunFlags() & CBaseRun::kFlagStartOnFlag) != 0 &&
               row->HasRule(CLapRow::kRuleElapsed)) {
        StartClock(row);
    }

    // This closes the period of the flag in force and has to come before m_currentFlagRow moves.
    // With green in force since 10 s and a new flag at 25 s, green gains 15 s. Periods with a
    // finish kind other than normal, unset times and a new flag that is not later add nothing.
    const uint32_t currentKind = m_currentFlagRow->GetFlagKind();
    if (currentKind < kFlagKinds && m_currentFlagRow->GetFinishKind() == CLapRow::kFinishNormal &&
        IsSet(m_currentFlagRow->GetPassingTime()) && IsSet(time) &&
        time > m_currentFlagRow->GetPassingTime()) {
        m_flagDurations[currentKind] += time - m_currentFlagRow->GetPassingTime();
    }

    // A flag for after the finish waits for the next step to become the one in force.
    if (finishKind != CLapRow::kFinishExtra && hasCome) {
        CountFlagPeriod(row->GetFlagKind(), finishKind);
        m_currentFlagRow = row;
        m_flagAdvanced = true;
    }
    // While this differs from m_currentFlagRow, AdvanceCurrentFlag knows that a stored flag may
    // still be waiting.
    m_latestFlagRow = row;
    if (finishKind == CLapRow::kFinished) {
        m_finishFlagRow = row;
    }
    // Under a staggered start the competitors keep their own reference laps; otherwise they all
    // time from this flag.
    if ((GetRunFlags() & CBaseRun::kFlagStartStaggered) == 0) {
        for (const auto& [id, resultRow] : m_resultRows) {
            resultRow->SetReferenceLap(row);
        }
    }
    return row;
}

// Brings into force the newest flag whose time has come. ProcessPassing calls it before reading
// the flag word and Tick calls it between passings. With flags at 50, 90 and 120, the first in
// force and the clock at 100, it moves to 90 and leaves 120 waiting.
void CResultTable::AdvanceCurrentFlag() {
    if (m_currentFlagRow == m_latestFlagRow) {
        return;
    }
    const int64_t now = Now();
    CLapRow* const before = m_currentFlagRow;
    for (CLapRow* row : m_flagRows) {
        const int64_t time = row->GetPassingTime();
        if (time > now) {
            continue;
        }
        // The initial row stands for no flag yet, so a flag that has come replaces it whatever its
        // time. After that only a strictly later time does, and a flag of equal time leaves the
        // current one in place.
        if (m_currentFlagRow == &m_initialFlagRow || time > m_currentFlagRow->GetPassingTime()) {
            m_currentFlagRow = row;
            // This moves a running clock but does not start one; starting belongs to StartClock.
            if (m_clockRow != nullptr) {
                m_clockRow = row;
            }
        }
    }
    // A call that steps over several flags counts one period, for the flag it ends on.
    if (m_currentFlagRow != before) {
        CountFlagPeriod(m_currentFlagRow->GetFlagKind(), m_currentFlagRow->GetFinishKind());
        m_flagAdvanced = true;
    }
}

// The range test protects the per-kind array, since the kind comes from record bits. White, finish
// and extra flags are not periods of their colour and are left out.
void CResultTable::CountFlagPeriod(uint32_t kind, uint32_t finishKind) {
    if (kind < kFlagKinds && finishKind == CLapRow::kFinishNormal) {
        ++m_flagCounts[kind];
    }
}

// The kinds stay at their place in the word, because the lap rows take them over unshifted.
uint32_t CResultTable::GetCurrentFlagWord() const {
    return m_currentFlagRow->GetFlags() & kFlagWordMask;
}

uint32_t CResultTable::GetFlagLaps(uint32_t kind) const {
    return kind < kFlagKinds ? m_flagLaps[kind] : 0;
}

uint32_t CResultTable::GetFlagCount(uint32_t kind) const {
    return kind < kFlagKinds ? m_flagCounts[kind] : 0;
}

// Adds the part of the running period to the closed ones. With 15 s of green closed, green in
// force since 40 s and the clock at 52 s, the answer is 27 s. The running part counts only while
// the run is started, so a stopped run's figure stands still.
int64_t CResultTable::GetFlagDuration(uint32_t kind) const {
    if (kind >= kFlagKinds) {
        return 0;
    }
    int64_t duration = m_flagDurations[kind];
    const int64_t since = m_currentFlagRow->GetPassingTime();
    if ((GetRunFlags() & CBaseRun::kFlagStarted) != 0 && m_currentFlagRow->GetFlagKind() == kind &&
        m_currentFlagRow->GetFinishKind() == CLapRow::kFinishNormal && IsSet(since)) {
        const int64_t now = Now();
        if (now > since) {
            duration += now - since;
        }
    }
    return duration;
}

// BuildLap calls this when a lap raises the leader's lap count, so the figures are laps of the
// race under each flag and not laps of all competitors together.
void CResultTable::CountFlagLap() {
    const uint32_t kind = m_currentFlagRow->GetFlagKind();
    if (kind < kFlagKinds) {
        ++m_flagLaps[kind];
    }
}

// The clock row holds the elapsed time at its own passing. While the run is started, the time
// since that passing is added: 60 s elapsed at a passing at 100 s, read at 130 s, gives 90 s.
// Otherwise the stored value is returned as it stands.
int64_t CResultTable::GetElapsedTime(int64_t* now) const {
    // Cleared first, so that the returns below which read no clock report no time.
    if (now != nullptr) {
        *now = kNoTime;
    }
    if (m_clockRow == nullptr) {
        return kNoTime;
    }
    const int64_t elapsed = m_clockRow->GetElapsedTime();
    if ((GetRunFlags() & CBaseRun::kFlagStarted) != 0 &&
        m_clockRow->HasRule(CLapRow::kRuleElapsed) && IsSet(elapsed) &&
        IsSet(m_clockRow->GetPassingTime())) {
        const int64_t time = Now();
        if (now != nullptr) {
            *now = time;
        }
        return elapsed + (time - m_clockRow->GetPassingTime());
    }
    return elapsed;
}

// Returns -1 when there is no lap count to show: after the finish flag, without a distance, before
// the time has set the target of a time-and-laps race, or when the leader is past the target. With
// a target of 20, a leader on 18 laps gives 2, on 20 gives 0 and on 21 gives -1. CheckLapFinish
// acts on exactly 0.
int32_t CResultTable::GetLapsToGo() const {
    if (m_finishFlagRow != nullptr ||
        (GetFinishMethod() == CBaseRun::kFinishTimeAndLaps &&
         m_autoFinishState != CBaseRun::kFinishLaps)) {
        return -1;
    }
    const uint32_t target = m_targetLaps;
    if (target == 0 || target == CBaseRun::kNoDistance) {
        return -1;
    }
    if (m_raceOrder.empty()) {
        return static_cast<int32_t>(target);
    }
    const uint32_t laps = m_raceOrder.front()->GetLaps();
    return target >= laps ? static_cast<int32_t>(target - laps) : -1;
}

// Answers kNoTime when the finish method has no time part or the finish flag is there. Without an
// elapsed time the full race time is left. A race time of 600 s with 615 s elapsed gives -15,
// which is reported as 0 so that CheckTimeFinish sees the time as over.
int64_t CResultTable::GetTimeToGo(int64_t elapsed, int64_t* now) const {
    const uint8_t method = GetFinishMethod();
    if (m_finishFlagRow != nullptr ||
        (method != CBaseRun::kFinishTime && method != CBaseRun::kFinishTimeAndLaps &&
         method != CBaseRun::kFinishTimeOrLaps)) {
        return kNoTime;
    }
    const int64_t raceTime = GetRaceTime();
    if (!IsSet(raceTime)) {
        if (now != nullptr) {
            *now = kNoTime;
        }
        return kNoTime;
    }
    const int64_t left = IsSet(elapsed) ? raceTime - elapsed : raceTime;
    if (left < 0) {
        if (now != nullptr) {
            *now = kNoTime;
        }
        // Once the race finishes on laps the time no longer counts down.
        return m_autoFinishState == CBaseRun::kFinishLaps ? kNoTime : 0;
    }
    return left;
}

// Runs on each tick that reaches it. The state starts as the run's finish method, from
// CopyFinishSettings, and SetTimeTarget turns it into a finish on laps when the time of a race
// runs out. It does nothing in a run that is not started, has its finish flag or has the automatic
// finish switched off.
void CResultTable::CheckAutoFinish(std::span<CLapRow* const> lapRows,
                                   std::span<CLapRow* const> leaderLapRows) {
    if ((GetRunFlags() & CBaseRun::kFlagStarted) == 0 || m_finishFlagRow != nullptr ||
        (GetRunFlags() & kFlagNoAutomaticFinish) != 0) {
        return;
    }
    switch (m_autoFinishState) {
        case CBaseRun::kFinishTime:
        case CBaseRun::kFinishTimeAndLaps:
            CheckTimeFinish(lapRows, leaderLapRows);
            break;
        case CBaseRun::kFinishLaps:
            if (TargetComesFromTheTime()) {
                // A crossing of the leader from before the time ran out can reach the table only
                // after the tick that found the time over (passings held up on their way): the
                // lap it completes is then no longer the one on which the time ran out.
                SetTimeTarget(leaderLapRows);
            }
            CheckLapFinish();
            break;
        case CBaseRun::kFinishTimeOrLaps:
            // Laps come first: when this check has just added the finish flag, the time must not
            // set another target.
            if (!CheckLapFinish()) {
                CheckTimeFinish(lapRows, leaderLapRows);
            }
            break;
        default:
            // Individual finishes are decided on each competitor's own laps.
            break;
    }
}

// Returns true only when this call added the flag. A target that is not reached, a leader without
// a timed passing and a finish flag already asked for all give false.
bool CResultTable::CheckLapFinish() {
    if (!IsRace() || GetLapsToGo() != 0 || m_raceOrder.empty()) {
        return false;
    }
    const int64_t crossing = m_raceOrder.front()->GetLastTimedPassing();
    if (!IsSet(crossing)) {
        return false;
    }
    // The flag is dated a little before the leader's crossing, so that in time order the crossing
    // comes after the flag.
    return AddFinishFlag(crossing - kFinishFlagLead) == 0;
}

void CResultTable::CheckTimeFinish(std::span<CLapRow* const> lapRows,
                                   std::span<CLapRow* const> leaderLapRows) {
    int64_t now = kNoTime;
    const int64_t elapsed = GetElapsedTime(&now);
    // No time and time left both end the check here; the unset value is tested first because it is
    // a marker and not a duration.
    const int64_t left = GetTimeToGo(elapsed);
    if (!IsSet(left) || left > 0) {
        return;
    }
    const int64_t raceTime = GetRaceTime();
    if (!IsRace()) {
        // The finish lies where the clock reached the race time, also between two passings.
        for (auto it = lapRows.rbegin(); it != lapRows.rend(); ++it) {
            const CLapRow* row = *it;
            if (IsSet(row->GetElapsedTime()) && IsSet(row->GetPassingTime())) {
                // The row ties the race clock to the time of day. With a race time of 600 s and a
                // row passed at 1000 s with 590 s elapsed, the flag is dated 600 + 1000 - 590 =
                // 1010 s.
                AddFinishFlag(raceTime + row->GetPassingTime() - row->GetElapsedTime());
                return;
            }
        }
        return;
    }
    SetTimeTarget(leaderLapRows);
}

// In a race that finishes on laps alone, the target is the run's distance and must not be replaced
// by one worked out from the leader's laps.
bool CResultTable::TargetComesFromTheTime() const {
    const uint8_t method = GetFinishMethod();
    return IsRace() && (method == CBaseRun::kFinishTime || method == CBaseRun::kFinishTimeAndLaps ||
                        method == CBaseRun::kFinishTimeOrLaps);
}

// Walks the leader's laps from the newest back to the last one completed inside the race time.
// With 600 s, lap 11 at 570 s and lap 12 at 605 s, lap 11 is found and the target is 12. If no lap
// qualifies, state and target stay as they are and a later tick tries again.
void CResultTable::SetTimeTarget(std::span<CLapRow* const> leaderLapRows) {
    const int64_t raceTime = GetRaceTime();
    // A race ends on laps: the leader finishes the lap it was on when the time ran out.
    for (auto it = leaderLapRows.rbegin(); it != leaderLapRows.rend(); ++it) {
        const CLapRow* row = *it;
        if (!IsSet(row->GetElapsedTime()) || row->GetElapsedTime() >= raceTime) {
            continue;
        }
        const uint16_t distance = GetRaceDistance();
        const bool distanceSet = distance != CBaseRun::kNoDistance && distance != 0;
        const uint8_t method = GetFinishMethod();
        uint32_t target = row->GetLapNumber() + 1;
        // A distance set for a race on time replaces the computed target. For time and laps it is
        // added: target 12 with a distance of 2 becomes 14.
        if (method == CBaseRun::kFinishTime && distanceSet) {
            target = distance;
        } else if (method == CBaseRun::kFinishTimeAndLaps && distanceSet) {
            target += distance;
        }
        m_autoFinishState = CBaseRun::kFinishLaps;
        // The cap keeps the target below kNoDistance, which GetLapsToGo would read as having no
        // target.
        m_targetLaps = static_cast<uint16_t>(std::min<uint32_t>(target, CBaseRun::kNoDistance - 1));
        return;
    }
}

// Returns 0 when a flag was asked for and 1 when one is there or on its way. It makes a passing
// record and no flag row: the finish takes effect when that passing comes back through
// ProcessPassing to AddFlagRow.
int CResultTable::AddFinishFlag(int64_t time) {
    // Both marks are needed. ResetFlags clears m_finishFlagSeen during a recalculation, while the
    // pending mark survives it, so a recalculation before the flag arrives does not lead to a
    // second flag.
    if (m_finishFlagSeen || m_automaticFinishPending) {
        return 1;
    }
    const uint32_t runId = GetId();
    if (m_module != nullptr) {
        // The flag added is always warm-up colour (0) with finish kind 2.
        m_module->WriteLog("addflagauto",
                           "Adding a flag (0x00, 0x02) to the current run (auto finish)", 100,
                           runId);
    }
    if (CModifyPassing* passing = NewPassing()) {
        passing->SetBits(kFlagRecordBits);
        passing->SetTime(time);
        passing->SetCalculatedBits(CLapRow::kFinished * 8);
        passing->SetDecoderPassingId(runId);
    }
    m_finishFlagSeen = true;
    m_automaticFinishPending = true;
    CommitChanges(0);
    return 0;
}

// The start row stays where it is set here, while later flags move the clock row on. All result
// rows get the new reference, so that they time from the same start.
void CResultTable::StartClock(CLapRow* row) {
    m_startRow = row;
    m_clockRow = row;
    row->ClearElapsedTime();
    for (const auto& [id, resultRow] : m_resultRows) {
        resultRow->SetReferenceLap(row);
    }
}

// The current and latest pointers go to the initial row and not to null, because the other methods
// read them without a test. The pointers are moved off the flag rows before the lists that own
// those rows are emptied.
void CResultTable::ResetFlags() {
    m_currentFlagRow = &m_initialFlagRow;
    m_latestFlagRow = &m_initialFlagRow;
    m_finishFlagRow = nullptr;
    m_clockRow = nullptr;
    m_startRow = nullptr;
    m_flagRows.clear();
    m_allFlagRows.clear();
    m_flagDurations.fill(0);
    m_flagLaps.fill(0);
    m_flagCounts.fill(0);
    m_finishFlagSeen = false;
}

// This also discards a lap target that came from the time. CheckAutoFinish then works it out again
// on a later tick from the leader's laps.
void CResultTable::CopyFinishSettings() {
    m_autoFinishState = GetFinishMethod();
    m_targetLaps = GetRaceDistance();
}

bool CResultTable::RepeatsCurrentFlag(uint32_t flagKind, uint32_t finishKind) const {
    const uint32_t currentKind = m_currentFlagRow->GetFlagKind();
    const uint32_t currentFinish = m_currentFlagRow->GetFinishKind();
    switch (flagKind) {
        case CLapRow::kGreen:
            return currentKind == CLapRow::kGreen && currentFinish == CLapRow::kFinishNormal;
        case CLapRow::kYellow:
        case CLapRow::kNotCountingYellow:
        case CLapRow::kRed:
            return currentKind == flagKind && currentFinish != CLapRow::kFinishNormal;
        // White and finish flags travel with the warm-up colour, so they are told apart by the
        // finish kind. A plain warm-up flag is not taken as a repeat.
        case CLapRow::kWarmUp:
            return (finishKind == CLapRow::kFinishWhite || finishKind == CLapRow::kFinished) &&
                   currentFinish == finishKind;
        default:
            return false;
    }
}

// Returns false, with nothing written, when the flag would only repeat the one in force. Otherwise
// the flag becomes a passing record like one from the track, and the table changes when that
// record comes in.
bool CResultTable::ApplyFlagEdit(uint32_t flags, int64_t passingTime, int64_t requestNumber) {
    const uint32_t flagKind = FlagKindOf(flags);
    const uint32_t finishKind = FinishKindOf(flags);
    if (RepeatsCurrentFlag(flagKind, finishKind)) {
        return false;
    }
    if (CModifyPassing* passing = NewPassing()) {
        passing->SetBits(kFlagRecordBits);
        // The shift moves the flag kind to the low three bits with the finish kind above it: flag
        // kind 1 with finish kind 2 gives 1 + 8 x 2 = 17.
        passing->SetCalculatedBits((flags >> CLapRow::kFlagKindShift) & kCalculatedFlagMask);
        passing->SetTime(passingTime);
        passing->SetDecoderPassingId(GetId());
    }
    CommitChanges(requestNumber);
    // An extra flag after the finish also ends the run. Its record is committed first, ahead of
    // the messages that stop the run.
    if (finishKind == CLapRow::kFinishExtra) {
        StopRun(requestNumber);
    }
    return true;
}

std::vector<CResultTable::StatusChange> CResultTable::StatusesOnStop() const {
    std::vector<StatusChange> changes;
    // Statuses are given in a race that has its finish flag, and only when the setting is exactly
    // 1; an absent setting leaves the competitors alone.
    if (!IsRace() || m_finishFlagRow == nullptr || m_data == nullptr ||
        m_data->GetSettingInt64("set_dnf_on_stop") != 1) {
        return changes;
    }
    const uint8_t status = IsSettingOn(m_data->GetSettingInt64("dnf_move_to_bottom"))
                               ? kStatusDidNotFinishAtBottom
                               : kStatusDidNotFinish;
    for (const auto& [id, row] : m_resultRows) {
        const CBaseCompetitor* competitor = row->GetCompetitor();
        // Competitors who took the finish keep their status, and so does one with a status above
        // 1, so that a status given earlier is not overwritten.
        if (competitor == nullptr || row->IsFinished() || competitor->GetStatus() > 1) {
            continue;
        }
        changes.push_back({competitor->GetId(), status});
    }
    return changes;
}

// Stopping takes two separate steps: the run record without its started flag goes out as a
// message, then the statuses of competitors still out are committed. Both carry the request number
// of the operator's edit.
void CResultTable::StopRun(int64_t requestNumber) {
    // The points-scheme texts stay: they are the operator's configuration, and a stopped run
    // awards no points anyway.
    if (m_module != nullptr && m_data != nullptr) {
        if (std::unique_ptr<CMessage> message = m_data->NewMessage(DM_ModifyRun)) {
            CModifyRun stopped;
            // The change is made on a copy. This table's own flags are not touched here.
            stopped = *this;
            stopped.SetFlags(stopped.GetFlags() & ~CBaseRun::kFlagStarted);
            message->SetRequestTag(requestNumber);
            WriteVxObject(*message, stopped);
            m_module->KernelSendMessage(std::move(message));
        }
    }
    const std::vector<StatusChange> changes = StatusesOnStop();
    if (changes.empty()) {
        return;
    }
    for (const StatusChange& change : changes) {
        if (CModifyCompetitor* competitor = ModifyCompetitor(change.competitorId)) {
            competitor->SetStatus(change.status);
        }
    }
    CommitCompetitors(requestNumber);
}
