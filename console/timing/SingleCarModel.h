#pragma once

#include "core/comm/RMLapViewObserver.h"
#include "core/comm/VxViewObserver.h"
#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CRun;
class CVxView;

// The rules of the single-car qualifying panel, without widgets. One car at a time is on track:
// an attempt starts with a warm-up flag, and the car on track is the earliest car that passed
// since then with laps still to drive. The model follows the run's lap view and its results,
// shows the car's number, name, lap times and laps to go, and works out how far the car has come
// on its lap from its average green lap. When the car has driven its laps under green it inserts
// the finish flag 1 ms before the car's last passing and, when asked, the next warm-up flag 1 ms
// after it, once per attempt. During an attempt it deletes the passings of other cars; the
// operator may name another car as the qualifier, which deletes the other cars' passings since
// the warm-up flag and restores the chosen car's.
//
// The automatic actions (flags and deletions) are taken only in a qualifying run. No row pointer
// is kept beyond the call that gave it. User interface thread.
class SingleCarModel : public CRMLapViewObserver, public CVxViewObserver {
public:
    static constexpr int32_t kNoCar = -1;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint32_t kSingleCarFlag = 0x80;
    static constexpr uint32_t kRunRunning = 0x2;
    static constexpr uint32_t kFirstPassingCounts = 0x8;
    static constexpr uint8_t kQualifyingType = 1;
    static constexpr uint16_t kNoLapCount = 0xFFFF;
    // The flag rows' colours and specials this panel reads and writes.
    static constexpr uint32_t kGreen = 1;
    static constexpr uint32_t kFinish = 2;
    static constexpr uint32_t kStop = 3;
    // The finish flag lies this far before the car's last passing, the warm-up flag as far after.
    static constexpr int64_t kFlagOffsetUs = 1000;
    // The progress marker moves in these steps.
    static constexpr int kProgressStepMs = 25;
    static constexpr uint8_t kLogLevel = 100;
    static constexpr const char* kLogCategory = "addflagauto";
    // The settings of the two check boxes (integers, 1 by default).
    static constexpr const char* kSection = "Operator";
    static constexpr const char* kFinishEntry = "Auto Insert Finish Flag";
    static constexpr const char* kWarmupEntry = "Auto Insert Warmup Flag";
    // The qualifier menu's commands: the heading, then one per car.
    static constexpr uint32_t kMenuHeading = 30000;
    static constexpr uint32_t kMenuFirstCar = 30001;
    static constexpr const char* kResultsView = "lgView_Results";
    static constexpr const char* kEmptyTime = "--:--.---";
    static constexpr const char* kEmptyLaps = "--";

    // What the panel shows.
    struct Display {
        std::string header;
        std::string lastLap = kEmptyTime;
        std::string bestLap = kEmptyTime;
        std::string lapsToGo = kEmptyLaps;
        std::string progressText;
        double progress = 0;
    };
    struct Buttons {
        bool warmup = false;
        bool green = false;
        bool finish = false;
        bool stop = false;
        bool qualifier = false;
    };

    // The comm is not owned; null makes a model that shows nothing.
    explicit SingleCarModel(CRMComm* comm);
    ~SingleCarModel() override;
    SingleCarModel(const SingleCarModel&) = delete;
    SingleCarModel& operator=(const SingleCarModel&) = delete;

    // A run with the single-car flag.
    static bool IsSingleCarRun(const CRun& run);
    // Whether the panel's automatic actions apply: a single-car run of the qualifying type.
    static bool TakesAutomaticActions(const CRun& run);
    // A warm-up flag row: a flag row whose colour and special are both 0.
    static bool IsWarmupFlag(const CRMLapViewRow& row);
    static uint32_t Colour(const CRMLapViewRow& row);
    static uint32_t Special(const CRMLapViewRow& row);

    // Follows a single-car run; any other run is ignored (false) and the model keeps what it
    // followed.
    bool OpenRun(CRun* run);
    // Lets the run go: nothing followed, no car, the display cleared.
    void ClearRun();
    bool HasRun() const { return m_runId != 0; }
    uint32_t GetRunId() const { return m_runId; }

    void SetInsertFinish(bool on) { m_insertFinish = on; }
    void SetInsertWarmup(bool on) { m_insertWarmup = on; }
    bool GetInsertFinish() const { return m_insertFinish; }
    bool GetInsertWarmup() const { return m_insertWarmup; }
    // Told after every change of what the panel shows.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

    int32_t GetCurrentCar() const { return m_currentCar; }
    bool IsFinished() const { return m_finished; }
    int32_t GetLapsPerCar() const { return m_lapsPerCar; }
    int64_t GetExpectedLap() const { return m_expectedLap; }
    int64_t GetExpectedEnd() const { return m_expectedEnd; }
    const Display& GetDisplay() const { return m_display; }
    Buttons GetButtons() const;
    // Whether the progress marker is to move on: the panel calls UpdateProgress again after one
    // step.
    bool WantsProgressStep() const { return m_wantsStep; }

    // The car on track from the rows: walking from the newest back to the last warm-up flag, the
    // earliest car with a passing that is neither deleted nor in the pits with a lap number below
    // the laps per car; kNoCar without one or without laps per car.
    int32_t FindCurrentCar() const;
    // The average of the current car's latest laps under green, back to its first passing that
    // is not under green or another car's; flag rows are passed over. 0 without such a lap.
    int64_t AverageGreenLap() const;
    // The car on track anew from the lap view and the results.
    void RefreshCurrentCar();
    // The progress at the current time.
    void UpdateProgress();

    // The "Select Other Qualifier" menu: a heading, then the cars since the last warm-up flag by
    // the time of their latest passing, the current car checked.
    std::vector<ZMenuItem> QualifierMenu();
    // A command of the last menu: a chosen car's passings since the warm-up flag are restored
    // and every other car's deleted, in one commit. Other commands do nothing.
    void OnQualifierCommand(uint32_t command);

    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

private:
    CRun* FindRun() const;
    bool IsRunning() const;
    void ClearDisplay();
    void ShowLapsToGo(int32_t laps);
    void InsertAutomaticFlags();
    bool AddFlag(int64_t time, uint32_t special);
    void StopProgress();
    void Changed() const;

    CRMComm* m_comm;
    uint32_t m_runId = 0;
    CRMLapView* m_lapView = nullptr;
    CVxView* m_results = nullptr;
    int32_t m_bestColumn = -1;
    int32_t m_lastColumn = -1;
    int32_t m_lapsColumn = -1;
    int32_t m_numberColumn = -1;
    int32_t m_nameColumn = -1;
    int32_t m_currentCar = kNoCar;
    int32_t m_lapsPerCar = -1;
    bool m_firstPassingCounts = false;
    int64_t m_expectedLap = 0;
    int64_t m_expectedEnd = kNoTime;
    bool m_finished = false;
    bool m_insertFinish = true;
    bool m_insertWarmup = true;
    bool m_wantsStep = false;
    Display m_display;
    // The cars of the last menu, by command.
    std::vector<int32_t> m_menuCars;
    std::function<void()> m_listener;
};
