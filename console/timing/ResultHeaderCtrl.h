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
// information view. It holds the run information view of the run shown, and repaints when the
// record or that view changes. It holds no competitor view: nothing it paints comes from one,
// and a view of all a run's competitors costs the server and the console a row per competitor
// for each header shown. User interface thread.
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

    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnMergesChanged(int32_t kind, CBaseMerge* merge, int64_t requestNumber) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ReleaseViews();

    CRMComm* m_comm = nullptr;
    CVxView* m_runInfoView = nullptr;
    uint32_t m_recordId;
};
