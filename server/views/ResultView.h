#pragma once

#include "server/views/BaseResultView.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBaseViewRow;
class CResultRow;

// The standings of one run: one row per shown competitor of the run's result table, in the
// order kind's positions, grouped under class headings when the order is by class and no class
// filter is set. Every notification of the table becomes its update at once: a batch of
// passings sends the rows added, then modified, then removed; a full recalculation (kind 0)
// rebuilds the membership and sends the whole row set.
//
// Used on the result manager's thread.
class CResultView : public CBaseResultView {
public:
    CResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CResultView() override;

    bool DefineColumns() override;
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;

    void UpdateRows(int kind);
    void UpdateCaption();
    void UpdateClassGroups();
    void SendUpdate(int kind);

    bool HasClassGrouping() const { return m_classGrouping; }
    int32_t GetShowDnf() const { return m_showDnf; }
    bool HasDrivers() const { return m_drivers; }
    bool GetShowMarkerAlways() const { return m_showMarkerAlways; }

private:
    std::vector<CResultRow*> AllResultRows() const;
    CBaseViewRow* MakeRow(CResultRow* resultRow);

    bool m_classGrouping = false;
    int32_t m_showDnf = 1;
    bool m_drivers = false;
    bool m_showMarkerAlways = false;
    std::string m_caption;
    std::vector<CBaseViewRow*> m_added;
    std::vector<CBaseViewRow*> m_modified;
    std::vector<std::unique_ptr<CBaseViewRow>> m_removed;
    std::map<std::string, uint32_t> m_classOrders;
};
