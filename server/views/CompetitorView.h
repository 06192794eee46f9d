#pragma once

#include "core/model/CompetitorsObserver.h"
#include "core/model/TxTranslationsObserver.h"
#include "server/views/BaseView.h"
#include "server/views/PendingRows.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseCompetitor;
class CBaseEvent;
class CBaseRun;
class CCompetitorContainer;

// The competitors of one event or run, one row each, narrowed to a list of competitor ids
// (FilterCompetitors) and to one class (FilterClass). Class placeholders ("ClassCompetitor" as
// last name) are never shown. Each change of the competitors sends the rows added, modified and
// removed; a changed transponder translation refreshes the rows that show the transponder.
//
// Used on the result manager's thread.
class CCompetitorView : public CBaseView, public CCompetitorsObserver, public CTxTranslationsObserver {
public:
    // The last name that marks a class placeholder.
    static constexpr const char* kClassPlaceholder = "ClassCompetitor";

    CCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CCompetitorView() override;

    bool DefineColumns() override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* translation,
                                 int64_t requestNumber) override;

    bool IsShown(const CBaseCompetitor& competitor) const;

    bool IsIdFilterOn() const { return m_idFilterOn; }
    const std::vector<int32_t>& GetIdList() const { return m_idList; }
    const std::string& GetClassFilter() const { return m_classFilter; }

private:
    CCompetitorContainer* GetContainer() const;
    CBaseViewRow* MakeRow(const CBaseCompetitor& competitor);

    int32_t m_sourceId = 0;
    CBaseEvent* m_event = nullptr;  // not owned
    CBaseRun* m_run = nullptr;      // not owned
    bool m_idFilterOn = false;
    std::vector<int32_t> m_idList;
    std::string m_classFilter;
    // Notifications that arrive while the view attaches are left to its own first fill.
    bool m_defined = false;
    CPendingRows m_pending;
};
