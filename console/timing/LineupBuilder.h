#pragma once

#include "console/timing/LapRowIdQueue.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CBaseCompetitor;
class CParameters;
class CRMComm;
class CRMLapView;
class CRMLapViewRow;
class CVxView;

// The line-up of a race run for one lead lap, and what the operator does to it: built once per
// request either from the server's race result of that lap (a results-of-lap view, by position)
// or from the order in which the competitors last crossed the line up to that lap, reordered by
// dragging and "Set to Back", and, beside each place, where the competitor is on the track now,
// counted from the line-up's leader.
//
// Passings are held by row id (LapRowIdQueue), never by row: the lap view frees its rows when
// they are removed or reloaded. The entries hold competitor ids, looked up when shown.
//
// The two short waits (the track-order build, the start of the live positions) run on the
// process clock: the owner calls Poll when asked to by the wake callback. Without widgets.
class LineupBuilder : public CRMLapViewObserver, public CVxViewObserver {
public:
    struct Entry {
        uint32_t competitorId = 0;
        // The line-up leader's laps.
        uint16_t leadLaps = 0;
        uint16_t laps = 0;
        // Position or track order; the new place + 1 once dragged.
        int32_t order = 0;
        // Live place on the track counted from the line-up's leader; 0 unknown.
        int32_t trackPosition = 0;
    };

    // The columns of the list.
    enum Column { kLineup = 0, kNumber, kName, kTrackPosition, kLaps, kDiff, kColumnCount };
    // The pictures of the track-position column: behind its line-up place (a track position
    // above the order), ahead of it (below), in place.
    static constexpr int kImageBehind = 0;
    static constexpr int kImageAhead = 1;
    static constexpr int kImageInPlace = 2;
    static constexpr int kNoImage = -1;
    // Backgrounds (0x00BBGGRR).
    static constexpr uint32_t kWhite = 0xFFFFFF;
    static constexpr uint32_t kLapped = 0xC0C0C0;
    static constexpr uint32_t kInPlace = 0x27B154;
    static constexpr uint32_t kOutOfPlace = 0x3232DE;

    static constexpr int64_t kStartDelayUs = 50'000;
    static constexpr uint16_t kUnknownLaps = 0xFFFF;
    static constexpr const char* kPosColumn = "lgHeader_Pos";
    static constexpr const char* kLapsColumn = "lgHeader_Laps";
    static constexpr const char* kChangeStatus = "lgLabel_Change_Lineup";

    // The comm is not owned and may be null (nothing is ever built).
    explicit LineupBuilder(CRMComm* comm);
    ~LineupBuilder() override;
    LineupBuilder(const LineupBuilder&) = delete;
    LineupBuilder& operator=(const LineupBuilder&) = delete;

    // The entries or their positions changed: the list repaints.
    void SetChangedListener(std::function<void()> listener) { m_changed = std::move(listener); }
    // A status for the owner dialog, without blinking.
    void SetStatusListener(std::function<void(const std::string&)> listener) {
        m_status = std::move(listener);
    }
    // Poll is due after that many microseconds.
    void SetWakeListener(std::function<void(int64_t)> listener) { m_wake = std::move(listener); }

    // Lets go of the views and the run and drops every entry.
    void Clear();
    // A race-result line-up: the view of that name with the parameters, built from its first
    // rows after its columns came.
    void OpenResultsOfLap(uint32_t runId, const std::string& viewName,
                          const CParameters& parameters, int32_t lap, bool trackPositions);
    // A track-order line-up, built kStartDelayUs from now.
    void StartTrackOrder(uint32_t runId, int32_t lap, bool trackPositions);
    // Does what is due on the process clock; the wait until the next due step, -1 for none.
    int64_t Poll();

    // Drag and drop: the entry at `from` dropped on row `to` goes to that index as counted
    // before it was taken out (the end when past the last) and takes the order `to` + 1.
    void MoveEntry(size_t from, size_t to);
    // The entry goes to the end.
    void SetToBack(size_t index);
    // The operator took the line-up in hand: no later view change rebuilds it.
    void MarkBuilt() { m_built = true; }

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    bool IsBuilt() const { return m_built; }
    uint32_t GetRunId() const { return m_runId; }
    int32_t GetLap() const { return m_lap; }
    // The run's competitor of the entry; null when gone.
    CBaseCompetitor* FindCompetitor(const Entry& entry) const;

    // What the list shows.
    std::string CellText(size_t row, int column) const;
    int CellImage(size_t row, int column) const;
    uint32_t CellBackground(size_t row, int column) const;
    // "%s %s" of the number and the own name, for the drag label.
    std::string DragLabel(size_t row) const;

    // The lap view.
    void OnRowsRefreshed(CRMLapView* view) override;
    void OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnRowsRemoved(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) override;
    void OnViewCleared(CRMLapView* view) override;
    void OnLapViewGone(CRMLapView* view) override;
    // The results-of-lap view.
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

private:
    // One of the two lists of passings: each competitor's latest counted passing, in the order of
    // those passings, by row id.
    struct PassingList {
        LapRowIdQueue rows;
        std::unordered_map<int32_t, uint32_t> rowOf;  // competitor id -> row id
        void Clear();
    };

    void FollowLapView();
    void LeaveLapView();
    void LeaveResultView();
    void BuildTrackOrder();
    void BuildRaceResult(const CVxView& view);
    void AddEntry(const CRMLapViewRow& row, int32_t order);
    // Whether a passing counts as its competitor's latest: not deleted, not under the yellow
    // that does not count, under the red only when red counts, of a competitor of the run that
    // is not hidden from the result.
    static bool Counts(const CRMLapViewRow& row, bool redCounts);
    // The row, when it counts, replaces its competitor's earlier one at the end of the list.
    static void CollectLastPassing(PassingList& list, const CRMLapViewRow& row, bool redCounts);
    // The same over every row of the lap view up to those lead laps, red not counting.
    void CollectAll(PassingList& list, int32_t upToLeadLaps) const;
    void UpdateTrackPositions();
    void NumberTrackPositions();
    void Changed() const;
    void Status(const char* key) const;
    void Wake(int64_t us) const;

    CRMComm* m_comm;
    uint32_t m_runId = 0;
    int32_t m_lap = 0;
    bool m_trackPositions = false;
    bool m_built = false;
    bool m_attaching = false;
    CRMLapView* m_lapView = nullptr;
    CVxView* m_resultView = nullptr;
    int32_t m_posColumn = -1;
    int32_t m_lapsColumn = -1;
    std::vector<Entry> m_entries;
    PassingList m_upToLap;
    PassingList m_latest;
    // Process-clock times of the two waits; 0 none.
    int64_t m_trackOrderDue = 0;
    int64_t m_positionsDue = 0;
    std::function<void()> m_changed;
    std::function<void(const std::string&)> m_status;
    std::function<void(int64_t)> m_wake;
};
