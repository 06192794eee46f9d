/*
 * Turns the caution flags of one race run into a proposed lap, and the operator's request into a
 * line-up. SetRun attaches to the run's lap view; OnRowsAdded then spots cautions and sends the
 * host a prompt, and MakeLineup starts the job whose progress is kept as bits in m_job. Going back
 * deletes the passings after the chosen lap, racing up waits for later passings, and with no flag
 * the line-up is built at once. The ways all end in LineupOn, which calls the host once for each
 * job. Waits are due times that the host must honour by calling Poll after WakeIn.
 */
#include "console/timing/LineupJob.h"

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Clock.h"
#include "core/foundation/CurrentFormat.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseRun.h"
#include "core/model/Run.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Colour and event each take three bits of a row's flag word, so after the shift the values run
// from 0 to 7.
constexpr uint32_t kColourMask = 0x7;
constexpr uint32_t kEventMask = 0x7;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Due times are in microseconds of this counter and must be compared with no other clock.
int64_t Now() {
    return CClock::Current().GetCounterTimeUs();
}

int32_t LeadLapsOf(const CRMLapViewRow& row) {
    return row.GetFields().leadLaps;
}

// Only the low 32 bits are read for the values -1 and 1: a missing setting reads as the largest
// 64-bit value.
bool IsFirstChoice(int64_t value) {
    // A missing setting thus counts as the first choice: the low half of the largest 64-bit value
    // is all ones, which reads as -1.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(value));
    return low == -1 || low == 1;
}

}  // namespace

LineupJob::LineupJob(CRMComm* comm, Host& host) : m_comm(comm), m_host(host) {
    // Restored or otherwise changed elsewhere: no longer this job's to undo.
    m_undo.SetKeepRule([](const CRMLapViewRow& row) {
        return (row.GetFlags() & CRMLapViewRow::kFlagDeleted) != 0;
    });
}

LineupJob::~LineupJob() {
    // Detaches only. ClearRun would also call the host, which is itself being torn down when the
    // dialog drops its job.
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, true);
    }
}

// At most one method bit and one scheme bit come out. Method 1 with scheme 2 gives kMethodBack and
// kSchemeRaceResult; a method of 0 or 3 gives no method bit, and Configured then fails.
uint32_t LineupJob::SettingsWord(int64_t method, int64_t scheme) {
    uint32_t word = 0;
    if (IsFirstChoice(method)) {
        word |= kMethodBack;
    } else if (method == 2) {
        word |= kMethodRaceUp;
    }
    if (IsFirstChoice(scheme)) {
        word |= kSchemeTrackOrder;
    } else if (scheme == 2) {
        word |= kSchemeRaceResult;
    }
    return word;
}

uint32_t LineupJob::ColourOf(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kColourShift) & kColourMask;
}

// A flag row with anything in its event bits is not a caution, whatever its colour.
bool LineupJob::IsCaution(const CRMLapViewRow& row) {
    const uint32_t colour = ColourOf(row);
    return row.IsFlag() && (colour == kYellow || colour == kYellowNotCounting || colour == kRed) &&
           ((row.GetFlags() >> CRMLapViewRow::kEventShift) & kEventMask) == 0;
}

// OnRowsAdded lets only the three caution colours through to the prompt, so the empty key is for
// other callers.
const char* LineupJob::FlagNameKey(uint32_t colour) {
    switch (colour) {
        case kYellow:
            return "lgLabel_Yellow_Flag";
        case kYellowNotCounting:
            return "lgLabel_YellowNC_Flag";
        case kRed:
            return "lgLabel_Red_Flag";
        default:
            return "";
    }
}

std::string LineupJob::MethodText(uint32_t settings) {
    if (settings == 0) {
        return Text("lgLabel_No_Lineup_Method_Selected");
    }
    if ((settings & kMethodBack) != 0) {
        return Text("lgLabel_Back_to_Last_Completed_Lap");
    }
    return (settings & kMethodRaceUp) != 0 ? Text("lgLabel_Race_up_to_Yellow") : std::string();
}

std::string LineupJob::SchemeText(uint32_t settings) {
    if (settings == 0) {
        return Text("lgLabel_No_Lineup_Scheme_Selected");
    }
    if ((settings & kSchemeTrackOrder) != 0) {
        return Text("lgLabel_Current_Track_Order");
    }
    return (settings & kSchemeRaceResult) != 0 ? Text("lgLabel_Race_Results") : std::string();
}

std::string LineupJob::ListCaption(int32_t lap) {
    return CurrentFormat("lgLabel_LineUp_Result_Lap", lap) + ":";
}

CParameters LineupJob::ResultsOfLapParameters(uint32_t runId, int32_t lap) {
    CParameters parameters;
    parameters.SetUInt("UniqueID", runId);
    parameters.SetInt("LeadLap", lap);
    return parameters;
}

// Half a choice is not enough: a method without a scheme, or the reverse, keeps the job from
// starting.
bool LineupJob::Configured() const {
    return (m_settings & (kMethodBack | kMethodRaceUp)) != 0 &&
           (m_settings & (kSchemeTrackOrder | kSchemeRaceResult)) != 0;
}

void LineupJob::ReadSettings() {
    // Without a connection the word is 0, which Configured rejects.
    m_settings = m_comm != nullptr ? SettingsWord(m_comm->GetSettingInt64(kMethodSetting),
                                                  m_comm->GetSettingInt64(kSchemeSetting))
                                   : 0;
}

void LineupJob::SetRun(CRun* run) {
    // The old run is let go first, even if the new one is then declined; a null run therefore just
    // clears.
    ClearRun();
    ReadSettings();
    if (run == nullptr || m_comm == nullptr || run->GetType() != CBaseRun::kTypeRace ||
        !Configured()) {
        return;
    }
    CRMLapView* view = m_comm->GetLapView(run->GetId(), 0);
    if (view == nullptr) {
        return;
    }
    m_runId = run->GetId();
    m_lapView = view;
    // The id lists first: they drop what a reload or a removal takes before the job hears of it.
    m_flag.Follow(view);
    m_undo.Follow(view);
    AttachLapView(view);
}

void LineupJob::ClearRun() {
    // Both are tested because OnLapViewGone drops the view but leaves the run id, and the rest
    // still has to be reset then.
    if (m_lapView == nullptr && m_runId == 0) {
        return;
    }
    m_flag.Follow(nullptr);
    m_undo.Follow(nullptr);
    if (m_lapView != nullptr) {
        CRMLapView* view = m_lapView;
        // Already null during the detach, so a callback that arrives meanwhile matches no view and
        // is ignored.
        m_lapView = nullptr;
        DetachLapView(view, true);
    }
    m_runId = 0;
    m_job = 0;
    m_goBackDue = 0;
    m_finishDue = 0;
    m_host.ClearLineup();
}

// With the leader's lap n at 10, going back proposes lap 9 within 8 to 10. Racing up after a plain
// yellow proposes 11 within 8 to 12; after the other two colours it proposes 10, locked, because
// the wait is for that very lap.
void LineupJob::OnCautionFlag(const CRMLapViewRow& flag) {
    const int32_t n = LeadLapsOf(flag);
    const uint32_t colour = ColourOf(flag);
    const std::string flagName = Text(FlagNameKey(colour));
    m_host.ClearLineup();
    // A new caution ends the job in hand: its waits would act on this flag with the old lap.
    m_job = 0;
    m_goBackDue = 0;
    m_finishDue = 0;
    // The list holds one flag at most, so FindFlag gives the latest caution.
    m_flag.Clear();
    m_flag.Add(flag.GetId());

    Prompt prompt;
    prompt.mode = 0;
    if ((m_settings & kMethodBack) != 0) {
        // A caution before the first lap proposes lap 0, not -1.
        prompt.lap = n > 0 ? n - 1 : 0;
        prompt.flagText = colour == kYellow ? Text("lgLabel_Make_Lineup_For_Lap")
                                            : CurrentFormat("lgLabel_Back_to_Lap", flagName, n);
        prompt.lowest = n - 2;
        prompt.highest = n;
    } else if ((m_settings & kMethodRaceUp) != 0) {
        if (colour == kYellow) {
            prompt.lap = n + 1;
            prompt.flagText = CurrentFormat("lgLabel_Race_to_Lap", flagName, n + 1);
            prompt.lowest = n - 2;
            prompt.highest = n + 2;
            // Tells MakeLineup that the lap shown is one beyond the lap to line up on.
            m_oneMoreLap = true;
        } else {
            prompt.lapEditable = false;
            prompt.lap = n;
            prompt.lowest = n - 2;
            prompt.highest = n + 1;
            prompt.flagText = CurrentFormat("lgLabel_Wait_For_Leader", flagName);
            m_oneMoreLap = false;
        }
    }
    prompt.info = flagName + ", " + Text("lgLabel_Lineup_Info");
    m_host.ShowPrompt(prompt);
}

void LineupJob::ShowLapMode() {
    if (m_lapView == nullptr) {
        return;
    }
    ReadSettings();
    // With no flag held, the next MakeLineup builds directly and does not go back or wait.
    m_flag.Clear();
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    // The lap before the latest one. A last row on lap 10 proposes 9 within 0 to 11; a last row on
    // lap 0 gives -1, which is raised to 0 for the proposal.
    const int32_t lap = rows.empty() ? 0 : LeadLapsOf(*rows.back()) - 1;
    Prompt prompt;
    prompt.mode = 1;
    prompt.lap = std::max(lap, 0);
    prompt.lowest = 0;
    prompt.highest = lap + 2;
    prompt.flagText = Text("lgLabel_Make_Lineup_For_Lap");
    prompt.info = Text("lgLabel_Lineup_Info_Lap");
    m_host.ShowPrompt(prompt);
}

bool LineupJob::MakeLineup(int32_t lap) {
    if (!Configured()) {
        return false;
    }
    m_lap = lap;
    m_host.ClearLineup();
    // A new job: the passings an earlier one deleted are not undone by this one's undo.
    m_undo.Clear();
    // StartTimer ignores a start while a due time stands, so an old one would hold back the new
    // job.
    m_goBackDue = 0;
    m_finishDue = 0;
    const CRMLapViewRow* flag = FindFlag();
    // Also drops kJobBuilt, without which LineupOn would refuse to build a second line-up.
    m_job = 0;
    if (flag != nullptr) {
        if ((m_settings & kMethodBack) != 0) {
            m_job |= kJobBack;
        } else {
            m_job |= kJobRaceUp;
            // A proposal of lap 11 is kept as 10, and the wait ends at the first passing whose
            // lead lap is above 10.
            if (m_oneMoreLap) {
                --m_lap;
            }
        }
    } else {
        m_job |= kJobDone;
    }
    m_job |= (m_settings & kSchemeRaceResult) != 0 ? kJobRaceResult : kJobTrackOrder;

    if ((m_job & kJobBack) != 0) {
        m_host.SetStatus(Text("lgLabel_Calculating_Lineup"), true);
        StartTimer(m_goBackDue, kGoBackDelayUs);
    } else if ((m_job & kJobRaceUp) != 0) {
        const uint32_t colour = ColourOf(*flag);
        // These colours first need the flag moved behind the rest of the lap; CheckRaceUpTo does
        // that before anything else.
        if (colour == kYellowNotCounting || colour == kRed) {
            m_job |= kJobMoveFlag;
        }
        m_host.SetStatus(Text("lgLabel_Waiting_For_Leader"), true);
    }
    if (flag == nullptr) {
        // Runs inside this call, so the host gets BuildLineup before MakeLineup returns.
        FinishLineup();
    }
    if ((m_job & kJobRaceUp) != 0) {
        // The passing waited for may be in already, and no further row need come to reveal it;
        // null makes the check use the last row.
        CheckRaceUpTo(nullptr);
    }
    return true;
}

void LineupJob::Undo() {
    if (m_comm != nullptr && m_lapView != nullptr) {
        bool any = false;
        for (const uint32_t id : m_undo.GetIds()) {
            const CRMLapViewRow* row = m_undo.Find(id);
            // A passing that has gone or has been restored in the meantime is passed over.
            if (row == nullptr || (row->GetFlags() & CRMLapViewRow::kFlagDeleted) == 0) {
                continue;
            }
            if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, *row)) {
                copy->SetDeleted(false);
                any = true;
            }
        }
        // All restored passings go out in one commit, and none is sent when nothing changed.
        if (any) {
            m_comm->CommitChanges(0, 0);
        }
    }
    // Undone once: passings deleted again later are the operator's.
    m_undo.Clear();
    m_host.ClearLineup();
    // Leaves the operator in the lap mode, ready to make another line-up without a flag.
    ShowLapMode();
}

// Runs the steps that are due and returns the microseconds to the next one, or -1 when none is
// waiting. At 1,000,000 with only the finish due at 1,250,000 it returns 250,000.
int64_t LineupJob::Poll() {
    const int64_t now = Now();
    if (m_goBackDue != 0 && now >= m_goBackDue) {
        // Zeroed before the step runs, so a wait started from within the step is not lost.
        m_goBackDue = 0;
        GoBackToLap();
    }
    if (m_finishDue != 0 && now >= m_finishDue) {
        m_finishDue = 0;
        FinishLineup();
    }
    int64_t wait = -1;
    for (const int64_t due : {m_goBackDue, m_finishDue}) {
        if (due != 0 && (wait < 0 || due - now < wait)) {
            wait = due - now;
        }
    }
    return wait;
}

void LineupJob::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    for (const CRMLapViewRow* row : rows) {
        if (IsCaution(*row)) {
            // Read again for each caution, so a setting changed during the run counts from the
            // next flag on.
            ReadSettings();
            OnCautionFlag(*row);
        }
        // A caution has just set m_job to 0, so its own row does not count towards the job it
        // ended.
        if ((m_job & kJobRaceUp) != 0) {
            CheckRaceUpTo(row);
        }
    }
}

void LineupJob::OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& /*rows*/) {
    // The server recalculated after this job's deletions: only then is the lap's order known.
    if (view == m_lapView && (m_job & kJobBack) != 0 && (m_job & kJobDone) != 0) {
        // Later recalculations come here too, but kJobBuilt makes LineupOn ignore them.
        BuildLineup();
    }
}

void LineupJob::OnLapViewGone(CRMLapView* view) {
    if (view == m_lapView) {
        // No detach, as the view itself is going. The run id stays so that ClearRun still does its
        // resetting.
        m_lapView = nullptr;
        m_goBackDue = 0;
        m_finishDue = 0;
    }
}

// Looked up afresh at each step and not kept as a pointer, since the row can go between two waits;
// callers must expect null.
const CRMLapViewRow* LineupJob::FindFlag() const {
    return m_flag.FindFront();
}

void LineupJob::GoBackToLap() {
    const CRMLapViewRow* flag = FindFlag();
    if ((m_job & kJobDone) != 0 || flag == nullptr || m_lapView == nullptr) {
        return;
    }
    // A plain yellow leaves the passings alone and builds at once.
    if (ColourOf(*flag) == kYellow) {
        FinishLineup();
        return;
    }
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    // From the flag the reverse iterator walks to earlier passings, and those after the flag are
    // not touched. With the flag on lap 10 and m_lap 9, the lap 10 passings before it are marked
    // and the first row of lap 9 ends the walk. With m_lap 10 the flag row itself ends it.
    const auto at = std::find(rows.rbegin(), rows.rend(), flag);
    bool marked = false;
    for (auto it = at; it != rows.rend(); ++it) {
        const CRMLapViewRow& row = **it;
        if (LeadLapsOf(row) <= m_lap) {
            break;
        }
        // A passing deleted already is the operator's: the undo must not bring it back.
        if (row.IsFlag() || (row.GetFlags() & CRMLapViewRow::kFlagDeleted) != 0) {
            continue;
        }
        if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, row)) {
            copy->SetDeleted(true);
            // Only passings this job really marked are remembered for Undo.
            m_undo.Add(row.GetId());
            marked = true;
        }
    }
    if (marked) {
        m_comm->CommitChanges(0, 0);
    }
    m_job |= kJobDone;
    if (!marked) {
        // With nothing deleted, no recalculation will follow to trigger OnRowsChanged, so the
        // line-up is built here.
        BuildLineup();
    }
}

// Works in two phases: while kJobMoveFlag is set it looks for the place to move the flag to,
// otherwise it waits for a passing beyond m_lap.
void LineupJob::CheckRaceUpTo(const CRMLapViewRow* row) {
    if ((m_job & kJobDone) != 0 || m_lapView == nullptr) {
        return;
    }
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    if ((m_job & kJobMoveFlag) != 0) {
        const CRMLapViewRow* flag = FindFlag();
        if (flag == nullptr) {
            return;
        }
        const int32_t n = LeadLapsOf(*flag);
        std::unordered_set<int32_t> green;
        size_t first = rows.size();
        // Walks back over the closing rows that share the flag's lap and notes who passed under
        // green. An id of -1 stays out of the set, so such rows cannot match below.
        while (first > 0 && LeadLapsOf(*rows[first - 1]) == n) {
            --first;
            if (rows[first]->GetCompetitorId() != -1 && ColourOf(*rows[first]) == kGreen) {
                green.insert(rows[first]->GetCompetitorId());
            }
        }
        for (size_t i = first; i < rows.size() && LeadLapsOf(*rows[i]) == n; ++i) {
            const uint32_t colour = ColourOf(*rows[i]);
            // The first competitor seen under green and then again under the flag's colours has
            // come round once more. If cars 5 and 7 pass under green and 5 then passes under red,
            // the flag's time becomes that second passing less kFlagLeadUs, which places it before
            // car 5.
            if ((colour == kYellowNotCounting || colour == kRed) &&
                green.count(rows[i]->GetCompetitorId()) != 0) {
                const int64_t time = rows[i]->GetPassingTime() - kFlagLeadUs;
                if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, *flag)) {
                    copy->GetFields().passingTime = time;
                    m_comm->CommitChanges(0, 0);
                }
                m_job &= ~kJobMoveFlag;
                StartTimer(m_finishDue, kFlagMovedDelayUs);
                return;
            }
        }
        return;
    }
    const CRMLapViewRow* latest = row != nullptr ? row : (rows.empty() ? nullptr : rows.back());
    // With m_lap at 10 a passing on lap 10 keeps the job waiting, and one on lap 11 starts the
    // final delay.
    if (latest != nullptr && LeadLapsOf(*latest) > m_lap) {
        StartTimer(m_finishDue, kRaceUpDelayUs);
    }
}

// For the way back after deletions: an empty view builds nothing and leaves kJobBuilt unset, so a
// later change can still build.
void LineupJob::BuildLineup() {
    if (m_lapView == nullptr || m_lapView->GetRowCount() == 0) {
        return;
    }
    LineupOn((m_job & kJobRaceResult) != 0);
}

void LineupJob::FinishLineup() {
    // Set first, so passings that arrive from now on no longer drive CheckRaceUpTo.
    m_job |= kJobDone;
    LineupOn((m_job & kJobRaceResult) != 0);
}

void LineupJob::LineupOn(bool raceResult) {
    // A job ended by a new caution has no scheme bit left, so a late call for it builds nothing.
    if ((m_job & kJobBuilt) != 0 || (m_job & (kJobRaceResult | kJobTrackOrder)) == 0) {
        return;
    }
    m_host.SetStatus(Text(raceResult ? "lgLabel_Creating_Lineup_on_RaceResult"
                                     : "lgLabel_Creating_Lineup_on_TrackOrder"),
                     true);
    // Set before the host is called, so a row change reported during the build cannot start a
    // second one.
    m_job |= kJobBuilt;
    m_host.BuildLineup(m_runId, m_lap, raceResult);
}

void LineupJob::StartTimer(int64_t& due, int64_t delayUs) {
    // The first start holds: later passings do not put the step off.
    if (due != 0) {
        return;
    }
    // Zero means not running. The host may already be set to wake earlier; Poll then hands back
    // the remaining time.
    due = Now() + delayUs;
    m_host.WakeIn(delayUs);
}
