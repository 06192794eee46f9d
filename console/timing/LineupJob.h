#pragma once

#include "console/timing/LapRowIdQueue.h"
#include "core/comm/RMLapViewObserver.h"

#include <cstdint>
#include <string>
#include <vector>

class CParameters;
class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CRun;

// The line-up after a caution on an oval track, for the open race run: it watches the run's
// passings for a yellow or red flag, proposes the lap to line up on and, when the operator
// makes the line-up, either goes back to the last completed lap (under a red or a yellow that
// does not count it marks the passings after that lap deleted, which the operator can undo) or
// races up to the yellow (waits for the leader, or moves the flag to the first passing under it
// of a competitor still green in the flag's lap), then has the line-up built once, on race
// results or track order.
//
// The flag row and the passings it deleted are held by id (LapRowIdQueue): the lap view frees
// rows it removes or reloads. The deleted passings can be undone once, and only while they are
// still deleted: one the operator restored by hand leaves the list. Each job starts a new list.
//
// Its waits run on the process clock: the host is asked to call Poll after a while. Without
// widgets; what the operator sees goes through the host.
class LineupJob : public CRMLapViewObserver {
public:
    // The settings word.
    static constexpr uint32_t kMethodBack = 0x01;
    static constexpr uint32_t kMethodRaceUp = 0x02;
    static constexpr uint32_t kSchemeTrackOrder = 0x08;
    static constexpr uint32_t kSchemeRaceResult = 0x10;
    // The job word.
    static constexpr uint32_t kJobBack = 0x01;
    static constexpr uint32_t kJobRaceUp = 0x02;
    static constexpr uint32_t kJobDone = 0x04;
    static constexpr uint32_t kJobTrackOrder = 0x08;
    static constexpr uint32_t kJobRaceResult = 0x10;
    static constexpr uint32_t kJobBuilt = 0x20;
    static constexpr uint32_t kJobMoveFlag = 0x40;
    // Flag colours (row flag bits 16-18).
    static constexpr uint32_t kGreen = 1;
    static constexpr uint32_t kYellow = 2;
    static constexpr uint32_t kYellowNotCounting = 3;
    static constexpr uint32_t kRed = 4;

    static constexpr int64_t kGoBackDelayUs = 1'500'000;
    static constexpr int64_t kRaceUpDelayUs = 100'000;
    static constexpr int64_t kFlagMovedDelayUs = 1'000'000;
    // How far before the first passing under the flag the moved flag goes.
    static constexpr int64_t kFlagLeadUs = 10;

    static constexpr const char* kMethodSetting = "Lineup Method";
    static constexpr const char* kSchemeSetting = "Lineup Scheme";
    static constexpr const char* kResultsOfLapView = "lgView_ResultsOfLap";

    // What the dialog shows for a caution or the lap mode.
    struct Prompt {
        // The info frame's and the flag text's texts.
        std::string info;
        std::string flagText;
        int32_t lap = 0;
        int32_t lowest = 0;
        int32_t highest = 0;
        bool lapEditable = true;
        // 0 after a caution, 1 the lap mode.
        int mode = 0;
    };

    // The dialog and its list.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void ShowPrompt(const Prompt& prompt) = 0;
        virtual void SetStatus(const std::string& text, bool blink) = 0;
        virtual void ClearLineup() = 0;
        // Builds the line-up of the lap on the run's race result or its track order.
        virtual void BuildLineup(uint32_t runId, int32_t lap, bool raceResult) = 0;
        // Poll is due after that many microseconds.
        virtual void WakeIn(int64_t us) = 0;
    };

    // Neither is owned; the comm may be null (nothing happens).
    LineupJob(CRMComm* comm, Host& host);
    ~LineupJob() override;
    LineupJob(const LineupJob&) = delete;
    LineupJob& operator=(const LineupJob&) = delete;

    // The settings word of the two settings' values; a missing setting is the largest 64-bit
    // value, whose low 32 bits are -1, and reads as back and track order.
    static uint32_t SettingsWord(int64_t method, int64_t scheme);
    // A flag row of yellow, yellow not counting or red, without white, finish or stop.
    static bool IsCaution(const CRMLapViewRow& row);
    static uint32_t ColourOf(const CRMLapViewRow& row);
    static const char* FlagNameKey(uint32_t colour);
    // The texts of the method and scheme fields; empty when the field is to stay as it is.
    static std::string MethodText(uint32_t settings);
    static std::string SchemeText(uint32_t settings);

    // Follows a race run when the settings name a method and a scheme.
    void SetRun(CRun* run);
    // Lets go of the run, its lap view and the deleted passings; the list is cleared.
    void ClearRun();
    void ReadSettings();
    // The lap mode: the lap before the last row's lead lap, without a flag.
    void ShowLapMode();
    // The dialog closed: the next line-up has no flag unless a new caution comes.
    void ForgetFlag() { m_flag.Clear(); }
    // Starts the job for the lap typed; false, doing nothing, without a method and a scheme.
    bool MakeLineup(int32_t lap);
    // Marks the passings this job deleted, and still deleted, as not deleted, in one commit;
    // the list is emptied, so a second undo sends nothing. Then the lap mode.
    void Undo();
    // Does what is due on the process clock; the wait until the next due step, -1 for none.
    int64_t Poll();

    uint32_t GetRunId() const { return m_runId; }
    bool HasRun() const { return m_lapView != nullptr; }
    uint32_t GetSettings() const { return m_settings; }
    uint32_t GetJob() const { return m_job; }
    int32_t GetLap() const { return m_lap; }
    // The flag row's id; 0 without one.
    uint32_t GetFlagId() const { return m_flag.GetFront(); }
    std::vector<uint32_t> GetUndoIds() const { return m_undo.GetIds(); }
    bool CanUndo() const { return !m_undo.IsEmpty(); }
    // "Lineup Results of Lap %d:" for the lap.
    static std::string ListCaption(int32_t lap);
    // The results-of-lap view's parameters for the run's lap.
    static CParameters ResultsOfLapParameters(uint32_t runId, int32_t lap);

    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnLapViewGone(CRMLapView* view) override;

private:
    void OnCautionFlag(const CRMLapViewRow& flag);
    void GoBackToLap();
    void CheckRaceUpTo(const CRMLapViewRow* row);
    void MoveFlag(const CRMLapViewRow& flag);
    // Builds when the view has rows.
    void BuildLineup();
    // Builds even without rows, and the job is done.
    void FinishLineup();
    void LineupOn(bool raceResult);
    void StartTimer(int64_t& due, int64_t delayUs);
    const CRMLapViewRow* FindFlag() const;
    bool Configured() const;

    CRMComm* m_comm;
    Host& m_host;
    uint32_t m_runId = 0;
    CRMLapView* m_lapView = nullptr;
    uint32_t m_settings = 0;
    uint32_t m_job = 0;
    int32_t m_lap = 0;
    bool m_oneMoreLap = false;
    // The flag row that started the job, by id (none or one).
    LapRowIdQueue m_flag;
    // The passings this job marked deleted and that still are.
    LapRowIdQueue m_undo;
    // Process-clock times of the two waits; 0 none.
    int64_t m_goBackDue = 0;
    int64_t m_finishDue = 0;
};
