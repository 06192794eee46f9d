#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/EventsObserver.h"
#include "core/model/RunsObserver.h"

#include <QWidget>

#include <cstdint>

class CRMComm;
class CVxView;

// The painted panel at the top of the registration view: what the competitor list below it
// belongs to (see RegistrationHeaderModel). It holds the owner's competitor view for the count,
// and repaints when the shown group or run changes on the server or the view's rows change. User
// interface thread.
class CRegistrationHeaderCtrl : public QWidget,
                                public CEventsObserver,
                                public CRunsObserver,
                                public CVxViewObserver {
public:
    static constexpr int kControlId = 11189;

    explicit CRegistrationHeaderCtrl(QWidget* parent = nullptr);
    // Leaves the store's subjects, then the view.
    ~CRegistrationHeaderCtrl() override;
    CRegistrationHeaderCtrl(const CRegistrationHeaderCtrl&) = delete;
    CRegistrationHeaderCtrl& operator=(const CRegistrationHeaderCtrl&) = delete;

    // Once: the comm object, and the store's events and runs observed.
    void SetComm(CRMComm* comm);
    // Shows a group (or event) or run; RegistrationHeaderModel::kNoOwner shows nothing. With
    // `ownerView`, a view of all the owner's competitors that another control holds open, the
    // panel counts that view's rows instead of fetching the same rows once more.
    void SetOwner(uint32_t id, CVxView* ownerView = nullptr);

    uint32_t GetOwner() const { return m_owner; }
    CVxView* GetCompetitorView() const { return m_view; }
    // The competitor count shown; RegistrationHeaderModel::kUnknownCount without a view.
    int64_t GetCount() const;
    // How often the panel asked to be repainted (for tests: repaints are merged by the toolkit).
    int GetRepaintRequests() const { return m_repaintRequests; }

    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t requestNumber) override;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Repaint();
    void ReleaseView();

    CRMComm* m_comm = nullptr;
    CVxView* m_view = nullptr;
    uint32_t m_owner;
    int m_repaintRequests = 0;
};
