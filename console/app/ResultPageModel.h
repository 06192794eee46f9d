#pragma once

#include "core/model/MergesObserver.h"
#include "core/model/RunsObserver.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CRMComm;
class CZelMenu;
class IResultPageView;

// The result page's rules without its window: the one selected run or merge, the tasks it
// enables, the merge that is live (read from the records, so that every console sees a start or
// stop made anywhere), the merge commands, clearing points, the new-merge group menu and the
// starting-grid menu with its candidates. Changes go to the server as modification records and
// are committed; the page waits for their echo and changes nothing itself. The result-manager
// client is not owned. User interface thread.
class ResultPageModel : public CRunsObserver, public CMergesObserver {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr uint32_t kRunIdFlag = 0x40000000;
    static constexpr uint32_t kMergeIdFlag = 0x20000000;
    // A merge's flags: calculation asked for; calculated.
    static constexpr uint8_t kMergeCalculate = 0x02;
    static constexpr uint8_t kMergeCalculated = 0x04;

    static constexpr uint32_t kAnnouncements = 34020;
    static constexpr uint32_t kPenalties = 34021;
    static constexpr uint32_t kAssignPoints = 34022;
    static constexpr uint32_t kPrint = 34023;
    static constexpr uint32_t kStartingGrid = 34024;
    static constexpr uint32_t kCopyToRun = 34025;
    static constexpr uint32_t kExportResults = 34026;
    static constexpr uint32_t kExportLaptimes = 34027;
    static constexpr uint32_t kNewMergeEasy = 34028;
    static constexpr uint32_t kNewMerge = 34029;
    static constexpr uint32_t kModifyMerge = 34030;
    static constexpr uint32_t kCalculateMerge = 34031;
    static constexpr uint32_t kClearMerge = 34032;
    static constexpr uint32_t kExportPoints = 34036;
    static constexpr uint32_t kTrackChart = 34037;
    static constexpr uint32_t kStartLiveMerge = 34042;
    static constexpr uint32_t kStopLiveMerge = 34043;
    static constexpr uint32_t kClearPoints = 34044;
    static constexpr uint32_t kEditPointsScheme = 34045;

    // The menus' commands.
    static constexpr uint32_t kSelectGroupItem = 31999;
    static constexpr uint32_t kFirstGroupItem = 32000;
    static constexpr uint32_t kGridTitleItem = 32000;
    static constexpr uint32_t kFirstCandidateItem = 31000;
    static constexpr uint32_t kGridWizardItem = 30000;
    // A group's picture among the page's pictures.
    static constexpr int kGroupPicture = 12;

    // Follows the client's runs and merges.
    ResultPageModel(IResultPageView& view, CRMComm& comm);
    ~ResultPageModel() override;
    ResultPageModel(const ResultPageModel&) = delete;
    ResultPageModel& operator=(const ResultPageModel&) = delete;

    // The records are there: the live merge is read from them.
    void OnDataReady();
    void OnEventSelected(CBaseEvent* event);
    // A run or merge chosen in the event tree, with the tree's name of it; kNoId drops the
    // selection, an event's id is ignored.
    void SelectItem(uint32_t id, const std::string& name);
    void DeselectItem();
    void UpdateTasks();

    // The commands.
    void NewMerge(bool easy);
    void CalculateMerge();
    void StartLiveMerge();
    void StopLiveMerge();
    void ClearMerge();
    void ClearPoints();
    void StartingGrid();

    // The current event's groups not marked deleted, sorted by name (byte-wise, stable).
    std::vector<CBaseEvent*> SortedGroups();
    // The records beside the selection under the same group whose results a starting grid can
    // use (the selection has results) or that can take the selection's results (it has none),
    // runs before merges, each in the store's order.
    std::vector<uint32_t> StartingGridCandidates();
    // A run has results once finished, a merge once calculated.
    bool SelectionHasResults();

    uint32_t GetSelectedId() const { return m_selectedId; }
    uint32_t GetLiveMergeId() const { return m_liveMergeId; }
    CBaseEvent* GetCurrentEvent() const { return m_currentEvent; }
    bool IsRunSelected() const { return IsRunId(m_selectedId); }
    bool IsMergeSelected() const { return IsMergeId(m_selectedId); }

    static bool IsRunId(uint32_t id) { return id != kNoId && (id & kRunIdFlag) != 0; }
    static bool IsMergeId(uint32_t id) {
        return id != kNoId && (id & kRunIdFlag) == 0 && (id & kMergeIdFlag) != 0;
    }
    static bool IsLive(const CBaseMerge& merge);
    // The messages of a command that needs a run or a merge chosen first.
    static void ShowSelectRunMessage();
    static void ShowSelectMergeMessage();

    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;

private:
    // The first merge of the store that is live and not deleted becomes the live merge.
    void RefreshLiveMerge();
    // The selected merge with its live flag set (the live merge when the store lacks it).
    bool IsSelectedMergeLive();
    // Asks whether a calculated merge is to be calculated again; true to go on.
    bool ConfirmRecalculation(const CBaseMerge& merge);
    // Asks the server to calculate the selected merge (after asking the operator when it was
    // calculated before); live also makes it the live merge, else its live flag stays.
    void CalculateSelectedMerge(bool live);
    uint32_t Track(CZelMenu& menu);

    IResultPageView& m_view;
    CRMComm& m_comm;
    CBaseEvent* m_currentEvent = nullptr;
    uint32_t m_selectedId = kNoId;
    std::string m_selectedName;
    uint32_t m_liveMergeId = kNoId;
    // A new-merge wizard made a merge: the next merge added is selected.
    bool m_selectNewMerge = false;
    uint8_t m_runType = 0;
    bool m_runRunning = false;
};
