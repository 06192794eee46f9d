#pragma once

#include "core/model/CompetitorsObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

#include <cstdint>
#include <map>
#include <string>

class CBaseCompetitor;
class CBaseEvent;
class CBaseRun;
class CBaseViewRow;
class CCombinedCompetitorViewRow;
class CCompetitorContainer;

// `lgView_CombinedCompetitors`: the competitors of a run (UniqueID) together with those of its
// group, the run's event, as one list matched by registration: a registration of both shows the
// run's competitor. Every change of either list rebuilds the rows and sends the rows removed,
// added and modified, in that order. The rows are there at creation; the lists the store fetches
// later arrive as a change.
//
// Used on the result manager's thread.
class CCombinedCompetitorView : public CBaseView, public CCompetitorsObserver {
public:
    CCombinedCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CCombinedCompetitorView() override;

    bool DefineColumns() override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override;

    void RebuildRows();

private:
    // Walks one list (null: not there): each registration's row shows the competitor from the
    // source, and the registration is met.
    void TakeCompetitors(CCompetitorContainer* competitors, uint32_t sourceId,
                         std::map<std::string, CBaseViewRow*>& unmet);
    // Removed, added, then modified rows.
    void SendPending();

    CBaseRun* m_run = nullptr;
    CBaseEvent* m_group = nullptr;
    bool m_extended = true;
    // One row per registration, owned by the view's rows.
    std::map<std::string, CCombinedCompetitorViewRow*> m_registrations;
    uint32_t m_nextRowId = 0;
    CPendingRows m_pending;
};
