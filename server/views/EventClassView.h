#pragma once

#include "core/model/CompetitorsObserver.h"
#include "server/views/BaseView.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBaseEvent;

// `lgView_EventClass`: the competitor classes of an event tree (UniqueID, the top event) with
// the number of distinct competitors in each: a registration met in several events of the tree
// counts once, in the class of the first one met.
//
// The rows are there at creation for the lists the store holds. The view keeps the tree's
// competitor lists open while it lives, because the store fetches a list only when somebody
// asks for it and it arrives later; when a list arrives or changes, the classes are counted
// again and the whole row set goes out (kind 0).
//
// Used on the result manager's thread.
class CEventClassView : public CBaseView, public CCompetitorsObserver {
public:
    CEventClassView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CEventClassView() override;

    bool DefineColumns() override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override;

private:
    // Counts the competitors of one event's list into the tables.
    void CountCompetitors(CBaseEvent& event);
    // The class table counted again from the tree's lists, and the rows made from it.
    void RebuildRows();

    std::vector<CBaseEvent*> m_treeEvents;
    // Distinct competitors per class name.
    std::map<std::string, int32_t> m_classes;
    // The competitors counted, by registration.
    std::map<std::string, const CBaseCompetitor*> m_registrations;
};
