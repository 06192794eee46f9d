/*
 * Turns timing keys, flag buttons and manual passings into new lap-view rows of a run held by its
 * id, and commits them. A key is mapped to a colour and kind and goes through AddFlagGuarded to
 * AddFlag, which checks the run, the server's current run and the time before it fills a row. A
 * stop kind branches off to Stop, which may also start a next run. Because questions and dialogs
 * run message loops, runs are looked up again by id after them, and m_ready holds off a second
 * flag operation meanwhile.
 */
#include "console/timing/RunControl.h"

#include "console/timing/IRunControlHost.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <cstdio>

namespace {

// The format must take exactly two unsigned values, colour first and kind second. The text is cut
// at 159 characters.
std::string FlagText(const char* format, uint32_t colour, uint32_t kind) {
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(colour),
                  static_cast<unsigned>(kind));
    return text;
}

// With no current language the key itself comes back, without the argument.
std::string Text(const std::string& key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument) : key;
}

// Lets a flag operation run once at a time; the flag is set back however the operation ends.
class NotReady {
public:
    // The destructor sets true and not the earlier value, so two of these must not be nested: the
    // inner one would reopen the gate while the outer operation still runs. AddFlagGuarded tests
    // m_ready first for that reason.
    explicit NotReady(bool& ready) : m_ready(ready) { m_ready = false; }
    ~NotReady() { m_ready = true; }
    NotReady(const NotReady&) = delete;
    NotReady& operator=(const NotReady&) = delete;

private:
    bool& m_ready;
};

}  // namespace

RunControl::RunControl(CRMComm* comm, IRunControlHost* host) : m_comm(comm), m_host(host) {}

// Id 0 means no run; the lookups in this class test for it before they ask the store.
void RunControl::SetRun(CRun* run) {
    m_runId = run != nullptr ? run->GetId() : 0;
}

void RunControl::ClearRun() {
    m_runId = 0;
}

// Green as a colour flag (1, 0) starts a run. Red (4, 0) does not, being above yellow not counted
// (3), and neither does the pair F8 sends, warm-up with finish (0, 2).
bool RunControl::IsStartingFlag(uint32_t colour, uint32_t kind) {
    return colour <= kYellowNotCounted && kind != kFinish && kind != kStop;
}

// Each value is cut to three bits so that a large one cannot spill into the field beside it: a
// colour of 9 becomes 1. With the bit positions named in the header, red (4) with finish (2) adds
// 0x40000 and 0x100000.
uint32_t RunControl::FlagRowBits(uint32_t colour, uint32_t kind) {
    return (CRMLapViewRow::kKindFlag << CRMLapViewRow::kKindShift) |
           ((colour & 7) << CRMLapViewRow::kColourShift) |
           ((kind & 7) << CRMLapViewRow::kEventShift);
}

RunControl::Outcome RunControl::OnKeyCommand(uint32_t key, int64_t timeUs) {
    // AddFlagGuarded tests this again, but F10 goes to AddManualPassing, which has no test of its
    // own.
    if (!m_ready) {
        return Outcome::kBusy;
    }
    // Ctrl+F5 on a run that is not running ends here, while plain F5 goes on and may start it.
    if ((key & kCtrl) != 0) {
        CRun* run = m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
        if (run == nullptr || (run->GetFlags() & kRunRunning) == 0) {
            return Outcome::kIgnored;
        }
    }
    switch (key) {
        case kKeyF5:
        case kKeyF5 | kCtrl:
            return AddFlagGuarded(kGreen, kColourFlag, timeUs);
        case kKeyF6:
        case kKeyF6 | kCtrl:
            return AddFlagGuarded(kYellow, kColourFlag, timeUs);
        case kKeyF7:
        case kKeyF7 | kCtrl:
            return AddFlagGuarded(kRed, kColourFlag, timeUs);
        case kKeyF8:
        case kKeyF8 | kCtrl:
            return AddFlagGuarded(kWarmup, kFinish, timeUs);
        // F9 and F10 have no label with Ctrl, so Ctrl+F9 (0x10078) falls through to the default
        // and is ignored.
        case kKeyF9:
            return m_oval ? AddFlagGuarded(kYellowNotCounted, kColourFlag, timeUs)
                          : Outcome::kIgnored;
        case kKeyF10:
            return AddManualPassing(timeUs);
        default:
            return Outcome::kIgnored;
    }
}

RunControl::Outcome RunControl::AddFlagGuarded(uint32_t colour, uint32_t kind, int64_t timeUs) {
    if (!m_ready) {
        return Outcome::kBusy;
    }
    // Lives until AddFlag has returned, so a key that arrives through the message loop of the
    // restart question or the stop dialog gets kBusy.
    NotReady busy(m_ready);
    return AddFlag(colour, kind, timeUs);
}

RunControl::Outcome RunControl::AddFlag(uint32_t colour, uint32_t kind, int64_t timeUs) {
    CRun* run = m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
    if (run == nullptr) {
        return Outcome::kNoRun;
    }
    // After the restart question AddFlag reaches the run by this id and no longer by the pointer,
    // which may have gone stale by then.
    const uint32_t runId = m_runId;
    const uint32_t flags = run->GetFlags();
    const bool running = (flags & kRunRunning) != 0;
    if (!running) {
        // The server times one run at a time: a flag here would start a second one. The
        // operator hears why the key did nothing.
        CRun* current = m_comm->GetCurrentRun();
        if (current != nullptr && current->GetId() != runId) {
            Log("addflag",
                FlagText("Refused a flag (0x%02X, 0x%02X): the server is timing another run.",
                         colour, kind),
                runId);
            Tell(Text("lgMsgGeneral_Flag_Other_Run_Timed", current->GetRunName()));
            return Outcome::kOtherRunTimed;
        }
    }
    const bool starting = IsStartingFlag(colour, kind);
    const int64_t time = timeUs == kNoTime ? GetCurrentTimeUs() : timeUs;
    // m_lastFlagTime starts as kNoTime, and a kNoTime argument has just been replaced by the
    // clock, so the first flag does not count as a repeat.
    if (time == m_lastFlagTime) {
        Log("addflag",
            FlagText("Dropped a flag (0x%02X, 0x%02X) with the time of the previous flag or "
                     "passing.",
                     colour, kind),
            runId);
        return Outcome::kSameTime;
    }
    // Stored before the remaining checks: a flag that is then ignored, declined or not sent has
    // still used up its moment, and the same time sent again gives kSameTime.
    m_lastFlagTime = time;
    if (!running && !starting) {
        return Outcome::kIgnored;
    }

    const char* startLog = nullptr;
    const char* startText = nullptr;
    // The stopped bit picks the path. Without it a starting flag sets the running bit with no
    // question; with it, on a run that is not running, the operator must say Yes first. A run with
    // both bits set just gets a flag row.
    if (starting && (flags & kRunStopped) == 0) {
        startLog = "startrun";
        startText = "Starting the run.";
    } else if (starting && !running) {
        const std::string name = run->GetRunName();
        const int answer = ZServices::MessageBox().Show(
            m_host != nullptr ? m_host->GetMessageOwner() : nullptr,
            Text("lgMsgGeneral_Restart_Timing_Of_Run", name),
            CLanguages::CurrentText("lgTitle_Confirm_Restart_Run"), MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) {
            return Outcome::kDeclined;
        }
        // The question ran a message loop: the store may have dropped the run meanwhile.
        if (m_comm->FindRun(runId) == nullptr) {
            return Outcome::kNoRun;
        }
        startLog = "restartrun";
        startText = "Restarting the run.";
    }

    // Only a running run gets this far with a stop: the kind is not a starting one, so the test
    // above has already turned the others away.
    if (kind == kStop) {
        return Stop(colour, time);
    }

    // The row first: a run marked running without its flag would be timed from nothing.
    if (!FillFlagRow(runId, colour, kind, time)) {
        Log("addflag",
            FlagText("Could not add a flag (0x%02X, 0x%02X): the run has no lap view.", colour,
                     kind),
            runId);
        Tell(Text("lgMsgGeneral_Flag_No_Lap_View", RunName(runId)));
        return Outcome::kNoLapView;
    }
    // If the running bit cannot be set, the row filled above is discarded too, so that no starting
    // flag goes out without it.
    if (startLog != nullptr) {
        if (!SetRunning(runId)) {
            m_comm->DiscardChanges();
            return Outcome::kNoRun;
        }
        Log(startLog, startText, runId);
    }
    Log("addflag", FlagText("Adding a flag (0x%02X, 0x%02X) to the current run", colour, kind),
        runId);
    return Commit();
}

// Makes up to two commits: the stop row of this run, then the warm-up row and running bit of the
// next one. When the next run cannot be prepared the stop still stands and its kAdded is returned;
// a failing second commit gives kNotSent.
RunControl::Outcome RunControl::Stop(uint32_t colour, int64_t timeUs) {
    const uint32_t runId = m_runId;
    CRun* run = m_comm->FindRun(runId);
    uint32_t nextRunId = 0;
    if (run == nullptr || m_host == nullptr || !m_host->ConfirmStop(*run, nextRunId)) {
        return Outcome::kDeclined;
    }
    // The dialog ran a message loop: the store may have changed.
    if (m_comm->FindRun(runId) == nullptr) {
        return Outcome::kNoRun;
    }
    if (!FillFlagRow(runId, colour, kStop, timeUs)) {
        Log("stoprun", "Could not stop the run: the run has no lap view.", runId);
        Tell(Text("lgMsgGeneral_Flag_No_Lap_View", RunName(runId)));
        return Outcome::kNoLapView;
    }
    Log("stoprun", "Stopping the current run.", runId);
    // The stop goes out before the next run is opened: opening it closes this run's views, and
    // with them anything still queued for its lap view.
    const Outcome stopped = Commit();
    if (stopped != Outcome::kAdded) {
        return stopped;
    }

    // An id of 0, the run just stopped and a run gone from the store all mean there is nothing to
    // start. A stopped run is passed over as well, since it would need the restart question that
    // only AddFlag asks.
    CRun* next = nextRunId != 0 && nextRunId != runId ? m_comm->FindRun(nextRunId) : nullptr;
    if (next == nullptr || (next->GetFlags() & kRunStopped) != 0) {
        return stopped;
    }
    m_host->OpenRun(*next);
    // Opening the run on the page gives it its lap view; the store may have changed.
    next = m_comm->FindRun(nextRunId);
    // The warm-up takes the very time of the stop, so no gap lies between the two runs. The check
    // for a repeated time in AddFlag would drop it, which is why the row is filled directly.
    if (next == nullptr || !FillFlagRow(nextRunId, kWarmup, kColourFlag, timeUs)) {
        Log("addflagauto", "Could not start the next run: the run has no lap view.", runId);
        Tell(Text("lgMsgGeneral_Next_Run_Not_Started",
                  next != nullptr ? next->GetRunName() : std::string()));
        return stopped;
    }
    if (!SetRunning(nextRunId)) {
        // Its warm-up row must not go without its running bit.
        m_comm->DiscardChanges();
        return stopped;
    }
    Log("addflagauto",
        FlagText("Adding a flag (0x%02X, 0x%02X) to the current run (auto start next run)", kWarmup,
                 kColourFlag),
        runId);
    return Commit();
}

// Shares m_lastFlagTime with the flags, so a passing at the moment of the last flag is dropped,
// and the other way round.
RunControl::Outcome RunControl::AddManualPassing(int64_t timeUs) {
    CRun* run = m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
    if (run == nullptr) {
        return Outcome::kNoRun;
    }
    const uint32_t runId = m_runId;
    if ((run->GetFlags() & kRunRunning) == 0) {
        return Outcome::kIgnored;
    }
    const int64_t time = timeUs == kNoTime ? GetCurrentTimeUs() : timeUs;
    if (time == m_lastFlagTime) {
        Log("addflag", "Dropped a manual passing with the time of the previous flag or passing.",
            runId);
        return Outcome::kSameTime;
    }
    m_lastFlagTime = time;
    CRMLapViewRow* row = m_comm->NewLapViewRow(runId);
    if (row == nullptr) {
        Log("addflag", "Could not add a manual passing: the run has no lap view.", runId);
        Tell(Text("lgMsgGeneral_Flag_No_Lap_View", RunName(runId)));
        return Outcome::kNoLapView;
    }
    // Not yet a lap: the operator assigns it to a competitor, and the result manager validates it.
    row->MakeManual();
    row->SetInvalid(true);
    row->SetAssigned(false);
    row->GetFields().passingTime = time;
    return Commit();
}

// Only prepares the row; it goes out with the next Commit. On false no row was made and there is
// nothing to take back.
bool RunControl::FillFlagRow(uint32_t runId, uint32_t colour, uint32_t kind, int64_t timeUs) {
    CRMLapViewRow* row = m_comm->NewLapViewRow(runId);
    if (row == nullptr) {
        return false;
    }
    row->MakeFlag();
    row->SetFlag(colour, kind);
    row->GetFields().passingTime = timeUs;
    return true;
}

// The bit is added and the others stay: 0x4 (stopped) becomes 0x6. Taking the stopped state away
// is left to the server.
bool RunControl::SetRunning(uint32_t runId) {
    CModifyRun* run = m_comm->ModifyRun(runId);
    if (run == nullptr) {
        return false;
    }
    run->SetFlags(run->GetFlags() | kRunRunning);
    return true;
}

// Sends the pending changes together, which is what keeps a starting flag's row and its running
// bit in one commit.
RunControl::Outcome RunControl::Commit() {
    if (m_comm->CommitChanges(kCommitValue, 0)) {
        return Outcome::kAdded;
    }
    Log("addflag", "The flag could not be sent to the server.", m_runId);
    Tell(CLanguages::CurrentText("lgMsgGeneral_Flag_Not_Sent"));
    return Outcome::kNotSent;
}

// m_comm is not tested here: callers come only after a run was found, and that needs the comm.
void RunControl::Log(const char* category, const std::string& text, uint32_t runId) {
    m_comm->WriteLog(category, text, kLogLevel, runId);
}

void RunControl::Tell(const std::string& text) {
    ZServices::MessageBox().Show(m_host != nullptr ? m_host->GetMessageOwner() : nullptr, text,
                                 CLanguages::CurrentText("lgTitle_Flag_Not_Added"),
                                 MB_OK | MB_ICONWARNING);
}

// Looks the run up afresh, so it can be called after a dialog; a run that has gone gives an empty
// name.
std::string RunControl::RunName(uint32_t runId) {
    CRun* run = m_comm->FindRun(runId);
    return run != nullptr ? run->GetRunName() : std::string();
}
