#pragma once

#include "console/timing/CompetitorTransfer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRMComm;
class IQuestionPrompt;

// The rules of the copy competitors window without its widgets: the check marks of the source's
// result rows and the selection tasks, the target list of the event's groups and runs, and the
// copy of the marked competitors into the chosen run through the shared transfer rules.
//
// While a run is chosen as the target its competitor list is kept mirrored, so that duplicates
// and transponder conflicts are found there; the source's competitors (a run's list, a merge's
// rows) are kept mirrored while the window is open. A copy that the operator cancels in the
// question keeps what was copied before and says how many. User interface thread.
class CopyCompetitorsModel : public CCompetitorsObserver, public CMergeRowsObserver {
public:
    // The selection tasks, as the task panel's commands.
    enum Task : int {
        kSelectAll = 30000,
        kDeselectAll = 30001,
        kSelectQualified = 30002,
        kSelectEven = 30003,
        kSelectOdd = 30004,
    };
    static constexpr int kNoTask = -1;
    // The view row's flag word of a qualified competitor, shown in black.
    static constexpr uint32_t kQualifiedFlag = 1;

    struct Row {
        uint32_t id = 0;
        uint32_t flags = 0;
    };

    // An item of the target list: a group heading or a run below it.
    struct Target {
        bool group = false;
        uint32_t id = 0;
        std::string text;
        int image = 0;
        int indent = 0;
    };

    enum class Result {
        kStayOpen,   // no run chosen: nothing happened
        kNotReady,   // the run's competitors have not come yet: nothing happened, try again
        kDone,       // the copy went; the window closes
        kCancelled,  // the operator cancelled: what came before was kept; the window closes
    };
    struct Outcome {
        Result result = Result::kStayOpen;
        CompetitorTransfer::Summary summary;
        // For kCancelled: how many competitors were kept.
        std::string message;
    };

    // The comm is not owned and outlives the model. The source is a run or a merge of the event.
    CopyCompetitorsModel(CRMComm& comm, uint32_t eventId, uint32_t sourceId);
    ~CopyCompetitorsModel() override;

    // The result rows in list order; marks of rows that went are kept for their ids.
    void SetRows(std::vector<Row> rows) { m_rows = std::move(rows); }
    const std::vector<Row>& Rows() const { return m_rows; }
    void SetPreselected(const std::vector<uint32_t>& ids);
    bool IsMarked(uint32_t id) const;
    static bool IsQualified(const Row& row) { return row.flags == kQualifiedFlag; }
    // A click on a row; no task is current afterwards.
    void Toggle(uint32_t id);
    // The popup menu's Select and Deselect on the selected rows.
    void SetMarked(const std::vector<uint32_t>& ids, bool marked);
    void RunTask(int task);
    int CurrentTask() const { return m_currentTask; }
    // The marked rows' ids in list order.
    std::vector<uint32_t> Marked() const;

    // The event's runs that are not deleted, by group name, start time and name, each group
    // heading before its runs. The start time is shown in the locale's clock.
    std::vector<Target> Targets() const;
    // The target list's choice: a run's competitor list is kept mirrored from now on, the last
    // run's no longer; a group or none changes nothing.
    void Choose(const Target* target);
    uint32_t ChosenRun() const { return m_chosenRun; }

    // Copies the marked competitors into the target run, asking before a duplicate is updated;
    // a run whose competitor list is not held yet is asked for and nothing is copied;
    // transponder conflicts go to the reporter. With `resetTransponders` new competitors get no
    // transponders and duplicates keep theirs.
    Outcome Copy(const Target* target, bool resetTransponders, IQuestionPrompt& prompt,
                 const CompetitorTransfer::Reporter& reporter);

    // CCompetitorsObserver: the chosen run's competitors have come.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

private:
    const CBaseCompetitor* SourceCompetitor(uint32_t id) const;

    CRMComm& m_comm;
    uint32_t m_eventId;
    uint32_t m_sourceId;
    std::vector<Row> m_rows;
    std::map<uint32_t, bool> m_marks;
    int m_currentTask = kNoTask;
    uint32_t m_chosenRun = 0;
    bool m_chosenLoaded = false;
};
