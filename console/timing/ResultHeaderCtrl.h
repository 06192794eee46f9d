#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/MergesObserver.h"
#include "core/model/RunsObserver.h"

#include <QWidget>

#include <cstdint>
#include <string>

class CRMComm;
class CVxView;

// The painted header of the run and merge result windows: the record's picture and title and,
// for a run, its elapsed time, qualification requirement and best lap from the server's run
// information view. It holds the run information and competitors views of the record shown, and
// repaints when that record or one of the views changes. User interface thread.
class CResultHeaderCtrl : public QWidget,
                          public CMergesObserver,
                          public CRunsObserver,
                          public CVxViewObserver {
public:
    static constexpr int kControlId = 11189;

    explicit CResultHeaderCtrl(QWidget* parent = nullptr);
    // Leaves the store's subjects, then the views.
    ~CResultHeaderCtrl() override;
    CResultHeaderCtrl(const CResultHeaderCtrl&) = delete;
    CResultHeaderCtrl& operator=(const CResultHeaderCtrl&) = delete;

    // Once: the comm object, and the store's runs and merges observed.
    void SetDataSource(CRMComm* comm);
    // Shows a run or merge (ResultHeaderModel::kNoRecord: nothing), letting go of the views of
    // the record shown before.
    void SetRecord(uint32_t id, const std::string& classFilter);

    uint32_t GetRecordId() const { return m_recordId; }
    CVxView* GetRunInfoView() const { return m_runInfoView; }
    CVxView* GetCompetitorsView() const { return m_competitorsView; }

    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ReleaseViews();

    CRMComm* m_comm = nullptr;
    CVxView* m_competitorsView = nullptr;
    CVxView* m_runInfoView = nullptr;
    uint32_t m_recordId;
};
