#pragma once

#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

class CRMComm;
class CRun;
class CVxView;

// The rules of the auto-finish prompt, without widgets. Near the end of a run that finishes by
// itself the operator is prompted: under 30 seconds to go with the seconds left, or at one or two
// laps to go with the laps left (the laps win when both apply), and may add or remove a lap or
// switch auto finish off. Everything comes from the first row of the server's run information
// view; the finish itself is the server's. Single-car qualifying runs are not followed.
// User interface thread.
class AutoFinishModel : public CVxViewObserver {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr uint16_t kNoLapCount = 0xFFFF;
    static constexpr uint16_t kMostLaps = 0xFFFE;
    // Strictly under this much time to go.
    static constexpr int64_t kPromptTimeUs = 30'000'000;
    static constexpr uint32_t kSingleCarFlag = 0x80;
    static constexpr uint32_t kRunRunning = 0x2;
    static constexpr const char* kRunInfoView = "lgView_RunInfo";

    enum class Kind { kNone, kTime, kLaps };
    struct Prompt {
        Kind kind = Kind::kNone;
        const char* caption = "";  // language keys
        const char* line = "";
        std::string counter;

        bool operator==(const Prompt& other) const;
    };
    // What the prompt reads of the run and of the first information row.
    struct RunFacts {
        uint32_t flags = 0;
        uint8_t type = 0;
        uint8_t method = 0;
        uint16_t lapCount = kNoLapCount;
    };
    struct InfoRow {
        int64_t timeToGoUs = kNoTime;
        int32_t lapsToGo = -1;
        int32_t laps = -1;  // -1: not known
    };

    static RunFacts FactsOf(const CRun& run);
    // The prompt for the run and the first row (null: none).
    static Prompt Decide(const RunFacts& run, const InfoRow* row);
    // The lap count after a plus, or nothing to change: one more lap, never past 0xFFFE; without
    // a count, two laps past the laps the row shows, when the run is running and the row is
    // known.
    static std::optional<uint16_t> Plus(const RunFacts& run, const InfoRow* row);
    // The lap count after a minus, or nothing to change: none and 1 stay.
    static std::optional<uint16_t> Minus(const RunFacts& run);
    // Whether the prompt follows a run: every run but a single-car qualifying run.
    static bool Follows(const CRun& run);

    // The comm is not owned; null makes a model that never prompts.
    explicit AutoFinishModel(CRMComm* comm);
    ~AutoFinishModel() override;
    AutoFinishModel(const AutoFinishModel&) = delete;
    AutoFinishModel& operator=(const AutoFinishModel&) = delete;

    // Follows the run's information view; a run the prompt does not follow is ignored (false).
    bool SetRun(CRun* run);
    // Nothing followed, no prompt.
    void ClearRun();
    uint32_t GetRunId() const { return m_runId; }
    const Prompt& GetPrompt() const { return m_prompt; }
    // Told after every update of the prompt.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // The operator's buttons: the run's lap count modified and committed, or nothing sent.
    bool AddLap();
    bool RemoveLap();
    // Auto finish off: no method, no time, no lap count.
    bool SwitchOff();

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

private:
    CRun* FindRun() const;
    // The first row of the view, or nothing.
    std::optional<InfoRow> FirstRow() const;
    bool SetLapCount(uint16_t count);
    void Update();

    CRMComm* m_comm;
    uint32_t m_runId = 0;
    CVxView* m_view = nullptr;
    int32_t m_timeToGoColumn = -1;
    int32_t m_lapsToGoColumn = -1;
    int32_t m_lapsColumn = -1;
    Prompt m_prompt;
    std::function<void()> m_listener;
};
