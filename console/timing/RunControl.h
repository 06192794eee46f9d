#pragma once

#include <cstdint>
#include <limits>
#include <string>

class CRMComm;
class CRun;
class IRunControlHost;

// Starting, flagging and stopping the open run: the timing keys F5 to F10, the flag buttons and
// the stop flow, without widgets. A flag is a new lap-view row of the run; a starting flag also
// sets the run record's running bit, and both go to the result manager in one commit, or
// neither. The stopped state, the current flag and the clock come back from the server.
// User interface thread.
class RunControl {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    // Key ids: the virtual-key code, with kCtrl while Ctrl is held.
    static constexpr uint32_t kCtrl = 0x10000;
    static constexpr uint32_t kKeyF5 = 116;
    static constexpr uint32_t kKeyF6 = 117;
    static constexpr uint32_t kKeyF7 = 118;
    static constexpr uint32_t kKeyF8 = 119;
    static constexpr uint32_t kKeyF9 = 120;
    static constexpr uint32_t kKeyF10 = 121;

    // Flag colours (row bits 16-18) and kinds (bits 19-21).
    static constexpr uint32_t kWarmup = 0;
    static constexpr uint32_t kGreen = 1;
    static constexpr uint32_t kYellow = 2;
    static constexpr uint32_t kYellowNotCounted = 3;
    static constexpr uint32_t kRed = 4;
    static constexpr uint32_t kColourFlag = 0;
    static constexpr uint32_t kWhite = 1;
    static constexpr uint32_t kFinish = 2;
    static constexpr uint32_t kStop = 3;

    // Run record bits this class reads and sets.
    static constexpr uint32_t kRunRunning = 0x2;
    static constexpr uint32_t kRunStopped = 0x4;

    static constexpr uint8_t kLogLevel = 100;
    static constexpr uint32_t kCommitValue = 0;

    // What became of a flag, a stop or a manual passing.
    enum class Outcome {
        kAdded,          // committed
        kBusy,           // another flag operation is under way
        kNoRun,          // no run set, or the store no longer holds it
        kIgnored,        // the run's state takes no such flag (a key it does not serve)
        kOtherRunTimed,  // refused: the server times another run
        kSameTime,       // dropped: the time of the previous flag or passing
        kDeclined,       // the operator said No to the restart or cancelled the stop
        kNoLapView,      // refused: no lap-view row can be made for the run
        kNotSent,        // the commit could not be sent
    };

    // Neither is owned; the host may be null (no stop dialog: stops are not confirmed, and are
    // refused).
    RunControl(CRMComm* comm, IRunControlHost* host);

    void SetRun(CRun* run);
    void ClearRun();
    uint32_t GetRunId() const { return m_runId; }
    // The timing window's oval mode: F9 (yellow not counted) acts only while it is on.
    void SetOval(bool oval) { m_oval = oval; }
    bool IsOval() const { return m_oval; }
    bool IsReady() const { return m_ready; }
    int64_t GetLastFlagTime() const { return m_lastFlagTime; }

    // A timing key as the kernel's key hook reports it: the key id and the time it went down.
    // Keys other than F5 to F10 do nothing; a Ctrl key only acts on a running run. Nothing
    // happens while another flag operation (a question, the stop dialog) is open.
    Outcome OnKeyCommand(uint32_t key, int64_t timeUs);
    // The same for a caller that holds the key code and the Ctrl state apart.
    Outcome HandleKey(uint32_t keyCode, bool ctrl, int64_t timeUs) {
        return OnKeyCommand(ctrl ? keyCode | kCtrl : keyCode, timeUs);
    }

    // Adds a flag (colour, kind) at the time (kNoTime: now); a stop flag opens the stop flow.
    Outcome AddFlag(uint32_t colour, uint32_t kind, int64_t timeUs);
    // AddFlag unless another flag operation is under way.
    Outcome AddFlagGuarded(uint32_t colour, uint32_t kind, int64_t timeUs = kNoTime);
    // A manual passing without a competitor at the time (kNoTime: now), on a running run.
    Outcome AddManualPassing(int64_t timeUs);

    // Whether a flag starts the run (warm-up, green, yellow, yellow not counted, white).
    static bool IsStartingFlag(uint32_t colour, uint32_t kind);
    // The flag word of a new flag row.
    static uint32_t FlagRowBits(uint32_t colour, uint32_t kind);

private:
    Outcome Stop(uint32_t colour, int64_t timeUs);
    bool FillFlagRow(uint32_t runId, uint32_t colour, uint32_t kind, int64_t timeUs);
    bool SetRunning(uint32_t runId);
    Outcome Commit();
    void Log(const char* category, const std::string& text, uint32_t runId);
    void Tell(const std::string& text);
    std::string RunName(uint32_t runId);

    CRMComm* m_comm;
    IRunControlHost* m_host;
    // Held by id: a run the store drops while a question is open leaves nothing to reach.
    uint32_t m_runId = 0;
    bool m_ready = true;
    bool m_oval = false;
    // Kept across runs: the same moment is never flagged twice.
    int64_t m_lastFlagTime = kNoTime;
};
