#pragma once

#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

#include <cstdint>
#include <map>
#include <string>

class CBaseCompetitor;
class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class CCompetitorClassViewRow;

// The competitor classes of one event, run or merge, one row per class with the number of its
// competitors, in the order the classes are first met. Every change counts all classes again and
// sends the classes that appeared, those it met and those that lost their last competitor.
//
// Used on the result manager's thread.
class CCompetitorClassView : public CBaseView, public CCompetitorsObserver, public CMergeRowsObserver {
public:
    CCompetitorClassView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CCompetitorClassView() override;

    bool DefineColumns() override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject,
                            int64_t requestNumber) override;

    // Counts every class again; the rows met, made or emptied wait on the pending lists.
    void RebuildClasses();
    // Sends the added, modified and removed class rows and forgets the classes removed.
    void SendPending();

private:
    void CountCompetitor(const CBaseCompetitor& competitor, bool shown);

    CBaseEvent* m_event = nullptr;  // not owned
    CBaseRun* m_run = nullptr;      // not owned
    CBaseMerge* m_merge = nullptr;  // not owned
    uint32_t m_nextRowId = 0;
    // The class rows by name; the view holds them, and the pending list holds the removed ones
    // until they are sent.
    std::map<std::string, CCompetitorClassViewRow*> m_classes;
    bool m_defined = false;
    CPendingRows m_pending;
};
