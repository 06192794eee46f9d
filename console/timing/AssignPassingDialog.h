#pragma once

#include "console/timing/AssignPassingModel.h"
#include "console/timing/OperatorQueueDialog.h"
#include "console/timing/TimingComponent.h"
#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <map>

class CBaseCompetitor;
class CRMLapViewRow;
class CRun;
class CUTF8TreeCtrl;
class CVxView;
class CVxViewRow;
class CZelDateTimeCtrl;
class QTreeWidgetItem;

// "Assign a Passing": the manual, photocell and camera passings of the run that arrive without
// a competitor wait here (see AssignPassingModel) and are shown one at a time, so that the
// operator assigns each to a competitor or one of its drivers from the tree, corrects its time
// of day, marks it as made in the pit lane, or deletes it. The tree lists the run's and its
// group's competitors, those with manual or photocell passings apart; a group competitor not in
// the run is added to it first. It pops up over whatever is open while passings wait and hides
// when none is left; Close forgets the waiting passings, which stay unassigned. The passing
// list's Assign puts a passing before it too. User interface thread.
class CAssignPassingDialog : public COperatorQueueDialog,
                             public CTimingComponent,
                             public CVxViewObserver,
                             public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplateId = 14535;
    static constexpr int kPictureId = 14622;
    static constexpr int kTitleId = 14599;
    static constexpr int kHintId = 14637;
    static constexpr int kTimeLabelId = 14620;
    static constexpr int kTimeId = 14621;
    static constexpr int kInPitsId = 14600;
    static constexpr int kTreeLabelId = 14578;
    static constexpr int kTreeId = 14579;
    static constexpr int kPhotoId = 14580;
    static constexpr int kInBufferId = 14576;
    static constexpr int kDeleteId = 14582;
    static constexpr const char* kCompetitorsView = "lgView_CombinedCompetitors";
    static constexpr const char* kResultsView = "lgView_Results";
    // A run id carries this bit; event and group ids have the top bit.
    static constexpr uint32_t kRunIdFlag = 0x40000000;
    // The timeline of the pit lane's start/finish line.
    static constexpr uint32_t kPitTimeline = 0x401;

    explicit CAssignPassingDialog(QWidget* parent = nullptr);
    ~CAssignPassingDialog() override;

    void SetRun(CRun* run) override;
    void ClearRun() override;

    // Puts a passing of the run before the operator unless it waits already.
    void AddPassing(const CRMLapViewRow& row);
    AssignPassingModel& GetModel() { return m_model; }
    CUTF8TreeCtrl& Tree() const;
    CZelDateTimeCtrl& Picker() const;
    // The competitor's item in the tree (the competitors view's row key), or null.
    QTreeWidgetItem* FindItem(int32_t rowKey) const;
    QTreeWidgetItem* GetManualRoot() const { return m_manualRoot; }
    QTreeWidgetItem* GetRunRoot() const { return m_runRoot; }

    // Assigns the passing shown to the competitor or driver chosen in the tree (a passing that
    // has its competitor keeps it), with the time, the pit-lane mark; then shows the next.
    void Assign();
    void Delete();

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;
    // The run's or its group's competitors arrived or changed: rows of the competitors view
    // that named no known competitor yet get their items.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

protected:
    void OnInitDialog() override;
    void OnOK() override { Assign(); }
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;

private:
    static unsigned RegisterTemplate();
    CRun* FindRun() const;
    void Refresh();
    void ShowPassing(const CRMLapViewRow& row);
    void FillTree();
    void CloseViews();
    void ClearTree();
    void AddCompetitorToTree(const CVxViewRow& row, bool manual);
    // The competitor of a competitors-view row, with the run or group that holds it.
    CBaseCompetitor* CompetitorOf(const CVxViewRow& row, uint32_t* owner) const;
    void Refuse(const char* key);

    uint32_t m_runId = 0;
    AssignPassingModel m_model;
    CVxView* m_competitors = nullptr;
    CVxView* m_results = nullptr;
    std::map<int32_t, QTreeWidgetItem*> m_items;
    QTreeWidgetItem* m_manualRoot = nullptr;
    QTreeWidgetItem* m_runRoot = nullptr;
    // The passing the picker and the pit-lane box were set for, and whether the operator
    // changed the picker since.
    uint32_t m_shownId = 0;
    bool m_pickerChanged = false;
};
